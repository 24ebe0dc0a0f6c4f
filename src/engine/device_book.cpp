/*
 * Reads, serialises and validates the device book kept as one JSON record, and decides which of
 * two copies of a ticket series is further on.
 */
#include "engine/device_book.h"

#include <QString>

#include "engine/errors.h"

namespace {

// Year (0 when unknown) in 4 digits and number in 9: comparing these texts
// orders two positions of the same series.
std::string seriesPosition(const TicketSeries& series) {
    // Year 2024 and number 57 give "2024000000057"; the order holds while numbers fit in nine
    // digits.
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
    // A stored JSON null counts as no book, like a missing key.
    if (value.is_null()) co_return book;
    book = value.get<DeviceBook>();
    co_return book;
}

KvRecord record(const DeviceBook& book) {
    return KvRecord{kKey, Json(book).dump()};
}

// The result refers into the argument, which must outlive it.
const DeviceBook& check(const std::optional<DeviceBook>& book) {
    if (!book) throw std::runtime_error(kNoBookMessage);
    if (book->revoked) throw RevokedError();
    return *book;
}

std::optional<TicketSeries> mergeSeries(const std::optional<TicketSeries>& local,
                                        const std::optional<TicketSeries>& server) {
    if (!server) return local;
    if (!local || server->id != local->id) return server;
    // On a tie the local series stays; 2025 number 1 beats 2024 number 900.
    return seriesPosition(*server) > seriesPosition(*local) ? server : local;
}

}  // namespace device_book
