#include "engine/auto_lock.h"

#include "base/detached_task.h"

namespace {

// Waits for the lock's clean-up to finish and reports nothing: the timer's
// test must never leave an exception unobserved.
QCoro::Task<void> lockQuietly(QPointer<OperatorService> operators) {
    if (!operators) co_return;
    try {
        co_await operators->lockIfExpired();
    } catch (...) {
    }
}

}  // namespace

AutoLock::AutoLock(OperatorService& operators, QObject* parent)
    : QObject(parent), m_operators(&operators) {
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &AutoLock::check);
    m_timer.start();
    check();
}

void AutoLock::check() {
    startDetached(lockQuietly(m_operators), "the automatic lock");
}
