/*
 * Turns a cart and a payment plan into what a charge sends, stores and shows, and reads back the
 * sale or pending record that results. Both kinds of sale take their lines from saleLines and
 * their payments from the plan as requested; an offline sale adds its own number, day and computed
 * amounts. Before that, chargeRefusal and offlineRefusal can stop the charge. Afterwards
 * definitelyFailed and needsCancel sort out what became of an online sale, and pendingRemoval
 * builds the write that closes it. No state is kept between calls.
 */
#include "selling/charge.h"

#include <QTimeZone>
#include <cctype>

#include "base/json_fields.h"

namespace selling {

using json_fields::flagAt;
using json_fields::numberAt;
using json_fields::optionalTextAt;
using json_fields::textAt;

// ---- Days and ticket numbers -------------------------------------------------------

std::string storeDay(std::string_view timeZone, const QDateTime& moment) {
    QTimeZone zone(QByteArray(timeZone.data(), static_cast<qsizetype>(timeZone.size())));
    if (!zone.isValid()) zone = QTimeZone::utc();
    // The conversion comes before the date is taken, as the day may differ: 23:30 UTC on 31
    // December is already 1 January in a zone one hour ahead. ISO text sorts in calendar order,
    // which nextTicketNumber relies on when it compares days as strings.
    return moment.toTimeZone(zone).date().toString(Qt::ISODate).toStdString();
}

std::string ticketNumberText(std::string_view code, bool resetYearly, int year, long long number) {
    std::string digits = std::to_string(number);
    // 42 has two digits and gets three zeros, "00042"; 123456 keeps its six. The size test also
    // stops the unsigned subtraction from wrapping on longer numbers.
    if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
    std::string text(code);
    if (resetYearly) text += std::to_string(year);
    text += '-';
    text += digits;
    return text;
}

namespace detail {

std::optional<std::string> lastTicketDay(const std::optional<std::string>& lastIssueDate) {
    // An empty date counts as no earlier ticket, so nextTicketNumber has nothing to compare the
    // new day with.
    if (!lastIssueDate || lastIssueDate->empty()) return std::nullopt;
    // Dropping the time of day lets a second ticket on the same day compare as equal, not as
    // earlier.
    return lastIssueDate->substr(0, 10);
}

int yearOfDay(std::string_view day) {
    if (day.size() < 4) throw CodeError("bad_day");
    int year = 0;
    for (const char c : day.substr(0, 4)) {
        // isdigit is undefined for negative values, which a plain char may hold, hence the cast.
        if (!std::isdigit(static_cast<unsigned char>(c))) throw CodeError("bad_day");
        year = year * 10 + (c - '0');
    }
    return year;
}

}  // namespace detail

// ---- Results -----------------------------------------------------------------------

OnlineSaleRequest onlineSaleRequest(std::string sessionId, std::string idempotencyKey,
                                    const Cart& cart, const PaymentPlan& plan,
                                    std::optional<std::string> discountAuthorization) {
    OnlineSaleRequest request;
    request.session_id = std::move(sessionId);
    request.idempotency_key = std::move(idempotencyKey);
    request.lines = saleLines(cart);
    // Copied as requested, not as settled: an amount left open in the plan stays open here.
    request.payments = plan.requested;
    request.cash_tendered = plan.cash_tendered;
    request.discount_authorization = std::move(discountAuthorization);
    return request;
}

OfflineSalePayload offlineSalePayload(std::string sessionId, std::string number,
                                      std::string issueDate, const Cart& cart,
                                      const PaymentPlan& plan, const SaleAmounts& amounts,
                                      std::optional<std::string> operatorId,
                                      std::optional<std::string> discountAuthorizedBy) {
    OfflineSalePayload payload;
    payload.session_id = std::move(sessionId);
    payload.number = std::move(number);
    payload.issue_date = std::move(issueDate);
    payload.lines = saleLines(cart);
    payload.payments = plan.requested;
    payload.cash_tendered = plan.cash_tendered;
    payload.total = amounts.totals.total;
    // Differs from the total by the stamp duty: 1000 paid in cash with the duty on gives a stamp
    // of 10, so total is 1000 and amount_due 1010.
    payload.amount_due = amounts.amount_due;
    payload.operator_id = std::move(operatorId);
    payload.discount_authorized_by = std::move(discountAuthorizedBy);
    return payload;
}

ChargeResult chargeResultFromSale(const Json& sale, bool printed) {
    ChargeResult result;
    if (const auto invoice = sale.find("invoice"); invoice != sale.end() && invoice->is_object()) {
        result.number = textAt(*invoice, "number");
    }
    result.offline = false;
    result.change = numberAt(sale, "change_due").value_or(0);
    result.amount_due = numberAt(sale, "amount_due").value_or(0);
    const std::string id = textAt(sale, "id");
    // An empty id becomes no id, so sale_id never holds an empty string.
    if (!id.empty()) result.sale_id = id;
    result.printed = printed;
    return result;
}

// ---- Guards ------------------------------------------------------------------------

std::optional<std::string> chargeRefusal(const ChargeGuardInput& input) {
    // Tested before the pending record, because a running online charge may already have written
    // its own and would otherwise be reported as uncertain.
    if (input.charging) return "charging";
    if (input.pendingExists) return kUncertain;
    // When the pay dialog did not look, onlineAtCheck is empty and a change of connection goes
    // unremarked.
    if (input.onlineAtCheck && *input.onlineAtCheck != input.online) return "mode_changed";
    if (input.attemptExists) return "tpe_attempt";
    if (!input.sessionOpen || !input.fiscalExists || !input.planHasAmounts) return "not_ready";
    return std::nullopt;
}

std::optional<std::string> offlineRefusal(const Cart& cart, double amountDue,
                                          std::optional<double> simplifiedMaxTotal) {
    // Compared in whole cents so that binary fractions cannot tip the result: against a limit of
    // 400, 400.001 rounds to 40000 cents and passes, while 400.01 gives 40001 and is refused.
    // Without a limit the test is skipped.
    if (simplifiedMaxTotal && toCents(amountDue) > toCents(*simplifiedMaxTotal)) {
        return "over_simplified_max";
    }
    for (const auto& line : cart) {
        if (flagAt(line.item, "tracked")) return "tracked_offline";
    }
    return std::nullopt;
}

std::optional<std::string> servedBy(const std::optional<std::string>& operatorName,
                                    const std::optional<std::string>& accountEmail) {
    if (operatorName && !operatorName->empty()) return operatorName;
    if (accountEmail && !accountEmail->empty()) return accountEmail;
    return std::nullopt;
}

bool definitelyFailed(const std::exception_ptr& error) {
    // Rethrowing a null pointer is undefined, and no error proves nothing about a failure.
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const ApiError& api) {
        // A 422 gives true; a 503 gives false, since the server may have made the sale before
        // failing.
        return api.status() < 500;
    } catch (...) {
        return false;
    }
}

// ---- Server sales ------------------------------------------------------------------

std::string saleStatus(const Json& sale) {
    return sale.is_object() ? textAt(sale, "status") : std::string();
}

bool needsCancel(const Json& saleOrNull) {
    if (!saleOrNull.is_object()) return true;
    const std::string status = saleStatus(saleOrNull);
    // Any other status, including "pending" or an absent one, asks for no cancel.
    return status == "failed" || status == "cancelled";
}

std::string saleFailure(const Json& sale) {
    const auto error = sale.is_object() ? optionalTextAt(sale, "error") : std::nullopt;
    return error && !error->empty() ? *error : std::string("sale_failed");
}

bool saleHasCash(const Json& sale) {
    if (!sale.is_object()) return false;
    const auto payments = sale.find("payments");
    if (payments == sale.end() || !payments->is_array()) return false;
    for (const auto& payment : *payments) {
        if (payment.is_object() && textAt(payment, "method") == kCash) return true;
    }
    return false;
}

bool planHasCash(const PaymentPlan& plan) {
    for (const auto& request : plan.requested) {
        // Only the method counts, so a cash payment with an open amount is enough.
        if (request.method == kCash) return true;
    }
    return false;
}

// ---- Store writes ------------------------------------------------------------------

terminal::CardRecord restoredPrepaid(Cents bankCents, std::string currency, std::string at) {
    // Currency and time are both strings, so swapping them would still compile.
    return terminal::CardRecord{bankCents, std::move(currency), std::move(at)};
}

std::optional<PendingCharge> pendingFromStored(const std::optional<std::string>& storedValue) {
    if (!storedValue) return std::nullopt;
    // With exceptions off, unreadable text gives a discarded value, which is not an object, so the
    // next test covers it too.
    const Json json = Json::parse(*storedValue, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    try {
        auto pending = json.get<PendingCharge>();
        // pendingRemoval matches on the key, so a record without one could not be told from
        // another charge.
        if (pending.key.empty()) return std::nullopt;
        return pending;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

std::optional<std::vector<KvRecord>> pendingRemoval(
    const std::optional<std::string>& storedValue, std::string_view key,
    const std::optional<terminal::CardRecord>& prepaid) {
    if (!storedValue) return std::nullopt;
    const Json stored = Json::parse(*storedValue, nullptr, false);
    // Only the key is read, so a record whose other fields no longer convert can still be removed.
    if (!stored.is_object() || textAt(stored, "key") != key) return std::nullopt;
    std::vector<KvRecord> batch{{kPendingChargeKey, std::nullopt}};
    // Goes in the same batch as the removal: dropping the pending charge alone would lose track of
    // the card money it records.
    if (prepaid) batch.push_back({terminal::kPrepaidKey, terminal::toJson(*prepaid).dump()});
    return batch;
}

}  // namespace selling

// ---- JSON --------------------------------------------------------------------------

// Read back, a pending charge always counts as sent: once written, the
// request may have reached the server, so its fate is unknown.
template <>
void json_record::readField<&selling::PendingCharge::sent>(const Json&, const char*, int& out,
                                                           Format) {
    out = 1;
}

namespace {
// 2^53: the largest count of cents a double holds exactly.
constexpr double kLargestCents = 9007199254740992.0;
}  // namespace

// Card money taken on the terminal: only a positive number of cents counts,
// so a damaged value never gives back money that was not taken.
template <>
void json_record::readField<&selling::PendingCharge::bank_cents>(const Json& j, const char* name,
                                                                 std::optional<selling::Cents>& out,
                                                                 Format) {
    // Cleared first so that a missing or refused value leaves none, not what was there before.
    out.reset();
    const auto cents = json_fields::numberAt(j, name);
    // The upper bound also keeps the cast within the integer's range. 1250 is kept; 0 and -5 leave
    // the field empty.
    if (cents && *cents > 0 && *cents <= kLargestCents) out = static_cast<selling::Cents>(*cents);
}

namespace selling {

using json_record::kSaleRecord;

// The readField specialisations above must stay ahead of these records, since a specialisation has
// to be declared before the first use that would instantiate it.
QUELVO_JSON_RECORD(OnlineSaleRequest, "sale request", kSaleRecord, session_id, idempotency_key,
                   lines, payments, cash_tendered, discount_authorization)
QUELVO_JSON_RECORD(OfflineSalePayload, "offline sale", kSaleRecord, session_id, number, issue_date,
                   lines, payments, cash_tendered, total, amount_due, operator_id,
                   discount_authorized_by)
QUELVO_JSON_RECORD(PendingCharge, "pending charge", kSaleRecord, key, session_id, request, lines,
                   pay, served_by, sent, bank_cents, request_currency)
QUELVO_JSON_RECORD(ChargeResult, "charge result", kSaleRecord, number, offline, change, amount_due,
                   sale_id, printed)

// Either the sale made or the lines to put back: the members a record has
// depend on its type.
void to_json(Json& json, const Outcome& outcome) {
    json = Json::object();
    if (outcome.type == Outcome::Type::Sold) {
        json["type"] = "sold";
        json_record::write(json, "result", outcome.result, kSaleRecord);
    } else {
        json["type"] = "not_sold";
        json_record::write(json, "lines", outcome.lines, kSaleRecord);
    }
}

void from_json(const Json& json, Outcome& outcome) {
    // Starts from a fresh value so that a result or lines already in the target do not survive
    // beside the other type.
    outcome = Outcome();
    if (textAt(json, "type") == "sold") {
        outcome.type = Outcome::Type::Sold;
        json_record::read(json, "result", outcome.result, kSaleRecord);
    } else {
        // Set explicitly because a default Outcome is Sold. An unknown or missing type lands here,
        // so a sale is reported only when the text says "sold".
        outcome.type = Outcome::Type::NotSold;
        if (json.is_object()) json_record::read(json, "lines", outcome.lines, kSaleRecord);
    }
}

}  // namespace selling
