#pragma once
// Who works the till: listing who may take it, signing in online (server
// token) or offline (local PIN record), continuing as the account, locking,
// the operator's expiry, and authorising a discount.

#include <QCoro/QCoroTask>
#include <QObject>
#include <optional>
#include <string>

#include "engine/state_owner.h"
#include "operators/operators.h"

class OperatorService : public QObject {
public:
    // `owner` owns the service and outlives it.
    explicit OperatorService(StateOwner& owner) : m_owner(owner) {}

    // Who may take the till: the server's list for this register (and the
    // PIN records of people no longer in it are deleted), or without a
    // connection the people with a valid PIN record on this device.
    QCoro::Task<OperatorOptions> operatorOptions();
    // Signs `entry` in with the PIN: online through the server (and the PIN
    // record is saved), offline against the PIN record (PinRefusedError).
    QCoro::Task<OperatorRecord> operatorLogin(OperatorEntry entry, std::string pin, bool online);
    // The account itself becomes the operator.
    QCoro::Task<OperatorRecord> continueAsAccount();
    // Clears the operator, unless a charge or the card terminal is busy and
    // `duringCharge` is not set.
    QCoro::Task<void> lock(bool duringCharge = false);
    // The PIN of someone whose limit covers `percent`: online the server's
    // token, offline the PIN record's holder ("discount_limit" when short).
    QCoro::Task<DiscountAuthorization> authorizeDiscount(std::string memberId, std::string pin,
                                                         double percent, bool online);
    // The operator's sign-in no longer holds (never for the account itself).
    bool operatorExpired() const;
    // The automatic lock: online, no charge, terminal free and the operator
    // expired. Gives whether it locked.
    QCoro::Task<bool> lockIfExpired();
    // Before online work done in the operator's name: an expired operator is
    // locked out and the work refused with "pin_again".
    QCoro::Task<void> requireCurrentOperator();

private:
    // Writes "app:operator" (null to clear), then sets it in the state.
    QCoro::Task<void> setOperator(std::optional<OperatorRecord> op);

    StateOwner& m_owner;
};
