// The accounting view against the demo server: the journal of a period with
// its counts, the drafts filter, an entry's detail whose lines are a cent out
// of balance, validating the listed drafts, and a journal that keeps its
// scroll and chosen entry while the engine changes; the trial balance whose
// totals agree, its search and the bank account closing below zero; the
// ledger of that account opened from the balance, an account without
// movements, a long ledger handed out a page at a time; the chart with its
// filters and pills and who may add a sub-account; what a person with
// "view" only is offered and what the server refuses a cashier; offline only
// the notice; the rail's entry and the panel links. Set QUELVO_SCREENSHOTS
// to a folder to keep pictures.

#include <gtest/gtest.h>

#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "backoffice/accounting/accounting.h"
#include "backoffice/accounting/table_model.h"
#include "demo_backoffice.h"
#include "engine/backoffice_link.h"
#include "i18n/i18n.h"
#include "screenshot.h"
#include "ui/backoffice/accounting/accounting_view.h"
#include "ui/backoffice/accounting/entries_tab.h"
#include "ui/backoffice/accounting/ledger_tab.h"
#include "ui/frame/till_frame.h"

namespace {

// Builds the rights a test hands straight to the view, from a map such as {"contabilidad":
// "edit"}. The member is no owner, so ownership plays no part in what the view offers. The account
// signed in to the server is a separate matter, set by start(), which lets a test show buttons to
// somebody whom the server will refuse.
OperatorRights rightsWith(Json levels) {
    return OperatorRights::fromMember(Json{{"member_id", "m"}, {"levels", std::move(levels)}, {"is_owner", false}});
}

// The base class supplies the demo server and start(), which signs in and gives the engine. The
// seeded entries lie a number of days back from today, so the helpers look for a period that spans
// those days instead of naming one, which would work on some days of the month and not on others.
class AccountingViewTest : public ::testing::Test, public test::DemoBackoffice {
protected:
    AccountingViewTest() : test::DemoBackoffice(QStringLiteral("both")) {}

    // The first period that holds the seeded drafts (two, five and ten days back).
    static QString periodWithDrafts(Engine& e) {
        // The day is the engine's, in local time, worked out just as the tests do when they call
        // periodOf themselves, so both get the same bounds.
        const QDate today = e.now().toLocalTime().date();
        for (const QString& choice : accounting::periodChoices()) {
            const accounting::Period p = accounting::periodOf(choice, today);
            const QString near = today.addDays(-2).toString(Qt::ISODate), far = today.addDays(-10).toString(Qt::ISODate);
            // ISO dates in text sort in date order, so plain string comparison is enough. With
            // today 2026-03-05, far is 2026-02-23 and near is 2026-03-03: a period from 2026-03-01
            // starts too late, while one from 2026-01-01 to 2026-03-31 holds both.
            if (p.from <= far && near <= p.to) return choice;
        }
        // An empty string means that no choice spans all the drafts' days.
        return {};
    }

    // The first period that holds the days `far` to `near` days back.
    static QString periodCovering(Engine& e, int far, int near) {
        const QDate today = e.now().toLocalTime().date();
        for (const QString& choice : accounting::periodChoices()) {
            const accounting::Period p = accounting::periodOf(choice, today);
            // Both ends count as inside: with far = 30 and near = 14, a period that starts exactly
            // 30 days back or ends exactly 14 days back still fits. The first fitting choice in
            // the list's order wins.
            if (p.from <= today.addDays(-far).toString(Qt::ISODate) && today.addDays(-near).toString(Qt::ISODate) <= p.to)
                return choice;
        }
        return {};
    }

    void addEntries(int count) {
        // Call this before the view is made, so that its first load already finds the new entries.
        // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test
        // runs on.
        ASSERT_EQ(server.call("POST", QStringLiteral("/__admin/add-entries"), Json{{"count", count}}).status, 200);
    }

    // Gives an empty string both when no row is selected and when several are, so comparing with a
    // remembered key also catches a selection that has grown. The key names the entry itself,
    // whatever row it stands on.
    static QString selectedKey(QTableView* table) {
        const QModelIndexList rows = table->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows[0].data(accounting::TableModel::KeyRole).toString() : QString();
    }

    // Asks the server directly, past the view, so that the cards can be compared with a figure
    // they did not produce. The limit is 1 because only "count" is read from the answer.
    static Json countOf(Engine& e, const accounting::Period& p, const char* status) {
        return test::runTask(e.api().ledgerEntries({{"from", p.from.toStdString()}, {"to", p.to.toStdString()},
                                                    {"status", status}, {"limit", 1}}))["count"];
    }
};

// The steps share one view and build on each other: the drafts filter set early on is what later
// offers the validate button, and it is still on at the end, when the list has run empty.
TEST_F(AccountingViewTest, TheJournalItsDetailAndValidatingTheDrafts) {
    Engine& e = start();
    EngineLink link(e);
    AccountingView view(e, link);
    view.setRights(rightsWith({{"contabilidad", "edit"}}));
    view.resize(theme::kWindowWidth, theme::kWindowHeight);
    view.show();
    const QString choice = periodWithDrafts(e);
    ASSERT_FALSE(choice.isEmpty());
    view.choosePeriod(choice);
    EntriesTab& tab = *view.entries();
    const accounting::Period period = accounting::periodOf(choice, e.now().toLocalTime().date());
    // Fetched before anything is validated, as the drafts confirmed at the end of the test would
    // raise this count.
    const Json validated = countOf(e, period, "validated");
    // The card's figure is part of the condition, so a moment without loading before the first
    // answer does not pass for a finished load. The expected text goes through leftToRightRun
    // because the card shows its numbers that way.
    ASSERT_TRUE(test::waitUntil([&] { return !tab.loading() && test::shownText(view, "accDraftsCardValue") == i18n::leftToRightRun("3"); }));
    EXPECT_EQ(test::shownText(view, "accValidatedCardValue"), i18n::leftToRightRun(QString::number(validated.get<int>())));
    auto* table = test::child<QTableView>(view, "accEntries");
    // The table holds one page while count() covers the whole period: 12 entries give 12 rows, 80
    // give 50.
    EXPECT_EQ(table->model()->rowCount(), std::min<long long>(tab.count(), 50));
    EXPECT_FALSE(test::child<QPushButton>(view, "accValidateAll")->isVisibleTo(&view));  // not filtered by drafts

    // The drafts card filters the list; the unbalanced one shows its lines' sums apart.
    test::child<QAbstractButton>(view, "accDraftsCard")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !tab.loading() && table->model()->rowCount() == 3; }));
    int unbalanced = -1;
    for (int r = 0; r < 3; ++r) {
        // The table's rows and tab.entries() run in the same order, so one index serves for both.
        const Json& listed = tab.entries()[static_cast<std::size_t>(r)];
        EXPECT_EQ(table->model()->index(r, 1).data().toString(), "—") << "a draft has no number";
        EXPECT_EQ(table->model()->index(r, 4).data().toString(), i18n::t("inv.status.draft"));
        // The row is found by its warning and not by its place, which the order of the list
        // decides. If no draft carries the warning, -1 remains and the assertion below stops the
        // test before it is used as a row.
        for (const Json& w : listed["warnings"]) if (w == "unbalanced") unbalanced = r;
    }
    ASSERT_GE(unbalanced, 0);
    // The signal is emitted directly instead of sending a mouse click. It reaches the same slots,
    // but does not need the row to be in sight.
    table->clicked(table->model()->index(unbalanced, 0));
    ASSERT_TRUE(test::waitUntil([&] { return tab.entry().is_object(); }));
    EXPECT_TRUE(test::child<QLabel>(view, "accDetailUnbalanced")->isVisibleTo(&view));
    EXPECT_TRUE(test::shownText(view, "accDetailWarnings").contains(i18n::t("acc.warn.unbalanced")));
    // The sums are whole cents, so the comparison with 1 is exact: debit 12101 against credit
    // 12100, for example, is one cent too much on the debit side.
    const accounting::Sums sums = accounting::sums(tab.entry()["lines"]);
    EXPECT_EQ(sums.debit - sums.credit, 1);
    EXPECT_TRUE(test::shownText(view, "accDetailTotals").contains(accounting::moneyText(sums.debit, "eur")));
    auto* lines = test::child<QTableView>(view, "accLines");
    ASSERT_EQ(lines->model()->rowCount(), 3);
    EXPECT_TRUE(lines->model()->index(2, 2).data().toString().isEmpty()) << "a credit line has no debit";
    // The spy has to exist before the click, as it records only what is emitted from then on.
    QSignalSpy chosen(&view, &AccountingView::accountChosen);
    lines->clicked(lines->model()->index(0, 0));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), "629");
    // A line's account opens its ledger; back on the journal, the entry is still open.
    EXPECT_EQ(view.tab(), "ledger");
    EXPECT_EQ(view.ledger()->account(), "629");
    view.showTab(QStringLiteral("entries"));
    // Three rows again show that the drafts filter outlived the visit to the ledger; without it
    // the whole journal would be listed.
    ASSERT_TRUE(test::waitUntil([&] { return !tab.loading() && table->model()->rowCount() == 3; }));
    EXPECT_TRUE(tab.entry().is_object());
    // One spy takes both clicks in turn: index 0 is the entry's own panel link, index 1 the new
    // entry, whose target is checked below.
    QSignalSpy panel(&view, &AccountingView::panelRequested);
    test::child<QPushButton>(view, "accEntryPanel")->click();
    test::child<QPushButton>(view, "accNewEntry")->click();
    ASSERT_EQ(panel.count(), 2);
    EXPECT_EQ(panel.at(1).at(0).toString(), "libro-contable");

    test::inEveryScreen([&](const QString& lang, const QSize& size) {
        view.resize(size);
        test::screenshot(view, "accounting-entries-" + lang + "-" + QString::number(size.width()));
    });
    // The language belongs to the application and not to this view, so it is put back before later
    // checks and tests read any texts.
    ui::applyLanguage(QStringLiteral("es"));

    // Validating the listed drafts asks first, then leaves none.
    auto* all = test::child<QPushButton>(view, "accValidateAll");
    // The same button was hidden while the list was unfiltered; the drafts filter, still on, is
    // what brings it out.
    ASSERT_TRUE(all->isVisibleTo(&view));
    all->click();
    EXPECT_TRUE(test::shownText(view, "accQuestionText").contains("3"));
    // Cancelling only takes the question away. The next click on the button has to raise it again,
    // since the confirm button belongs to it.
    test::child<QPushButton>(view, "accValidateCancel")->click();
    EXPECT_FALSE(test::child<QWidget>(view, "accQuestion")->isVisibleTo(&view));
    all->click();
    test::child<QPushButton>(view, "accValidateConfirm")->click();
    // Three things must be over: the validating (busy), the reload that follows it (loading) and
    // the card's change to 0, so that an old figure cannot end the wait.
    ASSERT_TRUE(test::waitUntil([&] { return !tab.busy() && !tab.loading() && test::shownText(view, "accDraftsCardValue") == i18n::leftToRightRun("0"); }));
    // The server is asked again, so the zero is more than what the view has worked out for itself.
    EXPECT_EQ(countOf(e, period, "draft"), 0);
    // With the drafts filter still on and no draft left, the list is empty and its notice takes
    // the table's place, although the period does hold validated entries.
    EXPECT_EQ(table->isVisibleTo(&view), false);
    EXPECT_TRUE(test::child<QLabel>(view, "accEmpty")->isVisibleTo(&view));
}

TEST_F(AccountingViewTest, TheTrialBalanceAgreesAndItsSearchKeepsTheMatchingAccounts) {
    // Another shop of the demo, whose amounts are in dzd, so the totals card is also checked in a
    // currency other than eur.
    Engine& e = start("duena@demo.quelvo.test", "Demo-duena-2026", "sel_dz_alger", "reg_dz_1");
    EngineLink link(e);
    AccountingView view(e, link);
    view.setRights(rightsWith({{"contabilidad", "view"}}));
    view.resize(theme::kSmallestWidth, theme::kSmallestHeight);
    view.show();
    view.choosePeriod(periodWithDrafts(e));
    view.showTab(QStringLiteral("balance"));
    ASSERT_TRUE(test::waitUntil([&] { return view.balance().is_object(); }));
    EXPECT_EQ(test::shownText(view, "accCheckCardValue"), i18n::t("acc.balanced"));
    // The totals are worked out again from the answer the view holds, so the card is compared with
    // the data behind it and not with a fixed sum.
    const accounting::Sums totals = accounting::totals(view.balance());
    EXPECT_EQ(test::shownText(view, "accTotalDebitCardValue"), i18n::leftToRightRun(accounting::moneyText(totals.debit, "dzd")));
    auto* rows = test::child<QTableView>(view, "accBalanceRows");
    const int all = rows->model()->rowCount();
    // There have to be enough accounts for the search below to drop some; otherwise the "fewer
    // than all" check could not hold.
    ASSERT_GT(all, 2);
    test::child<QLineEdit>(view, "accBalanceSearch")->setText(QStringLiteral("572"));
    // No wait is needed: the search filters the rows already loaded, within setText itself.
    ASSERT_GE(rows->model()->rowCount(), 1);
    EXPECT_LT(rows->model()->rowCount(), all);
    bool belowZero = false;
    for (int r = 0; r < rows->model()->rowCount(); ++r) {
        EXPECT_TRUE(rows->model()->index(r, 0).data().toString().startsWith("572"));
        // One matching account below zero is enough, hence the "or" over the rows. Column 5 is the
        // closing balance, and the role carries the sign apart from the shown text.
        belowZero = belowZero || rows->model()->index(r, 5).data(accounting::TableModel::NegativeRole).toBool();
    }
    EXPECT_TRUE(belowZero) << "the bank account closes below zero, in red";
    QSignalSpy chosen(&view, &AccountingView::accountChosen);
    rows->clicked(rows->model()->index(0, 0));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_TRUE(chosen.at(0).at(0).toString().startsWith("572"));
    EXPECT_EQ(view.tab(), "ledger");
    view.showTab(QStringLiteral("balance"));
    test::inEveryScreen([&](const QString& lang, const QSize& size) {
        view.resize(size);
        // Lets pending resize and layout events run, as the column widths read next would
        // otherwise still be those of the previous size.
        QCoreApplication::processEvents();
        // Another language's titles get their room too (all but the name, which takes what is left).
        const QHeaderView* header = rows->horizontalHeader();
        for (int c = 0; c < header->count(); ++c) {
            if (c == 1) continue;
            // The size hint is the width the title asks for, so a narrower column would cut it
            // short.
            EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c))
                << lang.toStdString() << " " << rows->model()->headerData(c, Qt::Horizontal).toString().toStdString();
        }
        test::screenshot(view, "accounting-balance-" + lang + "-" + QString::number(size.width()));
    });
    ui::applyLanguage(QStringLiteral("es"));

    // With "view" only: no bringing in, no validating, no new entry.
    view.showTab(QStringLiteral("entries"));
    // At least one entry has to be listed, because the first one is opened below by its id.
    ASSERT_TRUE(test::waitUntil([&] { return !view.entries()->loading() && view.entries()->count() > 0; }));
    for (const char* name : {"accBringCard", "accNewEntry", "accValidateAll"})
        EXPECT_FALSE(test::child<QWidget>(view, name)->isVisibleTo(&view)) << name;
    // The detail has to be open before its two buttons are checked: with no entry chosen they
    // could be hidden for that reason and not for want of the right.
    view.entries()->openEntry(QString::fromStdString(view.entries()->entries()[0]["id"].get<std::string>()));
    ASSERT_TRUE(test::waitUntil([&] { return view.entries()->entry().is_object(); }));
    for (const char* name : {"accValidateOne", "accEntryPanel"})
        EXPECT_FALSE(test::child<QWidget>(view, name)->isVisibleTo(&view)) << name;
}

TEST_F(AccountingViewTest, TheJournalKeepsItsScrollAndChosenEntryWhileTheEngineChanges) {
    Engine& e = start();
    // With 80 added entries the first page of 50 is full and leaves something for "more" to fetch.
    addEntries(80);
    EngineLink link(e);
    AccountingView view(e, link);
    view.setRights(rightsWith({{"contabilidad", "edit"}}));
    // The smallest window keeps the table short, which gives its 50 rows something to scroll.
    view.resize(theme::kSmallestWidth, theme::kSmallestHeight);
    view.show();
    EntriesTab& tab = *view.entries();
    auto* table = test::child<QTableView>(view, "accEntries");
    ASSERT_TRUE(test::waitUntil([&] { return !tab.loading() && table->model()->rowCount() == 50; }));
    QScrollBar* scroll = table->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0) << "the list must be longer than its table";

    // Emitting clicked() opens the entry but does not touch the selection, so the row is selected
    // first; a real click does both.
    table->selectRow(30);
    table->clicked(table->model()->index(30, 0));
    const QString chosen = selectedKey(table);
    ASSERT_FALSE(chosen.isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return tab.entry().is_object(); }));
    // Halfway down, a jump to either end would show in the value.
    scroll->setValue(scroll->maximum() / 2);
    const int at = scroll->value();
    ASSERT_GT(at, 0);

    // Engine changes (each server answer is one, as is the online flag) refresh the view.
    for (int i = 0; i < 3; ++i) e.patch([](EngineState& s) { s.online = true; });
    // Runs whatever the patches left queued; without it the checks could pass before a late
    // refresh had touched the table.
    QCoreApplication::processEvents();
    EXPECT_EQ(scroll->value(), at);
    EXPECT_EQ(selectedKey(table), chosen);
    EXPECT_EQ(QString::fromStdString(tab.entry().value("id", std::string())), chosen);

    // The next page adds to the list: the chosen entry and the place stay too.
    test::child<QPushButton>(view, "accMore")->click();
    // The exact number is left open, as the demo's own entries come on top of the 80 added ones.
    ASSERT_TRUE(test::waitUntil([&] { return !tab.loading() && table->model()->rowCount() > 50; }));
    // New rows go in below the old ones, so the bar's maximum grows while its value must stay the
    // same.
    EXPECT_EQ(scroll->value(), at);
    EXPECT_EQ(selectedKey(table), chosen);
}

TEST_F(AccountingViewTest, TheLedgerOfTheOverdrawnBankAccountOpensFromTheBalance) {
    Engine& e = start();
    EngineLink link(e);
    AccountingView view(e, link);
    view.setRights(rightsWith({{"contabilidad", "view"}}));
    view.resize(theme::kWindowWidth, theme::kWindowHeight);
    view.show();
    // The bank sub-account moves 30, 20, 15 and 14 days back.
    const QString choice = periodCovering(e, 30, 14);
    ASSERT_FALSE(choice.isEmpty());
    view.choosePeriod(choice);
    view.showTab(QStringLiteral("balance"));
    ASSERT_TRUE(test::waitUntil([&] { return view.balance().is_object(); }));
    auto* balanceRows = test::child<QTableView>(view, "accBalanceRows");
    int bankRow = -1;
    // The row is looked up by its account code, so the test does not hang on where the account
    // stands in the balance. -1 means that it is not listed.
    for (int r = 0; r < balanceRows->model()->rowCount(); ++r)
        if (balanceRows->model()->index(r, 0).data().toString() == "5720001") bankRow = r;
    ASSERT_GE(bankRow, 0);
    balanceRows->clicked(balanceRows->model()->index(bankRow, 0));

    LedgerTab& ledger = *view.ledger();
    EXPECT_EQ(view.tab(), "ledger");
    EXPECT_EQ(ledger.account(), "5720001");
    // The chart is waited for along with the ledger, because the label checked next shows the
    // account's name beside its code.
    ASSERT_TRUE(test::waitUntil([&] { return ledger.ledger().is_object() && view.chart().is_object(); }));
    EXPECT_EQ(test::shownText(view, "accLedgerChosen"), i18n::leftToRightRun("5720001") + " · Banco Meseta, cuenta corriente");
    const accounting::LedgerFigures figures = accounting::ledgerFigures(ledger.ledger());
    EXPECT_LT(figures.closing, 0);
    // The rule each ledger must keep, in cents: with an opening of 1000, a debit of 500 and a
    // credit of 1800, the closing is 1000 + 500 - 1800 = -300.
    EXPECT_EQ(figures.opening + figures.debit - figures.credit, figures.closing);
    EXPECT_EQ(test::shownText(view, "accLedgerClosingCardValue"), i18n::leftToRightRun(accounting::moneyText(figures.closing, "eur")));
    // The card's text alone would not show the red, so the error ink is looked for by its colour
    // name in the label's style sheet.
    EXPECT_TRUE(test::child<QLabel>(view, "accLedgerClosingCardValue")->styleSheet().contains(bo::toneInk(bo::Tone::Error).name()));
    EXPECT_EQ(test::shownText(view, "accLedgerDebitCardValue"), i18n::leftToRightRun(accounting::moneyText(figures.debit, "eur")));
    auto* rows = ledger.table();
    // This ledger is short enough for one page, so the table holds every movement at once; the
    // test of the long ledger covers the other case.
    ASSERT_EQ(rows->model()->rowCount(), static_cast<int>(ledger.ledger()["movements"].size()));
    ASSERT_GE(rows->model()->rowCount(), 4);
    const int last = rows->model()->rowCount() - 1;
    // Column 5 is the balance after each movement, so in the last row it has to meet the closing
    // figure of the card.
    EXPECT_EQ(rows->model()->index(last, 5).data().toString(), accounting::moneyText(figures.closing, "eur"));
    EXPECT_TRUE(rows->model()->index(last, 5).data(accounting::TableModel::NegativeRole).toBool());
    test::inEveryScreen([&](const QString& lang, const QSize& size) {
        view.resize(size);
        test::screenshot(view, "accounting-ledger-" + lang + "-" + QString::number(size.width()));
    });
    // inEveryScreen leaves the view at the last size it tried, so the size is set again for the
    // two extra pictures.
    view.resize(theme::kWindowWidth, theme::kWindowHeight);
    for (const char* lang : {"fr", "en"}) {
        ui::applyLanguage(QString::fromLatin1(lang));
        test::screenshot(view, QStringLiteral("accounting-ledger-") + lang + "-1366");
    }
    ui::applyLanguage(QStringLiteral("es"));

    // The field suggests the chart's accounts; a suggestion taken opens its ledger.
    auto* field = test::child<QLineEdit>(view, "accLedgerAccount");
    auto* see = test::child<QPushButton>(view, "accLedgerSee");
    field->clear();
    field->setFocus();
    // Real key presses are needed: QCompleter follows the text a user edits, and
    // QLineEdit::setText does not count as editing. The field is cleared and focused first, so
    // that only "43" is typed.
    QTest::keyClicks(field, QStringLiteral("43"));
    QCompleter* completer = field->completer();
    ASSERT_NE(completer, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return completer->popup()->isVisible(); }));
    QStringList offered;
    // completionModel() holds just the matches, in the order in which the popup lists them, so row
    // 1 chosen below is the second suggestion.
    for (int r = 0; r < completer->completionModel()->rowCount(); ++r)
        offered << completer->completionModel()->index(r, 0).data().toString();
    EXPECT_EQ(offered, QStringList({"430 Clientes", "4300001 Clientes de mostrador"}));
    test::screenshot(*completer->popup(), "accounting-ledger-suggestions-es");
    completer->popup()->setCurrentIndex(completer->completionModel()->index(1, 0));
    // Return goes to the popup, which has the current suggestion, and not to the field; this is
    // how a person takes it with the keyboard.
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    EXPECT_EQ(ledger.account(), "4300001");
    // The chosen account changes at once, while its movements come with a later answer.
    ASSERT_TRUE(test::waitUntil([&] { return !ledger.loading() && ledger.ledger().is_object(); }));

    // "572" takes in its sub-account, whose code shows under the concept.
    field->setText(QStringLiteral("572"));
    // Text set by code opens no suggestions, so from here on the button asks for the ledger.
    see->click();
    ASSERT_TRUE(test::waitUntil([&] { return !ledger.loading() && ledger.account() == "572"; }));
    ASSERT_GT(rows->model()->rowCount(), 0);
    EXPECT_TRUE(rows->model()->index(0, 2).data(accounting::TableModel::DetailRole).toString().startsWith("5720001"));
    EXPECT_EQ(test::shownText(view, "accLedgerChosen"), i18n::leftToRightRun("572") + " · Bancos");

    // An account without movements says so; a text that names no account sees nothing.
    field->setText(QStringLiteral("129 Resultado"));
    see->click();
    // An account without movements still brings an answer. Waiting for the object tells that case
    // from a ledger that has not arrived, where an empty table would prove nothing.
    ASSERT_TRUE(test::waitUntil([&] { return !ledger.loading() && ledger.account() == "129" && ledger.ledger().is_object(); }));
    EXPECT_EQ(test::shownText(view, "accLedgerEmpty"), i18n::t("acc.ledger_empty"));
    EXPECT_FALSE(rows->isVisibleTo(&view));
    // The button follows the text as it changes: it goes off at "43a" and comes back at "430",
    // with no request in between.
    field->setText(QStringLiteral("43a"));
    EXPECT_FALSE(see->isEnabled());
    field->setText(QStringLiteral("430"));
    EXPECT_TRUE(see->isEnabled());
}

TEST_F(AccountingViewTest, ALongLedgerIsHandedToTheTableAPageAtATime) {
    Engine& e = start();
    // Account 570 needs at least two full pages of movements for the row counts below to hold.
    addEntries(450);
    EngineLink link(e);
    AccountingView view(e, link);
    view.setRights(rightsWith({{"contabilidad", "view"}}));
    view.resize(theme::kWindowWidth, theme::kWindowHeight);
    view.show();
    view.showLedger(QStringLiteral("570"));
    LedgerTab& ledger = *view.ledger();
    ASSERT_TRUE(test::waitUntil([&] { return ledger.ledger().is_object(); }));
    const Json& movements = ledger.ledger()["movements"];
    ASSERT_GE(movements.size(), 450u);
    auto* rows = ledger.table();
    // The ledger arrives whole, but the model first gives the table only kPage rows of it.
    EXPECT_EQ(rows->model()->rowCount(), LedgerTab::kPage);
    // The figures count every movement, not the page shown.
    const accounting::Sums all = accounting::sums(movements);
    EXPECT_EQ(test::shownText(view, "accLedgerDebitCardValue"), i18n::leftToRightRun(accounting::moneyText(all.debit, "eur")));
    // Scrolling to the end asks for the next page.
    rows->verticalScrollBar()->setValue(rows->verticalScrollBar()->maximum());
    // One scroll to the end must bring exactly one page more, not all the remaining movements.
    ASSERT_TRUE(test::waitUntil([&] { return rows->model()->rowCount() == 2 * LedgerTab::kPage; }));
    while (rows->model()->canFetchMore(QModelIndex())) rows->model()->fetchMore(QModelIndex());
    ASSERT_EQ(rows->model()->rowCount(), static_cast<int>(movements.size()));
    // After the last page the final balance still equals the closing, so handing the rows out in
    // parts has neither lost nor reordered any.
    EXPECT_EQ(rows->model()->index(rows->model()->rowCount() - 1, 5).data().toString(),
              accounting::moneyText(accounting::ledgerFigures(ledger.ledger()).closing, "eur"));
}

TEST_F(AccountingViewTest, TheChartItsFiltersAndWhoMayAddASubAccount) {
    Engine& e = start();
    EngineLink link(e);
    AccountingView view(e, link);
    view.setRights(rightsWith({{"contabilidad", "manage"}}));
    view.resize(theme::kWindowWidth, theme::kWindowHeight);
    view.show();
    view.showTab(QStringLiteral("accounts"));
    ASSERT_TRUE(test::waitUntil([&] { return view.chart().is_object(); }));
    EXPECT_FALSE(test::child<QWidget>(view, "accPeriod")->isVisibleTo(&view)) << "the chart has no period";
    EXPECT_EQ(test::shownText(view, "accChartName"), "Plan General Contable");
    auto* rows = test::child<QTableView>(view, "accAccountsRows");
    EXPECT_EQ(rows->model()->rowCount(), static_cast<int>(view.chart()["accounts"].size()));

    test::child<QCheckBox>(view, "accOnlyOwn")->setChecked(true);
    // The box filters rows already loaded, so the result is there as soon as it is ticked.
    ASSERT_EQ(rows->model()->rowCount(), 3);
    int inactive = 0;
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(rows->model()->index(r, 2).data().toString(), i18n::t("acc.own"));
        EXPECT_FALSE(rows->model()->index(r, 2).data(accounting::TableModel::PillRole).toString().isEmpty());
        const bool dim = rows->model()->index(r, 0).data(accounting::TableModel::DimRole).toBool();
        // Compares two booleans, so it fails both ways: an inactive account that is not dimmed,
        // and a dimmed one that is active.
        EXPECT_EQ(dim, rows->model()->index(r, 3).data().toString() == i18n::t("acc.inactive"));
        inactive += dim ? 1 : 0;
    }
    // Exactly one of the three is inactive, so the loop has met both looks and not just one of
    // them.
    EXPECT_EQ(inactive, 1);
    test::inEveryScreen([&](const QString& lang, const QSize& size) {
        view.resize(size);
        test::screenshot(view, "accounting-chart-" + lang + "-" + QString::number(size.width()));
    });
    view.resize(theme::kWindowWidth, theme::kWindowHeight);
    for (const char* lang : {"fr", "en"}) {
        ui::applyLanguage(QString::fromLatin1(lang));
        test::screenshot(view, QStringLiteral("accounting-chart-") + lang + "-1366");
    }
    ui::applyLanguage(QStringLiteral("es"));

    auto* search = test::child<QLineEdit>(view, "accAccountsSearch");
    // The "only own" box is still ticked here, so the notice is seen with both filters at work.
    search->setText(QStringLiteral("zzz"));
    EXPECT_EQ(test::shownText(view, "accAccountsEmpty"), i18n::t("acc.accounts_empty"));
    EXPECT_FALSE(rows->isVisibleTo(&view));
    test::screenshot(view, "accounting-chart-nomatch-es-1366");
    // Unticked first, so that the next search goes through the whole chart again and not just the
    // three own accounts.
    test::child<QCheckBox>(view, "accOnlyOwn")->setChecked(false);
    search->setText(QStringLiteral("banc"));
    ASSERT_GE(rows->model()->rowCount(), 2);
    for (int r = 0; r < rows->model()->rowCount(); ++r)
        EXPECT_TRUE(rows->model()->index(r, 1).data().toString().toLower().contains("banc"));

    // "manage" offers a new sub-account in the panel; "view" does not.
    auto* add = test::child<QPushButton>(view, "accNewAccount");
    ASSERT_TRUE(add->isVisibleTo(&view));
    QSignalSpy panel(&view, &AccountingView::panelRequested);
    add->click();
    ASSERT_EQ(panel.count(), 1);
    EXPECT_EQ(panel.at(0).at(0).toString(), "libro-contable");
    // The rights change on a view that is already open, and the button must follow at once. "edit"
    // is tried as well, because adding an account takes "manage" and the level just below it must
    // not do.
    view.setRights(rightsWith({{"contabilidad", "view"}}));
    EXPECT_FALSE(add->isVisibleTo(&view));
    view.setRights(rightsWith({{"contabilidad", "edit"}}));
    EXPECT_FALSE(add->isVisibleTo(&view));

    // A row opens its ledger.
    const QString code = rows->model()->index(0, 0).data().toString();
    rows->clicked(rows->model()->index(0, 0));
    EXPECT_EQ(view.tab(), "ledger");
    EXPECT_EQ(view.ledger()->account(), code);
    EXPECT_EQ(test::child<QLineEdit>(view, "accLedgerAccount")->text(), code);
    ASSERT_TRUE(test::waitUntil([&] { return view.ledger()->ledger().is_object(); }));
}

TEST_F(AccountingViewTest, TheServerRefusesACashierAndOfflineOnlyTheNoticeShows) {
    // The account signed in here has no right to the books, whatever the view is told below; the
    // refusals come from the server.
    Engine& e = start("caja.madrid@demo.quelvo.test", "Demo-caja-2026");
    EngineLink link(e);
    AccountingView view(e, link);
    // Even offered the buttons, a cashier without the books' right is refused.
    view.setRights(rightsWith({{"contabilidad", "edit"}}));
    view.show();
    ASSERT_TRUE(test::waitUntil([&] { return !test::shownText(view, "accEntriesError").isEmpty(); }));
    EXPECT_TRUE(view.entries()->entries().empty());
    test::child<QPushButton>(view, "accBringButton")->click();
    // The end of busy() only says that the request is over. The proposal staying null and the
    // error text show that it was refused.
    ASSERT_TRUE(test::waitUntil([&] { return !view.entries()->busy(); }));
    EXPECT_TRUE(view.entries()->proposal().is_null());
    EXPECT_FALSE(test::shownText(view, "accEntriesError").isEmpty());
    view.showLedger(QStringLiteral("572"));
    ASSERT_TRUE(test::waitUntil([&] { return !view.ledger()->loading() && !test::shownText(view, "accLedgerError").isEmpty(); }));
    // A refused ledger stays null, which keeps it apart from an account without movements, whose
    // ledger is an object.
    EXPECT_TRUE(view.ledger()->ledger().is_null());
    view.showTab(QStringLiteral("accounts"));
    ASSERT_TRUE(test::waitUntil([&] { return !test::shownText(view, "accAccountsError").isEmpty(); }));
    EXPECT_TRUE(view.chart().is_null());
    EXPECT_FALSE(test::child<QWidget>(view, "accAccountsRows")->isVisibleTo(&view));

    // The checks that follow do not wait: the view takes in the change of the flag during patch
    // itself.
    e.patch([](EngineState& s) { s.online = false; });
    EXPECT_EQ(test::shownText(view, "accOffline"), i18n::t("acc.offline"));
    EXPECT_FALSE(test::child<QWidget>(view, "accBody")->isVisibleTo(&view));
    EXPECT_FALSE(test::child<QPushButton>(view, "accNewEntry")->isEnabled());
    // Offline, a new period, another tab and another ledger may be chosen, but none of them may
    // start a request: loading stays false and the data null. A view that tried anyway would show
    // up in the loading checks below.
    view.choosePeriod(QStringLiteral("month"));
    view.showTab(QStringLiteral("balance"));
    EXPECT_TRUE(view.balance().is_null());
    view.showLedger(QStringLiteral("570"));
    EXPECT_FALSE(view.ledger()->loading());
    EXPECT_TRUE(view.ledger()->ledger().is_null());
    EXPECT_FALSE(view.entries()->loading());
    test::inEveryScreen([&](const QString& lang, const QSize& size) {
        view.resize(size);
        test::screenshot(view, "accounting-offline-" + lang + "-" + QString::number(size.width()));
    });
}

TEST_F(AccountingViewTest, TheRailOffersTheBooksWithTheirRight) {
    {
        Engine& e = start();
        TillFrame frame(e);
        frame.resize(theme::kSmallestWidth, theme::kSmallestHeight);
        frame.show();
        // The rights arrive after the start, and the rail cannot decide on its buttons before they
        // are known.
        ASSERT_TRUE(test::waitUntil([&] { return frame.railContext().rights.known(); }));
        auto* rail = test::child<QToolButton>(frame, "rail_contabilidad");
        ASSERT_TRUE(rail->isVisibleTo(&frame));
        rail->click();
        auto& view = *test::child<AccountingView>(frame, "view_contabilidad");
        ASSERT_TRUE(view.isVisible());
        // "—" stands in the card until its figures arrive, so its going shows that the counts were
        // answered as well as the list.
        ASSERT_TRUE(test::waitUntil([&] { return !view.entries()->loading() && view.entries()->count() >= 0 &&
                                                 test::shownText(view, "accDraftsCardValue") != "—"; }));
        // The spy listens to the frame and not to the view, so this also checks that the frame
        // passes the view's request on.
        QSignalSpy panel(&frame, &TillFrame::panelRequested);
        test::child<QPushButton>(view, "accNewEntry")->click();
        ASSERT_EQ(panel.count(), 1);
        EXPECT_EQ(panel.at(0).at(0).toString(), "libro-contable");
        test::screenshot(frame, "accounting-frame-es-1024");
    }
}

TEST_F(AccountingViewTest, TheCashierHasNoBooksInTheRail) {
    Engine& cashier = start("caja.madrid@demo.quelvo.test", "Demo-caja-2026");
    TillFrame frame(cashier);
    frame.show();
    // Without this wait the button could be hidden merely because the rights had not come yet, and
    // the check would prove nothing.
    ASSERT_TRUE(test::waitUntil([&] { return frame.railContext().rights.known(); }));
    EXPECT_FALSE(test::child<QToolButton>(frame, "rail_contabilidad")->isVisibleTo(&frame));
    // Hiding the button is not enough: asking the frame for the view by name must be refused too.
    EXPECT_FALSE(frame.showView(QStringLiteral("contabilidad")));
}

}  // namespace
