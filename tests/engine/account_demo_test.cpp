// Account, store, device and catalogue against the demo platform server,
// started as the real program on a loopback port, with an in-memory store.

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include "engine/account.h"
#include "engine/catalogue_service.h"
#include "engine/engine.h"
#include "fake_store.h"
#include "run_task.h"
#include "tool_process.h"

namespace {

// Runs sign-in, choice of store, registration and catalogue download over real HTTP and checks
// each step in three places: what the call returns or throws, the rows left in the store and the
// engine's state. One server process serves the whole suite, while each test gets a store of its
// own, seeded with the server's address before started() builds an engine on it. registeredTill()
// walks the full path to a working till, and holdSync() may only follow it, because it needs the
// registered device's id. Tests that compare stored rows first stop synchronisation that way.
const char* const kOwner = "duena@demo.quelvo.test";
const char* const kOwnerPassword = "Demo-duena-2026";

class AccountDemoTest : public ::testing::Test {
protected:
    // The folder comes first because the server keeps its data in a subfolder of it. The catalogue
    // size of 1234 is what the tests below count on.
    static void SetUpTestSuite() {
        s_dir = std::make_unique<QTemporaryDir>();
        s_server = std::make_unique<test::DemoServerProcess>(
            QStringList{"--data", s_dir->path() + "/server", "--seed", "both", "--catalog-size", "1234"});
        s_port = s_server->port();
    }
    // Reverse order of the setup: the server ends before the folder holding its data is removed.
    static void TearDownTestSuite() {
        s_server.reset();
        s_dir.reset();
    }

    // The server outlives each test, so it is reset here. The address has to be in the store
    // before started(), since the engine takes its configuration from there.
    AccountDemoTest() : store(std::make_shared<test::FakeStore>()) {
        admin("/__admin/reset", Json::object());
        put("app:config", {{"backend_url", base()}});
    }

    static std::string base() { return "http://127.0.0.1:" + std::to_string(s_port); }

    // A call to the server's test controls.
    void admin(const std::string& path, const Json& body) {
        QNetworkRequest request(QUrl(QString::fromStdString(base() + path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* reply = network.post(request, QByteArray::fromStdString(body.dump()));
        // The wait lets the reply arrive. A fatal failure here returns from admin() only, so the
        // calling helper carries on.
        ASSERT_TRUE(test::waitUntil([reply] { return reply->isFinished(); }, 30000));
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200) << path;
        reply->deleteLater();
    }

    void put(const std::string& key, const Json& value) { store->put(key, value); }
    Json stored(const std::string& key) { return store->json(key); }
    std::vector<std::string> storedKeys(const std::string& prefix) { return store->keysWith(prefix); }

    Engine& started() {
        // The lambda holds its own share of the store, so a second started() in the same test
        // opens the same rows again.
        engine = std::make_unique<Engine>([s = store] { return test::openFake(s); }, &network);
        engine->start();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(test::waitUntil([this] { return engine->state().ready; }));
        return *engine;
    }

    static Json storeNamed(const std::vector<Json>& stores, const std::string& id) {
        for (const Json& s : stores) {
            if (s.value("id", std::string()) == id) return s;
        }
        ADD_FAILURE() << "no store " << id;
        return Json::object();
    }

    // Signed in as the owner, in the Madrid store, registered on its first
    // register, catalogue downloaded.
    void registeredTill() {
        // Each step uses what the one before left: login gives the list of stores, the chosen
        // store owns the register, and the download asks for the pages of the registered device.
        Engine& e = started();
        const auto stores = test::runTask(e.account().login(kOwner, kOwnerPassword));
        test::runTask(e.account().chooseSeller(storeNamed(stores, "sel_es_madrid")));
        test::runTask(
            e.account().registerDevice(RegisterRecord{"reg_es_1", "Caja 1"}, "Mostrador"));
        test::runTask(e.catalogue().refresh());
    }

    // The registered till synchronises on its own; once its first round is
    // over, the server refuses every synchronisation of this device, so that
    // the store holds still while a test looks at it. `more` are further rules.
    void holdSync(Json more = Json::array()) {
        ASSERT_TRUE(test::waitUntil([this] { return !engine->outbox().syncRunning(); }, 30000));
        const std::string device = engine->state().book->device_id;
        // The sync rule goes after the caller's own rules and all are posted in one request: with
        // a slow catalogue page passed in, the server gets that rule and then the 503.
        more.push_back({{"path", "/vendor/pos/devices/" + device + "/sync"}, {"status", 503}});
        admin("/__admin/faults", {{"rules", more}});
    }

    // The device's own data: book, events, catalogue, PINs.
    std::map<std::string, std::string> deviceData() {
        // A copy, so that it can be compared after later changes. Rows under "app:" stay out,
        // because signing in and out rewrites them without touching the device.
        std::map<std::string, std::string> out;
        for (const auto& [key, value] : store->data) {
            if (key.rfind("device:", 0) == 0 || key.rfind("catalog:", 0) == 0 || key.rfind("pin:", 0) == 0)
                out[key] = value;
        }
        return out;
    }

    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline std::unique_ptr<test::DemoServerProcess> s_server;
    static inline quint16 s_port = 0;

    // Members are destroyed in reverse order, so the engine goes before the store and the network
    // manager it points to.
    QNetworkAccessManager network;
    std::shared_ptr<test::FakeStore> store;
    std::unique_ptr<Engine> engine;
};

TEST_F(AccountDemoTest, SignInChooseRegisterAndDownload) {
    Engine& e = started();
    const auto stores =
        test::runTask(e.account().login(std::string(" ") + kOwner + " ", kOwnerPassword));
    ASSERT_EQ(stores.size(), 2u);
    EXPECT_EQ(stored("app:auth")["email"], kOwner) << "kept trimmed";
    EXPECT_TRUE(stored("app:auth")["seller_id"].is_null());

    const auto chosen =
        test::runTask(e.account().chooseSeller(storeNamed(stores, "sel_es_madrid")));
    ASSERT_TRUE(chosen.fiscal);
    EXPECT_EQ(chosen.fiscal->profile["tax_id"], "B86000001");
    EXPECT_EQ(screenFor(e.state()), Screen::Registration);

    const Json device = test::runTask(
        e.account().registerDevice(RegisterRecord{"reg_es_1", "Caja 1"}, " Mostrador "));
    ASSERT_TRUE(e.state().book);
    EXPECT_EQ(e.state().book->device_id, device["id"]);
    EXPECT_EQ(e.state().book->series.id, device["series"]["id"]);
    EXPECT_EQ(stored("app:owner"), Json({{"seller_id", "sel_es_madrid"}, {"backend_url", base()}}));
    EXPECT_EQ(screenFor(e.state()), Screen::Lock);

    std::vector<std::pair<long long, long long>> progress;
    test::runTask(e.catalogue().refresh(
        [&](long long done, long long total) { progress.emplace_back(done, total); }));
    // The progress is cumulative: pages of 500, 500 and 234 items make 500, 1000 and 1234.
    EXPECT_EQ(progress, (std::vector<std::pair<long long, long long>>{{500, 1234}, {1000, 1234}, {1234, 1234}}));
    // Page numbers start at 0 and are padded to six digits, so that the order of the keys as text
    // is the order of the pages.
    EXPECT_EQ(storedKeys("catalog:page:"),
              (std::vector<std::string>{"catalog:page:000000", "catalog:page:000001", "catalog:page:000002"}));
    const Json meta = stored("catalog:meta");
    EXPECT_EQ(meta["count"], 1234);
    EXPECT_EQ(meta["pages"], 3);
    EXPECT_EQ(meta["device_id"], device["id"]);
    EXPECT_EQ(e.state().catalogMeta, meta);
    ASSERT_EQ(e.state().catalog->size(), 1234u);

    // The seeded codes: SKU "ES-" and the position, and a Spanish EAN-13.
    const Json last = e.state().catalog->item(1233);
    // Positions count from 0 and SKUs from 1, so item 1233 carries ES-001234. The lower-case query
    // shows that the lookup ignores case.
    EXPECT_EQ(e.state().catalog->byBarcode("es-001234")->at("inventory_item_id"), last["inventory_item_id"]);
    EXPECT_EQ(e.state().catalog->byBarcode(last["ean"].get<std::string>())->at("sku"), "ES-001234");

    // A new start reads the same catalogue back.
    engine.reset();
    Engine& again = started();
    EXPECT_EQ(again.state().catalog->size(), 1234u);
    EXPECT_EQ(again.state().book->device_id, device["id"]);
}

TEST_F(AccountDemoTest, TheSameStoreAgainKeepsEverything) {
    registeredTill();
    holdSync();
    // Written straight into the store, behind the engine's back, to have an unsent event that
    // signing out and in again must keep.
    put("device:event:0000000001", {{"client_id", "c1"}, {"sequence", 1}, {"status", "queued"}});
    const auto before = deviceData();
    test::runTask(engine->account().logout());
    EXPECT_EQ(screenFor(engine->state()), Screen::SignIn);

    const auto stores = test::runTask(engine->account().login(kOwner, kOwnerPassword));
    test::runTask(engine->account().chooseSeller(storeNamed(stores, "sel_es_madrid")));
    EXPECT_EQ(deviceData(), before);
    EXPECT_EQ(engine->state().catalog->size(), 1234u);
    EXPECT_EQ(screenFor(engine->state()), Screen::Lock);
}

TEST_F(AccountDemoTest, AnotherStoreClearsTheDeviceOnlyWithNothingUnsent) {
    registeredTill();
    holdSync();
    const auto stores = test::runTask(engine->account().login(kOwner, kOwnerPassword));

    // One unsent event of the Madrid device: the Algiers store is refused and
    // nothing changes, neither stored nor in the state.
    put("device:event:0000000001", {{"client_id", "c1"}, {"sequence", 1}, {"status", "queued"}});
    // Taken after the login, which itself writes to the store, so any difference later comes from
    // the refused change alone.
    const auto before = store->data;
    const EngineState stateBefore = engine->state();
    try {
        test::runTask(engine->account().chooseSeller(storeNamed(stores, "sel_dz_alger")));
        // Reached only if nothing was thrown; it records the failure without throwing, so the
        // handler below is not entered.
        ADD_FAILURE() << "changed store with unsent work";
    } catch (const CodeError& error) {
        EXPECT_EQ(error.code(), "other_store");
    }
    EXPECT_EQ(store->data, before);
    EXPECT_EQ(engine->state().auth, stateBefore.auth);
    EXPECT_EQ(engine->state().book, stateBefore.book);
    EXPECT_EQ(engine->state().catalog->size(), 1234u);

    // Once it is sent (applied), the change clears the device's data.
    put("device:event:0000000001", {{"client_id", "c1"}, {"sequence", 1}, {"status", "applied"}});
    const auto chosen =
        test::runTask(engine->account().chooseSeller(storeNamed(stores, "sel_dz_alger")));
    EXPECT_EQ(chosen.fiscal->rules["currency_code"], "dzd");
    EXPECT_EQ(deviceData(), (std::map<std::string, std::string>{}));
    // These two rows lie outside deviceData(), so their removal is checked separately.
    EXPECT_TRUE(stored("app:register").is_null());
    EXPECT_TRUE(stored("app:owner").is_null());
    EXPECT_FALSE(engine->state().book);
    EXPECT_EQ(engine->state().catalog->size(), 0u);
    EXPECT_EQ(engine->state().auth->seller_id, "sel_dz_alger");
    EXPECT_EQ(screenFor(engine->state()), Screen::Registration);
}

TEST_F(AccountDemoTest, ADownloadOutlivedByItsDeviceSavesNothing) {
    registeredTill();
    const std::string path = "/vendor/pos/devices/" + engine->state().book->device_id + "/catalog";
    Json slowPage = Json::array();
    // The delay applies once, to the first catalogue request after this, which leaves 1.5 seconds
    // in which to forget the device.
    slowPage.push_back({{"path", path}, {"delay_ms", 1500}, {"times", 1}});
    holdSync(slowPage);

    bool done = false;
    std::exception_ptr failure;
    // The pointers are parameters because a coroutine keeps its parameters in its own frame, but
    // not a lambda's captures. The exception is stored so that the test can examine it after the
    // wait.
    auto refresh = [](Engine* e, bool* done, std::exception_ptr* failure) -> QCoro::Task<void> {
        try {
            co_await e->catalogue().refresh();
        } catch (...) {
            *failure = std::current_exception();
        }
        *done = true;
    };
    // A QCoro task runs at once up to its first suspension, so the download is already under way
    // when the device is forgotten.
    auto running = refresh(engine.get(), &done, &failure);
    test::runTask(engine->account().forgetDevice(true));
    ASSERT_TRUE(test::waitUntil([&] { return done; }, 30000));
    // `done` is set on success too, so a download that finished normally is caught here.
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const CodeError& error) {
        EXPECT_EQ(error.code(), "device_changed");
    }
    // The prefix covers the pages and the meta row: neither the earlier catalogue nor the late
    // page may remain.
    EXPECT_EQ(storedKeys("catalog:"), std::vector<std::string>{});
    EXPECT_EQ(engine->state().catalog->size(), 0u);
    EXPECT_TRUE(engine->state().catalogMeta.is_null());
}

TEST_F(AccountDemoTest, ServerRefusalsReachTheCaller) {
    Engine& e = started();
    EXPECT_THROW(test::runTask(e.account().login(kOwner, "wrong")), ApiError);
    EXPECT_FALSE(e.state().auth);

    const auto stores = test::runTask(e.account().login(kOwner, kOwnerPassword));
    test::runTask(e.account().chooseSeller(storeNamed(stores, "sel_es_madrid")));
    // An inactive register is refused by the server; nothing is written.
    const auto before = store->data;
    EXPECT_THROW(test::runTask(e.account().registerDevice(
                     RegisterRecord{"reg_es_old", "Caja antigua"}, "Mostrador")),
                 ApiError);
    // The whole store is compared, "app:" rows included, so a half-written registration would
    // show.
    EXPECT_EQ(store->data, before);
    EXPECT_FALSE(e.state().book);
}

}  // namespace
