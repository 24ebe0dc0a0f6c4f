// Account, store and device, and the catalogue download, against a platform
// server played on loopback and an in-memory store.
#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QUrlQuery>

#include "engine/account.h"
#include "engine/catalogue_service.h"
#include "engine/engine.h"
#include "fake_store.h"
#include "http_fake.h"
#include "outbox/device_book.h"
#include "run_task.h"

namespace {

using test::FakeRequest;
using test::FakeResponse;

// Serialises the body to UTF-8 bytes. Handlers pass only a status when the answer is not a plain
// 200.
FakeResponse json(const Json& body, int status = 200) {
    FakeResponse r;
    r.status = status;
    r.body = QByteArray::fromStdString(body.dump());
    return r;
}

// The code is derived from the id, so "s1" gives "Ts1". The tests vary the number: it is the
// counter a registration may start a new book from, but must not use to wind back an existing one.
Json series(const std::string& id, long long number) {
    return Json{{"id", id},           {"code", "T" + id},    {"reset_yearly", true},
                {"last_number", number}, {"last_year", 2026}, {"last_issue_date", "2026-03-01"}};
}

// The platform as the till meets it: two stores, registers, a catalogue of
// `items` items, one device id per registration unless told otherwise.
struct Platform {
    test::HttpFake http;
    long long items = 1234;
    std::string deviceId = "d1";
    // Set to null, this makes the registration answer leave out its series field altogether
    // instead of sending a null one.
    Json deviceSeries = series("s1", 0);
    bool fiscalFails = false;
    bool noFiscal = false;
    // Compared with a zero-based request index, so -1 matches no request and 2 hits the third.
    // Tests that set it first put catalogRequests back to 0, because registeredTill() has already
    // used up some indexes.
    int catalogFailAt = -1;     // this catalogue request answers 500
    int catalogDelayAt = -1;    // this catalogue request answers late
    int catalogRequests = 0;

    Platform() {
        // The handler holds a pointer to this object, so a Platform has to stay where it was
        // built: the handler of a copy would still read the original's switches.
        http.setHandler([this](const FakeRequest& r) { return answer(r); });
    }

    FakeResponse answer(const FakeRequest& r) {
        // Routes are compared without the query string. The catalogue branch goes back to the full
        // target to read its offset and limit.
        const QByteArray path = r.target.split('?').value(0);
        if (path == "/auth/member/emailpass") {
            const Json body = Json::parse(r.body.toStdString());
            if (body["password"] != "secreto") return json({{"message", "Credenciales no válidas"}}, 401);
            return json({{"token", "tok-1"}});
        }
        // One of the three stores is terminated, so a login that filters correctly returns two,
        // with dz1 at index 1 rather than 2.
        if (path == "/vendor/sellers") {
            return json({{"seller_members",
                          {{{"seller", {{"id", "es1"}, {"name", "Tienda Centro"}, {"status", "active"}}}},
                           {{"seller", {{"id", "old"}, {"name", "Cerrada"}, {"status", "terminated"}}}},
                           {{"seller", {{"id", "dz1"}, {"name", "Boutique Alger"}, {"status", "active"}}}}}}});
        }
        if (path == "/vendor/equipo/me") {
            // The member id echoes the store header of the request. That is how a test can tell
            // which store the client was acting for: "m-es1" appears only if es1 was sent.
            return json({{"me", {{"member_id", "m-" + r.header("x-seller-id").toStdString()}, {"is_owner", true}}}});
        }
        if (path == "/vendor/invoicing/profile") {
            if (fiscalFails) return json({{"message", "Fallo interno"}}, 500);
            // A successful answer with no profile in it, unlike the 500 above. Choosing a store
            // has to treat the two differently: this one keeps the store, the failure undoes the
            // choice.
            if (noFiscal) return json({{"profile", nullptr}, {"countries", Json::object()}});
            return json({{"profile", {{"country", "ES"}, {"legal_name", "Tienda SL"}}},
                         {"countries", {{"ES", {{"currency_code", "EUR"}, {"tax_name", "IVA"}}}}}});
        }
        if (path == "/vendor/pos/devices" && r.method == "POST") {
            const Json body = Json::parse(r.body.toStdString());
            // The server's own counters start at zero on each registration, even for a device id
            // it has handed out before. A till that copied them over its book would reuse numbers.
            Json device{{"id", deviceId}, {"register_id", body["register_id"]}, {"last_sequence", 0}, {"status", "active"}};
            if (!deviceSeries.is_null()) device["series"] = deviceSeries;
            lastRegistration = body;
            return json({{"device", device}});
        }
        if (path.startsWith("/vendor/pos/devices/") && path.endsWith("/catalog")) {
            // Counted before the failure check, so a request that answers 500 also takes an index,
            // and tests can wait on the counter to learn that a request has arrived.
            const int index = catalogRequests++;
            const QUrlQuery query(QString::fromUtf8(r.target.mid(r.target.indexOf('?') + 1)));
            const long long offset = query.queryItemValue("offset").toLongLong();
            const long long limit = query.queryItemValue("limit").toLongLong();
            if (index == catalogFailAt) return json({{"message", "Fallo interno"}}, 500);
            Json page = Json::array();
            // The page stops at the end of the catalogue. With 1234 items and a limit of 500, for
            // example, offset 1000 gives items 1000 to 1233, and an offset past the end gives an
            // empty page.
            for (long long i = offset; i < std::min(items, offset + limit); ++i) {
                // Item 7 carries an accent so that a search for "cafe" has to fold it. Barcodes
                // are the base number plus the index, so it1233 has 8410000001233.
                page.push_back({{"inventory_item_id", "it" + std::to_string(i)},
                                {"title", i == 7 ? "Café con leche" : "Artículo " + std::to_string(i)},
                                {"ean", std::to_string(8410000000000LL + i)}});
            }
            FakeResponse response = json({{"items", page}, {"count", items}, {"offset", offset}, {"limit", limit},
                                          {"generated_at", "2026-06-01T08:00:00.000Z"}});
            // Only the answer is held back; the request has already been counted. This opens a
            // window in which a test can change the device while a download is waiting.
            if (index == catalogDelayAt) response.headerDelayMs = 400;
            return response;
        }
        return json({{"message", "no encontrado"}}, 404);
    }

    Json lastRegistration;
};

class AccountTest : public ::testing::Test {
protected:
    AccountTest() : store(std::make_shared<test::FakeStore>()) {
        // The backend address is known only once the loopback server exists, and it must be in the
        // store before an engine starts, since the engine reads its configuration from there.
        put("app:config", {{"backend_url", platform.http.baseUrl().toStdString()}});
    }

    void put(const std::string& key, const Json& value) { store->put(key, value); }
    Json stored(const std::string& key) { return store->json(key); }
    std::vector<std::string> storedKeys(const std::string& prefix) { return store->keysWith(prefix); }

    Engine& started() {
        // The opener holds its own reference to the store, so the records outlive the engine.
        // Calling this again after engine.reset() therefore acts as a restart of the till on the
        // same data.
        engine = std::make_unique<Engine>([s = store] { return test::openFake(s); }, &network);
        engine->start();
        // Start-up finishes on the event loop, so the state is not usable when start() returns.
        // Tests must not look at it before this wait.
        EXPECT_TRUE(test::waitUntil([this] { return engine->state().ready; }));
        return *engine;
    }

    // Signed in, store chosen, registered, catalogue downloaded.
    void registeredTill() {
        // The order matters: choosing needs the token from login, registering needs a chosen
        // store, and the download does nothing without a device.
        Engine& e = started();
        const auto stores = test::runTask(e.account().login(" ana@tienda.es ", "secreto"));
        test::runTask(e.account().chooseSeller(stores.at(0)));
        test::runTask(e.account().registerDevice(RegisterRecord{"r1", "Caja 1"}, "  Mostrador  "));
        test::runTask(e.catalogue().refresh());
    }

    Platform platform;
    QNetworkAccessManager network;
    std::shared_ptr<test::FakeStore> store;
    // Declared last so that it is destroyed first: the engine uses the network manager and the
    // store, and its requests go to the platform, all of which must still exist while it shuts
    // down.
    std::unique_ptr<Engine> engine;
};

TEST_F(AccountTest, FromSignInToADownloadedCatalogue) {
    Engine& e = started();
    EXPECT_EQ(screenFor(e.state()), Screen::SignIn);

    const auto stores = test::runTask(e.account().login(" ana@tienda.es ", "secreto"));
    ASSERT_EQ(stores.size(), 2u) << "terminated stores are left out";
    EXPECT_EQ(stores[1]["name"], "Boutique Alger");
    // The address is stored without the spaces typed around it, and the store fields are present
    // but null until a store is chosen.
    EXPECT_EQ(stored("app:auth"), Json::parse(R"({"token":"tok-1","email":"ana@tienda.es","seller_id":null,"seller_name":null,"account":null})"));
    EXPECT_EQ(screenFor(e.state()), Screen::SignIn);

    const auto chosen = test::runTask(e.account().chooseSeller(stores[0]));
    EXPECT_EQ(chosen.account["member_id"], "m-es1") << "me is asked with the chosen store";
    ASSERT_TRUE(chosen.fiscal);
    // The rules are the entry of the countries table picked by the profile's country, here ES, not
    // the whole table.
    EXPECT_EQ(chosen.fiscal->rules["tax_name"], "IVA");
    EXPECT_EQ(stored("app:auth")["seller_name"], "Tienda Centro");
    EXPECT_EQ(stored("app:fiscal")["profile"]["legal_name"], "Tienda SL");
    EXPECT_TRUE(stored("app:owner").is_null()) << "no device yet: nobody owns its data";
    EXPECT_EQ(screenFor(e.state()), Screen::Registration);

    const Json device =
        test::runTask(e.account().registerDevice(RegisterRecord{"r1", "Caja 1"}, "  Mostrador  "));
    EXPECT_EQ(device["id"], "d1");
    EXPECT_EQ(platform.lastRegistration["name"], "Mostrador");
    EXPECT_EQ(platform.lastRegistration["platform"], account::platformName());
    EXPECT_EQ(stored("device:book")["device_id"], "d1");
    EXPECT_EQ(stored("app:register"), Json::parse(R"({"id":"r1","name":"Caja 1"})"));
    // The owner record pairs the store with the backend address, and appears only now that there
    // is device data to own.
    EXPECT_EQ(stored("app:owner"), Json({{"seller_id", "es1"}, {"backend_url", platform.http.baseUrl().toStdString()}}));
    EXPECT_EQ(screenFor(e.state()), Screen::Lock);

    std::vector<std::pair<long long, long long>> progress;
    test::runTask(e.catalogue().refresh(
        [&](long long done, long long total) { progress.emplace_back(done, total); }));
    // The 1234 items are stored as three pages. Page numbers start at zero and are padded to six
    // digits, so key order is page order.
    EXPECT_EQ(storedKeys("catalog:page:"), (std::vector<std::string>{"catalog:page:000000", "catalog:page:000001", "catalog:page:000002"}));
    EXPECT_EQ(progress.back(), std::make_pair(1234LL, 1234LL));
    const Json meta = stored("catalog:meta");
    EXPECT_EQ(meta["count"], 1234);
    EXPECT_EQ(meta["pages"], 3);
    EXPECT_EQ(meta["device_id"], "d1");
    EXPECT_EQ(meta["generated_at"], "2026-06-01T08:00:00.000Z");
    // The copy in memory must match the stored record, or the running till and the next start
    // would disagree about the catalogue.
    EXPECT_EQ(e.state().catalogMeta, meta);
    ASSERT_EQ(e.state().catalog->size(), 1234u);
    EXPECT_EQ(e.state().catalog->search("cafe").at(0)["inventory_item_id"], "it7");
    EXPECT_EQ(e.state().catalog->byBarcode("8410000001233")->at("inventory_item_id"), "it1233");
    EXPECT_TRUE(e.state().online);

    // The next start finds it all again.
    engine.reset();
    Engine& again = started();
    EXPECT_EQ(again.state().catalog->size(), 1234u);
    EXPECT_EQ(again.state().book->device_id, "d1");
}

TEST_F(AccountTest, WrongPasswordChangesNothing) {
    Engine& e = started();
    EXPECT_THROW(test::runTask(e.account().login("ana@tienda.es", "otra")), ApiError);
    EXPECT_FALSE(e.state().auth);
    EXPECT_TRUE(stored("app:auth").is_null());
}

TEST_F(AccountTest, ChoosingTheSameStoreAgainKeepsTheDevice) {
    registeredTill();
    // An unsent sale is left in the outbox on purpose: unlike a change of store, signing back in
    // to the same one must neither be refused nor drop it.
    put("device:event:0000000001", {{"client_id", "c1"}, {"status", "pending"}});
    test::runTask(engine->account().logout());
    EXPECT_FALSE(engine->state().auth);
    EXPECT_TRUE(engine->state().book) << "signing out keeps the device";
    EXPECT_EQ(screenFor(engine->state()), Screen::SignIn);

    const auto stores = test::runTask(engine->account().login("ana@tienda.es", "secreto"));
    test::runTask(engine->account().chooseSeller(stores[0]));
    EXPECT_EQ(engine->state().book->device_id, "d1");
    // No refresh has run since the sign-in, so these items are the ones downloaded before signing
    // out.
    EXPECT_EQ(engine->state().catalog->size(), 1234u);
    EXPECT_EQ(storedKeys("catalog:page:").size(), 3u);
    EXPECT_EQ(storedKeys("device:event:").size(), 1u);
    EXPECT_EQ(screenFor(engine->state()), Screen::Lock);
}

TEST_F(AccountTest, AnotherStoreClearsTheDeviceOnlyWhenNothingIsUnsent) {
    registeredTill();
    put("pin:m1", {{"hash", "x"}});

    int forgotten = 0;
    engine->account().setDeviceForgottenHook([&] { ++forgotten; });

    // One unsent sale of the first store: refused, nothing changes.
    put("device:event:0000000001", {{"client_id", "c1"}, {"status", "pending"}});
    // A copy of the whole store, so the comparison after the refusal catches a write to any key,
    // not just the ones this test thinks of.
    const auto before = store->data;
    const Json other{{"id", "dz1"}, {"name", "Boutique Alger"}};
    try {
        test::runTask(engine->account().chooseSeller(other));
        // Reached only if nothing was thrown. It records a failure without throwing, so the
        // handler below cannot swallow it.
        ADD_FAILURE() << "the store change went through";
    } catch (const CodeError& error) {
        EXPECT_EQ(error.code(), "other_store");
    }
    EXPECT_EQ(store->data, before);
    EXPECT_EQ(*engine->state().auth->seller_id, "es1");
    EXPECT_EQ(engine->state().catalog->size(), 1234u);

    // A charge still in doubt refuses it too.
    store->data.erase("device:event:0000000001");
    // With the outbox emptied by hand, the pending charge in the engine's state is the only reason
    // left to refuse.
    engine->patch([](EngineState& s) { s.pending = Json{{"key", "k1"}}; });
    EXPECT_THROW(test::runTask(engine->account().chooseSeller(other)), CodeError);
    engine->patch([](EngineState& s) { s.pending = nullptr; });

    // Sent: the device data of the first store goes, the account stays.
    EXPECT_EQ(forgotten, 0);
    // An applied event is still a device record but no longer counts as unsent, so it does not
    // block the change and must be cleared along with the rest.
    put("device:event:0000000002", {{"client_id", "c2"}, {"status", "applied"}});
    test::runTask(engine->account().chooseSeller(other));
    EXPECT_EQ(forgotten, 1) << "the first store's panel sign-in goes with its device";
    EXPECT_EQ(storedKeys("device:"), std::vector<std::string>{});
    EXPECT_EQ(storedKeys("catalog:"), std::vector<std::string>{});
    EXPECT_EQ(storedKeys("pin:"), std::vector<std::string>{});
    EXPECT_TRUE(stored("app:register").is_null());
    EXPECT_TRUE(stored("app:owner").is_null());
    EXPECT_EQ(stored("app:auth")["seller_id"], "dz1");
    EXPECT_FALSE(engine->state().book);
    EXPECT_EQ(engine->state().catalog->size(), 0u);
    EXPECT_EQ(screenFor(engine->state()), Screen::Registration);
}

TEST_F(AccountTest, AServerFailurePutsTheAccountBack) {
    Engine& e = started();
    const auto stores = test::runTask(e.account().login("ana@tienda.es", "secreto"));
    // Signing in has already stored an account without a store. The tax profile request then
    // fails, and that earlier account is what must be back in both memory and store.
    platform.fiscalFails = true;
    EXPECT_THROW(test::runTask(e.account().chooseSeller(stores[0])), ApiError);
    EXPECT_FALSE(e.state().auth->seller_id) << "the store is not chosen";
    EXPECT_FALSE(e.state().fiscal);
    EXPECT_TRUE(stored("app:auth")["seller_id"].is_null());

    platform.fiscalFails = false;
    platform.noFiscal = true;
    const auto chosen = test::runTask(e.account().chooseSeller(stores[0]));
    EXPECT_FALSE(chosen.fiscal);
    EXPECT_TRUE(stored("app:fiscal").is_null());
    EXPECT_EQ(screenFor(e.state()), Screen::SignIn) << "a store without tax data stays on sign-in";
}

TEST_F(AccountTest, RegisteringTheSameDeviceAgainKeepsItsBook) {
    registeredTill();
    Json book = stored("device:book");
    // Puts the local counters ahead of the server, as after sales made on this till: 42 and 5
    // here, against the 0 and 0 that the platform will answer.
    book["series"]["last_number"] = 42;
    book["last_sequence"] = 5;
    // This goes to the store behind the running engine's back, so the engine is rebuilt below to
    // read the edited book.
    put("device:book", book);
    put("device:event:0000000005", {{"client_id", "c5"}, {"status", "pending"}});
    engine.reset();
    Engine& e = started();

    platform.deviceSeries = series("s1", 0);
    test::runTask(e.account().registerDevice(RegisterRecord{"r2", "Caja 2"}, "Mostrador"));
    EXPECT_EQ(stored("device:book"), book) << "local counters never go back";
    EXPECT_EQ(e.state().book->series.last_number, 42);
    EXPECT_EQ(storedKeys("device:event:").size(), 1u);
    EXPECT_EQ(e.state().register_->id, "r2");

    // Another device id: a new book, and the old device's events go with it.
    platform.deviceId = "d2";
    test::runTask(e.account().registerDevice(RegisterRecord{"r2", "Caja 2"}, "Mostrador"));
    // The series is still s1 at 0, so only the new device id explains why the number drops from 42
    // to 0 here and not above.
    EXPECT_EQ(stored("device:book")["device_id"], "d2");
    EXPECT_EQ(e.state().book->series.last_number, 0);
    EXPECT_EQ(storedKeys("device:event:").size(), 0u);

    // A device record without a series is refused before anything is written.
    platform.deviceId = "d3";
    platform.deviceSeries = nullptr;
    // Taken after d2 was registered: the refusal must leave that device's book and register in
    // place, with no trace of d3.
    const auto before = store->data;
    try {
        test::runTask(e.account().registerDevice(RegisterRecord{"r1", "Caja 1"}, "Mostrador"));
        ADD_FAILURE() << "registered without a series";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), device_book::kNoSeriesMessage);
    }
    EXPECT_EQ(store->data, before);
}

TEST_F(AccountTest, ForgettingTheDevice) {
    registeredTill();
    put("device:event:0000000001", {{"client_id", "c1"}, {"status", "pending"}});
    put("pin:m1", {{"hash", "x"}});

    // The panel's web data goes with the device, and only then.
    int forgotten = 0;
    engine->account().setDeviceForgottenHook([&] {
        ++forgotten;
        EXPECT_FALSE(engine->state().book) << "told once the records are gone";
    });
    // The attempt lives only in the engine's state, while the unsent sale is in the store, so both
    // reasons to refuse hold at once.
    engine->patch([](EngineState& s) { s.attempt = Json{{"amount", 5}}; });
    const auto before = store->data;
    // Force overrides unsent sales but not a charge in doubt. Without force both reasons apply,
    // and the code expected is still pending_charge, so that check has to come first.
    for (bool force : {false, true}) {
        try {
            test::runTask(engine->account().forgetDevice(force));
            ADD_FAILURE() << "forgotten with a charge in doubt";
        } catch (const CodeError& error) {
            EXPECT_EQ(error.code(), "pending_charge");
        }
    }
    engine->patch([](EngineState& s) { s.attempt = nullptr; });
    try {
        test::runTask(engine->account().forgetDevice());
        ADD_FAILURE() << "forgotten with unsent sales";
    } catch (const CodeError& error) {
        EXPECT_EQ(error.code(), "unsent");
    }
    EXPECT_EQ(store->data, before);
    EXPECT_EQ(forgotten, 0);

    const int writes = store->writes;
    test::runTask(engine->account().forgetDevice(true));
    // Going in a single write, the removal cannot stop halfway and leave, say, a book without its
    // events.
    EXPECT_EQ(store->writes, writes + 1) << "one batch";
    EXPECT_EQ(forgotten, 1);
    std::vector<std::string> left;
    for (const auto& [key, value] : store->data) left.push_back(key);
    // The account, the configuration and the tax data belong to the sign-in rather than the
    // device. That is why the till lands on registration and not on sign-in.
    EXPECT_EQ(left, (std::vector<std::string>{"app:auth", "app:config", "app:fiscal"}));
    const EngineState& s = engine->state();
    EXPECT_FALSE(s.book);
    EXPECT_FALSE(s.register_);
    EXPECT_TRUE(s.catalogMeta.is_null());
    EXPECT_EQ(s.catalog->size(), 0u);
    EXPECT_EQ(s.unsent, 0);
    EXPECT_EQ(screenFor(s), Screen::Registration);
}

TEST_F(AccountTest, ADownloadOutlivedByItsDeviceSavesNothing) {
    registeredTill();
    // A refresh whose second page arrives after the device was forgotten.
    platform.catalogRequests = 0;
    // Index 1 is the second page, counted from the reset just above.
    platform.catalogDelayAt = 1;
    bool done = false;
    std::exception_ptr failure;
    // The coroutine takes pointers as parameters instead of capturing: parameters are copied into
    // its frame, while captures would live in the lambda object. The exception is kept for the
    // test to examine once the refresh has ended.
    auto refresh = [](Engine* e, bool* done, std::exception_ptr* failure) -> QCoro::Task<void> {
        try {
            co_await e->catalogue().refresh();
        } catch (...) {
            *failure = std::current_exception();
        }
        *done = true;
    };
    auto running = refresh(engine.get(), &done, &failure);
    // A count of two means the second request has reached the server while its answer is still
    // held back, so the device is forgotten in the middle of the download.
    ASSERT_TRUE(test::waitUntil([&] { return platform.catalogRequests >= 2; }));
    test::runTask(engine->account().forgetDevice(true));
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const CodeError& error) {
        EXPECT_EQ(error.code(), "device_changed");
    }
    // The first page had already arrived by then. Neither it nor the late one may be saved for a
    // device that is gone.
    EXPECT_EQ(storedKeys("catalog:"), std::vector<std::string>{});
    EXPECT_EQ(engine->state().catalog->size(), 0u);
}

TEST_F(AccountTest, AFailedDownloadLeavesThePreviousCopy) {
    registeredTill();
    const auto before = store->data;
    // The catalogue also grows, so a partial update would show: two pages of the new copy succeed
    // before the third request, index 2, fails.
    platform.items = 1500;
    platform.catalogRequests = 0;
    platform.catalogFailAt = 2;
    EXPECT_THROW(test::runTask(engine->catalogue().refresh()), ApiError);
    EXPECT_EQ(store->data, before);
    EXPECT_EQ(engine->state().catalog->size(), 1234u);

    // Without a device there is nothing to download.
    test::runTask(engine->account().forgetDevice(true));
    platform.catalogRequests = 0;
    test::runTask(engine->catalogue().refresh());
    // The counter was reset just before, so zero proves that refresh() returned without asking the
    // server, and without an error.
    EXPECT_EQ(platform.catalogRequests, 0);
}

}  // namespace
