/*
 * Decides who works the till and keeps that operator in both the store and the shared state. Each
 * sign-in path builds an operator record and hands it to setOperator, and locking passes an empty
 * one the same way. An online sign-in also saves a PIN record, which later offline sign-ins and
 * offline discount approvals are checked against. The service may be destroyed during a wait, so
 * the paths that touch it afterwards test a guarded pointer first.
 */
#include "engine/operator_service.h"

#include <QLocale>
#include <QPointer>
#include <set>

#include "base/errors.h"
#include "base/json_fields.h"
#include "operators/operator_rights.h"
#include "operators/pin_records.h"

namespace {

namespace strict = json_fields::strict;

// Without an operator the key is still part of the batch, with no value, so that a lock also
// clears the stored operator instead of leaving the old one for the next start.
std::vector<KvRecord> operatorBatch(const std::optional<OperatorRecord>& op) {
    std::vector<KvRecord> batch;
    if (op) {
        batch.push_back(KvRecord{keys::kOperator, Json(*op).dump()});
    } else {
        batch.push_back(KvRecord{keys::kOperator, std::nullopt});
    }
    return batch;
}

std::string accountMemberId(const EngineState& state) {
    if (!state.auth) return {};
    return strict::textAt(state.auth->account, "member_id").value_or("");
}

std::string registerId(const EngineState& state) {
    return state.register_ ? state.register_->id : std::string();
}

}  // namespace

// The account's own member id is passed along so that the shared test can tell the account from an
// employee. The leading :: is needed, since the plain name would find this method itself.
bool OperatorService::operatorExpired() const {
    const EngineState& state = m_owner.state();
    return ::operatorExpired(state.operator_, accountMemberId(state), m_owner.now());
}

QCoro::Task<void> OperatorService::setOperator(std::optional<OperatorRecord> op) {
    QPointer<OperatorService> self(this);
    std::shared_ptr<Store> store = m_owner.requireStore();
    // The store is written before the state. If the write throws, the state keeps the previous
    // operator and the two do not drift apart.
    co_await store->write(operatorBatch(op));
    if (!self) co_return;
    self->m_owner.patch([&op](EngineState& s) { s.operator_ = std::move(op); });
}

QCoro::Task<OperatorOptions> OperatorService::operatorOptions() {
    std::shared_ptr<Store> store = m_owner.requireStore();
    const QLocale locale(QString::fromStdString(m_owner.state().config.lang));
    const Clock clock = m_owner.clock();

    Json list;
    bool offline = false;
    // Only a network failure leads to the local list; any other error goes to the caller and no
    // PIN record is deleted. The flag carries the result out because C++ does not allow co_await
    // inside a catch handler.
    try {
        auto call = m_owner.api().operators(registerId(m_owner.state()));
        list = co_await m_owner.track(std::move(call));
    } catch (const NetworkError&) {
        offline = true;
    }

    OperatorOptions options;
    if (offline) {
        auto listing = pins::listPinRecords(*store, clock, locale);
        for (const auto& record : co_await std::move(listing)) {
            options.operators.push_back(
                OperatorEntry{record.member_id, record.name, record.max_discount});
        }
        co_return options;
    }

    options.online = true;
    std::set<std::string> listed;
    if (list.is_array()) {
        for (const auto& item : list) {
            auto entry = item.get<OperatorEntry>();
            // An entry without a member id cannot sign in with a PIN, so it is not offered and
            // protects no PIN record.
            if (entry.member_id.empty()) continue;
            listed.insert(entry.member_id);
            options.operators.push_back(std::move(entry));
        }
    }
    // People no longer allowed on this register lose the PIN kept here, so
    // they cannot take the till offline either.
    auto listing = pins::listPinRecords(*store, clock, locale);
    // Collected first and deleted in one call. With "a" and "b" on the server's list and records
    // for "b" and "c" on the device, only "c" is removed.
    std::vector<std::string> removed;
    for (const auto& record : co_await std::move(listing)) {
        if (!listed.count(record.member_id)) removed.push_back(record.member_id);
    }
    auto deleting = pins::deletePinRecords(*store, std::move(removed));
    co_await std::move(deleting);
    co_return options;
}

QCoro::Task<OperatorRecord> OperatorService::operatorLogin(OperatorEntry entry, std::string pin,
                                                           bool online) {
    QPointer<OperatorService> self(this);
    std::shared_ptr<Store> store = m_owner.requireStore();
    const Clock clock = m_owner.clock();

    if (!online) {
        auto checking = pins::checkPin(*store, entry.member_id, std::move(pin), clock);
        // Name, limit and manager right come from the PIN record, not from the entry the caller
        // passed. Token and expiry stay empty. A wrong PIN leaves by exception before any operator
        // is set.
        const PinRecord record = co_await std::move(checking);
        OperatorRecord op;
        op.member_id = record.member_id;
        op.name = record.name;
        op.max_discount = record.max_discount;
        op.manager = record.manager;
        // The PIN has already been accepted, so the record is still returned, but with the service
        // gone nothing is stored or shown.
        if (!self) co_return op;
        auto setting = self->setOperator(op);
        co_await std::move(setting);
        co_return op;
    }

    auto login = m_owner.api().operatorLogin(entry.member_id, pin, registerId(m_owner.state()));
    const Json answer = co_await m_owner.track(std::move(login));
    if (!self) throw CodeError("not_ready");

    OperatorRecord op;
    op.member_id = entry.member_id;
    op.name = strict::textAt(strict::objectAt(answer, "operator"), "name").value_or("");
    // The server's name wins; the one from the list fills in when the answer has none or an empty
    // one.
    if (op.name.empty()) op.name = entry.name;
    op.token = strict::textAt(answer, "token");
    op.expires_at = strict::textAt(answer, "expires_at");
    // Not stored yet: only so that `me` goes out with the operator's header.
    self->m_owner.patch([&op](EngineState& s) { s.operator_ = op; });

    auto asking = self->m_owner.api().me(false);
    const Json me = co_await self->m_owner.track(std::move(asking));
    if (!self) throw CodeError("not_ready");
    // The limit and the manager right are taken from the answer to `me`, asked in the operator's
    // name, and not from the list entry. A missing limit counts as 0.
    op.max_discount = strict::numberAt(me, "max_discount").value_or(0);
    op.manager = managesTill(me);

    const PinHolder holder{op.member_id, op.name, op.max_discount, op.manager};
    // Saved only once the limit and the manager right are known, because an offline sign-in reads
    // both from this record later. The PIN is moved here, its last use.
    auto saving = pins::savePinRecord(*store, holder, std::move(pin), clock);
    co_await std::move(saving);
    if (!self) throw CodeError("not_ready");
    auto setting = self->setOperator(op);
    co_await std::move(setting);
    co_return op;
}

// The operator is built from the account data already in the state, with no server call and no
// PIN. It gets no token, and the account's email serves as its name.
QCoro::Task<OperatorRecord> OperatorService::continueAsAccount() {
    const EngineState& state = m_owner.state();
    if (!state.auth) throw CodeError("not_ready");
    const Json account = state.auth->account;
    OperatorRecord op;
    op.member_id = strict::textAt(account, "member_id").value_or("");
    op.name = state.auth->email;
    op.max_discount = strict::numberAt(account, "max_discount").value_or(0);
    op.manager = managesTill(account);
    auto setting = setOperator(op);
    co_await std::move(setting);
    co_return op;
}

QCoro::Task<void> OperatorService::lock(bool duringCharge) {
    const EngineState& state = m_owner.state();
    // Returns without an error, so a caller cannot tell from the result that the operator stayed.
    // With bankBusy set, lock() does nothing while lock(true) still clears the operator.
    if ((state.charging || state.bankBusy) && !duringCharge) co_return;
    auto setting = setOperator(std::nullopt);
    co_await std::move(setting);
}

QCoro::Task<bool> OperatorService::lockIfExpired() {
    const EngineState& state = m_owner.state();
    // While offline the till is not locked for expiry, since a new online sign-in would not be
    // possible.
    if (!state.online || state.charging || state.bankBusy || !operatorExpired()) co_return false;
    auto locking = lock(false);
    co_await std::move(locking);
    co_return true;
}

QCoro::Task<void> OperatorService::requireCurrentOperator() {
    if (!operatorExpired()) co_return;
    // Locks even during a charge, because the work must not go on under an expired sign-in. The
    // lock is awaited before the throw, so the operator is already cleared when the caller sees
    // "pin_again".
    auto locking = lock(true);
    co_await std::move(locking);
    throw CodeError("pin_again");
}

// Gives back a proof of approval and leaves the current operator unchanged. Online the proof is
// the token, offline it is the approver's member id; the other field stays empty.
QCoro::Task<DiscountAuthorization> OperatorService::authorizeDiscount(std::string memberId,
                                                                      std::string pin,
                                                                      double percent, bool online) {
    std::shared_ptr<Store> store = m_owner.requireStore();
    DiscountAuthorization authorization;
    if (online) {
        auto call = m_owner.api().authorizeDiscount(memberId, std::move(pin),
                                                    registerId(m_owner.state()), percent);
        const Json answer = co_await m_owner.track(std::move(call));
        authorization.token = strict::textAt(answer, "token");
        authorization.name =
            strict::textAt(strict::objectAt(answer, "authorized_by"), "name").value_or("");
        co_return authorization;
    }
    auto checking = pins::checkPin(*store, memberId, std::move(pin), m_owner.clock());
    const PinRecord record = co_await std::move(checking);
    // The limit itself is allowed: with a limit of 10, a discount of 10 passes and 10.5 is
    // refused. Online this comparison is left to the server.
    if (record.max_discount < percent) {
        throw PinRefusedError(PinRefusal{"discount_limit", std::nullopt, 0});
    }
    authorization.offline_by = record.member_id;
    authorization.name = record.name;
    co_return authorization;
}
