// The till's frame against an engine on an in-memory store and a loopback fake
// of the platform: the rail follows the person's rights and the state, a view
// no longer allowed is left, and the selling view survives navigation. Set
// QUELVO_SCREENSHOTS to a folder to keep pictures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "engine/engine.h"
#include "fake_store.h"
#include "fake_team.h"
#include "find_widget.h"
#include "i18n/i18n.h"
#include "run_task.h"
#include "screenshot.h"
#include "store/keys.h"
#include "ui/frame/till_frame.h"
#include "ui/kit/language.h"
#include "ui/kit/theme.h"

namespace {

// Drives a real engine and the frame built on it from the outside: a test changes the engine's
// state with patch, then reads the rail's buttons, badges and pages as a person would see them.
// The constructor fills the store with a registered till, a signed-in person and an open session,
// and started() must come next, because the frame takes a reference to a running engine. Checks
// right after a patch expect the frame to react within that call, while waitUntil covers what
// needs an answer over loopback HTTP. The HTTP handler reads the team's rights when a request
// arrives, so a test can change them midway and see what the next request brings.
class TillFrameTest : public ::testing::Test {
protected:
    TillFrameTest() : store(std::make_shared<test::FakeStore>()) {
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
            theme::apply(*app);
        // Expected texts such as "Por enviar: 7" are compared literally, so the language has to be
        // fixed before a frame is built.
        ui::applyLanguage(QStringLiteral("es"));
        team.members["m2"].levels = {{"tpv", "edit"}, {"facturas", "none"}};
        // The first match wins: sale reads and syncs are answered here, and the rest, the rights
        // request included, goes to the fake team.
        http.setHandler([this](const test::FakeRequest& request) {
            ++requests;
            // The question mark limits this to reads with a query. The completed sale in the
            // answer is what lets a pending charge end as "sold".
            if (request.method == "GET" && request.target.startsWith("/vendor/pos/sales?")) {
                saleReads.push_back(request.target);
                test::FakeResponse sold;
                sold.body = R"({"sales":[{"id":"v1","number":"A-7","status":"completed"}]})";
                return sold;
            }
            if (request.target.contains("/sync")) {
                test::FakeResponse applied;
                applied.body = R"({"results":[],"last_sequence":0})";
                return applied;
            }
            return team.answer(request);
        });
        // The till is seeded with the loopback address, so the engine's requests reach the handler
        // above. The operator and session entries are then written on top, all before an engine
        // opens the store.
        test::seedRegisteredTill(store->data, http.baseUrl().toStdString());
        // The lower-case name of three words is chosen for the initials: the rail is expected to
        // show "JM", in capitals and without the third word. The far expiry keeps the sign-in
        // valid.
        store->data["app:operator"] =
            Json{{"member_id", "m2"},  {"name", "javier martín ruiz"},
                 {"max_discount", 10}, {"manager", false},
                 {"token", "op-m2"},   {"expires_at", "2999-01-01T00:00:00Z"}}
                .dump();
        store->data["app:session"] = Json{{"id", "ses-1"}, {"status", "open"}}.dump();
    }

    // Replaces an engine started earlier, so a frame that refers to the old one must be destroyed
    // before this is called again. Readiness is checked with EXPECT because ASSERT needs a
    // function that returns void.
    Engine& started() {
        // The lambda holds its own share of the store, so a second engine opens the same data,
        // with whatever the first one left there.
        engine = std::make_unique<Engine>([s = store] { return test::openFake(s); }, &network);
        engine->start();
        EXPECT_TRUE(test::waitUntil([this] { return engine->state().ready; }));
        return *engine;
    }

    // A button that does not exist counts as not shown, the same as a hidden one. isHidden looks
    // at the button's own flag, so the answer does not depend on the window being on screen.
    bool shown(TillFrame& frame, const char* name) {
        auto* button =
            frame.findChild<QToolButton*>(QStringLiteral("rail_") + QString::fromLatin1(name));
        return button && !button->isHidden();
    }

    // Gives an empty string both for a missing label and for a hidden one, which is how the cases
    // below express "no badge".
    QString badge(TillFrame& frame, const char* name) {
        auto* label =
            test::child<QToolButton>(frame, QStringLiteral("rail_") + QString::fromLatin1(name))
                ->findChild<QLabel*>("railBadge");
        return label && !label->isHidden() ? label->text() : QString();
    }

    QNetworkAccessManager network;
    test::HttpFake http;
    test::FakeTeam team;
    int requests = 0;
    std::vector<QByteArray> saleReads;
    std::shared_ptr<test::FakeStore> store;
    // Declared last and so destroyed first, while the network manager it was given a pointer to
    // still exists.
    std::unique_ptr<Engine> engine;
};

TEST_F(TillFrameTest, TheRailFollowsTheRightsOfThePersonAtTheTill) {
    Engine& e = started();
    TillFrame frame(e);
    frame.resize(1366, 800);
    frame.show();
    // Until the rights are read only the front views are there.
    EXPECT_TRUE(shown(frame, "inicio"));
    EXPECT_TRUE(shown(frame, "vender"));
    e.patch([](EngineState& s) { s.online = true; });
    // Waiting for a view that is granted shows that the rights have arrived. Without it the checks
    // below would pass for the wrong reason, since those views are hidden before the answer too.
    ASSERT_TRUE(test::waitUntil([&] { return shown(frame, "equipo"); }));
    EXPECT_FALSE(shown(frame, "pedidos"));
    EXPECT_FALSE(shown(frame, "facturas"));
    EXPECT_FALSE(shown(frame, "cartera"));
    EXPECT_EQ(test::child<QToolButton>(frame, "rail_person")->text(), "JM");

    // A view that exists but is not allowed and a name that does not exist are refused alike, with
    // false.
    EXPECT_FALSE(frame.showView("facturas"));
    EXPECT_FALSE(frame.showView("no-such-view"));
    QTest::mouseClick(test::child<QToolButton>(frame, "rail_equipo"), Qt::LeftButton);
    EXPECT_EQ(frame.currentView(), "equipo");
    EXPECT_TRUE(test::child<QToolButton>(frame, "rail_equipo")->isChecked());

    // Another person takes the till: until their rights are known, the team
    // view is no longer allowed and the frame goes home.
    team.members["m1"].levels = Json::object();
    // The three fields change in one patch, so the frame does not see one person's id with
    // another's token.
    e.patch([](EngineState& s) {
        s.operator_->member_id = "m1";
        s.operator_->name = "Lucía";
        s.operator_->token = "op-m1";
    });
    EXPECT_EQ(frame.currentView(), "inicio");
    EXPECT_TRUE(test::child<QToolButton>(frame, "rail_inicio")->isChecked());
    // Empty rights that were read are still known. The wait makes the next check test the answer
    // itself rather than the time before it.
    ASSERT_TRUE(test::waitUntil([&] { return frame.railContext().rights.known(); }));
    EXPECT_FALSE(shown(frame, "equipo"));
    EXPECT_EQ(test::child<QToolButton>(frame, "rail_person")->text(), "L");
}

TEST_F(TillFrameTest, RightsUnknownOfflineAndReadAgainOnReconnectionOrNewSignIn) {
    Engine& e = started();
    TillFrame frame(e);
    frame.resize(1366, 800);
    frame.show();
    // Counts in the fake's whole request log, so the checks compare against an earlier count
    // instead of a fixed total.
    const auto asks = [this] {
        return std::count_if(
            http.requests().begin(), http.requests().end(),
            [](const test::FakeRequest& r) { return r.target.startsWith("/vendor/equipo/me"); });
    };
    e.patch([](EngineState& s) { s.online = true; });
    ASSERT_TRUE(test::waitUntil([&] { return shown(frame, "equipo"); }));
    EXPECT_FALSE(shown(frame, "facturas"));

    // Offline the rights read before grant nothing, at once.
    e.patch([](EngineState& s) { s.online = false; });
    EXPECT_FALSE(frame.railContext().rights.known());
    EXPECT_FALSE(shown(frame, "equipo"));

    // Meanwhile the person was given the invoices: the till learns it when
    // the connection comes back, by asking again.
    team.members["m2"].levels = {{"tpv", "edit"}, {"facturas", "view"}};
    // Taken before reconnecting, so that exactly one new question can be told from those already
    // asked.
    const auto before = asks();
    e.patch([](EngineState& s) { s.online = true; });
    ASSERT_TRUE(test::waitUntil([&] { return shown(frame, "facturas"); }));
    EXPECT_EQ(asks(), before + 1);

    // The same person signing in again (a new token) is asked about again;
    // until the answer nothing is granted.
    team.members["m2"].levels = {{"tpv", "edit"}};
    e.patch([](EngineState& s) { s.operator_->token = "again-m2"; });
    EXPECT_FALSE(frame.railContext().rights.known());
    ASSERT_TRUE(test::waitUntil([&] { return frame.railContext().rights.known(); }));
    // One question for the reconnection and one for the new token make two since the count was
    // taken.
    EXPECT_EQ(asks(), before + 2);
    EXPECT_FALSE(shown(frame, "facturas"));
}

TEST_F(TillFrameTest, BadgesBannerAndSessionGateFollowTheState) {
    Engine& e = started();
    TillFrame frame(e);
    frame.resize(1366, 800);
    frame.show();

    // Only an event the server refused makes the sending button fail; a
    // refusal of the whole request leaves it counting what waits.
    const Json refusedEvent{{"error", {{"sequence", 4}, {"message", "pos_sess_nowhere"}}}};
    // A null error means that no event was refused, so the button goes on counting what waits.
    const Json allApplied{{"applied", 2}, {"error", nullptr}};
    struct Case {
        int unsent;
        Json sync;
        std::optional<std::string> syncError;
        QString badge;
        QString tip;
    };
    // The badge stops at "99+" while the tip keeps the full number, as with 120. A refused event
    // wins over both the count and a whole-request error: 250 unsent with both errors gives "1".
    const Case cases[] = {
        {0, nullptr, std::nullopt, "", "Por enviar: 0"},
        {7, allApplied, std::nullopt, "7", "Por enviar: 7"},
        {120, nullptr, std::nullopt, "99+", "Por enviar: 120"},
        {3, allApplied, "Demasiadas peticiones", "3", "Por enviar: 3"},
        {3, refusedEvent, std::nullopt, "1", QString::fromUtf8("Envío con error")},
        {250, refusedEvent, "Demasiadas peticiones", "1", QString::fromUtf8("Envío con error")},
    };
    for (const Case& c : cases) {
        e.patch([&c](EngineState& s) {
            s.unsent = c.unsent;
            s.sync = c.sync;
            s.syncError = c.syncError;
        });
        EXPECT_EQ(badge(frame, "pending"), c.badge) << c.unsent;
        EXPECT_EQ(test::child<QToolButton>(frame, "rail_pending")->toolTip(), c.tip) << c.unsent;
    }
    frame.setCount("pedidos", 4);
    EXPECT_EQ(badge(frame, "pedidos"), "4");

    EXPECT_TRUE(test::child<QWidget>(frame, "pendingBanner")->isHidden());
    e.patch([](EngineState& s) { s.pending = Json{{"key", "k1"}}; });
    EXPECT_FALSE(test::child<QWidget>(frame, "pendingBanner")->isHidden());
    QSignalSpy overlays(&frame, &TillFrame::overlayRequested);
    QTest::mouseClick(test::child<QWidget>(frame, "pendingBanner")->findChild<QPushButton*>(),
                      Qt::LeftButton);
    // The register button asks for the overlay called "session", so the button's name and the
    // overlay's differ.
    QTest::mouseClick(test::child<QToolButton>(frame, "rail_register"), Qt::LeftButton);
    QTest::mouseClick(test::child<QToolButton>(frame, "rail_settings"), Qt::LeftButton);
    ASSERT_EQ(overlays.count(), 3);
    EXPECT_EQ(overlays[0][0].toString(), "pending");
    EXPECT_EQ(overlays[1][0].toString(), "session");
    EXPECT_EQ(overlays[2][0].toString(), "settings");

    // The session gate: the closed-till screen replaces the selling page.
    auto* selling = new QLabel("selling");
    auto* closed = new QLabel("closed");
    frame.setSellingPages(selling, closed);
    frame.showView("vender");
    EXPECT_TRUE(selling->isVisible());
    // A null session is what closes the gate. Further down, a session with only an id and no
    // status is enough to open it again.
    e.patch([](EngineState& s) { s.session = nullptr; });
    EXPECT_TRUE(closed->isVisible());
    EXPECT_FALSE(selling->isVisible());
    e.patch([](EngineState& s) { s.session = Json{{"id", "ses-2"}}; });
    EXPECT_TRUE(selling->isVisible());
}

TEST_F(TillFrameTest, APendingSaleIsSettledWhenTheScreenAppearsOnlineOrTheConnectionReturns) {
    // A sale left pending after all its reads, while the till stayed online.
    const Json pending = {{"key", "k1"}, {"session_id", "ses-1"}};
    // Both passes share one store, so the first must leave no pending charge behind for the second
    // engine to find.
    for (const bool reconnecting : {false, true}) {
        SCOPED_TRACE(reconnecting ? "the connection returns" : "the screen appears online");
        Engine& e = started();
        ASSERT_TRUE(test::waitUntil([&] { return e.state().online; }));
        // Drops reads made during start-up or the previous pass, so a match below belongs to this
        // pass.
        saleReads.clear();
        std::unique_ptr<TillFrame> frame;
        // Here the frame exists first and goes offline before the sale is planted, which leaves
        // the return of the connection as the trigger. In the other pass the frame is built last,
        // and building it is enough, without show().
        if (reconnecting) {
            frame = std::make_unique<TillFrame>(e);
            e.patch([](EngineState& s) { s.online = false; });
        }
        // The pending sale is put both in the store and in the state, and settling it has to clear
        // both.
        store->data[keys::kPendingCharge] = pending.dump();
        e.patch([&](EngineState& s) { s.pending = pending; });
        if (reconnecting) {
            e.patch([](EngineState& s) { s.online = true; });
        } else {
            frame = std::make_unique<TillFrame>(e);
        }
        ASSERT_TRUE(test::waitUntil([&] { return e.state().pending.is_null(); }));
        EXPECT_EQ(e.state().outcome.value("type", std::string()), "sold");
        EXPECT_FALSE(store->data.count(keys::kPendingCharge));
        // The home view reads the session's latest sales too; the pending sale is read by its key.
        EXPECT_TRUE(std::any_of(saleReads.begin(), saleReads.end(),
                                [](const QByteArray& read) { return read.contains("idempotency_key=k1"); }));
        // The frame refers to this pass's engine, which the next started() destroys, so it has to
        // go first.
        frame.reset();
    }
}

TEST_F(TillFrameTest, TheSellingViewSurvivesNavigationAndThePanelNeedsAConnection) {
    Engine& e = started();
    TillFrame frame(e);
    frame.resize(1366, 800);
    frame.show();
    auto* selling = new QLabel("a sale in progress");
    frame.setSellingPages(selling, new QLabel("closed"));
    // Becomes null if the frame deletes the page, so the check on it stops the test before the raw
    // pointer is used.
    QPointer<QLabel> kept(selling);
    frame.showView("vender");
    frame.showView("inicio");
    frame.showView("vender");
    ASSERT_TRUE(kept);
    EXPECT_TRUE(selling->isVisible());

    e.patch([](EngineState& s) { s.online = false; });
    EXPECT_FALSE(test::child<QToolButton>(frame, "rail_panel")->isEnabled());
    e.patch([](EngineState& s) { s.online = true; });
    EXPECT_TRUE(test::child<QToolButton>(frame, "rail_panel")->isEnabled());
    QSignalSpy panel(&frame, &TillFrame::panelRequested);
    QTest::mouseClick(test::child<QToolButton>(frame, "rail_panel"), Qt::LeftButton);
    ASSERT_EQ(panel.count(), 1);
    EXPECT_EQ(panel[0][0].toString(), "pos");
}

TEST_F(TillFrameTest, ScreenshotsInSpanishAndArabic) {
    Engine& e = started();
    e.patch([](EngineState& s) {
        s.online = true;
        s.unsent = 3;
        s.pending = Json{{"key", "k1"}};
    });
    for (const char* lang : {"es", "ar"}) {
        // Set before the frame is built, so each pass starts with a frame made in its own language
        // and direction.
        ui::applyLanguage(QString::fromLatin1(lang));
        TillFrame frame(e);
        frame.resize(1366, 800);
        frame.show();
        ASSERT_TRUE(test::waitUntil(
            [&] { return !test::child<QToolButton>(frame, "rail_equipo")->isHidden(); }));
        frame.showView("equipo");
        // Above 99 on purpose, so the pictures show the widest badge, "99+".
        e.patch([](EngineState& s) { s.unsent = 142; });
        EXPECT_EQ(frame.layoutDirection(),
                  QString(lang) == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        test::screenshot(frame, QStringLiteral("till_frame_%1").arg(lang));
        frame.resize(1024, 640);
        test::screenshot(frame, QStringLiteral("till_frame_%1_small").arg(lang));
    }
    // The language belongs to the whole application and outlives this fixture, so Arabic would
    // otherwise carry over into later tests.
    ui::applyLanguage(QStringLiteral("es"));
}

}  // namespace
