#pragma once
// Recording a sale made without connection: the next ticket number of the
// device's series, the sale as the next outbox event, and the device book that
// advances both, written together so that a number or a sequence is never
// given twice and never lost.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "outbox/outbox.h"
#include "store/store.h"
#include "selling/cart.h"
#include "selling/charge.h"
#include "selling/money.h"

namespace selling {

struct SaleToRecord {
    std::string session_id;
    Cart lines;
    PaymentPlan pay;
    bool stamp_duty = false;  // the store's rules charge stamp duty on cash
    std::string time_zone;    // the store's IANA zone: the ticket's day
    QDateTime moment;         // when the sale was made
    std::optional<std::string> operator_id;
    std::optional<std::string> discount_authorized_by;
};

struct RecordedSale {
    outbox::OutboxEvent event;
    SaleAmounts amounts;
};

// In the store's exclusive section: checks the device book (no book, revoked
// book), computes the amounts, numbers the ticket from the series (refusing a
// day before the last ticket's), and writes the event, the book with its new
// sequence and series, and `extra` in one batch. Nothing is written when any
// step fails.
QCoro::Task<RecordedSale> recordSale(std::shared_ptr<Store> store, SaleToRecord sale,
                                     std::vector<KvRecord> extra);

}  // namespace selling
