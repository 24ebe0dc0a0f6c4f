#pragma once
// What the account's operations (AccountService) give back, and the helpers
// they share with the screens.

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>
#include <string>

#include "engine/engine_state.h"
#include "base/json.h"
#include "store/store.h"

namespace account {

// The platform name sent at registration.
std::string platformName();

// What choosing a store gives back.
struct Chosen {
    Json account;                        // the member record in that store
    std::optional<FiscalRecord> fiscal;  // none when the store has no tax profile
};

// Whether a sale or a card terminal charge still waits for its outcome.
bool chargeUnresolved(const EngineState& state);

// Unsent outbox events in the store (an unreadable one counts as unsent).
QCoro::Task<int> countUnsent(std::shared_ptr<Store> store);

}  // namespace account
