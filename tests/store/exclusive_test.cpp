#include <QTimer>
#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/memory_store.h"
#include "run_task.h"

namespace {

using namespace std::chrono_literals;

struct Journal {
    std::vector<std::string> events;
};

// An operation that notes its start, waits `wait`, notes its end, and fails
// when asked to. Parameters by value: it outlives the caller's statement.
QCoro::Task<int> step(Journal* journal, std::string name, std::chrono::milliseconds wait, bool fail, int result) {
    journal->events.push_back(name + " start");
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(wait);
    co_await timer;
    journal->events.push_back(name + " end");
    if (fail) throw std::runtime_error(name + " failed");
    co_return result;
}

QCoro::Task<std::vector<std::string>> threeQueued(Store* store, Journal* journal) {
    // The first is slow and the third is quick: the section still runs them in
    // the order they were queued, one at a time.
    auto first = exclusive(*store, [journal] { return step(journal, "first", 60ms, false, 1); });
    auto second = exclusive(*store, [journal] { return step(journal, "second", 1ms, true, 2); });
    auto third = exclusive(*store, [journal] { return step(journal, "third", 1ms, false, 3); });
    std::vector<std::string> outcomes;
    outcomes.push_back(std::to_string(co_await std::move(first)));
    try {
        outcomes.push_back(std::to_string(co_await std::move(second)));
    } catch (const std::runtime_error& error) {
        outcomes.push_back(error.what());
    }
    outcomes.push_back(std::to_string(co_await std::move(third)));
    co_return outcomes;
}

TEST(Exclusive, RunsQueuedOperationsOneAfterAnotherAndAFailureStaysWithItsCaller) {
    MemoryStore store;
    Journal journal;
    const auto outcomes = test::runTask(threeQueued(&store, &journal));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"1", "second failed", "3"}));
    EXPECT_EQ(journal.events, (std::vector<std::string>{"first start", "first end", "second start", "second end",
                                                        "third start", "third end"}));
    EXPECT_FALSE(store.section().busy()) << "the section is free again";
}

QCoro::Task<int> pinStep(Store* store, Journal* journal) {
    auto turn = co_await store->pinQueue().enter();
    auto task = step(journal, "pin", 1ms, false, 0);
    co_return co_await task;
}

QCoro::Task<void> sectionAndOthers(Store* store, Store* otherStore, Journal* journal) {
    auto held = exclusive(*store, [journal] { return step(journal, "held", 50ms, false, 0); });
    // The PIN queue, another store's section and plain reads do not wait for it.
    auto pin = pinStep(store, journal);
    auto other = exclusive(*otherStore, [journal] { return step(journal, "other store", 10ms, false, 0); });
    co_await std::move(pin);
    co_await std::move(other);
    auto reading = store->get("app:config");
    co_await reading;
    journal->events.push_back("plain read");
    co_await std::move(held);
}

TEST(Exclusive, ThePinQueueAndOtherStoresAreIndependentOfTheSection) {
    MemoryStore store;
    MemoryStore otherStore;
    Journal journal;
    test::runTask(sectionAndOthers(&store, &otherStore, &journal));
    EXPECT_EQ(journal.events, (std::vector<std::string>{"held start", "pin start", "other store start", "pin end",
                                                        "other store end", "plain read", "held end"}));
}

}  // namespace
