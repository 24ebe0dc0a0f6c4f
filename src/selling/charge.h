#pragma once
// The records and decisions of charging a sale: the store's calendar day, the
// device's ticket numbers, the online sale request, the offline sale payload,
// the pending charge that guards an online charge whose answer never came, the
// charge result and the outcome shown by the till, and the checks that decide
// whether a charge may start and which road it takes. Everything here is pure;
// the engine's charge operation strings these together with the store, the
// server and the printer.

#include <QDateTime>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/json.h"
#include "base/json_record.h"
#include "selling/cart.h"
#include "selling/money.h"
#include "store/store.h"
#include "terminal/card_records.h"

namespace selling {

inline constexpr const char* kPendingChargeKey = "app:pending-charge";

// Error code of a charge whose fate is unknown; the till shows the pending
// banner instead of an error.
inline constexpr const char* kUncertain = "uncertain";

// How many times a "pending" sale is read again, and the wait before each read.
inline constexpr int kSalePolls = 15;
inline constexpr int kSalePollWaitMs = 2000;

// ---- Days and ticket numbers -------------------------------------------------------

// The calendar day (YYYY-MM-DD) of `moment` in the IANA zone `timeZone`. An
// empty or unknown zone counts as UTC, so a sale is never refused for a zone
// name the platform does not know.
std::string storeDay(std::string_view timeZone, const QDateTime& moment);

// The number text of ticket `number` of the year `year`: at least five digits,
// zero-padded; "T2025-00042" for a yearly series with code "T", "T-00042"
// otherwise.
std::string ticketNumberText(std::string_view code, bool resetYearly, int year, long long number);

template <class Series>
std::string ticketNumberText(const Series& series, int year, long long number) {
    return ticketNumberText(series.code, series.reset_yearly, year, number);
}

template <class Series>
struct NextTicket {
    std::string number;
    Series series;  // the series once this ticket is taken
};

namespace detail {
// The day of the last ticket (first 10 characters of last_issue_date), if any.
std::optional<std::string> lastTicketDay(const std::optional<std::string>& lastIssueDate);
// The year of a YYYY-MM-DD day; throws CodeError "bad_day" for anything else.
int yearOfDay(std::string_view day);
}  // namespace detail

// The next ticket of `series` on `day` (YYYY-MM-DD). A day earlier than the
// last ticket's day throws SeriesDateError and leaves the series as it was. A
// yearly series starts again at 1 when the year changes.
template <class Series>
NextTicket<Series> nextTicketNumber(const Series& series, const std::string& day) {
    const auto last = detail::lastTicketDay(series.last_issue_date);
    if (last && day < *last) throw SeriesDateError(day, *last);
    const int year = detail::yearOfDay(day);
    const bool restart = series.reset_yearly && series.last_year != std::optional<int>(year);
    const long long n = restart ? 1 : series.last_number + 1;
    NextTicket<Series> next{ticketNumberText(series, year, n), series};
    next.series.last_number = n;
    next.series.last_year = year;
    next.series.last_issue_date = day;
    return next;
}

// ---- Records -----------------------------------------------------------------------

// The body of POST "/vendor/pos/sales".
struct OnlineSaleRequest {
    std::string session_id;
    std::string idempotency_key;
    std::vector<SaleLine> lines;
    std::vector<PaymentRequest> payments;  // the plan's requested
    std::optional<double> cash_tendered;
    std::optional<std::string> discount_authorization;  // the authorisation's token
};

// The payload of an outbox event of type "sale"; fields in this order.
struct OfflineSalePayload {
    std::string session_id;
    std::string number;
    std::string issue_date;
    std::vector<SaleLine> lines;
    std::vector<PaymentRequest> payments;
    std::optional<double> cash_tendered;
    double total = 0;
    double amount_due = 0;
    std::optional<std::string> operator_id;
    std::optional<std::string> discount_authorized_by;
};

// "app:pending-charge": an online sale posted (or about to be) whose fate is
// not known yet.
struct PendingCharge {
    std::string key;  // the request's idempotency_key
    std::string session_id;
    OnlineSaleRequest request;  // exactly what was posted
    Cart lines;                 // to put the ticket back if the sale did not happen
    PaymentPlan pay;
    std::optional<std::string> served_by;
    int sent = 1;
    std::optional<Cents> bank_cents;  // card money already taken on the terminal
    std::string request_currency;
};

struct ChargeResult {
    std::string number;  // "" when the server gave none
    bool offline = false;
    double change = 0;
    double amount_due = 0;
    std::optional<std::string> sale_id;  // none offline
    bool printed = false;

    bool operator==(const ChargeResult&) const = default;
};

// What a background resolution of a pending charge found, shown once by the till.
struct Outcome {
    enum class Type { Sold, NotSold };
    Type type = Type::Sold;
    std::optional<ChargeResult> result;  // when sold
    Cart lines;                          // when not sold
};

// The request posted for `cart` paid as `plan`, under a new idempotency key.
OnlineSaleRequest onlineSaleRequest(std::string sessionId, std::string idempotencyKey,
                                    const Cart& cart, const PaymentPlan& plan,
                                    std::optional<std::string> discountAuthorization);

// The payload of an offline sale numbered `number` on `issueDate`, with the
// amounts computed on the device.
OfflineSalePayload offlineSalePayload(std::string sessionId, std::string number,
                                      std::string issueDate, const Cart& cart,
                                      const PaymentPlan& plan, const SaleAmounts& amounts,
                                      std::optional<std::string> operatorId,
                                      std::optional<std::string> discountAuthorizedBy);

// The result of an online sale as the server gave it.
ChargeResult chargeResultFromSale(const Json& sale, bool printed);

// ---- Guards ------------------------------------------------------------------------

struct ChargeGuardInput {
    bool charging = false;              // a charge is already running
    bool pendingExists = false;         // an earlier online charge is unresolved
    bool online = false;                // the engine's connection state now
    std::optional<bool> onlineAtCheck;  // what the pay dialog saw, if it looked
    bool attemptExists = false;         // a card terminal amount is unanswered
    bool sessionOpen = false;
    bool fiscalExists = false;
    bool planHasAmounts = false;
};

// The code a charge is refused with before anything is written, in the order
// the checks are made ("charging", "uncertain", "mode_changed", "tpe_attempt",
// "not_ready"), or none when it may go on.
std::optional<std::string> chargeRefusal(const ChargeGuardInput& input);

// The offline road's own refusals: "over_simplified_max" when the amount due is
// above the simplified-ticket limit (equal is allowed), "tracked_offline" when a
// line's article is tracked (units must be checked by the server).
std::optional<std::string> offlineRefusal(const Cart& cart, double amountDue,
                                          std::optional<double> simplifiedMaxTotal);

// The seller's name on the ticket: the operator's name, else the account's e-mail.
std::optional<std::string> servedBy(const std::optional<std::string>& operatorName,
                                    const std::optional<std::string>& accountEmail);

// True when a failed post proves the sale was not made: the server answered
// with a status below 500. No answer, a lost connection or a 5xx leaves the
// sale's fate unknown.
bool definitelyFailed(const std::exception_ptr& error);

// ---- Server sales ------------------------------------------------------------------

// The sale's status text ("pending", "completed", "failed", "cancelled"; "" when absent).
std::string saleStatus(const Json& sale);

// True when a sale read by key has to be cancelled by key before the pending
// charge is let go: none found, or found "failed" or "cancelled". Cancelling
// makes sure a request still travelling can no longer create the sale.
bool needsCancel(const Json& saleOrNull);

// The message of a sale that did not complete: its error text, else "sale_failed".
std::string saleFailure(const Json& sale);

// True when a server sale has a cash payment (the drawer may open).
bool saleHasCash(const Json& sale);

// True when a plan has a cash payment.
bool planHasCash(const PaymentPlan& plan);

// ---- Store writes ------------------------------------------------------------------

// The prepaid record that gives back card money taken for a sale that did not happen.
terminal::CardRecord restoredPrepaid(Cents bankCents, std::string currency, std::string at);

// The batch that lets go of the pending charge `key` (and writes `prepaid` when
// given), or none when the stored pending record is gone or has another key: a
// late resolution never removes a newer charge.
std::optional<std::vector<KvRecord>> pendingRemoval(
    const std::optional<std::string>& storedValue, std::string_view key,
    const std::optional<terminal::CardRecord>& prepaid);

// The pending record read back from its stored value; none for null, absent or
// anything that is not a record with a key.
std::optional<PendingCharge> pendingFromStored(const std::optional<std::string>& storedValue);

// ---- JSON --------------------------------------------------------------------------

QUELVO_JSON_RECORD_DECLARE(OnlineSaleRequest)
QUELVO_JSON_RECORD_DECLARE(OfflineSalePayload)
QUELVO_JSON_RECORD_DECLARE(PendingCharge)
QUELVO_JSON_RECORD_DECLARE(ChargeResult)
void to_json(Json& json, const Outcome& outcome);
void from_json(const Json& json, Outcome& outcome);

}  // namespace selling
