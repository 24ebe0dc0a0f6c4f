// The engine's operator operations against a loopback fake of the platform's
// team calls: online and offline sign-in, the list of people, continuing as
// the account, locking, the automatic lock and discount authorisation.

#include <gtest/gtest.h>
#include <QNetworkAccessManager>
#include <QUrlQuery>
#include <map>

#include "engine/auto_lock.h"
#include "engine/engine.h"
#include "operators/pin_records.h"
#include "fake_store.h"
#include "fake_team.h"
#include "http_fake.h"
#include "run_task.h"
#include "tool_process.h"

namespace {

using test::FakeRequest;
using test::FakeResponse;
using test::FakeTeam;

// Nine in the morning UTC. The token that the fake team gives to m2 runs until 17:00 the same day,
// so the tests can step over its end by moving the clock.
const QDateTime kNow(QDate(2024, 3, 10), QTime(9, 0), QTimeZone::utc());

// Connects three parts: the engine under test, an HTTP fake that hands its requests to the fake
// team, and a clock that the test moves by assigning to now. The engine is declared after the
// servers and the store, so it is destroyed before them.
class OperatorsTest : public ::testing::Test {
protected:
    OperatorsTest() : store(std::make_shared<test::FakeStore>()) {
        // The team is asked anew for each request, so a test can change a PIN or remove a member
        // midway and the next call sees it.
        http.setHandler([this](const FakeRequest& request) { return team.answer(request); });
        test::seedRegisteredTill(store->data, http.baseUrl().toStdString());
    }

    void put(const std::string& key, const Json& value) { store->put(key, value); }
    Json stored(const std::string& key) { return Json::parse(store->data.at(key)); }

    Engine& started() {
        engine = std::make_unique<Engine>([s = store] { return test::openFake(s); }, &network);
        // Set before start() so that start-up runs on the test's time too. The function reads the
        // member at each call, so a later assignment to now takes effect at once.
        engine->setClock([this] { return now; });
        engine->start();
        EXPECT_TRUE(test::waitUntil([this] { return engine->state().ready; }));
        // The text after the check is evaluated just when the check fails, so the optional is read
        // only if it holds an error.
        EXPECT_FALSE(engine->state().storeError) << *engine->state().storeError;
        return *engine;
    }

    // Points the engine at a port nobody listens on.
    void goOffline() {
        Config config = engine->state().config;
        config.backend_url = QStringLiteral("http://127.0.0.1:%1").arg(unreachable.port()).toStdString();
        test::runTask(engine->saveConfig(config));
    }

    // The discount limit of 0 is a filler. Signing in takes the real limit from the member record,
    // which is why m1 ends up with 50 below.
    static OperatorEntry entry(const std::string& id, const std::string& name) {
        return OperatorEntry{id, name, 0};
    }

    // The refusal's reason of an offline sign-in, or "ok".
    std::string offlineLogin(const std::string& id, const std::string& pin,
                             int* remaining = nullptr) {
        try {
            test::runTask(engine->operators().operatorLogin(entry(id, ""), pin, false));
            return "ok";
        } catch (const PinRefusedError& error) {
            if (remaining) *remaining = error.refusal().remaining;
            return error.refusal().reason;
        }
    }

    QNetworkAccessManager network;
    test::HttpFake http;
    FakeTeam team;
    // Where the server is once the connection drops: nothing answers there.
    const test::RefusingPort unreachable;
    std::shared_ptr<test::FakeStore> store;
    std::unique_ptr<Engine> engine;
    QDateTime now = kNow;
};

// Follows one online sign-in through its steps: list the people, send the PIN, ask for the member
// with the new token, then store the operator and a PIN record for later use offline.
TEST_F(OperatorsTest, OnlineSignInAsksMeWithTheOperatorTokenAndKeepsAPinRecord) {
    Engine& e = started();
    const auto options = test::runTask(e.operators().operatorOptions());
    ASSERT_TRUE(options.online);
    ASSERT_EQ(options.operators.size(), 2u);
    EXPECT_EQ(http.lastTo("/vendor/equipo/operadores").target,
              "/vendor/equipo/operadores?register_id=r1");
    // Nobody is at work yet, so the list has to be reachable without an operator header.
    EXPECT_FALSE(http.lastTo("/vendor/equipo/operadores").has("x-quelvo-operador"));

    const OperatorRecord op =
        test::runTask(e.operators().operatorLogin(options.operators[1], "2468", true));
    const FakeRequest& login = http.lastTo("/vendor/equipo/operador");
    EXPECT_EQ(Json::parse(login.body.toStdString()),
              (Json{{"member_id", "m2"}, {"pin", "2468"}, {"register_id", "r1"}}));
    // The header already carries the new token, so the operator must be in the state before this
    // call is made. The test of a failing call below relies on the same order.
    EXPECT_EQ(http.lastTo("/vendor/equipo/me").header("x-quelvo-operador"), "tok-m2");

    const OperatorRecord expected{"m2", "Javier", 10, false, "tok-m2", "2024-03-10T17:00:00.000Z"};
    EXPECT_EQ(op, expected);
    // The returned value, the state and the stored record must agree, or a restart would bring
    // back a different operator.
    EXPECT_EQ(e.state().operator_, expected);
    EXPECT_EQ(stored("app:operator").get<OperatorRecord>(), expected);
    EXPECT_EQ(screenFor(e.state()), Screen::Main);

    const PinRecord record = stored("pin:m2").get<PinRecord>();
    EXPECT_EQ(record.name, "Javier");
    EXPECT_EQ(record.max_discount, 10);
    EXPECT_EQ(record.iterations, 210000);
    // The time comes from the engine's clock, not the system's; the offline expiry is counted from
    // it.
    EXPECT_EQ(record.saved_at, isoText(kNow));
    // Searches the raw stored text, so the PIN would be found in whichever field it stood.
    EXPECT_EQ(store->data.at("pin:m2").find("2468"), std::string::npos);

    // The manager mark follows the till's level of the member record.
    test::runTask(e.operators().operatorLogin(entry("m1", "Lucía"), "1234", true));
    EXPECT_TRUE(e.state().operator_->manager);
    EXPECT_EQ(e.state().operator_->max_discount, 50);
}

// Shows how far a sign-in gets when it breaks off. A wrong PIN changes nothing, while a failure
// after the PIN was accepted leaves the operator in the state but not in the store.
TEST_F(OperatorsTest, AServerRefusalPassesOnAndAFailedMeLeavesTheOperatorUnstored) {
    Engine& e = started();
    try {
        test::runTask(e.operators().operatorLogin(entry("m2", "Javier"), "0000", true));
        ADD_FAILURE() << "a wrong PIN signed in";
    } catch (const ApiError& error) {
        EXPECT_EQ(error.message(), "PIN incorrecto");
    }
    EXPECT_FALSE(e.state().operator_);
    EXPECT_FALSE(store->data.count("pin:m2"));

    team.meFails = true;
    EXPECT_THROW(test::runTask(e.operators().operatorLogin(entry("m2", "Javier"), "2468", true)),
                 ApiError);
    ASSERT_TRUE(e.state().operator_) << "the provisional operator stays in the state";
    EXPECT_EQ(e.state().operator_->token, "tok-m2");
    // Neither record is written until the member call has succeeded, so after a restart this
    // half-finished sign-in is gone.
    EXPECT_FALSE(store->data.count("app:operator"));
    EXPECT_FALSE(store->data.count("pin:m2"));
}

TEST_F(OperatorsTest, OfflineSignInUsesThePinRecordOfTheLastOnlineSignIn) {
    Engine& e = started();
    test::runTask(e.operators().operatorLogin(entry("m2", "Javier"), "2468", true));
    test::runTask(e.operators().lock());
    goOffline();

    // The person exists on the server but has no PIN record on this till, so even the right PIN is
    // refused.
    EXPECT_EQ(offlineLogin("m1", "1234"), "unknown") << "never signed in here";
    int remaining = 0;
    EXPECT_EQ(offlineLogin("m2", "1111", &remaining), "wrong");
    // One wrong PIN leaves 4 attempts, so the count starts from 5.
    EXPECT_EQ(remaining, 4);
    EXPECT_FALSE(e.state().operator_);
    EXPECT_EQ(offlineLogin("m2", "2468"), "ok");
    // The name and the limit of 10 come from the PIN record. Token and expiry stay empty because
    // no server issued them.
    const OperatorRecord expected{"m2", "Javier", 10, false, std::nullopt, std::nullopt};
    EXPECT_EQ(e.state().operator_, expected);
    EXPECT_EQ(stored("app:operator").get<OperatorRecord>(), expected);
    // The successful sign-in sets the earlier failure back to 0, so single mistakes do not add up
    // over time.
    EXPECT_EQ(stored("pin:m2")["failures"], 0);

    // 30 days after the online sign-in the record no longer opens the till.
    test::runTask(e.operators().lock());
    // Exactly 30 days is already too late: the record was saved on 10 March at 09:00, and at the
    // same hour on 9 April even the right PIN is refused.
    now = kNow.addDays(30);
    EXPECT_EQ(offlineLogin("m2", "2468"), "expired");
    const auto options = test::runTask(e.operators().operatorOptions());
    EXPECT_FALSE(options.online);
    // The offline list is built from PIN records, and one that has expired is left out, so the
    // screen does not offer a person who could not sign in.
    EXPECT_TRUE(options.operators.empty());
}

TEST_F(OperatorsTest, AnOnlineSignInReplacesSaltAndKeyAndClearsFailures) {
    Engine& e = started();
    test::runTask(e.operators().operatorLogin(entry("m2", "Javier"), "2468", true));
    const PinRecord first = stored("pin:m2").get<PinRecord>();
    goOffline();
    test::runTask(e.operators().lock());
    // Two wrong PINs raise the stored count to 2, which gives the online sign-in below something
    // to clear.
    offlineLogin("m2", "0000");
    offlineLogin("m2", "0000");
    ASSERT_EQ(stored("pin:m2")["failures"], 2);

    Config config = e.state().config;
    config.backend_url = http.baseUrl().toStdString();
    test::runTask(e.saveConfig(config));
    // The PIN changes on the server alone. The till still holds the record for 2468 until the next
    // online sign-in writes a new one.
    team.members["m2"].pin = "8080";
    now = kNow.addDays(3);
    test::runTask(e.operators().operatorLogin(entry("m2", "Javier"), "8080", true));
    const PinRecord second = stored("pin:m2").get<PinRecord>();
    // A new salt is required and not just a new key, so the record must be made afresh and not
    // updated in place.
    EXPECT_NE(second.salt, first.salt);
    EXPECT_NE(second.hash, first.hash);
    EXPECT_EQ(second.failures, 0);
    EXPECT_EQ(second.saved_at, isoText(now));

    goOffline();
    test::runTask(e.operators().lock());
    EXPECT_EQ(offlineLogin("m2", "2468"), "wrong") << "the old PIN no longer works";
    EXPECT_EQ(offlineLogin("m2", "8080"), "ok");
}

// The online list also tidies the store: a person removed on the server must not be able to go on
// signing in offline.
TEST_F(OperatorsTest, TheListOnlineDropsPinRecordsOfPeopleTheServerNoLongerLists) {
    Engine& e = started();
    test::runTask(e.operators().operatorLogin(entry("m1", "Lucía"), "1234", true));
    test::runTask(e.operators().operatorLogin(entry("m2", "Javier"), "2468", true));
    team.members.erase("m2");

    const auto online = test::runTask(e.operators().operatorOptions());
    EXPECT_TRUE(online.online);
    ASSERT_EQ(online.operators.size(), 1u);
    EXPECT_TRUE(store->data.count("pin:m1"));
    EXPECT_FALSE(store->data.count("pin:m2"));

    goOffline();
    const auto offline = test::runTask(e.operators().operatorOptions());
    EXPECT_FALSE(offline.online);
    ASSERT_EQ(offline.operators.size(), 1u);
    // Name and limit come from the PIN record of m1, since the server cannot be asked here.
    EXPECT_EQ(offline.operators[0], (OperatorEntry{"m1", "Lucía", 50}));
}

// Falling back to the PIN records is meant for a missing connection. A server that answers with
// status 500 is reachable, so the error must come through instead of an offline list.
TEST_F(OperatorsTest, TheListFailsOnServerErrorsOtherThanNoConnection) {
    http.setHandler([](const FakeRequest&) {
        FakeResponse response;
        response.status = 500;
        response.body = R"({"message":"Fallo interno"})";
        return response;
    });
    Engine& e = started();
    EXPECT_THROW(test::runTask(e.operators().operatorOptions()), ApiError);
}

// The account as operator has neither token nor expiry, just like a person signed in offline. The
// engine must still tell them apart, because the offline person counts as expired once the server
// is back and the account does not.
TEST_F(OperatorsTest, TheAccountItselfNeverExpiresAndIsNeverLockedAutomatically) {
    Engine& e = started();
    const OperatorRecord op = test::runTask(e.operators().continueAsAccount());
    const OperatorRecord expected{"m0", "caja@tienda.es", 5, true, std::nullopt, std::nullopt};
    EXPECT_EQ(op, expected);
    EXPECT_EQ(stored("app:operator").get<OperatorRecord>(), expected);
    test::runTask(e.operators().operatorOptions());  // online now
    ASSERT_TRUE(e.state().online);
    // Two years on, with the till online and no charge running, nothing but the kind of operator
    // can hold back the lock.
    now = kNow.addYears(2);
    EXPECT_FALSE(e.operators().operatorExpired());
    EXPECT_FALSE(test::runTask(e.operators().lockIfExpired()));
    EXPECT_TRUE(e.state().operator_);
    EXPECT_FALSE(http.lastTo("/vendor/equipo/operadores").has("x-quelvo-operador"))
        << "the account sends no operator header";
}

// Takes the conditions for the automatic lock one at a time: an expired token, no charge running
// and a live connection. A lock happens just when the three hold together.
TEST_F(OperatorsTest, AutomaticLockTakesOnlyExpiredOperatorsWhileOnlineAndIdle) {
    Engine& e = started();
    test::runTask(e.operators().operatorLogin(entry("m2", "Javier"), "2468", true));
    ASSERT_TRUE(e.state().online);

    // The token ends at 17:00:00. One second earlier it is still valid, and at exactly 17:00:00 it
    // counts as expired.
    now = QDateTime(QDate(2024, 3, 10), QTime(16, 59, 59), QTimeZone::utc());
    EXPECT_FALSE(test::runTask(e.operators().lockIfExpired())) << "token still valid";
    now = QDateTime(QDate(2024, 3, 10), QTime(17, 0), QTimeZone::utc());
    e.patch([](EngineState& s) { s.charging = true; });
    EXPECT_FALSE(test::runTask(e.operators().lockIfExpired())) << "never in the middle of a charge";
    test::runTask(e.operators().lock());
    EXPECT_TRUE(e.state().operator_) << "a plain lock waits for the charge too";
    e.patch([](EngineState& s) { s.charging = false; });
    // Sets the mark directly instead of dropping the connection, so the server address stays as it
    // was and this one condition changes alone.
    e.patch([](EngineState& s) { s.online = false; });
    EXPECT_FALSE(test::runTask(e.operators().lockIfExpired()))
        << "offline the operator keeps working";
    e.patch([](EngineState& s) { s.online = true; });
    EXPECT_TRUE(test::runTask(e.operators().lockIfExpired()));
    EXPECT_FALSE(e.state().operator_);
    // The stored operator has to go as well, otherwise the next start would open the till for the
    // expired person.
    EXPECT_FALSE(store->data.count("app:operator"));
    EXPECT_EQ(screenFor(e.state()), Screen::Lock);
}

TEST_F(OperatorsTest, AnOfflineOperatorIsLockedOnceTheConnectionIsBack) {
    Engine& e = started();
    test::runTask(e.operators().operatorLogin(entry("m2", "Javier"), "2468", true));
    goOffline();
    test::runTask(e.operators().lock());
    // Changing the address does not make a call. This request fails to connect and so turns the
    // online mark off, which the checks below depend on.
    const auto options = test::runTask(e.operators().operatorOptions());  // as the lock screen does
    ASSERT_FALSE(options.online);
    ASSERT_EQ(offlineLogin("m2", "2468"), "ok");
    // There is no token, so the operator counts as expired from the moment of signing in, with no
    // need to move the clock. Being offline is what keeps the lock away.
    EXPECT_TRUE(e.operators().operatorExpired());
    EXPECT_FALSE(test::runTask(e.operators().lockIfExpired()))
        << "offline the operator keeps selling";
    EXPECT_TRUE(e.state().operator_);

    // Online work in the operator's name is refused and locks, even in a charge.
    e.patch([](EngineState& s) { s.charging = true; });
    try {
        // Stricter than the automatic lock: it throws the code pin_again and removes the operator
        // although a charge is running and the till is offline.
        test::runTask(e.operators().requireCurrentOperator());
        ADD_FAILURE() << "online work went ahead with an expired operator";
    } catch (const CodeError& error) {
        EXPECT_EQ(error.code(), "pin_again");
    }
    EXPECT_FALSE(e.state().operator_);
    e.patch([](EngineState& s) { s.charging = false; });

    // Signed in offline again; the connection comes back: the automatic lock takes it.
    ASSERT_EQ(offlineLogin("m2", "2468"), "ok");
    Config config = e.state().config;
    config.backend_url = http.baseUrl().toStdString();
    test::runTask(e.saveConfig(config));
    // The saved address alone does not bring the till back online; this successful call does, and
    // then the lock applies.
    test::runTask(e.operators().operatorOptions());
    ASSERT_TRUE(e.state().online);
    EXPECT_TRUE(test::runTask(e.operators().lockIfExpired()));
    EXPECT_FALSE(e.state().operator_);
}

TEST_F(OperatorsTest, AutoLockTestsAtOnceWhenCreated) {
    // The token ran out at 08:00 and the clock stands at 09:00, so the operator is expired from
    // the start.
    put("app:operator",
        Json(OperatorRecord{"m2", "Javier", 10, false, "tok-m2", "2024-03-10T08:00:00.000Z"}));
    Engine& e = started();
    e.patch([](EngineState& s) { s.online = true; });
    // Created after the online mark is set, and neither the clock nor the state is touched
    // afterwards, so it is its own first test that locks. The wait lets the removal finish in the
    // event loop.
    AutoLock autoLock(e.operators());
    EXPECT_TRUE(test::waitUntil([&] { return !e.state().operator_; }));
}

// An online authorisation yields a token from the server; an offline one yields the id of the
// person whose PIN record confirmed it. One of the two is filled and the other stays empty.
TEST_F(OperatorsTest, DiscountAuthorisationOnlineAndOffline) {
    Engine& e = started();
    const auto online = test::runTask(e.operators().authorizeDiscount("m1", "1234", 25, true));
    EXPECT_EQ(online.token, "disc-m1");
    EXPECT_EQ(online.offline_by, std::nullopt);
    EXPECT_EQ(online.name, "Lucía");
    EXPECT_EQ(Json::parse(http.lastTo("/vendor/equipo/autorizar-descuento").body.toStdString()),
              (Json{{"member_id", "m1"},
                    {"pin", "1234"},
                    {"register_id", "r1"},
                    {"discount_percent", 25}}));
    // The PIN is right, but m2 may give 10 percent at most, so the server refuses 25 and its error
    // is passed on.
    EXPECT_THROW(test::runTask(e.operators().authorizeDiscount("m2", "2468", 25, true)), ApiError);

    // These two sign-ins leave the PIN records that the offline part needs. The second replaces
    // the first person as operator, yet m1 can still authorise afterwards.
    test::runTask(e.operators().operatorLogin(entry("m1", "Lucía"), "1234", true));
    test::runTask(e.operators().operatorLogin(entry("m2", "Javier"), "2468", true));
    goOffline();

    // The limit of 50 in the record of m1 covers 25 percent, so no server is needed.
    const auto offline = test::runTask(e.operators().authorizeDiscount("m1", "1234", 25, false));
    EXPECT_EQ(offline.token, std::nullopt);
    EXPECT_EQ(offline.offline_by, "m1");
    EXPECT_EQ(offline.name, "Lucía");

    struct Case {
        std::string member, pin;
        double percent;
        std::string reason;
    };
    // The first case passes the PIN check and fails on 10.5 against 10, the second fails on the
    // PIN, and the third has no record on this till. The reasons differ so that the screen can
    // tell them apart.
    const Case refused[] = {
        {"m2", "2468", 10.5, "discount_limit"},  // the right PIN, a limit of 10 %
        {"m1", "9999", 25, "wrong"},
        {"m9", "1234", 5, "unknown"},
    };
    for (const auto& c : refused) {
        try {
            test::runTask(e.operators().authorizeDiscount(c.member, c.pin, c.percent, false));
            ADD_FAILURE() << c.member << " authorised " << c.percent;
        } catch (const PinRefusedError& error) {
            EXPECT_EQ(error.refusal().reason, c.reason) << c.member;
            // The exception text equals the reason code, so callers that handle it as a general
            // exception still get the code.
            EXPECT_EQ(std::string(error.what()), c.reason);
        }
    }
    // Exactly 10 is allowed, so the limit itself belongs to the permitted range. The refusal for
    // 10.5 percent just before does not stand in the way of this attempt.
    EXPECT_EQ(test::runTask(e.operators().authorizeDiscount("m2", "2468", 10, false)).offline_by,
              "m2")
        << "up to the limit";
}

}  // namespace
