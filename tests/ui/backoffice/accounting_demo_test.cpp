// The demo server's books as the till's client reads them: the seeded
// entries (drafts, one a cent out of balance, a warning the till does not
// know), a trial balance whose totals agree and a bank account closing
// below zero, the ledger whose movements add up to its closing balance, a
// sale charged at this till brought in once as a draft and then validated,
// and a person without the accounting right refused.

#include <gtest/gtest.h>

#include "backoffice/accounting/accounting.h"
#include "base/errors.h"
#include "demo_backoffice.h"
#include "engine/charging_service.h"
#include "selling/cart.h"
#include "selling/money.h"

namespace {

// Each test starts an engine against the demo server through the base class and then reads the
// books with the same API client the till uses.
class AccountingDemoTest : public ::testing::Test, public test::DemoBackoffice {
protected:
    AccountingDemoTest() : test::DemoBackoffice(QStringLiteral("both")) {}

    // Lists entries by the given filter over a range from 2000 to 2100, wide enough that the
    // seeded entries are found whatever their dates. The filter is a copy, so the caller's object
    // does not change.
    Json entries(Engine& e, Json filter) {
        filter["from"] = "2000-01-01";
        filter["to"] = "2100-12-31";
        return test::runTask(e.api().ledgerEntries(filter));
    }

    // The seeded books of `seller`, whose unbalanced draft is `centsOff` out.
    void checkSeededBooks(const std::string& seller, const std::string& registerId, long long centsOff) {
        Engine& e = start("duena@demo.quelvo.test", "Demo-duena-2026", seller, registerId);
        const Json drafts = entries(e, {{"status", "draft"}});
        EXPECT_EQ(drafts["count"], 3);
        // Set once any warning falls into the catch-all text key, which is where warningKey() puts
        // a code it does not know.
        bool unknownWarning = false;
        for (const Json& listed : drafts["entries"]) {
            for (const Json& w : listed["warnings"])
                unknownWarning = unknownWarning || accounting::warningKey(w.get<std::string>()) == "acc.warn.other";
            const Json detail = test::runTask(e.api().ledgerEntry(listed["id"].get<std::string>()));
            const accounting::Sums sums = accounting::sums(detail["lines"]);
            const bool flagged = std::find(detail["warnings"].begin(), detail["warnings"].end(), "unbalanced") !=
                                 detail["warnings"].end();
            // Checked both ways: a draft carries the "unbalanced" warning exactly when its own
            // lines do not add up, so a missing warning fails as much as a false one.
            EXPECT_EQ(sums.balanced(), !flagged) << detail.dump();
            if (flagged) {
                EXPECT_EQ(std::llabs(sums.debit - sums.credit), centsOff);
            }
        }
        EXPECT_TRUE(unknownWarning);
        // The blanks around the account number must not keep the filter from matching.
        EXPECT_EQ(entries(e, {{"account", " 43 "}})["count"], 1);  // the customer's draft invoice

        const Json balance = test::runTask(e.api().trialBalance("2000-01-01", "2100-12-31"));
        EXPECT_TRUE(accounting::totals(balance).balanced());
        // If the account had no row in the balance, this would stay 0 and the check for a negative
        // closing would fail.
        double bank = 0;
        for (const Json& row : balance["rows"]) if (row["code"] == "5720001") bank = row["closing"].get<double>();
        EXPECT_LT(bank, 0);

        const Json ledger = test::runTask(e.api().generalLedger("572", "2000-01-01", "2100-12-31"));
        const accounting::Sums moved = accounting::sums(ledger["movements"]);
        // Opening plus debits minus credits must give the closing. The sum is done in whole cents:
        // an opening of 0, debits of 10.00 and credits of 12.50 give 0 + 1000 - 1250 = -250.
        // Comparing the decimal amounts directly could fail on rounding.
        EXPECT_EQ(selling::toCents(ledger["opening"].get<double>()) + moved.debit - moved.credit,
                  selling::toCents(ledger["closing"].get<double>()));
        // The ledger asked for as 572 and the balance's row 5720001 must close on the same amount.
        EXPECT_EQ(selling::toCents(ledger["closing"].get<double>()), selling::toCents(bank));

        const Json chart = test::runTask(e.api().ledgerAccounts());
        int own = 0, inactive = 0;
        for (const Json& a : chart["accounts"]) {
            own += a["standard"] == false ? 1 : 0;
            inactive += a["active"] == false ? 1 : 0;
        }
        EXPECT_EQ(own, 3);
        EXPECT_EQ(inactive, 1);
    }
};

TEST_F(AccountingDemoTest, TheSeededBooksOfMadrid) {
    checkSeededBooks("sel_es_madrid", "reg_es_1", 1);
}

TEST_F(AccountingDemoTest, TheSeededBooksOfAlgiers) {
    // The unbalanced draft is 100 hundredths out here, against 1 in the Madrid books.
    checkSeededBooks("sel_dz_alger", "reg_dz_1", 100);
}

TEST_F(AccountingDemoTest, ASaleAtTheTillIsBroughtInOnceAndValidated) {
    Engine& e = start();
    const Json found = test::runTask(e.api().search("reg_es_1", "a", 30));
    selling::Cart cart;
    // The search may answer with a bare array or with an object holding "items"; both are
    // accepted.
    for (const Json& item : found.is_array() ? found : found.value("items", Json::array())) {
        // Takes the first item that can be sold as it is. One that needs a serial number or has no
        // price would need more input, and one the cart rejects is passed over.
        if (selling::serialOf(item) || !selling::itemPrice(item)) continue;
        const selling::AddResult added = selling::addToCart(cart, item);
        if (added.error || added.lines.empty()) continue;
        cart = added.lines;
        break;
    }
    ASSERT_FALSE(cart.empty());
    selling::PayEntry cash;
    cash.mode = "cash";
    const selling::ChargeResult sold = test::runTask(
        e.charging().charge(cart, selling::paymentPlan(cart, cash, false), std::nullopt, std::nullopt, std::nullopt));

    // The day comes from the engine's clock in local time, so that it matches the date of the sale
    // just charged.
    const std::string today = e.now().toLocalTime().date().toString(Qt::ISODate).toStdString();
    Json proposal = test::runTask(e.api().proposeEntries(today, today));
    EXPECT_EQ(proposal["created"], 1);
    EXPECT_EQ(proposal["existing"], 0);
    // Asking again for the same day must not book the sale twice: nothing is created and the one
    // entry is reported as existing.
    proposal = test::runTask(e.api().proposeEntries(today, today));
    EXPECT_EQ(proposal["created"], 0);
    EXPECT_EQ(proposal["existing"], 1);

    Json drafts = entries(e, {{"status", "draft"}, {"journal", "VT"}, {"from", today}});
    Json brought;
    // The drafts returned may bear other dates, so the sale's entry is picked by its own.
    for (const Json& d : drafts["entries"]) if (d["date"] == today) brought = d;
    ASSERT_TRUE(brought.is_object()) << drafts.dump();
    EXPECT_EQ(selling::toCents(brought["total"].get<double>()), selling::toCents(sold.amount_due));
    // Every draft listed is validated, not just the sale's, which is why none may be left
    // afterwards.
    const std::vector<std::string> ids = accounting::draftIds(entries(e, {{"status", "draft"}})["entries"]);
    test::runTask(e.api().validateEntries(Json(ids)));
    EXPECT_EQ(entries(e, {{"status", "draft"}})["count"], 0);
}

TEST_F(AccountingDemoTest, APersonWithoutTheRightIsRefused) {
    Engine& e = start("caja.madrid@demo.quelvo.test", "Demo-caja-2026");
    // The refusal covers changing the books and merely reading the accounts; runTask() passes the
    // failure on as the exception.
    EXPECT_THROW(test::runTask(e.api().validateEntries(Json::array({"as_8"}))), ApiError);
    EXPECT_THROW(test::runTask(e.api().ledgerAccounts()), ApiError);
}

}  // namespace
