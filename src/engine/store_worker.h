#pragma once
// The local store's own worker thread. SQLite and the sealing crypto run here,
// one job after another in the order they were handed over; the main thread
// only awaits the outcome and never blocks on store work.

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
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

    // Runs `job` on the worker and gives back its result, or re-throws on the
    // awaiting thread whatever it threw. Results are moved, never copied.
    template <typename Job>
    auto run(Job job) -> QCoro::Task<std::invoke_result_t<Job&>> {
        using Result = std::invoke_result_t<Job&>;
        auto slot = std::make_shared<Slot<Result>>();
        QFuture<void> done = QtConcurrent::run(&m_pool, [slot, job = std::move(job)]() mutable {
            try {
                if constexpr (std::is_void_v<Result>) {
                    job();
                } else {
                    slot->value.emplace(job());
                }
            } catch (...) {
                slot->error = std::current_exception();
            }
        });
        co_await done;
        if (slot->error) std::rethrow_exception(slot->error);
        if constexpr (!std::is_void_v<Result>) {
            co_return std::move(*slot->value);
        }
    }

    // Blocks until every job handed over so far has finished (teardown only).
    void waitForDone() { m_pool.waitForDone(); }

private:
    template <typename T>
    using Slot = store_worker_detail::Slot<T>;

    QThreadPool m_pool;
};
