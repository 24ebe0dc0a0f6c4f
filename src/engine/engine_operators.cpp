// The engine's operator operations: listing who may take the till, signing in
// online (server token) or offline (local PIN record), continuing as the
// account, locking, the operator's expiry, and authorising a discount.

#include "operators/operators.h"

#include <QLocale>
#include <algorithm>
#include <set>

#include "engine/auto_lock.h"
#include "engine/engine.h"
#include "base/errors.h"
#include "operators/operator_rights.h"
#include "operators/pin_records.h"

namespace {

// A missing key, a wrong type or a value that is no object all give an empty string, so callers
// need not check the shape of an answer first.
std::string textField(const Json& json, const char* key) {
    if (!json.is_object()) return {};
    const auto it = json.find(key);
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Unlike textField, this keeps an absent text apart from an empty one, which matters for tokens
// and expiry times.
std::optional<std::string> optionalText(const Json& json, const char* key) {
    if (!json.is_object()) return std::nullopt;
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Gives null instead of failing, so calls can nest: textField(objectField(answer, "operator"),
// "name") is empty when either level is missing.
Json objectField(const Json& json, const char* key) {
    if (!json.is_object()) return nullptr;
    const auto it = json.find(key);
    return it != json.end() && it->is_object() ? *it : Json(nullptr);
}

// Zero when missing, so a member whose max_discount is not given gets no discount allowance.
double numberField(const Json& json, const char* key) {
    if (!json.is_object()) return 0;
    const auto it = json.find(key);
    return it != json.end() && it->is_number() ? it->get<double>() : 0;
}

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
    return textField(state.auth->account, "member_id");
}

// Waits for the engine's clean-up to finish and reports nothing: the timer's
// test must never leave an exception unobserved.
QCoro::Task<void> lockQuietly(QPointer<Engine> engine) {
    if (!engine) co_return;
    try {
        co_await engine->lockIfExpired();
    } catch (...) {
    }
}

}  // namespace

AutoLock::AutoLock(Engine& engine, QObject* parent) : QObject(parent), m_engine(&engine) {
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &AutoLock::check);
    m_timer.start();
    // The timer first fires a whole interval later, so an operator who has already expired is
    // looked for now.
    check();
}

void AutoLock::check() {
    lockQuietly(m_engine);
}

// ---- Engine operations -------------------------------------------------------

void Engine::setClock(Clock clock) {
    m_clock = std::move(clock);
}

QDateTime Engine::now() const {
    return m_clock();
}

bool Engine::operatorExpired() const {
    return ::operatorExpired(m_state.operator_, accountMemberId(m_state), now());
}

QCoro::Task<void> Engine::setOperator(std::optional<OperatorRecord> op) {
    QPointer<Engine> self(this);
    std::shared_ptr<Store> store = requireStore();
    // Stored first, then shown: if the write fails, the state keeps the previous operator. An
    // empty op signs out.
    co_await store->write(operatorBatch(op));
    if (!self) co_return;
    self->patch([&op](EngineState& s) { s.operator_ = std::move(op); });
}

// A NetworkError switches to the PIN records on this device; other failures, such as a refusal by
// the server, go to the caller. The fallback sits after the try block because co_await is not
// allowed in a catch handler. What follows the server call works on the local copies of store,
// clock and locale.
QCoro::Task<OperatorOptions> Engine::operatorOptions() {
    QPointer<Engine> self(this);
    std::shared_ptr<Store> store = requireStore();
    const std::string registerId = m_state.register_ ? m_state.register_->id : std::string();
    const QLocale locale(QString::fromStdString(m_state.config.lang));
    const Clock clock = m_clock;

    Json list;
    bool offline = false;
    try {
        auto call = m_api.operators(registerId);
        list = co_await track(std::move(call));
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
            if (entry.member_id.empty()) continue;
            listed.insert(entry.member_id);
            options.operators.push_back(std::move(entry));
        }
    }
    // People no longer allowed on this register lose the PIN kept here, so
    // they cannot take the till offline either.
    auto listing = pins::listPinRecords(*store, clock, locale);
    std::vector<std::string> removed;
    for (const auto& record : co_await std::move(listing)) {
        // If the server lists m1 and m2 while the device holds PINs for m2 and m3, m3 is removed.
        // An empty list removes every record found.
        if (!listed.count(record.member_id)) removed.push_back(record.member_id);
    }
    auto deleting = pins::deletePinRecords(*store, std::move(removed));
    co_await std::move(deleting);
    co_return options;
}

// Offline, the PIN record on this device decides, and the operator gets the rights stored in it,
// without token or expiry. Online, the order matters: the server accepts the PIN, the token enters
// the state, me gives the rights, the PIN record is saved, and only then is the operator stored.
QCoro::Task<OperatorRecord> Engine::operatorLogin(OperatorEntry entry, std::string pin,
                                                  bool online) {
    QPointer<Engine> self(this);
    std::shared_ptr<Store> store = requireStore();
    const Clock clock = m_clock;

    if (!online) {
        auto checking = pins::checkPin(*store, entry.member_id, std::move(pin), clock);
        const PinRecord record = co_await std::move(checking);
        OperatorRecord op;
        op.member_id = record.member_id;
        op.name = record.name;
        op.max_discount = record.max_discount;
        op.manager = record.manager;
        if (!self) co_return op;
        auto setting = self->setOperator(op);
        co_await std::move(setting);
        co_return op;
    }

    const std::string registerId = m_state.register_ ? m_state.register_->id : std::string();
    // The PIN is passed as a copy, because savePinRecord still needs it below.
    auto login = m_api.operatorLogin(entry.member_id, pin, registerId);
    const Json answer = co_await track(std::move(login));
    if (!self) throw CodeError("not_ready");

    OperatorRecord op;
    op.member_id = entry.member_id;
    op.name = textField(objectField(answer, "operator"), "name");
    if (op.name.empty()) op.name = entry.name;
    op.token = optionalText(answer, "token");
    op.expires_at = optionalText(answer, "expires_at");
    // Not stored yet: only so that `me` goes out with the operator's header.
    self->patch([&op](EngineState& s) { s.operator_ = op; });

    auto asking = self->m_api.me(false);
    const Json me = co_await self->track(std::move(asking));
    if (!self) throw CodeError("not_ready");
    op.max_discount = numberField(me, "max_discount");
    op.manager = managesTill(me);

    const PinHolder holder{op.member_id, op.name, op.max_discount, op.manager};
    // Reached only after the server accepted the PIN. This record is what lets the same person
    // sign in offline later, with the name and rights just obtained.
    auto saving = pins::savePinRecord(*store, holder, std::move(pin), clock);
    co_await std::move(saving);
    if (!self) throw CodeError("not_ready");
    auto setting = self->setOperator(op);
    co_await std::move(setting);
    co_return op;
}

// Asks for no PIN and makes no server call: the rights come from the stored account data, and the
// e-mail serves as the name. Token and expiry stay unset.
QCoro::Task<OperatorRecord> Engine::continueAsAccount() {
    if (!m_state.auth) throw CodeError("not_ready");
    const Json account = m_state.auth->account;
    OperatorRecord op;
    op.member_id = textField(account, "member_id");
    op.name = m_state.auth->email;
    op.max_discount = numberField(account, "max_discount");
    op.manager = managesTill(account);
    auto setting = setOperator(op);
    co_await std::move(setting);
    co_return op;
}

// While a charge or bank operation runs, the request is silently dropped unless duringCharge tells
// it to go ahead.
QCoro::Task<void> Engine::lock(bool duringCharge) {
    if ((m_state.charging || m_state.bankBusy) && !duringCharge) co_return;
    auto setting = setOperator(std::nullopt);
    co_await std::move(setting);
}

QCoro::Task<bool> Engine::lockIfExpired() {
    // Offline, an expired operator stays in place, and a running charge or bank operation is not
    // interrupted; AutoLock's next check tries again.
    if (!m_state.online || m_state.charging || m_state.bankBusy || !operatorExpired())
        co_return false;
    auto locking = lock(false);
    co_await std::move(locking);
    co_return true;
}

QCoro::Task<void> Engine::requireCurrentOperator() {
    if (!operatorExpired()) co_return;
    // This guard is also used by the charging service, when charging may be set, so lock is told
    // to go ahead regardless. The operator is cleared before "pin_again" is thrown; if clearing
    // fails, that error comes out instead.
    auto locking = lock(true);
    co_await std::move(locking);
    throw CodeError("pin_again");
}

// Leaves the signed-in operator as it is. Online, the result carries the server's token; offline
// it carries offline_by, the member whose PIN record allowed the discount, and no token.
QCoro::Task<DiscountAuthorization> Engine::authorizeDiscount(std::string memberId, std::string pin,
                                                             double percent, bool online) {
    std::shared_ptr<Store> store = requireStore();
    DiscountAuthorization authorization;
    if (online) {
        const std::string registerId = m_state.register_ ? m_state.register_->id : std::string();
        auto call = m_api.authorizeDiscount(memberId, std::move(pin), registerId, percent);
        const Json answer = co_await track(std::move(call));
        authorization.token = optionalText(answer, "token");
        authorization.name = textField(objectField(answer, "authorized_by"), "name");
        co_return authorization;
    }
    auto checking = pins::checkPin(*store, memberId, std::move(pin), m_clock);
    const PinRecord record = co_await std::move(checking);
    // The limit itself is allowed: with a max_discount of 10, a discount of 10 percent passes and
    // 10.5 is refused, even though the PIN was accepted.
    if (record.max_discount < percent) {
        throw PinRefusedError(PinRefusal{"discount_limit", std::nullopt, 0});
    }
    authorization.offline_by = record.member_id;
    authorization.name = record.name;
    co_return authorization;
}
