#include "engine/device_book.h"

#include <QString>

#include "engine/errors.h"

namespace {

template <typename T>
void readMember(const Json& j, const char* name, T& out) {
    auto found = j.find(name);
    if (found != j.end() && !found->is_null()) found->get_to(out);
}

template <typename T>
void readMember(const Json& j, const char* name, std::optional<T>& out) {
    auto found = j.find(name);
    if (found != j.end() && !found->is_null()) {
        out = found->get<T>();
    } else {
        out.reset();
    }
}

template <typename T>
Json orNull(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

void requireObject(const Json& j, const char* record) {
    if (!j.is_object()) throw std::runtime_error(std::string("registro no válido: ") + record);
}

// Year (0 when unknown) in 4 digits and number in 9: comparing these texts
// orders two positions of the same series.
std::string seriesPosition(const TicketSeries& series) {
    return QStringLiteral("%1%2")
        .arg(series.last_year.value_or(0), 4, 10, QLatin1Char('0'))
        .arg(series.last_number, 9, 10, QLatin1Char('0'))
        .toStdString();
}

}  // namespace

void to_json(Json& j, const TicketSeries& value) {
    j = Json{{"id", value.id},
             {"code", value.code},
             {"reset_yearly", value.reset_yearly},
             {"last_number", value.last_number},
             {"last_year", orNull(value.last_year)},
             {"last_issue_date", orNull(value.last_issue_date)}};
}

void from_json(const Json& j, TicketSeries& value) {
    requireObject(j, "series");
    value = TicketSeries{};
    readMember(j, "id", value.id);
    readMember(j, "code", value.code);
    readMember(j, "reset_yearly", value.reset_yearly);
    readMember(j, "last_number", value.last_number);
    readMember(j, "last_year", value.last_year);
    readMember(j, "last_issue_date", value.last_issue_date);
}

void to_json(Json& j, const DeviceBook& value) {
    j = Json{{"device_id", value.device_id},
             {"register_id", value.register_id},
             {"last_sequence", value.last_sequence},
             {"series", value.series},
             {"revoked", value.revoked}};
}

void from_json(const Json& j, DeviceBook& value) {
    requireObject(j, "device:book");
    value = DeviceBook{};
    readMember(j, "device_id", value.device_id);
    readMember(j, "register_id", value.register_id);
    readMember(j, "last_sequence", value.last_sequence);
    readMember(j, "series", value.series);
    readMember(j, "revoked", value.revoked);
}

namespace device_book {

QCoro::Task<std::optional<DeviceBook>> read(Store& store) {
    std::optional<std::string> text = co_await store.get(kKey);
    std::optional<DeviceBook> book;
    if (!text) co_return book;
    Json value = Json::parse(*text, nullptr, false);
    if (value.is_discarded()) throw LocalDataError(kKey);
    if (value.is_null()) co_return book;
    book = value.get<DeviceBook>();
    co_return book;
}

KvRecord record(const DeviceBook& book) {
    return KvRecord{kKey, Json(book).dump()};
}

const DeviceBook& check(const std::optional<DeviceBook>& book) {
    if (!book) throw std::runtime_error(kNoBookMessage);
    if (book->revoked) throw RevokedError();
    return *book;
}

std::optional<TicketSeries> mergeSeries(const std::optional<TicketSeries>& local,
                                        const std::optional<TicketSeries>& server) {
    if (!server) return local;
    if (!local || server->id != local->id) return server;
    return seriesPosition(*server) > seriesPosition(*local) ? server : local;
}

}  // namespace device_book
