// The home view against the demo server: with the reports right the week's
// chart and the day's figures, without it the shift's; the to-do list's
// shortcuts open their views; offline no report and the offline pill.
// Set QUELVO_SCREENSHOTS to a folder to keep pictures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "backoffice/home/home_loader.h"
#include "backoffice/orders/order_watcher.h"
#include "demo_backoffice.h"
#include "engine/engine.h"
#include "fake_store.h"
#include "find_widget.h"
#include "i18n/i18n.h"
#include "run_task.h"
#include "screenshot.h"
#include "text_room.h"
#include "ui/backoffice/home/home_view.h"
#include "ui/backoffice/bar_chart.h"
#include "ui/frame/till_frame.h"
#include "ui/kit/language.h"
#include "ui/kit/theme.h"

namespace {

// Checks the home view inside a whole till frame, once signed in with the default account and once
// with one that has no reports. The report comes from the view's own loader and the orders from
// the frame's watcher; they arrive independently, so the tests that read both wait for both. Going
// offline or lacking reports leaves the loader's days null, and the sales card then falls back to
// the shift.
class HomeViewTest : public ::testing::Test, public test::DemoBackoffice {};

TEST_F(HomeViewTest, TheOwnerSeesTheWeekTheDayAndWhatIsWaiting) {
    Engine& e = start();
    TillFrame frame(e);
    frame.resize(1366, 800);
    frame.show();
    auto& view = *test::child<HomeView>(frame, "view_inicio");
    ASSERT_TRUE(test::waitUntil([&] { return view.loader().days().is_array(); }));
    // The watcher holds ten orders while the card further down shows 7, so the card's figure is
    // not simply the size of this list.
    ASSERT_TRUE(test::waitUntil([&] { return frame.orderWatcher().orders().size() == 10; }));
    auto* chart = test::child<bo::BarChart>(view, "homeWeekChart");
    EXPECT_TRUE(chart->isVisibleTo(&view));
    const bo::ChartDrawing& week = chart->drawing();
    ASSERT_EQ(week.columns.size(), 7u);
    // The columns run from the oldest day to today, so the last is the marked one in full colour
    // and the first has the faded one.
    EXPECT_TRUE(week.columns.back().marked);  // today
    EXPECT_EQ(week.columns.back().blocks.at(0).colour, "accent");
    EXPECT_EQ(week.columns.front().blocks.at(0).colour, "accentFaded");
    EXPECT_EQ(test::shownText(view, "homeCardSalesCaption"), i18n::t("home.sales_today"));
    EXPECT_EQ(test::shownText(view, "homeCardOrdersValue"), "7");
    EXPECT_TRUE(test::shownText(view, "pageSubtitle").contains(i18n::t("home.sum_orders", {{"n", "7"}})));
    EXPECT_TRUE(test::child<QPushButton>(view, "homeNewSale")->isVisibleTo(&view));
    // The painted bars: every one at least a pixel high, standing on the plot's bottom.
    const QRectF plot = bo::BarChart::plotOf(chart->size());
    for (const bo::ChartColumn& column : week.columns) {
        ASSERT_EQ(column.blocks.size(), 1u);
        const QRectF r = bo::BarChart::toPixels(column.blocks[0].rect, week.units, chart->size());
        // A day with tiny sales would round away to nothing, so a bar keeps at least one pixel;
        // its foot is compared with a small tolerance because the positions are floating-point.
        EXPECT_GE(r.height(), 1);
        EXPECT_NEAR(r.bottom(), plot.bottom(), 1e-6);
    }
    test::screenshot(frame, "home-es-1366");

    // The first to-do line opens the orders.
    QTest::mouseClick(test::child<QPushButton>(view, "homeTodo_0"), Qt::LeftButton);
    EXPECT_EQ(frame.currentView(), "pedidos");
    // The click on the to-do line left the home view, so it is shown again before its orders card
    // can be clicked.
    ASSERT_TRUE(frame.showView("inicio"));
    QTest::mouseClick(test::child<QAbstractButton>(view, "homeCardOrders"), Qt::LeftButton);
    EXPECT_EQ(frame.currentView(), "pedidos");

    // Offline: no report, the offline pill.
    e.patch([](EngineState& s) { s.online = false; });
    // Read straight after the state changes, with no wait: the loaded days must be dropped at
    // once, not kept as old figures.
    EXPECT_TRUE(view.loader().days().is_null());
    EXPECT_EQ(test::shownText(view, "homeConnection"), i18n::t("offline"));
    EXPECT_EQ(test::shownText(view, "homeCardSalesCaption"), i18n::t("home.sales_shift"));
}

TEST_F(HomeViewTest, WithoutReportsTheShiftAndTheUnsentSales) {
    Engine& e = start("caja.madrid@demo.quelvo.test", "Demo-caja-2026");
    TillFrame frame(e);
    frame.resize(1024, 640);
    frame.show();
    auto& view = *test::child<HomeView>(frame, "view_inicio");
    // Days are null before anything has loaded as well, so the check below means something only
    // once the rights are known.
    ASSERT_TRUE(test::waitUntil([&] { return frame.railContext().rights.known(); }));
    EXPECT_TRUE(view.loader().days().is_null());
    EXPECT_EQ(test::shownText(view, "homeCardSalesCaption"), i18n::t("home.sales_shift"));
    EXPECT_EQ(test::shownText(view, "homeCardCountCaption"), i18n::t("home.tickets"));
    EXPECT_TRUE(test::child<QWidget>(view, "homeShift")->isVisibleTo(&view));
    // The card still exists and is found by name; without the right it is hidden, not left out.
    EXPECT_FALSE(test::child<QWidget>(view, "homeCardOrders")->isVisibleTo(&view));
    EXPECT_EQ(test::shownText(view, "homeCardUnsentCaption"), i18n::t("home.unsent"));
    test::screenshot(frame, "home-noreports-es-1024");
}

TEST_F(HomeViewTest, Screens) {
    Engine& e = start();
    test::inEveryScreen([&](const QString& lang, const QSize& size) {
        TillFrame frame(e);
        frame.resize(size);
        frame.show();
        auto& view = *test::child<HomeView>(frame, "view_inicio");
        ASSERT_TRUE(test::waitUntil([&] { return view.loader().days().is_array(); }));
        ASSERT_TRUE(test::waitUntil([&] { return frame.orderWatcher().orders().size() == 10; }));
        QCoreApplication::processEvents();
        // Here the whole view is searched for texts without enough room, after the events above
        // have let the layout settle at this size.
        EXPECT_EQ(test::textRoomFaults(view).join('\n'), QString()) << lang.toStdString() << " " << size.width();
        test::screenshot(frame, QStringLiteral("home-%1-%2").arg(lang).arg(size.width()));
    });
}

}  // namespace
