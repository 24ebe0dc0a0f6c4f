// The sign-in, device registration and deactivated-device screens driven like
// a cashier would, against an engine on an in-memory store and a loopback fake
// of the platform. Set QUELVO_SCREENSHOTS to a folder to keep pictures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include "engine/engine.h"
#include "fake_store.h"
#include "fake_team.h"
#include "find_widget.h"
#include "http_fake.h"
#include "i18n/i18n.h"
#include "run_task.h"
#include "screenshot.h"
#include "ui/account/registration_screen.h"
#include "ui/account/revoked_screen.h"
#include "ui/account/sign_in_screen.h"
#include "ui/frame/terminal_banner.h"
#include "ui/kit/language.h"
#include "ui/kit/language_buttons.h"
#include "ui/kit/theme.h"

namespace {

// Packs a JSON value into a fake answer as UTF-8 bytes. The status stays 200 unless a caller
// passes another, as the 401, 404 and 503 answers do. Delays are not set here, so a slow answer is
// made by changing headerDelayMs on the returned value.
test::FakeResponse json(const Json& body, int status = 200) {
    test::FakeResponse r;
    r.status = status;
    r.body = QByteArray::fromStdString(body.dump());
    return r;
}

// The platform as these screens meet it; each field changes one answer.
struct Platform {
    test::HttpFake http;
    // The terminated store sits between two active ones, so the sign-in test sees both that it is
    // dropped and that the order of the others holds. Cutting the vector to one entry leaves es1
    // alone, which skips the list of stores.
    std::vector<Json> sellers{{{"id", "es1"}, {"name", "Tienda Centro"}, {"status", "active"}},
                              {{"id", "old"}, {"name", "Cerrada"}, {"status", "terminated"}},
                              {{"id", "dz1"}, {"name", "Boutique Alger"}, {"status", "active"}}};
    // When true, the invoicing profile is answered as null with no countries, and sign-in ends
    // with the login.no_fiscal text.
    bool noFiscal = false;
    // Milliseconds before the login answer's headers go out. Zero answers at once; a test raises
    // it to look at the screen while the request is still running.
    int loginDelayMs = 0;
    int catalogDelayMs = 0;
    // Total the catalogue claims to have and really hands out page by page. The progress text " /
    // 1234" and the final catalogue size both depend on it.
    long long items = 1234;
    // The inactive register lies in the middle, so "Caja 2" at index 1 of the combo box proves
    // that it was filtered out; unfiltered, index 1 would be "Caja antigua".
    Json registers = Json::parse(R"([{"id":"r1","name":"Caja 1","is_active":true},
                                     {"id":"r0","name":"Caja antigua","is_active":false},
                                     {"id":"r2","name":"Caja 2","is_active":true}])");
    // Body of the latest device registration, kept so that a test can check what the screen sent.
    // It is null until the first one arrives.
    Json lastRegistration;
    // Counts the registration requests, which is how the retry test tells a resumed download from
    // a second device.
    int registrations = 0;
    bool catalogFails = false;

    Platform() {
        // The handler keeps a pointer to this object, so a Platform must stay where it was built.
        // Its fields are read when a request arrives, which lets a test change an answer between
        // two clicks.
        http.setHandler([this](const test::FakeRequest& r) { return answer(r); });
    }

    // Matches on the path alone and the first match wins; a path or method that no branch takes
    // ends in the 404 at the bottom. Nothing checks the token, so tests can start from a stored
    // sign-in without logging in first.
    test::FakeResponse answer(const test::FakeRequest& r) {
        // The query is cut off before matching, otherwise the paged catalogue requests would fail
        // the endsWith test below.
        const QByteArray path = r.target.split('?').value(0);
        if (path == "/auth/member/emailpass") {
            const Json body = Json::parse(r.body.toStdString());
            // The form is expected to show this message word for word, so it has to stay equal to
            // the text in the wrong password case.
            if (body["password"] != "secreto") return json({{"message", "Credenciales no válidas"}}, 401);
            test::FakeResponse ok = json({{"token", "tok-1"}});
            ok.headerDelayMs = loginDelayMs;
            return ok;
        }
        if (path == "/vendor/sellers") {
            Json members = Json::array();
            // Terminated stores are sent too: leaving them out is the work of the code under test,
            // not of the fake.
            for (const Json& s : sellers) members.push_back({{"seller", s}});
            return json({{"seller_members", members}});
        }
        if (path == "/vendor/equipo/me") return json({{"me", {{"member_id", "m1"}, {"is_owner", true}}}});
        if (path == "/vendor/invoicing/profile") {
            if (noFiscal) return json({{"profile", nullptr}, {"countries", Json::object()}});
            return json({{"profile", {{"country", "ES"}, {"legal_name", "Tienda SL"}}},
                         {"countries", {{"ES", {{"currency_code", "EUR"}, {"tax_name", "IVA"}}}}}});
        }
        if (path == "/vendor/pos/registers") return json({{"registers", registers}});
        // Only a POST registers a device. The counter goes up before the answer is built, so it
        // counts requests received, whatever the screen does with the reply.
        if (path == "/vendor/pos/devices" && r.method == "POST") {
            ++registrations;
            lastRegistration = Json::parse(r.body.toStdString());
            // The device comes back tied to whichever register was asked for. Sequence and last
            // number are 0 and the last year is null, as for a till that has not sold anything
            // yet.
            return json({{"device",
                          {{"id", "d1"},
                           {"register_id", lastRegistration["register_id"]},
                           {"last_sequence", 0},
                           {"status", "active"},
                           {"series",
                            {{"id", "s1"}, {"code", "A"}, {"reset_yearly", true}, {"last_number", 0}, {"last_year", nullptr}}}}}});
        }
        if (path.startsWith("/vendor/pos/devices/") && path.endsWith("/catalog")) {
            // Fails only the download. The registration before it has already been answered with
            // success, which leaves the half-finished state that the retry test needs.
            if (catalogFails) return json({{"message", "Catálogo no disponible"}}, 503);
            const QUrlQuery query(QString::fromUtf8(r.target.mid(r.target.indexOf('?') + 1)));
            const long long offset = query.queryItemValue("offset").toLongLong();
            const long long limit = query.queryItemValue("limit").toLongLong();
            Json page = Json::array();
            // The upper end is the smaller of the total and offset plus limit. With offset 1000
            // and limit 500 it is min(1234, 1500), so the page holds it1000 to it1233, 234 items.
            // An offset at or past the total gives an empty page, with count still 1234.
            for (long long i = offset; i < std::min(items, offset + limit); ++i) {
                page.push_back({{"inventory_item_id", "it" + std::to_string(i)}, {"title", "Artículo " + std::to_string(i)}});
            }
            test::FakeResponse response =
                json({{"items", page}, {"count", items}, {"offset", offset}, {"limit", limit}});
            response.headerDelayMs = catalogDelayMs;
            return response;
        }
        // An empty list of events answers any sync for any device id, so a sync brings no work
        // from the platform into a test.
        if (path.startsWith("/vendor/pos/devices/") && path.endsWith("/sync")) {
            return json({{"events", Json::array()}});
        }
        // The trailing slash keeps this apart from the register list above. Whatever is asked
        // about a single register, the answer is that no session is open.
        if (path.startsWith("/vendor/pos/registers/")) return json({{"session", nullptr}});
        return json({{"message", "no encontrado"}}, 404);
    }
};

// Pictured at the size of a counter screen; resized only when pictures are kept.
void screenshot(QWidget& widget, const QString& name) {
    // Returns before the resize, so without the variable the widget keeps the size the test gave
    // it.
    if (qEnvironmentVariableIsEmpty("QUELVO_SCREENSHOTS")) return;
    widget.resize(1280, 800);
    test::screenshot(widget, name);
}

// Holds one fake platform, one store and one engine for each test. The usual order is to fill the
// store and set the platform's fields, call started(), then build the screen on the engine it
// returns.
class AccountScreensTest : public ::testing::Test {
protected:
    // The platform is declared before the store, so its server address is already known when the
    // configuration is written. Language is shared by the whole process and is set here so that a
    // test does not depend on what ran before it.
    AccountScreensTest() : store(std::make_shared<test::FakeStore>()) {
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) theme::apply(*app);
        ui::applyLanguage(QStringLiteral("es"));
        put("app:config", {{"backend_url", platform.http.baseUrl().toStdString()}});
    }
    // Several tests end in Arabic. Going back to Spanish keeps that from leaking into other tests
    // of the same program.
    ~AccountScreensTest() override { ui::applyLanguage(QStringLiteral("es")); }

    void put(const std::string& key, const Json& value) { store->put(key, value); }
    // Reads the store itself rather than the engine's state, so an expectation on it proves that a
    // value was saved and not just held in memory.
    Json stored(const std::string& key) { return store->json(key); }

    // Builds a new engine on the current store and waits until it is ready, so whatever it should
    // find at start must be put in the store first. A second call destroys the previous engine:
    // references to it and screens built on it must be gone by then. The check is an EXPECT
    // because a gtest ASSERT cannot be used in a function that returns a value.
    Engine& started() {
        engine = std::make_unique<Engine>([s = store] { return test::openFake(s); }, &network);
        engine->start();
        EXPECT_TRUE(test::waitUntil([this] { return engine->state().ready; }));
        return *engine;
    }

    // Signed in with the store chosen; no device yet.
    void signedIn() {
        // Writes what a finished sign-in would leave behind, so the engine starts past the sign-in
        // screen. It has to run before started().
        put("app:auth", {{"token", "tok-1"},
                         {"email", "ana@tienda.es"},
                         {"seller_id", "es1"},
                         {"seller_name", "Tienda Centro"},
                         {"account", {{"member_id", "m1"}, {"is_owner", true}}}});
        put("app:fiscal", {{"profile", {{"country", "ES"}}}, {"rules", {{"currency_code", "EUR"}}}});
    }

    // Fills the form and clicks, then returns without waiting for the answer. Callers wait for
    // busy() to become false before they read the outcome.
    void signIn(SignInScreen& screen, const QString& password) {
        test::child<QLineEdit>(screen, "email")->setText(QStringLiteral("ana@tienda.es"));
        test::child<QLineEdit>(screen, "password")->setText(password);
        QTest::mouseClick(test::child<QPushButton>(screen, "enter"), Qt::LeftButton);
    }

    // Members are destroyed from the last to the first, so the engine goes before the store, the
    // network manager it points to and the platform it talks to. Keep it declared last.
    Platform platform;
    QNetworkAccessManager network;
    std::shared_ptr<test::FakeStore> store;
    std::unique_ptr<Engine> engine;
};

TEST_F(AccountScreensTest, SignInWithSeveralStoresShowsTheListAndChoosesOne) {
    Engine& e = started();
    SignInScreen screen(e);
    screenshot(screen, "sign_in_es");
    // Without this delay the login could be over before the busy state is looked at.
    platform.loginDelayMs = 300;
    signIn(screen, QStringLiteral("secreto"));
    // Checked straight after the click with no wait between, so the form must lock itself at once
    // and not when the first answer comes.
    EXPECT_TRUE(screen.busy());
    EXPECT_EQ(test::child<QPushButton>(screen, "enter")->text(), i18n::t(QStringLiteral("wait")));
    EXPECT_FALSE(test::child<QPushButton>(screen, "enter")->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return !screen.busy(); }));

    // All store buttons share one object name, so they are fetched together and told apart by
    // position.
    const auto buttons = screen.findChildren<QPushButton*>(QStringLiteral("store"));
    ASSERT_EQ(buttons.size(), 2) << "terminated stores are left out";
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("Tienda Centro"));
    EXPECT_EQ(buttons[1]->text(), QStringLiteral("Boutique Alger"));
    // The screen is never shown in this test, so isVisible() would be false for every child.
    // isVisibleTo() asks whether the field would appear if the screen did.
    EXPECT_FALSE(test::child<QLineEdit>(screen, "email")->isVisibleTo(&screen))
        << "the list takes the form's place";
    screenshot(screen, "sign_in_stores_es");

    // Takes the second store on purpose: dz1 in the state can then only come from the click, not
    // from a first entry used by default.
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !screen.busy(); }));
    EXPECT_EQ(screen.errorText(), QString());
    EXPECT_EQ(e.state().auth->seller_id, "dz1");
    EXPECT_EQ(screenFor(e.state()), Screen::Registration);
}

TEST_F(AccountScreensTest, SignInOutcomesShownOnTheForm) {
    // One row of the table: what the platform offers, what is typed, and the error text and screen
    // expected afterwards.
    struct Case {
        const char* name;
        std::vector<Json> sellers;
        bool noFiscal;
        const char* password;
        QString error;
        Screen after;
    };
    const Json one{{"id", "es1"}, {"name", "Tienda Centro"}, {"status", "active"}};
    const Json closed{{"id", "old"}, {"name", "Cerrada"}, {"status", "terminated"}};
    // The expected texts are translated while the table is built, so the language must already be
    // Spanish, as the fixture's constructor leaves it. The first row adds a closed store to show
    // that one active store is enough to skip the list.
    const std::vector<Case> cases{
        {"one store goes straight on", {one, closed}, false, "secreto", QString(), Screen::Registration},
        {"no active store", {closed}, false, "secreto", i18n::t(QStringLiteral("login.no_stores")), Screen::SignIn},
        {"store without tax data", {one}, true, "secreto", i18n::t(QStringLiteral("login.no_fiscal")), Screen::SignIn},
        {"wrong password", {one}, false, "otra", QStringLiteral("Credenciales no válidas"), Screen::SignIn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the second row would start signed in, from what the first row saved. It
        // wipes the server address as well, so that is written again on the next line.
        store->data.clear();
        put("app:config", {{"backend_url", platform.http.baseUrl().toStdString()}});
        platform.sellers = c.sellers;
        platform.noFiscal = c.noFiscal;
        // Replaces the engine of the previous row. That row's screen has already gone out of
        // scope, so nothing still refers to the old one.
        Engine& e = started();
        SignInScreen screen(e);
        signIn(screen, QString::fromUtf8(c.password));
        ASSERT_TRUE(test::waitUntil([&] { return !screen.busy(); }));
        EXPECT_EQ(screen.errorText(), c.error);
        EXPECT_TRUE(screen.findChildren<QPushButton*>(QStringLiteral("store")).empty());
        EXPECT_EQ(screenFor(e.state()), c.after);
        if (c.noFiscal) screenshot(screen, "sign_in_no_fiscal_es");
    }
}

TEST_F(AccountScreensTest, TheServerFieldIsSavedBeforeSigningIn) {
    // The configured address is a dead one; the field puts the right one in.
    put("app:config", {{"backend_url", "http://127.0.0.1:9"}});
    Engine& e = started();
    SignInScreen screen(e);
    // isHidden() reads the widget's own hidden flag, so it gives a useful answer although the
    // screen itself is not shown.
    EXPECT_TRUE(test::child<QLineEdit>(screen, "server")->isHidden());
    QTest::mouseClick(test::child<QPushButton>(screen, "changeServer"), Qt::LeftButton);
    ASSERT_FALSE(test::child<QLineEdit>(screen, "server")->isHidden());
    EXPECT_TRUE(test::child<QPushButton>(screen, "changeServer")->isHidden());
    EXPECT_EQ(test::child<QLineEdit>(screen, "server")->text(),
              QStringLiteral("http://127.0.0.1:9"));

    // Blanks around the address and slashes at its end must be dropped before saving. The text
    // typed here is two spaces, the address, "//" and a space, and the bare address is what the
    // store must hold afterwards.
    test::child<QLineEdit>(screen, "server")
        ->setText(QStringLiteral("  ") + platform.http.baseUrl() + QStringLiteral("// "));
    // Leaves es1 alone, so the sign-in runs to its end without stopping at the list of stores.
    platform.sellers.resize(1);
    signIn(screen, QStringLiteral("secreto"));
    ASSERT_TRUE(test::waitUntil([&] { return !screen.busy(); }));
    EXPECT_EQ(screen.errorText(), QString());
    EXPECT_EQ(stored("app:config")["backend_url"], platform.http.baseUrl().toStdString());
    EXPECT_EQ(screenFor(e.state()), Screen::Registration);

    // Emptied, the field gives the default server back.
    SignInScreen again(e);
    QTest::mouseClick(test::child<QPushButton>(again, "changeServer"), Qt::LeftButton);
    test::child<QLineEdit>(again, "server")->clear();
    signIn(again, QStringLiteral("secreto"));
    ASSERT_TRUE(test::waitUntil([&] { return !again.busy(); }));
    // Looks at the saved configuration and not at the outcome of the login, since the address is
    // stored before the sign-in is tried.
    EXPECT_EQ(stored("app:config")["backend_url"], defaultConfig().backend_url);
}

TEST_F(AccountScreensTest, LanguageButtonsSaveTheChoiceAndMarkIt) {
    Engine& e = started();
    SignInScreen screen(e);
    LanguageButtons* languages = test::child<LanguageButtons>(screen, "languageButtons");
    EXPECT_EQ(languages->accessibleName(), QStringLiteral("Idioma"));
    EXPECT_TRUE(languages->button(QStringLiteral("es"))->isChecked());
    // The Arabic button carries its own script even while the screen is in Spanish, so a reader of
    // Arabic can find it.
    EXPECT_EQ(languages->button(QStringLiteral("ar"))->text(), QStringLiteral("العربية"));

    QTest::mouseClick(languages->button(QStringLiteral("ar")), Qt::LeftButton);
    // Saving goes through the engine and ends later, so the store and the checked button are read
    // only once the state has the new language.
    ASSERT_TRUE(test::waitUntil([&] { return e.state().config.lang == "ar"; }));
    EXPECT_EQ(stored("app:config")["lang"], "ar");
    EXPECT_TRUE(languages->button(QStringLiteral("ar"))->isChecked());
    EXPECT_FALSE(languages->button(QStringLiteral("es"))->isChecked());

    // What the router does on that change: the texts follow.
    ui::applyLanguage(QStringLiteral("ar"));
    // Lets queued events reach the widgets before their texts are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(test::child<QPushButton>(screen, "enter")->text(),
              i18n::translate(QStringLiteral("ar"), QStringLiteral("login.enter")));
    // An e-mail address is written left to right, so the field keeps that direction when the
    // screen turns to Arabic.
    EXPECT_EQ(test::child<QLineEdit>(screen, "email")->layoutDirection(), Qt::LeftToRight);
    screenshot(screen, "sign_in_ar");
}

TEST_F(AccountScreensTest, RegistrationOffersActiveRegistersThenDownloadsWithProgress) {
    signedIn();
    Engine& e = started();
    RegistrationScreen screen(e);
    // The spy is attached before the button is pressed, otherwise the first signal of the hold
    // would be missed.
    QSignalSpy holds(&screen, &RegistrationScreen::holdChanged);
    // The list of registers arrives after the screen is built, so the combo box is only read once
    // it has been loaded.
    ASSERT_TRUE(test::waitUntil([&] { return screen.registersLoaded(); }));
    ASSERT_EQ(test::child<QComboBox>(screen, "register")->count(), 2)
        << "inactive registers are left out";
    EXPECT_EQ(test::child<QComboBox>(screen, "register")->itemText(1), QStringLiteral("Caja 2"));
    EXPECT_EQ(test::child<QComboBox>(screen, "register")->currentIndex(), 0);
    EXPECT_EQ(test::child<QLineEdit>(screen, "deviceName")->text(),
              i18n::t(QStringLiteral("device.default_name")));
    EXPECT_EQ(test::child<QLineEdit>(screen, "deviceName")->maxLength(), 100);
    screenshot(screen, "registration_es");

    // Three spaces count as no name. The next value, " Mostrador ", is accepted and must reach the
    // platform without its spaces, which the check on lastRegistration confirms.
    test::child<QLineEdit>(screen, "deviceName")->setText(QStringLiteral("   "));
    EXPECT_FALSE(test::child<QPushButton>(screen, "registerButton")->isEnabled()) << "a blank name";
    test::child<QLineEdit>(screen, "deviceName")->setText(QStringLiteral(" Mostrador "));
    EXPECT_TRUE(test::child<QPushButton>(screen, "registerButton")->isEnabled());

    // Picks the entry that is not preselected, so "r2" in the request shows that the choice was
    // sent and not the default.
    test::child<QComboBox>(screen, "register")->setCurrentIndex(1);
    // Slows each page so that the progress text and the bar can be seen between the click and the
    // end of the download.
    platform.catalogDelayMs = 150;
    QTest::mouseClick(test::child<QPushButton>(screen, "registerButton"), Qt::LeftButton);
    // The total comes from the catalogue's answers, so this text shows that at least one page has
    // arrived while others may still be on their way.
    ASSERT_TRUE(test::waitUntil([&] { return screen.progressText().contains(QStringLiteral(" / 1234")); }));
    EXPECT_EQ(test::child<QPushButton>(screen, "registerButton")->text(),
              i18n::t(QStringLiteral("wait")));
    EXPECT_FALSE(test::child<QProgressBar>(screen, "downloadBar")->isHidden());
    screenshot(screen, "registration_download_es");
    // The wait gets an explicit limit because each page of the catalogue carries the delay set
    // above.
    ASSERT_TRUE(test::waitUntil([&] { return !screen.busy(); }, 20000));

    EXPECT_EQ(screen.errorText(), QString());
    EXPECT_EQ(platform.lastRegistration["register_id"], "r2");
    EXPECT_EQ(platform.lastRegistration["name"], "Mostrador");
    EXPECT_EQ(e.state().register_->name, "Caja 2");
    EXPECT_EQ(e.state().catalog->size(), 1234u);
    EXPECT_EQ(screenFor(e.state()), Screen::Lock);
    ASSERT_EQ(holds.size(), 2) << "held from the registration to the end of the download";
    // The first index is the signal and the second its argument: the hold is switched on first and
    // off last. Without it the state, which already has a device, would lead away from this screen
    // during the download.
    EXPECT_TRUE(holds[0][0].toBool());
    EXPECT_FALSE(holds[1][0].toBool());

    ui::applyLanguage(QStringLiteral("ar"));
    RegistrationScreen arabic(e);
    ASSERT_TRUE(test::waitUntil([&] { return arabic.registersLoaded(); }));
    screenshot(arabic, "registration_ar");
}

TEST_F(AccountScreensTest, RetryAfterAFailedDownloadKeepsTheDeviceAlreadyRegistered) {
    platform.catalogFails = true;
    signedIn();
    Engine& e = started();
    RegistrationScreen screen(e);
    ASSERT_TRUE(test::waitUntil([&] { return screen.registersLoaded(); }));
    QSignalSpy holds(&screen, &RegistrationScreen::holdChanged);
    QTest::mouseClick(test::child<QPushButton>(screen, "registerButton"), Qt::LeftButton);
    // Waits for the error as well as for the end of the work, so the checks below look at a failed
    // download and not at an idle screen.
    ASSERT_TRUE(test::waitUntil([&] { return !screen.busy() && !screen.errorText().isEmpty(); }));
    EXPECT_EQ(screen.errorText(), QString::fromUtf8("Catálogo no disponible"));
    // The device is kept as soon as it is registered, before any article arrives. This is what
    // lets the retry skip the registration.
    ASSERT_TRUE(e.state().book.has_value());
    EXPECT_EQ(platform.registrations, 1);
    EXPECT_EQ(holds.size(), 1) << "the screen stays to try the download again";

    platform.catalogFails = false;
    // The same button now only has to fetch the catalogue, since the engine already holds a
    // device.
    QTest::mouseClick(test::child<QPushButton>(screen, "registerButton"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !screen.busy(); }, 20000));
    EXPECT_EQ(screen.errorText(), QString());
    EXPECT_EQ(platform.registrations, 1) << "no second device for this computer";
    EXPECT_EQ(e.state().book->device_id, "d1");
    EXPECT_EQ(e.state().catalog->size(), 1234u);
    EXPECT_EQ(screenFor(e.state()), Screen::Lock);
    ASSERT_FALSE(holds.isEmpty());
    // Only the last signal matters here: after a success the screen must let go, however many
    // signals the retry sent.
    EXPECT_FALSE(holds.last()[0].toBool());
}

TEST_F(AccountScreensTest, RegistrationWithoutActiveRegistersWarns) {
    signedIn();
    platform.registers = Json::parse(R"([{"id":"r0","name":"Caja antigua","is_active":false}])");
    Engine& e = started();
    RegistrationScreen screen(e);
    ASSERT_TRUE(test::waitUntil([&] { return screen.registersLoaded(); }));
    auto* warning = screen.findChild<QLabel*>(QStringLiteral("noRegisters"));
    ASSERT_TRUE(warning);
    EXPECT_FALSE(warning->isHidden());
    EXPECT_EQ(warning->text(), i18n::t(QStringLiteral("device.no_registers")));
    // The button is hidden and not just disabled, as there is no register it could use. Logging
    // out is the way on that this test follows.
    EXPECT_TRUE(test::child<QPushButton>(screen, "registerButton")->isHidden());

    QTest::mouseClick(test::child<QPushButton>(screen, "logout"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !e.state().auth; }));
    EXPECT_EQ(screenFor(e.state()), Screen::SignIn);
}

TEST_F(AccountScreensTest, RevokedDeviceIsForgottenAfterTheConfirmationEvenWithUnsentWork) {
    // Starts from a till that has everything to lose: a revoked device, one queued event and a
    // stored PIN. Only a charge in doubt blocks the button; the queued event does not.
    signedIn();
    put("app:register", {{"id", "r1"}, {"name", "Caja 1"}});
    put("device:book", {{"device_id", "d1"},
                        {"register_id", "r1"},
                        {"last_sequence", 1},
                        {"series", {{"id", "s1"}, {"code", "A"}, {"reset_yearly", false}, {"last_number", 4}}},
                        {"revoked", true}});
    put("device:event:0000000001", {{"client_id", "c1"}, {"sequence", 1}, {"status", "queued"}});
    put("pin:m1", {{"hash", "x"}});
    Engine& e = started();
    ASSERT_EQ(screenFor(e.state()), Screen::Revoked);
    RevokedScreen screen(e);

    // A charge in doubt: the button stays disabled.
    e.patch([](EngineState& s) { s.pending = Json{{"amount", 12.5}}; });
    // There is no wait after the patch, so the screen must follow a change of state at once.
    EXPECT_FALSE(test::child<QPushButton>(screen, "forget")->isEnabled());
    EXPECT_FALSE(screen.findChild<QLabel*>(QStringLiteral("pendingUncertain"))->isHidden());
    screenshot(screen, "revoked_pending_es");
    e.patch([](EngineState& s) { s.pending = nullptr; });
    ASSERT_TRUE(test::child<QPushButton>(screen, "forget")->isEnabled());

    // Cancelling the confirmation changes nothing.
    QTest::mouseClick(test::child<QPushButton>(screen, "forget"), Qt::LeftButton);
    ASSERT_TRUE(screen.confirming());
    screenshot(screen, "revoked_confirm_es");
    QTest::mouseClick(test::child<QPushButton>(screen, "forgetCancel"), Qt::LeftButton);
    EXPECT_FALSE(screen.confirming());
    EXPECT_TRUE(e.state().book);

    QTest::mouseClick(test::child<QPushButton>(screen, "forget"), Qt::LeftButton);
    QTest::mouseClick(test::child<QPushButton>(screen, "forgetYes"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !screen.busy(); }));
    EXPECT_EQ(screen.errorText(), QString());
    EXPECT_FALSE(e.state().book);
    // rfind with position 0 can only match at the start, so it returns 0 exactly when the key has
    // the prefix. "device:book" would give 0 and fail, while "app:config" gives npos and passes.
    for (const auto& [key, value] : store->data) {
        EXPECT_NE(key.rfind("device:", 0), 0u) << key;
        EXPECT_NE(key.rfind("pin:", 0), 0u) << key;
    }
    // The sign-in outlives the device, so the till can be registered again without typing the
    // password.
    EXPECT_EQ(screenFor(e.state()), Screen::Registration);

    ui::applyLanguage(QStringLiteral("ar"));
    RevokedScreen arabic(e);
    screenshot(arabic, "revoked_ar");
}

TEST_F(AccountScreensTest, RevokedDeviceAnswersTheCardTerminalBeforeItIsForgotten) {
    // A registered till whose device was then deactivated on the web panel.
    test::seedRegisteredTill(store->data, platform.http.baseUrl().toStdString());
    // The seeded book is read back and only its flag changed, so the device keeps the numbers and
    // series it had as a working till.
    Json book = stored("device:book");
    book["revoked"] = true;
    put("device:book", book);
    // An attempt left in the store stands for an amount whose outcome is unknown. Its 2500 cents
    // appear in the banner as 25,00. The test follows it from attempt to prepaid to nothing, and
    // the device can be forgotten only at the end.
    put("app:tpe-attempt",
        {{"cents", 2500}, {"currency", "eur"}, {"at", "2025-03-01T10:15:30.123Z"}});
    Engine& e = started();
    ASSERT_EQ(screenFor(e.state()), Screen::Revoked);
    RevokedScreen screen(e);
    TerminalBanner* banner = test::child<TerminalBanner>(screen, "terminalBanner");
    QPushButton* forget = test::child<QPushButton>(screen, "forget");

    // The amount sent before the device was deactivated is asked about here.
    EXPECT_TRUE(banner->text().contains(QStringLiteral("25,00"))) << banner->text().toStdString();
    EXPECT_FALSE(forget->isEnabled());
    screenshot(screen, "revoked_terminal_es");
    QTest::mouseClick(banner->wasPaidButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return e.state().attempt.is_null(); }));

    // Charged without a sale: the cashier is told, and it can only be refunded.
    EXPECT_EQ(stored("app:tpe-prepaid").value("cents", 0), 2500);
    EXPECT_TRUE(banner->text().contains(QStringLiteral("25,00"))) << banner->text().toStdString();
    // The question has been answered, so it cannot be answered as paid twice. What stays open is
    // giving the money back, and that still blocks the forget button on the next line.
    EXPECT_TRUE(banner->wasPaidButton()->isHidden());
    EXPECT_FALSE(forget->isEnabled());
    QTest::mouseClick(banner->refundedButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return e.state().prepaid.is_null(); }));
    // With neither an attempt nor a prepaid amount left, the banner has no text and the block on
    // forgetting the device is lifted.
    EXPECT_EQ(banner->text(), QString());
    EXPECT_TRUE(forget->isEnabled());
}

}  // namespace
