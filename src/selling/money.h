#pragma once
// The till's calculator: pure operations that turn ticket lines into amounts,
// taxes and payments, and write amounts and percentages as text.
//
// Two representations, never mixed in one sum:
//   - an amount: a double of currency units with at most two decimals, as kept
//     in records and sent to the server;
//   - cents: a whole number of hundredths (Cents), used for every sum,
//     difference and comparison.
// Prices are final prices, tax included.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QStringView>

#include "base/json.h"
#include "base/json_fields.h"
#include "base/json_record.h"

namespace selling {

using Cents = std::int64_t;

// ---- Rounding and conversion ------------------------------------------------

// Nearest whole number: first to 12 significant digits (so 1.005 × 100, which is
// 100.49999999999999 in binary, counts as 100.5), then halves away from zero.
// From 1e11 up, where twelve digits no longer reach below the units, it rounds
// straight to the nearest whole, so that exact cents are never altered.
// Not-a-number and infinities come back unchanged.
double roundToWhole(double value);

// roundToWhole(amount × 100) as a whole number of cents. Not-a-number gives 0;
// amounts beyond what a double holds exactly in cents (about 90 trillion units)
// are held at that limit.
Cents toCents(double amount);
double fromCents(Cents cents);
// The amount rounded to two decimals: fromCents(toCents(amount)).
double roundAmount(double amount);

// An amount or rate as a JSON number; whole values are written without a
// fraction (12, not 12.0), negative zero as 0.
using json_fields::numberJson;

// ---- Lines and totals -------------------------------------------------------

// What the arithmetic reads of a line. The cart line and the sale line have the
// same members, so every operation below accepts either (or this plain struct).
struct Line {
    int quantity = 1;
    double unit_price = 0;
    double discount_percent = 0;  // 0 to 100, 0 when the line has none
    double tax_rate = 0;          // percent, e.g. 21
};

template <class L>
concept PricedLine = requires(const L& line) {
    { line.quantity } -> std::convertible_to<double>;
    { line.unit_price } -> std::convertible_to<double>;
    { line.discount_percent } -> std::convertible_to<double>;
    { line.tax_rate } -> std::convertible_to<double>;
};

// The line's amount in cents, tax included, after its discount:
// roundToWhole(quantity × unit_price × (100 − discount)); 0 when that is not a number.
Cents lineCents(double quantity, double unitPrice, double discountPercent);
template <PricedLine L>
Cents lineCents(const L& line) {
    return lineCents(static_cast<double>(line.quantity), line.unit_price, line.discount_percent);
}

struct TaxEntry {
    double rate = 0;
    double base = 0;  // amount
    double tax = 0;   // amount
};

struct Totals {
    std::vector<double> line_amounts;  // each line's amount, in line order
    double subtotal = 0;               // sum of the bases
    double tax_total = 0;              // sum of the taxes
    double total = 0;                  // subtotal + tax_total == sum of line_amounts
    std::vector<TaxEntry> tax_breakdown;  // one entry per rate, highest rate first
};

// Builds a Totals record line by line; saleTotals below is the usual way in.
class TotalsBuilder {
public:
    void reserve(std::size_t lines);
    void add(Cents lineCents, double taxRate);
    Totals finish() const;

private:
    struct RateSum {
        double rate;
        Cents cents;
    };
    std::vector<Cents> m_lines;
    std::vector<RateSum> m_rates;  // few distinct rates: a linear scan beats a map
};

// Totals and tax breakdown of a list of lines: line cents are added per rate,
// base = roundToWhole(sum × 100 ÷ (100 + rate)), tax = sum − base.
template <class Lines>
    requires PricedLine<typename Lines::value_type>
Totals saleTotals(const Lines& lines) {
    TotalsBuilder builder;
    builder.reserve(lines.size());
    for (const auto& line : lines) builder.add(lineCents(line), static_cast<double>(line.tax_rate));
    return builder.finish();
}

// ---- Payments -----------------------------------------------------------------

// The payment methods, and the payment modes of the pay dialog in the order it
// shows them ("mixed" is card plus cash, a mode of the dialog only).
inline constexpr std::string_view kCash = "cash";
inline constexpr std::string_view kCard = "card";
inline constexpr std::string_view kMixed = "mixed";
inline constexpr std::string_view kPaymentModes[] = {"cash", "card", "mixed", "transfer", "cheque", "other"};

// One payment of one method; no amount means "the rest of the total".
struct PaymentRequest {
    std::string method;
    std::optional<double> amount;
};

struct Payment {
    std::string method;
    double amount = 0;
};

// The requests with every amount settled against the total, in request order.
// Throws CodeError "payment_missing", "payment_two_open", "payment_over_total"
// or "payment_not_total".
std::vector<Payment> settlePayments(double total, const std::vector<PaymentRequest>& requests);

// Stamp duty owed on the cash part of a sale (an amount with two decimals):
// 0 up to 300, then per started block of 100 a rate of 1 (up to 30 000),
// 1.5 (up to 100 000) or 2, never below 5.
double stampDuty(double cashPart);
// Whether the store's fiscal rules charge stamp duty on cash: `stamp_duty`
// true or a number other than 0. The pay dialog, the sale record and the
// ticket all ask here, so that they never disagree on what is owed.
bool stampDutyApplies(const Json& rules);

struct AmountsOptions {
    bool stamp_duty = false;               // the store's fiscal rules charge stamp duty on cash
    std::optional<double> cash_tendered;  // the cash handed over, when known
};

struct SaleAmounts {
    Totals totals;
    std::vector<Payment> payments;
    double stamp = 0;       // on the cash part; not part of total nor of the cash payment
    double amount_due = 0;  // total + stamp
    double cash_due = 0;    // cash part + stamp; 0 without a cash part
    double change_due = 0;  // never negative; 0 when no cash was tendered
};

// The amounts of a sale whose totals are already known. Throws the codes of
// settlePayments, and "tendered_without_cash" when cash is tendered on a sale
// without a cash part.
SaleAmounts saleAmounts(Totals totals, const std::vector<PaymentRequest>& requests,
                        const AmountsOptions& options);

template <class Lines>
    requires PricedLine<typename Lines::value_type>
SaleAmounts saleAmounts(const Lines& lines, const std::vector<PaymentRequest>& requests,
                        const AmountsOptions& options) {
    return saleAmounts(saleTotals(lines), requests, options);
}

// Sum in cents of the settled payments of one method.
Cents methodCents(const std::vector<Payment>& payments, std::string_view method);

// Up to five cash amounts to offer as buttons, ascending: the cash due itself,
// then the next multiples of the usual notes ("dzd": 100 … 2000; otherwise
// 5 … 200) that are above it. Empty when nothing is due.
std::vector<double> quickTenders(double cashDue, std::string_view currencyCode);

// ---- Texts --------------------------------------------------------------------

// "12,30 €", "-3,50 €", "1234,50 DA": two decimals, decimal comma, no thousands
// separator, "€" for "eur" (any case) and "DA" for any other currency.
QString formatMoney(double amount, std::string_view currencyCode);

// "21 %", "5,5 %", "12,3457 %": rounded to 4 decimals, no trailing zeros.
QString formatPercent(double percent);

// The amount typed on a keypad (digits, at most one decimal comma), rounded to
// two decimals; no value when the text is empty or not a usable number.
std::optional<double> parseAmountEntry(QStringView text);

// ---- JSON ---------------------------------------------------------------------

QUELVO_JSON_RECORD_DECLARE(Line)
QUELVO_JSON_RECORD_DECLARE(TaxEntry)
QUELVO_JSON_RECORD_DECLARE(Totals)
QUELVO_JSON_RECORD_DECLARE(PaymentRequest)  // no "amount" key when open
QUELVO_JSON_RECORD_DECLARE(Payment)
QUELVO_JSON_RECORD_DECLARE(SaleAmounts)

}  // namespace selling
