// Who sees the online orders: a person without "edit" on the orders area has
// no rail entry, no watcher and sends no request for them; one with it gets
// all three. Who sees the products: "none" on their area means no entry and
// no view, "view" both. Against a loopback fake of the platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <QNetworkAccessManager>
#include <QToolButton>
#include <algorithm>

#include "backoffice/orders/order_watcher.h"
#include "engine/engine.h"
#include "fake_store.h"
#include "fake_team.h"
#include "find_widget.h"
#include "operators/access.h"
#include "run_task.h"
#include "ui/frame/till_frame.h"
#include "ui/kit/language.h"
#include "ui/kit/theme.h"

namespace {

// Checks the orders and products areas of a TillFrame against the levels the signed-in person
// holds. A test first writes the levels into team.members, then calls startedAs, which saves the
// operator in the fake store and starts an engine on it, and only then builds the frame and
// patches the engine online. The loopback handler answers from the same team object, so the levels
// must be in place before the frame's rights are awaited. The requests the handler receives are
// also the record that orderRequests counts.
class OrdersAccessTest : public ::testing::Test {
protected:
    OrdersAccessTest() : store(std::make_shared<test::FakeStore>()) {
        // The cast gives null when there is no application object or it is not a QApplication, and
        // the theme is then skipped.
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) theme::apply(*app);
        ui::applyLanguage(QStringLiteral("es"));
        // The first match wins: orders, then sync, and whatever is left goes to the team. The
        // lambda reads team through this, so members changed later in a test count for later
        // requests.
        http.setHandler([this](const test::FakeRequest& request) {
            if (request.target.startsWith("/vendor/zereraz/pedidos")) {
                test::FakeResponse list;
                list.body = R"({"orders":[{"id":"o1","display_id":"1","customer":"Ana","carrier":"sendcloud",
                               "to_prepare":[{"id":"l1","quantity":1,"title":"Té"}],"ready":[]}],"auto_carrier":false})";
                return list;
            }
            if (request.target.contains("/sync")) {
                test::FakeResponse applied;
                applied.body = R"({"results":[],"last_sequence":0})";
                return applied;
            }
            return team.answer(request);
        });
        // The till is registered against the fake's own address, which sends the engine's requests
        // to the handler above.
        test::seedRegisteredTill(store->data, http.baseUrl().toStdString());
    }

    // The operator goes into the store before the engine exists, so the engine finds it there when
    // it starts. EXPECT is used because gtest's ASSERT macros need a function returning void. For
    // "m2" the saved token is "op-m2".
    Engine& startedAs(const std::string& memberId) {
        store->data["app:operator"] = Json{{"member_id", memberId}, {"name", "Persona"}, {"max_discount", 0},
                                           {"manager", false}, {"token", "op-" + memberId},
                                           {"expires_at", "2999-01-01T00:00:00Z"}}
                                          .dump();
        // The lambda holds its own shared_ptr, so the engine and the test work on one store and it
        // lives as long as either needs it.
        engine = std::make_unique<Engine>([s = store] { return test::openFake(s); }, &network);
        engine->start();
        EXPECT_TRUE(test::waitUntil([this] { return engine->state().ready; }));
        return *engine;
    }

    long orderRequests() const {
        return std::count_if(http.requests().begin(), http.requests().end(), [](const test::FakeRequest& r) {
            return r.target.startsWith("/vendor/zereraz/pedidos");
        });
    }

    // isHidden asks about the button's own flag, not whether its parents are on screen. The button
    // must exist even when it is not offered, as the pointer is used at once.
    static bool shown(TillFrame& frame, const char* name) {
        return !test::child<QToolButton>(frame, QStringLiteral("rail_") + QString::fromLatin1(name))->isHidden();
    }

    // Members are destroyed in reverse order: the engine goes first, while the network it points
    // to still exists.
    QNetworkAccessManager network;
    test::HttpFake http;
    test::FakeTeam team;
    std::shared_ptr<test::FakeStore> store;
    std::unique_ptr<Engine> engine;
};

TEST_F(OrdersAccessTest, WithoutTheOrdersRightNoEntryNoWatcherNoRequest) {
    // The level here is "view", not "none": seeing the area is not enough for orders.
    team.members["m2"].levels = {{"tpv", "edit"}, {"pedidos", "view"}};
    Engine& e = startedAs("m2");
    TillFrame frame(e);
    frame.show();
    e.patch([](EngineState& s) { s.online = true; });
    // Without this wait the negative checks below could pass merely because the rights had not
    // arrived yet.
    ASSERT_TRUE(test::waitUntil([&] { return frame.railContext().rights.known(); }));
    EXPECT_FALSE(shown(frame, "pedidos"));
    EXPECT_FALSE(frame.orderWatcher().enabled());
    EXPECT_FALSE(frame.orderWatcher().polling());
    EXPECT_FALSE(frame.showView("pedidos"));
    EXPECT_EQ(orderRequests(), 0);
}

TEST_F(OrdersAccessTest, WithItTheWatcherReadsAndTheBadgeCounts) {
    team.members["m2"].levels = {{"tpv", "edit"}, {"pedidos", "edit"}};
    Engine& e = startedAs("m2");
    TillFrame frame(e);
    frame.show();
    e.patch([](EngineState& s) { s.online = true; });
    // One order is what the handler's list holds, so this wait ends once the rights, the poll and
    // the answer have all come through.
    ASSERT_TRUE(test::waitUntil([&] { return frame.orderWatcher().orders().size() == 1; }));
    EXPECT_TRUE(shown(frame, "pedidos"));
    EXPECT_GE(orderRequests(), 1);
    // "edit" on the area shows the orders but does not include managing the automatic carrier, so
    // its box stays hidden in the open view.
    EXPECT_FALSE(permission::may(permission::Action::ManageAutoCarrier, frame.railContext().rights));
    ASSERT_TRUE(frame.showView("pedidos"));
    EXPECT_FALSE(test::child<QWidget>(frame, "ordersAutoBox")->isVisibleTo(&frame));

    // Another person at the till: the list goes with the one who could see it.
    team.members["m1"].levels = {{"tpv", "edit"}};
    // The checks after this patch do not wait, so the list must be emptied and the polling stopped
    // within the patch itself.
    e.patch([](EngineState& s) {
        s.operator_->member_id = "m1";
        s.operator_->token = "op-m1";
    });
    EXPECT_TRUE(frame.orderWatcher().orders().empty());
    EXPECT_FALSE(frame.orderWatcher().polling());
}

TEST_F(OrdersAccessTest, NoneOnTheProductsMeansNoEntryAndNoView) {
    const struct {
        const char* level;
        bool shown;
    } cases[] = {{"none", false}, {"view", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        team.members["m2"].levels = {{"tpv", "edit"}, {"productos", c.level}};
        Engine& e = startedAs("m2");
        {
            // The frame refers to the engine, so this inner scope ends it before the engine is
            // reset for the next case.
            TillFrame frame(e);
            frame.show();
            e.patch([](EngineState& s) { s.online = true; });
            ASSERT_TRUE(test::waitUntil([&] { return frame.railContext().rights.known(); }));
            EXPECT_EQ(shown(frame, "productos"), c.shown);
            EXPECT_EQ(frame.showView("productos"), c.shown);
            EXPECT_EQ(frame.currentView() == "productos", c.shown);
        }
        engine.reset();
    }
}

}  // namespace
