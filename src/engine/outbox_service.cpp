/*
 * Sends the till's queued events to the server and runs the register's session and its cash
 * movements. Every state change reaches followSyncTarget, which starts or stops the timer; ticks
 * and the first queued run both go through syncNow, where a running mark admits one at a time.
 * Work that crosses a wait holds the store by shared pointer and the service by QPointer, because
 * the service may be destroyed meanwhile. Session reads and writes carry a generation number, so
 * that an answer overtaken by an open or a close is dropped.
 */
#include "engine/outbox_service.h"

#include <QPointer>

#include "base/app_log.h"
#include "base/detached_task.h"
#include "base/errors.h"
#include "base/free_memory.h"
#include "operators/operator_rights.h"

namespace {

// What the automatic synchronisation follows: the chosen store and the device.
// Empty when it must not run.
std::string syncTarget(const EngineState& s) {
    if (!s.ready || s.storeError || !s.book || !s.auth || !s.auth->seller_id ||
        s.auth->seller_id->empty()) {
        return {};
    }
    // The line break keeps the two parts apart: "ab" with "c" and "a" with "bc" give different
    // targets.
    return *s.auth->seller_id + "\n" + s.book->device_id;
}

// Looser than syncTarget: `ready` and `storeError` are not tested, so a direct syncNow can run
// while the timer is stopped.
bool canSync(const EngineState& s) {
    return s.book && s.auth && s.auth->seller_id && !s.auth->seller_id->empty();
}

// Asked again after a wait, when the state may already belong to another register.
bool sameRegister(const EngineState& s, const std::string& registerId) {
    return s.register_ && s.register_->id == registerId;
}

// Gives an empty string for a null session and for an id that is missing or not a string; callers
// refuse that as "not_ready".
std::string sessionId(const Json& session) {
    if (!session.is_object()) return {};
    auto id = session.find("id");
    return id != session.end() && id->is_string() ? id->get<std::string>() : std::string();
}

}  // namespace

OutboxService::OutboxService(StateOwner& owner, Neighbours neighbours)
    : m_owner(owner), m_neighbours(std::move(neighbours)) {
    // A timer slot cannot wait for a task, so the run is detached. A tick during a running
    // synchronisation returns at once.
    connect(&m_syncTimer, &QTimer::timeout, this,
            [this] { startDetached(syncNow(), "OutboxService::syncNow"); });
}

void OutboxService::followSyncTarget() {
    std::string target = syncTarget(m_owner.state());
    // The patch at the end of syncNow leads back here; without this test each run would restart
    // the timer and queue the next run immediately.
    if (target == m_syncTarget) return;
    m_syncTarget = std::move(target);
    // The pruning memory belongs to the old store and device. A run under way keeps its own
    // reference to it.
    m_prune.reset();
    m_syncTimer.stop();
    if (m_syncTarget.empty()) return;
    m_syncTimer.start(outbox::kAutoSyncMs);
    // At once, but after the change that led here has been seen by everyone.
    startDetachedLater(
        this, [this] { return syncNow(); }, "OutboxService::syncNow");
}

QCoro::Task<void> OutboxService::syncNow() {
    QPointer<OutboxService> self(this);
    std::shared_ptr<Store> store = m_owner.store();
    // No wait lies between this test and setting the mark, so a second caller cannot slip in
    // between.
    if (m_syncRunning || !store || !canSync(m_owner.state())) co_return;
    m_syncRunning = true;
    // The schedule is also renewed when the store object differs. The raw store pointer is only
    // compared, never followed.
    if (!m_prune || m_pruneStore != store.get()) {
        m_prune = std::make_shared<outbox::PruneSchedule>();
        m_pruneStore = store.get();
    }
    // Held here because sync gets a bare pointer, and a change of target may reset the member
    // during the wait.
    std::shared_ptr<outbox::PruneSchedule> prune = m_prune;

    outbox::SyncCall call = [self](std::string deviceId, Json events) -> QCoro::Task<Json> {
        // The service may go between two batches; the throw then ends the synchronisation as an
        // ordinary failure.
        if (!self) throw std::runtime_error("engine gone");
        return self->m_owner.track(
            self->m_owner.api().syncDevice(std::move(deviceId), std::move(events)));
    };
    std::optional<outbox::SyncResult> result;
    std::exception_ptr failure;
    try {
        outbox::NowFunction clock = [self] {
            return self ? self->m_owner.now() : QDateTime::currentDateTimeUtc();
        };
        result = co_await outbox::sync(store, call, clock, outbox::SyncLimits(), prune.get());
    } catch (...) {
        failure = std::current_exception();
    }

    // The book and the count are read back however it ended.
    std::optional<DeviceBook> book;
    int count = 0;
    // Set only after both reads, so the state takes the book and the count together or keeps both
    // old values.
    bool readBack = false;
    try {
        book = co_await device_book::read(*store);
        // A finished run already knows how many events wait; they are counted in the store only
        // after a failure.
        count = result ? result->waiting : co_await outbox::unsentCount(store);
        readBack = true;
    } catch (...) {
    }
    if (!self) co_return;
    // Cleared before the patch, so that whoever reacts to the change finds no run in progress and
    // may start one.
    self->m_syncRunning = false;
    // What was sent went through several copies (decrypted, encoded, the
    // server's answer): freed now, but kept by the allocator otherwise.
    if (result && result->applied > 0) giveBackFreeMemory();
    // For support, once per new failure: the queue retries every 20 seconds.
    if (failure && !self->m_owner.state().syncError) app_log::failure("sync", failure);
    // This has to follow the log test above, which compares with the error of the previous run.
    self->m_owner.patch([&](EngineState& s) {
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
            // Without a result there is always a captured failure, rethrown here to sort it by
            // type.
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

QCoro::Task<std::vector<outbox::OutboxEvent>> OutboxService::unsent() {
    std::vector<outbox::OutboxEvent> events = co_await outbox::unsent(m_owner.requireStore());
    co_return events;
}

QCoro::Task<Json> OutboxService::refreshSession() {
    QPointer<OutboxService> self(this);
    std::shared_ptr<Store> store = m_owner.requireStore();
    if (!m_owner.state().register_) co_return Json(nullptr);
    const std::string registerId = m_owner.state().register_->id;
    std::shared_ptr<sessions::Generations> generations = m_generations;
    // Only read, not advanced: a refresh must not void other work. If an open moves the generation
    // from 4 to 5 during the waits below, the write made with 4 is refused.
    const int generation = generations->current();

    Json registers = co_await m_owner.track(m_owner.api().registers());
    Json session = nullptr;
    // Without an open session the null goes on to the write and the state, so a session closed
    // elsewhere disappears here too.
    if (auto id = sessions::openSessionId(registers, registerId)) {
        if (!self) co_return Json(nullptr);
        session = co_await self->m_owner.track(self->m_owner.api().session(*id));
    }
    const bool written =
        co_await sessions::guardedWrite(store, generations, registerId, session, generation);
    if (!written) co_return Json(nullptr);
    // After a change of register the state is left alone, though the caller still gets the session
    // it asked for.
    if (self && sameRegister(self->m_owner.state(), registerId)) {
        self->m_owner.patch([&](EngineState& s) { s.session = session; });
    }
    co_return session;
}

QCoro::Task<void> OutboxService::openSession(double openingCash) {
    QPointer<OutboxService> self(this);
    std::shared_ptr<Store> store = m_owner.requireStore();
    if (!m_owner.state().register_) throw CodeError("not_ready");
    const std::string registerId = m_owner.state().register_->id;
    std::shared_ptr<sessions::Generations> generations = m_generations;
    // From here on, a refresh started earlier can no longer overwrite the result.
    const int generation = generations->advance();
    // A refusal leaves here before anything is written, but refreshes started earlier stay void.
    Json session = co_await m_owner.track(m_owner.api().openRegister(registerId, openingCash));
    const bool written =
        co_await sessions::guardedWrite(store, generations, registerId, session, generation);
    if (written && self && sameRegister(self->m_owner.state(), registerId)) {
        self->m_owner.patch([&](EngineState& s) { s.session = session; });
    }
}

QCoro::Task<Json> OutboxService::closeSession(double countedCash, std::string notes) {
    QPointer<OutboxService> self(this);
    std::shared_ptr<Store> store = m_owner.requireStore();
    const std::string id = sessionId(m_owner.state().session);
    if (id.empty()) throw CodeError("not_ready");
    std::shared_ptr<sessions::Generations> generations = m_generations;
    generations->advance();
    Json closed =
        co_await m_owner.track(m_owner.api().closeSession(id, countedCash, std::move(notes)));
    // Voids refreshes begun while the close was waiting, which may have read the session as still
    // open. With generation 3 at the start, one refresh holds 3 and a later one 4; now it is 5 and
    // neither can write.
    generations->advance();
    std::vector<KvRecord> batch{KvRecord{sessions::kSessionKey, std::nullopt}};
    co_await store->write(std::move(batch));
    if (self) self->m_owner.patch([](EngineState& s) { s.session = nullptr; });
    co_return closed;
}

QCoro::Task<bool> OutboxService::cashMovement(std::string type, double amount, std::string reason) {
    QPointer<OutboxService> self(this);
    std::shared_ptr<Store> store = m_owner.requireStore();
    const std::string id = sessionId(m_owner.state().session);
    if (id.empty()) throw CodeError("not_ready");
    // Copied: the drawer is opened at the end, when the service may be gone.
    std::function<QCoro::Task<void>()> openDrawerQuietly = m_neighbours.openDrawerQuietly;

    // The path is chosen once: an online attempt that loses the connection does not fall through
    // to the outbox.
    if (m_owner.state().online) {
        co_await m_neighbours.requireCurrentOperator();  // fails with "pin_again"
        // The check above may have waited long enough for the service to go; nothing has been sent
        // yet.
        if (!self) throw CodeError("not_ready");
        bool uncertain = false;
        try {
            co_await m_owner.track(m_owner.api().cashMovement(id, type, amount, reason));
        } catch (const NetworkError&) {
            // It may or may not have been recorded: queueing it could count it twice.
            uncertain = true;
        }
        // The drawer stays shut, since nobody knows whether the movement counts.
        if (uncertain) throw CodeError("cash_uncertain");
        co_await openDrawerQuietly();
        co_return false;
    }

    // This reference is used only before the next wait; the state may change or be gone
    // afterwards.
    const EngineState& state = m_owner.state();
    const Json account = state.auth ? state.auth->account : Json(nullptr);
    // The right is tested on the account, not on the operator now working the till.
    if (!managesTill(account)) throw CodeError("cash_needs_manager");
    outbox::CashMovement movement;
    movement.session_id = id;
    movement.type = std::move(type);
    movement.amount = amount;
    movement.reason = std::move(reason);
    // The account itself may work the till without a member id; the movement then names no
    // operator.
    if (state.operator_ && !state.operator_->member_id.empty()) {
        movement.operator_id = state.operator_->member_id;
    }
    co_await outbox::recordCash(store, std::move(movement), m_owner.now());
    // The movement is already in the outbox. A failed read back must not look like a failed
    // movement, or the cashier might enter it twice.
    try {
        std::optional<DeviceBook> book = co_await device_book::read(*store);
        const int count = co_await outbox::unsentCount(store);
        if (self) {
            self->m_owner.patch([&](EngineState& s) {
                s.book = book;
                s.unsent = count;
            });
        }
    } catch (...) {
    }
    co_await openDrawerQuietly();
    co_return true;
}
