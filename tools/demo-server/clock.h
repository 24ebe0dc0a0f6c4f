#pragma once
// Time as the server writes it: milliseconds since the epoch inside, ISO 8601
// UTC texts on the wire, calendar days and local times in the store's zone.

#include <cstdint>
#include <string>

namespace demo {

std::int64_t nowMs();
std::string isoUtc(std::int64_t ms);
// Milliseconds of an ISO 8601 text; -1 when it is not one.
std::int64_t parseIso(const std::string& text);
// YYYY-MM-DD of the moment in the IANA zone.
std::string storeDay(const std::string& timeZone, std::int64_t ms);
// `day` (YYYY-MM-DD) moved by `days`; a text that is no such day comes back as it was.
std::string dayAdd(const std::string& day, int days);
// "dd/MM/yyyy HH:mm" of the moment in the IANA zone, for printed tickets.
std::string localStamp(const std::string& timeZone, std::int64_t ms);

}  // namespace demo
