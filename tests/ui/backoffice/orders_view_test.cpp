// The online orders in the till's frame against the demo server: the rail's
// badge counts the orders that need attention, the three actions replace the
// order or show the platform's refusal in its own words, a new order moves
// the badge, and offline the last list stays with every button disabled.
// Set QUELVO_SCREENSHOTS to a folder to keep pictures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QNetworkAccessManager>
#include <QTest>
#include <QToolButton>

#include "backoffice/orders/order_rows.h"
#include "backoffice/orders/order_watcher.h"
#include "backoffice/orders/orders.h"
#include "demo_backoffice.h"
#include "engine/engine.h"
#include "fake_store.h"
#include "find_widget.h"
#include "i18n/i18n.h"
#include "run_task.h"
#include "screenshot.h"
#include "text_room.h"
#include "ui/backoffice/orders/orders_view.h"
#include "ui/frame/till_frame.h"
#include "ui/kit/language.h"
#include "ui/kit/theme.h"

namespace {

using orders::RowAction;

class OrdersViewTest : public ::testing::Test, public test::DemoBackoffice {
protected:
    static void clickRow(OrdersView& view, int row) {
        ASSERT_GE(row, 0);
        QListView* list = view.list();
        const QModelIndex index = view.model()->index(row);
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    }

    static const Json* orderById(const orders::OrderWatcher& watcher, const std::string& id) {
        for (const Json& order : watcher.orders())
            if (order.value("id", std::string()) == id) return &order;
        return nullptr;
    }
};

TEST_F(OrdersViewTest, TheBadgeCountsAttentionAndTheActionsReplaceTheOrderOrSayWhy) {
    Engine& e = start();
    TillFrame frame(e);
    frame.resize(1366, 800);
    frame.show();
    orders::OrderWatcher& watcher = frame.orderWatcher();
    ASSERT_TRUE(test::waitUntil([&] { return watcher.orders().size() == 10; }));
    // The seed: four orders with lines to prepare, three packages waiting for their carrier.
    EXPECT_EQ(orders::attentionCount(watcher.orders()), 7);
    EXPECT_EQ(test::railBadge(frame, "pedidos"), "7");
    ASSERT_TRUE(frame.showView("pedidos"));
    auto& view = *test::child<OrdersView>(frame, "view_pedidos");
    EXPECT_TRUE(test::child<QWidget>(view, "ordersAutoBox")->isVisibleTo(&view));  // the owner manages
    EXPECT_FALSE(test::child<QLabel>(view, "ordersOffline")->isVisibleTo(&view));
    test::screenshot(frame, "orders-es-1366");

    // Ready: the lines become a package whose label is made, waiting for its pickup.
    clickRow(view, view.model()->buttonRow(RowAction::Ready, "ord_es_1001"));
    ASSERT_TRUE(test::waitUntil([&] { return (*orderById(watcher, "ord_es_1001"))["to_prepare"].empty(); }));
    EXPECT_EQ(view.model()->buttonRow(RowAction::Ready, "ord_es_1001"), -1);
    const int call = view.model()->buttonRow(RowAction::CallCarrier, "ord_es_1001");
    ASSERT_GE(call, 0);
    EXPECT_EQ(view.model()->row(call - 1).text, i18n::t("orders.label_no_pickup"));
    EXPECT_EQ(test::railBadge(frame, "pedidos"), "7");  // still needs its carrier

    // Asking for the carrier: the package is on its way and the order no longer counts.
    ASSERT_TRUE(test::waitUntil([&] { return !view.busy(); }));
    clickRow(view, call);
    ASSERT_TRUE(test::waitUntil([&] { return test::railBadge(frame, "pedidos") == "6"; }));
    EXPECT_EQ(view.model()->buttonRow(RowAction::CallCarrier, "ord_es_1001"), -1);

    // The platform's refusals, in their own words, and the list unchanged.
    const Json before = watcher.orders();
    clickRow(view, view.model()->buttonRow(RowAction::Ready, "ord_es_1009"));
    ASSERT_TRUE(test::waitUntil([&] { return !test::shownText(view, "ordersError").isEmpty(); }));
    EXPECT_EQ(test::shownText(view, "ordersError"),
              i18n::t("orders.error.QUELVO_PEDIDO_CANCELABLE", {{"value", "18:30"}}));
    EXPECT_EQ(watcher.orders(), before);
    ASSERT_TRUE(test::waitUntil([&] { return !view.busy(); }));
    clickRow(view, view.model()->buttonRow(RowAction::CallCarrier, "ord_es_1010"));
    ASSERT_TRUE(test::waitUntil([&] {
        return test::shownText(view, "ordersError").endsWith("el teléfono del cliente no es válido");
    }));

    // A new order on the platform: the next refresh counts it.
    ASSERT_EQ(server.call("POST", "/__admin/add-order", Json{{"lines", 2}}).status, 200);
    test::runTask(watcher.refresh());
    EXPECT_EQ(test::railBadge(frame, "pedidos"), "7");
    EXPECT_EQ(watcher.orders().size(), 11u);
}

TEST_F(OrdersViewTest, TheAutomaticCarrierAsksForItWhenTheOrderIsReady) {
    Engine& e = start();
    TillFrame frame(e);
    frame.resize(1366, 800);
    frame.show();
    orders::OrderWatcher& watcher = frame.orderWatcher();
    watcher.setRefreshAfterReadyMs(10);
    ASSERT_TRUE(test::waitUntil([&] { return watcher.orders().size() == 10; }));
    ASSERT_TRUE(frame.showView("pedidos"));
    auto& view = *test::child<OrdersView>(frame, "view_pedidos");
    auto* box = test::child<QCheckBox>(view, "ordersAuto");
    EXPECT_FALSE(box->isChecked());
    box->click();
    ASSERT_TRUE(test::waitUntil([&] { return watcher.autoCarrier() && !view.busy(); }));
    EXPECT_TRUE(box->isChecked());
    clickRow(view, view.model()->buttonRow(RowAction::Ready, "ord_es_1002"));
    ASSERT_TRUE(test::waitUntil([&] { return (*orderById(watcher, "ord_es_1002"))["to_prepare"].empty(); }));
    EXPECT_EQ((*orderById(watcher, "ord_es_1002"))["ready"][0]["carrier_requested"], true);
    EXPECT_EQ(view.model()->buttonRow(RowAction::CallCarrier, "ord_es_1002"), -1);
}

TEST_F(OrdersViewTest, OfflineTheLastListStaysAndNoButtonWorks) {
    Engine& e = start();
    TillFrame frame(e);
    frame.resize(1024, 640);
    frame.show();
    orders::OrderWatcher& watcher = frame.orderWatcher();
    ASSERT_TRUE(test::waitUntil([&] { return watcher.orders().size() == 10; }));
    auto& view = *test::child<OrdersView>(frame, "view_pedidos");
    const int rows = view.model()->rowCount();
    server.setFaults(Json::array({{{"path", "/vendor/zereraz/pedidos"}, {"status", 503}}}));
    e.patch([](EngineState& s) { s.online = false; });
    EXPECT_FALSE(watcher.polling());
    EXPECT_EQ(watcher.orders().size(), 10u);
    EXPECT_EQ(view.model()->rowCount(), rows);
    EXPECT_TRUE(test::child<QLabel>(view, "ordersOffline")->isVisibleTo(&view));
    EXPECT_FALSE(view.model()->actionsEnabled());
    EXPECT_FALSE(test::child<QCheckBox>(view, "ordersAuto")->isEnabled());
    // Offline the frame cannot stay on the view (the rights are unknown), but
    // the view itself refuses the click too.
    view.resize(1024, 600);
    view.show();
    const int ready = view.model()->buttonRow(RowAction::Ready, "ord_es_1001");
    clickRow(view, ready);
    EXPECT_FALSE(view.busy());
    EXPECT_EQ(orders::attentionCount(watcher.orders()), 7);
    test::screenshot(view, "orders-offline-es-1024");
}

TEST_F(OrdersViewTest, Screens) {
    Engine& e = start();
    test::inEveryScreen([&](const QString& lang, const QSize& size) {
        TillFrame frame(e);
        frame.resize(size);
        frame.show();
        ASSERT_TRUE(test::waitUntil([&] { return frame.orderWatcher().orders().size() == 10; }));
        ASSERT_TRUE(frame.showView("pedidos"));
        auto& view = *test::child<OrdersView>(frame, "view_pedidos");
        EXPECT_EQ(view.model()->row(0).side, i18n::t("orders.carrier.sendcloud"));
        EXPECT_EQ(view.layoutDirection(), lang == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        QCoreApplication::processEvents();
        EXPECT_EQ(test::textRoomFaults(view).join('\n'), QString());
        test::screenshot(frame, QStringLiteral("orders-%1-%2").arg(lang).arg(size.width()));
    });
}

}  // namespace
