// The pickup point desk against the demo server: the watch shows the rail
// button with the parcels in store, parcels are received and handed over with
// the customer's code, the point's refusals read in their own words, and the
// desk closes when the connection goes. Set QUELVO_SCREENSHOTS to a folder to
// keep pictures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "demo_till.h"
#include "engine/engine.h"
#include "fake_store.h"
#include "find_widget.h"
#include "i18n/i18n.h"
#include "run_task.h"
#include "screenshot.h"
#include "selling/money.h"
#include "ui/frame/till_frame.h"
#include "ui/kit/language.h"
#include "ui/kit/theme.h"
#include "ui/pickup/pickup_desk.h"

namespace {

// Coroutine wrapper that turns the login into a task runTask can wait on; the client is held by
// pointer, so it must live until the task has finished.
QCoro::Task<std::string> signIn(api::Client* client) {
    std::string token = co_await client->login("duena@demo.quelvo.test", "Demo-duena-2026");
    co_return token;
}

// gtest builds a new fixture for each test, so the server, store and engine members are not shared
// between the tests here.
class PickupDeskTest : public ::testing::Test {
protected:
    PickupDeskTest() : store(std::make_shared<test::FakeStore>()) {
        // The cast gives null when there is no application or it is not a QApplication, and the
        // theme is then skipped.
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
            theme::apply(*app);
        // Set for every test, because a failed ASSERT in the Arabic test returns before its own
        // reset to Spanish.
        ui::applyLanguage(QStringLiteral("es"));
        base = server.baseUrl();
    }

    // The store's owner signed in on register "Caja 1", with its session open.
    Engine& started() {
        api::Settings settings;
        // Captures the fixture and reads base at each call; the client is local to this method, so
        // it cannot outlive what it reads.
        settings.backendUrl = [this] { return base; };
        api::Client client(&network, settings);
        const std::string token = test::runTask(signIn(&client));
        // Values are stored as JSON text, and all of them before the engine is made, so that its
        // start already finds them.
        auto put = [this](const std::string& key, const Json& value) {
            store->data[key] = value.dump();
        };
        put("app:config", {{"backend_url", base}});
        // The token comes from the real login above, so it is one the demo server itself issued.
        put("app:auth", {{"token", token},
                         {"email", "duena@demo.quelvo.test"},
                         {"seller_id", "sel_es_madrid"},
                         {"seller_name", "Ultramarinos La Esquina"},
                         {"account", nullptr}});
        put("app:fiscal", {{"profile", {{"country", "ES"}}}, {"rules", nullptr}});
        put("app:register", {{"id", "reg_es_1"}, {"name", "Caja 1"}});
        // The opener holds its own shared pointer to the store, while the network manager is lent
        // by plain pointer and must outlive the engine.
        engine = std::make_unique<Engine>([s = store] { return test::openFake(s); }, &network);
        engine->start();
        // EXPECT rather than ASSERT: ASSERT returns without a value, which a method returning a
        // reference cannot do.
        EXPECT_TRUE(test::waitUntil([this] { return engine->state().ready; }));
        test::runTask(engine->outbox().openSession(50));
        EXPECT_TRUE(engine->state().session.is_object());
        return *engine;
    }

    // Empty text stands for both a missing and a hidden badge. isHidden looks at the label's own
    // flag, so a hidden parent does not count.
    QString badge(TillFrame& frame, const char* name) {
        auto* label =
            test::child<QToolButton>(frame, QStringLiteral("rail_") + QString::fromLatin1(name))
                ->findChild<QLabel*>("railBadge");
        return label && !label->isHidden() ? label->text() : QString();
    }

    void scan(PickupDesk& desk, const QString& text) {
        test::child<QLineEdit>(desk, "pickupScan")->setText(text);
        QTest::keyClick(test::child<QLineEdit>(desk, "pickupScan"), Qt::Key_Return);
        // A failed ASSERT in this helper ends only the helper; the calling test runs on.
        ASSERT_TRUE(test::waitUntil([&] { return !desk.busy(); }));
    }

    // Searches inside one parcel's card, so the same widget name in another card cannot match.
    // Null means that the card or the widget is absent, which the tests also use to check absence.
    template <typename T>
    T* inCard(PickupDesk& desk, const char* parcelId, const char* name) {
        auto* card = desk.findChild<QWidget*>(QStringLiteral("parcel_") + parcelId);
        return card ? card->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }

    void press(QPushButton* button, PickupDesk& desk) {
        ASSERT_TRUE(button);
        // A click on a disabled button does nothing, and the wait below would then pass at once
        // without any work done.
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return !desk.busy(); }));
    }

    // Members are destroyed in reverse order: the engine goes first, while the network manager and
    // the server it uses still exist.
    test::DemoServer server{QStringLiteral("es"), 20};
    std::string base;
    QNetworkAccessManager network;
    std::shared_ptr<test::FakeStore> store;
    std::unique_ptr<Engine> engine;
};

TEST_F(PickupDeskTest, ReceiveAndHandOverParcels) {
    Engine& e = started();
    TillFrame frame(e);
    frame.resize(1366, 800);
    frame.show();
    // Three parcels are in the store: two received, one past its deadline.
    ASSERT_TRUE(test::waitUntil(
        [&] { return !test::child<QToolButton>(frame, "rail_punto")->isHidden(); }));
    EXPECT_EQ(badge(frame, "punto"), "3");
    ASSERT_TRUE(frame.showView("punto"));
    PickupDesk& desk = *frame.pickupDesk();

    // Receiving an expected parcel found by its order number.
    scan(desk, " PR-ES-1001 ");
    // The scan also shows that spaces around the number do not matter and that the field is
    // emptied for the next one.
    EXPECT_TRUE(test::child<QLineEdit>(desk, "pickupScan")->text().isEmpty());
    ASSERT_EQ(desk.parcels().size(), 1u);
    press(inCard<QPushButton>(desk, "par_es_01", "receive"), desk);
    EXPECT_EQ(desk.noticeText(), i18n::t("pickup.received", {{"number", "PR-ES-1001"}}));
    EXPECT_TRUE(desk.parcels().empty());
    // The badge is waited for, not read at once: the three parcels in store plus the one just
    // received make 4.
    ASSERT_TRUE(test::waitUntil([&] { return badge(frame, "punto") == "4"; }));

    // The customer's QR code finds the parcel: no code to type, only who collects.
    scan(desk, "quelvo-pr: 164355");
    ASSERT_EQ(desk.parcels().size(), 1u);
    EXPECT_EQ(inCard<QLineEdit>(desk, "par_es_02", "code"), nullptr);
    auto* deliver = inCard<QPushButton>(desk, "par_es_02", "deliver");
    ASSERT_TRUE(deliver);
    EXPECT_FALSE(deliver->isEnabled()) << "nobody chosen to collect";
    inCard<QRadioButton>(desk, "par_es_02", "whoCustomer")->setChecked(true);
    press(deliver, desk);
    // Only the start is compared, so the notice may carry more text after the delivered message.
    EXPECT_TRUE(
        desk.noticeText().startsWith(i18n::t("pickup.delivered", {{"number", "PR-ES-1002"}})));

    // Cash on delivery, found by the order: a wrong code is the point's refusal,
    // someone else needs a name of two letters.
    scan(desk, "PR-ES-1007");
    ASSERT_EQ(desk.parcels().size(), 1u);
    auto* code = inCard<QLineEdit>(desk, "par_es_07", "code");
    ASSERT_TRUE(code);
    code->setText("000000");
    inCard<QRadioButton>(desk, "par_es_07", "whoOther")->setChecked(true);
    auto* collector = inCard<QLineEdit>(desk, "par_es_07", "collector");
    // Three characters but one letter once trimmed, so the button must stay disabled; counting the
    // spaces would wrongly enable it.
    collector->setText(" A ");
    // Looked up again because the earlier pointer belongs to the card of par_es_02, which has been
    // handed over.
    deliver = inCard<QPushButton>(desk, "par_es_07", "deliver");
    EXPECT_FALSE(deliver->isEnabled());
    collector->setText("Ana Ruiz");
    test::screenshot(frame, "pickup_desk_es");
    press(deliver, desk);
    EXPECT_EQ(desk.noticeText(), i18n::t("pickup.error.WRONG_CODE"));
    ASSERT_EQ(desk.parcels().size(), 1u)
        << "a refused delivery keeps the parcel and what was typed";
    // Reads through the pointer taken before the refusal, so the card's field has to survive it
    // and not be rebuilt.
    EXPECT_EQ(code->text(), "000000");
    code->setText("576731");
    EXPECT_EQ(desk.noticeText(), "") << "the refusal went with the code it was about";
    press(deliver, desk);
    EXPECT_TRUE(desk.noticeText().contains("PR-ES-1007")) << desk.noticeText().toStdString();
    EXPECT_TRUE(desk.parcels().empty());

    scan(desk, "nada-de-esto");
    EXPECT_EQ(desk.noticeText(), i18n::t("pickup.notFound", {{"q", "nada-de-esto"}}));

    // Without a connection the desk is left and its rail button goes.
    e.patch([](EngineState& s) { s.online = false; });
    // Checked with no wait after the patch, so the frame has to follow the state change before
    // patch returns.
    EXPECT_EQ(frame.currentView(), "inicio");
    EXPECT_TRUE(test::child<QToolButton>(frame, "rail_punto")->isHidden());
    EXPECT_FALSE(test::child<QLineEdit>(desk, "pickupScan")->isEnabled());
}

TEST_F(PickupDeskTest, ArabicScreenshot) {
    Engine& e = started();
    // Changed before the frame is built, so its widgets are created with Arabic already in force.
    ui::applyLanguage(QStringLiteral("ar"));
    TillFrame frame(e);
    frame.resize(1024, 640);
    frame.show();
    ASSERT_TRUE(test::waitUntil(
        [&] { return !test::child<QToolButton>(frame, "rail_punto")->isHidden(); }));
    ASSERT_TRUE(frame.showView("punto"));
    scan(*frame.pickupDesk(), "PR-ES-1007");
    EXPECT_EQ(frame.pickupDesk()->parcels().size(), 1u);
    // A window cannot be resized below its layout's minimum, so a desk too wide would leave the
    // frame wider than 1024.
    EXPECT_LE(frame.width(), 1024) << "the desk fits the smallest window";
    EXPECT_EQ(frame.pickupDesk()->layoutDirection(), Qt::RightToLeft);
    // The scan field stays left to right inside the mirrored desk, as order numbers such as
    // PR-ES-1007 read that way.
    EXPECT_EQ(test::child<QLineEdit>(*frame.pickupDesk(), "pickupScan")->layoutDirection(),
              Qt::LeftToRight);
    test::screenshot(frame, "pickup_desk_ar");
    ui::applyLanguage(QStringLiteral("es"));
}

}  // namespace
