// The engine's card terminal records: the attempt written before an amount
// goes to the terminal, the prepaid amount the terminal charged without a
// recorded sale, and the flag that keeps two terminal steps apart.

#include <QPointer>

#include "engine/engine.h"
#include "base/errors.h"
#include "terminal/card_records.h"
#include "engine/card_step.h"

namespace {

using terminal::storeCurrency;

// An absent record becomes JSON null, which is how the state says that there is no attempt or
// prepaid amount.
Json stateValue(const std::optional<terminal::CardRecord>& record) {
    if (!record) return nullptr;
    return terminal::toJson(*record);
}

}  // namespace

QCoro::Task<void> Engine::setAttempt(std::int64_t cents) {
    QPointer<Engine> self(this);
    std::shared_ptr<Store> store = requireStore();
    // Negative amounts are stored as zero: -5 becomes 0, while 1250 stays 1250.
    const std::int64_t amount = cents > 0 ? cents : 0;
    std::optional<terminal::CardRecord> stored = co_await terminal::storeAttempt(
        store.get(), amount, storeCurrency(m_state), isoText(now()));
    if (!self) co_return;
    Json value = stateValue(stored);
    // The state takes the record the store step gave back, not the amount passed in, and only
    // after that step has succeeded.
    self->patch([&value](EngineState& s) { s.attempt = std::move(value); });
}

QCoro::Task<bool> Engine::resolveAttempt(bool paid) {
    QPointer<Engine> self(this);
    // Works from the attempt held in the state. When that is null or does not read as a card
    // record, nothing is resolved and the store is not touched.
    const std::optional<terminal::CardRecord> held = terminal::cardRecordFromJson(m_state.attempt);
    if (!held) co_return false;
    std::shared_ptr<Store> store = requireStore();
    const terminal::Resolution resolution =
        co_await terminal::resolveStoredAttempt(store.get(), *held, paid, isoText(now()));
    if (!resolution.acted) co_return false;
    if (self) {
        Json prepaid = stateValue(resolution.prepaid);
        self->patch([&prepaid, paid](EngineState& s) {
            s.attempt = nullptr;
            // Only a paid attempt replaces the prepaid amount; an unpaid one is cleared and leaves
            // any earlier prepaid amount in the state.
            if (paid) s.prepaid = std::move(prepaid);
        });
    }
    co_return true;
}

QCoro::Task<void> Engine::setPrepaid(std::optional<std::int64_t> cents) {
    QPointer<Engine> self(this);
    std::shared_ptr<Store> store = requireStore();
    std::optional<terminal::CardRecord> stored = co_await terminal::storePrepaid(
        store.get(), cents, storeCurrency(m_state), isoText(now()));
    if (!self) co_return;
    Json value = stateValue(stored);
    self->patch([&value](EngineState& s) { s.prepaid = std::move(value); });
}

// There is no wait between the test and the patch, so two coroutines on the same thread cannot
// both claim the terminal. A caller that gets false does not hold it.
bool Engine::claimBank() {
    if (m_state.bankBusy) return false;
    patch([](EngineState& s) { s.bankBusy = true; });
    return true;
}

void Engine::setBankBusy(bool busy) {
    if (m_state.bankBusy == busy) return;
    patch([busy](EngineState& s) { s.bankBusy = busy; });
}
