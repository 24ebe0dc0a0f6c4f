// The engine's outbox and session operations against a loopback server:
// syncNow and its state, the automatic synchronisation, the guarded session
// updates, and cash movements online and offline.

#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include "engine/engine.h"
#include "outbox/outbox.h"
#include "fake_store.h"
#include "http_fake.h"
#include "run_task.h"

namespace {

using test::FakeRequest;
using test::FakeResponse;

// The tpv level is the one thing that varies: "manage" for true, "edit" for false. is_owner stays
// false in both, so a test that passes with true owes it to the level and not to ownership.
Json account(bool manager) {
    return Json{{"member_id", "m0"},
                {"max_discount", 100},
                {"levels", {{"tpv", manager ? "manage" : "edit"}}},
                {"is_owner", false}};
}

// The numbering starts at last_sequence 2, so the next queued event is number 3. The offline cash
// test checks that 3 in the book and in the event's key, so changing the 2 here means changing it
// there.
const Json kBook = {{"device_id", "d1"},
                    {"register_id", "r1"},
                    {"last_sequence", 2},
                    {"series",
                     {{"id", "se1"},
                      {"code", "T1"},
                      {"reset_yearly", true},
                      {"last_number", 3},
                      {"last_year", 2024},
                      {"last_issue_date", "2024-05-01"}}},
                    {"revoked", false}};
const Json kSession = {{"id", "ses-1"}, {"status", "open"}, {"opening_cash", 50}};

// Sets status and body and leaves the rest at its defaults; tests that need a delay or a hang-up
// set it on the returned object.
FakeResponse json(Json body, int status = 200) {
    FakeResponse response;
    response.status = status;
    response.body = QByteArray::fromStdString(body.dump());
    return response;
}

// Each test runs an engine on a fake store and a loopback server. SetUp fills the store but builds
// no engine, so a test can still change or erase keys before started() makes the engine read them.
// After that, tests drive the engine through its outbox and compare three things: its state, the
// stored keys and the requests the server saw.
class EngineSessionsTest : public ::testing::Test {
protected:
    std::shared_ptr<test::FakeStore> store = std::make_shared<test::FakeStore>();
    QNetworkAccessManager network;
    test::HttpFake fake;
    // Declared after network and fake so that it is destroyed before them; it is built with a
    // pointer to network.
    std::unique_ptr<Engine> engine;
    int drawerOpens = 0;
    // How many sync requests the server had seen when the current engine was started. Tests that
    // start several engines against one server need it, or the requests of an earlier engine would
    // pass for the first sync of the new one.
    int m_syncBaseline = 0;
    // Per path, what the fake answers; sync answers "applied" for everything.
    std::function<std::optional<FakeResponse>(const FakeRequest&)> route;

    // Writes JSON text straight into the store, past the engine, so a running engine's state does
    // not change by this alone.
    void put(const std::string& key, const Json& value) { store->data[key] = value.dump(); }

    // Tests with a loop call this again to return to the starting records. It overwrites the keys
    // below but leaves other keys, the route and drawerOpens as they were, so a loop has to reset
    // those itself where they matter.
    void SetUp() override {
        fake.setHandler([this](const FakeRequest& r) {
            if (route) {
                // An empty answer from the route falls through to the defaults below, so a test
                // scripts just the paths it is about.
                if (auto answer = route(r)) return *answer;
            }
            if (r.target.endsWith("/sync")) {
                Json sent = Json::parse(r.body.toStdString());
                Json answers = Json::array();
                for (const Json& e : sent["events"]) {
                    answers.push_back({{"client_id", e["client_id"]},
                                       {"status", "applied"},
                                       {"result_id", "x"},
                                       {"error", nullptr}});
                }
                // The answer's device is the starting book with id and status added. It says
                // last_sequence 2 even when later events were sent: after queue(3) the stored book
                // is at 5 and the answer still says 2.
                Json device = kBook;
                device["id"] = "d1";
                device["status"] = "active";
                return json({{"device", device}, {"events", answers}});
            }
            return json(Json::object());
        });
        put("app:config", {{"backend_url", fake.baseUrl().toStdString()}});
        put("app:auth", {{"token", "acct"},
                         {"email", "ana@tienda.es"},
                         {"seller_id", "s1"},
                         {"seller_name", "Tienda"},
                         {"account", account(false)}});
        put("app:fiscal", {{"profile", {{"country", "ES"}}}, {"rules", {{"tax_name", "IVA"}}}});
        put("app:register", {{"id", "r1"}, {"name", "Caja 1"}});
        put("device:book", kBook);
        // The operator is a manager while the account above is a plain one, which lets the offline
        // cash test tell the two apart. The expiry lies far ahead so that the token counts as
        // current unless a test replaces this record.
        put("app:operator", {{"member_id", "m7"},
                             {"name", "Luis"},
                             {"max_discount", 10},
                             {"manager", true},
                             {"token", "op"},
                             {"expires_at", "2999-01-01T00:00:00Z"}});
        put("app:session", kSession);
    }

    Engine& started() {
        // Taken before the engine exists, because its own first sync may go out before started()
        // returns.
        m_syncBaseline = syncRequests();
        engine = std::make_unique<Engine>([s = store] { return test::openFake(s); }, &network);
        // The outer lambda is a plain function, so the count goes up at the call and not when the
        // task is awaited. The inner one captures nothing and just supplies a finished task.
        engine->printing().setDrawerOpener([this]() -> QCoro::Task<void> {
            ++drawerOpens;
            return []() -> QCoro::Task<void> { co_return; }();
        });
        engine->start();
        // start() returns before the store has been read, so the state is not usable until ready
        // is set.
        EXPECT_TRUE(test::waitUntil([this] { return engine->state().ready; }));
        return *engine;
    }
    // Waits for the synchronisation that starts by itself with the engine.
    void settleFirstSync() {
        // Both halves are needed. Before the request goes out, syncRunning() can still be false,
        // and once the server has seen the request the engine may still be handling the answer.
        ASSERT_TRUE(test::waitUntil(
            [this] { return syncRequests() > m_syncBaseline && !engine->outbox().syncRunning(); }));
    }
    int syncRequests() const {
        int n = 0;
        for (const auto& r : fake.requests()) n += r.target.endsWith("/sync") ? 1 : 0;
        return n;
    }
    // Sets the flag directly, so the test and not the last request decides whether a cash movement
    // takes the online or the offline path. Call it after settleFirstSync(), since a successful
    // sync sets online itself.
    void setOnline(bool online) {
        engine->patch([online](EngineState& s) { s.online = online; });
    }
    // Leaves events in the store as if they had been queued earlier, numbered on from the stored
    // book. With the book at 2, queue(3) writes events 3, 4 and 5 and leaves last_sequence at 5.
    void queue(int count) {
        auto moment = QDateTime::currentDateTimeUtc();
        Json book = Json::parse(store->data["device:book"]);
        for (int i = 0; i < count; ++i) {
            outbox::OutboxEvent event;
            event.client_id = outbox::newClientId();
            event.sequence = book["last_sequence"].get<long long>() + 1;
            book["last_sequence"] = event.sequence;
            event.occurred_at = outbox::isoMoment(moment);
            event.type = "cash_movement";
            event.payload = {{"session_id", "ses-1"},
                             {"type", "in"},
                             {"amount", 2},
                             {"reason", "x"},
                             {"operator_id", nullptr}};
            put(outbox::eventKey(event.sequence), event);
        }
        // Without saving the book, the next call would reuse the same numbers and overwrite these
        // events under the same keys.
        put("device:book", book);
    }
    // Counts the stored keys instead of reading unsent from the state, so it shows what is really
    // kept.
    int queuedEvents() const {
        int n = 0;
        for (const auto& [key, value] : store->data) n += key.starts_with("device:event:") ? 1 : 0;
        return n;
    }
};

TEST_F(EngineSessionsTest, SynchronisationStartsByItselfAndFillsTheState) {
    // Queued before the engine exists, so the 3 unsent events are read from the store at start.
    // The first sync then turns 3 unsent into 3 applied.
    queue(3);
    Engine& e = started();
    EXPECT_EQ(e.state().unsent, 3);
    settleFirstSync();
    EXPECT_EQ(e.state().unsent, 0);
    EXPECT_EQ(e.state().sync["applied"], 3);
    EXPECT_FALSE(e.state().syncError);
    EXPECT_TRUE(e.state().online);
}

TEST_F(EngineSessionsTest, OnlyOneSynchronisationRunsAtATime) {
    Engine& e = started();
    settleFirstSync();
    const int before = syncRequests();
    // A QCoro task runs at once up to its first wait, so this sync is already under way before
    // anything awaits it.
    auto first = e.outbox().syncNow();
    EXPECT_TRUE(e.outbox().syncRunning());
    test::runTask(e.outbox().syncNow());  // returns at once: one is running
    test::runTask(std::move(first));
    // One more request for two calls: the second call sent nothing.
    EXPECT_EQ(syncRequests(), before + 1);
    EXPECT_FALSE(e.outbox().syncRunning());
}

TEST_F(EngineSessionsTest, SyncFailuresInTheState) {
    struct Case {
        const char* name;
        FakeResponse answer;
        std::optional<std::string> syncError;
        bool online;
        bool revoked;
    };
    FakeResponse hangUp;
    hangUp.hangUp = true;
    // A refusal is still an answer, so 503 and 404 leave online true and show the server's
    // message. With a hang-up there is no answer: online goes false and there is no error text. Of
    // the three, the 404 is the one that marks the device as revoked.
    const Case cases[] = {
        {"refusal", json({{"message", "Mantenimiento"}}, 503), "Mantenimiento", true, false},
        {"no answer", hangUp, std::nullopt, false, false},
        {"device gone", json({{"message", "Este equipo de caja no existe"}}, 404),
         "Este equipo de caja no existe", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        queue(1);
        // SetUp does not clear the route, and the one from the previous pass would make this
        // engine's first sync fail too.
        route = nullptr;
        Engine& e = started();
        settleFirstSync();
        const Json lastSync = e.state().sync;
        route = [&c](const FakeRequest& r) -> std::optional<FakeResponse> {
            if (r.target.endsWith("/sync")) return c.answer;
            return std::nullopt;
        };
        // The first event has gone with the first sync, so this one gives the failing run
        // something to send and accounts for the single unsent event expected below.
        queue(1);
        test::runTask(e.outbox().syncNow());
        EXPECT_EQ(e.state().syncError, c.syncError);
        EXPECT_EQ(e.state().online, c.online);
        EXPECT_EQ(e.state().unsent, 1);
        EXPECT_EQ(e.state().sync, lastSync) << "a failed run keeps the last result";
        EXPECT_EQ(e.state().book->revoked, c.revoked);
        if (c.revoked) {
            EXPECT_EQ(screenFor(e.state()), Screen::Revoked);
        }
    }
}

TEST_F(EngineSessionsTest, ARefreshOvertakenByAnOpenWritesNothing) {
    // The register starts closed, which is what the delayed answer below still reports.
    store->data.erase("app:session");
    route = [](const FakeRequest& r) -> std::optional<FakeResponse> {
        if (r.target == "/vendor/pos/registers") {
            // Read while the register was still closed, answered late.
            FakeResponse late =
                json({{"registers", Json::array({{{"id", "r1"},
                                                  {"name", "Caja 1"},
                                                  {"is_active", true},
                                                  {"open_session_id", nullptr}}})}});
            // The delay leaves time for the open to finish before this answer arrives.
            late.headerDelayMs = 300;
            return late;
        }
        if (r.target == "/vendor/pos/registers/r1/open") {
            return json({{"session", {{"id", "ses-9"}, {"status", "open"}}}});
        }
        return std::nullopt;
    };
    Engine& e = started();
    // The refresh starts here and waits for the slow answer while the open on the next line runs
    // to its end.
    auto refresh = e.outbox().refreshSession();
    test::runTask(e.outbox().openSession(80));
    EXPECT_EQ(e.state().session["id"], "ses-9");
    // The late answer says that no session is open, and the refresh returns that. It must not
    // write it, or the register just opened as ses-9 would look closed.
    EXPECT_TRUE(test::runTask(std::move(refresh)).is_null());
    EXPECT_EQ(e.state().session["id"], "ses-9");
    EXPECT_EQ(Json::parse(store->data.at("app:session"))["id"], "ses-9");
}

TEST_F(EngineSessionsTest, RefreshFollowsTheServer) {
    // The route holds this by reference, so clearing it later changes the next answer without a
    // new route.
    std::string open = "ses-5";
    route = [&open](const FakeRequest& r) -> std::optional<FakeResponse> {
        if (r.target == "/vendor/pos/registers") {
            // Another register with its own session comes first in the list, so taking the first
            // entry instead of r1 would fail the test.
            return json(
                {{"registers", Json::array({{{"id", "r0"}, {"open_session_id", "other"}},
                                            {{"id", "r1"},
                                             {"open_session_id",
                                              open.empty() ? Json(nullptr) : Json(open)}}})}});
        }
        // The register list gives just the id; the session itself takes this second request.
        if (r.target == "/vendor/pos/sessions/ses-5") {
            return json({{"session", {{"id", "ses-5"}, {"status", "open"}}}});
        }
        return std::nullopt;
    };
    Engine& e = started();
    EXPECT_EQ(test::runTask(e.outbox().refreshSession())["id"], "ses-5");
    EXPECT_EQ(e.state().session["id"], "ses-5");
    open.clear();  // closed from the web panel
    EXPECT_TRUE(test::runTask(e.outbox().refreshSession()).is_null());
    EXPECT_TRUE(e.state().session.is_null());
    // The key is gone from the store, not kept with a null value.
    EXPECT_FALSE(store->data.count("app:session"));
}

TEST_F(EngineSessionsTest, CloseClearsTheSessionAndGivesTheServersAnswer) {
    route = [](const FakeRequest& r) -> std::optional<FakeResponse> {
        if (r.target == "/vendor/pos/sessions/ses-1/close") {
            const Json body = Json::parse(r.body.toStdString());
            EXPECT_EQ(body["counted_cash"], 120.5);
            // The notes were three spaces; blank notes go to the server as null.
            EXPECT_TRUE(body["notes"].is_null());
            return json(
                {{"session", {{"id", "ses-1"}, {"status", "closed"}, {"difference", -1.5}}}});
        }
        return std::nullopt;
    };
    Engine& e = started();
    Json closed = test::runTask(e.outbox().closeSession(120.5, "   "));
    // The difference has to come from the returned answer, because the session is no longer in the
    // state or the store.
    EXPECT_EQ(sessions::closedDifference(closed), -1.5);
    EXPECT_TRUE(e.state().session.is_null());
    EXPECT_FALSE(store->data.count("app:session"));
}

TEST_F(EngineSessionsTest, OnlineCashMovement) {
    int cashCalls = 0;
    bool answer = true;
    route = [&](const FakeRequest& r) -> std::optional<FakeResponse> {
        if (r.target != "/vendor/pos/sessions/ses-1/cash") return std::nullopt;
        ++cashCalls;
        FakeResponse response = json({{"movement", {{"id", "cm1"}}}});
        response.hangUp = !answer;  // the request reached the server; the answer never came
        return response;
    };
    Engine& e = started();
    settleFirstSync();
    setOnline(true);
    // False means the movement was sent and not queued; the offline path returns true.
    EXPECT_FALSE(test::runTask(e.outbox().cashMovement("in", 20, "cambio")));
    EXPECT_EQ(drawerOpens, 1);

    // From here the server gets the request but the engine gets no answer. The movement of 5 may
    // have been recorded, so sending or queueing it again could count it twice.
    answer = false;
    try {
        test::runTask(e.outbox().cashMovement("out", 5, "compra"));
        ADD_FAILURE() << "no failure";
    } catch (const CodeError& error) {
        EXPECT_EQ(error.code(), "cash_uncertain");
    }
    EXPECT_EQ(cashCalls, 2) << "the server saw the movement, once";
    EXPECT_EQ(queuedEvents(), 0) << "an uncertain movement is not queued";
    // Still 1, from the first movement: an uncertain one does not open the drawer.
    EXPECT_EQ(drawerOpens, 1);
    EXPECT_FALSE(e.state().online);
}

TEST_F(EngineSessionsTest, OnlineCashMovementByAnExpiredOperatorAsksForThePinAgain) {
    // Replaces the operator from SetUp with one whose token ran out long ago. No cash route is set
    // and the default answer is a success, so the refusal has to come from the engine.
    put("app:operator", {{"member_id", "m7"},
                         {"name", "Luis"},
                         {"max_discount", 10},
                         {"manager", false},
                         {"token", "op"},
                         {"expires_at", "2020-01-01T00:00:00Z"}});
    Engine& e = started();
    settleFirstSync();
    setOnline(true);
    try {
        test::runTask(e.outbox().cashMovement("in", 20, "cambio"));
        ADD_FAILURE() << "no failure";
    } catch (const CodeError& error) {
        EXPECT_EQ(error.code(), "pin_again");
    }
    // The expired operator is dropped from both the state and the store, so a restart does not
    // bring it back.
    EXPECT_FALSE(e.state().operator_);
    EXPECT_FALSE(store->data.count("app:operator"));
    EXPECT_EQ(drawerOpens, 0);
}

TEST_F(EngineSessionsTest, OfflineCashNeedsAManagerAccountWhoeverTheOperatorIs) {
    for (bool manager : {false, true}) {
        SCOPED_TRACE(manager ? "manager account" : "plain account");
        SetUp();
        // Just the account changes between the two passes; the operator is the same manager in
        // both. The plain pass is refused all the same.
        Json auth = Json::parse(store->data["app:auth"]);
        auth["account"] = account(manager);
        put("app:auth", auth);
        drawerOpens = 0;
        Engine& e = started();
        settleFirstSync();
        // Set after the first sync, whose success would turn online on again.
        setOnline(false);
        const int before = queuedEvents();
        if (!manager) {
            try {
                test::runTask(e.outbox().cashMovement("out", 5, "compra"));
                ADD_FAILURE() << "no failure";
            } catch (const CodeError& error) {
                EXPECT_EQ(error.code(), "cash_needs_manager");
            }
            EXPECT_EQ(queuedEvents(), before);
            EXPECT_EQ(drawerOpens, 0);
            continue;
        }
        // True means queued. The spaces around the reason are there to be trimmed, as the payload
        // below shows.
        EXPECT_TRUE(test::runTask(e.outbox().cashMovement("out", 5, " compra ")));
        EXPECT_EQ(e.state().unsent, 1);
        // The book started at 2, so this movement took number 3 and is stored under that key.
        EXPECT_EQ(e.state().book->last_sequence, 3);
        EXPECT_EQ(drawerOpens, 1);
        const Json event = Json::parse(store->data.at(outbox::eventKey(3)));
        // The whole payload is compared, so an extra or missing field fails as well. operator_id
        // is the member_id of the stored operator.
        EXPECT_EQ(event["payload"], (Json{{"session_id", "ses-1"},
                                          {"type", "out"},
                                          {"amount", 5},
                                          {"reason", "compra"},
                                          {"operator_id", "m7"}}));
    }
}

TEST_F(EngineSessionsTest, CashWithoutASessionIsNotReady) {
    // Erased before the start, because the engine takes its session from the store at that point.
    store->data.erase("app:session");
    Engine& e = started();
    try {
        test::runTask(e.outbox().cashMovement("in", 1, "x"));
        ADD_FAILURE() << "no failure";
    } catch (const CodeError& error) {
        EXPECT_EQ(error.code(), "not_ready");
    }
}

}  // namespace
