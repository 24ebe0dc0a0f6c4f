// The lock screen and the discount authorisation dialog driven like a cashier
// would, against an engine on an in-memory store and a loopback fake of the
// platform's team calls. Set QUELVO_SCREENSHOTS to a folder to keep pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <QApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "base/app_log.h"
#include "engine/engine.h"
#include "fake_store.h"
#include "fake_team.h"
#include "find_widget.h"
#include "i18n/i18n.h"
#include "run_task.h"
#include "tool_process.h"
#include "screenshot.h"
#include "ui/account/lock_screen.h"
#include "ui/kit/keypad.h"
#include "ui/kit/theme.h"
#include "ui/selling/discount_dialog.h"

namespace {

// Clicks one key per character and then OK, so each call makes one submission. It does not wait
// for the answer: callers wait on signingIn() or submitting() before reading the error.
void typePin(Keypad* pad, const QString& pin) {
    for (const QChar c : pin) QTest::mouseClick(pad->key(QString(c)), Qt::LeftButton);
    QTest::mouseClick(pad->okButton(), Qt::LeftButton);
}

// Joins a real engine to an in-memory store and a fake HTTP server whose answers come from the
// fake team. Tests call started() first, since goOffline() works on the running engine, and then
// build the screen or dialog on it.
class LockScreenTest : public ::testing::Test {
protected:
    LockScreenTest() : store(std::make_shared<test::FakeStore>()) {
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
            theme::apply(*app);
        // Most expected texts are written in Spanish, and the language is set outside the fixture,
        // so each test starts by putting it back.
        i18n::setCurrentLanguage(QStringLiteral("es"));
        // The handler asks the team member on each request, so a test can change the team's state
        // between two requests and the next answer follows it.
        http.setHandler([this](const test::FakeRequest& request) { return team.answer(request); });
        // The store must hold a registered till pointing at the fake server before the engine
        // opens it.
        test::seedRegisteredTill(store->data, http.baseUrl().toStdString());
    }

    // Returns once the engine reports itself ready. The check is an EXPECT because an ASSERT
    // cannot be used in a function that returns a value.
    Engine& started() {
        engine = std::make_unique<Engine>([s = store] { return test::openFake(s); }, &network);
        engine->start();
        EXPECT_TRUE(test::waitUntil([this] { return engine->state().ready; }));
        return *engine;
    }

    // Cuts the connection by saving the same configuration with another server address. The port
    // there is held and refuses connections, so requests fail quickly instead of running into a
    // timeout, and the rest of the till's registration stays as it was.
    void goOffline() {
        Config config = engine->state().config;
        config.backend_url = QStringLiteral("http://127.0.0.1:%1").arg(unreachable.port()).toStdString();
        test::runTask(engine->saveConfig(config));
    }

    // Gives an empty text for a label that is missing or hidden as well as for an empty one, so
    // comparing with "" means that the user sees no such message.
    QString text(QWidget& root, const char* name) {
        auto* label = root.findChild<QLabel*>(name);
        return label && !label->isHidden() ? label->text() : QString();
    }

    QNetworkAccessManager network;
    test::HttpFake http;
    test::FakeTeam team;
    // Where the server is once the connection drops: nothing answers there.
    const test::RefusingPort unreachable;
    std::shared_ptr<test::FakeStore> store;
    // Declared last so that it is destroyed first, while the network manager, the fake server, the
    // team and the store it works with still exist.
    std::unique_ptr<Engine> engine;
};

TEST_F(LockScreenTest, OnlineChoosingAPersonAndTypingThePinSignsIn) {
    Engine& e = started();
    LockScreen screen(e);
    screen.resize(1280, 800);
    screen.show();
    ASSERT_TRUE(test::waitUntil([&] { return screen.listLoaded(); }));

    EXPECT_EQ(text(screen, "lockTitle"), "¿Quién vende?");
    EXPECT_EQ(text(screen, "lockStatus"), "Caja 1 · Con conexión");
    EXPECT_EQ(text(screen, "lockOfflineHint"), "");
    EXPECT_EQ(text(screen, "lockNobody"), "");
    EXPECT_EQ(text(screen, "lockPrompt"), "Elige tu nombre");
    // The keypad stays out of sight until a person is chosen, so no PIN can be typed without a
    // name to go with it.
    EXPECT_FALSE(test::child<Keypad>(screen, "keypad")->isVisible());
    EXPECT_EQ(test::child<QPushButton>(screen, "lockAsAccount")->text(),
              "Seguir como caja@tienda.es");
    QPushButton* javier = test::child<QPushButton>(screen, "lockPerson_m2");
    ASSERT_NE(javier, nullptr);
    auto* badge = javier->findChild<QLabel*>("initialBadge");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), "J");
    EXPECT_GE(javier->height(), 60) << "a target for a finger";

    QTest::mouseClick(javier, Qt::LeftButton);
    EXPECT_TRUE(javier->isChecked());
    EXPECT_EQ(text(screen, "lockPrompt"), "PIN de Javier");
    ASSERT_TRUE(test::child<Keypad>(screen, "keypad")->isVisible());
    test::child<Keypad>(screen, "keypad")->press("2");
    test::child<Keypad>(screen, "keypad")->press("4");
    test::screenshot(screen, "lock_online");

    // The two digits were typed for the picture. Left in place, they would turn the next PIN into
    // 249999.
    test::child<Keypad>(screen, "keypad")->clear();
    typePin(test::child<Keypad>(screen, "keypad"), "9999");
    // Checked before waiting for the answer: the digits go as soon as the PIN is submitted, not
    // when the server replies.
    EXPECT_TRUE(test::child<Keypad>(screen, "keypad")->text().isEmpty())
        << "the PIN is cleared after an attempt";
    ASSERT_TRUE(test::waitUntil([&] { return !screen.signingIn(); }));
    EXPECT_EQ(screen.errorText(), "PIN incorrecto. Te quedan 4 intentos.");

    // Another person clears the PIN text and the error.
    test::child<Keypad>(screen, "keypad")->press("1");
    QTest::mouseClick(test::child<QPushButton>(screen, "lockPerson_m1"), Qt::LeftButton);
    EXPECT_TRUE(test::child<Keypad>(screen, "keypad")->text().isEmpty());
    EXPECT_EQ(screen.errorText(), "");
    // Javier is chosen again because the last click selected the other person, and the next PIN is
    // his. His earlier failure does not stop the right PIN from signing him in.
    QTest::mouseClick(javier, Qt::LeftButton);

    typePin(test::child<Keypad>(screen, "keypad"), "2468");
    ASSERT_TRUE(test::waitUntil([&] { return e.state().operator_.has_value(); }))
        << screen.errorText().toStdString();
    EXPECT_EQ(e.state().operator_->name, "Javier");
    EXPECT_EQ(e.state().operator_->token, "tok-m2");
    EXPECT_TRUE(test::child<Keypad>(screen, "keypad")->text().isEmpty());
}

// The program's log, for support, tells that the sign-in failed, and never
// which PIN was typed nor the token the server gave.
TEST_F(LockScreenTest, SignInFailuresReachTheLogWithoutThePinOrTheToken) {
    QTemporaryDir folder;
    app_log::open(folder.path());
    // Closes the log on every way out, including an ASSERT that returns early. Being declared
    // after the folder, it runs before the folder is deleted, so the log file is no longer open by
    // then.
    struct CloseLog {
        ~CloseLog() { app_log::close(); }
    } closeLog;
    Engine& e = started();
    LockScreen screen(e);
    screen.show();
    ASSERT_TRUE(test::waitUntil([&] { return screen.listLoaded(); }));
    QTest::mouseClick(test::child<QPushButton>(screen, "lockPerson_m2"), Qt::LeftButton);
    typePin(test::child<Keypad>(screen, "keypad"), "97531");
    ASSERT_TRUE(test::waitUntil([&] { return !screen.signingIn(); }));
    // This has to be a real refusal, since the log is later expected to hold exactly one failure
    // line. The successful sign-in that follows must add none.
    ASSERT_EQ(screen.errorText(), i18n::t(QStringLiteral("pin.wrong"), {{QStringLiteral("n"), 4}}));
    typePin(test::child<Keypad>(screen, "keypad"), "2468");
    ASSERT_TRUE(test::waitUntil([&] { return e.state().operator_.has_value(); }));

    QFile file(app_log::filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    EXPECT_EQ(log.count(QStringLiteral("lockScreen failed: ")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("PIN incorrecto"))) << log.toStdString();
    // The right PIN is looked for as well as the wrong one: a successful attempt must leave no
    // trace of its digits either.
    for (const char* secret : {"97531", "2468", "tok-m2"})
        EXPECT_FALSE(log.contains(QLatin1String(secret))) << secret << " in\n" << log.toStdString();
}

TEST_F(LockScreenTest, OnlineTheServersRefusalIsSpelledOutInTheInterfaceLanguage) {
    Engine& e = started();
    for (const QString& lang : {QStringLiteral("fr"), QStringLiteral("ar"), QStringLiteral("en")}) {
        SCOPED_TRACE(lang.toStdString());
        i18n::setCurrentLanguage(lang);
        // The engine and the fake team are shared by the three languages. Without this, the
        // failures of the first round would carry over and the second would not start at 4
        // attempts left.
        team.pinFailures.clear();
        // A new screen is built in each round, after the language has been set, so its texts are
        // made in that language.
        LockScreen screen(e);
        screen.show();
        ASSERT_TRUE(test::waitUntil([&] { return screen.listLoaded(); }));
        QTest::mouseClick(test::child<QPushButton>(screen, "lockPerson_m2"), Qt::LeftButton);
        // Five wrong PINs in a row: the first four report 4, 3, 2 and 1 attempts left, and the
        // fifth, after the loop, reports the lock.
        for (int left = 4; left >= 1; --left) {
            typePin(test::child<Keypad>(screen, "keypad"), "1111");
            ASSERT_TRUE(test::waitUntil([&] { return !screen.signingIn(); }));
            EXPECT_EQ(screen.errorText(),
                      i18n::t(QStringLiteral("pin.wrong"), {{QStringLiteral("n"), left}}));
        }
        typePin(test::child<Keypad>(screen, "keypad"), "1111");
        ASSERT_TRUE(test::waitUntil([&] { return !screen.signingIn(); }));
        EXPECT_EQ(screen.errorText(), i18n::t(QStringLiteral("pin.locked")));
        EXPECT_NE(screen.errorText(), "PIN bloqueado 15 minutos por demasiados intentos")
            << "not the server's Spanish";
        EXPECT_FALSE(e.state().operator_);
    }
    // An ASSERT that fails above skips this line; the fixture's constructor sets Spanish again for
    // the next test of this class.
    i18n::setCurrentLanguage(QStringLiteral("es"));
}

TEST_F(LockScreenTest, OfflineTheRefusalsOfThePinCheckAreSpelledOut) {
    Engine& e = started();
    // Signing in once while the server still answers is what makes Javier known on this device. It
    // has to come before goOffline(), and the lock then leaves nobody signed in.
    test::runTask(e.operators().operatorLogin(OperatorEntry{"m2", "Javier", 10}, "2468", true));
    test::runTask(e.operators().lock());
    goOffline();

    LockScreen screen(e);
    screen.resize(1280, 800);
    screen.show();
    ASSERT_TRUE(test::waitUntil([&] { return screen.listLoaded(); }));
    EXPECT_EQ(text(screen, "lockStatus"), "Caja 1 · Sin conexión");
    EXPECT_EQ(text(screen, "lockOfflineHint"), i18n::t("lock.offline_hint"));
    EXPECT_EQ(screen.findChild<QPushButton*>("lockPerson_m1"), nullptr)
        << "never signed in on this device";
    ASSERT_NE(test::child<QPushButton>(screen, "lockPerson_m2"), nullptr);

    QTest::mouseClick(test::child<QPushButton>(screen, "lockPerson_m2"), Qt::LeftButton);
    // Offline the count is kept without the server, yet it runs the same way: 4, 3, 2, 1, then the
    // lock on the fifth try.
    for (int left = 4; left >= 1; --left) {
        typePin(test::child<Keypad>(screen, "keypad"), "1111");
        ASSERT_TRUE(test::waitUntil([&] { return !screen.signingIn(); }));
        EXPECT_EQ(screen.errorText(),
                  QStringLiteral("PIN incorrecto. Te quedan %1 intentos.").arg(left));
    }
    test::screenshot(screen, "lock_offline_wrong");
    typePin(test::child<Keypad>(screen, "keypad"), "1111");
    ASSERT_TRUE(test::waitUntil([&] { return !screen.signingIn(); }));
    EXPECT_EQ(screen.errorText(), "PIN bloqueado 15 minutos por demasiados intentos.");
    // This is the right PIN, and it is refused with the same message: once locked, a correct entry
    // does not open the till.
    typePin(test::child<Keypad>(screen, "keypad"), "2468");
    ASSERT_TRUE(test::waitUntil([&] { return !screen.signingIn(); }));
    EXPECT_EQ(screen.errorText(), "PIN bloqueado 15 minutos por demasiados intentos.");
    EXPECT_FALSE(e.state().operator_);
}

// A barcode scanned while a PIN keypad is on screen: the scanner types its
// digits and Enter into whatever has the focus. That must never become a PIN
// attempt, which offline would count toward the lock after five tries.
TEST_F(LockScreenTest, AScanWhileAPinIsAskedIsNoAttempt) {
    Engine& e = started();
    // Both people sign in while online so that both can be checked offline, Javier on the lock
    // screen and Lucía in the discount dialog.
    for (const auto& [id, name, limit, pin] :
         {std::tuple{"m1", "Lucía", 50.0, "1234"}, std::tuple{"m2", "Javier", 10.0, "2468"}})
        test::runTask(e.operators().operatorLogin(OperatorEntry{id, name, limit}, pin, true));
    test::runTask(e.operators().lock());
    goOffline();

    // Sends the 13 digits and Enter to the widget that has the focus inside the window, or to the
    // window itself when none has it, as a scanner acting as a keyboard would.
    auto scan = [](QWidget& root) {
        QWidget* target = root.focusWidget() ? root.focusWidget() : &root;
        QTest::keyClicks(target, QStringLiteral("8412345678905"));
        QTest::keyClick(target, Qt::Key_Return);
    };

    LockScreen screen(e);
    screen.show();
    ASSERT_TRUE(test::waitUntil([&] { return screen.listLoaded(); }));
    QTest::mouseClick(test::child<QPushButton>(screen, "lockPerson_m2"), Qt::LeftButton);
    scan(screen);
    // Had the scan started an attempt, this would wait for its end, so the empty error below
    // cannot be read too early.
    ASSERT_TRUE(test::waitUntil([&] { return !screen.signingIn(); }));
    EXPECT_EQ(screen.errorText(), "");
    EXPECT_EQ(test::child<Keypad>(screen, "keypad")->text(), "");
    typePin(test::child<Keypad>(screen, "keypad"), "1111");
    ASSERT_TRUE(test::waitUntil([&] { return !screen.signingIn(); }));
    EXPECT_EQ(screen.errorText(), "PIN incorrecto. Te quedan 4 intentos.")
        << "only the typed PIN counts";

    // A discount of 20 % is within Lucía's limit of 50 but above Javier's 10, so she is the one to
    // choose here.
    DiscountDialog dialog(e, 20);
    dialog.show();
    ASSERT_TRUE(test::waitUntil([&] { return dialog.listLoaded(); }));
    QTest::mouseClick(dialog.personButton("m1"), Qt::LeftButton);
    scan(dialog);
    ASSERT_TRUE(test::waitUntil([&] { return !dialog.submitting(); }));
    EXPECT_EQ(dialog.errorText(), "");
    EXPECT_EQ(dialog.keypad()->text(), "");
    // Failures are counted per person: Javier has already missed once, and Lucía's first wrong PIN
    // still leaves 4. Had the scan counted, she would have 3.
    typePin(dialog.keypad(), "0000");
    ASSERT_TRUE(test::waitUntil([&] { return !dialog.submitting(); }));
    EXPECT_EQ(dialog.errorText(), "PIN incorrecto. Te quedan 4 intentos.")
        << "only the typed PIN counts";
}

TEST_F(LockScreenTest, OfflineWithNobodyKnownTheAccountCanStillContinue) {
    Engine& e = started();
    // Nobody has signed in with a PIN on this till before the connection drops, so the offline
    // list is empty.
    goOffline();
    LockScreen screen(e);
    screen.resize(1280, 800);
    screen.show();
    ASSERT_TRUE(test::waitUntil([&] { return screen.listLoaded(); }));
    EXPECT_EQ(text(screen, "lockNobody"), "Nadie de la tienda puede entrar con PIN en esta caja.");
    test::screenshot(screen, "lock_offline_nobody");

    // The account's own way in asks for no PIN and works without the server, so a till where
    // nobody is known can still sell.
    QTest::mouseClick(test::child<QPushButton>(screen, "lockAsAccount"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return e.state().operator_.has_value(); }));
    EXPECT_EQ(e.state().operator_->name, "caja@tienda.es");
    EXPECT_EQ(e.state().operator_->member_id, "m0");
}

TEST_F(LockScreenTest, DiscountDialogListsOnlyPeopleWhoseLimitCoversThePercent) {
    Engine& e = started();
    DiscountDialog dialog(e, 12.5);
    dialog.show();
    ASSERT_TRUE(test::waitUntil([&] { return dialog.listLoaded(); }));
    EXPECT_EQ(text(dialog, "discountTitle"), "Autorizar un descuento del 12,5 %");
    ASSERT_EQ(dialog.people().size(), 1u);
    ASSERT_NE(dialog.personButton("m1"), nullptr);
    EXPECT_EQ(dialog.personButton("m2"), nullptr) << "a limit of 10 % cannot cover 12,5 %";
    auto* limit = dialog.personButton("m1")->findChild<QLabel*>("discountLimit");
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->text(), "≤ 50 %");

    QSignalSpy authorized(&dialog, &DiscountDialog::authorized);
    QTest::mouseClick(dialog.personButton("m1"), Qt::LeftButton);
    test::screenshot(dialog, "discount_dialog");
    // The keys are pressed one by one instead of through typePin(), because the OK below must be
    // followed at once by a second one.
    for (const char* key : {"1", "2", "3", "4"}) dialog.keypad()->press(key);
    // A second OK while the first runs sends nothing more.
    auto authorisations = [&] {
        return std::count_if(http.requests().begin(), http.requests().end(), [](const auto& r) {
            return r.target == "/vendor/equipo/autorizar-descuento";
        });
    };
    // Nothing waits between this OK and the second submission, so the first is still running when
    // the extra digit and submit() arrive. Both are ignored, and the fake server sees one request.
    QTest::mouseClick(dialog.keypad()->okButton(), Qt::LeftButton);
    dialog.keypad()->press("1");
    dialog.keypad()->submit();
    ASSERT_TRUE(test::waitUntil([&] { return authorized.count() == 1; }))
        << dialog.errorText().toStdString();
    EXPECT_EQ(authorisations(), 1) << "one submission at a time";
    const auto result = authorized.at(0).at(0).value<DiscountAuthorization>();
    EXPECT_EQ(result.token, "disc-m1");
    EXPECT_EQ(result.name, "Lucía");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(LockScreenTest, DiscountDialogOfflineRefusalsAndNobody) {
    Engine& e = started();
    // Lucía's PIN can be checked offline only because she signed in here before the connection was
    // lost.
    test::runTask(e.operators().operatorLogin(OperatorEntry{"m1", "Lucía", 50}, "1234", true));
    goOffline();

    DiscountDialog dialog(e, 20);
    dialog.show();
    ASSERT_TRUE(test::waitUntil([&] { return dialog.listLoaded(); }));
    QTest::mouseClick(dialog.personButton("m1"), Qt::LeftButton);
    typePin(dialog.keypad(), "0000");
    ASSERT_TRUE(test::waitUntil([&] { return !dialog.submitting(); }));
    EXPECT_EQ(dialog.errorText(), "PIN incorrecto. Te quedan 4 intentos.");
    EXPECT_TRUE(dialog.isVisible());

    // Closed while a check runs: the late answer is dropped.
    QSignalSpy authorized(&dialog, &DiscountDialog::authorized);
    // The PIN is right, so the check would authorise the discount. Closing the dialog first
    // settles the result as rejected, and the check's end must then emit no signal.
    typePin(dialog.keypad(), "1234");
    QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    ASSERT_TRUE(test::waitUntil([&] { return !dialog.submitting(); }));
    EXPECT_EQ(authorized.count(), 0);

    // 60 % is above Lucía's limit of 50, so even the one person known on this device is left out.
    DiscountDialog tooMuch(e, 60);
    tooMuch.show();
    ASSERT_TRUE(test::waitUntil([&] { return tooMuch.listLoaded(); }));
    EXPECT_TRUE(tooMuch.people().empty());
    EXPECT_EQ(text(tooMuch, "discountNobody"),
              "Nadie con PIN en este equipo puede autorizar este descuento.");
}

// Decimals are rounded to four and written only as far as needed: 7.12345 gives 7,1235, 12.5 gives
// 12,5, and a whole number gets no comma.
TEST(PercentText, WritesUpToFourDecimalsWithAComma) {
    EXPECT_EQ(percentText(12), "12");
    EXPECT_EQ(percentText(12.5), "12,5");
    EXPECT_EQ(percentText(7.12345), "7,1235");
    EXPECT_EQ(percentText(0), "0");
}

}  // namespace
