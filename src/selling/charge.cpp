#include "selling/charge.h"

#include <QTimeZone>
#include <cctype>

#include "base/json_fields.h"

namespace selling {

using json_fields::flagAt;
using json_fields::numberAt;
using json_fields::optionalTextAt;
using json_fields::textAt;

namespace {

Json optionalText(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json optionalNumber(const std::optional<double>& value) {
    return value ? numberJson(*value) : Json(nullptr);
}

template <class T>
std::vector<T> listAt(const Json& json, const char* key) {
    if (const auto found = json.find(key); found != json.end() && found->is_array()) {
        return found->get<std::vector<T>>();
    }
    return {};
}

}  // namespace

// ---- Days and ticket numbers -------------------------------------------------------

std::string storeDay(std::string_view timeZone, const QDateTime& moment) {
    QTimeZone zone(QByteArray(timeZone.data(), static_cast<qsizetype>(timeZone.size())));
    if (!zone.isValid()) zone = QTimeZone::utc();
    return moment.toTimeZone(zone).date().toString(Qt::ISODate).toStdString();
}

std::string ticketNumberText(std::string_view code, bool resetYearly, int year, long long number) {
    std::string digits = std::to_string(number);
    if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
    std::string text(code);
    if (resetYearly) text += std::to_string(year);
    text += '-';
    text += digits;
    return text;
}

namespace detail {

std::optional<std::string> lastTicketDay(const std::optional<std::string>& lastIssueDate) {
    if (!lastIssueDate || lastIssueDate->empty()) return std::nullopt;
    return lastIssueDate->substr(0, 10);
}

int yearOfDay(std::string_view day) {
    if (day.size() < 4) throw CodeError("bad_day");
    int year = 0;
    for (const char c : day.substr(0, 4)) {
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
    if (!id.empty()) result.sale_id = id;
    result.printed = printed;
    return result;
}

// ---- Guards ------------------------------------------------------------------------

std::optional<std::string> chargeRefusal(const ChargeGuardInput& input) {
    if (input.charging) return "charging";
    if (input.pendingExists) return kUncertain;
    if (input.onlineAtCheck && *input.onlineAtCheck != input.online) return "mode_changed";
    if (input.attemptExists) return "tpe_attempt";
    if (!input.sessionOpen || !input.fiscalExists || !input.planHasAmounts) return "not_ready";
    return std::nullopt;
}

std::optional<std::string> offlineRefusal(const Cart& cart, double amountDue,
                                          std::optional<double> simplifiedMaxTotal) {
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
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const ApiError& api) {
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
        if (request.method == kCash) return true;
    }
    return false;
}

// ---- Store writes ------------------------------------------------------------------

terminal::CardRecord restoredPrepaid(Cents bankCents, std::string currency, std::string at) {
    return terminal::CardRecord{bankCents, std::move(currency), std::move(at)};
}

std::optional<PendingCharge> pendingFromStored(const std::optional<std::string>& storedValue) {
    if (!storedValue) return std::nullopt;
    const Json json = Json::parse(*storedValue, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    try {
        auto pending = json.get<PendingCharge>();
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
    if (!stored.is_object() || textAt(stored, "key") != key) return std::nullopt;
    std::vector<KvRecord> batch{{kPendingChargeKey, std::nullopt}};
    if (prepaid) batch.push_back({terminal::kPrepaidKey, terminal::toJson(*prepaid).dump()});
    return batch;
}

// ---- JSON --------------------------------------------------------------------------

void to_json(Json& json, const OnlineSaleRequest& request) {
    json = Json::object();
    json["session_id"] = request.session_id;
    json["idempotency_key"] = request.idempotency_key;
    json["lines"] = request.lines;
    json["payments"] = request.payments;
    json["cash_tendered"] = optionalNumber(request.cash_tendered);
    json["discount_authorization"] = optionalText(request.discount_authorization);
}

void from_json(const Json& json, OnlineSaleRequest& request) {
    request = OnlineSaleRequest();
    request.session_id = textAt(json, "session_id");
    request.idempotency_key = textAt(json, "idempotency_key");
    request.lines = listAt<SaleLine>(json, "lines");
    request.payments = listAt<PaymentRequest>(json, "payments");
    request.cash_tendered = numberAt(json, "cash_tendered");
    request.discount_authorization = optionalTextAt(json, "discount_authorization");
}

void to_json(Json& json, const OfflineSalePayload& payload) {
    json = Json::object();
    json["session_id"] = payload.session_id;
    json["number"] = payload.number;
    json["issue_date"] = payload.issue_date;
    json["lines"] = payload.lines;
    json["payments"] = payload.payments;
    json["cash_tendered"] = optionalNumber(payload.cash_tendered);
    json["total"] = numberJson(payload.total);
    json["amount_due"] = numberJson(payload.amount_due);
    json["operator_id"] = optionalText(payload.operator_id);
    json["discount_authorized_by"] = optionalText(payload.discount_authorized_by);
}

void from_json(const Json& json, OfflineSalePayload& payload) {
    payload = OfflineSalePayload();
    payload.session_id = textAt(json, "session_id");
    payload.number = textAt(json, "number");
    payload.issue_date = textAt(json, "issue_date");
    payload.lines = listAt<SaleLine>(json, "lines");
    payload.payments = listAt<PaymentRequest>(json, "payments");
    payload.cash_tendered = numberAt(json, "cash_tendered");
    payload.total = numberAt(json, "total").value_or(0);
    payload.amount_due = numberAt(json, "amount_due").value_or(0);
    payload.operator_id = optionalTextAt(json, "operator_id");
    payload.discount_authorized_by = optionalTextAt(json, "discount_authorized_by");
}

void to_json(Json& json, const PendingCharge& pending) {
    json = Json::object();
    json["key"] = pending.key;
    json["session_id"] = pending.session_id;
    json["request"] = pending.request;
    json["lines"] = pending.lines;
    json["pay"] = pending.pay;
    json["served_by"] = optionalText(pending.served_by);
    json["sent"] = pending.sent;
    json["bank_cents"] = pending.bank_cents ? Json(*pending.bank_cents) : Json(nullptr);
    json["request_currency"] = pending.request_currency;
}

void from_json(const Json& json, PendingCharge& pending) {
    pending = PendingCharge();
    pending.key = textAt(json, "key");
    pending.session_id = textAt(json, "session_id");
    if (const auto found = json.find("request"); found != json.end() && found->is_object()) {
        pending.request = found->get<OnlineSaleRequest>();
    }
    pending.lines = listAt<CartLine>(json, "lines");
    if (const auto found = json.find("pay"); found != json.end() && found->is_object()) {
        pending.pay = found->get<PaymentPlan>();
    }
    pending.served_by = optionalTextAt(json, "served_by");
    pending.sent = 1;
    // Card money taken on the terminal: only a whole, positive number of cents
    // counts, so a damaged value never gives back money that was not taken.
    if (const auto cents = numberAt(json, "bank_cents"); cents && *cents > 0) {
        pending.bank_cents = static_cast<Cents>(*cents);
    }
    pending.request_currency = textAt(json, "request_currency");
}

void to_json(Json& json, const ChargeResult& result) {
    json = Json::object();
    json["number"] = result.number;
    json["offline"] = result.offline;
    json["change"] = numberJson(result.change);
    json["amount_due"] = numberJson(result.amount_due);
    json["sale_id"] = optionalText(result.sale_id);
    json["printed"] = result.printed;
}

void from_json(const Json& json, ChargeResult& result) {
    result = ChargeResult();
    result.number = textAt(json, "number");
    result.offline = flagAt(json, "offline");
    result.change = numberAt(json, "change").value_or(0);
    result.amount_due = numberAt(json, "amount_due").value_or(0);
    result.sale_id = optionalTextAt(json, "sale_id");
    result.printed = flagAt(json, "printed");
}

void to_json(Json& json, const Outcome& outcome) {
    json = Json::object();
    if (outcome.type == Outcome::Type::Sold) {
        json["type"] = "sold";
        json["result"] = outcome.result ? Json(*outcome.result) : Json(nullptr);
    } else {
        json["type"] = "not_sold";
        json["lines"] = outcome.lines;
    }
}

void from_json(const Json& json, Outcome& outcome) {
    outcome = Outcome();
    if (textAt(json, "type") == "sold") {
        outcome.type = Outcome::Type::Sold;
        if (const auto found = json.find("result"); found != json.end() && found->is_object()) {
            outcome.result = found->get<ChargeResult>();
        }
    } else {
        outcome.type = Outcome::Type::NotSold;
        outcome.lines = listAt<CartLine>(json, "lines");
    }
}

}  // namespace selling
