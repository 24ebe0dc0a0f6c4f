/*
 * Turns an offline sale into a numbered ticket and a queued outbox event. The outer coroutine
 * takes the store's section; the inner one reads the device book, works everything out in memory
 * and ends in a single write.
 */
#include "selling/offline_sale.h"

#include "outbox/device_book.h"

namespace selling {

namespace {

// The caller must hold the store's section: two interleaved runs would read the same book and
// reuse its sequence and series.
QCoro::Task<RecordedSale> recordSaleLocked(std::shared_ptr<Store> store, SaleToRecord sale,
                                           std::vector<KvRecord> extra) {
    const std::optional<DeviceBook> stored = co_await device_book::read(*store);
    DeviceBook book = device_book::check(stored);

    AmountsOptions options;
    options.stamp_duty = sale.stamp_duty;
    options.cash_tendered = sale.pay.cash_tendered;
    RecordedSale recorded;
    recorded.amounts = saleAmounts(sale.lines, sale.pay.requested, options);

    // The day follows the store's zone: 23:30 UTC in January is already the next day in Madrid.
    const std::string day = storeDay(sale.time_zone, sale.moment);
    NextTicket<TicketSeries> next = nextTicketNumber(book.series, day);

    outbox::OutboxEvent& event = recorded.event;
    event.client_id = outbox::newClientId();
    event.sequence = book.last_sequence + 1;
    event.occurred_at = outbox::isoMoment(sale.moment);
    event.status = "queued";
    event.type = "sale";
    event.payload = offlineSalePayload(sale.session_id, next.number, day, sale.lines, sale.pay,
                                       recorded.amounts, sale.operator_id,
                                       sale.discount_authorized_by);

    // With a stored sequence of 41, the event and the book both carry 42.
    book.last_sequence = event.sequence;
    book.series = next.series;
    std::vector<KvRecord> batch{outbox::eventRecord(event), device_book::record(book)};
    for (auto& record : extra) batch.push_back(std::move(record));
    co_await store->write(std::move(batch));
    co_return recorded;
}

}  // namespace

QCoro::Task<RecordedSale> recordSale(std::shared_ptr<Store> store, SaleToRecord sale,
                                     std::vector<KvRecord> extra) {
    // `turn` lives until this coroutine ends, so the section stays held while the inner one is
    // suspended.
    auto turn = co_await store->section().enter();
    RecordedSale recorded =
        co_await recordSaleLocked(store, std::move(sale), std::move(extra));
    co_return recorded;
}

}  // namespace selling
