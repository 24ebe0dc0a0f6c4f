// The accounting view's rules: the periods (last year from 15 March), the
// account fields ("43" filters, "43a" does not), the sums of debit and
// credit added in cents (an entry one cent off, a long ledger of amounts
// that do not add up exactly as doubles), the drafts sent for validation
// (at most 500), the entry's pill and the labels of unknown codes.

#include <gtest/gtest.h>

#include "backoffice/accounting/accounting.h"
#include "i18n/i18n.h"

namespace {

const QString es = QStringLiteral("es");

TEST(AccountingRules, PeriodsCountFromToday) {
    struct Case {
        const char* choice;
        QDate today;
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {"last_year", QDate(2026, 3, 15), "2025-01-01", "2025-12-31"},
        {"year", QDate(2026, 3, 15), "2026-01-01", "2026-03-15"},
        {"month", QDate(2026, 3, 15), "2026-03-01", "2026-03-15"},
        {"last_month", QDate(2026, 3, 15), "2026-02-01", "2026-02-28"},
        {"last_month", QDate(2026, 1, 5), "2025-12-01", "2025-12-31"},
        {"quarter", QDate(2026, 3, 15), "2026-01-01", "2026-03-15"},
        {"quarter", QDate(2026, 8, 1), "2026-07-01", "2026-08-01"},
    };
    for (const Case& c : cases) {
        const accounting::Period p = accounting::periodOf(QString::fromLatin1(c.choice), c.today);
        EXPECT_EQ(p.from, c.from) << c.choice;
        EXPECT_EQ(p.to, c.to) << c.choice;
    }
    EXPECT_EQ(accounting::periodChoices().indexOf(accounting::kDefaultPeriod), 3);
}

TEST(AccountingRules, AccountFields) {
    EXPECT_EQ(accounting::accountFilter(" 43 "), std::optional<QString>("43"));
    EXPECT_EQ(accounting::accountFilter("43a"), std::nullopt);
    EXPECT_EQ(accounting::accountFilter(""), std::nullopt);
    EXPECT_EQ(accounting::accountFilter("1234567890123"), std::nullopt);  // 13 digits
    EXPECT_EQ(accounting::accountFilter("430 000"), std::nullopt);
    // The ledger takes the first word, as the chart's suggestions read "code name".
    EXPECT_EQ(accounting::ledgerAccount(" 4300001 Clientes "), std::optional<QString>("4300001"));
    EXPECT_EQ(accounting::ledgerAccount("Clientes 430"), std::nullopt);
}

TEST(AccountingSums, AddedInCents) {
    // Each line looks right, the sums differ by one cent.
    const Json lines = Json::array({{{"debit", 100.10}, {"credit", 0}},
                                    {{"debit", 0}, {"credit", 50.05}},
                                    {{"debit", 0}, {"credit", 50.04}}});
    const accounting::Sums entry = accounting::sums(lines);
    EXPECT_EQ(entry.debit, 10010);
    EXPECT_EQ(entry.credit, 10009);
    EXPECT_FALSE(entry.balanced());

    // 10 000 movements of 0.10 and 0.20: added as doubles the sums drift off
    // the cent (1000.0000000001588), in cents they are exact.
    Json movements = Json::array();
    for (int i = 0; i < 10000; ++i) movements.push_back({{"debit", 0.10}, {"credit", 0.20}});
    const accounting::Sums ledger = accounting::sums(movements);
    EXPECT_EQ(ledger.debit, 100000);
    EXPECT_EQ(ledger.credit, 200000);
    // Missing and non-numeric values count as 0.
    EXPECT_EQ(accounting::sums(Json::array({{{"debit", "12"}}, Json::object()})).debit, 0);

    EXPECT_TRUE(accounting::totals({{"totals", {{"debit", 1200.5}, {"credit", 1200.50}}}}).balanced());
    EXPECT_FALSE(accounting::totals({{"totals", {{"debit", 1200.5}, {"credit", 1200.51}}}}).balanced());
}

TEST(AccountingRules, AtMostFiveHundredDraftsAreValidatedAtOnce) {
    Json entries = Json::array();
    for (int i = 0; i < 620; ++i) entries.push_back({{"id", "e" + std::to_string(i)}, {"status", "draft"}});
    entries.insert(entries.begin(), {{"id", "posted"}, {"status", "validated"}});
    const std::vector<std::string> ids = accounting::draftIds(entries);
    ASSERT_EQ(ids.size(), 500u);
    EXPECT_EQ(ids.front(), "e0");
    EXPECT_EQ(ids.back(), "e499");
}

TEST(AccountingRules, PillsAndLabels) {
    const std::pair<Json, std::pair<const char*, const char*>> cases[] = {
        {{{"status", "draft"}, {"warnings", Json::array({"rounding"})}}, {"inv.status.draft", "warning"}},
        {{{"status", "draft"}, {"warnings", Json::array()}}, {"inv.status.draft", "grey"}},
        {{{"status", "validated"}, {"reversal_of", "e1"}}, {"acc.st.reversal", "info"}},
        {{{"status", "validated"}, {"reversal_of", nullptr}}, {"acc.st.validated", "ok"}},
    };
    for (const auto& [entry, expected] : cases) {
        const accounting::Pill pill = accounting::pillOf(entry);
        EXPECT_EQ(pill.key, expected.first) << entry.dump();
        EXPECT_EQ(pill.tone, expected.second) << entry.dump();
    }
    EXPECT_EQ(accounting::warningKey("ai_proposed"), "acc.warn.ai_proposed");
    EXPECT_EQ(accounting::warningKey("something_new"), "acc.warn.other");
    EXPECT_EQ(accounting::sourceKey("payroll"), "acc.source.payroll");
    EXPECT_EQ(accounting::sourceKey("import"), "acc.source.other");
    EXPECT_EQ(accounting::journalLabel("ZZ", es), "ZZ");
    EXPECT_EQ(accounting::journalLabel("VT", es), "Ventas");
    EXPECT_EQ(accounting::skippedText({{"label", "F-2026-001"}, {"reason", "empty"}}, es),
              "F-2026-001: " + i18n::translate(es, "acc.skip.empty"));
    EXPECT_EQ(accounting::skippedText({{"label", "F-1"}, {"reason", "month_closed"}, {"month", "2026-02"}}, es),
              "F-1: " + i18n::translate(es, "acc.skip.month_closed", {{"month", "2026-02"}}));
    EXPECT_EQ(accounting::skippedText({{"label", "F-2"}, {"reason", "weird"}}, es),
              "F-2: " + i18n::translate(es, "acc.skip.other"));
    EXPECT_EQ(accounting::currencyOf({{"currency_code", "dzd"}}, "eur"), "dzd");
    EXPECT_EQ(accounting::currencyOf(Json::object(), ""), "eur");
}

TEST(AccountingRules, AccountSearch) {
    EXPECT_TRUE(accounting::accountMatches("4300001", "Clientes", "430"));
    EXPECT_FALSE(accounting::accountMatches("5700000", "Caja", "430"));
    EXPECT_TRUE(accounting::accountMatches("5700000", "Caja, euros", "CAJA"));
    EXPECT_TRUE(accounting::accountMatches("5700000", "Caja", "  "));
    EXPECT_FALSE(accounting::accountMatches("1430", "Otros", "430"));  // the code must begin with it
}

}  // namespace
