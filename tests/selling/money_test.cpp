// The till's arithmetic: rounding, line amounts, tax breakdown, stamp duty,
// payment settling, quick tenders and the money and percent texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/errors.h"
#include "selling/money.h"

using namespace selling;

namespace {

// The code a call fails with, or "" when it succeeds.
template <class F>
std::string codeOf(F&& call) {
    // Only CodeError is caught, so an exception of another type leaves the helper and fails the
    // running test instead of passing for a code. The value the call returns is dropped.
    try {
        call();
    } catch (const CodeError& error) {
        return error.code();
    }
    // The empty string differs from the codes the tests expect, so a call that wrongly succeeds
    // shows up as a mismatch.
    return {};
}

// Without an amount the request stays open and takes whatever the other requests leave of the
// total. A given amount is fixed, and 0 would count as given.
PaymentRequest pay(std::string method, std::optional<double> amount = std::nullopt) {
    return {std::move(method), amount};
}

}  // namespace

// ---- Rounding ------------------------------------------------------------------

struct RoundCase {
    // The stamp duty test reuses this pair, with the cash amount as value and the duty as
    // expected.
    double value;
    double expected;
};

TEST(RoundToWhole, HalvesGoAwayFromZeroAfterTwelveDigits) {
    // The products are computed here as doubles, so their binary error is part of the input. 1.005
    // * 100 arrives just below 100.5, twelve digits turn it back into 100.5, and the half then
    // goes up to 101. Plain rounding would give 100.
    const RoundCase cases[] = {
        {2.5, 3},
        {-2.5, -3},
        {100.5, 101},
        {1.005 * 100, 101},      // 100.49999999999999 in binary
        {-1.005 * 100, -101},
        {0.49999999999999994, 1},  // 12 digits make it 0.5
        {0.4999999, 0},
        {2.4, 2},
        {2.6, 3},
        {-2.4, -2},
        {0, 0},
        {1.15 * 100, 115},       // 114.99999999999999
        {4.35 * 100, 435},       // 434.99999999999994
        {537.3, 537},
        {99999999999.5, 100000000000},
        {123456789012.5, 123456789013},  // twelve digits reach the units: one rounding
        {1234567890125.0, 1234567890125},  // whole cents above 12 digits stay as they are
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roundToWhole(c.value), c.expected) << "value " << c.value;
    }
    // NaN is unequal even to itself, so an equality check could not pass here. NaN and infinity
    // both have to come through the rounding unchanged.
    EXPECT_TRUE(std::isnan(roundToWhole(std::nan(""))));
    EXPECT_EQ(roundToWhole(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
}

TEST(RoundToWhole, AgreesWithTheDecimalRuleOverManyValues) {
    // Reference: write the value with 12 significant digits, read it back, then
    // round halves away from zero. The fast path must never disagree with it.
    auto reference = [](double value) {
        // The longest text has a sign, 12 digits, a point and an exponent of up to five
        // characters, so 64 bytes leave plenty of room.
        char buffer[64];
        // %.11e prints one digit before the point and 11 after it, which makes the 12 significant
        // digits. 100.49999999999999 becomes 1.00500000000e+02, reads back as 100.5 and rounds to
        // 101.
        std::snprintf(buffer, sizeof buffer, "%.11e", value);
        return std::round(std::strtod(buffer, nullptr));
    };
    // The sweep covers -1000.00 to 1000.00 in steps of one cent. The largest product is 1000 × 630
    // = 630000, far below the size where twelve digits reach the units; the table in the test
    // above covers those values.
    for (int cents = -100000; cents <= 100000; ++cents) {
        const double amount = cents / 100.0;
        // Factors 50 and 12.5 produce many halves, where a wrong rounding shows first: 0.01 × 50
        // and 0.04 × 12.5 are both 0.5 and must give 1.
        for (const double factor : {100.0, 3 * 100.0, 7 * 90.0, 100 * 0.5, 12.5}) {
            const double value = amount * factor;
            // ASSERT stops at the first mismatch; with about a million products, a broken rule
            // would otherwise flood the output.
            ASSERT_EQ(roundToWhole(value), reference(value)) << amount << " x " << factor;
        }
    }
}

TEST(Cents, ConversionsAndRoundAmount) {
    EXPECT_EQ(toCents(1.005), 101);
    EXPECT_EQ(toCents(17.1), 1710);
    // -0.015 is -1.5 cents, and the half moves away from zero to -2, mirroring the positive side.
    // A refund therefore rounds to the same size as the sale.
    EXPECT_EQ(toCents(-0.015), -2);
    EXPECT_EQ(toCents(0.1 + 0.2), 30);
    EXPECT_EQ(fromCents(1710), 17.1);
    EXPECT_EQ(fromCents(-5), -0.05);
    EXPECT_EQ(roundAmount(2.675), 2.68);
    EXPECT_EQ(roundAmount(12.3), 12.3);
    EXPECT_EQ(toCents(fromCents(4335370035665)), 4335370035665);  // 43 billion: no cent lost
    // An amount that is not a number counts as no money, since NaN has no integer value it could
    // be converted to.
    EXPECT_EQ(toCents(std::nan("")), 0);
    // Beyond exact cents the value is held at the limit instead of overflowing.
    EXPECT_EQ(toCents(1e300), 9007199254740992LL);
    EXPECT_EQ(toCents(-std::numeric_limits<double>::infinity()), -9007199254740992LL);
}

// ---- Lines and totals ----------------------------------------------------------

TEST(LineCents, QuantityPriceAndDiscountInOneProduct) {
    struct Case {
        Line line;
        Cents expected;
    };
    // Each line holds quantity, unit price, discount percent and tax rate. Price times (100 −
    // discount) is already in cents, so 3 × 1.99 × 90 = 537.3 gives 537 with a single rounding.
    // Rounding the unit first would change results: 3.33 at 50 % is 166.5, so 167 × 3 = 501
    // instead of 500. The line of 9999900000 cents does not fit in 32 bits.
    const Case cases[] = {
        {{3, 1.99, 10, 10}, 537},  // 537.3
        {{2, 0.35, 0, 21}, 70},
        {{1, 0.10, 0, 21}, 10},
        {{1, 12.10, 0, 21}, 1210},
        {{1, 1.005, 0, 21}, 101},
        {{1, 9.99, 100, 21}, 0},
        {{100000, 999.99, 0, 21}, 9999900000},
        {{1, 10, 33.3333, 21}, 667},  // 666.667: discount on the line, not the unit
        {{3, 3.33, 50, 21}, 500},     // 499.5 → 500
        {{1, -4.5, 0, 21}, -450},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lineCents(c.line), c.expected)
            << c.line.quantity << " x " << c.line.unit_price << " -" << c.line.discount_percent << "%";
    }
    // A price that is not a number makes the line worth 0, so it cannot turn the sum of the sale
    // into NaN.
    EXPECT_EQ(lineCents(Line{1, std::nan(""), 0, 21}), 0);
}

struct BreakdownRow {
    // Amounts are in currency units, not cents. Prices include tax, so base plus tax gives back
    // what the lines of that rate cost.
    double rate, base, tax;
};

void expectTotals(const Totals& totals, const std::vector<double>& lineAmounts,
                  const std::vector<BreakdownRow>& breakdown, double subtotal, double taxTotal,
                  double total) {
    // Doubles are compared exactly on purpose. Whole cents divided by 100 give the same double as
    // the literal, while amounts summed as fractions may not: 0.1 + 0.2 is not equal to 0.3.
    EXPECT_EQ(totals.line_amounts, lineAmounts);
    // The loop below indexes both lists with the same counter, so a differing size has to end the
    // helper first. The calling test still goes on to its next check.
    ASSERT_EQ(totals.tax_breakdown.size(), breakdown.size());
    for (std::size_t i = 0; i < breakdown.size(); ++i) {
        EXPECT_EQ(totals.tax_breakdown[i].rate, breakdown[i].rate) << "entry " << i;
        EXPECT_EQ(totals.tax_breakdown[i].base, breakdown[i].base) << "entry " << i;
        EXPECT_EQ(totals.tax_breakdown[i].tax, breakdown[i].tax) << "entry " << i;
    }
    EXPECT_EQ(totals.subtotal, subtotal);
    EXPECT_EQ(totals.tax_total, taxTotal);
    EXPECT_EQ(totals.total, total);
}

// Only the base is rounded; the tax is what remains of the gross amount. For 5.00 at 10 % that is
// 500 − 455 = 45 cents. Rounding the tax on its own would turn 45.5 into 46, and the parts would
// add up to 5.01.
TEST(SaleTotals, WorkedExamples) {
    // 12.10 at 21 % and 5.00 at 10 %: the 10 % base is 500 × 100 ÷ 110 = 454.5… → 455 cents.
    expectTotals(saleTotals(std::vector<Line>{{1, 12.10, 0, 21}, {1, 5.00, 0, 10}}), {12.10, 5.00},
                 {{21, 10.00, 2.10}, {10, 4.55, 0.45}}, 14.55, 2.55, 17.10);

    // The two 21 % lines merge into 80 cents: 80 × 100 ÷ 121 = 66.1, so base 66 and tax 14. The 10
    // % line gives 537 × 100 ÷ 110 = 488.2, so base 488 and tax 49. Subtotal and tax total add
    // these rounded entries: 554 + 63 = 617.
    expectTotals(saleTotals(std::vector<Line>{{2, 0.35, 0, 21}, {1, 0.10, 0, 21}, {3, 1.99, 10, 10}}),
                 {0.70, 0.10, 5.37}, {{21, 0.66, 0.14}, {10, 4.88, 0.49}}, 5.54, 0.63, 6.17);
}

TEST(SaleTotals, EdgeCases) {
    // A sale without lines is valid: it gives zero totals and an empty breakdown, not an error.
    expectTotals(saleTotals(std::vector<Line>{}), {}, {}, 0, 0, 0);

    // A 100 % discount still leaves its rate in the breakdown.
    expectTotals(saleTotals(std::vector<Line>{{1, 10, 0, 21}, {2, 3.5, 100, 4}}), {10, 0},
                 {{21, 8.26, 1.74}, {4, 0, 0}}, 8.26, 1.74, 10);

    // Same-rate lines are added before the base is rounded: per line 0.01 at 21 %
    // would give bases of 0.01 each (0.03), the sum 0.03 gives 0.02.
    expectTotals(saleTotals(std::vector<Line>{{1, 0.01, 0, 21}, {1, 0.01, 0, 21}, {1, 0.01, 0, 21}}),
                 {0.01, 0.01, 0.01}, {{21, 0.02, 0.01}}, 0.02, 0.01, 0.03);

    // Rates sort highest first whatever the line order; 0 % has no tax.
    const Totals totals = saleTotals(std::vector<Line>{{1, 1, 0, 0}, {1, 1, 0, 21}, {1, 1, 0, 5.5}});
    ASSERT_EQ(totals.tax_breakdown.size(), 3u);
    EXPECT_EQ(totals.tax_breakdown[0].rate, 21);
    EXPECT_EQ(totals.tax_breakdown[1].rate, 5.5);
    EXPECT_EQ(totals.tax_breakdown[2].rate, 0);
    EXPECT_EQ(totals.tax_breakdown[2].tax, 0);
}

// ---- Stamp duty ----------------------------------------------------------------

TEST(StampDuty, Scale) {
    // The cases fit a charge per started hundred, with nothing up to 300 and a minimum of 5.
    // 300.01 starts four hundreds, which the minimum lifts to 5, and 501 starts six and costs 6.
    // The whole amount picks the rate, not the part above a step: 30000 costs 300 × 1 = 300,
    // 30000.01 costs 301 × 1.5 = 451.5, and 100001 costs 1001 × 2 = 2002. A negative amount is
    // charged by its size.
    const RoundCase cases[] = {
        {0, 0},          {300, 0},         {300.01, 5},      {301, 5},        {500, 5},
        {501, 6},        {1250, 13},       {30000, 300},     {30000.01, 451.5}, {30050, 451.5},
        {45000, 675},    {100000, 1500},   {100001, 2002},   {150000, 3000},  {-1250, 13},
    };
    for (const auto& c : cases) EXPECT_EQ(stampDuty(c.value), c.expected) << "cash " << c.value;
}

// ---- Settling payments -------------------------------------------------------

TEST(SettlePayments, OpenRequestTakesTheRest) {
    // The rest has to be taken in cents, 1710 − 1000 = 710. Subtracting the doubles gives
    // 7.100000000000001, which would fail the exact comparison with 7.10.
    const auto payments = settlePayments(17.10, {pay("card", 10.00), pay("cash")});
    ASSERT_EQ(payments.size(), 2u);
    EXPECT_EQ(payments[0].method, "card");
    EXPECT_EQ(payments[0].amount, 10.00);
    EXPECT_EQ(payments[1].method, "cash");
    EXPECT_EQ(payments[1].amount, 7.10);

    // Request order is kept, given amounts are rounded to cents.
    const auto ordered = settlePayments(10, {pay("cash"), pay("card", 2.004), pay("transfer", 3)});
    ASSERT_EQ(ordered.size(), 3u);
    EXPECT_EQ(ordered[0].amount, 5);
    EXPECT_EQ(ordered[1].amount, 2);
    EXPECT_EQ(ordered[2].method, "transfer");

    // A rest of 0 is allowed, and so is a total of 0.
    EXPECT_EQ(settlePayments(17.10, {pay("card", 17.10), pay("cash")})[1].amount, 0);
    // The payment stays in the list with amount 0, so a free sale still records how it was
    // settled.
    EXPECT_EQ(settlePayments(0, {pay("cash")})[0].amount, 0);
    // A return: negative total, negative payments.
    EXPECT_EQ(settlePayments(-5.5, {pay("cash")})[0].amount, -5.5);
}

TEST(SettlePayments, ErrorCodes) {
    struct Case {
        double total;
        std::vector<PaymentRequest> requests;
        const char* code;
    };
    // With an open request, payment_over_total covers a rest of the wrong sign (17.10 − 20.00) and
    // also a fixed amount whose sign is opposite to the total, such as -1 in a sale or 2 in a
    // return. Without an open request the amounts must add up to the total exactly, or the code is
    // payment_not_total.
    const Case cases[] = {
        {17.10, {}, "payment_missing"},
        {17.10, {pay("cash"), pay("card")}, "payment_two_open"},
        {17.10, {pay("card", 20.00), pay("cash")}, "payment_over_total"},
        {17.10, {pay("card", -1), pay("cash")}, "payment_over_total"},
        {-5, {pay("card", 2), pay("cash")}, "payment_over_total"},
        {17.10, {pay("card", 20.00)}, "payment_not_total"},
        {17.10, {pay("card", 10), pay("cash", 7)}, "payment_not_total"},
        {0, {pay("card", 1)}, "payment_not_total"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codeOf([&] { settlePayments(c.total, c.requests); }), c.code) << c.code;
    }
}

// ---- Sale amounts --------------------------------------------------------------

TEST(SaleAmounts, StampChangeAndDue) {
    const std::vector<Line> lines{{1, 1250, 0, 19}};
    // 1250 starts 13 hundreds, so the stamp is 13. It is added to the cash due, 1250 + 13 = 1263,
    // and the change comes from that sum: 1300 − 1263 = 37.
    AmountsOptions options{.stamp_duty = true, .cash_tendered = 1300};
    const SaleAmounts amounts = saleAmounts(lines, {pay("cash")}, options);
    EXPECT_EQ(amounts.totals.total, 1250);
    EXPECT_EQ(amounts.payments[0].amount, 1250);  // the stamp is not in the cash payment
    EXPECT_EQ(amounts.stamp, 13);
    EXPECT_EQ(amounts.amount_due, 1263);
    EXPECT_EQ(amounts.cash_due, 1263);
    EXPECT_EQ(amounts.change_due, 37);

    // Only the cash part carries the stamp: 1000 card + 250 cash owes nothing.
    const SaleAmounts mixed = saleAmounts(lines, {pay("card", 1000), pay("cash")}, {.stamp_duty = true, .cash_tendered = std::nullopt});
    // 250 lies under the 300 threshold. Working from the sale total of 1250 would wrongly charge
    // 13.
    EXPECT_EQ(mixed.stamp, 0);
    EXPECT_EQ(mixed.cash_due, 250);
    EXPECT_EQ(mixed.amount_due, 1250);

    // Without the flag there is no stamp at all.
    EXPECT_EQ(saleAmounts(lines, {pay("cash")}, {}).stamp, 0);
}

TEST(SaleAmounts, StampThresholdOnTheCashPart) {
    struct Case {
        double price;
        double stamp;
        double cashDue;
    };
    // One cent past the threshold brings the minimum stamp of 5, so the cash due jumps from 300 to
    // 305.01.
    const Case cases[] = {{300, 0, 300}, {300.01, 5, 305.01}};
    for (const auto& c : cases) {
        const auto amounts = saleAmounts(std::vector<Line>{{1, c.price, 0, 19}}, {pay("cash")}, {.stamp_duty = true, .cash_tendered = std::nullopt});
        EXPECT_EQ(amounts.stamp, c.stamp) << c.price;
        EXPECT_EQ(amounts.cash_due, c.cashDue) << c.price;
    }
}

TEST(SaleAmounts, TenderedCash) {
    const std::vector<Line> lines{{1, 17.10, 0, 21}};
    // Below the cash due: no change, never a negative one.
    EXPECT_EQ(saleAmounts(lines, {pay("cash")}, {.cash_tendered = 10}).change_due, 0);
    EXPECT_EQ(saleAmounts(lines, {pay("cash")}, {.cash_tendered = 20}).change_due, 2.90);
    // No cash part: tendering is an error, and without tendering there is no cash due.
    EXPECT_EQ(codeOf([&] { saleAmounts(lines, {pay("card")}, {.cash_tendered = 20}); }), "tendered_without_cash");
    // The flag alone does not create a cash due: with no cash part, the stamp has nothing to apply
    // to.
    const auto card = saleAmounts(lines, {pay("card")}, {.stamp_duty = true, .cash_tendered = std::nullopt});
    EXPECT_EQ(card.cash_due, 0);
    EXPECT_EQ(card.change_due, 0);
    // Errors of the settling pass through.
    EXPECT_EQ(codeOf([&] { saleAmounts(lines, {}, {}); }), "payment_missing");
}

// ---- Quick tenders ---------------------------------------------------------------

TEST(QuickTenders, EurosAndDinars) {
    struct Case {
        double due;
        const char* currency;
        std::vector<double> expected;
    };
    // The exact amount due comes first, followed by rising round amounts above it. A due that is
    // already round appears once, as with 40. The currency's letter case does not matter, and a
    // due of zero or less offers nothing.
    const Case cases[] = {
        {12.30, "eur", {12.30, 15, 20, 50, 100}},
        {40, "EUR", {40, 50, 100, 200}},
        {1234, "dzd", {1234, 1300, 1400, 1500, 2000}},
        {1234, "DZD", {1234, 1300, 1400, 1500, 2000}},
        {2000, "dzd", {2000}},
        {0.01, "eur", {0.01, 5, 10, 20, 50}},
        {4.35, "usd", {4.35, 5, 10, 20, 50}},
        {250, "eur", {250, 260, 300, 400}},
        {0, "eur", {}},
        {-3, "eur", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(quickTenders(c.due, c.currency), c.expected) << c.due << " " << c.currency;
}

// ---- Texts ---------------------------------------------------------------------

TEST(FormatMoney, Texts) {
    struct Case {
        double amount;
        const char* currency;
        const char* expected;
    };
    // The sign is decided after rounding to cents, so -0.001 and -0.0 print without a minus.
    // Thousands are not separated.
    const Case cases[] = {
        {12.3, "eur", "12,30 €"},
        {-3.5, "eur", "-3,50 €"},
        {1234.5, "dzd", "1234,50 DA"},
        {0, "eur", "0,00 €"},
        {-0.0, "eur", "0,00 €"},
        {-0.001, "eur", "0,00 €"},
        {1234567.891, "EUR", "1234567,89 €"},
        {1.005, "eur", "1,01 €"},
        {0.05, "usd", "0,05 DA"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatMoney(c.amount, c.currency), QString::fromUtf8(c.expected)) << c.amount;
}

TEST(FormatPercent, Texts) {
    struct Case {
        double percent;
        const char* expected;
    };
    // At most four decimals are kept and trailing zeros dropped, but only behind the comma: 100
    // keeps its zeros. 0.00004 rounds to 0 at that precision.
    const Case cases[] = {
        {21, "21 %"},       {5.5, "5,5 %"},   {12.34567, "12,3457 %"}, {0, "0 %"},
        {-0.0, "0 %"},      {100, "100 %"},   {0.00004, "0 %"},        {10.1, "10,1 %"},
        {33.33333, "33,3333 %"}, {-2.5, "-2,5 %"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatPercent(c.percent), QString::fromUtf8(c.expected)) << c.percent;
}

TEST(ParseAmountEntry, KeypadTexts) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // Blanks are dropped, comma and point both work, and the result is rounded to cents, so 0,005
    // becomes 0.01. Empty text gives no value instead of 0, which keeps "nothing typed" apart from
    // a typed zero. Common number parsers accept inf and nan, so they are listed as refusals. A
    // number that is too large is refused too, not held at a limit as toCents does.
    const Case cases[] = {
        {"12,3", 12.3},      {"12", 12},          {" 1 2 , 5 ", 12.5}, {"0,005", 0.01},
        {"7,999", 8},        {",5", 0.5},         {"5,", 5},           {"12.30", 12.3},
        {"", std::nullopt},  {"   ", std::nullopt}, {"1,2,3", std::nullopt}, {"abc", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt}, {"99999999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseAmountEntry(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// ---- JSON -----------------------------------------------------------------------

TEST(MoneyJson, RecordsWriteWholeNumbersWithoutFraction) {
    const SaleAmounts amounts =
        saleAmounts(std::vector<Line>{{1, 12.10, 0, 21}, {1, 5.00, 0, 10}}, {pay("card", 10), pay("cash")}, {});
    const Json json = amounts;
    // Comparing the text, not parsed values, also fixes the key order and the form of whole
    // numbers: 5.00 has to be written as 5, not 5.0.
    EXPECT_EQ(json.dump(),
              R"({"totals":{"line_amounts":[12.1,5],"subtotal":14.55,"tax_total":2.55,"total":17.1,)"
              R"("tax_breakdown":[{"rate":21,"base":10,"tax":2.1},{"rate":10,"base":4.55,"tax":0.45}]},)"
              R"("payments":[{"method":"card","amount":10},{"method":"cash","amount":7.1}],)"
              R"("stamp":0,"amount_due":17.1,"cash_due":7.1,"change_due":0})");
    const auto back = json.get<SaleAmounts>();
    EXPECT_EQ(Json(back), json);

    // An open amount is left out, not written as null or 0, so the reader can still tell it from a
    // fixed amount. Reading also accepts an amount sent as text.
    EXPECT_EQ(Json(pay("cash")).dump(), R"({"method":"cash"})");
    EXPECT_EQ(Json::parse(R"({"method":"card","amount":"3.50"})").get<PaymentRequest>().amount, 3.5);
}
