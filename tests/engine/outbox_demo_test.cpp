// The outbox and the register's cash against the demo server (the real
// program on a loopback port) and its fault switch: what the server ends up
// holding when batches are large, answers are lost or the device is revoked.

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <map>
#include <set>

#include "demo_till.h"
#include "engine/engine.h"
#include "base/errors.h"
#include "outbox/outbox.h"
#include "fake_store.h"
#include "run_task.h"

namespace {

// The engine's own tracked synchronisation call, noting the size of each batch.
QCoro::Task<Json> countedSync(QPointer<Engine> engine, std::vector<size_t>* sizes,
                              std::string deviceId, Json events) {
    // The size is noted before the next line moves events away, and before the request goes out,
    // so a batch whose answer never comes is counted as well.
    sizes->push_back(events.size());
    Json answer = co_await engine->track(engine->api().syncDevice(std::move(deviceId), std::move(events)));
    co_return answer;
}

// One server process serves the whole suite, while each test gets its own till, store and engine.
// Tests read the server's dump and the fake store directly, so they compare what both sides really
// hold and not just what the engine reports.
class OutboxDemoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_server = std::make_unique<test::DemoServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    // Runs in a fixed order. The server is emptied and its faults lifted first, because
    // registering the till already goes through it and a fault left by the previous test would hit
    // that call. The store must hold the till's records before the engine opens it.
    void SetUp() override {
        ASSERT_EQ(server().call("POST", "/__admin/reset", Json::object()).status, 200);
        server().setFaults(Json::array());
        till = test::registerDemoTill(server(), "duena@demo.quelvo.test", "Demo-duena-2026");
        store->data = till.records;
        engine = std::make_unique<Engine>([s = store] { return test::openFake(s); }, &network);
        engine->start();
        ASSERT_TRUE(test::waitUntil([this] { return engine->state().ready && engine->state().online; }));
        // Lets a synchronisation begun at start-up finish, so that it cannot overlap with what the
        // test does next.
        ASSERT_TRUE(test::waitUntil([this] { return !engine->outbox().syncRunning(); }));
        test::runTask(engine->outbox().openSession(100));
        sessionId = engine->state().session["id"].get<std::string>();
    }

    static test::DemoServer& server() { return *s_server; }

    // Writes to the store directly, without the engine's cashMovement. Even indexes are "in" and
    // odd ones "out", so a count of 3 gives in, out, in and a net 1.25, while an even count
    // cancels out.
    void queueCash(int count) {
        for (int i = 0; i < count; ++i) {
            outbox::CashMovement movement{sessionId, i % 2 ? "out" : "in", 1.25, "Cambio " + std::to_string(i), std::nullopt};
            test::runTask(outbox::recordCash(store, movement, QDateTime::currentDateTimeUtc()));
        }
    }

    // How many times each client id of this device is held by the server.
    std::map<std::string, int> serverEvents() {
        // Counts instead of collecting a set, so an event stored twice shows up as 2 and does not
        // vanish among the keys.
        std::map<std::string, int> held;
        const Json dump = server().state();
        for (const Json& e : dump["events"]) {
            if (e.value("device_id", std::string()) == till.deviceId) ++held[e["client_id"].get<std::string>()];
        }
        return held;
    }

    std::vector<std::string> localClientIds() {
        std::vector<std::string> ids;
        for (const auto& e : test::runTask(outbox::events(store))) ids.push_back(e.client_id);
        return ids;
    }

    static inline std::unique_ptr<test::DemoServer> s_server;
    // Members are destroyed in reverse order, so the engine, declared later, goes before the
    // network manager it was given a pointer to.
    QNetworkAccessManager network;
    std::shared_ptr<test::FakeStore> store = std::make_shared<test::FakeStore>();
    std::unique_ptr<Engine> engine;
    test::DemoTill till;
    std::string sessionId;
};

TEST_F(OutboxDemoTest, ManyUnsentEventsGoInBatchesOfFiveHundredAndAllArrive) {
    queueCash(1234);
    std::vector<size_t> sizes;
    QPointer<Engine> e(engine.get());
    // Handing this call to outbox::sync directly, in place of syncNow, is what lets the test see
    // the single batches.
    outbox::SyncCall call = [e, &sizes](std::string deviceId, Json events) {
        return countedSync(e, &sizes, std::move(deviceId), std::move(events));
    };
    const outbox::SyncResult result =
        test::runTask(outbox::sync(store, call, [] { return QDateTime::currentDateTimeUtc(); }), 120000);
    // 1234 splits into 500 + 500 + 234. Comparing the whole list also rules out an empty fourth
    // request.
    EXPECT_EQ(sizes, (std::vector<size_t>{500, 500, 234}));
    EXPECT_EQ(result.applied, 1234);
    EXPECT_EQ(result.waiting, 0);
    EXPECT_FALSE(result.error);
    // Equal to the number of cash events, so opening the session in SetUp took no sequence number.
    EXPECT_EQ(result.device["last_sequence"], 1234);
    const auto held = serverEvents();
    EXPECT_EQ(held.size(), 1234u);
    // The count check keeps at() from throwing on a missing id; a lost event is reported as 0 with
    // its id and the loop goes on.
    for (const auto& id : localClientIds()) EXPECT_EQ(held.count(id) ? held.at(id) : 0, 1) << id;
    // 617 in and 617 out of 1,25 leave the opening cash.
    const Json session = server().call("GET", QString::fromStdString("/vendor/pos/sessions/" + sessionId), nullptr,
                                       till.token, till.seller).body["session"];
    // One movement lost or doubled would shift the sum by 1.25, far beyond the tolerance. A lost
    // pair of "in" and "out" would cancel out, which is why the ids are checked one by one above.
    EXPECT_NEAR(session["summary"]["expected_cash"].get<double>(), 100, 0.001);
    EXPECT_EQ(Json::parse(store->data.at("device:book"))["last_sequence"], 1234);
}

TEST_F(OutboxDemoTest, ABatchAppliedWhoseAnswerWasLostIsSentAgainHarmlessly) {
    queueCash(3);
    // The fault has no "times" entry; it is lifted by the empty list before the second
    // synchronisation.
    server().setFaults(Json::array({{{"method", "POST"}, {"path", "/vendor/pos/devices/*"}, {"drop", true}}}));
    test::runTask(engine->outbox().syncNow());
    EXPECT_FALSE(engine->state().online);
    EXPECT_FALSE(engine->state().syncError) << "a lost answer is no error to show";
    EXPECT_EQ(engine->state().unsent, 3) << "nothing is marked without an answer";
    // Without this the test would prove nothing: had the request itself been lost, the second
    // sending would be a first one and could not repeat anything.
    ASSERT_EQ(serverEvents().size(), 3u) << "the server did apply them";
    server().setFaults(Json::array());

    test::runTask(engine->outbox().syncNow());
    EXPECT_TRUE(engine->state().online);
    EXPECT_EQ(engine->state().unsent, 0);
    const auto held = serverEvents();
    EXPECT_EQ(held.size(), 3u);
    for (const auto& id : localClientIds()) EXPECT_EQ(held.count(id) ? held.at(id) : 0, 1) << id;
    // Movements are counted apart from events, since an event held once could still have been
    // booked in the drawer twice.
    int movements = 0;
    const Json after = server().state();  // a local: the loop must not run over a destroyed value
    for (const Json& m : after["cash_movements"]) movements += m.value("session_id", std::string()) == sessionId ? 1 : 0;
    EXPECT_EQ(movements, 3) << "each movement counted once in the drawer";
}

TEST_F(OutboxDemoTest, ARevokedDeviceIsMarkedAndSendsNothingMore) {
    queueCash(1);
    // Revoked behind the till's back, so the engine can learn of it only through the
    // synchronisation that follows.
    ASSERT_EQ(server().call("POST", "/__admin/revoke-device", Json{{"device_id", till.deviceId}}).status, 200);
    test::runTask(engine->outbox().syncNow());
    ASSERT_TRUE(engine->state().book);
    EXPECT_TRUE(engine->state().book->revoked);
    EXPECT_TRUE(Json::parse(store->data.at("device:book"))["revoked"].get<bool>());
    EXPECT_EQ(screenFor(engine->state()), Screen::Revoked);
    EXPECT_EQ(engine->state().unsent, 1) << "its unsent work stays on disk";
    EXPECT_TRUE(serverEvents().empty());
    EXPECT_THROW(test::runTask(outbox::sync(store, [](std::string, Json) -> QCoro::Task<Json> {
                     throw std::logic_error("a revoked device must not send");
                 }, [] { return QDateTime::currentDateTimeUtc(); })),
                 std::exception);
}

TEST_F(OutboxDemoTest, ADeviceTheServerDoesNotKnowIsMarkedRevoked) {
    // The id is replaced both in the stored book and in the engine's state, so neither copy still
    // names the registered device. Nothing is queued here: the synchronisation must ask the server
    // even with no events to send.
    Json book = Json::parse(store->data.at("device:book"));
    book["device_id"] = "pos_dev_nowhere";
    store->data["device:book"] = book.dump();
    engine->patch([&](EngineState& s) { s.book->device_id = "pos_dev_nowhere"; });
    test::runTask(engine->outbox().syncNow());
    EXPECT_TRUE(Json::parse(store->data.at("device:book"))["revoked"].get<bool>())
        << "the server's 404 names the till's equipment";
}

TEST_F(OutboxDemoTest, AnOnlineCashMovementThatTimesOutIsNotQueued) {
    // Longer than the request's time-out: the till gives up waiting.
    server().setFaults(Json::array({{{"method", "POST"}, {"path", "/vendor/pos/sessions/*"}, {"delay_ms", 21000}, {"times", 1}}}));
    try {
        // The limit of 60000 has to outlast the request's own time-out, or the test would stop
        // waiting before the outbox gives its verdict.
        test::runTask(engine->outbox().cashMovement("out", 7, "Proveedor"), 60000);
        ADD_FAILURE() << "no failure";
    } catch (const CodeError& error) {
        EXPECT_EQ(error.code(), "cash_uncertain");
    }
    EXPECT_FALSE(engine->state().online);
    EXPECT_EQ(engine->state().unsent, 0);
    EXPECT_TRUE(test::runTask(outbox::events(store)).empty()) << "queueing it could count it twice";
}

}  // namespace
