// The pending charge record in the local store: written with the prepaid
// clearing in one write, let go only while it is still the same charge.

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <chrono>
#include <map>
#include <stdexcept>

#include "run_task.h"
#include "selling/pending_store.h"

using namespace selling;
using namespace std::chrono_literals;

namespace {

// A store kept in a map; each write takes a little time (so that operations
// really overlap) and the next one can be made to fail.
class SlowMapStore final : public Store {
public:
    std::map<std::string, std::string> values;
    bool failNextWrite = false;

    QCoro::Task<std::optional<std::string>> get(std::string key) override {
        co_await QCoro::sleepFor(5ms);
        const auto it = values.find(key);
        std::optional<std::string> value;
        if (it != values.end()) value = it->second;
        co_return value;
    }
    QCoro::Task<std::vector<KvPair>> list(std::string prefix) override {
        std::vector<KvPair> found;
        for (const auto& [key, value] : values) {
            if (key.rfind(prefix, 0) == 0) found.emplace_back(key, value);
        }
        co_return found;
    }
    QCoro::Task<void> write(std::vector<KvRecord> records) override {
        co_await QCoro::sleepFor(20ms);
        if (failNextWrite) {
            failNextWrite = false;
            throw std::runtime_error("disk full");
        }
        for (const auto& record : records) {
            if (record.value) {
                values[record.key] = *record.value;
            } else {
                values.erase(record.key);
            }
        }
    }

    std::string pendingKey() const {
        const auto it = values.find(kPendingChargeKey);
        return it == values.end() ? std::string() : Json::parse(it->second).value("key", "");
    }
};

PendingCharge charge(const std::string& key, std::optional<Cents> bankCents = std::nullopt) {
    PendingCharge pending;
    pending.key = key;
    pending.session_id = "ses-1";
    pending.request.session_id = "ses-1";
    pending.request.idempotency_key = key;
    pending.bank_cents = bankCents;
    pending.request_currency = "EUR";
    return pending;
}

const std::string kPrepaid = R"({"cents":600,"currency":"EUR","at":"2025-05-02T10:00:00.000Z"})";

// Starts recording `next` and then letting `older` go; the release queues
// behind the recording.
QCoro::Task<bool> recordThenRelease(Store* store, PendingCharge next, std::string older) {
    auto recording = storePending(store, std::move(next), false);
    auto releasing = releasePending(store, std::move(older), std::nullopt);
    co_await std::move(recording);
    co_return co_await std::move(releasing);
}

}  // namespace

TEST(PendingStore, RecordedWithThePrepaidClearingInOneWrite) {
    SlowMapStore store;
    store.values[terminal::kPrepaidKey] = kPrepaid;

    store.failNextWrite = true;
    EXPECT_THROW(test::runTask(storePending(&store, charge("k1", 600), true)), std::runtime_error);
    EXPECT_EQ(store.pendingKey(), "");
    EXPECT_EQ(store.values.at(terminal::kPrepaidKey), kPrepaid);

    test::runTask(storePending(&store, charge("k1", 600), true));
    EXPECT_EQ(store.pendingKey(), "k1");
    EXPECT_FALSE(store.values.contains(terminal::kPrepaidKey));
    const auto back = pendingFromStored(store.values.at(kPendingChargeKey));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->bank_cents, 600);

    // Without card money the prepaid record is left alone.
    store.values[terminal::kPrepaidKey] = kPrepaid;
    test::runTask(storePending(&store, charge("k2"), false));
    EXPECT_EQ(store.values.at(terminal::kPrepaidKey), kPrepaid);
}

TEST(PendingStore, ReleasedOnlyWhileStillTheSameCharge) {
    SlowMapStore store;
    test::runTask(storePending(&store, charge("k1", 600), false));

    EXPECT_FALSE(test::runTask(releasePending(&store, "other", std::nullopt)));
    EXPECT_EQ(store.pendingKey(), "k1");

    // A failed write keeps the charge pending and gives no money back.
    const terminal::CardRecord prepaid{600, "EUR", "2025-05-02T10:00:00.000Z"};
    store.failNextWrite = true;
    EXPECT_THROW(test::runTask(releasePending(&store, "k1", prepaid)), std::runtime_error);
    EXPECT_EQ(store.pendingKey(), "k1");
    EXPECT_FALSE(store.values.contains(terminal::kPrepaidKey));

    EXPECT_TRUE(test::runTask(releasePending(&store, "k1", prepaid)));
    EXPECT_EQ(store.pendingKey(), "");
    EXPECT_EQ(store.values.at(terminal::kPrepaidKey), kPrepaid);

    EXPECT_FALSE(test::runTask(releasePending(&store, "k1", prepaid)));
}

TEST(PendingStore, LateReleaseNeverRemovesANewerCharge) {
    SlowMapStore store;
    test::runTask(storePending(&store, charge("old"), false));
    EXPECT_FALSE(test::runTask(recordThenRelease(&store, charge("new"), "old")));
    EXPECT_EQ(store.pendingKey(), "new");
}
