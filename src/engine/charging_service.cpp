// An online charge writes its pending record before the sale is posted and
// lets go of it only when the server's answer proves what happened; until
// then no other charge can start, and the record survives restarts. The card
// money already taken for a sale moves with the record that uses it: cleared
// as prepaid in the same write that records the charge, given back as prepaid
// in the same write that lets go of a charge that did not happen.

#include "engine/charging_service.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <chrono>

#include "base/clock.h"
#include "base/detached_task.h"
#include "base/errors.h"
#include "base/json_fields.h"
#include "outbox/device_book.h"
#include "outbox/outbox.h"
#include "selling/money.h"
#include "selling/offline_sale.h"
#include "selling/pending_store.h"
#include "terminal/card_records.h"

namespace {

using json_fields::numberAt;
using json_fields::textAt;

// A session that is not an object gives an empty id, which the charge guard reads as no open
// session.
std::string openSessionId(const Json& session) {
    return session.is_object() ? textAt(session, "id") : std::string();
}

Json fiscalRules(const EngineState& s) {
    return s.fiscal && s.fiscal->rules.is_object() ? s.fiscal->rules : Json::object();
}

// Lets go of a pending charge that definitely did not happen, giving back the
// card money it held as prepaid. When the write fails the record stays, in
// the store and in the state, to be resolved later. `owner` is touched only
// while the service lives.
QCoro::Task<void> giveBack(QPointer<ChargingService> self, StateOwner& owner,
                           std::shared_ptr<Store> store, selling::PendingCharge pending) {
    // Only a charge that used card money has something to give back. The store write below happens
    // even when the service is gone, so the time then comes from the system clock instead of the
    // owner.
    std::optional<terminal::CardRecord> prepaid;
    if (pending.bank_cents) {
        const QDateTime at = self ? owner.now() : QDateTime::currentDateTimeUtc();
        prepaid =
            selling::restoredPrepaid(*pending.bank_cents, pending.request_currency, isoText(at));
    }
    bool released = false;
    bool failed = false;
    try {
        released = co_await selling::releasePending(store.get(), pending.key, prepaid);
    } catch (...) {
        failed = true;
    }
    if (!self) co_return;
    // The state follows what the store did: a failed write shows the record as pending, a
    // successful release shows the prepaid amount, and an answer of false changes nothing.
    if (failed) {
        const Json record = pending;
        owner.patch([&](EngineState& s) { s.pending = record; });
    } else if (released && prepaid) {
        owner.patch([&](EngineState& s) { s.prepaid = terminal::toJson(*prepaid); });
    }
}

// The charge's fate is unknown: its record stays and the till shows it.
void keepPending(QPointer<ChargingService> self, StateOwner& owner,
                 const selling::PendingCharge& pending) {
    // Only the state is set, because the record was already written to the store before the sale
    // was posted.
    if (!self) return;
    const Json record = pending;
    owner.patch([&](EngineState& s) { s.pending = record; });
}

// A resolution nobody waits for: its outcome reaches the screens through the
// state. A failure is tried again the next time the connection comes back, or
// by hand.
QCoro::Task<void> resolveInBackground(QPointer<ChargingService> self) {
    if (!self) co_return;
    co_await self->resolvePending();
}

}  // namespace

ChargingService::ChargingService(StateOwner& owner, Neighbours neighbours)
    : m_owner(owner), m_neighbours(std::move(neighbours)) {}

// ---- charge ------------------------------------------------------------------------

QCoro::Task<selling::ChargeResult> ChargingService::charge(
    selling::Cart cart, selling::PaymentPlan plan,
    std::optional<DiscountAuthorization> authorization, std::optional<selling::Cents> bankCents,
    std::optional<bool> onlineAtCheck) {
    QPointer<ChargingService> self(this);
    const EngineState& state = m_owner.state();
    selling::ChargeGuardInput guard;
    guard.charging = state.charging;
    guard.pendingExists = !state.pending.is_null();
    guard.online = state.online;
    guard.onlineAtCheck = onlineAtCheck;
    guard.attemptExists = !state.attempt.is_null();
    guard.sessionOpen = !openSessionId(state.session).empty();
    guard.fiscalExists = state.fiscal.has_value();
    guard.planHasAmounts = plan.amounts.has_value();
    // Both refusals are thrown before the charging flag is set, so there is nothing to undo.
    if (auto refusal = selling::chargeRefusal(guard)) throw CodeError(*refusal);
    if (!m_owner.store() || !state.ready || state.storeError) throw CodeError("not_ready");

    // Set before the first wait, so a second charge meets the guard and a resolution started
    // meanwhile stands back.
    m_owner.patch([](EngineState& s) { s.charging = true; });
    std::optional<std::string> operatorName;
    if (state.operator_) operatorName = state.operator_->name;
    std::optional<std::string> email;
    if (state.auth) email = state.auth->email;
    std::optional<std::string> servedBy = selling::servedBy(operatorName, email);

    std::optional<selling::ChargeResult> result;
    // The exception is held until the flag is cleared, so success and failure both pass through
    // the same patch. Past the rethrow, the result is certain to hold a value.
    std::exception_ptr failure;
    try {
        // The route follows the connection as it is now; the value seen at the check only feeds
        // the guard above.
        if (state.online) {
            result =
                co_await chargeOnline(std::move(cart), std::move(plan), std::move(authorization),
                                      bankCents, std::move(servedBy));
        } else {
            result =
                co_await chargeOffline(std::move(cart), std::move(plan), std::move(authorization),
                                       bankCents, std::move(servedBy));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) self->m_owner.patch([](EngineState& s) { s.charging = false; });
    if (failure) std::rethrow_exception(failure);
    selling::ChargeResult done = *result;
    co_return done;
}

// Runs in a fixed order: operator check, pending record, post, reads while the server says
// pending, release, ticket. A definite failure gives the card money back and reports the cause.
// Anything unproven keeps the record and throws the uncertain error, leaving the rest to
// resolvePending.
QCoro::Task<selling::ChargeResult> ChargingService::chargeOnline(
    selling::Cart cart, selling::PaymentPlan plan,
    std::optional<DiscountAuthorization> authorization, std::optional<selling::Cents> bankCents,
    std::optional<std::string> servedBy) {
    QPointer<ChargingService> self(this);
    StateOwner& owner = m_owner;
    std::shared_ptr<Store> store = owner.store();
    // Comes before the record is written, so an operator who has to enter the PIN again leaves no
    // pending charge behind.
    co_await m_neighbours.requireCurrentOperator();  // "pin_again"
    if (!self) throw CodeError("not_ready");

    selling::PendingCharge pending;
    // This one key goes into the request and is later used to read, cancel and release the charge,
    // so it must be the same in all of them.
    pending.key = outbox::newClientId();
    pending.session_id = openSessionId(owner.state().session);
    std::optional<std::string> token;
    if (authorization) token = authorization->token;
    // Built while the cart and plan are still whole; both are moved into the record just below.
    pending.request =
        selling::onlineSaleRequest(pending.session_id, pending.key, cart, plan, std::move(token));
    pending.lines = std::move(cart);
    pending.pay = std::move(plan);
    pending.served_by = std::move(servedBy);
    pending.sent = 1;
    pending.bank_cents = bankCents;
    // The currency is kept with the record, so card money given back later carries the currency it
    // was charged in even if the rules have changed.
    pending.request_currency = textAt(fiscalRules(owner.state()), "currency_code");

    // Before anything is sent: from here on a restart still knows this charge.
    co_await selling::storePending(store.get(), pending, bankCents.has_value());
    // Follows the store write that cleared the prepaid amount. If that write throws, the state
    // keeps showing the amount.
    if (bankCents && self) owner.patch([](EngineState& s) { s.prepaid = nullptr; });
    // The record is already stored at this point, so the charge is reported as uncertain and left
    // to be resolved, although nothing has been posted yet.
    if (!self) throw CodeError(selling::kUncertain);

    Json sale;
    // Carried out of the handler because C++ does not allow co_await inside a catch block, and
    // giving the money back has to be awaited.
    std::exception_ptr postFailure;
    try {
        const Json body = pending.request;
        sale = co_await owner.track(owner.api().createSale(body));
    } catch (...) {
        postFailure = std::current_exception();
    }
    if (postFailure) {
        // Only an error that proves the sale was not made may release the record. Any other error
        // could mean that the server made the sale and its answer was lost.
        if (selling::definitelyFailed(postFailure)) {
            co_await giveBack(self, owner, store, pending);
            std::rethrow_exception(postFailure);
        }
        keepPending(self, owner, pending);
        throw CodeError(selling::kUncertain);
    }

    // Entered only when the post was answered with "pending". Each round waits first and then
    // reads, up to kSalePolls times; if the first read says "completed", the loop ends after a
    // single wait.
    for (int read = 0; read < selling::kSalePolls && selling::saleStatus(sale) == "pending";
         ++read) {
        if (!self) throw CodeError(selling::kUncertain);
        const std::chrono::milliseconds wait(self->m_salePollWaitMs);
        co_await QCoro::sleepFor(wait);
        // The service can go away during the sleep, so it is checked on both sides of it.
        if (!self) throw CodeError(selling::kUncertain);
        Json again;
        bool failed = false;
        try {
            again = co_await owner.track(owner.api().saleByKey(pending.key));
        } catch (...) {
            failed = true;
        }
        // One failed read ends the polling: the sale may exist, so the record is kept instead of
        // trying further.
        if (failed) {
            keepPending(self, owner, pending);
            throw CodeError(selling::kUncertain);
        }
        // An answer that is not an object is ignored. The last known sale stays "pending", so the
        // loop goes on to its next read.
        if (again.is_object()) sale = std::move(again);
    }

    const std::string status = selling::saleStatus(sale);
    // Here the server itself says the sale did not happen, so the card money returns as prepaid
    // before the failure is reported.
    if (status == "failed" || status == "cancelled") {
        co_await giveBack(self, owner, store, pending);
        throw CodeError(selling::saleFailure(sale));
    }
    if (status != "completed") {
        // Still pending after every read, or an answer that says nothing
        // about the sale: only the server can tell later.
        keepPending(self, owner, pending);
        throw CodeError(selling::kUncertain);
    }

    bool released = false;
    try {
        // No prepaid amount is passed, because the completed sale has used the card money. A
        // failed release must not turn a completed sale into an error: the record stays, and a
        // later resolution finds the sale completed and releases it.
        released = co_await selling::releasePending(store.get(), pending.key, std::nullopt);
    } catch (...) {
        released = false;
    }
    if (!released) keepPending(self, owner, pending);
    if (!self) throw CodeError("not_ready");
    const bool printed = co_await self->m_neighbours.printSaleTicket(sale, true);
    selling::ChargeResult result = selling::chargeResultFromSale(sale, printed);
    co_return result;
}

// Writes no pending record, because no server answer is awaited: once recordSale returns, the sale
// stands. Whatever goes wrong after that, in reading back, printing or syncing, must not make the
// charge fail.
QCoro::Task<selling::ChargeResult> ChargingService::chargeOffline(
    selling::Cart cart, selling::PaymentPlan plan,
    std::optional<DiscountAuthorization> authorization, std::optional<selling::Cents> bankCents,
    std::optional<std::string> servedBy) {
    QPointer<ChargingService> self(this);
    const EngineState& state = m_owner.state();
    std::shared_ptr<Store> store = m_owner.store();
    const Json rules = fiscalRules(state);
    // Checked before anything is written. The plan's amounts are dereferenced without a test, so
    // callers must have ruled out a plan without them, which is what planHasAmounts in the charge
    // guard is for.
    if (auto refusal = selling::offlineRefusal(cart, plan.amounts->amount_due,
                                               numberAt(rules, "simplified_max_total"))) {
        throw CodeError(*refusal);
    }

    selling::SaleToRecord sale;
    sale.session_id = openSessionId(state.session);
    // Copied, not moved: the ticket further down still needs the cart and the plan.
    sale.lines = cart;
    sale.pay = plan;
    sale.stamp_duty = selling::stampDutyApplies(rules);
    sale.time_zone = textAt(rules, "time_zone");
    sale.moment = m_owner.now();
    if (state.operator_ && !state.operator_->member_id.empty()) {
        sale.operator_id = state.operator_->member_id;
    }
    if (authorization) sale.discount_authorized_by = authorization->offline_by;
    // Taken before the sale is moved away, so the ticket shows the same time as the recorded sale.
    const QDateTime moment = sale.moment;

    std::vector<KvRecord> extra;
    // The removal of the prepaid amount is handed to recordSale together with the sale that uses
    // it. If recording throws, the state below is not touched and still shows the amount.
    if (bankCents) extra.push_back(KvRecord{terminal::kPrepaidKey, std::nullopt});
    selling::RecordedSale recorded =
        co_await selling::recordSale(store, std::move(sale), std::move(extra));

    std::optional<DeviceBook> book;
    int count = 0;
    bool readBack = false;
    try {
        book = co_await device_book::read(*store);
        count = co_await outbox::unsentCount(store);
        // Set only after both reads succeed, so the book and the unsent count are updated together
        // or not at all. A failure is swallowed because the sale is already recorded.
        readBack = true;
    } catch (...) {
    }
    if (self) {
        self->m_owner.patch([&](EngineState& s) {
            if (readBack) {
                s.book = book;
                s.unsent = count;
            }
            // Cleared even when the read back failed, since the stored amount went with the sale.
            if (bankCents) s.prepaid = nullptr;
        });
    }

    selling::ChargeResult result;
    result.number = textAt(recorded.event.payload, "number");
    result.offline = true;
    result.change = recorded.amounts.change_due;
    result.amount_due = recorded.amounts.amount_due;
    result.printed = true;
    if (!self) co_return result;

    PrintingService::TicketToPrint ticket;
    ticket.number = result.number;
    ticket.sold_at = moment;
    ticket.lines = std::move(cart);
    ticket.pay = std::move(plan);
    ticket.served_by = std::move(servedBy);
    ticket.offline = true;
    try {
        co_await self->m_neighbours.printTicket(std::move(ticket));
    } catch (...) {
        result.printed = false;  // the sale stands; the done view says so
    }
    // Not awaited, so the result returns without waiting for the server.
    if (self) startDetached(self->m_neighbours.syncNow(), "sync after an offline sale");
    co_return result;
}

// ---- pending charge ----------------------------------------------------------------

QCoro::Task<Json> ChargingService::resolvePending() {
    return m_resolveRuns.join([this] { return runResolve(); });
}

// Settles the stored pending charge by asking the server for it by key. Returns null when there is
// nothing to settle or a charge is running, otherwise the sale as the server last described it.
// The record is released only on "completed", "failed" or "cancelled".
QCoro::Task<Json> ChargingService::runResolve() {
    QPointer<ChargingService> self(this);
    StateOwner& owner = m_owner;
    // A charge under way owns its pending record until it ends.
    if (owner.state().charging) co_return Json(nullptr);
    std::shared_ptr<Store> store = owner.requireStore();
    // The store decides, not the state: a record that survived a restart is found here, and a
    // state that still shows a charge the store no longer has is cleared below.
    const std::optional<std::string> stored = co_await store->get(selling::kPendingChargeKey);
    const std::optional<selling::PendingCharge> pending = selling::pendingFromStored(stored);
    if (!self) co_return Json(nullptr);
    if (!pending) {
        if (!owner.state().pending.is_null()) {
            owner.patch([](EngineState& s) { s.pending = nullptr; });
        }
        co_return Json(nullptr);
    }

    Json sale = co_await owner.track(owner.api().saleByKey(pending->key));
    if (selling::needsCancel(sale)) {
        // Also stops a request still on its way from creating the sale later.
        if (!self) co_return Json(nullptr);
        // The answer to the cancel replaces the first one, so the status below is judged on what
        // the server says after cancelling.
        sale = co_await owner.track(owner.api().cancelSale(pending->session_id, pending->key));
    }
    const std::string status = selling::saleStatus(sale);
    const bool completed = status == "completed";
    // Any other status leaves the record and the state as they are, so the resolution can be run
    // again.
    if (!completed && status != "failed" && status != "cancelled") co_return sale;  // not yet

    std::optional<terminal::CardRecord> prepaid;
    // Card money comes back only when the sale did not happen. With bank_cents at 1250, "failed"
    // restores 1250 as prepaid, while "completed" restores nothing because the sale used it.
    if (!completed && pending->bank_cents) {
        std::string currency = pending->request_currency;
        // A record without a currency falls back to the one in the current rules.
        if (currency.empty() && self)
            currency = textAt(fiscalRules(owner.state()), "currency_code");
        const QDateTime at = self ? owner.now() : QDateTime::currentDateTimeUtc();
        prepaid = selling::restoredPrepaid(*pending->bank_cents, std::move(currency), isoText(at));
    }
    const bool released = co_await selling::releasePending(store.get(), pending->key, prepaid);
    // The outcome is announced only when this run released the record. Without that, the state
    // stays as it was.
    if (!released || !self) co_return sale;

    if (completed) {
        // Printed before the state changes, because the outcome carries whether the ticket came
        // out; until then the charge still shows as pending.
        const bool printed = co_await self->m_neighbours.printSaleTicket(sale, true);
        if (!self) co_return sale;
        selling::Outcome outcome;
        outcome.type = selling::Outcome::Type::Sold;
        outcome.result = selling::chargeResultFromSale(sale, printed);
        const Json value = outcome;
        owner.patch([&](EngineState& s) {
            s.pending = nullptr;
            s.outcome = value;
        });
    } else {
        selling::Outcome outcome;
        outcome.type = selling::Outcome::Type::NotSold;
        // The lines come from the stored record, so the unsold cart is available even after a
        // restart.
        outcome.lines = pending->lines;
        const Json value = outcome;
        owner.patch([&](EngineState& s) {
            s.pending = nullptr;
            if (prepaid) s.prepaid = terminal::toJson(*prepaid);
            s.outcome = value;
        });
    }
    co_return sale;
}

// Does nothing when there is no outcome, which spares a needless state change.
void ChargingService::clearOutcome() {
    if (m_owner.state().outcome.is_null()) return;
    m_owner.patch([](EngineState& s) { s.outcome = nullptr; });
}

void ChargingService::followConnection() {
    const EngineState& state = m_owner.state();
    // Reacts to the change from offline to online, not to being online. The last value is stored
    // before the early return, so a reconnection without a pending charge is used up too: offline,
    // online, online starts at most one resolution.
    const bool cameOnline = state.online && !m_wasOnline;
    m_wasOnline = state.online;
    if (!cameOnline || state.pending.is_null()) return;
    // After every listener has seen the change that brought the connection back.
    startDetachedLater(
        this, [this] { return resolveInBackground(this); }, "ChargingService::resolvePending");
}
