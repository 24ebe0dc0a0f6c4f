/*
 * Drives an Engine against a fake key-value store and a loopback HTTP fake, and checks the state
 * it publishes and the screen that state leads to. The fixture seeds records before start-up,
 * connects to the changed signal, starts the engine and waits until the state is ready, so records
 * must be put before started() is called. From there the tests save configuration, send tracked
 * requests or patch the state, then compare the engine's state with what the store holds. The
 * screen routing test at the end needs no engine, since screenFor works on a plain EngineState.
 */
#include <gtest/gtest.h>
#include <QCoro/QCoroTimer>
#include <QNetworkAccessManager>
#include <QTimer>

#include "engine/engine.h"
#include "fake_store.h"
#include "http_fake.h"
#include "run_task.h"
#include "tool_process.h"

namespace {

using test::FakeRequest;
using test::FakeResponse;

// The co_return after the throw is not reached, but it makes the function a coroutine. The
// exception is therefore kept in the returned task and comes out when the engine awaits it, as
// with a real opening that fails, instead of leaving the call itself.
QCoro::Task<std::shared_ptr<Store>> openFailing() {
    throw std::runtime_error("no se puede abrir la base de datos");
    co_return std::shared_ptr<Store>();
}

// The store is taken by value so that the coroutine frame keeps it alive while it waits, even
// after the engine that asked for it is gone. The flag is a plain pointer, so its target must
// outlive the wait.
QCoro::Task<std::shared_ptr<Store>> openSlowly(std::shared_ptr<test::FakeStore> store,
                                               bool* opened) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(100);
    // Suspends until the single-shot timer fires after 100 ms. That gives a test time to destroy
    // the engine while the opening is still pending.
    co_await timer;
    *opened = true;
    co_return store;
}

// These records are complete on purpose: the start-up test turns the loaded values back into JSON
// and compares them whole, so a field dropped or renamed on the way fails there.
const Json kAuth = {{"token", "acct"},
                    {"email", "ana@tienda.es"},
                    {"seller_id", "s1"},
                    {"seller_name", "Tienda"},
                    {"account", {{"member_id", "m0"}}}};
const Json kFiscal = {{"profile", {{"country", "ES"}}}, {"rules", {{"tax_name", "IVA"}}}};
// The last sequence of 3 agrees with the three device events that the start-up test puts in the
// store.
const Json kBook = {{"device_id", "d1"},
                    {"register_id", "r1"},
                    {"last_sequence", 3},
                    {"series",
                     {{"id", "se1"},
                      {"code", "T1"},
                      {"reset_yearly", true},
                      {"last_number", 3},
                      {"last_year", 2024},
                      {"last_issue_date", "2024-05-01"}}},
                    {"revoked", false}};
// The fixture leaves the engine on its own clock, so the expiry lies far ahead to keep this
// operator from counting as expired.
const Json kOperator = {{"member_id", "m7"},   {"name", "Luis"},
                        {"max_discount", 10},  {"manager", false},
                        {"token", "op-token"}, {"expires_at", "2999-01-01T00:00:00Z"}};

// The store is shared between the test and the engine, so a test can seed it beforehand and look
// into it afterwards. The engine is declared after the network and the store and is therefore
// destroyed before them.
class EngineTest : public ::testing::Test {
protected:
    EngineTest() : store(std::make_shared<test::FakeStore>()) {}

    void put(const std::string& key, const Json& value) { store->data[key] = value.dump(); }

    // A till that is signed in, registered and has an operator at work.
    void seedWorkingTill(const std::string& backend) {
        put("app:config", {{"backend_url", backend}});
        put("app:auth", kAuth);
        put("app:fiscal", kFiscal);
        put("device:book", kBook);
        put("app:operator", kOperator);
    }

    // Builds a new engine over the current store contents and returns once it is ready. It can be
    // called again within a test, but this destroys the earlier engine, and references taken from
    // its state are then no longer valid.
    Engine& started() {
        engine = std::make_unique<Engine>([s = store] { return test::openFake(s); }, &network);
        // Connected before start() so that no change of the start-up is missed. Zero in
        // changesUntilReady means not ready yet, so the count is taken at the first ready change
        // and later ones leave it alone.
        QObject::connect(engine.get(), &Engine::changed, [this] {
            ++changes;
            if (engine->state().ready && changesUntilReady == 0) changesUntilReady = changes;
        });
        engine->start();
        EXPECT_TRUE(test::waitUntil([this] { return engine->state().ready; }));
        return *engine;
    }

    QNetworkAccessManager network;
    std::shared_ptr<test::FakeStore> store;
    std::unique_ptr<Engine> engine;
    int changes = 0;
    // The changes up to the one that made the state ready; the catalogue is
    // indexed off the main thread, so a registered till's own synchronisation
    // may already have moved on by the time a test looks.
    int changesUntilReady = 0;
};

// With an empty store the defaults have to carry the state alone: Spanish, no printer, the default
// server, and no account, which leads to sign-in.
TEST_F(EngineTest, AFirstStartShowsSignInWithTheDefaults) {
    const EngineState& s = started().state();
    EXPECT_FALSE(s.storeError);
    EXPECT_EQ(s.config.lang, "es");
    EXPECT_EQ(s.config.printer.kind, "none");
    EXPECT_EQ(s.config.backend_url, api::kDefaultBackendUrl);
    EXPECT_FALSE(s.config.tpe);
    EXPECT_FALSE(s.online) << "offline until the first answer";
    EXPECT_EQ(s.unsent, 0);
    EXPECT_FALSE(s.auth);
    EXPECT_EQ(screenFor(s), Screen::SignIn);
}

// Tests the merge first as a plain function and then through a start-up with a partial stored
// record.
TEST_F(EngineTest, AStoredConfigurationIsMergedOverTheDefaults) {
    struct Case {
        Json stored;
        Config expected;
    };
    Config onlyLang = defaultConfig();
    onlyLang.lang = "ar";
    Config printer = defaultConfig();
    // Name, port, width and drawer stay empty because the stored printer below names just a kind
    // and a host.
    printer.printer = PrinterSetting{"network",    std::nullopt, "10.0.0.9",
                                     std::nullopt, std::nullopt, std::nullopt};
    printer.tpe = Json{{"kind", "cable"}};
    // A null field counts as absent, so it keeps the default, and a record that is not an object,
    // such as the empty array, gives the defaults altogether.
    const Case cases[] = {
        {{{"lang", "ar"}}, onlyLang},
        // nested records are replaced whole: nothing of the default printer survives
        {{{"printer", {{"kind", "network"}, {"host", "10.0.0.9"}}}, {"tpe", {{"kind", "cable"}}}},
         printer},
        {{{"lang", nullptr}, {"backend_url", nullptr}}, defaultConfig()},
        {Json::array(), defaultConfig()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mergeConfig(c.stored), c.expected) << c.stored;
    }

    put("app:config", {{"lang", "fr"}});
    const EngineState& s = started().state();
    EXPECT_EQ(s.config.lang, "fr");
    EXPECT_EQ(s.config.backend_url, api::kDefaultBackendUrl);
    EXPECT_EQ(s.config.printer, PrinterSetting{});
}

TEST_F(EngineTest, StartUpReadsEveryRecordAndCountsUnsentEventsInOnePatch) {
    // A registered till synchronises by itself: nothing may leave this machine.
    put("app:config", {{"backend_url", "http://127.0.0.1:9"}});
    put("app:auth", kAuth);
    put("app:fiscal", kFiscal);
    // Both the register record and the device book are present; the book and the operator put
    // below are what take the till to the main screen.
    put("app:register", {{"id", "r1"}, {"name", "Caja 1"}});
    put("app:session", {{"id", "ses1"}, {"status", "open"}, {"extra", 1}});
    put("app:operator", kOperator);
    put("app:pending-charge", {{"key", "k1"}});
    put("app:tpe-prepaid", {{"amount", 5}});
    put("app:tpe-attempt", {{"amount", 7}});
    put("catalog:meta", {{"device_id", "d1"}, {"count", 3}});
    // Two pages make one index in page order: a and b take places 0 and 1, and c from the second
    // page takes place 2, which is the item looked up below.
    put("catalog:page:000000", Json::array({{{"id", "a"}}, {{"id", "b"}}}));
    put("catalog:page:000001", Json::array({{{"id", "c"}}}));
    put("device:book", kBook);
    put("device:event:0000000001", {{"sequence", 1}, {"status", "applied"}});
    put("device:event:0000000002", {{"sequence", 2}, {"status", "error"}});
    put("device:event:0000000003", {{"sequence", 3}, {"status", "queued"}});

    const EngineState& s = started().state();
    // The count runs up to the first ready change, so 1 means that nothing was announced before
    // the complete state. Later changes from the synchronisation do not disturb it.
    EXPECT_EQ(changesUntilReady, 1) << "screens see the loaded state at once, not record by record";
    ASSERT_FALSE(s.storeError) << *s.storeError;
    // Converting back to JSON covers all fields of the record in one comparison.
    EXPECT_EQ(Json(*s.auth), kAuth);
    EXPECT_EQ(Json(*s.fiscal), kFiscal);
    EXPECT_EQ(s.register_->name, "Caja 1");
    EXPECT_EQ(s.session["extra"], 1) << "the session stays as the server gave it";
    EXPECT_EQ(Json(*s.operator_), kOperator);
    EXPECT_EQ(s.pending["key"], "k1");
    EXPECT_EQ(s.prepaid["amount"], 5);
    EXPECT_EQ(s.attempt["amount"], 7);
    EXPECT_EQ(s.catalogMeta["count"], 3);
    ASSERT_EQ(s.catalog->size(), 3u);
    EXPECT_EQ(s.catalog->item(2)["id"], "c");
    EXPECT_EQ(Json(*s.book), kBook);
    // Of the three events the applied one is not counted; the one in error and the queued one are,
    // which gives 2.
    EXPECT_EQ(s.unsent, 2);
    EXPECT_EQ(screenFor(s), Screen::Main);
}

// Covers three kinds of failure: the store does not open, a record is damaged, and a catalogue
// page is damaged. In each the engine still becomes ready, because otherwise the screen would stay
// on waiting and the error would not be shown.
TEST_F(EngineTest, AStartUpFailureSetsTheStoreError) {
    engine = std::make_unique<Engine>([] { return openFailing(); }, &network);
    engine->start();
    ASSERT_TRUE(test::waitUntil([this] { return engine->state().ready; }));
    EXPECT_EQ(engine->state().storeError, "no se puede abrir la base de datos");
    EXPECT_EQ(screenFor(engine->state()), Screen::LocalData);
    // Without an open store there is nowhere to write, so a save ends in a CodeError instead of
    // changing the state alone.
    EXPECT_THROW(test::runTask(engine->saveConfig(defaultConfig())), CodeError);

    // The first text is not JSON at all; the second parses well but has a number where the token
    // must be text. Both must end as a store error.
    for (const char* damaged : {"{not json", R"({"token":5})"}) {
        store->data = {{"app:auth", damaged}};
        const EngineState& s = started().state();
        ASSERT_TRUE(s.storeError) << damaged;
        EXPECT_FALSE(s.auth) << "nothing of a failed start-up is kept";
        EXPECT_EQ(screenFor(s), Screen::LocalData);
    }

    // Catalogue pages are read into the index as they are listed: a damaged
    // one, even followed by good ones, stops start-up with its own key.
    store->data = {{"app:auth", Json(kAuth).dump()},
                   {"catalog:page:000000", R"([{"id":"a"}])"},
                   {"catalog:page:000001", "[{]"},
                   {"catalog:page:000002", R"([{"id":"c"}])"}};
    const EngineState& s = started().state();
    // The account record in this store is good, yet it is dropped too: a start-up either loads
    // completely or leaves just the error.
    EXPECT_EQ(s.storeError, "local_data:catalog:page:000001");
    EXPECT_FALSE(s.auth);
}

TEST_F(EngineTest, AResultAfterTeardownIsDropped) {
    bool opened = false;
    bool* flag = &opened;
    // This local engine hides the fixture's member, so the counting of started() plays no part
    // here.
    auto engine =
        std::make_unique<Engine>([s = store, flag] { return openSlowly(s, flag); }, &network);
    int changed = 0;
    QObject::connect(engine.get(), &Engine::changed, [&changed] { ++changed; });
    engine->start();
    // The opening is still waiting on its timer at this point, so its result arrives when the
    // engine no longer exists.
    engine.reset();
    ASSERT_TRUE(test::waitUntil([&] { return opened; }));
    // The flag is set just before the coroutine returns its store. Running the event loop once
    // more lets work that was queued by that result run before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(changed, 0);
}

TEST_F(EngineTest, SaveConfigStoresTheWholeRecordThenSetsIt) {
    Engine& e = started();
    Config config = e.state().config;
    config.lang = "en";
    // The two slashes at the end are there to be cut: both the stored record and the state must
    // hold the address without them, so that paths can be appended.
    config.backend_url = "https://otro.quelvo.test//";
    config.printer = PrinterSetting{"system", "TM-T20", std::nullopt, std::nullopt, 32, true};
    test::runTask(e.saveConfig(config));
    const Json stored = Json::parse(store->data.at("app:config"));
    // Empty optional fields are left out of the record rather than written as null, so there is no
    // host, port or terminal here.
    EXPECT_EQ(stored,
              (Json{{"backend_url", "https://otro.quelvo.test"},
                    {"lang", "en"},
                    {"printer",
                     {{"kind", "system"}, {"name", "TM-T20"}, {"width", 32}, {"drawer", true}}}}));
    EXPECT_EQ(e.state().config.lang, "en");
    EXPECT_EQ(e.state().config.backend_url, "https://otro.quelvo.test");

    // With writes failing, the save must throw before the state is touched. The language stays at
    // en, the value of the last save that reached the store.
    store->failWrites = true;
    config.lang = "fr";
    EXPECT_THROW(test::runTask(e.saveConfig(config)), std::runtime_error);
    EXPECT_EQ(e.state().config.lang, "en") << "nothing is set that was not stored";
}

// The language, printer and terminal sections each save their own field; two
// saves that overlap must both survive, in the store and in the state.
TEST_F(EngineTest, OverlappingConfigChangesKeepEachOthersFields) {
    Engine& e = started();
    // The slow write keeps the first save unfinished while the next ones are asked for, which is
    // what makes them overlap.
    store->writeDelayMs = 30;
    std::function<void(Config&)> language = [](Config& config) { config.lang = "ar"; };
    std::function<void(Config&)> printer = [](Config& config) {
        config.printer =
            PrinterSetting{"network", std::nullopt, "10.0.0.9", 9100, std::nullopt, std::nullopt};
    };
    std::function<void(Config&)> terminal = [](Config& config) {
        config.tpe = Json{{"kind", "cable"}};
    };
    // A QCoro task starts running when it is called, so the three updates are under way before the
    // first is waited for. If an update worked on a copy of the configuration taken at the call,
    // the last write would carry the terminal but lose the language and the printer.
    auto first = e.updateConfig(std::move(language));
    auto second = e.updateConfig(std::move(printer));
    auto third = e.updateConfig(std::move(terminal));
    test::runTask(std::move(first));
    test::runTask(std::move(second));
    test::runTask(std::move(third));

    // The same checks run on the state and on the stored record read back through the merge, so
    // the two cannot drift apart unnoticed.
    for (const Config& config : {e.state().config, mergeConfig(store->json("app:config"))}) {
        EXPECT_EQ(config.lang, "ar");
        ASSERT_TRUE(config.printer.host);
        EXPECT_EQ(*config.printer.host, "10.0.0.9");
        EXPECT_EQ(config.tpe, (Json{{"kind", "cable"}}));
    }
}

TEST_F(EngineTest, RequestsCarryTheStateOfTheMomentTheyAreSent) {
    test::HttpFake fake;
    seedWorkingTill(fake.baseUrl().toStdString());
    Engine& e = started();
    // The till's own synchronisation also talks to the server meanwhile.
    auto lastTo = [&fake](const QByteArray& target) {
        // Searches from the newest request back and matches the target, because requests of the
        // synchronisation may have come in after the one being tested. The result is a copy, and
        // an empty request stands for no match.
        for (auto it = fake.requests().rbegin(); it != fake.requests().rend(); ++it) {
            if (it->target == target) return *it;
        }
        return test::FakeRequest{};
    };
    test::runTask(e.api().request("/vendor/a"));
    EXPECT_EQ(lastTo("/vendor/a").header("authorization"), "Bearer acct");
    EXPECT_EQ(lastTo("/vendor/a").header("x-seller-id"), "s1");
    EXPECT_EQ(lastTo("/vendor/a").header("x-quelvo-operador"), "op-token");

    // Changes the state behind the same API object. The next request must then leave out the
    // operator header, which shows that headers are built from the state when sending and not kept
    // from start-up.
    e.patch([](EngineState& s) { s.operator_->token.reset(); });
    test::runTask(e.api().request("/vendor/a"));
    EXPECT_FALSE(lastTo("/vendor/a").has("x-quelvo-operador"));
}

TEST_F(EngineTest, OnlineFollowsWhetherTheLastCallGotAnAnswer) {
    test::HttpFake fake;
    // A 409 answer and a body that is not JSON both make the call fail, though the server did
    // answer. Other targets get the fake's default response.
    fake.setHandler([](const FakeRequest& r) {
        FakeResponse response;
        if (r.target == "/refused") {
            response.status = 409;
            response.body = R"({"message":"no"})";
        }
        if (r.target == "/garbled") response.body = "<html>";
        return response;
    });
    const test::RefusingPort closed;
    const std::string nobody =
        QStringLiteral("http://127.0.0.1:%1").arg(closed.port()).toStdString();
    seedWorkingTill(fake.baseUrl().toStdString());
    Engine& e = started();
    ASSERT_FALSE(e.state().online);

    // Swallows the failure because the cases below care about the online mark that track() leaves
    // behind, not about the result of the call.
    auto call = [&](const std::string& path) {
        try {
            test::runTask(e.track(e.api().request(path)));
        } catch (const std::exception&) {
        }
        return e.state().online;
    };
    EXPECT_TRUE(call("/ok"));
    // One local copy is reused below; changing its address and saving it moves the engine between
    // the fake server and a port where nobody listens.
    Config config = e.state().config;
    config.backend_url = nobody;
    test::runTask(e.saveConfig(config));
    EXPECT_FALSE(call("/ok")) << "no answer: offline";
    config.backend_url = fake.baseUrl().toStdString();
    test::runTask(e.saveConfig(config));
    EXPECT_TRUE(call("/refused")) << "an error answer proves the server is reachable";
    EXPECT_THROW(test::runTask(e.track(e.api().request("/refused"))), ApiError)
        << "the error is passed on";

    // Goes offline first, so that the refused address afterwards is tested from the offline state:
    // it must not turn the mark back to online.
    config.backend_url = nobody;
    test::runTask(e.saveConfig(config));
    EXPECT_FALSE(call("/ok"));
    config.backend_url = "http://192.0.2.1";
    test::runTask(e.saveConfig(config));
    EXPECT_FALSE(call("/ok")) << "a refused address sends nothing and proves nothing";
    config.backend_url = fake.baseUrl().toStdString();
    test::runTask(e.saveConfig(config));
    // The body cannot be read as JSON, yet it came from a server, so the till counts as online.
    EXPECT_TRUE(call("/garbled"));

    // The till is already online from the call before. A further success sets the same value, and
    // the changed signal must stay silent.
    const int before = changes;
    EXPECT_TRUE(call("/ok"));
    EXPECT_EQ(changes, before) << "no redraw when nothing changed";
}

TEST_F(EngineTest, OperatorExpiredClearsTheOperatorAndBringsTheLockScreen) {
    test::HttpFake fake;
    // Both refusals have status 401 and differ in their code, so the test fails if the engine
    // clears the operator on the status alone.
    fake.setHandler([](const FakeRequest& r) {
        FakeResponse response;
        response.status = 401;
        response.body = r.target == "/expired"
                            ? R"({"message":"Turno caducado","code":"OPERATOR_EXPIRED"})"
                            : R"({"message":"Otro","code":"FORBIDDEN"})";
        return response;
    });
    seedWorkingTill(fake.baseUrl().toStdString());
    Engine& e = started();
    ASSERT_EQ(screenFor(e.state()), Screen::Main);

    EXPECT_THROW(test::runTask(e.track(e.api().request("/other"))), ApiError);
    EXPECT_TRUE(e.state().operator_) << "other refusals leave the operator alone";

    try {
        test::runTask(e.track(e.api().request("/expired")));
        ADD_FAILURE() << "the refusal must be passed on";
    } catch (const ApiError& error) {
        EXPECT_EQ(error.code(), "OPERATOR_EXPIRED");
    }
    EXPECT_FALSE(e.state().operator_);
    // Clearing the state alone would not be enough, since start-up reads the operator from this
    // record.
    EXPECT_FALSE(store->data.count("app:operator")) << "a restart does not bring the operator back";
    EXPECT_EQ(screenFor(e.state()), Screen::Lock);
    EXPECT_TRUE(e.state().online);
}

// The first call returns a value that must come through track() unchanged: the list already taken
// out of its registers field. The second is checked just for finishing without an exception.
TEST_F(EngineTest, TrackPassesResultsOfEveryKind) {
    test::HttpFake fake;
    fake.setHandler([](const FakeRequest&) {
        FakeResponse response;
        response.body = R"({"registers":[{"id":"r1"}]})";
        return response;
    });
    seedWorkingTill(fake.baseUrl().toStdString());
    Engine& e = started();
    EXPECT_EQ(test::runTask(e.track(e.api().registers())), Json::array({{{"id", "r1"}}}));
    EXPECT_NO_THROW(test::runTask(e.track(e.api().cashMovement("s1", "in", 1, "x"))));
}

// The cases fix the order of the tests in screenFor: readiness, store error, account with store
// and fiscal data, device book, revocation, and last the operator. Several cases also set records
// that a later test would accept, so that a changed order shows up.
TEST(ScreenRouting, FollowsTheStateInOrder) {
    EngineState ready;
    ready.ready = true;
    // The three accounts differ in the store id: present, absent and empty. An empty id must count
    // the same as an absent one.
    const AuthRecord chosen{"t", "a@b.c", "s1", "Tienda", nullptr};
    const AuthRecord notChosen{"t", "a@b.c", std::nullopt, std::nullopt, nullptr};
    const AuthRecord emptyChosen{"t", "a@b.c", "", std::nullopt, nullptr};
    DeviceBook book;
    book.device_id = "d1";
    DeviceBook revoked = book;
    revoked.revoked = true;
    const OperatorRecord op{"m1", "Luis", 0, false, std::nullopt, std::nullopt};

    struct Case {
        const char* name;
        std::function<void(EngineState&)> set;
        Screen screen;
    };
    const Case cases[] = {
        {"not ready",
         [](EngineState& s) {
             // The error is set as well, to show that waiting comes before the store error.
             s.ready = false;
             s.storeError = "x";
         },
         Screen::Wait},
        {"store error beats everything",
         [&](EngineState& s) {
             s.storeError = "x";
             s.auth = chosen;
             s.fiscal = FiscalRecord{};
             s.book = book;
             s.operator_ = op;
         },
         Screen::LocalData},
        {"nothing", [](EngineState&) {}, Screen::SignIn},
        {"no store chosen",
         [&](EngineState& s) {
             s.auth = notChosen;
             s.fiscal = FiscalRecord{};
             s.book = book;
         },
         Screen::SignIn},
        {"empty store id",
         [&](EngineState& s) {
             s.auth = emptyChosen;
             s.fiscal = FiscalRecord{};
         },
         Screen::SignIn},
        {"no fiscal",
         [&](EngineState& s) {
             // A device and an operator are present, but without fiscal data the till still goes
             // back to sign-in.
             s.auth = chosen;
             s.book = book;
             s.operator_ = op;
         },
         Screen::SignIn},
        {"revoked beats operator",
         [&](EngineState& s) {
             s.auth = chosen;
             s.fiscal = FiscalRecord{};
             s.book = revoked;
             s.operator_ = op;
         },
         Screen::Revoked},
        {"operator at work",
         [&](EngineState& s) {
             s.auth = chosen;
             s.fiscal = FiscalRecord{};
             s.book = book;
             s.operator_ = op;
         },
         Screen::Main},
        {"nobody at work",
         [&](EngineState& s) {
             s.auth = chosen;
             s.fiscal = FiscalRecord{};
             s.book = book;
         },
         Screen::Lock},
        {"no device",
         [&](EngineState& s) {
             s.auth = chosen;
             s.fiscal = FiscalRecord{};
             // An operator without a device does not open the main screen, so the book is looked
             // at before the operator.
             s.operator_ = op;
         },
         Screen::Registration},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case keeps the fields set by one from leaking into the next.
        EngineState s = ready;
        c.set(s);
        EXPECT_EQ(screenFor(s), c.screen) << c.name;
    }
}

}  // namespace
