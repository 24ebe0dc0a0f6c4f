#pragma once
// One run of a piece of work shared by every caller that asks for it while it
// runs: the first caller starts it, the others wait for it, and each gets its
// result or its failure. A caller that comes after the run ended starts a new
// one. Waiters resume from the event loop, one after the other, on the main
// thread.
//
// The run's state is shared with the run in flight, so the owner of a
// SharedTask may be destroyed while a run is under way: the run ends and its
// callers get its outcome all the same.

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

template <typename T>
class SharedTask {
public:
    using Start = std::function<QCoro::Task<T>()>;

    // Joins the run under way, or starts one with `start` when none is.
    // `start` is called only in the second case.
    QCoro::Task<T> join(Start start) { return joinIn(m_current, std::move(start)); }

    // A run is under way.
    bool running() const { return *m_current != nullptr; }

private:
    struct Run {
        bool done = false;
        std::optional<T> result;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };
    using Slot = std::shared_ptr<std::shared_ptr<Run>>;

    struct Awaiter {
        std::shared_ptr<Run> run;
        bool await_ready() const noexcept { return run->done; }
        void await_suspend(std::coroutine_handle<> handle) { run->waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };

    static QCoro::Task<T> joinIn(Slot slot, Start start) {
        // Named, not temporaries inside the co_await or the condition: GCC 12
        // mishandles temporaries that live across a suspension.
        std::shared_ptr<Run> current = *slot;
        if (current) {
            Awaiter waiting{current};
            co_await waiting;
            if (current->error) std::rethrow_exception(current->error);
            T shared = *current->result;
            co_return shared;
        }
        std::shared_ptr<Run> run = std::make_shared<Run>();
        *slot = run;
        try {
            QCoro::Task<T> work = start();
            run->result.emplace(co_await std::move(work));
        } catch (...) {
            run->error = std::current_exception();
        }
        if (*slot == run) slot->reset();
        run->done = true;
        for (std::coroutine_handle<> waiter : run->waiters) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        }
        run->waiters.clear();
        if (run->error) std::rethrow_exception(run->error);
        T result = *run->result;
        co_return result;
    }

    Slot m_current = std::make_shared<std::shared_ptr<Run>>();
};
