#pragma once
// The rules of sales shared by online sales and synchronised offline ones: pricing
// and checking the lines and payments, numbering from a ticket series, completing
// a sale (stock, serial units, number), and the register session's figures.

#include <cstdint>
#include <optional>
#include <string>

#include "db.h"
#include "http_types.h"
#include "money.h"

namespace demo {

struct PricedSale {
    Json lines = Json::array();     // the sale lines as received, checked
    Json requested = Json::array(); // the payment requests as received
    std::optional<double> cash_tendered;
    money::Amounts amounts;
    double max_discount = 0;
    bool has_tracked = false;
};

// Checks the lines against the store's catalogue and settles the payments;
// refuses with 422 and a reason.
PricedSale priceSale(Db& db, const std::string& sellerId, const Json& body, bool stampDuty);

// The next number of a series for a sale on `day` (YYYY-MM-DD), and moves the series on.
std::string takeSeriesNumber(Db& db, const std::string& seriesId, const std::string& day);

// Where a sale comes from: the till online (with its key) or a device's outbox.
struct SaleOrigin {
    std::optional<std::string> idempotency_key;
    std::optional<std::string> device_id, client_id, number, created_at;
};

// Stores a new sale. With `pendingReads` above 0 it stays "pending" for that many
// answers; otherwise it is completed at once.
std::string insertSale(Db& db, const std::string& sellerId, const std::string& sessionId,
                       const std::string& registerId, const SaleOrigin& origin, const PricedSale& sale,
                       const std::string& servedBy, int pendingReads);
// Turns a stored sale into a completed one (serial units, stock, number), or a failed
// one when a unit it sells is gone. `number` is the device's own number, else one
// is drawn from the register's series.
void completeSale(Db& db, const std::string& saleId, const std::optional<std::string>& number = std::nullopt);
// The sale as the till reads it; null when there is none.
Json saleView(Db& db, const std::string& saleId);
// Reads of a pending sale count down to its completion, or to its failure with
// `failure` as the error when that is not empty.
void countPendingRead(Db& db, const std::string& saleId, const std::string& failure = {});

Json sessionView(Db& db, const std::string& sessionId);

}  // namespace demo
