#pragma once
// Charging a sale: online on the server behind a pending record, offline
// numbered from the device's series and queued in the outbox; and the
// resolution of a pending online charge, by hand, at start-up or when the
// connection comes back.

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <optional>
#include <string>

#include "base/shared_task.h"
#include "engine/printing_service.h"
#include "engine/state_owner.h"
#include "operators/operators.h"
#include "selling/charge.h"

class ChargingService : public QObject {
public:
    // What the service asks of its neighbours in the engine.
    struct Neighbours {
        // Before online work done in the operator's name: fails with
        // "pin_again" when the operator's sign-in no longer holds.
        std::function<QCoro::Task<void>()> requireCurrentOperator;
        // Prints a ticket laid out on the device; fails when printing failed.
        std::function<QCoro::Task<void>(PrintingService::TicketToPrint)> printTicket;
        // Prints the server's ticket of a sale; true when printed or no
        // printer is set up.
        std::function<QCoro::Task<bool>(Json sale, bool drawer)> printSaleTicket;
        // Runs one synchronisation of the outbox; never fails.
        std::function<QCoro::Task<void>()> syncNow;
    };

    // `owner` owns the service and outlives it.
    ChargingService(StateOwner& owner, Neighbours neighbours);

    // Charges the cart with the plan: online on the server (a pending record
    // guards the sale until its fate is known), offline numbered from the
    // device's series and queued in the outbox. Fails with a code ("charging",
    // "uncertain", "mode_changed", "tpe_attempt", "not_ready", "pin_again",
    // "over_simplified_max", "tracked_offline", "sale_failed"), the server's
    // refusal, the series date error or the book's errors.
    QCoro::Task<selling::ChargeResult> charge(selling::Cart cart, selling::PaymentPlan plan,
                                              std::optional<DiscountAuthorization> authorization,
                                              std::optional<selling::Cents> bankCents,
                                              std::optional<bool> onlineAtCheck);
    // Settles the pending online charge against the server; gives the server
    // sale, or null when there was nothing to settle or it is still pending.
    // Concurrent callers share one run and its result.
    QCoro::Task<Json> resolvePending();
    void clearOutcome();

    // Starts a resolution when the connection comes back with a pending
    // charge; the owner calls it after every change of the state.
    void followConnection();

    // Test seam: the wait between two reads of a sale still "pending".
    void setSalePollWait(int ms) { m_salePollWaitMs = ms; }

private:
    QCoro::Task<selling::ChargeResult> chargeOnline(
        selling::Cart cart, selling::PaymentPlan plan,
        std::optional<DiscountAuthorization> authorization, std::optional<selling::Cents> bankCents,
        std::optional<std::string> servedBy);
    QCoro::Task<selling::ChargeResult> chargeOffline(
        selling::Cart cart, selling::PaymentPlan plan,
        std::optional<DiscountAuthorization> authorization, std::optional<selling::Cents> bankCents,
        std::optional<std::string> servedBy);
    QCoro::Task<Json> runResolve();

    StateOwner& m_owner;
    Neighbours m_neighbours;
    SharedTask<Json> m_resolveRuns;
    int m_salePollWaitMs = selling::kSalePollWaitMs;
    bool m_wasOnline = false;
};
