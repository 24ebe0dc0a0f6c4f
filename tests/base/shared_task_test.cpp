/*
 * Checks that calls to join made while a run is under way all ride on that one run, and that a
 * join after it has ended starts the work again. Each test hands join a callable that creates a
 * work coroutine, which counts its run and then stops at a Gate, so callers can gather while the
 * result is still open. Releasing the gate lets the run return or throw, and test::runTask then
 * drives each caller's own task to show what reached it. Callers that are to share must join
 * before the release.
 */
#include "base/shared_task.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "run_task.h"

namespace {

// Holds the work at one point until the test lets it go on.
struct Gate {
    std::coroutine_handle<> waiting;
    bool open = false;

    struct Awaiter {
        Gate* gate;
        bool await_ready() const noexcept { return gate->open; }
        void await_suspend(std::coroutine_handle<> handle) { gate->waiting = handle; }
        void await_resume() const noexcept {}
    };
    Awaiter wait() { return Awaiter{this}; }

    void release() {
        // Opened before resuming, so a later wait passes straight through. The exchange empties
        // the handle first, so a second release cannot resume the same coroutine again.
        open = true;
        if (std::coroutine_handle<> handle = std::exchange(waiting, {})) handle.resume();
    }
};

struct Work {
    Gate gate;
    int runs = 0;
    std::string failure;  // thrown when not empty
};

QCoro::Task<int> work(Work* w, int value) {
    ++w->runs;
    co_await w->gate.wait();
    // Read only after the gate, so a test can still set the failure while the run is held.
    if (!w->failure.empty()) throw std::runtime_error(w->failure);
    co_return value;
}

std::string failureOf(QCoro::Task<int> task) {
    try {
        test::runTask(std::move(task));
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no failure";
}

TEST(SharedTask, CallersWhileARunIsUnderWayShareItsResult) {
    SharedTask<int> shared;
    Work w;
    int starts = 0;
    auto start = [&w, &starts](int value) {
        return [&w, &starts, value] {
            ++starts;
            return work(&w, value);
        };
    };
    QCoro::Task<int> first = shared.join(start(7));
    EXPECT_TRUE(shared.running());
    QCoro::Task<int> second = shared.join(start(8));
    QCoro::Task<int> third = shared.join(start(9));
    EXPECT_EQ(starts, 1) << "only the first caller starts the work";

    w.gate.release();
    EXPECT_EQ(test::runTask(std::move(first)), 7);
    EXPECT_EQ(test::runTask(std::move(second)), 7);
    EXPECT_EQ(test::runTask(std::move(third)), 7);
    EXPECT_EQ(w.runs, 1);
    EXPECT_FALSE(shared.running());
}

TEST(SharedTask, AFailureReachesEveryCaller) {
    SharedTask<int> shared;
    Work w;
    w.failure = "sin conexión";
    QCoro::Task<int> first = shared.join([&w] { return work(&w, 1); });
    QCoro::Task<int> second = shared.join([&w] { return work(&w, 2); });
    w.gate.release();
    EXPECT_EQ(failureOf(std::move(first)), "sin conexión");
    EXPECT_EQ(failureOf(std::move(second)), "sin conexión");
    EXPECT_EQ(w.runs, 1);
    EXPECT_FALSE(shared.running()) << "a failed run does not block the next one";
}

TEST(SharedTask, ACallerAfterTheRunEndedStartsANewOne) {
    SharedTask<int> shared;
    Work w;
    // With the gate open from the start, work never suspends and every join here meets a finished
    // run.
    w.gate.open = true;
    EXPECT_EQ(test::runTask(shared.join([&w] { return work(&w, 1); })), 1);
    w.failure = "otra vez";
    EXPECT_EQ(failureOf(shared.join([&w] { return work(&w, 2); })), "otra vez");
    w.failure.clear();
    EXPECT_EQ(test::runTask(shared.join([&w] { return work(&w, 3); })), 3);
    EXPECT_EQ(w.runs, 3) << "each run starts the work again, after a failure too";
}

TEST(SharedTask, TheRunOutlivesItsOwner) {
    auto shared = std::make_unique<SharedTask<int>>();
    Work w;
    QCoro::Task<int> first = shared->join([&w] { return work(&w, 5); });
    QCoro::Task<int> second = shared->join([&w] { return work(&w, 6); });
    // The owner goes while the run is parked at the gate; w must stay alive, because the coroutine
    // still points to it.
    shared.reset();
    w.gate.release();
    EXPECT_EQ(test::runTask(std::move(first)), 5);
    EXPECT_EQ(test::runTask(std::move(second)), 5);
}

}  // namespace
