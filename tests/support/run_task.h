#pragma once
// Runs a coroutine task to its end inside a test: spins an event loop until the
// task finishes and hands back its value, or re-throws what it threw. A task
// that does not finish in time fails the test instead of hanging it.

#include <QCoro/QCoroTask>
#include "qt_print.h"
#include <QEventLoop>
#include <QTimer>
#include <exception>
#include <optional>
#include <stdexcept>

namespace test {

namespace detail {
template <typename T>
struct TaskOutcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};
template <>
struct TaskOutcome<void> {
    std::exception_ptr error;
    bool done = false;
};

template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, TaskOutcome<T>* outcome, QEventLoop* loop) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            outcome->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    loop->quit();
}
}  // namespace detail

template <typename T>
T runTask(QCoro::Task<T> task, int timeoutMs = 60000) {
    QEventLoop loop;
    detail::TaskOutcome<T> outcome;
    auto driver = detail::drive(std::move(task), &outcome, &loop);
    if (!outcome.done) {
        QTimer::singleShot(timeoutMs, &loop, [&loop] { loop.exit(1); });
        loop.exec();
    }
    if (!outcome.done) {
        throw std::runtime_error("task did not finish in time");
    }
    if (outcome.error) {
        std::rethrow_exception(outcome.error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*outcome.value);
    }
}

// Spins the event loop until `condition` holds or the time runs out.
template <typename F>
bool waitUntil(F condition, int timeoutMs = 10000) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition()) loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(10);
    if (!condition()) loop.exec();
    return condition();
}

}  // namespace test
