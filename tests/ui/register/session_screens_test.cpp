// The closed-till screen, the register overlay and the queue view driven like
// a cashier would, against an engine on an in-memory store and the demo server
// (started once for the suite, reset for every test). Set QUELVO_SCREENSHOTS
// to a folder to keep pictures of each screen in Spanish and Arabic.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "demo_till.h"
#include "engine/catalogue_service.h"
#include "engine/charging_service.h"
#include "engine/engine.h"
#include "selling/cart.h"
#include "selling/money.h"
#include "fake_store.h"
#include "find_widget.h"
#include "i18n/i18n.h"
#include "run_task.h"
#include "tool_process.h"
#include "screenshot.h"
#include "ui/frame/till_frame.h"
#include "ui/frame/till_overlays.h"
#include "ui/kit/keypad.h"
#include "ui/kit/language.h"
#include "ui/kit/modal.h"
#include "ui/kit/theme.h"
#include "ui/register/closed_till_screen.h"
#include "ui/register/pending_overlay.h"
#include "ui/register/session_overlay.h"

namespace {

// Adds the current language to the picture's name, so that the Spanish and Arabic passes of one
// test do not write over each other's pictures.
void screenshot(QWidget& widget, const QString& name) {
    test::screenshot(widget, name + "_" + i18n::currentLanguage());
}

// Clicks one key for each character, so each character has to be the name of a key on the pad:
// "50,5" clicks 5, 0, the comma and 5. Nothing is cleared first; a second call goes on with the
// entry that is there.
void type(Keypad* pad, const QString& keys) {
    for (const QChar c : keys) QTest::mouseClick(pad->key(QString(c)), Qt::LeftButton);
}

// The till's frame as the application builds it: an empty selling page, the
// closed-till screen, and the overlays of the rail.
struct Till {
    // The overlays come after the pages because they are handed both the frame and the closed-till
    // screen. The connection carries a click on a rail button to TillOverlays::open; without it
    // the tests that click rail_register or rail_pending would find no overlay. The engine is used
    // by reference and has to outlive the Till.
    explicit Till(Engine& engine) : frame(engine), closed(new ClosedTillScreen(engine)) {
        frame.setSellingPages(selling, closed);
        overlays = new TillOverlays(engine, &frame, closed);
        QObject::connect(&frame, &TillFrame::overlayRequested, overlays, &TillOverlays::open);
        frame.resize(1366, 800);
        frame.show();
        frame.showView(QStringLiteral("vender"));
    }
    // isVisibleTo asks whether the screen would show if the frame does, so the answer depends on
    // the page the frame has chosen and not on the state of the desktop window.
    bool showsClosedTill() const { return closed->isVisibleTo(&frame); }

    TillFrame frame;
    // A bare widget is enough here: the tests look at whether the closed-till screen gave way, not
    // at what replaced it.
    QWidget* selling = new QWidget;
    ClosedTillScreen* closed;
    TillOverlays* overlays = nullptr;
};

// Each test starts from a reset server, calls started() for a registered till with a running
// engine, and then builds the widgets on that engine. Checks compare three places: what the
// widgets show, the engine's state, and what the server recorded, read through serverSession().
// Tests that run once per language call SetUp() and TearDown() by hand inside their loop, so that
// the second pass does not meet the session the first one opened.
class SessionScreensTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_server = std::make_unique<test::DemoServer>(); }
    // Destroys the server at a known moment, after the suite's last test, instead of leaving it to
    // the destruction of statics at exit.
    static void TearDownTestSuite() { s_server.reset(); }

    // Spanish is set before each test because many expectations are literal Spanish texts. The
    // faults are emptied as well as the data, so that an error planted by one test cannot answer a
    // request of the next.
    void SetUp() override {
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) theme::apply(*app);
        ui::applyLanguage(QStringLiteral("es"));
        ASSERT_EQ(server().call("POST", "/__admin/reset", Json::object()).status, 200);
        server().setFaults(Json::array());
    }
    // The language belongs to the whole process, so a test that ended in Arabic has to hand
    // Spanish back.
    void TearDown() override { ui::applyLanguage(QStringLiteral("es")); }

    // Valid only between SetUpTestSuite and TearDownTestSuite, since the pointer is empty outside
    // them.
    static test::DemoServer& server() { return *s_server; }

    // Registers a till on the server, gives its records to the store and starts an engine on them,
    // returning once the engine is online and its first sync run is over. The fixture owns the
    // engine: a second call replaces it, so widgets built on the former one must be gone by then,
    // which the loops get by declaring them inside the loop body. The default account is the
    // owner's, which may move cash offline; the test of the refusal passes another.
    Engine& started(const std::string& email = "duena@demo.quelvo.test",
                    const std::string& password = "Demo-duena-2026") {
        till = test::registerDemoTill(server(), email, password);
        // Put in place before the engine opens the store, so that it starts as a till already
        // registered. The assignment replaces the whole content, so a session kept by an earlier
        // pass does not come along.
        store->data = till.records;
        // The lambda holds its own share of the store, and the test keeps another, through which
        // it reads what the engine wrote.
        engine = std::make_unique<Engine>([s = store] { return test::openFake(s); }, &network);
        // Stands in for the cash drawer and counts the calls. The count goes up at the call
        // itself, before any waiting. The inner coroutine lambda captures nothing, because its
        // closure is a temporary that is gone before the coroutine may finish.
        engine->printing().setDrawerOpener([this]() -> QCoro::Task<void> {
            ++drawerOpens;
            return []() -> QCoro::Task<void> { co_return; }();
        });
        engine->start();
        // EXPECT and not ASSERT: the fatal macros return without a value, which a function
        // returning a reference cannot do.
        EXPECT_TRUE(test::waitUntil([this] { return engine->state().ready && engine->state().online; }));
        // Lets the first sync run end, so that it does not mix with the runs and offline switches
        // the test makes next.
        EXPECT_TRUE(test::waitUntil([this] { return !engine->outbox().syncRunning(); }));
        return *engine;
    }

    // Asks the server directly with the till's own credentials, so a check made with it does not
    // lean on the engine's copy of the session.
    Json serverSession(const std::string& id) {
        return server().call("GET", QString::fromStdString("/vendor/pos/sessions/" + id), nullptr,
                             till.token, till.seller).body["session"];
    }

    // Points the till at a port nobody listens on, and lets it find out.
    void goOffline() {
        // Works on a copy of the settings and changes nothing but the address, so the till stays
        // registered as it was.
        Config config = engine->state().config;
        config.backend_url = QStringLiteral("http://127.0.0.1:%1").arg(unreachable.port()).toStdString();
        test::runTask(engine->saveConfig(config));
        // Saving the address does not yet show that the server is gone; the failed run is what
        // turns the state to offline, and the tests count on that as soon as this returns.
        test::runTask(engine->outbox().syncNow());
        ASSERT_FALSE(engine->state().online);
    }
    // The way back from goOffline(). Its sync run also sends what was queued meanwhile, so a test
    // that wants to send by itself sets the address without calling this.
    void goOnline() {
        Config config = engine->state().config;
        config.backend_url = server().baseUrl();
        test::runTask(engine->saveConfig(config));
        test::runTask(engine->outbox().syncNow());
        ASSERT_TRUE(engine->state().online);
    }

    static inline std::unique_ptr<test::DemoServer> s_server;
    // Declared before the engine, which is given its address: members are destroyed in reverse
    // order, so the engine goes first.
    QNetworkAccessManager network;
    // Where the server is once the connection drops: nothing answers there.
    const test::RefusingPort unreachable;
    std::shared_ptr<test::FakeStore> store = std::make_shared<test::FakeStore>();
    std::unique_ptr<Engine> engine;
    test::DemoTill till;
    // Needs no reset in SetUp(), since googletest builds a new fixture object for each test.
    int drawerOpens = 0;
};

// Follows one opening from the typed cash to the server, the stored copy and the register overlay,
// once in Spanish and once in Arabic.
TEST_F(SessionScreensTest, TheClosedTillOpensWithTheCountedCashAndGivesWayToSelling) {
    for (const QString& lang : {QStringLiteral("es"), QStringLiteral("ar")}) {
        SCOPED_TRACE(lang.toStdString());
        SetUp();
        // Has to come after SetUp(), which switches back to Spanish.
        ui::applyLanguage(lang);
        Engine& e = started();
        // The reset server has no open session, which is what puts the closed-till screen in
        // front.
        ASSERT_TRUE(e.state().session.is_null());
        Till gate(e);
        ASSERT_TRUE(gate.showsClosedTill());
        ClosedTillScreen* closed = gate.closed;
        EXPECT_EQ(test::shownText(*closed, "closedTitle"), i18n::t("session.closed"));
        EXPECT_EQ(test::shownText(*closed, "closedHint"), i18n::t("session.open_hint"));
        EXPECT_EQ(test::shownText(*closed, "closedOffline"), "");
        EXPECT_EQ(closed->keypad()->okButton()->text(), i18n::t("session.open"));
        EXPECT_TRUE(closed->keypad()->key(",")->isVisible()) << "the opening cash takes decimals";
        type(closed->keypad(), "50,5");
        screenshot(gate.frame, "closed_till");

        QTest::mouseClick(closed->keypad()->okButton(), Qt::LeftButton);
        // Opening goes through the server and ends some time after the click; the screen giving
        // way is the sign that it worked. If it does not, the screen's own error text explains the
        // failure.
        ASSERT_TRUE(test::waitUntil([&] { return !gate.showsClosedTill(); })) << closed->errorText().toStdString();
        const std::string id = e.state().session["id"].get<std::string>();
        // The comma typed on the keypad has to arrive as a decimal point: "50,5" becomes the
        // number 50.5, not 505 or 50.
        EXPECT_DOUBLE_EQ(serverSession(id)["opening_cash"].get<double>(), 50.5);
        EXPECT_EQ(Json::parse(store->data.at("app:session"))["id"], id) << "kept for a restart without connection";

        // The rail's till button opens the register overlay.
        QTest::mouseClick(test::child<QToolButton>(gate.frame, "rail_register"), Qt::LeftButton);
        SessionOverlay* overlay = gate.frame.findChild<SessionOverlay*>();
        ASSERT_NE(overlay, nullptr);
        EXPECT_TRUE(overlay->isVisible());
        EXPECT_EQ(overlay->title(), i18n::t("session.title"));
        EXPECT_EQ(test::shownText(*overlay, "sessionExpected"), "50,50 €")
            << "amounts stay left to right";
        screenshot(*overlay, "session_menu");
        // Goes straight to the page for its picture; nothing is entered, so no cash movement is
        // booked.
        overlay->showPage(SessionOverlay::Page::CashOut);
        screenshot(*overlay, "session_cash_out");
        overlay->close();
        TearDown();
    }
}

// The session is opened and closed through the server's interface, behind the till's back, so the
// till can learn of it only by asking.
TEST_F(SessionScreensTest, AnEmptyEntryOpensWithZeroAndTheCheckFindsASessionOpenedElsewhere) {
    Engine& e = started();
    Till gate(e);
    // Opened from the web panel meanwhile: the link finds it.
    const test::DemoAnswer opened = server().call("POST", "/vendor/pos/registers/reg_es_1/open",
                                            Json{{"opening_cash", 20}}, till.token, till.seller);
    ASSERT_EQ(opened.status, 201);
    QTest::mouseClick(gate.closed->checkButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !gate.showsClosedTill(); }));
    // The till has to take over the session that exists and not open a second one, hence the
    // comparison of ids.
    EXPECT_EQ(e.state().session["id"], opened.body["session"]["id"]);

    // Closed elsewhere again; opening with nothing typed opens with 0.
    ASSERT_EQ(server().call("POST", QString::fromStdString("/vendor/pos/sessions/" + e.state().session["id"].get<std::string>() + "/close"),
                            Json{{"counted_cash", 20}, {"notes", nullptr}}, till.token, till.seller).status, 200);
    // The till still holds the session as open; reading it again is what brings the closed-till
    // screen back.
    test::runTask(e.outbox().refreshSession());
    ASSERT_TRUE(gate.showsClosedTill());
    // No key was pressed on the pad, so this click confirms an empty entry.
    QTest::mouseClick(gate.closed->keypad()->okButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !gate.showsClosedTill(); })) << gate.closed->errorText().toStdString();
    EXPECT_DOUBLE_EQ(serverSession(e.state().session["id"].get<std::string>())["opening_cash"].get<double>(), 0);
}

TEST_F(SessionScreensTest, OfflineTheClosedTillOnlySaysItOpensWithAConnection) {
    for (const QString& lang : {QStringLiteral("es"), QStringLiteral("ar")}) {
        SCOPED_TRACE(lang.toStdString());
        SetUp();
        ui::applyLanguage(lang);
        Engine& e = started();
        goOffline();
        // Built alone, without the frame, and after the connection dropped, so this checks the
        // state the screen starts in and not a change while it is showing.
        ClosedTillScreen screen(e);
        screen.resize(1366, 800);
        screen.show();
        EXPECT_EQ(test::shownText(screen, "closedOffline"), i18n::t("session.offline_closed"));
        EXPECT_FALSE(screen.keypad()->isVisible());
        EXPECT_FALSE(screen.checkButton()->isVisible());
        EXPECT_EQ(test::shownText(screen, "closedHint"), "");
        screenshot(screen, "closed_till_offline");
        TearDown();
    }
}

// One session from start to close, with the same overlay kept open throughout. The cash goes 100,
// then 100,50 after the entry of 0,50, then 88,20 after 12,30 is taken out offline; 90 counted at
// the end leaves 1,80 over. The later steps rest on the sums of the earlier ones, so a changed
// amount has to be carried through to the end.
TEST_F(SessionScreensTest, CashInAndOutOnlineAndOfflineThenTheCloseWaitsForTheQueue) {
    Engine& e = started();
    // Opened before the Till is built, so that the frame starts on the selling page.
    test::runTask(e.outbox().openSession(100));
    const std::string sessionId = e.state().session["id"].get<std::string>();
    Till gate(e);
    ASSERT_FALSE(gate.showsClosedTill());

    SessionOverlay* overlay = gate.overlays->openSession();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->title(), "Caja");
    EXPECT_EQ(test::shownText(*overlay, "sessionExpected"), "100,00 €");
    // The number of sales, then their total.
    EXPECT_EQ(test::shownText(*overlay, "sessionSales"), "0 · 0,00 €");

    // Cash in: OK needs an amount above 0 and a reason.
    QTest::mouseClick(overlay->menuButton(SessionOverlay::Page::CashIn), Qt::LeftButton);
    EXPECT_EQ(overlay->title(), "Entrada de efectivo");
    EXPECT_FALSE(overlay->cashKeypad()->okButton()->isEnabled());
    type(overlay->cashKeypad(), "0");
    // With a good reason filled in, the amount of 0 is the one thing left that can hold OK back.
    QTest::keyClicks(overlay->reasonField(), "Cambio");
    EXPECT_FALSE(overlay->cashKeypad()->okButton()->isEnabled()) << "0 is no movement";
    // Goes on from the 0 already typed, so the entry becomes "0,5".
    type(overlay->cashKeypad(), ",");
    type(overlay->cashKeypad(), "5");
    overlay->reasonField()->setText("   ");
    EXPECT_FALSE(overlay->cashKeypad()->okButton()->isEnabled()) << "a blank reason";
    // Spaces around a real reason do not hold OK back, unlike the field of spaces above.
    overlay->reasonField()->setText("  Cambio del banco ");
    ASSERT_TRUE(overlay->cashKeypad()->okButton()->isEnabled());
    screenshot(*overlay, "session_cash_in");
    QTest::mouseClick(overlay->cashKeypad()->okButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !overlay->busy(); }));
    EXPECT_EQ(overlay->errorText(), "");
    EXPECT_EQ(overlay->page(), SessionOverlay::Page::Menu);
    EXPECT_EQ(overlay->savedText(), "Apuntado.");
    EXPECT_EQ(drawerOpens, 1);
    // Compared with a small tolerance, because sums of decimal fractions in floating point need
    // not be exact.
    EXPECT_NEAR(serverSession(sessionId)["summary"]["expected_cash"].get<double>(), 100.5, 0.001);
    EXPECT_EQ(test::shownText(*overlay, "sessionExpected"), "100,50 €")
        << "the menu's figures follow";
    EXPECT_EQ(e.state().unsent, 0) << "an online movement is not queued";

    // Offline, the owner's account may take cash out: it goes to the queue.
    goOffline();
    QTest::mouseClick(overlay->menuButton(SessionOverlay::Page::CashOut), Qt::LeftButton);
    EXPECT_TRUE(overlay->reasonField()->text().isEmpty()) << "fields start empty";
    type(overlay->cashKeypad(), "12,30");
    QTest::keyClicks(overlay->reasonField(), "Sellos");
    QTest::mouseClick(overlay->cashKeypad()->okButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !overlay->busy(); }));
    EXPECT_EQ(overlay->savedText(), "Apuntado sin conexión: se enviará solo.");
    EXPECT_EQ(e.state().unsent, 1);
    // The drawer opens for a queued movement too: the cash changes hands now, whenever the server
    // hears of it.
    EXPECT_EQ(drawerOpens, 2);
    EXPECT_FALSE(overlay->refreshButton()->isEnabled()) << "reading the session needs the connection";
    screenshot(*overlay, "session_menu_offline");

    // The close is refused offline, and while anything is unsent, with the count.
    QTest::mouseClick(overlay->menuButton(SessionOverlay::Page::Close), Qt::LeftButton);
    // The text carries the number of unsent events, here the one withdrawal of 12,30.
    const QString refused = i18n::t("session.close_unsent", {{"n", 1}});
    EXPECT_EQ(test::shownText(*overlay, "sessionCloseUnsent"), refused);
    // Without the keypad there is no way to enter a count, so the close cannot be confirmed from
    // this page.
    EXPECT_FALSE(overlay->countKeypad()->isVisibleTo(overlay));
    screenshot(*overlay, "session_close_refused");

    // The queue view lists it; once sent, the close opens.
    QTest::mouseClick(test::child<QToolButton>(gate.frame, "rail_pending"), Qt::LeftButton);
    PendingOverlay* queue = gate.frame.findChild<PendingOverlay*>();
    ASSERT_NE(queue, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return queue->loaded(); }));
    ASSERT_EQ(queue->rowTexts().size(), 1);
    // A row is joined with " | ": it starts with the event's number and ends with the description
    // and the status. The part between them is left unchecked.
    EXPECT_TRUE(queue->rowTexts()[0].startsWith("1 | ")) << queue->rowTexts()[0].toStdString();
    EXPECT_TRUE(queue->rowTexts()[0].endsWith(" | Salida de efectivo · 12,30 € | Por enviar"))
        << queue->rowTexts()[0].toStdString();
    screenshot(*queue, "pending_queue");
    // Still offline, "send now" says why nothing went.
    QTest::mouseClick(queue->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !queue->busy(); }));
    EXPECT_EQ(queue->errorText(), i18n::t("error.network"));
    EXPECT_EQ(e.state().unsent, 1);
    {
        // Sets the address back without goOnline(), whose sync run would empty the queue before
        // the button gets its turn.
        Config config = e.state().config;
        config.backend_url = server().baseUrl();
        test::runTask(e.saveConfig(config));
    }
    QTest::mouseClick(queue->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return e.state().unsent == 0 && !queue->busy(); })) << queue->errorText().toStdString();
    // The rows and the "nothing waiting" text are waited for together, since the view may read the
    // queue again after the count has already fallen to 0.
    ASSERT_TRUE(test::waitUntil([&] {
        return queue->rowTexts().isEmpty() && !test::shownText(*queue, "pendingNone").isEmpty();
    }));
    EXPECT_EQ(test::shownText(*queue, "pendingNone"), "Todo está enviado.");
    queue->close();
    EXPECT_NEAR(serverSession(sessionId)["summary"]["expected_cash"].get<double>(), 100.5 - 12.3, 0.001);

    ASSERT_TRUE(e.state().online);
    // The overlay was left on its close page under the queue view. Nobody reopened it, so the page
    // has to have dropped the refusal and shown the keypad by itself.
    EXPECT_EQ(test::shownText(*overlay, "sessionCloseUnsent"), "");
    ASSERT_TRUE(overlay->countKeypad()->isVisibleTo(overlay));
    EXPECT_EQ(overlay->countKeypad()->okButton()->text(), "Cerrar la caja");
    type(overlay->countKeypad(), "90");
    overlay->notesField()->setText("  Falta un billete ");
    screenshot(*overlay, "session_close");
    // Set up before the click, or a signal sent during the click would be missed.
    QSignalSpy closedSpy(overlay, &SessionOverlay::sessionClosed);
    // The overlay may be deleted once the session is closed; the guarded pointer then turns null,
    // so the failure message does not read a dead widget.
    QPointer<SessionOverlay> guard(overlay);
    QTest::mouseClick(overlay->countKeypad()->okButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return closedSpy.count() == 1; })) << (guard ? guard->errorText().toStdString() : "");
    // 100 + 0,50 − 12,30 expected, 90 counted.
    EXPECT_EQ(closedSpy.at(0).at(0).toString(), "Caja cerrada. Diferencia: 1,80 €");
    EXPECT_TRUE(gate.showsClosedTill());
    EXPECT_EQ(test::shownText(*gate.closed, "closedNotice"), "Caja cerrada. Diferencia: 1,80 €");
    const Json closedOnServer = serverSession(sessionId);
    EXPECT_EQ(closedOnServer["status"], "closed");
    // The spaces typed around the note are gone. value() turns an absent note into null, so a
    // missing field shows up as a failed comparison.
    EXPECT_EQ(closedOnServer.value("notes", Json()), "Falta un billete");
    // The stored copy may be either removed or overwritten with null; both leave no session to
    // restore at the next start.
    EXPECT_EQ(store->data.count("app:session") ? store->data.at("app:session") : "null", "null");
}

// Opens with 50,50 and counts 40, so the difference is 40 − 50,50 = −10,50. The closed-till screen
// is the same object before and after, so an entry left in its keypad would still be there for the
// next opening.
TEST_F(SessionScreensTest, AfterAShortCloseTheNextOpeningStartsEmptyAndTheShortageIsAWarning) {
    Engine& e = started();
    Till gate(e);
    ASSERT_TRUE(gate.showsClosedTill());
    type(gate.closed->keypad(), "50,5");
    QTest::mouseClick(gate.closed->keypad()->okButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !gate.showsClosedTill(); }));

    SessionOverlay* overlay = gate.overlays->openSession();
    ASSERT_NE(overlay, nullptr);
    overlay->showPage(SessionOverlay::Page::Close);
    // The keypad appears when the page allows the close, so it is waited for before anything is
    // typed.
    ASSERT_TRUE(test::waitUntil([&] { return overlay->countKeypad()->isVisibleTo(overlay); }));
    type(overlay->countKeypad(), "40");
    QTest::mouseClick(overlay->countKeypad()->okButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return gate.showsClosedTill(); }));

    // text() is the raw entry and displayText() what the pad shows: an empty entry reads "" in the
    // one and "0" in the other.
    EXPECT_EQ(gate.closed->keypad()->text(), "") << "not the morning's opening cash";
    EXPECT_EQ(gate.closed->keypad()->displayText(), "0");
    EXPECT_EQ(test::shownText(*gate.closed, "closedNotice"), "Caja cerrada. Diferencia: -10,50 €");
    // The style is compared as well as the text, since the same label also tells of a close with
    // no money missing.
    EXPECT_EQ(test::child<QLabel>(*gate.closed, "closedNotice")->styleSheet(), modal_style::warning())
        << "money missing is no success";
}

// For a catalogue refresh whose progress the test does not look at.
void noProgress(long long, long long) {}

// Changes the session twice without touching the overlay's buttons, first on the server and then
// by a sale of the engine, and waits for the menu to follow.
TEST_F(SessionScreensTest, TheMenuReadsTheFiguresAgainWhenItOpensAndAfterEachSale) {
    Engine& e = started();
    test::runTask(e.outbox().openSession(100));
    std::function<void(long long, long long)> progress = noProgress;
    // The sale further down takes an article from the catalogue, which has to be loaded first.
    test::runTask(e.catalogue().refresh(progress));
    const std::string sessionId = e.state().session["id"].get<std::string>();
    Till gate(e);

    // Money put in from elsewhere (the web panel) while the menu was closed.
    ASSERT_EQ(server().call("POST", QString::fromStdString("/vendor/pos/sessions/" + sessionId + "/cash"),
                            Json{{"type", "in"}, {"amount", 20}, {"reason", "Cambio"}}, till.token,
                            till.seller).status, 201);
    SessionOverlay* overlay = gate.overlays->openSession();
    ASSERT_NE(overlay, nullptr);
    // 100 from the opening plus the 20 put in on the server. The engine's own copy still said 100,
    // so 120 can only come from a fresh reading.
    EXPECT_TRUE(test::waitUntil(
        [&] { return test::shownText(*overlay, "sessionExpected") == "120,00 €"; }))
        << test::shownText(*overlay, "sessionExpected").toStdString();

    // A cash sale made while the menu is open.
    const Json item = e.state().catalog->item(0);
    const selling::Cart cart = selling::addToCart({}, item).lines;
    selling::PayEntry entry;
    entry.mode = "cash";
    const selling::PaymentPlan plan = selling::paymentPlan(cart, entry, false);
    test::runTask(e.charging().charge(cart, plan, std::nullopt, std::nullopt, std::nullopt));
    // The expected text is built from the server's figures, so the test does not depend on the
    // price of the catalogue's first article.
    const Json summary = serverSession(sessionId)["summary"];
    ASSERT_EQ(summary["sales_count"], 1);
    const QString expected = QStringLiteral("1 · ") +
                             selling::formatMoney(summary["sales_total"].get<double>(), "eur");
    EXPECT_TRUE(test::waitUntil(
        [&] { return test::shownText(*overlay, "sessionSales") == expected; }))
        << test::shownText(*overlay, "sessionSales").toStdString();
}

// The cashier's account opens the session online, but its cash movement is refused once the
// connection is gone. The overlay is used here without the frame.
TEST_F(SessionScreensTest, OfflineCashByANonManagerAccountIsRefusedInTheOverlay) {
    Engine& e = started("caja.madrid@demo.quelvo.test", "Demo-caja-2026");
    test::runTask(e.outbox().openSession(10));
    goOffline();
    SessionOverlay overlay(e);
    overlay.show();
    overlay.showPage(SessionOverlay::Page::CashIn);
    type(overlay.cashKeypad(), "5");
    QTest::keyClicks(overlay.reasonField(), "Cambio");
    QTest::mouseClick(overlay.cashKeypad()->okButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !overlay.busy(); }));
    EXPECT_EQ(overlay.errorText(), i18n::t("error.cash_needs_manager"));
    EXPECT_EQ(overlay.page(), SessionOverlay::Page::CashIn) << "the typed values stay for another try";
    EXPECT_EQ(overlay.cashKeypad()->text(), "5");
    // A refused movement leaves no trace: nothing waits in the queue, and the drawer stayed shut.
    EXPECT_EQ(e.state().unsent, 0);
    EXPECT_EQ(drawerOpens, 0);
}

// Tells two failures apart. First the server turns down a whole request, which is an error of the
// run and leaves the event queued; then it accepts the request but refuses the one event in it,
// which marks the row and clears the run's error.
TEST_F(SessionScreensTest, TheQueueShowsTheServersRefusalAndTheRunsError) {
    for (const QString& lang : {QStringLiteral("es"), QStringLiteral("ar")}) {
        SCOPED_TRACE(lang.toStdString());
        SetUp();
        ui::applyLanguage(lang);
        Engine& e = started();
        test::runTask(e.outbox().openSession(10));
        goOffline();
        test::runTask(e.outbox().cashMovement("in", 3, "Cambio"));
        test::runTask(e.outbox().cashMovement("out", 4.5, "Sellos"));
        // Sends both movements, which then count as applied. They keep the numbers 1 and 2, so the
        // next event is number 3.
        goOnline();
        ASSERT_EQ(e.state().unsent, 0);
        // One more offline, for a session the server does not know (a stale
        // copy), and a server that refuses the whole request.
        goOffline();
        // Changes only the till's copy of the session, so the movement queued next names an id the
        // server has never given out.
        e.patch([](EngineState& s) { s.session["id"] = "pos_sess_nowhere"; });
        test::runTask(e.outbox().cashMovement("out", 1, "Café"));
        {
            // Only the address is set back: goOnline() would sync at once, before the fault below
            // is in place.
            Config config = e.state().config;
            config.backend_url = server().baseUrl();
            test::runTask(e.saveConfig(config));
        }
        // The fault answers one matching request with 503 and is then used up, so the run below
        // fails and the later click on "send now" gets through.
        server().setFaults(Json::array({{{"path", "/vendor/pos/devices/*"}, {"status", 503}, {"times", 1}}}));
        test::runTask(e.outbox().syncNow());
        ASSERT_TRUE(e.state().syncError.has_value());

        PendingOverlay queue(e);
        queue.resize(1366, 800);
        queue.show();
        ASSERT_TRUE(test::waitUntil([&] { return queue.loaded(); }));
        EXPECT_EQ(queue.syncErrorText(), QString::fromStdString(*e.state().syncError));
        ASSERT_EQ(queue.rowTexts().size(), 1) << "applied events are not listed";
        // The number belongs to the event and not to its place in the list: it is the only row and
        // still says 3.
        EXPECT_TRUE(queue.rowTexts()[0].startsWith("3 | "));
        EXPECT_FALSE(queue.checkButton()->isVisible()) << "no charge is waiting for an answer";
        screenshot(queue, "pending_error");

        EXPECT_TRUE(queue.rowTexts()[0].endsWith(" | " + pendingStatusText("queued")));
        // Sent again: the server refuses that one event, and the row says why.
        QTest::mouseClick(queue.sendButton(), Qt::LeftButton);
        // The list may be empty for a moment while it is read again, so that is tested before its
        // first row is looked at.
        ASSERT_TRUE(test::waitUntil([&] {
            return !queue.busy() && !queue.rowTexts().isEmpty() && queue.rowTexts()[0].contains(pendingStatusText("error"));
        })) << queue.rowTexts().join("\n").toStdString();
        EXPECT_EQ(queue.syncErrorText(), "");
        // The four parts of an ordinary row, and the server's reason as a fifth.
        const QStringList parts = queue.rowTexts()[0].split(" | ");
        ASSERT_EQ(parts.size(), 5) << "the server's reason beneath the row";
        EXPECT_TRUE(parts[4].contains("pos_sess_nowhere")) << parts[4].toStdString();
        // The run itself went through, yet a refused event still counts as failing, so the top bar
        // keeps calling for attention.
        EXPECT_TRUE(outbox::syncFailing(e.state().sync));
        EXPECT_EQ(outbox::syncButtonText(e.state().sync, e.state().unsent), i18n::t("top.failing"));
        screenshot(queue, "pending_refused_event");
        TearDown();
    }
}

// Checks the texts by themselves, with neither engine nor server. The expected values are Spanish,
// so the language is set here, as no fixture does it.
TEST(PendingTexts, EventsAreDescribedByTheirKindAndAmount) {
    i18n::setCurrentLanguage("es");
    outbox::OutboxEvent sale;
    sale.type = "sale";
    // The two amounts differ on purpose: the text has to show the 12,30 due and not the total of
    // 99.
    sale.payload = {{"number", "AD12026-00007"}, {"amount_due", 12.3}, {"total", 99}};
    EXPECT_EQ(pendingEventText(sale, "eur"), "AD12026-00007 · 12,30 €");
    outbox::OutboxEvent in;
    in.type = "cash_movement";
    in.payload = {{"type", "in"}, {"amount", 1500}};
    // The currency comes from the argument, as the event holds none: the same 1500 reads DA here
    // and € below.
    EXPECT_EQ(pendingEventText(in, "dzd"), "Entrada de efectivo · 1500,00 DA");
    in.payload["type"] = "out";
    EXPECT_EQ(pendingEventText(in, "eur"), "Salida de efectivo · 1500,00 €");
    EXPECT_EQ(pendingStatusText("queued"), "Por enviar");
    // Unlike "queued", this status says the event is held up by one before it.
    EXPECT_EQ(pendingStatusText("pending"), "Esperando a uno anterior");
    EXPECT_EQ(pendingStatusText("error"), "Con error");
}

}  // namespace
