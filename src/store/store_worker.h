#pragma once
// The local store's own worker thread. SQLite and the sealing crypto run here,
// one job after another in the order they were handed over; the main thread
// only awaits the outcome and never blocks on store work.
//
// GCC 12 destroys twice a by-value argument built inside a co_await
// expression (`co_await f(std::string(...))`, `co_await run([x] {...})`).
// Store coroutines therefore start the awaited call in its own statement and
// await the named task: `auto task = f(args); co_await task;`.

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QThreadPool>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace store_worker_detail {

template <typename T>
struct Slot {
    std::optional<T> value;
    std::exception_ptr error;
};
template <>
struct Slot<void> {
    std::exception_ptr error;
};

struct HandoffState {
    std::coroutine_handle<> handle;
    bool abandoned = false;  // read and written on the main thread only
};

// Marks the hand-off abandoned when the awaiting coroutine's frame goes away,
// so that a job finishing later does not resume a destroyed coroutine.
struct AbandonGuard {
    std::shared_ptr<HandoffState> state;
    ~AbandonGuard() { state->abandoned = true; }
};

// Hands a job to the pool and resumes the awaiting coroutine from the main
// thread's event loop once the job is done.
struct Handoff {
    QThreadPool* pool;
    std::function<void()> work;
    std::shared_ptr<HandoffState> state;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        state->handle = handle;
        pool->start([work = work, state = state]() {
            work();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [state] {
                    if (!state->abandoned) state->handle.resume();
                },
                Qt::QueuedConnection);
        });
    }
    void await_resume() const noexcept {}
};

}  // namespace store_worker_detail

class StoreWorker {
public:
    StoreWorker() {
        // One thread that never expires: jobs run strictly in submission order.
        m_pool.setMaxThreadCount(1);
        m_pool.setExpiryTimeout(-1);
    }
    ~StoreWorker() { m_pool.waitForDone(); }
    StoreWorker(const StoreWorker&) = delete;
    StoreWorker& operator=(const StoreWorker&) = delete;

    // Runs `job` on the worker and gives back its result, or re-throws
    // whatever it threw. Results are moved, never copied. Awaited from the
    // main thread.
    template <typename Job>
    auto run(Job job) -> QCoro::Task<std::invoke_result_t<Job&>> {
        using Result = std::invoke_result_t<Job&>;
        auto slot = std::make_shared<store_worker_detail::Slot<Result>>();
        // std::function needs a copyable callable: the job is shared, not copied.
        auto shared = std::make_shared<Job>(std::move(job));
        auto state = std::make_shared<store_worker_detail::HandoffState>();
        store_worker_detail::AbandonGuard guard{state};
        store_worker_detail::Handoff handoff{&m_pool, [slot, shared]() {
            try {
                if constexpr (std::is_void_v<Result>) {
                    (*shared)();
                } else {
                    slot->value.emplace((*shared)());
                }
            } catch (...) {
                slot->error = std::current_exception();
            }
        }, state};
        co_await handoff;
        if (slot->error) std::rethrow_exception(slot->error);
        if constexpr (!std::is_void_v<Result>) {
            co_return std::move(*slot->value);
        }
    }

    // Blocks until every job handed over so far has finished (teardown only).
    void waitForDone() { m_pool.waitForDone(); }

private:
    QThreadPool m_pool;
};
