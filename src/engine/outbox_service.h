#pragma once
// The outbox and the register's session: the synchronisation with its
// running mark and its automatic timer, the unsent events for the queue view,
// and reading, opening and closing the session and moving cash, online on the
// server or offline in the outbox.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/state_owner.h"
#include "outbox/outbox.h"
#include "outbox/sessions.h"

class OutboxService : public QObject {
public:
    // What the service asks of its neighbours in the engine.
    struct Neighbours {
        // Before online work done in the operator's name: fails with
        // "pin_again" when the operator's sign-in no longer holds.
        std::function<QCoro::Task<void>()> requireCurrentOperator;
        // Opens the drawer after a cash movement; never fails.
        std::function<QCoro::Task<void>()> openDrawerQuietly;
    };

    // `owner` owns the service and outlives it.
    OutboxService(StateOwner& owner, Neighbours neighbours);

    // Runs one synchronisation unless one is already running, or there is no
    // device book or chosen store; the result, the error and the counters go
    // into the state. Never fails. It also runs by itself at once and every
    // 20 s while a device book exists and a store is chosen.
    QCoro::Task<void> syncNow();
    bool syncRunning() const { return m_syncRunning; }
    // The events the server has not applied yet, in sequence order.
    QCoro::Task<std::vector<outbox::OutboxEvent>> unsent();

    // The register's open session read from the server and stored, or null
    // (also when an open or a close of this run overtook the read).
    QCoro::Task<Json> refreshSession();
    // Opens the register on the server with the counted starting cash.
    QCoro::Task<void> openSession(double openingCash);
    // Closes the session on the server; gives the closed session.
    QCoro::Task<Json> closeSession(double countedCash, std::string notes);
    // Cash put into ("in") or taken out of ("out") the drawer; gives whether
    // it was recorded offline in the outbox.
    QCoro::Task<bool> cashMovement(std::string type, double amount, std::string reason);

    // Starts or stops the automatic synchronisation when the device or the
    // store changes; the owner calls it after every change of the state.
    void followSyncTarget();

private:
    StateOwner& m_owner;
    Neighbours m_neighbours;
    QTimer m_syncTimer;
    std::string m_syncTarget;
    bool m_syncRunning = false;
    // What the synchronisations of this store and device remember for pruning.
    std::shared_ptr<outbox::PruneSchedule> m_prune;
    const Store* m_pruneStore = nullptr;
    std::shared_ptr<sessions::Generations> m_generations =
        std::make_shared<sessions::Generations>();
};
