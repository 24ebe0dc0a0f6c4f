#pragma once
// Account, store and device: signing in, choosing the store, registering this
// computer as a till's device, signing out and forgetting the device. Each
// operation writes the store first and then the state.

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "engine/account.h"
#include "engine/state_owner.h"

class AccountService : public QObject {
public:
    // `owner` owns the service and outlives it.
    explicit AccountService(StateOwner& owner) : m_owner(owner) {}

    // Signs in: the account's stores that are not "terminated". Stores the
    // account with no store chosen yet.
    QCoro::Task<std::vector<Json>> login(std::string email, std::string password);

    // Chooses the store `seller` ({id, name}). When this computer holds
    // another store's or server's device data it is cleared first, or the
    // choice fails with "other_store" while anything of it is unsent or a
    // charge unresolved. On a server failure the previous account and tax
    // record come back.
    QCoro::Task<account::Chosen> chooseSeller(Json seller);

    // Signs out; the device, its outbox and its catalogue stay.
    QCoro::Task<void> logout();

    // Registers this computer for `register_` ({id, name}) under `name`. The
    // same device registered again keeps its book. Gives the server's device
    // record.
    QCoro::Task<Json> registerDevice(RegisterRecord register_, std::string name);

    // Removes the device from this computer: fails with "pending_charge"
    // while a charge is unresolved and, unless `force`, with "unsent" while
    // the outbox holds unsent events.
    QCoro::Task<void> forgetDevice(bool force = false);

    // Called once the device's records have left this computer (forgotten,
    // or cleared for another store or server), so that what the platform
    // keeps for the device goes too: the panel window's sign-in and storage.
    void setDeviceForgottenHook(std::function<void()> hook) { m_deviceForgotten = std::move(hook); }

private:
    void deviceForgotten();

    StateOwner& m_owner;
    std::function<void()> m_deviceForgotten;
};
