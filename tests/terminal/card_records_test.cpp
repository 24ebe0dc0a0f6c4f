// The attempt and prepaid records of card terminal charges, and the pay
// dialog's decision about the card part.

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "base/errors.h"
#include "run_task.h"
#include "terminal/card_records.h"

using terminal::PayDecision;
using terminal::CardRecord;

namespace {

// A store kept in a map, whose next write can be made to fail.
class MapStore final : public Store {
public:
    std::map<std::string, std::string> values;
    // One-shot switch: `write` clears it before throwing, so the write after the failed one goes
    // through.
    bool failNextWrite = false;
    // Counts the batches that succeeded, not the records in them, which lets a test see that two
    // changes travelled in one write.
    int writes = 0;

    QCoro::Task<std::optional<std::string>> get(std::string key) override {
        const auto it = values.find(key);
        if (it == values.end()) co_return std::nullopt;
        // A copy of exactly the returned type: QCoro 0.8 moves from an lvalue
        // of any other type given to co_return (it->second would be emptied).
        std::optional<std::string> value = it->second;
        co_return value;
    }
    QCoro::Task<std::vector<KvPair>> list(std::string prefix) override {
        std::vector<KvPair> found;
        // The map is sorted, so matches come out in key order; `rfind(prefix, 0) == 0` tests for a
        // leading prefix without searching further into the key.
        for (const auto& [key, value] : values) {
            if (key.rfind(prefix, 0) == 0) found.emplace_back(key, value);
        }
        co_return found;
    }
    QCoro::Task<void> write(std::vector<KvRecord> records) override {
        // Throws before touching `values`, so a failed batch leaves nothing half written. As this
        // is a coroutine, the exception reaches the caller through `co_await`, not from the plain
        // call.
        if (failNextWrite) {
            failNextWrite = false;
            throw std::runtime_error("disk full");
        }
        ++writes;
        for (const auto& record : records) {
            if (record.value) {
                values[record.key] = *record.value;
            } else {
                // A record without a value is a deletion; erasing an absent key does nothing.
                values.erase(record.key);
            }
        }
        co_return;
    }

    std::optional<CardRecord> record(const char* key) const {
        const auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return terminal::cardRecordFromJson(Json::parse(it->second));
    }
};

const std::string kT1 = "2025-03-01T10:15:30.123Z";
const std::string kT2 = "2025-03-01T10:16:02.004Z";

}  // namespace

TEST(CardRecords, AttemptIsStoredAndNeverOverwritten) {
    MapStore store;
    const auto stored = test::runTask(terminal::storeAttempt(&store, 2500, "eur", kT1));
    const CardRecord first{2500, "eur", kT1};
    EXPECT_EQ(stored, first);
    // Compares the exact stored text, so a renamed field or a changed key order fails here even if
    // reading back still works.
    EXPECT_EQ(store.values.at(terminal::kAttemptKey),
              R"({"cents":2500,"currency":"eur","at":")" + kT1 + "\"}");

    try {
        test::runTask(terminal::storeAttempt(&store, 900, "eur", kT2));
        ADD_FAILURE() << "a second attempt was accepted";
    } catch (const CodeError& e) {
        EXPECT_EQ(e.code(), "tpe_attempt");
    }
    // The refused call must not have touched the record: it still holds 2500 at kT1, not 900 at
    // kT2.
    EXPECT_EQ(store.record(terminal::kAttemptKey), first);

    // Cents 0 clears it, and then a new attempt may be stored.
    EXPECT_EQ(test::runTask(terminal::storeAttempt(&store, 0, "eur", kT2)), std::nullopt);
    EXPECT_FALSE(store.values.count(terminal::kAttemptKey));
    test::runTask(terminal::storeAttempt(&store, 900, "", kT2));
    EXPECT_EQ(store.record(terminal::kAttemptKey), (CardRecord{900, "", kT2}));
}

TEST(CardRecords, ResolvingPaidTurnsTheAttemptIntoPrepaidInOneWrite) {
    MapStore store;
    const CardRecord held = *test::runTask(terminal::storeAttempt(&store, 2500, "eur", kT1));
    // An older prepaid record is already there, so the checks below also show that resolving
    // replaces it: 100 becomes 2500, with the moment of the answer.
    store.values[terminal::kPrepaidKey] = R"({"cents":100,"currency":"eur","at":"old"})";
    // Storing the attempt already counted as a write, hence the baseline. One further write must
    // both remove the attempt and store the prepaid; with two, a failure in between could leave
    // both records or neither.
    const int writesBefore = store.writes;

    const auto resolution = test::runTask(terminal::resolveStoredAttempt(&store, held, true, kT2));
    EXPECT_TRUE(resolution.acted);
    EXPECT_EQ(resolution.prepaid, (CardRecord{2500, "eur", kT2}));
    EXPECT_EQ(store.writes, writesBefore + 1);
    EXPECT_FALSE(store.values.count(terminal::kAttemptKey));
    EXPECT_EQ(store.record(terminal::kPrepaidKey), (CardRecord{2500, "eur", kT2}));

    // Answered a second time (the banner after the dialog): nothing changes.
    const auto again = test::runTask(terminal::resolveStoredAttempt(&store, held, true, kT2));
    EXPECT_FALSE(again.acted);
    EXPECT_EQ(store.writes, writesBefore + 1);
}

TEST(CardRecords, ResolutionActsOnlyOnTheSameAttempt) {
    struct Case {
        const char* name;
        CardRecord held;
        bool acted;
    };
    const CardRecord stored{2500, "eur", kT1};
    // The held record must equal the stored one. The second row differs only in its moment, the
    // third only in cents (2400 against 2500), and both must leave the stored attempt alone.
    const Case cases[] = {
        {"same", stored, true},
        {"other moment", CardRecord{2500, "eur", kT2}, false},
        {"other amount", CardRecord{2400, "eur", kT1}, false},
    };
    for (const auto& c : cases) {
        MapStore store;
        store.values[terminal::kAttemptKey] = terminal::toJson(stored).dump();
        const auto resolution =
            test::runTask(terminal::resolveStoredAttempt(&store, c.held, false, kT2));
        EXPECT_EQ(resolution.acted, c.acted) << c.name;
        EXPECT_EQ(store.values.count(terminal::kAttemptKey), c.acted ? 0u : 1u) << c.name;
        EXPECT_FALSE(store.values.count(terminal::kPrepaidKey)) << "not paid writes no prepaid";
    }
}

TEST(CardRecords, FailedWriteLeavesTheAttemptStored) {
    MapStore store;
    const CardRecord held = *test::runTask(terminal::storeAttempt(&store, 2500, "eur", kT1));
    store.failNextWrite = true;
    EXPECT_THROW(test::runTask(terminal::resolveStoredAttempt(&store, held, true, kT2)),
                 std::runtime_error);
    EXPECT_EQ(store.record(terminal::kAttemptKey), held);
    EXPECT_FALSE(store.values.count(terminal::kPrepaidKey));
    // The section is free again after the failure.
    EXPECT_TRUE(test::runTask(terminal::resolveStoredAttempt(&store, held, true, kT2)).acted);
}

TEST(CardRecords, PrepaidIsWrittenAndCleared) {
    MapStore store;
    EXPECT_EQ(test::runTask(terminal::storePrepaid(&store, 1250, "dzd", kT1)),
              (CardRecord{1250, "dzd", kT1}));
    EXPECT_EQ(store.record(terminal::kPrepaidKey), (CardRecord{1250, "dzd", kT1}));
    // No amount means clear: nullopt removes the record, and the currency passed along plays no
    // part in the result.
    EXPECT_EQ(test::runTask(terminal::storePrepaid(&store, std::nullopt, "dzd", kT2)),
              std::nullopt);
    EXPECT_FALSE(store.values.count(terminal::kPrepaidKey));
}

TEST(CardRecords, OnlyNullIsNoRecordAndAnUnreadableAmountIsUnknown) {
    EXPECT_EQ(terminal::cardRecordFromJson(Json(nullptr)), std::nullopt);
    // None of these gives a usable amount: missing, zero, text, negative, fractional, or not an
    // object at all. They must still yield a record, because nullopt would look as if there were
    // nothing to answer.
    for (const char* text : {"{}", R"({"cents":0,"currency":"eur","at":"x"})", R"({"cents":"12"})",
                             R"({"cents":-5})", R"({"cents":12.5})", "[1]", "3"}) {
        const auto record = terminal::cardRecordFromJson(Json::parse(text));
        ASSERT_TRUE(record.has_value()) << text << " is still a record to answer";
        EXPECT_FALSE(record->amountKnown()) << text;
    }
    // The largest unsigned 64-bit value, beyond a signed 64-bit integer; it must read as 0 cents
    // and not as a wrapped negative number.
    EXPECT_EQ(terminal::cardRecordFromJson(Json::parse(R"({"cents":18446744073709551615})")),
              (terminal::CardRecord{0, "", ""}))
        << "a whole number no amount can be";
}

TEST(CardRecords, KeepTheirStoredTextAndReadDamagedTextsAsEmpty) {
    const terminal::CardRecord record{1250, "eur", "2026-12-14T10:00:00.000Z"};
    const std::string text = R"({"cents":1250,"currency":"eur","at":"2026-12-14T10:00:00.000Z"})";
    EXPECT_EQ(terminal::toJson(record).dump(), text);
    EXPECT_EQ(terminal::cardRecordFromJson(Json::parse(text)), record);
    // The amount survives while a currency or moment of the wrong type falls back to an empty
    // string, the same as when they are missing below.
    EXPECT_EQ(terminal::cardRecordFromJson(Json::parse(R"({"cents":7,"currency":null,"at":5})")),
              (terminal::CardRecord{7, "", ""}));
    EXPECT_EQ(terminal::cardRecordFromJson(Json::parse(R"({"cents":7})")),
              (terminal::CardRecord{7, "", ""}));
}

TEST(PayDecision, FollowsTheConfirmRules) {
    using Kind = PayDecision::Kind;
    struct Case {
        const char* name;
        terminal::PayDecisionInput input;
        PayDecision decision;
    };
    // By their names and outcomes the rows read: attempt open, prepaid cents, terminal on cable,
    // manual, card cents. An open attempt wins even over a prepaid that matches the 2500 asked. A
    // prepaid of 2500 against 2400 is a mismatch, and manual mode does not lift that. Equal
    // amounts charge now and carry 2500 as `bankCents`.
    const Case cases[] = {
        {"attempt open",
         {true, std::nullopt, true, false, 2500},
         {Kind::AttemptOpen, std::nullopt}},
        {"attempt open before anything",
         {true, 2500, false, false, 2500},
         {Kind::AttemptOpen, std::nullopt}},
        {"prepaid differs",
         {false, 2500, true, false, 2400},
         {Kind::PrepaidMismatch, std::nullopt}},
        {"prepaid differs, manual",
         {false, 2500, false, true, 0},
         {Kind::PrepaidMismatch, std::nullopt}},
        {"prepaid pays it", {false, 2500, true, false, 2500}, {Kind::ChargeNow, 2500}},
        {"no terminal on cable",
         {false, std::nullopt, false, false, 2500},
         {Kind::ChargeNow, std::nullopt}},
        {"manual this time",
         {false, std::nullopt, true, true, 2500},
         {Kind::ChargeNow, std::nullopt}},
        {"no card part", {false, std::nullopt, true, false, 0}, {Kind::ChargeNow, std::nullopt}},
        {"to the terminal",
         {false, std::nullopt, true, false, 2500},
         {Kind::TerminalRoute, std::nullopt}},
    };
    for (const auto& c : cases) {
        const PayDecision d = terminal::decidePayment(c.input);
        EXPECT_EQ(d.kind, c.decision.kind) << c.name;
        EXPECT_EQ(d.bankCents, c.decision.bankCents) << c.name;
    }
    // The code `busy` gives way to the message beside it, while a first argument that is already a
    // sentence is kept and the second ignored.
    EXPECT_EQ(terminal::notSentReason("busy", "el datáfono está ocupado con otro cobro"),
              "el datáfono está ocupado con otro cobro");
    EXPECT_EQ(terminal::notSentReason("el datáfono no contesta", "x"), "el datáfono no contesta");
}
