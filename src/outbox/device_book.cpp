/*
 * Reads, checks and builds the device book, and decides how the server's view of the device
 * changes it. read turns the stored text into a book, check guards its use before events are
 * recorded or sent, and record turns it back into a store record. These functions write nothing to
 * the store, so a caller that changes the book must write it itself.
 */
#include "outbox/device_book.h"

#include <QString>

#include "base/errors.h"
#include "base/json_fields.h"

QUELVO_JSON_RECORD(TicketSeries, "series", AbsentField::Null, id, code, reset_yearly, last_number, last_year,
                   last_issue_date)
QUELVO_JSON_RECORD(DeviceBook, "device:book", AbsentField::Null, device_id, register_id, last_sequence, series,
                   revoked)

namespace {

// Year (0 when unknown) in 4 digits and number in 9: comparing these texts
// orders two positions of the same series.
std::string seriesPosition(const TicketSeries& series) {
    // Year 2024 with number 57 gives 2024000000057 and year 2025 with number 1 gives
    // 2025000000001, so a yearly restart still sorts later.
    return QStringLiteral("%1%2")
        .arg(series.last_year.value_or(0), 4, 10, QLatin1Char('0'))
        .arg(series.last_number, 9, 10, QLatin1Char('0'))
        .toStdString();
}

}  // namespace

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

// The reference points into the argument, so a caller must keep that optional alive or copy what
// it needs.
const DeviceBook& check(const std::optional<DeviceBook>& book) {
    if (!book) throw std::runtime_error(kNoBookMessage);
    if (book->revoked) throw RevokedError();
    return *book;
}

std::optional<TicketSeries> mergeSeries(const std::optional<TicketSeries>& local,
                                        const std::optional<TicketSeries>& server) {
    if (!server) return local;
    if (!local || server->id != local->id) return server;
    // Equal positions keep the local series.
    return seriesPosition(*server) > seriesPosition(*local) ? server : local;
}

DeviceBook fromDevice(const Json& device) {
    if (!device.is_object() || !device.contains("series") || !device["series"].is_object()) {
        throw std::runtime_error(kNoSeriesMessage);
    }
    DeviceBook book;
    book.device_id = device.value("id", std::string());
    book.register_id = device.value("register_id", std::string());
    // Falls back to 0, from which recordCashLocked numbers the first event 1.
    book.last_sequence = json_fields::strict::integerAt(device, "last_sequence").value_or(0);
    book.series = device["series"].get<TicketSeries>();
    book.revoked = recordRevoked(device);
    return book;
}

bool recordRevoked(const Json& device) {
    if (!device.is_object()) return false;
    const auto status = device.find("status");
    return status != device.end() && status->is_string() && *status == "revoked";
}

bool failureRevokes(const ApiError& error) {
    const QString text = QString::fromStdString(error.message());
    if (text.contains(QStringLiteral("dado de baja"), Qt::CaseInsensitive)) return true;
    // The phrase alone is not enough: the same words with status 400 give false.
    return error.status() == 404 && text.contains(QStringLiteral("equipo de caja"), Qt::CaseInsensitive);
}

}  // namespace device_book
