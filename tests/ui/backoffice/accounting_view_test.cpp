// The accounting view against the demo server: the journal of a period with
// its counts, the drafts filter, an entry's detail whose lines are a cent out
// of balance, validating the listed drafts; the trial balance whose totals
// agree, its search and the bank account closing below zero; what a person
// with "view" only is offered and what the server refuses a cashier; offline
// only the notice; the rail's entry and the panel links. Set
// QUELVO_SCREENSHOTS to a folder to keep pictures.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

#include "backoffice/accounting/accounting.h"
#include "backoffice/accounting/table_model.h"
#include "demo_backoffice.h"
#include "engine/backoffice_link.h"
#include "i18n/i18n.h"
#include "screenshot.h"
#include "ui/backoffice/accounting/accounting_view.h"
#include "ui/backoffice/accounting/entries_tab.h"
#include "ui/frame/till_frame.h"

namespace {

OperatorRights rightsWith(Json levels) {
    return OperatorRights::fromMember(Json{{"member_id", "m"}, {"levels", std::move(levels)}, {"is_owner", false}});
}

class AccountingViewTest : public ::testing::Test, public test::DemoBackoffice {
protected:
    AccountingViewTest() : test::DemoBackoffice(QStringLiteral("both")) {}

    // The first period that holds the seeded drafts (two, five and ten days back).
    static QString periodWithDrafts(Engine& e) {
        const QDate today = e.now().toLocalTime().date();
        for (const QString& choice : accounting::periodChoices()) {
            const accounting::Period p = accounting::periodOf(choice, today);
            const QString near = today.addDays(-2).toString(Qt::ISODate), far = today.addDays(-10).toString(Qt::ISODate);
            if (p.from <= far && near <= p.to) return choice;
        }
        return {};
    }

    static Json countOf(Engine& e, const accounting::Period& p, const char* status) {
        return test::runTask(e.api().ledgerEntries({{"from", p.from.toStdString()}, {"to", p.to.toStdString()},
                                                    {"status", status}, {"limit", 1}}))["count"];
    }
};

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
    const Json validated = countOf(e, period, "validated");
    ASSERT_TRUE(test::waitUntil([&] { return !tab.loading() && test::shownText(view, "accDraftsCardValue") == i18n::leftToRightRun("3"); }));
    EXPECT_EQ(test::shownText(view, "accValidatedCardValue"), i18n::leftToRightRun(QString::number(validated.get<int>())));
    auto* table = test::child<QTableView>(view, "accEntries");
    EXPECT_EQ(table->model()->rowCount(), std::min<long long>(tab.count(), 50));
    EXPECT_FALSE(test::child<QPushButton>(view, "accValidateAll")->isVisibleTo(&view));  // not filtered by drafts

    // The drafts card filters the list; the unbalanced one shows its lines' sums apart.
    test::child<QAbstractButton>(view, "accDraftsCard")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !tab.loading() && table->model()->rowCount() == 3; }));
    int unbalanced = -1;
    for (int r = 0; r < 3; ++r) {
        const Json& listed = tab.entries()[static_cast<std::size_t>(r)];
        EXPECT_EQ(table->model()->index(r, 1).data().toString(), "—") << "a draft has no number";
        EXPECT_EQ(table->model()->index(r, 4).data().toString(), i18n::t("inv.status.draft"));
        for (const Json& w : listed["warnings"]) if (w == "unbalanced") unbalanced = r;
    }
    ASSERT_GE(unbalanced, 0);
    table->clicked(table->model()->index(unbalanced, 0));
    ASSERT_TRUE(test::waitUntil([&] { return tab.entry().is_object(); }));
    EXPECT_TRUE(test::child<QLabel>(view, "accDetailUnbalanced")->isVisibleTo(&view));
    EXPECT_TRUE(test::shownText(view, "accDetailWarnings").contains(i18n::t("acc.warn.unbalanced")));
    const accounting::Sums sums = accounting::sums(tab.entry()["lines"]);
    EXPECT_EQ(sums.debit - sums.credit, 1);
    EXPECT_TRUE(test::shownText(view, "accDetailTotals").contains(accounting::moneyText(sums.debit, "eur")));
    auto* lines = test::child<QTableView>(view, "accLines");
    ASSERT_EQ(lines->model()->rowCount(), 3);
    EXPECT_TRUE(lines->model()->index(2, 2).data().toString().isEmpty()) << "a credit line has no debit";
    QSignalSpy chosen(&view, &AccountingView::accountChosen);
    lines->clicked(lines->model()->index(0, 0));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), "629");
    QSignalSpy panel(&view, &AccountingView::panelRequested);
    test::child<QPushButton>(view, "accEntryPanel")->click();
    test::child<QPushButton>(view, "accNewEntry")->click();
    ASSERT_EQ(panel.count(), 2);
    EXPECT_EQ(panel.at(1).at(0).toString(), "libro-contable");

    test::inEveryScreen([&](const QString& lang, const QSize& size) {
        view.resize(size);
        test::screenshot(view, "accounting-entries-" + lang + "-" + QString::number(size.width()));
    });
    ui::applyLanguage(QStringLiteral("es"));

    // Validating the listed drafts asks first, then leaves none.
    auto* all = test::child<QPushButton>(view, "accValidateAll");
    ASSERT_TRUE(all->isVisibleTo(&view));
    all->click();
    EXPECT_TRUE(test::shownText(view, "accQuestionText").contains("3"));
    test::child<QPushButton>(view, "accValidateCancel")->click();
    EXPECT_FALSE(test::child<QWidget>(view, "accQuestion")->isVisibleTo(&view));
    all->click();
    test::child<QPushButton>(view, "accValidateConfirm")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !tab.busy() && !tab.loading() && test::shownText(view, "accDraftsCardValue") == i18n::leftToRightRun("0"); }));
    EXPECT_EQ(countOf(e, period, "draft"), 0);
    EXPECT_EQ(table->isVisibleTo(&view), false);
    EXPECT_TRUE(test::child<QLabel>(view, "accEmpty")->isVisibleTo(&view));
}

TEST_F(AccountingViewTest, TheTrialBalanceAgreesAndItsSearchKeepsTheMatchingAccounts) {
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
    const accounting::Sums totals = accounting::totals(view.balance());
    EXPECT_EQ(test::shownText(view, "accTotalDebitCardValue"), i18n::leftToRightRun(accounting::moneyText(totals.debit, "dzd")));
    auto* rows = test::child<QTableView>(view, "accBalanceRows");
    const int all = rows->model()->rowCount();
    ASSERT_GT(all, 2);
    test::child<QLineEdit>(view, "accBalanceSearch")->setText(QStringLiteral("572"));
    ASSERT_GE(rows->model()->rowCount(), 1);
    EXPECT_LT(rows->model()->rowCount(), all);
    bool belowZero = false;
    for (int r = 0; r < rows->model()->rowCount(); ++r) {
        EXPECT_TRUE(rows->model()->index(r, 0).data().toString().startsWith("572"));
        belowZero = belowZero || rows->model()->index(r, 5).data(accounting::TableModel::NegativeRole).toBool();
    }
    EXPECT_TRUE(belowZero) << "the bank account closes below zero, in red";
    QSignalSpy chosen(&view, &AccountingView::accountChosen);
    rows->clicked(rows->model()->index(0, 0));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_TRUE(chosen.at(0).at(0).toString().startsWith("572"));
    test::inEveryScreen([&](const QString& lang, const QSize& size) {
        view.resize(size);
        test::screenshot(view, "accounting-balance-" + lang + "-" + QString::number(size.width()));
    });
    ui::applyLanguage(QStringLiteral("es"));

    // With "view" only: no bringing in, no validating, no new entry.
    view.showTab(QStringLiteral("entries"));
    ASSERT_TRUE(test::waitUntil([&] { return !view.entries()->loading() && view.entries()->count() > 0; }));
    for (const char* name : {"accBringCard", "accNewEntry", "accValidateAll"})
        EXPECT_FALSE(test::child<QWidget>(view, name)->isVisibleTo(&view)) << name;
    view.entries()->openEntry(QString::fromStdString(view.entries()->entries()[0]["id"].get<std::string>()));
    ASSERT_TRUE(test::waitUntil([&] { return view.entries()->entry().is_object(); }));
    for (const char* name : {"accValidateOne", "accEntryPanel"})
        EXPECT_FALSE(test::child<QWidget>(view, name)->isVisibleTo(&view)) << name;
}

TEST_F(AccountingViewTest, TheServerRefusesACashierAndOfflineOnlyTheNoticeShows) {
    Engine& e = start("caja.madrid@demo.quelvo.test", "Demo-caja-2026");
    EngineLink link(e);
    AccountingView view(e, link);
    // Even offered the buttons, a cashier without the books' right is refused.
    view.setRights(rightsWith({{"contabilidad", "edit"}}));
    view.show();
    ASSERT_TRUE(test::waitUntil([&] { return !test::shownText(view, "accEntriesError").isEmpty(); }));
    EXPECT_TRUE(view.entries()->entries().empty());
    test::child<QPushButton>(view, "accBringButton")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !view.entries()->busy(); }));
    EXPECT_TRUE(view.entries()->proposal().is_null());
    EXPECT_FALSE(test::shownText(view, "accEntriesError").isEmpty());

    e.patch([](EngineState& s) { s.online = false; });
    EXPECT_EQ(test::shownText(view, "accOffline"), i18n::t("acc.offline"));
    EXPECT_FALSE(test::child<QWidget>(view, "accBody")->isVisibleTo(&view));
    EXPECT_FALSE(test::child<QPushButton>(view, "accNewEntry")->isEnabled());
    view.choosePeriod(QStringLiteral("month"));
    view.showTab(QStringLiteral("balance"));
    EXPECT_TRUE(view.balance().is_null());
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
        ASSERT_TRUE(test::waitUntil([&] { return frame.railContext().rights.known(); }));
        auto* rail = test::child<QToolButton>(frame, "rail_contabilidad");
        ASSERT_TRUE(rail->isVisibleTo(&frame));
        rail->click();
        auto& view = *test::child<AccountingView>(frame, "view_contabilidad");
        ASSERT_TRUE(view.isVisible());
        ASSERT_TRUE(test::waitUntil([&] { return !view.entries()->loading() && view.entries()->count() >= 0 &&
                                                 test::shownText(view, "accDraftsCardValue") != "—"; }));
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
    ASSERT_TRUE(test::waitUntil([&] { return frame.railContext().rights.known(); }));
    EXPECT_FALSE(test::child<QToolButton>(frame, "rail_contabilidad")->isVisibleTo(&frame));
    EXPECT_FALSE(frame.showView(QStringLiteral("contabilidad")));
}

}  // namespace
