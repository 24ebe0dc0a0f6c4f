#pragma once
// A first-in first-out section for coroutines on the main thread: an operation
// that enters waits until every operation that entered before it has left,
// whether it succeeded or failed. The local store's exclusive section and the
// PIN queue are two of these.

#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>
#include <deque>

class AsyncFifo {
public:
    class Turn {
    public:
        explicit Turn(AsyncFifo* fifo) : m_fifo(fifo) {}
        Turn(Turn&& other) noexcept : m_fifo(other.m_fifo) { other.m_fifo = nullptr; }
        Turn& operator=(Turn&&) = delete;
        Turn(const Turn&) = delete;
        ~Turn() {
            if (m_fifo) m_fifo->release();
        }

    private:
        AsyncFifo* m_fifo;
    };

    struct Awaiter {
        AsyncFifo* fifo;
        bool await_ready() noexcept {
            if (!fifo->m_busy) {
                fifo->m_busy = true;
                return true;
            }
            return false;
        }
        void await_suspend(std::coroutine_handle<> handle) { fifo->m_waiters.push_back(handle); }
        Turn await_resume() noexcept { return Turn(fifo); }
    };

    // co_await fifo.enter() gives a Turn; the section is held until it is destroyed.
    Awaiter enter() { return Awaiter{this}; }
    bool busy() const { return m_busy; }

private:
    void release() {
        if (m_waiters.empty()) {
            m_busy = false;
            return;
        }
        // The section passes straight to the next waiter (it stays busy), but the
        // waiter resumes from the event loop so long queues never nest stacks.
        std::coroutine_handle<> next = m_waiters.front();
        m_waiters.pop_front();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
    }

    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};
