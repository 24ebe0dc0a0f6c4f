// The reports view against the demo server: a sale charged at this till shows
// up in today's report (till channel, its payment, its article); the 30 days
// have negative days, so the chart draws its zero line; the Algerian store
// has no purchase costs; only the last period's answer is kept; offline the
// last answer stays, and without one only the notice; a person without the
// reports right is refused by the server. Set QUELVO_SCREENSHOTS to a folder
// to keep pictures.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>

#include "backoffice/reports/reports.h"
#include "backoffice/reports/rows_model.h"
#include "demo_backoffice.h"
#include "engine/backoffice_link.h"
#include "engine/charging_service.h"
#include "i18n/i18n.h"
#include "screenshot.h"
#include "selling/cart.h"
#include "selling/money.h"
#include "text_room.h"
#include "ui/backoffice/bar_chart.h"
#include "ui/backoffice/reports/reports_view.h"
#include "ui/frame/till_frame.h"

namespace {

class ReportsViewTest : public ::testing::Test, public test::DemoBackoffice {
protected:
    ReportsViewTest() : test::DemoBackoffice(QStringLiteral("both")) {}

    // Charges a cash sale of `quantity` units of the first plain article the
    // server's search finds; gives the amount charged.
    double sellAtTheTill(Engine& e, const std::string& registerId, int quantity, bool offline = false) {
        if (offline) e.patch([](EngineState& s) { s.online = true; });  // the article is found online
        const Json found = test::runTask(e.api().search(registerId, "a", 30));
        if (offline) e.patch([](EngineState& s) { s.online = false; });
        const Json& items = found.is_array() ? found : found.value("items", Json::array());
        selling::Cart cart;
        for (const Json& item : items) {
            if (selling::serialOf(item) || !selling::itemPrice(item)) continue;
            const selling::AddResult added = selling::addToCart(cart, item);
            if (added.error || added.lines.empty()) continue;
            cart = selling::setLineQuantity(added.lines, added.lines.back().key, quantity);
            break;
        }
        EXPECT_FALSE(cart.empty());
        selling::PayEntry entry;
        entry.mode = "cash";
        const selling::PaymentPlan plan = selling::paymentPlan(cart, entry, false);
        const selling::ChargeResult result =
            test::runTask(e.charging().charge(cart, plan, std::nullopt, std::nullopt, std::nullopt));
        EXPECT_EQ(result.offline, offline);
        return result.amount_due;
    }

    static bool answered(const ReportsView& view, const QString& from) {
        return view.report().is_object() && view.report().value("from", std::string()) == from.toStdString();
    }
};

TEST_F(ReportsViewTest, SalesAtThisTillShowInTodaysReport) {
    Engine& e = start();
    // One sale online, one offline that the outbox sends when the connection is back.
    double charged = sellAtTheTill(e, "reg_es_1", 1);
    e.patch([](EngineState& s) { s.online = false; });
    charged += sellAtTheTill(e, "reg_es_1", 1, true);
    e.patch([](EngineState& s) { s.online = true; });
    test::runTask(e.outbox().syncNow());
    ASSERT_TRUE(test::waitUntil([&] { return e.state().unsent == 0; })) << e.state().unsent;
    EngineLink link(e);
    ReportsView view(e, link);
    view.resize(theme::kWindowWidth, theme::kWindowHeight);
    view.show();
    const QString today = e.now().toLocalTime().date().toString(Qt::ISODate);
    view.choosePeriod(QStringLiteral("today"));
    ASSERT_TRUE(test::waitUntil([&] { return answered(view, today); }))
        << view.report().dump() << test::shownText(view, "reportError").toStdString();
    const Json& report = view.report();
    EXPECT_EQ(selling::toCents(report["summary"]["pos"]["net_sales"].get<double>()), selling::toCents(charged));
    EXPECT_EQ(report["summary"]["pos"]["orders"], 2);
    EXPECT_EQ(test::shownText(view, "reportNetSales"), i18n::leftToRightRun(selling::formatMoney(charged, "eur")));
    EXPECT_EQ(test::shownText(view, "reportAverageNote"), i18n::t("rep.no_returns"));
    auto* methods = test::child<QTableView>(view, "reportMethods");
    ASSERT_EQ(methods->model()->rowCount(), 1);  // both in cash
    EXPECT_EQ(methods->model()->index(0, 0).data().toString(), i18n::t("rep.m.cash"));
    auto* products = test::child<QTableView>(view, "reportProductRows");
    ASSERT_EQ(products->model()->rowCount(), 1);
    EXPECT_EQ(products->model()->index(0, 2).data().toString(), "2");  // the same article twice
    auto* chart = test::child<bo::BarChart>(view, "reportChart");
    ASSERT_EQ(chart->drawing().columns.size(), 1u);
    ASSERT_EQ(chart->drawing().columns[0].blocks.size(), 1u);  // the till's block only
    EXPECT_EQ(chart->drawing().columns[0].blocks[0].colour, "paid");

    QSignalSpy panel(&view, &ReportsView::panelRequested);
    test::child<QPushButton>(view, "reportPanel")->click();
    ASSERT_EQ(panel.count(), 1);
    EXPECT_EQ(panel.at(0).at(0).toString(), "informes");
}

TEST_F(ReportsViewTest, ThirtyDaysWithReturnsDrawTheZeroLineAndOnlyTheLastChoiceIsShown) {
    Engine& e = start();
    EngineLink link(e);
    ReportsView view(e, link);
    view.resize(theme::kWindowWidth, theme::kWindowHeight);
    view.show();
    const QDate today = e.now().toLocalTime().date();
    // Quick changes: the answers of "7d" and "year" are dropped, "30d" stays.
    view.choosePeriod(QStringLiteral("7d"));
    view.choosePeriod(QStringLiteral("year"));
    view.choosePeriod(QStringLiteral("30d"));
    const QString from = reports::periodOf(QStringLiteral("30d"), today).from;
    ASSERT_TRUE(test::waitUntil([&] { return answered(view, from); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.report().value("from", std::string()), from.toStdString());
    EXPECT_EQ(test::child<QComboBox>(view, "reportPeriod")->currentData().toString(), "30d");

    auto* chart = test::child<bo::BarChart>(view, "reportChart");
    ASSERT_EQ(chart->drawing().columns.size(), 30u);
    bool negative = false;
    for (const Json& day : view.report()["days"]) negative = negative || day["total"].get<double>() < 0;
    EXPECT_TRUE(negative) << "the seeded month has a day with more returns than sales";
    const reports::DayChart layout = reports::dayChart(view.report()["days"], "es", "eur");
    EXPECT_TRUE(layout.zeroLine);
    int labelled = 0;
    for (const bo::ChartColumn& column : chart->drawing().columns) labelled += column.label.isEmpty() ? 0 : 1;
    EXPECT_EQ(labelled, 8);  // every 4th of 30 days
    EXPECT_FALSE(test::shownText(view, "reportMargin").isEmpty());
    EXPECT_NE(test::shownText(view, "reportMargin"), "—");
    auto* channels = test::child<QTableView>(view, "reportChannels");
    EXPECT_EQ(channels->model()->rowCount(), 3);

    test::inEveryScreen([&](const QString& lang, const QSize& size) {
        view.resize(size);
        // Every text is read whole, the period chosen included, after the language changed.
        EXPECT_EQ(test::textRoomFaults(view).join('\n'), QString());
        test::screenshot(view, "reports-" + lang + "-" + QString::number(size.width()));
        // The whole page, tables and best sellers below the chart included.
        test::screenshot(*test::child<QWidget>(view, "reportContent"),
                         "reports-page-" + lang + "-" + QString::number(size.width()));
        // The page scrolls, not the tables: each shows its header and every
        // row whole, also when another language gave the same rows new titles.
        QCoreApplication::processEvents();
        for (const char* name : {"reportChannels", "reportMethods", "reportProductRows"}) {
            auto* table = test::child<QTableView>(view, name);
            if (!table->isVisibleTo(&view)) continue;
            EXPECT_GT(table->model()->rowCount(), 0) << name;
            EXPECT_EQ(table->verticalScrollBar()->maximum(), 0) << name << " " << lang.toStdString();
        }
    });
    ui::applyLanguage(QStringLiteral("es"));

    // Offline: the last answer stays; the panel link is disabled.
    e.patch([](EngineState& s) { s.online = false; });
    EXPECT_TRUE(view.report().is_object());
    EXPECT_FALSE(test::child<QLabel>(view, "reportOffline")->isVisibleTo(&view));
    EXPECT_TRUE(chart->isVisibleTo(&view));
    EXPECT_FALSE(test::child<QPushButton>(view, "reportPanel")->isEnabled());
}

TEST_F(ReportsViewTest, TheAlgerianStoreHasNoPurchaseCosts) {
    Engine& e = start("duena@demo.quelvo.test", "Demo-duena-2026", "sel_dz_alger", "reg_dz_1");
    EngineLink link(e);
    ReportsView view(e, link);
    view.resize(theme::kSmallestWidth, theme::kSmallestHeight);
    view.show();
    ASSERT_TRUE(test::waitUntil([&] { return view.report().is_object(); }));
    EXPECT_EQ(test::shownText(view, "reportMargin"), i18n::leftToRightRun("—"));
    EXPECT_EQ(test::shownText(view, "reportMarginNote"), i18n::t("rep.margin_no_costs"));
    EXPECT_TRUE(test::shownText(view, "reportNetSales").contains(" DA"));
    test::screenshot(view, "reports-dz-es-1024");
}

TEST_F(ReportsViewTest, OfflineWithoutAnAnswerOnlyTheNotice) {
    Engine& e = start();
    e.patch([](EngineState& s) { s.online = false; });
    EngineLink link(e);
    ReportsView view(e, link);
    view.resize(theme::kSmallestWidth, theme::kSmallestHeight);
    view.show();
    EXPECT_TRUE(test::child<QLabel>(view, "reportOffline")->isVisibleTo(&view));
    EXPECT_EQ(test::shownText(view, "reportOffline"), i18n::t("rep.offline"));
    EXPECT_FALSE(test::child<QWidget>(view, "reportChart")->isVisibleTo(&view));
    EXPECT_FALSE(test::child<QWidget>(view, "reportTables")->isVisibleTo(&view));
    EXPECT_EQ(test::shownText(view, "reportNetSales"), i18n::leftToRightRun("—"));
    view.choosePeriod(QStringLiteral("7d"));
    EXPECT_TRUE(view.report().is_null());
}

TEST_F(ReportsViewTest, APersonWithoutTheReportsRightIsRefused) {
    Engine& e = start("caja.madrid@demo.quelvo.test", "Demo-caja-2026");
    EngineLink link(e);
    ReportsView view(e, link);
    view.show();
    ASSERT_TRUE(test::waitUntil([&] { return !test::shownText(view, "reportError").isEmpty(); }));
    EXPECT_TRUE(view.report().is_null());
}

TEST_F(ReportsViewTest, TheRailOffersReportsOnlyWithTheirRight) {
    Engine& e = start();
    TillFrame frame(e);
    frame.resize(theme::kSmallestWidth, theme::kSmallestHeight);
    frame.show();
    ASSERT_TRUE(test::waitUntil([&] { return frame.railContext().rights.known(); }));
    auto* rail = test::child<QToolButton>(frame, "rail_informes");
    ASSERT_TRUE(rail->isVisibleTo(&frame));
    rail->click();
    auto& view = *test::child<ReportsView>(frame, "view_informes");
    ASSERT_TRUE(view.isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return view.report().is_object(); }));
    QSignalSpy panel(&frame, &TillFrame::panelRequested);
    test::child<QPushButton>(view, "reportPanel")->click();
    ASSERT_EQ(panel.count(), 1);
    EXPECT_EQ(panel.at(0).at(0).toString(), "informes");
    test::screenshot(frame, "reports-frame-es-1024");
}

TEST_F(ReportsViewTest, TheCashierHasNoReportsInTheRail) {
    Engine& e = start("caja.madrid@demo.quelvo.test", "Demo-caja-2026");
    TillFrame frame(e);
    frame.show();
    ASSERT_TRUE(test::waitUntil([&] { return frame.railContext().rights.known(); }));
    EXPECT_FALSE(test::child<QToolButton>(frame, "rail_informes")->isVisibleTo(&frame));
    EXPECT_FALSE(frame.showView(QStringLiteral("informes")));
}

}  // namespace
