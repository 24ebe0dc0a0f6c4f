// The treasury against the demo server: the forecast's figures, warnings,
// chart and upcoming items, the estimates switch, balances set by a test
// (all negative, a week of 0), the bank tab with its account cards, filters,
// "more" and the delayed search, the rights that shape the view, and offline.
// Set QUELVO_SCREENSHOTS to a folder to keep pictures.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHelpEvent>
#include <QToolTip>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "backoffice/treasury/treasury.h"
#include "demo_backoffice.h"
#include "engine/backoffice_link.h"
#include "i18n/i18n.h"
#include "screenshot.h"
#include "selling/money.h"
#include "text_room.h"
#include "ui/backoffice/bar_chart.h"
#include "ui/backoffice/treasury/bank_tab.h"
#include "ui/backoffice/treasury/treasury_view.h"
#include "ui/frame/till_frame.h"

namespace {

// The levels a test names are all that the member gets, since is_owner is false. A level left out
// counts as a missing right, which the test without "compras" makes use of.
OperatorRights rightsWith(Json levels) {
    return OperatorRights::fromMember(Json{{"member_id", "m"}, {"levels", std::move(levels)}, {"is_owner", false}});
}

// Enough for both tabs. "edit" on "banco" also gives the panel button its text about reconciling,
// where "view" gives the plain one.
const OperatorRights kEverything = rightsWith(
    {{"banco", "edit"}, {"facturas", "view"}, {"compras", "view"}});

// The tests reach the demo server in two ways: through the engine as the till does, and through
// server.call and server.setFaults to prepare what it will answer.
class TreasuryViewTest : public ::testing::Test, public test::DemoBackoffice {
protected:
    TreasuryViewTest() : test::DemoBackoffice(QStringLiteral("both")) {}

    // Changes what the server will answer from now on. A view keeps the forecast it has, so this
    // must come before the view is shown or before something makes it load again. The ASSERT needs
    // a void function and leaves only this helper.
    void setBalances(const Json& balances, const std::string& seller = "sel_es_madrid") {
        ASSERT_EQ(server.call("POST", QStringLiteral("/__admin/treasury"),
                              Json{{"seller_id", seller}, {"balances", balances}}).status, 200);
    }
};

// Counts hidden parents up to the view too, so a widget in the tab that is not chosen gives false.
bool visible(const QWidget& view, const char* name) {
    return test::child<QWidget>(view, name)->isVisibleTo(&view);
}

TEST_F(TreasuryViewTest, TheForecastItsFiguresWarningsChartAndEstimates) {
    Engine& e = start();
    EngineLink link(e);
    TreasuryView view(e, link);
    view.setRights(kEverything);
    view.resize(1366, 800);
    view.show();
    // Both conditions are needed: the forecast stays null until the first answer, and a reload can
    // run while an earlier forecast is still held.
    ASSERT_TRUE(test::waitUntil([&] { return view.forecast().is_object() && !view.forecastLoading(); }));
    const Json& f = view.forecast();
    const treasury::Figures figures = treasury::figures(f);
    EXPECT_EQ(test::shownText(view, "treasInflowsValue"), i18n::leftToRightRun(selling::formatMoney(figures.inflows, "eur")));
    // The figure's sign is turned before it is formatted, because the card shows it that way
    // round.
    EXPECT_EQ(test::shownText(view, "treasOutflowsValue"), i18n::leftToRightRun(selling::formatMoney(-figures.outflows, "eur")));
    EXPECT_EQ(test::shownText(view, "treasTodayNote"),
              i18n::t("treas.as_of", {{"date", treasury::shortDate(figures.statementDate, "es")}}));
    // The seeded forecast goes under zero for some weeks and comes back.
    ASSERT_TRUE(f["first_negative_week"].is_string());
    EXPECT_EQ(test::shownText(view, "treasNegative"),
              i18n::t("treas.negative", {{"date", treasury::shortDate(QString::fromStdString(f["first_negative_week"].get<std::string>()), "es")}}));
    EXPECT_TRUE(visible(view, "treasOverdue"));
    const treasury::Chart& chart = view.weeks();
    ASSERT_EQ(chart.bars.size(), 13u);
    const auto negatives = std::count_if(chart.bars.begin(), chart.bars.end(), [](const auto& b) { return b.negative; });
    // Together with the next line this asks for 1 to 12 negative weeks of the 13, so the seeded
    // forecast has weeks on both sides of zero.
    EXPECT_GT(negatives, 0);
    EXPECT_LT(negatives, 13);
    EXPECT_TRUE(visible(view, "treasEstimatesNote"));
    // Kept as a number, because the model is filled again when the estimates are switched off.
    const int withEstimates = view.upcoming()->rowCount();
    EXPECT_GT(withEstimates, 13);
    EXPECT_TRUE(visible(view, "treasTabs"));

    QSignalSpy panel(&view, &TreasuryView::panelRequested);
    auto* button = test::child<QPushButton>(view, "treasPanel");
    EXPECT_EQ(button->text(), i18n::t("treas.reconcile_panel"));
    button->click();
    ASSERT_EQ(panel.count(), 1);
    EXPECT_EQ(panel.at(0).at(0).toString(), "bank");

    // Without the usual sales and purchases: reloaded, fewer items, no note.
    test::child<QCheckBox>(view, "treasEstimates")->click();
    // The forecast is already there, so the wait is on the loading alone. That works because the
    // click marks the view as loading before it returns; otherwise the wait would end at once on
    // the old forecast.
    ASSERT_TRUE(test::waitUntil([&] { return !view.forecastLoading(); }));
    EXPECT_TRUE(view.forecast()["history"].is_null());
    // The 12 that remain are the items that do not come from estimates. Before, there were more
    // than 13.
    EXPECT_EQ(view.upcoming()->rowCount(), 12);
    EXPECT_FALSE(visible(view, "treasEstimatesNote"));

    // Offline: what was loaded stays, the panel link waits for the connection.
    e.patch([](EngineState& s) { s.online = false; });
    // Nothing waits after the patch, so the view reacts within it. Unlike the people in the team
    // view, a forecast already loaded stays readable offline.
    EXPECT_TRUE(visible(view, "treasForecastBody"));
    EXPECT_FALSE(visible(view, "treasOffline"));
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(TreasuryViewTest, AllNegativeWeeksAndAWeekOfZero) {
    Engine& e = start();
    EngineLink link(e);
    TreasuryView view(e, link);
    view.setRights(kEverything);
    view.resize(1024, 640);
    // Set before show(), so the first forecast the view loads already has these thirteen weeks.
    // The lowest is the second, with -300.
    setBalances({-100, -300, -50, -200, -10, -20, -30, -40, -60, -70, -80, -90, -120});
    view.show();
    ASSERT_TRUE(test::waitUntil([&] { return view.forecast().is_object() && !view.forecastLoading(); }));
    const treasury::Chart& chart = view.weeks();
    ASSERT_EQ(chart.bars.size(), 13u);
    // No week is above zero, so the zero line lies at the top of the chart and the bars hang down
    // from it.
    EXPECT_DOUBLE_EQ(chart.zeroY, 0);
    for (const auto& bar : chart.bars) EXPECT_TRUE(bar.negative);
    // The chart is 180 units high and runs from 0 down to -300, so the bar of -300 takes the full
    // height.
    EXPECT_NEAR(chart.bars[1].rect.height(), 180, 1e-9);  // the lowest week fills the chart
    EXPECT_EQ(test::shownText(view, "treasNoUpcoming"), i18n::t("treas.no_upcoming"));
    // Drawn into the widget: the lowest bar reaches the plot's bottom.
    bo::BarChart& widget = *view.chart();
    const QRectF plot = bo::BarChart::plotOf(widget.size());
    // Follows the same bar through the conversion to pixels: its bottom must meet the bottom of
    // the plot, neither short of it nor past it.
    EXPECT_NEAR(bo::BarChart::toPixels(chart.bars[1].rect, widget.drawing().units, widget.size()).bottom(),
                plot.bottom(), 1e-6);
    ASSERT_EQ(widget.drawing().columns.size(), 13u);
    EXPECT_EQ(widget.drawing().columns[1].blocks.at(0).colour, "error");
    // The mark is on the first negative week and not on the lowest one, though both are below
    // zero.
    EXPECT_TRUE(widget.drawing().columns[0].marked);
    EXPECT_FALSE(widget.drawing().columns[1].marked);
    // Each week's figures are the tooltip of its slot.
    const QPoint second(widget.width() * 3 / 26, widget.height() / 4);  // in the 2nd of 13 slots
    QHelpEvent help(QEvent::ToolTip, second, widget.mapToGlobal(second));
    // sendEvent delivers the event before it returns, so the tooltip can be read on the next line
    // without hovering or waiting.
    QApplication::sendEvent(&widget, &help);
    EXPECT_EQ(QToolTip::text(), chart.bars[1].tooltip);
    EXPECT_TRUE(chart.bars[1].tooltip.contains(selling::formatMoney(-300, "eur")));
    test::screenshot(view, "treasury-negative-es-1024");

    // The view does not notice the new balances by itself. The click on the estimates makes it ask
    // again.
    setBalances({50, 0, -50});
    test::child<QCheckBox>(view, "treasEstimates")->click();
    // The number of bars is part of the wait, so the thirteen weeks loaded before cannot satisfy
    // it.
    ASSERT_TRUE(test::waitUntil([&] { return !view.forecastLoading() && view.weeks().bars.size() == 3; }));
    const treasury::Chart& three = view.weeks();
    // The values run from 50 to -50 over 180 units, so zero lies 50/100 of the way down, at 90.
    EXPECT_DOUBLE_EQ(three.zeroY, 90);
    // A balance of 0 would have no height at all. The bar keeps half a unit, so the week can still
    // be seen.
    EXPECT_NEAR(three.bars[1].rect.height(), 0.5, 1e-9);
    // Exactly zero is not below zero, so it is not drawn as a negative week.
    EXPECT_FALSE(three.bars[1].negative);
}

TEST_F(TreasuryViewTest, TheBankTabCardsFiltersMoreAndTheDelayedSearch) {
    Engine& e = start();
    EngineLink link(e);
    TreasuryView view(e, link);
    view.setRights(kEverything);
    view.resize(1366, 800);
    view.show();
    test::child<QPushButton>(view, "treasTabBank")->click();
    BankTab& bank = *view.bank();
    // Accounts and lines come in separate answers, so the wait covers both.
    ASSERT_TRUE(test::waitUntil([&] { return bank.accounts().is_array() && bank.count() > 0 && !bank.loadingLines(); }));
    // count() is the number of lines that match on the server, while the model holds the ones
    // fetched so far: 50 of 300 after the first page.
    EXPECT_EQ(bank.count(), 300);
    EXPECT_EQ(bank.lines()->rowCount(), 50);
    EXPECT_EQ(test::shownText(view, "treasAccount_bank_es_1Note"),
              "•••• 1332 · " + i18n::t("treas.unmatched", {{"n", "43"}}));
    // An account without a known balance shows a dash, which keeps it apart from a balance of 0.
    EXPECT_EQ(test::shownText(view, "treasAccount_bank_es_2Value"), i18n::leftToRightRun("—"));

    // The main account's income: 120 lines, 50 at a time.
    qobject_cast<QAbstractButton*>(test::child<QWidget>(view, "treasAccount_bank_es_1"))->click();
    auto* direction = test::child<QComboBox>(view, "treasDirection");
    direction->setCurrentIndex(1);
    // setCurrentIndex does not send activated, so the signal a user's choice would send is emitted
    // by hand.
    emit direction->activated(1);
    // Choosing the account and then the direction sends two requests. The wait for 120 ends when
    // the answer for both filters together is in.
    ASSERT_TRUE(test::waitUntil([&] { return !bank.loadingLines() && bank.count() == 120; }));
    EXPECT_EQ(bank.filter().accountId, "bank_es_1");
    auto* more = test::child<QPushButton>(view, "treasMore");
    // 120 lines match and 50 are loaded, so 70 remain.
    EXPECT_EQ(more->text(), i18n::t("messages.more", {{"n", "70"}}));
    more->click();
    ASSERT_TRUE(test::waitUntil([&] { return !bank.loadingLines() && bank.lines()->rowCount() == 100; }));
    more->click();
    // The last page brings the 20 that were left after 100, and its rows are added to the earlier
    // ones.
    ASSERT_TRUE(test::waitUntil([&] { return !bank.loadingLines() && bank.lines()->rowCount() == 120; }));
    // Everything is loaded, so there is nothing more to offer.
    EXPECT_FALSE(more->isVisibleTo(&view));
    // With the income filter on, no line of any of the three pages may be a payment.
    for (int row = 0; row < 120; ++row) ASSERT_FALSE(bank.lines()->index(row, 0).data(treasury::BankLinesModel::NegativeRole).toBool());
    test::screenshot(view, "treasury-bank-es-1366");

    // Typing quickly sends one request, after the last key.
    const int before = bank.linesRequests();
    QTest::keyClicks(test::child<QLineEdit>(view, "treasSearch"), "Hostal");
    // The keys are sent without a pause and no request may have gone out yet: the search waits for
    // the typing to stop.
    EXPECT_EQ(bank.linesRequests(), before);
    ASSERT_TRUE(test::waitUntil([&] { return bank.filter().q == "Hostal" && !bank.loadingLines(); }));
    // Six keys make one request. Without the delay there would be one for each key.
    EXPECT_EQ(bank.linesRequests(), before + 1);
    // The search works together with the account and direction already chosen, so these 40 are
    // among the 120.
    EXPECT_EQ(bank.count(), 40);
    EXPECT_EQ(bank.lines()->index(0, treasury::BankLinesModel::Concept).data().toString(), "Hostal Las Flores");

    // Pressing the chosen account again shows every account, the account named on each line.
    qobject_cast<QAbstractButton*>(test::child<QWidget>(view, "treasAccount_bank_es_1"))->click();
    // An empty account id stands for every account. The same card both sets the filter and clears
    // it.
    ASSERT_TRUE(test::waitUntil([&] { return !bank.loadingLines() && bank.filter().accountId.isEmpty(); }));
    EXPECT_TRUE(bank.lines()->index(0, 0).data(treasury::BankLinesModel::DetailRole).toString().contains("Cuenta"));
}

TEST_F(TreasuryViewTest, RightsShapeTheViewAndOfflineShowsOnlyTheNotice) {
    Engine& e = start();
    // A store without bank accounts (seen once the connection is back).
    ASSERT_EQ(server.call("POST", QStringLiteral("/__admin/treasury"), Json{{"seller_id", "sel_es_madrid"}, {"empty_bank", true}}).status, 200);
    EngineLink link(e);
    // Offline before the view exists, so it has nothing loaded to fall back on and must show the
    // notice.
    e.patch([](EngineState& s) { s.online = false; });
    TreasuryView view(e, link);
    view.setRights(rightsWith({{"banco", "view"}, {"facturas", "view"}}));
    view.resize(1024, 640);
    view.show();
    // Without purchases there is no forecast: only the bank, without tabs.
    EXPECT_FALSE(visible(view, "treasTabs"));
    EXPECT_TRUE(visible(view, "treasBank"));
    EXPECT_EQ(test::child<QPushButton>(view, "treasPanel")->text(), i18n::t("treas.open_panel"));
    // Opening the panel needs the connection, whatever the rights are.
    EXPECT_FALSE(test::child<QPushButton>(view, "treasPanel")->isEnabled());
    EXPECT_EQ(test::shownText(view, "treasBankOffline"), i18n::t("treas.offline"));
    EXPECT_FALSE(visible(view, "treasBankBody"));
    EXPECT_TRUE(view.forecast().is_null());

    // Someone who may reconcile, back online.
    view.setRights(rightsWith({{"banco", "edit"}}));
    e.patch([](EngineState& s) { s.online = true; });
    // An empty array means that the accounts were read and there are none, while null means that
    // they have not been read.
    ASSERT_TRUE(test::waitUntil([&] { return view.bank()->accounts().is_array(); }));
    EXPECT_EQ(test::shownText(view, "treasNoAccountsText"), i18n::t("treas.no_accounts_long"));
    QSignalSpy panel(&view, &TreasuryView::panelRequested);
    // Adding an account is done in the panel, so this button sends the same request for "bank" as
    // the panel button does.
    test::child<QPushButton>(view, "treasAddAccount")->click();
    ASSERT_EQ(panel.count(), 1);
    EXPECT_EQ(panel.at(0).at(0).toString(), "bank");
    // The lines have their own loading, and the note about having none is checked once that is
    // over.
    ASSERT_TRUE(test::waitUntil([&] { return !view.bank()->loadingLines(); }));
    EXPECT_EQ(test::shownText(view, "treasLinesNote"), i18n::t("treas.no_lines"));
}

TEST_F(TreasuryViewTest, AFailedForecastShowsItsErrorAndAnOverTakenLinesAnswerIsDropped) {
    Engine& e = start();
    EngineLink link(e);
    // One fault for one request: the first forecast fails with 503 and the next one is answered
    // normally. It is set before the view is shown, so that the view's first request meets it.
    server.setFaults(Json::array({{{"path", "/vendor/tesoreria"}, {"status", 503}, {"times", 1}}}));
    TreasuryView view(e, link);
    view.setRights(kEverything);
    view.resize(1024, 640);
    view.show();
    ASSERT_TRUE(test::waitUntil([&] { return !test::shownText(view, "treasError").isEmpty(); }));
    // A failed load leaves the forecast null, and the card shows a dash instead of a balance of 0.
    EXPECT_TRUE(view.forecast().is_null());
    EXPECT_EQ(test::shownText(view, "treasTodayValue"), "—");
    // Asked again (the estimates switched), the forecast comes and the error goes.
    test::child<QCheckBox>(view, "treasEstimates")->click();
    ASSERT_TRUE(test::waitUntil([&] { return view.forecast().is_object() && !view.forecastLoading(); }));
    // The error must go when a forecast arrives, or it would stand beside good figures.
    EXPECT_TRUE(test::shownText(view, "treasError").isEmpty());

    // A slow answer for the "income" lines arrives after the "payments" ones: it is dropped.
    BankTab& bank = *view.bank();
    // The first lines must have arrived before the delay is set. A request still on its way could
    // use up the single delay meant for the income lines.
    ASSERT_TRUE(test::waitUntil([&] { return bank.count() > 0 && !bank.loadingLines(); }));
    server.setFaults(Json::array({{{"path", "/vendor/bank-lines"}, {"delay_ms", 400}, {"times", 1}}}));
    auto* direction = test::child<QComboBox>(view, "treasDirection");
    direction->setCurrentIndex(1);
    // This request takes the one delay of 400 ms.
    emit direction->activated(1);
    direction->setCurrentIndex(2);
    // Sent at once, without waiting for the first. It is not delayed, so its answer can come in
    // before the older one.
    emit direction->activated(2);
    // Loading ends with the answer to the newest request, even if the older one is still on its
    // way.
    ASSERT_TRUE(test::waitUntil([&] { return !bank.loadingLines(); }));
    EXPECT_EQ(bank.filter().direction, "out");
    // The overtaken answer arrives too, and changes nothing.
    ASSERT_TRUE(test::waitUntil([&] { return bank.linesAnswers() == bank.linesRequests(); }));
    ASSERT_GT(bank.lines()->rowCount(), 0);
    // Every row is a payment. One income line here would mean that the late answer had replaced
    // the list.
    for (int row = 0; row < bank.lines()->rowCount(); ++row)
        ASSERT_TRUE(bank.lines()->index(row, 0).data(treasury::BankLinesModel::NegativeRole).toBool()) << row;
}

TEST_F(TreasuryViewTest, Screens) {
    Engine& e = start();
    test::inEveryScreen([&](const QString& lang, const QSize& size) {
        TillFrame frame(e);
        frame.resize(size);
        frame.show();
        // The rights come through the frame and not from setRights, and the view can be shown once
        // they are known.
        ASSERT_TRUE(test::waitUntil([&] { return frame.railContext().rights.known(); }));
        ASSERT_TRUE(frame.showView(QStringLiteral("tesoreria")));
        auto& view = *test::child<TreasuryView>(frame, "view_tesoreria");
        ASSERT_TRUE(test::waitUntil([&] { return view.forecast().is_object() && !view.forecastLoading(); }));
        // Lets the pending layout run first, since the room for the texts is measured on the real
        // sizes of the widgets.
        QCoreApplication::processEvents();
        // The faults are joined into one text, so a failure prints each of them on its own line.
        // An empty text means that none were found.
        EXPECT_EQ(test::textRoomFaults(view).join('\n'), QString());
        test::screenshot(frame, QStringLiteral("treasury-%1-%2").arg(lang).arg(size.width()));
        test::child<QPushButton>(view, "treasTabBank")->click();
        // Both conditions again: the lines must be there, and none still loading, before the texts
        // are measured and the picture is taken.
        ASSERT_TRUE(test::waitUntil([&] { return view.bank()->count() > 0 && !view.bank()->loadingLines(); }));
        QCoreApplication::processEvents();
        // Every text is read whole, the search's hint beside the two choices included.
        EXPECT_EQ(test::textRoomFaults(view).join('\n'), QString());
        test::screenshot(frame, QStringLiteral("treasury-bank-%1-%2").arg(lang).arg(size.width()));
    });
}

}  // namespace
