// Local PIN records: derivation, saving, listing and the PIN check with its
// failure count, lock and expiry, against an in-memory store and a clock the
// tests move by hand.

#include <gtest/gtest.h>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <map>
#include <regex>

#include "operators/pin_records.h"
#include "run_task.h"

namespace {

// An in-memory store whose every call yields to the event loop once, as a real
// store does while its worker runs, so that operations started together really
// interleave unless something serialises them.
class YieldingStore : public Store {
public:
    QCoro::Task<std::optional<std::string>> get(std::string key) override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        const auto it = m_values.find(key);
        if (it == m_values.end()) co_return std::nullopt;
        // A copy made here: QCoro 0.8's co_return of an lvalue of another type
        // than the task's moves from it, which would empty the stored value.
        std::optional<std::string> value = it->second;
        co_return value;
    }

    QCoro::Task<std::vector<KvPair>> list(std::string prefix) override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        std::vector<KvPair> rows;
        for (auto it = m_values.lower_bound(prefix);
             it != m_values.end() && it->first.starts_with(prefix); ++it) {
            rows.emplace_back(it->first, it->second);
        }
        co_return rows;
    }

    QCoro::Task<void> write(std::vector<KvRecord> records) override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        ++writes;
        for (auto& record : records) {
            if (record.value) {
                m_values[record.key] = *record.value;
            } else {
                m_values.erase(record.key);
            }
        }
    }

    // Direct access for arranging and inspecting a test.
    std::map<std::string, std::string>& values() { return m_values; }
    int writes = 0;

private:
    std::map<std::string, std::string> m_values;
};

const QDateTime kStart = QDateTime(QDate(2024, 3, 10), QTime(9, 0), QTimeZone::utc());

QCoro::Task<std::string> deriveThenMark(bool* done) {
    auto hex =
        co_await pins::deriveKey("4321", "000102030405060708090a0b0c0d0e0f", pins::kIterations);
    *done = true;
    co_return hex;
}

QCoro::Task<void> checkInto(Store& store, std::string memberId, std::string pin, Clock clock,
                            PinRefusal* out) {
    try {
        co_await pins::checkPin(store, std::move(memberId), std::move(pin), std::move(clock));
        *out = PinRefusal{"ok", std::nullopt, 0};
    } catch (const PinRefusedError& error) {
        *out = error.refusal();
    }
}

// Starts every check at once (a task runs until its first wait), then awaits them.
QCoro::Task<void> checkBurst(Store& store, std::vector<std::string> pinsTyped, Clock clock,
                             std::vector<PinRefusal>* outcomes, bool* queued) {
    outcomes->resize(pinsTyped.size());
    std::vector<QCoro::Task<void>> running;
    for (size_t i = 0; i < pinsTyped.size(); ++i) {
        running.push_back(checkInto(store, "m-1", pinsTyped[i], clock, &(*outcomes)[i]));
    }
    *queued = store.pinQueue().busy();
    for (auto& task : running) co_await std::move(task);
}

QCoro::Task<void> checkAndDeleteTogether(Store& store, Clock clock, PinRefusal* outcome) {
    auto checking = checkInto(store, "m-1", "0000", std::move(clock), outcome);
    auto deleting = pins::deletePinRecords(store, {"m-1"});
    co_await std::move(checking);
    co_await std::move(deleting);
}

struct PinFixture : ::testing::Test {
    YieldingStore store;
    QDateTime now = kStart;
    Clock clock() {
        return [this] { return now; };
    }

    // A record as an online sign-in writes it, with a small iteration count
    // (the check must honour the record's own count) to keep the tests quick.
    void putRecord(const std::string& memberId, const std::string& name, const std::string& pin,
                   const QDateTime& savedAt, double maxDiscount = 0, int iterations = 1000) {
        PinRecord record;
        record.member_id = memberId;
        record.name = name;
        record.max_discount = maxDiscount;
        record.salt = pins::newSalt();
        record.iterations = iterations;
        record.hash = pins::deriveKeyBlocking(pin, record.salt, iterations);
        record.saved_at = isoText(savedAt);
        store.values()[pins::recordKey(memberId)] = Json(record).dump();
    }

    PinRecord stored(const std::string& memberId) {
        return Json::parse(store.values().at(pins::recordKey(memberId))).get<PinRecord>();
    }

    // The refusal of a check, or a refusal with reason "ok" when it passed.
    PinRefusal check(const std::string& memberId, const std::string& pin) {
        try {
            test::runTask(pins::checkPin(store, memberId, pin, clock()));
            return PinRefusal{"ok", std::nullopt, 0};
        } catch (const PinRefusedError& error) {
            EXPECT_EQ(error.what(), error.refusal().reason);
            return error.refusal();
        }
    }
};

TEST(PinRecordJson, KeepsItsStoredTextAndReadsDamagedFieldsAsUnusable) {
    PinRecord record;
    record.member_id = "m-1";
    record.name = "Ana";
    record.max_discount = 15;
    record.manager = true;
    record.salt = std::string(32, 'a');
    record.hash = std::string(64, 'b');
    record.iterations = 1000;
    record.saved_at = "2024-07-01T12:00:00.000Z";
    record.failures = 2;
    const std::string text =
        R"({"member_id":"m-1","name":"Ana","max_discount":15.0,"manager":true,)"
        R"("salt":")" +
        record.salt + R"(","hash":")" + record.hash +
        R"(","iterations":1000,"saved_at":"2024-07-01T12:00:00.000Z",)"
        R"("failures":2,"locked_until":null})";
    EXPECT_EQ(Json(record).dump(), text);
    EXPECT_EQ(Json::parse(text).get<PinRecord>(), record);
    record.locked_until = "2024-07-01T12:15:00.000Z";
    std::string locked = text;
    locked.replace(locked.rfind("null"), 4, R"("2024-07-01T12:15:00.000Z")");
    EXPECT_EQ(Json(record).dump(), locked);
    EXPECT_EQ(Json(record).get<PinRecord>(), record);

    // A value of another type reads as missing; a missing count reads as 0, which
    // no check accepts, rather than as the count of a new record.
    const auto damaged =
        Json::parse(R"({"member_id":7,"name":null,"max_discount":"50","manager":1,)"
                    R"("iterations":"1000","failures":"3","locked_until":5})")
            .get<PinRecord>();
    PinRecord empty;
    empty.iterations = 0;
    EXPECT_EQ(damaged, empty);
    EXPECT_EQ(Json::parse("{}").get<PinRecord>().iterations, 0);
}

TEST(PinDerivation, MatchesKnownAnswers) {
    struct Case {
        std::string pin, salt;
        int iterations;
        std::string key;
    };
    // Computed independently with Python's hashlib.pbkdf2_hmac("sha256", ...).
    const Case cases[] = {
        {"1234", "000102030405060708090a0b0c0d0e0f", 210000,
         "942eed8586f04aa8cc4b14537eb02bb601b671749b6f95c07a2d2261f83e75a7"},
        {"ñ7", "ffeeddccbbaa99887766554433221100", 3,
         "036ba37e7e2191032cf91339829c677b9158ec7ace54ac7a19af1f7a3ec4a68b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pins::deriveKeyBlocking(c.pin, c.salt, c.iterations), c.key) << c.pin;
        EXPECT_EQ(test::runTask(pins::deriveKey(c.pin, c.salt, c.iterations)), c.key) << c.pin;
    }
    EXPECT_THROW(test::runTask(pins::deriveKey("1234", "xyz", 10)), std::invalid_argument);
    EXPECT_THROW(test::runTask(pins::deriveKey("1234", "00ff", 0)), std::invalid_argument);
}

TEST(PinDerivation, RunsOffTheMainThreadWhileTheLoopKeepsTurning) {
    // Every timer tick before the derivation ends proves the main thread was
    // free; a derivation on the main thread would finish before the first one.
    int ticksBefore = 0;
    bool done = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!done) ++ticksBefore;
    });
    ticker.start(1);
    const auto key = test::runTask(deriveThenMark(&done));
    EXPECT_EQ(key.size(), 64u);
    EXPECT_GT(ticksBefore, 0);
}

TEST_F(PinFixture, SavingWritesASaltedKeyAndNeverThePin) {
    const PinHolder holder{"m-7", "Lucía", 15, true};
    const auto first = test::runTask(pins::savePinRecord(store, holder, "98765", clock()));
    const std::string text = store.values().at("pin:m-7");
    EXPECT_EQ(text.find("98765"), std::string::npos);

    const Json json = Json::parse(text);
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"member_id", "name", "max_discount", "manager",
                                              "salt", "hash", "iterations", "saved_at", "failures",
                                              "locked_until"}));
    EXPECT_TRUE(std::regex_match(first.salt, std::regex("[0-9a-f]{32}")));
    EXPECT_TRUE(std::regex_match(first.hash, std::regex("[0-9a-f]{64}")));
    EXPECT_EQ(json["iterations"], 210000);
    EXPECT_EQ(json["saved_at"], "2024-03-10T09:00:00.000Z");
    EXPECT_EQ(json["failures"], 0);
    EXPECT_TRUE(json["locked_until"].is_null());
    EXPECT_EQ(json["name"], "Lucía");
    EXPECT_EQ(json["max_discount"], 15);
    EXPECT_EQ(json["manager"], true);
    EXPECT_EQ(first.hash, pins::deriveKeyBlocking("98765", first.salt, 210000));
}

TEST_F(PinFixture, OnlineSignInReplacesSaltAndKeyAndClearsFailuresAndLock) {
    putRecord("m-1", "Ana", "1111", kStart - std::chrono::hours(48));
    for (int i = 0; i < 5; ++i) check("m-1", "0000");
    ASSERT_TRUE(stored("m-1").locked_until.has_value());
    const auto before = stored("m-1");

    now = kStart.addSecs(60);
    const PinHolder ana{"m-1", "Ana", 0, false};
    test::runTask(pins::savePinRecord(store, ana, "2222", clock()));
    const auto after = stored("m-1");
    EXPECT_NE(after.salt, before.salt);
    EXPECT_NE(after.hash, before.hash);
    EXPECT_EQ(after.failures, 0);
    EXPECT_FALSE(after.locked_until.has_value());
    EXPECT_EQ(after.saved_at, isoText(now));
    EXPECT_EQ(check("m-1", "1111").reason, "wrong");
    EXPECT_EQ(check("m-1", "2222").reason, "ok");
}

TEST_F(PinFixture, FiveWrongPinsLockForFifteenMinutesThenFiveMoreAttempts) {
    putRecord("m-1", "Ana", "1111", kStart);
    for (int remaining = 4; remaining >= 1; --remaining) {
        const auto refusal = check("m-1", "9999");
        EXPECT_EQ(refusal.reason, "wrong");
        EXPECT_EQ(refusal.remaining, remaining);
        EXPECT_EQ(stored("m-1").failures, 5 - remaining);
    }
    const auto lock = check("m-1", "9999");
    EXPECT_EQ(lock.reason, "locked");
    ASSERT_TRUE(lock.until.has_value());
    EXPECT_EQ(*lock.until, "2024-03-10T09:15:00.000Z");
    EXPECT_EQ(stored("m-1").failures, 0);
    EXPECT_EQ(stored("m-1").locked_until, lock.until);

    // The right PIN during the lock is refused too, up to its last second.
    now = kStart.addSecs(15 * 60 - 1);
    const auto stillLocked = check("m-1", "1111");
    EXPECT_EQ(stillLocked.reason, "locked");
    EXPECT_EQ(stillLocked.until, lock.until);

    // Once it ends the count starts again from zero.
    now = kStart.addSecs(15 * 60);
    const auto again = check("m-1", "9999");
    EXPECT_EQ(again.reason, "wrong");
    EXPECT_EQ(again.remaining, 4);
    EXPECT_FALSE(stored("m-1").locked_until.has_value());
    EXPECT_EQ(check("m-1", "1111").reason, "ok");
    EXPECT_EQ(stored("m-1").failures, 0);
}

TEST_F(PinFixture, RightPinAfterAnEndedLockClearsIt) {
    putRecord("m-1", "Ana", "1111", kStart);
    for (int i = 0; i < 5; ++i) check("m-1", "9999");
    now = kStart.addSecs(16 * 60);
    const int writesBefore = store.writes;
    EXPECT_EQ(check("m-1", "1111").reason, "ok");
    EXPECT_FALSE(stored("m-1").locked_until.has_value());
    EXPECT_EQ(store.writes, writesBefore + 1);
    // Nothing to clear: a right PIN writes nothing.
    EXPECT_EQ(check("m-1", "1111").reason, "ok");
    EXPECT_EQ(store.writes, writesBefore + 1);
}

TEST_F(PinFixture, RecordsExpireThirtyDaysAfterTheirSignIn) {
    putRecord("old", "Olga", "1111", kStart.addDays(-30));
    putRecord("young", "Yago", "1111", kStart.addDays(-30).addSecs(1));
    EXPECT_EQ(check("old", "1111").reason, "expired");
    EXPECT_EQ(check("young", "1111").reason, "ok");
    EXPECT_EQ(check("nobody", "1111").reason, "unknown");

    const auto listed = test::runTask(pins::listPinRecords(store, clock()));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].member_id, "young");
}

TEST_F(PinFixture, UnreadableRecordsCountAsUnknown) {
    store.values()["pin:broken"] = "{not json";
    putRecord("nosalt", "Nadia", "1111", kStart);
    auto json = Json::parse(store.values()["pin:nosalt"]);
    json["salt"] = "zz";
    store.values()["pin:nosalt"] = json.dump();
    EXPECT_EQ(check("broken", "1111").reason, "unknown");
    EXPECT_EQ(check("nosalt", "1111").reason, "unknown");
    EXPECT_TRUE(test::runTask(pins::listPinRecords(store, clock())).empty());
}

TEST_F(PinFixture, FailureCountSurvivesARestart) {
    putRecord("m-1", "Ana", "1111", kStart);
    check("m-1", "0000");
    check("m-1", "0000");
    // A new store object over the same saved data, as after a restart.
    YieldingStore restarted;
    restarted.values() = store.values();
    try {
        test::runTask(pins::checkPin(restarted, "m-1", "0000", clock()));
        ADD_FAILURE() << "a wrong PIN passed";
    } catch (const PinRefusedError& error) {
        EXPECT_EQ(error.refusal().reason, "wrong");
        EXPECT_EQ(error.refusal().remaining, 2);
    }
}

TEST_F(PinFixture, ChecksStartedTogetherCannotBypassTheCount) {
    putRecord("m-1", "Ana", "1111", kStart);
    // Six checks typed in a burst, the last one with the right PIN: each one
    // must see the count the previous one wrote.
    std::vector<PinRefusal> outcomes;
    bool queued = false;
    test::runTask(checkBurst(store, {"0000", "0000", "0000", "0000", "0000", "1111"}, clock(),
                             &outcomes, &queued));
    EXPECT_TRUE(queued);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(outcomes[i].reason, "wrong") << i;
        EXPECT_EQ(outcomes[i].remaining, 4 - i) << i;
    }
    EXPECT_EQ(outcomes[4].reason, "locked");
    EXPECT_EQ(outcomes[5].reason, "locked");
}

TEST_F(PinFixture, ListingIsSortedByNameForTheLocale) {
    for (const auto& [id, name] :
         std::vector<std::pair<std::string, std::string>>{{"1", "Zoe"},
                                                          {"2", "Émile"},
                                                          {"3", "beatriz"},
                                                          {"4", "Álvaro"},
                                                          {"5", "Ana"},
                                                          {"6", "Ñoño"},
                                                          {"7", "Nuria"}}) {
        putRecord(id, name, "1", kStart, 0, 1);
    }
    const auto listed = test::runTask(
        pins::listPinRecords(store, clock(), QLocale(QLocale::Spanish, QLocale::Spain)));
    std::vector<std::string> names;
    for (const auto& record : listed) names.push_back(record.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Álvaro", "Ana", "beatriz", "Émile", "Nuria", "Ñoño",
                                               "Zoe"}));
}

TEST_F(PinFixture, DeletingRecordsWaitsForARunningCheck) {
    putRecord("m-1", "Ana", "1111", kStart);
    putRecord("m-2", "Bea", "2222", kStart);
    PinRefusal outcome;
    test::runTask(checkAndDeleteTogether(store, clock(), &outcome));
    // The check's write of its count came first; the delete was not undone by it.
    EXPECT_EQ(outcome.reason, "wrong");
    EXPECT_EQ(store.values().count("pin:m-1"), 0u);
    EXPECT_EQ(store.values().count("pin:m-2"), 1u);
}

}  // namespace
