/*
 * Keeps the attempt and prepaid records the same in the store and in EngineState: each change is
 * awaited in the store first, and the record that comes back is what the state receives. The
 * bankBusy flag lives in the state alone, and callers pair claimBank() with setBankBusy(false).
 */
#include "engine/card_records_service.h"

#include <QPointer>

#include "base/errors.h"
#include "engine/card_step.h"
#include "terminal/card_records.h"

namespace {

using terminal::storeCurrency;

// Null stands for no record, which is what account::chargeUnresolved tests for.
Json stateValue(const std::optional<terminal::CardRecord>& record) {
    if (!record) return nullptr;
    return terminal::toJson(*record);
}

}  // namespace

QCoro::Task<void> CardRecordsService::setAttempt(std::int64_t cents) {
    QPointer<CardRecordsService> self(this);
    std::shared_ptr<Store> store = m_owner.requireStore();
    // A negative amount is treated as 0 and so clears the attempt.
    const std::int64_t amount = cents > 0 ? cents : 0;
    std::optional<terminal::CardRecord> stored = co_await terminal::storeAttempt(
        store.get(), amount, storeCurrency(m_owner.state()), isoText(m_owner.now()));
    if (!self) co_return;
    Json value = stateValue(stored);
    self->m_owner.patch([&value](EngineState& s) { s.attempt = std::move(value); });
}

QCoro::Task<bool> CardRecordsService::resolveAttempt(bool paid) {
    QPointer<CardRecordsService> self(this);
    const std::optional<terminal::CardRecord> held =
        terminal::cardRecordFromJson(m_owner.state().attempt);
    if (!held) co_return false;
    std::shared_ptr<Store> store = m_owner.requireStore();
    const terminal::Resolution resolution =
        co_await terminal::resolveStoredAttempt(store.get(), *held, paid, isoText(m_owner.now()));
    // Nothing was settled by this call, so the state is left alone and the caller learns that its
    // answer had no effect.
    if (!resolution.acted) co_return false;
    // If the service has gone, only the state update is skipped; the store was changed, so the
    // result is still true.
    if (self) {
        Json prepaid = stateValue(resolution.prepaid);
        // Paid with an amount that could not be read leaves any earlier
        // prepaid record as it was: nothing new was recorded.
        self->m_owner.patch([&prepaid](EngineState& s) {
            s.attempt = nullptr;
            if (!prepaid.is_null()) s.prepaid = std::move(prepaid);
        });
    }
    co_return true;
}

QCoro::Task<void> CardRecordsService::setPrepaid(std::optional<std::int64_t> cents) {
    QPointer<CardRecordsService> self(this);
    std::shared_ptr<Store> store = m_owner.requireStore();
    std::optional<terminal::CardRecord> stored = co_await terminal::storePrepaid(
        store.get(), cents, storeCurrency(m_owner.state()), isoText(m_owner.now()));
    if (!self) co_return;
    Json value = stateValue(stored);
    self->m_owner.patch([&value](EngineState& s) { s.prepaid = std::move(value); });
}

// There is no suspension between the test and the patch, so two coroutines on the same thread
// cannot both take the terminal.
bool CardRecordsService::claimBank() {
    if (m_owner.state().bankBusy) return false;
    m_owner.patch([](EngineState& s) { s.bankBusy = true; });
    return true;
}

void CardRecordsService::setBankBusy(bool busy) {
    if (m_owner.state().bankBusy == busy) return;
    m_owner.patch([busy](EngineState& s) { s.bankBusy = busy; });
}
