#pragma once
// The card terminal's records kept by the till: the attempt written before an
// amount goes to the terminal, the prepaid amount the terminal charged without
// a recorded sale, and the flag that keeps two terminal steps apart.

#include <QCoro/QCoroTask>
#include <QObject>
#include <cstdint>
#include <optional>

#include "engine/state_owner.h"

class CardRecordsService : public QObject {
public:
    // `owner` owns the service and outlives it.
    explicit CardRecordsService(StateOwner& owner) : m_owner(owner) {}

    // Records the card part as an attempt before it is sent (cents above 0),
    // or clears it (0). Refuses a new attempt while one is stored
    // ("tpe_attempt"), leaving that one untouched.
    QCoro::Task<void> setAttempt(std::int64_t cents);
    // Settles the attempt held in the state: paid makes its amount prepaid.
    // False when there was nothing (left) to resolve.
    QCoro::Task<bool> resolveAttempt(bool paid);
    // Writes the prepaid amount, or deletes it for none.
    QCoro::Task<void> setPrepaid(std::optional<std::int64_t> cents);
    // Takes the card terminal for this user interface: false when taken.
    bool claimBank();
    void setBankBusy(bool busy);

private:
    StateOwner& m_owner;
};
