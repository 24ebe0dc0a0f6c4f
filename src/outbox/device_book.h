#pragma once
// The device book ("device:book", the DeviceBook record): which device this
// computer is, its register, the last outbox sequence it wrote and the ticket
// series it numbers offline tickets with. Every change of it happens in the
// store's exclusive section.

#include <QCoro/QCoroTask>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/errors.h"
#include "base/json.h"
#include "base/json_record.h"
#include "store/keys.h"
#include "store/store.h"

// The device's own ticket series.
struct TicketSeries {
    std::string id;
    std::string code;
    bool reset_yearly = false;
    long long last_number = 0;
    std::optional<int> last_year;
    std::optional<std::string> last_issue_date;

    bool operator==(const TicketSeries&) const = default;
};
QUELVO_JSON_RECORD_DECLARE(TicketSeries)

// "device:book"
struct DeviceBook {
    std::string device_id;
    std::string register_id;
    long long last_sequence = 0;
    TicketSeries series;
    bool revoked = false;

    bool operator==(const DeviceBook&) const = default;
};
QUELVO_JSON_RECORD_DECLARE(DeviceBook)

namespace device_book {

inline constexpr const char* kKey = keys::kDeviceBook;

// The computer has no device book: it was never registered, or was forgotten.
inline constexpr const char* kNoBookMessage =
    "Este ordenador aún no está dado de alta como equipo de caja";

// The stored book, or nullopt when there is none.
QCoro::Task<std::optional<DeviceBook>> read(Store& store);

// The record that stores `book`.
KvRecord record(const DeviceBook& book);

// The check before anything goes into the outbox: no book fails with
// kNoBookMessage, a revoked book with RevokedError.
const DeviceBook& check(const std::optional<DeviceBook>& book);

// The series to keep after a synchronisation: the server's only when the
// local one is missing, has another id, or is behind it (year, then number);
// a local series ahead of the server is never moved back.
std::optional<TicketSeries> mergeSeries(const std::optional<TicketSeries>& local,
                                        const std::optional<TicketSeries>& server);

// The server's device record carries no ticket series.
inline constexpr const char* kNoSeriesMessage = "El equipo no tiene serie";

// A new book from the server's device record (registration). Fails with
// kNoSeriesMessage when the record carries no series.
DeviceBook fromDevice(const Json& device);

// Whether the server's device record says the device was deactivated.
bool recordRevoked(const Json& device);

// Whether a refused request says the device is gone: a message containing
// "dado de baja", or a 404 whose message names the "equipo de caja" (any case).
bool failureRevokes(const ApiError& error);

}  // namespace device_book
