#pragma once
// The server's own sale arithmetic, in whole cents: line amounts with their
// discount, the tax breakdown per rate, payment settling, stamp duty on the cash
// part and change. Amounts travel as decimals with two places; every sum is made
// in cents.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace demo::money {

// A refusal with a short snake_case code ("payment_missing", ...).
class MoneyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::int64_t roundToWhole(double value);
std::int64_t toCents(double amount);
double fromCents(std::int64_t cents);

struct Line {
    std::int64_t quantity = 0;
    double unit_price = 0;
    double discount_percent = 0;
    double tax_rate = 0;
};

struct TaxEntry {
    double rate = 0;
    std::int64_t base = 0;
    std::int64_t tax = 0;
};

struct Totals {
    std::vector<std::int64_t> lines;
    std::vector<TaxEntry> breakdown;  // highest rate first
    std::int64_t subtotal = 0;
    std::int64_t tax = 0;
    std::int64_t total = 0;
};

struct PaymentRequest {
    std::string method;
    std::optional<double> amount;
};

struct Payment {
    std::string method;
    std::int64_t cents = 0;
};

struct Amounts {
    Totals totals;
    std::vector<Payment> payments;
    std::int64_t stamp = 0;
    std::int64_t amount_due = 0;
    std::int64_t cash_due = 0;
    std::int64_t change_due = 0;
};

std::int64_t lineCents(const Line& line);
Totals saleTotals(const std::vector<Line>& lines);
std::int64_t stampDutyCents(std::int64_t cashCents);
std::vector<Payment> settlePayments(std::int64_t totalCents, const std::vector<PaymentRequest>& requests);
Amounts saleAmounts(const std::vector<Line>& lines, const std::vector<PaymentRequest>& requests, bool stampDuty,
                    std::optional<double> cashTendered);

}  // namespace demo::money
