// The accounting view's rules: the periods (last year from 15 March), the
// account fields ("43" filters, "43a" does not), the sums of debit and
// credit added in cents (an entry one cent off, a long ledger of amounts
// that do not add up exactly as doubles), the drafts sent for validation
// (at most 500), the entry's pill and the labels of unknown codes; a
// ledger's rows, figures and running balance; the chart's rows with their
// pills and filters; the table model that sends nothing for a list given
// again and hands a long list out a page at a time.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "backoffice/accounting/accounting.h"
#include "backoffice/accounting/table_model.h"
#include "i18n/i18n.h"

namespace {

// Passed to the functions that take a language. accountRows takes none, so the chart test compares
// its pills with this language's texts and needs it to be the current one.
const QString es = QStringLiteral("es");

// The current day is passed in rather than read from the clock, so the expected dates stay fixed.
// Both ends are ISO date strings and both belong to the period.
TEST(AccountingRules, PeriodsCountFromToday) {
    struct Case {
        const char* choice;
        QDate today;
        const char* from;
        const char* to;
    };
    // A running period ends on the given day, a closed one on its own last day. From 5 January
    // 2026, last_month has to step back over the year to 1-31 December 2025. The quarter holding 1
    // August starts on 1 July.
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
    // This checks a position in the list, so adding or moving a choice ahead of the default breaks
    // it even when the default itself is unchanged. A default missing from the list would give -1.
    EXPECT_EQ(accounting::periodChoices().indexOf(accounting::kDefaultPeriod), 3);
}

TEST(AccountingRules, AccountFields) {
    // Spaces around the digits are dropped before the text is checked.
    EXPECT_EQ(accounting::accountFilter(" 43 "), std::optional<QString>("43"));
    // One letter rejects the whole text; the leading digits are not kept as a shorter filter.
    EXPECT_EQ(accounting::accountFilter("43a"), std::nullopt);
    // An empty field gives the same nullopt as an invalid one, so the result alone does not tell a
    // caller which of the two it was.
    EXPECT_EQ(accounting::accountFilter(""), std::nullopt);
    EXPECT_EQ(accounting::accountFilter("1234567890123"), std::nullopt);  // 13 digits
    // An inner space is not removed the way outer ones are, so grouped digits are refused rather
    // than joined.
    EXPECT_EQ(accounting::accountFilter("430 000"), std::nullopt);
    // The ledger takes the first word, as the chart's suggestions read "code name".
    EXPECT_EQ(accounting::ledgerAccount(" 4300001 Clientes "), std::optional<QString>("4300001"));
    // The first word is taken and then checked: "Clientes" is not a number, and the digits after
    // it are not searched for.
    EXPECT_EQ(accounting::ledgerAccount("Clientes 430"), std::nullopt);
}

TEST(AccountingSums, AddedInCents) {
    // Each line looks right, the sums differ by one cent.
    const Json lines = Json::array({{{"debit", 100.10}, {"credit", 0}},
                                    {{"debit", 0}, {"credit", 50.05}},
                                    {{"debit", 0}, {"credit", 50.04}}});
    // The credits become 5005 + 5004 = 10009 cents against a debit of 10010. balanced() allows no
    // tolerance, so a single cent makes it false.
    const accounting::Sums entry = accounting::sums(lines);
    EXPECT_EQ(entry.debit, 10010);
    EXPECT_EQ(entry.credit, 10009);
    EXPECT_FALSE(entry.balanced());

    // 10 000 movements of 0.10 and 0.20: added as doubles the sums drift off
    // the cent (1000.0000000001588), in cents they are exact.
    Json movements = Json::array();
    // In cents the totals are 10000 x 10 = 100000 and 10000 x 20 = 200000.
    for (int i = 0; i < 10000; ++i) movements.push_back({{"debit", 0.10}, {"credit", 0.20}});
    const accounting::Sums ledger = accounting::sums(movements);
    EXPECT_EQ(ledger.debit, 100000);
    EXPECT_EQ(ledger.credit, 200000);
    // Missing and non-numeric values count as 0.
    EXPECT_EQ(accounting::sums(Json::array({{{"debit", "12"}}, Json::object()})).debit, 0);

    // totals() reads the two amounts already stored under "totals" instead of adding up lines.
    // Here both become 120050 cents; in the next check the credit is 120051.
    EXPECT_TRUE(accounting::totals({{"totals", {{"debit", 1200.5}, {"credit", 1200.50}}}}).balanced());
    EXPECT_FALSE(accounting::totals({{"totals", {{"debit", 1200.5}, {"credit", 1200.51}}}}).balanced());
}

TEST(AccountingRules, AtMostFiveHundredDraftsAreValidatedAtOnce) {
    Json entries = Json::array();
    for (int i = 0; i < 620; ++i) entries.push_back({{"id", "e" + std::to_string(i)}, {"status", "draft"}});
    // Placed ahead of the drafts so that it would show up if it were picked or counted: the first
    // id would be "posted", or the last one "e498" instead of "e499".
    entries.insert(entries.begin(), {{"id", "posted"}, {"status", "validated"}});
    const std::vector<std::string> ids = accounting::draftIds(entries);
    // Stops the test here on a wrong size, since front() and back() on an empty vector are
    // undefined.
    ASSERT_EQ(ids.size(), 500u);
    // The cap keeps the first 500 drafts in list order, e0 to e499, and leaves the other 120 out.
    EXPECT_EQ(ids.front(), "e0");
    EXPECT_EQ(ids.back(), "e499");
}

TEST(AccountingRules, PillsAndLabels) {
    // Warnings change the tone of a draft but not its key, and an empty warnings array counts as
    // none. A reversal_of with a value wins over the validated status, while an explicit null is
    // treated like a missing field.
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
    // Unknown warnings, sources and skip reasons each fall back to an "other" key, so a new code
    // still gets a readable label. An unknown journal differs: its own code is shown.
    EXPECT_EQ(accounting::warningKey("something_new"), "acc.warn.other");
    EXPECT_EQ(accounting::sourceKey("payroll"), "acc.source.payroll");
    EXPECT_EQ(accounting::sourceKey("import"), "acc.source.other");
    EXPECT_EQ(accounting::journalLabel("ZZ", es), "ZZ");
    EXPECT_EQ(accounting::journalLabel("VT", es), "Ventas");
    EXPECT_EQ(accounting::skippedText({{"label", "F-2026-001"}, {"reason", "empty"}}, es),
              "F-2026-001: " + i18n::translate(es, "acc.skip.empty"));
    // This reason's text has a placeholder, filled from the item's "month" field.
    EXPECT_EQ(accounting::skippedText({{"label", "F-1"}, {"reason", "month_closed"}, {"month", "2026-02"}}, es),
              "F-1: " + i18n::translate(es, "acc.skip.month_closed", {{"month", "2026-02"}}));
    EXPECT_EQ(accounting::skippedText({{"label", "F-2"}, {"reason", "weird"}}, es),
              "F-2: " + i18n::translate(es, "acc.skip.other"));
    // The object's own currency wins over the argument and keeps its lower case. With no currency
    // in either place the result is "eur".
    EXPECT_EQ(accounting::currencyOf({{"currency_code", "dzd"}}, "eur"), "dzd");
    EXPECT_EQ(accounting::currencyOf(Json::object(), ""), "eur");
}

TEST(AccountingRules, AccountSearch) {
    EXPECT_TRUE(accounting::accountMatches("4300001", "Clientes", "430"));
    EXPECT_FALSE(accounting::accountMatches("5700000", "Caja", "430"));
    // Case is ignored when the name is compared.
    EXPECT_TRUE(accounting::accountMatches("5700000", "Caja, euros", "CAJA"));
    // A search of nothing but spaces counts as empty and matches.
    EXPECT_TRUE(accounting::accountMatches("5700000", "Caja", "  "));
    EXPECT_FALSE(accounting::accountMatches("1430", "Otros", "430"));  // the code must begin with it
}

// A bank sub-account seen from "572": the opening balance, a movement of
// the sub-account itself with a partner, one without the server's running
// balance, and the account ending below zero.
Json bankLedger() {
    // The amounts depend on each other: 100.10 - 200.20 = -100.10, then + 50.05 = -50.05, the
    // closing balance. Changing one amount means changing the balances after it. The second
    // movement leaves out "balance" so that the rows have to work it out.
    return {{"opening", 100.10},
            {"closing", -50.05},
            {"movements", Json::array({
                {{"entry_id", "as_3"}, {"date", "2026-03-02"}, {"entry_number", 3}, {"journal", "BQ"},
                 {"description", "Pago"}, {"partner_name", "Distribuciones Norte"}, {"account_code", "5720001"},
                 {"debit", 0}, {"credit", 200.20}, {"balance", -100.10}},
                {{"entry_id", "as_4"}, {"date", "2026-03-05"}, {"entry_number", nullptr}, {"journal", "ZZ"},
                 {"description", "Ingreso"}, {"partner_name", nullptr}, {"account_code", "572"},
                 {"debit", 50.05}, {"credit", 0}},
            })}};
}

TEST(AccountingLedger, RowsFiguresAndRunningBalance) {
    const Json ledger = bankLedger();
    const accounting::LedgerFigures figures = accounting::ledgerFigures(ledger);
    EXPECT_EQ(figures.opening, 10010);
    EXPECT_EQ(figures.debit, 5005);
    EXPECT_EQ(figures.credit, 20020);
    EXPECT_EQ(figures.closing, -5005);
    // In whole cents the identity holds exactly: 10010 + 5005 - 20020 = -5005.
    EXPECT_EQ(figures.opening + figures.debit - figures.credit, figures.closing);

    // The account asked for matters to the result: a movement's account code goes into the detail
    // only when it differs from "572".
    const std::vector<accounting::Row> rows = accounting::ledgerRows(ledger, "572", es, "eur");
    ASSERT_EQ(rows.size(), 2u);
    const accounting::Row& paid = rows[0];
    EXPECT_EQ(paid.key, "as_3");
    // Cells are addressed by column: 1 entry number and journal, 2 description, 3 debit, 4 credit,
    // 5 balance. Reordering the columns breaks these checks.
    EXPECT_EQ(paid.cells[1].text, "3");
    EXPECT_EQ(paid.cells[1].detail, "Banco");
    EXPECT_EQ(paid.cells[2].text, "Pago");
    EXPECT_EQ(paid.cells[2].detail, "5720001 · Distribuciones Norte") << "the sub-account differs from the one asked for";
    EXPECT_TRUE(paid.cells[3].text.isEmpty()) << "no debit: empty";
    EXPECT_EQ(paid.cells[4].text, "200,20 €");
    EXPECT_EQ(paid.cells[5].text, "-100,10 €");
    EXPECT_TRUE(paid.cells[5].negative);
    const accounting::Row& paidIn = rows[1];
    // A null entry number shows as a dash, not as 0 or an empty cell.
    EXPECT_EQ(paidIn.cells[1].text, "—");
    EXPECT_EQ(paidIn.cells[1].detail, "ZZ");
    EXPECT_TRUE(paidIn.cells[2].detail.isEmpty()) << "its own account and no partner";
    // Without the server's balance: the opening balance and the movements so far, in cents.
    EXPECT_EQ(paidIn.cells[5].text, "-50,05 €");
    // Traced in cents: 10010 - 20020 + 5005 = -5005, so the flag is set for a computed balance as
    // well as for a given one.
    EXPECT_TRUE(paidIn.cells[5].negative);

    // A ledger without movements and a null one both give an empty list, so the opening balance
    // adds no row of its own.
    EXPECT_TRUE(accounting::ledgerRows(Json{{"opening", 0}, {"movements", Json::array()}}, "1", es, "eur").empty());
    EXPECT_TRUE(accounting::ledgerRows(nullptr, "1", es, "eur").empty());
}

Json seededChart() {
    // The tests address these accounts by position, for example the inactive one as row 3, so a
    // new account belongs at the end, with the expected counts and code lists updated.
    return {{"chart", "Plan General Contable"},
            {"accounts", Json::array({
                {{"code", "430"}, {"name", "Clientes"}, {"standard", true}, {"active", true}},
                {{"code", "4300001"}, {"name", "Clientes de mostrador"}, {"standard", false}, {"active", true}},
                {{"code", "572"}, {"name", "Bancos"}, {"standard", true}, {"active", true}},
                {{"code", "6290001"}, {"name", "Suscripciones antiguas"}, {"standard", false}, {"active", false}},
            })}};
}

TEST(AccountingChart, RowsPillsAndFilters) {
    const Json chart = seededChart();
    const std::vector<accounting::Row> all = accounting::accountRows(chart, "", false);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_TRUE(all[0].cells[2].text.isEmpty() && all[0].cells[3].text.isEmpty()) << "a chart account has no pill";
    EXPECT_EQ(all[1].cells[2].text, i18n::translate(es, "acc.own"));
    // Dimming follows "active", not "standard": an own account still in use keeps its normal look.
    EXPECT_FALSE(all[1].dim);
    EXPECT_EQ(all[3].cells[2].text, i18n::translate(es, "acc.own"));
    EXPECT_EQ(all[3].cells[3].text, i18n::translate(es, "acc.inactive"));
    EXPECT_TRUE(all[3].dim);

    struct Case {
        const char* search;
        bool onlyOwn;
        std::vector<QString> codes;
    };
    // "430" finds 430 and 4300001 by the start of their codes, and onlyOwn then drops the standard
    // 430. onlyOwn keeps the inactive 6290001. "bancos" matches just the standard 572, so with
    // onlyOwn nothing is left.
    const Case cases[] = {
        {"430", false, {"430", "4300001"}},
        {"430", true, {"4300001"}},
        {"", true, {"4300001", "6290001"}},
        {"BANC", false, {"572"}},
        {"bancos", true, {}},
        {"zzz", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<QString> codes;
        for (const accounting::Row& r : accounting::accountRows(chart, c.search, c.onlyOwn)) codes.push_back(r.key);
        // Comparing whole vectors checks the order of the rows too, not just which ones are
        // present.
        EXPECT_EQ(codes, c.codes) << c.search << " " << c.onlyOwn;
    }

    EXPECT_EQ(accounting::accountName(chart, "572"), "Bancos");
    // The name lookup needs the exact code; unlike the search, the beginning of 572 is not enough.
    EXPECT_TRUE(accounting::accountName(chart, "57").isEmpty());
    const QStringList suggestions = accounting::accountSuggestions(chart);
    ASSERT_EQ(suggestions.size(), 4);
    EXPECT_EQ(suggestions[1], "4300001 Clientes de mostrador");
    // The round trip: a suggestion picked in the ledger's field must lead back to its account
    // code.
    EXPECT_EQ(accounting::ledgerAccount(suggestions[1]), std::optional<QString>("4300001"));
    EXPECT_TRUE(accounting::accountRows(nullptr, "", false).empty());
}

std::vector<accounting::Row> numberedRows(int count) {
    std::vector<accounting::Row> rows;
    // The cells come first and the key second, both holding the row number. A longer list
    // therefore begins with exactly the rows of a shorter one, which is what makes it count as an
    // appended page.
    for (int i = 0; i < count; ++i) rows.push_back({{{QString::number(i)}}, QString::number(i)});
    return rows;
}

TEST(AccountingTableModel, AListGivenAgainSendsNothingAndAddedRowsAreInserted) {
    accounting::TableModel model;
    // Stays attached for the whole test and checks that the model's signals and row counts agree
    // at each change.
    QAbstractItemModelTester tester(&model);
    const QStringList headers = {"acc.account"};
    model.setRows(numberedRows(50), headers);
    // The spies are created after the first setRows, so the signals of that initial fill are not
    // counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // A newly built vector with equal content, so the model has to compare rows by value.
    model.setRows(numberedRows(50), headers);
    EXPECT_EQ(resets.count() + inserted.count() + changed.count(), 0) << "the same list again: nothing to repaint";

    model.setRows(numberedRows(100), headers);  // the next page appended
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(inserted.count(), 1);
    // rowsInserted carries the parent, the first row and the last row, the last one included: 50
    // to 99 for the 50 new rows.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 50);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 99);
    EXPECT_EQ(model.rowCount(), 100);

    std::vector<accounting::Row> other = numberedRows(100);
    // A change inside the rows already shown is not an append, so the model resets instead of
    // inserting.
    other[10].cells[0].text = QStringLiteral("changed");
    model.setRows(other, headers);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.index(10, 0).data().toString(), "changed");
    model.setRows(other, {"acc.name"});  // another column title: read again
    EXPECT_EQ(resets.count(), 2);

    // The same rows in another language: only the titles change.
    QSignalSpy titles(&model, &QAbstractItemModel::headerDataChanged);
    // Headers are given as translation keys, so the key list stays equal while the titles differ.
    // The model must notice the language change itself and send headerDataChanged without a reset,
    // which would make views lose their selection.
    i18n::setCurrentLanguage(QStringLiteral("fr"));
    model.setRows(other, {"acc.name"});
    // Switched back before the checks: the title below is still French, which shows that titles
    // are kept from the last setRows and not translated on each read. The next setRows brings the
    // Spanish one.
    i18n::setCurrentLanguage(QStringLiteral("es"));
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(titles.count(), 1);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), i18n::translate("fr", "acc.name"));
    model.setRows(other, {"acc.name"});
    EXPECT_EQ(titles.count(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), i18n::translate("es", "acc.name"));
}

TEST(AccountingTableModel, ALongListIsHandedOutAPageAtATime) {
    // The second argument is the page size; the first is the parent object.
    accounting::TableModel model(nullptr, 200);
    model.setRows(numberedRows(450), {"acc.account"});
    // rows() holds the full list from the start, while rowCount() tells views just what has been
    // handed out.
    EXPECT_EQ(model.rows().size(), 450u);
    EXPECT_EQ(model.rowCount(), 200);
    ASSERT_TRUE(model.canFetchMore(QModelIndex()));
    model.fetchMore(QModelIndex());
    EXPECT_EQ(model.rowCount(), 400);
    // The last page is cut to what remains: 400 + 50, not 600.
    model.fetchMore(QModelIndex());
    EXPECT_EQ(model.rowCount(), 450);
    EXPECT_EQ(model.index(449, 0).data(accounting::TableModel::KeyRole).toString(), "449");
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    // A fetch with nothing left changes nothing.
    model.fetchMore(QModelIndex());
    EXPECT_EQ(model.rowCount(), 450);

    // The same list again keeps what was handed out; a new one starts at its first page.
    model.setRows(numberedRows(450), {"acc.account"});
    // Starting again at the first page would give 200 here and make a scrolled view jump back.
    EXPECT_EQ(model.rowCount(), 450);
    model.setRows(numberedRows(120), {"acc.account"});
    // A list shorter than one page is handed out at once, leaving nothing to fetch.
    EXPECT_EQ(model.rowCount(), 120);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    // The tester fetches what it can itself, so it comes after the counts above.
    model.setRows(numberedRows(450), {"acc.account"});
    QAbstractItemModelTester tester(&model);
    EXPECT_EQ(model.rowCount(), 450);
}

}  // namespace
