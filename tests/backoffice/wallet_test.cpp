// The wallet's rules: each movement's label, the signed amounts, the currency.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "backoffice/wallet/wallet.h"
#include "i18n/i18n.h"

namespace {

// Checks how wallet movements turn into what the user reads: a translation key for the label, an
// amount with its sign, and a currency with fallbacks. The first test covers movementKey alone,
// where the type decides and only a topup also looks at cash. The second checks the amount and
// currency rules, then fills a MovementsModel and reads the same rules back through its cells and
// roles.
TEST(WalletRules, EachMovementGetsItsLabel) {
    struct Case {
        // May be malformed on purpose: a null type or a value that is not an object gets the same
        // key as an unknown type.
        Json movement;
        const char* key;
    } cases[] = {
        {{{"type", "topup"}, {"cash", true}, {"order", nullptr}}, "wallet.mv.cash"},
        {{{"type", "topup"}, {"cash", false}, {"order", nullptr}}, "wallet.mv.topup"},
        {{{"type", "redeem"}, {"cash", false}, {"order", {{"display_id", "7"}}}}, "wallet.mv.order"},
        {{{"type", "refund"}, {"order", nullptr}}, "wallet.mv.refund"},
        {{{"type", "expire"}}, "wallet.mv.expire"},
        {{{"type", "bono_fidelidad"}, {"order", nullptr}}, "wallet.mv.other"},
        {{{"type", nullptr}}, "wallet.mv.other"},
        {Json("broken"), "wallet.mv.other"},
    };
    for (const Case& c : cases) EXPECT_EQ(wallet::movementKey(c.movement, "es"), c.key) << c.movement.dump();
}

TEST(WalletRules, SignedAmountsCurrencyAndTheTable) {
    EXPECT_EQ(wallet::signedAmount(12.5, "eur"), "+12,50 €");
    EXPECT_EQ(wallet::signedAmount(-3, "eur"), "-3,00 €");
    // Zero takes no sign, neither plus nor minus.
    EXPECT_EQ(wallet::signedAmount(0, "dzd"), "0,00 DA");
    EXPECT_EQ(wallet::currencyOf({{"currency_code", "dzd"}}, "eur"), "dzd");
    // A null code counts as missing, so the caller's fallback is used; when that is empty too, as
    // in the next check, eur is the last resort.
    EXPECT_EQ(wallet::currencyOf({{"currency_code", nullptr}}, "dzd"), "dzd");
    EXPECT_EQ(wallet::currencyOf(nullptr, ""), "eur");

    wallet::MovementsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setMovements(Json::array({{{"created_at", "2027-01-02T10:00:00Z"}, {"type", "redeem"}, {"amount", -7.9}},
                                    {{"created_at", "2027-01-01T10:00:00Z"}, {"type", "zzz"}, {"amount", 2}}}),
                       "eur", "es");
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, wallet::MovementsModel::Amount).data().toString(), "-7,90 €");
    EXPECT_TRUE(model.index(0, 0).data(wallet::MovementsModel::NegativeRole).toBool());
    EXPECT_EQ(model.index(1, wallet::MovementsModel::Concept).data().toString(), i18n::translate("es", "wallet.mv.other"));
    // The sign role follows the amount even when the type is unknown.
    EXPECT_FALSE(model.index(1, 0).data(wallet::MovementsModel::NegativeRole).toBool());
}

}  // namespace
