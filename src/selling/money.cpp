#include "selling/money.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/errors.h"
#include "base/json_fields.h"

namespace selling {

namespace {

// Beyond 2^53 a double no longer holds every whole number, so cents are kept
// within it; sums of thousands of such values still fit in 64 bits.
constexpr double kMaxExactCents = 9007199254740992.0;

// The value rounded to 12 significant decimal digits. The decimal conversion is
// exact, so this agrees with writing the number with 12 digits and reading it back.
double roundSignificant12(double value) {
    if (value == 0 || !std::isfinite(value)) return value;
    char buffer[40];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value,
                                       std::chars_format::scientific, 11);
    double rounded = value;
    std::from_chars(buffer, written.ptr, rounded);
    return rounded;
}

// A whole number (already rounded) as cents: not-a-number is 0, and the value is
// held within what a double counts exactly.
Cents wholeToCents(double whole) {
    if (std::isnan(whole)) return 0;
    return static_cast<Cents>(std::clamp(whole, -kMaxExactCents, kMaxExactCents));
}

bool sameCurrency(std::string_view code, std::string_view lowerCase) {
    return std::equal(code.begin(), code.end(), lowerCase.begin(), lowerCase.end(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b; });
}

}  // namespace

// ---- Rounding and conversion ------------------------------------------------

double roundToWhole(double value) {
    if (!std::isfinite(value)) return value;
    const double magnitude = std::fabs(value);
    double whole;
    if (magnitude < 1e11) {
        // The 12-digit step can only matter within half a unit of its last digit
        // (at most magnitude × 5e-12) of a half; elsewhere the plain rounding of
        // the value gives the same result without any decimal conversion.
        const double floorPart = std::floor(magnitude);
        const double fraction = magnitude - floorPart;  // exact
        if (std::fabs(fraction - 0.5) > magnitude * 1e-11) {
            whole = fraction > 0.5 ? floorPart + 1 : floorPart;
        } else {
            whole = std::round(roundSignificant12(magnitude));  // std::round: halves away from zero
        }
    } else {
        // From 1e11 on, twelve digits reach the units or stop above them. Rounding
        // there would drop whole cents of amounts that are already exact (a total
        // would no longer equal the sum of its lines), so the value is simply
        // rounded to a whole number, halves away from zero.
        whole = std::round(magnitude);
    }
    return value < 0 ? -whole : whole;
}

Cents toCents(double amount) {
    return wholeToCents(roundToWhole(amount * 100));
}

double fromCents(Cents cents) {
    return static_cast<double>(cents) / 100.0;
}

double roundAmount(double amount) {
    return fromCents(toCents(amount));
}

// ---- Lines and totals -------------------------------------------------------

Cents lineCents(double quantity, double unitPrice, double discountPercent) {
    // One product: (100 − d) turns the unit price into cents and applies the
    // discount to the line as a whole, never to the unit price.
    const double product = quantity * unitPrice * (100 - discountPercent);
    if (std::isnan(product)) return 0;
    return wholeToCents(roundToWhole(product));
}

void TotalsBuilder::reserve(std::size_t lines) {
    m_lines.reserve(lines);
}

void TotalsBuilder::add(Cents lineCents, double taxRate) {
    if (!std::isfinite(taxRate)) taxRate = 0;
    m_lines.push_back(lineCents);
    for (auto& entry : m_rates) {
        if (entry.rate == taxRate) {
            entry.cents += lineCents;
            return;
        }
    }
    m_rates.push_back({taxRate, lineCents});
}

Totals TotalsBuilder::finish() const {
    Totals totals;
    totals.line_amounts.reserve(m_lines.size());
    for (const Cents cents : m_lines) totals.line_amounts.push_back(fromCents(cents));

    std::vector<RateSum> rates = m_rates;
    std::stable_sort(rates.begin(), rates.end(),
                     [](const RateSum& a, const RateSum& b) { return a.rate > b.rate; });
    Cents subtotal = 0;
    Cents taxTotal = 0;
    totals.tax_breakdown.reserve(rates.size());
    for (const auto& [rate, sum] : rates) {
        // One rounding per rate: the base is rounded, the tax is what is left.
        const Cents base = wholeToCents(roundToWhole(static_cast<double>(sum) * 100 / (100 + rate)));
        const Cents tax = sum - base;
        subtotal += base;
        taxTotal += tax;
        totals.tax_breakdown.push_back({rate, fromCents(base), fromCents(tax)});
    }
    totals.subtotal = fromCents(subtotal);
    totals.tax_total = fromCents(taxTotal);
    totals.total = fromCents(subtotal + taxTotal);
    return totals;
}

// ---- Payments -----------------------------------------------------------------

std::vector<Payment> settlePayments(double total, const std::vector<PaymentRequest>& requests) {
    if (requests.empty()) throw CodeError("payment_missing");
    const auto open = std::count_if(requests.begin(), requests.end(),
                                    [](const PaymentRequest& r) { return !r.amount.has_value(); });
    if (open > 1) throw CodeError("payment_two_open");

    const Cents totalCents = toCents(total);
    Cents known = 0;
    for (const auto& request : requests) {
        if (request.amount) known += toCents(*request.amount);
    }
    const Cents rest = totalCents - known;

    std::vector<Payment> payments;
    payments.reserve(requests.size());
    Cents sum = 0;
    bool opposite = false;
    for (const auto& request : requests) {
        const Cents cents = request.amount ? toCents(*request.amount) : rest;
        // A payment of 0, or a total of 0, never counts as the opposite sign.
        if ((cents < 0 && totalCents > 0) || (cents > 0 && totalCents < 0)) opposite = true;
        sum += cents;
        payments.push_back({request.method, fromCents(cents)});
    }
    if (opposite) throw CodeError("payment_over_total");
    if (sum != totalCents) throw CodeError("payment_not_total");
    return payments;
}

double stampDuty(double cashPart) {
    const double amount = std::fabs(cashPart);
    if (!(amount > 300)) return 0;
    const double rate = amount <= 30000 ? 1 : amount <= 100000 ? 1.5 : 2;
    const double blocks = std::ceil(roundSignificant12(amount / 100));  // started blocks of 100
    return roundAmount(std::max(5.0, blocks * rate));
}

bool stampDutyApplies(const Json& rules) {
    return json_fields::flagAt(rules, "stamp_duty");
}

Cents methodCents(const std::vector<Payment>& payments, std::string_view method) {
    Cents cents = 0;
    for (const auto& payment : payments) {
        if (payment.method == method) cents += toCents(payment.amount);
    }
    return cents;
}

SaleAmounts saleAmounts(Totals totals, const std::vector<PaymentRequest>& requests,
                        const AmountsOptions& options) {
    SaleAmounts amounts;
    amounts.payments = settlePayments(totals.total, requests);
    const Cents cash = methodCents(amounts.payments, kCash);
    const double stamp = options.stamp_duty && cash != 0 ? stampDuty(fromCents(cash)) : 0;
    const Cents stampCents = toCents(stamp);
    const Cents cashDue = cash != 0 ? cash + stampCents : 0;
    Cents change = 0;
    if (options.cash_tendered) {
        if (cash == 0) throw CodeError("tendered_without_cash");
        change = std::max<Cents>(0, toCents(*options.cash_tendered) - cashDue);
    }
    amounts.stamp = stamp;
    amounts.amount_due = fromCents(toCents(totals.total) + stampCents);
    amounts.cash_due = fromCents(cashDue);
    amounts.change_due = fromCents(change);
    amounts.totals = std::move(totals);
    return amounts;
}

std::vector<double> quickTenders(double cashDue, std::string_view currencyCode) {
    if (!(cashDue > 0)) return {};
    static constexpr double kDinar[] = {100, 200, 500, 1000, 2000};
    static constexpr double kOther[] = {5, 10, 20, 50, 100, 200};
    const bool dinars = sameCurrency(currencyCode, "dzd");
    const double* begin = dinars ? std::begin(kDinar) : std::begin(kOther);
    const double* end = dinars ? std::end(kDinar) : std::end(kOther);

    std::vector<double> tenders{roundAmount(cashDue)};
    for (const double* note = begin; note != end && tenders.size() < 5; ++note) {
        const double next = std::ceil(roundSignificant12(cashDue / *note)) * *note;
        if (next > cashDue && std::find(tenders.begin(), tenders.end(), next) == tenders.end()) {
            tenders.push_back(next);
        }
    }
    std::sort(tenders.begin(), tenders.end());
    return tenders;
}

// ---- Texts --------------------------------------------------------------------

QString formatMoney(double amount, std::string_view currencyCode) {
    const Cents cents = toCents(amount);
    const Cents magnitude = cents < 0 ? -cents : cents;
    // The sign goes only on an amount that is not 0 in cents: never "-0,00".
    QString text = cents < 0 ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / 100);
    text += QLatin1Char(',');
    text += QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    text += sameCurrency(currencyCode, "eur") ? QStringLiteral(" \u20AC") : QStringLiteral(" DA");
    return text;
}

QString formatPercent(double percent) {
    const Cents tenThousandths = wholeToCents(roundToWhole(percent * 10000));
    const Cents magnitude = tenThousandths < 0 ? -tenThousandths : tenThousandths;
    QString text = tenThousandths < 0 ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / 10000);
    if (Cents fraction = magnitude % 10000; fraction != 0) {
        QString digits = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0'))) digits.chop(1);
        text += QLatin1Char(',') + digits;
    }
    text += QStringLiteral(" %");
    return text;
}

std::optional<double> parseAmountEntry(QStringView text) {
    QString cleaned;
    cleaned.reserve(text.size());
    bool commaSeen = false;
    for (const QChar c : text) {
        if (c.isSpace()) continue;
        if (c == QLatin1Char(',') && !commaSeen) {
            commaSeen = true;
            cleaned += QLatin1Char('.');
            continue;
        }
        cleaned += c;
    }
    if (cleaned.isEmpty()) return std::nullopt;
    bool ok = false;
    const double value = cleaned.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    // A figure too long for cents to hold exactly is refused rather than altered.
    if (std::fabs(value) * 100 > kMaxExactCents) return std::nullopt;
    return roundAmount(value);
}

}  // namespace selling

// ---- JSON --------------------------------------------------------------------------

// A line without a discount says nothing about it.
template <>
void json_record::writeField<&selling::Line::discount_percent>(Json& j, const char* name,
                                                               const double& value, Format format) {
    if (value != 0) write(j, name, value, format);
}

namespace selling {

using json_record::kSaleRecord;

QUELVO_JSON_RECORD(Line, "line", kSaleRecord, quantity, unit_price, discount_percent, tax_rate)
QUELVO_JSON_RECORD(TaxEntry, "tax", kSaleRecord, rate, base, tax)
QUELVO_JSON_RECORD(Totals, "totals", kSaleRecord, line_amounts, subtotal, tax_total, total,
                   tax_breakdown)
// An open amount (the rest of the sale) is left out rather than null.
QUELVO_JSON_RECORD(PaymentRequest, "payment request",
                   (json_record::Format{AbsentField::Omit, OtherType::Convert, NotObject::Default,
                                        Numbers::Whole}),
                   method, amount)
QUELVO_JSON_RECORD(Payment, "payment", kSaleRecord, method, amount)
QUELVO_JSON_RECORD(SaleAmounts, "amounts", kSaleRecord, totals, payments, stamp, amount_due,
                   cash_due, change_due)

}  // namespace selling
