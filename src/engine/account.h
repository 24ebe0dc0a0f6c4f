#pragma once
// Account, store and device: signing in, choosing the store, registering this
// computer as a till's device, signing out and forgetting the device. Each
// operation runs on the engine, writes the store first and then the state.

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "base/json.h"
#include "store/store.h"

class Engine;

namespace account {

// The platform name sent at registration.
std::string platformName();

// Signs in: the account's stores that are not "terminated". Stores the
// account with no store chosen yet.
QCoro::Task<std::vector<Json>> login(Engine& engine, std::string email, std::string password);

struct Chosen {
    Json account;                        // the member record in that store
    std::optional<FiscalRecord> fiscal;  // none when the store has no tax profile
};

// Chooses the store `seller` ({id, name}). When this computer holds another
// store's or server's device data it is cleared first, or the choice fails
// with "other_store" while anything of it is unsent or a charge unresolved.
// On a server failure the previous account and tax record come back.
QCoro::Task<Chosen> chooseSeller(Engine& engine, Json seller);

// Signs out; the device, its outbox and its catalogue stay.
QCoro::Task<void> logout(Engine& engine);

// Registers this computer for `register_` ({id, name}) under `name`. The same
// device registered again keeps its book. Gives the server's device record.
QCoro::Task<Json> registerDevice(Engine& engine, RegisterRecord register_, std::string name);

// Removes the device from this computer: fails with "pending_charge" while a
// charge is unresolved and, unless `force`, with "unsent" while the outbox
// holds unsent events.
QCoro::Task<void> forgetDevice(Engine& engine, bool force = false);

// Whether a sale or a card terminal charge still waits for its outcome.
bool chargeUnresolved(const EngineState& state);

// Unsent outbox events in the store (an unreadable one counts as unsent).
QCoro::Task<int> countUnsent(std::shared_ptr<Store> store);

}  // namespace account
