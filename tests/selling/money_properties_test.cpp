// Properties of the arithmetic over many random carts and payments (fixed seed,
// so a failure is reproducible): totals add up, each rate's base and tax add up
// to its lines, settled payments add up to the total, change is never negative.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>

#include "base/errors.h"
#include "selling/cart.h"

using namespace selling;

namespace {

// All values come from one generator, and each draw moves it on. The data of a round therefore
// depends on every draw before it: adding, removing or reordering a draw changes all later rounds,
// even with the same seed.
class RandomSales {
public:
    // The standard fixes the sequence of mt19937 but not how uniform_int_distribution uses it, so
    // another standard library may build other carts from the same seed.
    explicit RandomSales(unsigned seed) : m_random(seed) {}

    // Both ends are included, and low must not be above high. The payment entry relies on this
    // when it draws from 0 to the total, which can't be negative for these carts.
    long long between(long long low, long long high) {
        return std::uniform_int_distribution<long long>(low, high)(m_random);
    }
    bool chance(int percent) { return between(1, 100) <= percent; }

    // Amounts with two decimals, mostly small, sometimes large.
    double amount() {
        // Nine in ten amounts lie between 0.01 and 200.00, the others go up to 500000.00. Zero
        // does not occur, and callers that need a negative amount put the sign in front.
        const long long cents = chance(90) ? between(1, 20000) : between(20001, 50000000);
        return cents / 100.0;
    }

    Cart cart() {
        static const double kRates[] = {0, 4, 5.5, 9, 10, 19, 21};
        Cart cart;
        const long long lines = between(1, 25);
        for (long long i = 0; i < lines; ++i) {
            // With up to 25 draws from 40 ids the same article often comes again and grows its
            // line, so a cart can have fewer lines than draws.
            const std::string id = "item-" + std::to_string(between(1, 40));
            const Json item{{"inventory_item_id", id},
                            {"title", "Article " + id},
                            {"price", amount()},
                            {"tax_rate", kRates[between(0, 6)]}};
            cart = addToCart(cart, item).lines;
            const std::string key = "i:" + id;
            // Quantities start at 1, because 0 would remove the line. This keeps every cart
            // filled, which the payment test relies on when it rules out the error "empty".
            if (chance(30)) cart = setLineQuantity(cart, key, chance(95) ? between(1, 12) : between(13, 100000));
            // Between 0 and 100 percent with four decimals, the precision that setLineDiscount
            // keeps. At 100 the line is worth 0, so a rate may have a sum of 0.
            if (chance(30)) cart = setLineDiscount(cart, key, between(0, 1000000) / 10000.0);
        }
        return cart;
    }

    PayEntry entry(double total) {
        static const char* kModes[] = {"cash", "card", "mixed", "transfer", "cheque", "other"};
        PayEntry entry;
        entry.mode = kModes[between(0, 5)];
        if (entry.mode == "mixed" && chance(90)) {
            // Mostly a share within the total, otherwise any amount, which may exceed it and lead
            // to "card_over_total". One mix in ten has no card amount at all.
            entry.card = chance(85) ? between(0, toCents(total)) / 100.0 : amount();
        }
        // Half of the typed amounts are unrelated to the total and may fall short. The others lie
        // up to 50.00 above it, which can still be too little when a stamp is added.
        if (chance(60)) entry.tendered = chance(50) ? amount() : roundAmount(total + between(0, 5000) / 100.0);
        return entry;
    }

private:
    std::mt19937 m_random;
};

Cents sumOf(const std::vector<double>& amounts) {
    Cents sum = 0;
    // Each amount is turned into whole cents before it is added, so no rounding error can build up
    // over many lines.
    for (const double amount : amounts) sum += toCents(amount);
    return sum;
}

}  // namespace

TEST(MoneyProperties, TotalsAddUpOverRandomCarts) {
    RandomSales random(20240611);
    for (int round = 0; round < 800; ++round) {
        const Cart cart = random.cart();
        const Totals totals = saleTotals(cart);
        SCOPED_TRACE("round " + std::to_string(round));

        ASSERT_EQ(totals.line_amounts.size(), cart.size());
        std::map<double, Cents> perRate;
        for (std::size_t i = 0; i < cart.size(); ++i) {
            ASSERT_EQ(toCents(totals.line_amounts[i]), lineCents(cart[i]));
            // Rates can serve as map keys although they are doubles, because they are copied from
            // the table without any calculation and so compare equal exactly.
            perRate[cart[i].tax_rate] += lineCents(cart[i]);
        }
        ASSERT_EQ(toCents(totals.total), sumOf(totals.line_amounts));

        ASSERT_EQ(totals.tax_breakdown.size(), perRate.size());
        Cents bases = 0;
        Cents taxes = 0;
        for (std::size_t i = 0; i < totals.tax_breakdown.size(); ++i) {
            const TaxEntry& entry = totals.tax_breakdown[i];
            // Strictly falling, which also means that no rate is listed twice.
            if (i > 0) {
                ASSERT_GT(totals.tax_breakdown[i - 1].rate, entry.rate);  // highest first
            }
            const Cents sum = perRate.at(entry.rate);
            // This must hold to the cent. For 10.00 at 21 % the base is 826.4 and so 826 cents,
            // which leaves 174 for the tax.
            ASSERT_EQ(toCents(entry.base) + toCents(entry.tax), sum);
            // The base is the rate's sum without tax, to the nearest cent (plus what
            // the 12-digit step may move: half a unit of the 12th digit).
            const double exactBase = static_cast<double>(sum) * 100 / (100 + entry.rate);
            // The 0.5 is the rounding to whole cents; the 1e-6 leaves room for the double
            // arithmetic of the test itself.
            ASSERT_LE(std::fabs(toCents(entry.base) - exactBase), 0.5 + std::fabs(exactBase) * 5e-12 + 1e-6)
                << sum << " at " << entry.rate << " base " << toCents(entry.base);
            bases += toCents(entry.base);
            taxes += toCents(entry.tax);
        }
        // The subtotal is the sum of the rounded bases. Working it out anew from the total could
        // differ from the printed breakdown by a cent.
        ASSERT_EQ(toCents(totals.subtotal), bases);
        ASSERT_EQ(toCents(totals.tax_total), taxes);

        // The sale lines sent to the server, read back, give the same totals.
        const auto lines = Json(saleLines(cart)).get<std::vector<SaleLine>>();
        ASSERT_EQ(Json(saleTotals(lines)), Json(totals));
    }
}

TEST(MoneyProperties, PlansSettleTheTotalAndNeverGiveNegativeChange) {
    RandomSales random(7);
    int charged = 0;
    for (int round = 0; round < 800; ++round) {
        const Cart cart = random.cart();
        // The total is needed before the payment is drawn, so that card and cash amounts can be
        // chosen around it.
        const double total = saleTotals(cart).total;
        const PayEntry entry = random.entry(total);
        const bool stamp = random.chance(50);
        const PaymentPlan plan = paymentPlan(cart, entry, stamp);
        SCOPED_TRACE("round " + std::to_string(round) + " " + Json(plan).dump());

        if (plan.error == "card_over_total") {
            // The error is justified just for a card part below 0 or above the total. Such a plan
            // has no amounts, so the remaining checks are skipped for it.
            const Cents card = toCents(entry.card.value_or(0));
            ASSERT_TRUE(card < 0 || card > toCents(total));
            continue;
        }
        ASSERT_NE(plan.error, "invalid");
        ASSERT_NE(plan.error, "empty");
        ASSERT_TRUE(plan.amounts);
        const SaleAmounts& amounts = *plan.amounts;

        Cents paid = 0;
        for (const auto& payment : amounts.payments) paid += toCents(payment.amount);
        // The payments cover the total without the stamp, which is added only in the amount due
        // and the cash due.
        ASSERT_EQ(paid, toCents(total));
        ASSERT_EQ(toCents(amounts.amount_due), toCents(total) + toCents(amounts.stamp));
        ASSERT_GE(amounts.change_due, 0);
        ASSERT_GE(amounts.stamp, 0);

        const Cents cash = methodCents(amounts.payments, "cash");
        // Covers plans without a cash part, and also a total of 0 paid in cash.
        if (cash == 0) {
            ASSERT_EQ(amounts.cash_due, 0);
            ASSERT_EQ(amounts.stamp, 0);
            ASSERT_EQ(plan.cash_tendered, std::nullopt);
        } else {
            ASSERT_EQ(toCents(amounts.cash_due), cash + toCents(amounts.stamp));
            ASSERT_TRUE(plan.cash_tendered);
            const Cents tendered = toCents(*plan.cash_tendered);
            // Checked in both directions: the error appears when the cash is short, and only then.
            ASSERT_EQ(plan.error == "not_enough_cash", tendered < toCents(amounts.cash_due));
            // With 10.00 tendered for 12.00 the change is 0 and not -2.00; the shortage shows in
            // the error alone.
            ASSERT_EQ(toCents(amounts.change_due), std::max<Cents>(0, tendered - toCents(amounts.cash_due)));
            if (!entry.tendered) {
                ASSERT_EQ(amounts.change_due, 0);  // exact cash due
            }
        }
        if (!plan.error) ++charged;
    }
    EXPECT_GT(charged, 250);  // the random plans mostly end chargeable, so the checks above ran
}

TEST(MoneyProperties, SettlingRandomRequests) {
    RandomSales random(99);
    static const char* kMethods[] = {"cash", "card", "transfer", "cheque", "other"};
    for (int round = 0; round < 5000; ++round) {
        // One total in ten is negative, like a return. None is 0, so the sign check below has a
        // direction to compare with.
        const double total = random.chance(10) ? -random.amount() : random.amount();
        std::vector<PaymentRequest> requests(static_cast<std::size_t>(random.between(0, 4)));
        for (auto& request : requests) {
            request.method = kMethods[random.between(0, 4)];
            // About a third of the requests stay open, so several open ones in a list are common,
            // and a negative amount often goes against the sign of the total.
            if (random.chance(70)) request.amount = random.chance(80) ? random.between(0, 30000) / 100.0 : -random.amount();
        }
        SCOPED_TRACE("round " + std::to_string(round) + " total " + std::to_string(total) + " " + Json(requests).dump());
        try {
            // Either outcome is accepted: payments that pass the checks below, or a CodeError with
            // a known code. Any other exception fails the test.
            const auto payments = settlePayments(total, requests);
            ASSERT_EQ(payments.size(), requests.size());
            Cents paid = 0;
            for (std::size_t i = 0; i < payments.size(); ++i) {
                ASSERT_EQ(payments[i].method, requests[i].method);
                const Cents cents = toCents(payments[i].amount);
                // No payment may run against the total, such as a negative part in a normal sale;
                // a part of 0 is allowed.
                ASSERT_FALSE((cents < 0 && total > 0) || (cents > 0 && total < 0));
                paid += cents;
            }
            // With a total of 50.00, 20.00 by card and an open cash request, the cash has to come
            // out as 30.00.
            ASSERT_EQ(paid, toCents(total));
        } catch (const CodeError& error) {
            const std::string& code = error.code();
            ASSERT_TRUE(code == "payment_missing" || code == "payment_two_open" || code == "payment_over_total" ||
                        code == "payment_not_total")
                << code;
            if (code == "payment_missing") {
                // An empty list can't get past the sum check above either, as its 0 would differ
                // from the total, so it has to end here.
                ASSERT_TRUE(requests.empty());
            }
        }
    }
}
