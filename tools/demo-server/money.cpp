/*
 * Computes sale amounts in whole cents from decimal prices. saleAmounts drives the rest: lines
 * become totals per tax rate, the total is split over the payments, and the cash part decides the
 * stamp duty and the change. Each conversion from a decimal goes through roundToWhole, so that all
 * of them round alike. Prices include tax, so the tax is taken out of the sums rather than added
 * to them.
 */
#include "money.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace demo::money {

// Infinity and NaN give 0, since converting them to an integer is undefined. Keeping twelve digits
// means that whole results of up to twelve digits come through exactly.
std::int64_t roundToWhole(double value) {
    if (!std::isfinite(value)) return 0;
    // Twelve significant digits first: absorbs binary noise such as
    // 1.005 * 100 = 100.49999999999999, which must count as 100.5.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.11e", value);
    const double trimmed = std::strtod(buffer, nullptr);
    return static_cast<std::int64_t>(std::round(trimmed));  // halves away from zero
}

std::int64_t toCents(double amount) { return roundToWhole(amount * 100.0); }
double fromCents(std::int64_t cents) { return static_cast<double>(cents) / 100.0; }

std::int64_t lineCents(const Line& line) {
    // Multiplying by 100 minus the discount applies the percentage and converts to cents in one
    // step, so there is a single rounding: 3 at 1.50 with 10 % off is 4.5 * 90 = 405 cents.
    return roundToWhole(static_cast<double>(line.quantity) * line.unit_price * (100.0 - line.discount_percent));
}

Totals saleTotals(const std::vector<Line>& lines) {
    Totals totals;
    std::map<double, std::int64_t, std::greater<>> perRate;
    for (const Line& line : lines) {
        const std::int64_t cents = lineCents(line);
        totals.lines.push_back(cents);
        // Lines are summed per rate before the tax is split off, so rounding happens once per rate
        // and not once per line.
        perRate[line.tax_rate] += cents;
    }
    for (const auto& [rate, sum] : perRate) {
        TaxEntry entry;
        entry.rate = rate;
        // The sum includes tax: 1210 cents at 21 % gives 121000 / 121 = 1000 base. The tax is the
        // difference, 210, so base and tax always add up to the sum.
        entry.base = roundToWhole(static_cast<double>(sum) * 100.0 / (100.0 + rate));
        entry.tax = sum - entry.base;
        totals.subtotal += entry.base;
        totals.tax += entry.tax;
        totals.breakdown.push_back(entry);
    }
    totals.total = totals.subtotal + totals.tax;
    return totals;
}

// Works on the absolute value, so a refund is charged like a sale. Up to 300.00 there is no duty.
// The rate of the band applies to all blocks, not just those above the limit: 1234.56 is 13
// started blocks and costs 1300 cents.
std::int64_t stampDutyCents(std::int64_t cashCents) {
    const std::int64_t a = std::llabs(cashCents);
    if (a <= 30000) return 0;
    const std::int64_t blocks = (a + 9999) / 10000;  // started blocks of 100
    std::int64_t duty;                              // in cents
    if (a <= 3000000) {
        duty = blocks * 100;
    } else if (a <= 10000000) {
        duty = blocks * 150;
    } else {
        duty = blocks * 200;
    }
    // The minimum is 5.00: 300.01 has 4 blocks, which would be only 400 cents.
    return std::max<std::int64_t>(500, duty);
}

// At most one payment may leave its amount out, and it receives what the others leave. With a
// total of 2000 and 500 given, the open one becomes 1500.
std::vector<Payment> settlePayments(std::int64_t totalCents, const std::vector<PaymentRequest>& requests) {
    if (requests.empty()) throw MoneyError("payment_missing");
    int open = 0;
    std::int64_t given = 0;
    for (const auto& request : requests) {
        if (request.amount) {
            given += toCents(*request.amount);
        } else {
            ++open;
        }
    }
    if (open > 1) throw MoneyError("payment_two_open");
    const std::int64_t rest = totalCents - given;
    std::vector<Payment> payments;
    std::int64_t sum = 0;
    for (const auto& request : requests) {
        Payment payment{request.method, request.amount ? toCents(*request.amount) : rest};
        // No payment may have the opposite sign to the total. This also catches an open payment
        // when the others exceed the total: 1000 with 1200 given leaves -200.
        if ((totalCents > 0 && payment.cents < 0) || (totalCents < 0 && payment.cents > 0)) {
            throw MoneyError("payment_over_total");
        }
        sum += payment.cents;
        payments.push_back(payment);
    }
    // Fails when there is no open payment and the given amounts fall short of the total or exceed
    // it.
    if (sum != totalCents) throw MoneyError("payment_not_total");
    return payments;
}

Amounts saleAmounts(const std::vector<Line>& lines, const std::vector<PaymentRequest>& requests, bool stampDuty,
                    std::optional<double> cashTendered) {
    Amounts out;
    out.totals = saleTotals(lines);
    out.payments = settlePayments(out.totals.total, requests);
    std::int64_t cash = 0;
    for (const auto& payment : out.payments) {
        if (payment.method == "cash") cash += payment.cents;
    }
    // Duty depends on the cash part alone, so a sale paid wholly by other methods has none.
    out.stamp = (stampDuty && cash != 0) ? stampDutyCents(cash) : 0;
    out.cash_due = cash != 0 ? cash + out.stamp : 0;
    if (cashTendered) {
        if (cash == 0) throw MoneyError("tendered_without_cash");
        // Change is counted after the duty, which is paid in cash as well. A tendered amount below
        // the cash due gives 0, not a negative change.
        out.change_due = std::max<std::int64_t>(0, toCents(*cashTendered) - out.cash_due);
    }
    out.amount_due = out.totals.total + out.stamp;
    return out;
}

}  // namespace demo::money
