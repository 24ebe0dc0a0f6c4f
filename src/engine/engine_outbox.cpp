// The engine's side of the outbox: the automatic synchronisation with its
// running mark, and the list of unsent events for the queue view.

#include <QMetaObject>

#include "engine/engine.h"
#include "base/errors.h"

namespace {

// What the automatic synchronisation follows: the chosen store and the device.
// Empty when it must not run.
std::string syncTarget(const EngineState& s) {
    if (!s.ready || s.storeError || !s.book || !s.auth || !s.auth->seller_id ||
        s.auth->seller_id->empty()) {
        return {};
    }
    return *s.auth->seller_id + "\n" + s.book->device_id;
}

bool canSync(const EngineState& s) {
    return s.book && s.auth && s.auth->seller_id && !s.auth->seller_id->empty();
}

}  // namespace

void Engine::followSyncTarget() {
    std::string target = syncTarget(m_state);
    if (target == m_syncTarget) return;
    m_syncTarget = std::move(target);
    m_syncTimer.stop();
    if (m_syncTarget.empty()) return;
    m_syncTimer.start(outbox::kAutoSyncMs);
    // At once, but after the change that led here has been seen by everyone.
    QMetaObject::invokeMethod(
        this, [this] { syncNow(); }, Qt::QueuedConnection);
}

QCoro::Task<void> Engine::syncNow() {
    QPointer<Engine> self(this);
    if (m_syncRunning || !m_store || !canSync(m_state)) co_return;
    std::shared_ptr<Store> store = m_store;
    m_syncRunning = true;

    outbox::SyncCall call = [self](std::string deviceId, Json events) -> QCoro::Task<Json> {
        if (!self) throw std::runtime_error("engine gone");
        return self->track(self->m_api.syncDevice(std::move(deviceId), std::move(events)));
    };
    std::optional<outbox::SyncResult> result;
    std::exception_ptr failure;
    try {
        outbox::NowFunction clock = [self] {
            return self ? self->now() : QDateTime::currentDateTimeUtc();
        };
        result = co_await outbox::sync(store, call, clock);
    } catch (...) {
        failure = std::current_exception();
    }

    // The book and the count are read back however it ended.
    std::optional<DeviceBook> book;
    int count = 0;
    bool readBack = false;
    try {
        book = co_await device_book::read(*store);
        count = result ? result->waiting : co_await outbox::unsentCount(store);
        readBack = true;
    } catch (...) {
    }
    if (!self) co_return;
    self->m_syncRunning = false;
    self->patch([&](EngineState& s) {
        if (readBack) {
            s.book = book;
            s.unsent = count;
        }
        if (result) {
            s.sync = *result;
            s.syncError.reset();
            return;
        }
        try {
            std::rethrow_exception(failure);
        } catch (const NetworkError&) {
            s.syncError.reset();  // offline is not an error
        } catch (const std::exception& error) {
            s.syncError = error.what();
        } catch (...) {
            s.syncError = "unknown";
        }
    });
}

QCoro::Task<std::vector<outbox::OutboxEvent>> Engine::unsent() {
    std::vector<outbox::OutboxEvent> events = co_await outbox::unsent(requireStore());
    co_return events;
}
