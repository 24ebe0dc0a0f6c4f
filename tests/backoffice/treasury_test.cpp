// The treasury's rules: the forecast figures, the weekly chart's geometry
// from given balances, the concepts of upcoming items, the account notes and
// the bank line query.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "backoffice/treasury/treasury.h"
#include "i18n/i18n.h"

namespace {

// Feeds small hand-built Json to the treasury functions and compares the results with figures
// worked out by hand. Chart tests get their weeks from weeksOf, which turns balances into
// consecutive weeks with fixed inflows and outflows, so only the balance shapes the bars. The
// figures, concept, account and query tests call free functions directly. The two table models are
// filled through setItems or setLines and read back through data(), with a
// QAbstractItemModelTester attached beforehand to check every change they signal.
Json weeksOf(std::initializer_list<double> balances) {
    Json weeks = Json::array();
    int day = 1;
    for (double b : balances) {
        char start[24];
        std::snprintf(start, sizeof start, "2027-03-%02d", day);
        weeks.push_back({{"start", start}, {"end", start}, {"balance", b}, {"inflows", 10}, {"outflows", 2.5}});
        // Starts fall on days 1, 3, 5 and so on: the second week is 2027-03-03, as the tooltip
        // check expects, and a thirteenth is day 25. More than 16 balances would run past the end
        // of March.
        day += 2;
    }
    return weeks;
}

// Bars are placed in a space 100 wide and 180 high, with y growing downwards. Each week takes an
// equal slot and its bar the middle 70 % of it, leaving 15 % free on either side. Heights use the
// same scale as the zero line: 100 / 150 × 180 = 120 for the first bar, 50 / 150 × 180 = 60 for
// the second.
TEST(TreasuryChart, BarsStandOnOrHangFromTheZeroLine) {
    // top 100, bottom −50, range 150: the zero line at 100 / 150 × 180 = 120.
    const treasury::Chart chart = treasury::chart(weeksOf({100, -50, 0}), "eur", "es");
    EXPECT_DOUBLE_EQ(chart.zeroY, 120);
    // Must stop here on a wrong count, since the loop below indexes three bars.
    ASSERT_EQ(chart.bars.size(), 3u);
    const double slot = 100.0 / 3;
    struct Expect {
        double left, top, height;
        bool negative;
    } expected[] = {
        {slot * 0.15, 0, 120, false},              // the best week reaches the top
        {slot + slot * 0.15, 120, 60, true},       // hangs under the zero line
        {2 * slot + slot * 0.15, 119.5, 0.5, false},  // a week of balance 0: the least height
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(chart.bars[i].rect.left(), expected[i].left, 1e-9);
        EXPECT_NEAR(chart.bars[i].rect.width(), slot * 0.7, 1e-9);
        EXPECT_NEAR(chart.bars[i].rect.top(), expected[i].top, 1e-9);
        EXPECT_NEAR(chart.bars[i].rect.height(), expected[i].height, 1e-9);
        EXPECT_EQ(chart.bars[i].negative, expected[i].negative);
        // The first week of the list is the current one, whatever its date.
        EXPECT_EQ(chart.bars[i].now, i == 0);
    }
    // The balance carries a plain hyphen, while the outflow, given as a positive 2.5, is shown
    // behind a typographic minus sign. Changing either character breaks this text.
    EXPECT_EQ(chart.bars[1].tooltip, "2027-03-03 – 2027-03-03: -50,00 € (+10,00 € / −2,50 €)");
}

// Zero is always part of the range, even when no balance touches it. For 40 and 80 the range is 0
// to 80, so the line lies at 80 / 80 × 180 = 180 and the bars are 90 and 180 high. With only zeros
// the range would be 0, and 1 stands in for it to keep the division defined.
TEST(TreasuryChart, TheZeroLineForAllPositiveAllNegativeAndAllZero) {
    struct Case {
        std::initializer_list<double> balances;
        double zeroY;
        std::vector<double> heights;
    } cases[] = {
        {{40, 80}, 180, {90, 180}},      // all positive: the line at the bottom
        {{-40, -80}, 0, {90, 180}},      // all negative: at the top, every bar under it
        {{0, 0, 0}, 0, {0.5, 0.5, 0.5}},  // range 1, every bar the least height
    };
    for (const Case& c : cases) {
        const treasury::Chart chart = treasury::chart(weeksOf(c.balances), "dzd", "es");
        EXPECT_DOUBLE_EQ(chart.zeroY, c.zeroY);
        ASSERT_EQ(chart.bars.size(), c.heights.size());
        for (std::size_t i = 0; i < c.heights.size(); ++i) {
            EXPECT_NEAR(chart.bars[i].rect.height(), c.heights[i], 1e-9);
            const bool negative = chart.bars[i].negative;
            // Standing bars end on the line, hanging ones start on it.
            EXPECT_NEAR(negative ? chart.bars[i].rect.top() : chart.bars[i].rect.bottom(), c.zeroY, 1e-9);
        }
    }
    // No weeks means no bars, a case where a slot width of 100 / count would have no value.
    EXPECT_TRUE(treasury::chart(Json::array(), "eur", "es").bars.empty());
}

// Labels go to the even indexes 0 to 12, so with thirteen weeks both the first and the last bar
// carry one.
TEST(TreasuryChart, ThirteenWeeksLabelEveryOtherWeekFromTheFirst) {
    const treasury::Chart chart =
        treasury::chart(weeksOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}), "eur", "es");
    ASSERT_EQ(chart.bars.size(), 13u);
    QStringList labelled;
    for (std::size_t i = 0; i < chart.bars.size(); ++i) {
        // Shown as positions counted from 1, to read like the week numbers in the expected text.
        if (!chart.bars[i].label.isEmpty()) labelled << QString::number(i + 1);
    }
    EXPECT_EQ(labelled.join(','), "1,3,5,7,9,11,13");
    EXPECT_EQ(chart.bars[0].label, treasury::shortDate("2027-03-01", "es"));
    // The day comes first and without a leading zero.
    EXPECT_TRUE(chart.bars[0].label.startsWith("1 "));
}

// Positive amounts add up to the inflows and negative ones to the outflows as a magnitude: 200 +
// 50 = 250. The statement date is the latest as_of among the accounts, and an empty one does not
// count.
TEST(TreasuryFigures, IncomePaymentsAndTheStatementDate) {
    const Json forecast{
        {"upcoming", {{{"amount", 500}}, {{"amount", -200}}, {{"amount", -50}}}},
        {"opening_accounts", {{{"as_of", "2026-03-31"}}, {{"as_of", "2026-04-02"}}, {{"as_of", ""}}}}};
    const treasury::Figures f = treasury::figures(forecast);
    EXPECT_DOUBLE_EQ(f.inflows, 500);
    EXPECT_DOUBLE_EQ(f.outflows, 250);
    EXPECT_EQ(f.statementDate, "2026-04-02");
    // Amounts are summed in cents: ten times 0.1 is exactly 1.
    Json tenths = Json::array();
    for (int i = 0; i < 10; ++i) tenths.push_back({{"amount", 0.1}});
    // A forecast without opening_accounts is accepted, as is one without upcoming just below.
    EXPECT_DOUBLE_EQ(treasury::figures({{"upcoming", tenths}}).inflows, 1.0);
    EXPECT_TRUE(treasury::figures({{"opening_accounts", {{{"as_of", ""}}}}}).statementDate.isEmpty());
    EXPECT_EQ(treasury::currencyOf(Json::object()), "eur");
    EXPECT_EQ(treasury::currencyOf({{"currency_code", "dzd"}}), "dzd");
}

// A tax item picks its translation by label and puts the reference inside the text, so the
// separate reference stays empty. Estimates ignore their label. Receivables and payables show the
// label with the reference beside it; without a label the reference moves up to be the text, and
// without both a dash appears. The tone depends on the kind alone.
TEST(TreasuryUpcoming, EachKindHasItsConceptAndTone) {
    struct Case {
        Json item;
        QString text;
        QString reference;
        std::string tone;
    } cases[] = {
        {{{"kind", "tax"}, {"label", "vat_es"}, {"reference", "1T 2027"}},
         i18n::translate("es", "treas.tax.vat_es", {{"ref", "1T 2027"}}), "", "warning"},
        {{{"kind", "estimated_sales"}, {"label", "x"}}, i18n::translate("es", "treas.kind.estimated_sales"), "", "ok"},
        {{{"kind", "estimated_purchases"}}, i18n::translate("es", "treas.kind.estimated_purchases"), "", "grey"},
        {{{"kind", "receivable"}, {"label", "Hostal"}, {"reference", "F-1"}}, "Hostal", "F-1", "ok"},
        {{{"kind", "payable"}, {"label", ""}, {"reference", "PR-9"}}, "PR-9", "", "grey"},
        {{{"kind", "payable"}}, "—", "", "grey"},
    };
    for (const Case& c : cases) {
        // The trailing underscore is needed because concept is a keyword since C++20.
        const treasury::Concept concept_ = treasury::upcomingConcept(c.item, "es");
        EXPECT_EQ(concept_.text, c.text) << c.item.dump();
        EXPECT_EQ(concept_.reference, c.reference) << c.item.dump();
        EXPECT_EQ(treasury::kindTone(c.item.value("kind", std::string())), c.tone) << c.item.dump();
    }

    treasury::UpcomingModel model;
    // Attached before setItems so that it watches the filling itself, and declared after the model
    // so that it is destroyed first. Fatal ends the run at the first broken model rule.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setItems(Json::array({{{"date", "2027-03-05"}, {"kind", "receivable"}, {"label", "A"}, {"amount", 500}},
                                {{"date", "2027-03-06"}, {"kind", "payable"}, {"label", "B"}, {"amount", -200}}}),
                   "eur", "es");
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, treasury::UpcomingModel::Amount).data().toString(), "+500,00 €");
    EXPECT_EQ(model.index(1, treasury::UpcomingModel::Amount).data().toString(), "-200,00 €");
    // Read from column 0, not from the amount column: the role describes the whole row.
    EXPECT_TRUE(model.index(1, 0).data(treasury::UpcomingModel::NegativeRole).toBool());
    EXPECT_EQ(model.index(0, treasury::UpcomingModel::Kind).data().toString(), i18n::translate("es", "treas.kind.receivable"));
}

TEST(TreasuryBank, AccountNotesAndTheLineQuery) {
    // The spaces in the IBAN matter: its last four characters as written are "3 32", so they have
    // to be dropped before the ending 1332 can be taken.
    const Json spaced{{"name", "Principal"}, {"bank_name", "Banco"}, {"iban", "ES91 2100 0418 4502 0005 13 32"},
                      {"unmatched", 4}, {"currency_code", "eur"}, {"last_statement", {{"closing_balance", 1640.25}}}};
    EXPECT_EQ(treasury::accountNote(spaced, "es"),
              "•••• 1332 · " + i18n::translate("es", "treas.unmatched", {{"n", "4"}}));
    EXPECT_EQ(treasury::accountLabel(spaced), "Principal · Banco");
    EXPECT_EQ(treasury::accountBalance(spaced), "1640,25 €");
    // Everything optional is empty, null or absent here: the note leaves out the IBAN part, the
    // label leaves out the bank, and the balance becomes a dash.
    const Json bare{{"name", "Caja"}, {"iban", ""}, {"unmatched", 0}, {"last_statement", nullptr}};
    EXPECT_EQ(treasury::accountNote(bare, "es"), i18n::translate("es", "treas.all_matched"));
    EXPECT_EQ(treasury::accountLabel(bare), "Caja");
    EXPECT_EQ(treasury::accountBalance(bare), "—");

    // Empty filters add no key at all, so only the paging values and the constant entry remain.
    EXPECT_EQ(treasury::lineQuery({}, 0), (Json{{"limit", 50}, {"offset", 0}, {"sugzererazs", "0"}}));
    // An offset of 50 with a limit of 50 asks for the second page. The search text is trimmed
    // before it is sent.
    EXPECT_EQ(treasury::lineQuery({"bank_es_1", "in", "unmatched", "  recibo "}, 50),
              (Json{{"limit", 50}, {"offset", 50}, {"sugzererazs", "0"}, {"account_id", "bank_es_1"},
                    {"direction", "in"}, {"status", "unmatched"}, {"q", "recibo"}}));
    // Trimming comes before the test for emptiness, so a search of spaces counts as none.
    EXPECT_FALSE(treasury::lineQuery({"", "", "", "   "}, 0).contains("q"));
}

TEST(TreasuryBank, LinesShowTheirDetailAndAppend) {
    treasury::BankLinesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const Json accounts = Json::array({{{"id", "a1"}, {"name", "Principal"}}});
    const Json first = Json::array({{{"account_id", "a1"}, {"booking_date", "2027-03-05"}, {"counterparty", "Hostal"},
                                     {"description", "Transferencia"}, {"status", "matched"}, {"amount", 20},
                                     {"currency_code", "eur"}, {"balance", 100}},
                                    {{"account_id", "a1"}, {"booking_date", "2027-03-04"}, {"counterparty", ""},
                                     {"description", "Comisión"}, {"status", "unmatched"}, {"amount", -3},
                                     {"currency_code", "eur"}, {"balance", nullptr}}});
    // The first flag chooses between replacing and appending, the second whether the detail names
    // the account. That name is looked up in accounts by account_id, here a1 to Principal.
    model.setLines(first, false, true, accounts, "es");
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, treasury::BankLinesModel::Concept).data().toString(), "Hostal");
    EXPECT_EQ(model.index(0, 0).data(treasury::BankLinesModel::DetailRole).toString(), "Transferencia · Principal");
    // Without a counterparty the description becomes the concept and is not repeated in the
    // detail, which keeps just the account name.
    EXPECT_EQ(model.index(1, treasury::BankLinesModel::Concept).data().toString(), "Comisión");
    EXPECT_EQ(model.index(1, 0).data(treasury::BankLinesModel::DetailRole).toString(), "Principal");
    // A null balance shows as empty text here, unlike the dash of accountBalance.
    EXPECT_EQ(model.index(1, treasury::BankLinesModel::Balance).data().toString(), "");
    EXPECT_EQ(model.index(0, 0).data(treasury::BankLinesModel::ToneRole).toString(), "ok");
    EXPECT_EQ(model.index(1, 0).data(treasury::BankLinesModel::ToneRole).toString(), "warning");
    // Appending the same two lines gives four rows: repeated lines are not merged. Row 2 is the
    // first appended one, and its detail lacks the account because the second flag is now false.
    model.setLines(first, true, false, accounts, "es");
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.index(2, 0).data(treasury::BankLinesModel::DetailRole).toString(), "Transferencia");
}

}  // namespace
