// What the pay dialog shows for what is typed in it: amounts with stamp duty,
// the card part, when cash rows and quick amounts appear, the authorisation
// line, and the text a quick amount puts on the keypad.

#include <gtest/gtest.h>

#include "selling/pay_figures.h"

namespace {

using selling::PayFigures;
using selling::PayInputs;

// One line of 1000 DA at 19 %, as an Algerian till sells it.
selling::Cart thousandDinars(double discount = 0) {
    const Json item{{"inventory_item_id", "inv1"}, {"title", "Casque"}, {"price", 1000},
                    {"tax_rate", 19},             {"tracked", false},  {"weighed", false}};
    selling::Cart cart = selling::addToCart({}, item).lines;
    return selling::setLineDiscount(cart, "i:inv1", discount);
}

struct FiguresCase {
    const char* name;
    PayInputs inputs;
    double amountDue;
    double stamp;
    bool cashInvolved;
    double cashDue;
    double change;
    selling::Cents cardCents;
    std::optional<std::string> error;
};

class PayFiguresCases : public ::testing::TestWithParam<FiguresCase> {};

TEST_P(PayFiguresCases, AmountsFollowTheEntries) {
    const FiguresCase& c = GetParam();
    const PayFigures f = selling::payFigures(thousandDinars(), c.inputs, true, 0, "dzd");
    EXPECT_DOUBLE_EQ(f.total, 1000);
    EXPECT_DOUBLE_EQ(f.amountDue, c.amountDue);
    EXPECT_DOUBLE_EQ(f.stamp, c.stamp);
    EXPECT_EQ(f.cashInvolved, c.cashInvolved);
    EXPECT_DOUBLE_EQ(f.cashDue, c.cashDue);
    EXPECT_DOUBLE_EQ(f.change, c.change);
    EXPECT_EQ(f.cardCents, c.cardCents);
    EXPECT_EQ(f.plan.error, c.error);
    EXPECT_EQ(f.amountDueText, selling::formatMoney(c.amountDue, "dzd"));
    // Quick amounts only for a cash payment, starting at the cash due.
    if (c.inputs.mode == "cash" && !c.error) {
        ASSERT_FALSE(f.quickTenders.empty());
        EXPECT_DOUBLE_EQ(f.quickTenders.front(), c.cashDue);
        EXPECT_EQ(f.quickTenderTexts.front(), selling::formatMoney(c.cashDue, "dzd"));
    } else if (c.inputs.mode != "cash") {
        EXPECT_TRUE(f.quickTenders.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, PayFiguresCases,
    ::testing::Values(
        // Stamp duty on 1000 DA in cash: 10 blocks of 100 at 1 DA.
        FiguresCase{"cash_exact", {"cash", "", ""}, 1010, 10, true, 1010, 0, 0, std::nullopt},
        FiguresCase{"cash_tendered", {"cash", "2000", ""}, 1010, 10, true, 1010, 990, 0, std::nullopt},
        FiguresCase{"cash_short", {"cash", "1000", ""}, 1010, 10, true, 1010, 0, 0, "not_enough_cash"},
        // A card part equal to the total is one card payment: no cash, no stamp.
        FiguresCase{"mixed_all_card", {"mixed", "", "1000"}, 1000, 0, false, 0, 0, 100000, std::nullopt},
        FiguresCase{"mixed_part", {"mixed", "", "400"}, 1006, 6, true, 606, 0, 40000, std::nullopt},
        FiguresCase{"mixed_nothing_typed", {"mixed", "", ""}, 1010, 10, true, 1010, 0, 0, std::nullopt},
        FiguresCase{"mixed_over", {"mixed", "", "1000,01"}, 1000, 0, false, 0, 0, 0, "card_over_total"},
        FiguresCase{"card", {"card", "", ""}, 1000, 0, false, 0, 0, 100000, std::nullopt},
        FiguresCase{"transfer", {"transfer", "", ""}, 1000, 0, false, 0, 0, 0, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PayFigures, AuthorisationIsNeededOnlyAboveTheSellersLimit) {
    struct Case {
        double discount;
        double limit;
        bool needed;
    };
    for (const Case c : {Case{0, 0, false}, Case{10, 10, false}, Case{10.5, 10, true}, Case{5, 0, true}}) {
        const PayFigures f = selling::payFigures(thousandDinars(c.discount), {}, false, c.limit, "eur");
        EXPECT_DOUBLE_EQ(f.maxDiscount, c.discount);
        EXPECT_EQ(f.needsAuthorization, c.needed) << c.discount << " over " << c.limit;
    }
}

TEST(PayFigures, AnEmptyTicketCannotBeCharged) {
    const PayFigures f = selling::payFigures({}, {}, false, 0, "eur");
    EXPECT_EQ(f.plan.error, "empty");
    EXPECT_FALSE(f.cashInvolved);
    EXPECT_DOUBLE_EQ(f.amountDue, 0);
    EXPECT_TRUE(f.quickTenders.empty());
}

TEST(PayFigures, AQuickAmountIsTypedWithADecimalComma) {
    const std::pair<double, const char*> cases[] = {
        {20, "20"}, {12.5, "12,50"}, {0.05, "0,05"}, {1010, "1010"}, {19.99, "19,99"}};
    for (const auto& [amount, text] : cases) {
        EXPECT_EQ(selling::tenderEntryText(amount), QString::fromUtf8(text)) << amount;
        // What the keypad then holds reads back as the same amount.
        EXPECT_EQ(selling::parseAmountEntry(selling::tenderEntryText(amount)), amount);
    }
}

}  // namespace
