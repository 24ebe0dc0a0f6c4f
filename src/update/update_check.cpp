/*
 * Runs update checks while the program is online and announces their results through changed().
 * setOnline starts and stops the timer, runCheck launches a detached coroutine, and check stores
 * an answer only if its generation is still the current one.
 */
#include "update/update_check.h"

#include <QTimer>

#include "base/detached_task.h"

namespace update {

UpdateCheck::UpdateCheck(UpdatePort& port, std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent), m_port(port), m_timer(new QTimer(this)) {
    m_timer->setInterval(interval);
    connect(m_timer, &QTimer::timeout, this, &UpdateCheck::runCheck);
}

void UpdateCheck::setOnline(bool online) {
    if (online == m_online) return;
    m_online = online;
    if (online) {
        runCheck();
        m_timer->start();
    } else {
        m_timer->stop();
        // After a quick switch to offline and back m_online is true again, so only this number
        // tells an older check that its answer is stale.
        ++m_generation;
    }
    emit changed();
}

void UpdateCheck::forgetStoreCheck() {
    m_store.reset();
    emit changed();
}

void UpdateCheck::runCheck() {
    ++m_started;
    startDetached(check(QPointer<UpdateCheck>(this), m_generation), "UpdateCheck::check");
}

QCoro::Task<void> UpdateCheck::check(QPointer<UpdateCheck> self, unsigned generation) {
    UpdatePort& port = self->m_port;
    std::optional<StoreCheck> store;
    try {
        store = co_await port.checkStore();
    } catch (...) {
        // A failed check changes nothing; the next one tries again.
    }
    // The object may have been destroyed during the wait, so self is tested before its members are
    // read.
    if (!self || !self->m_online || self->m_generation != generation) co_return;
    if (!store) co_return;
    self->m_store = store;
    if (!store->store) {
        std::optional<std::string> newer = co_await port.latestVersion();
        if (!self || !self->m_online || self->m_generation != generation) co_return;
        self->m_newer = std::move(newer);
    }
    emit self->changed();
}

}  // namespace update
