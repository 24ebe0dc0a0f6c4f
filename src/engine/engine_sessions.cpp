// The engine's register session operations: reading, opening and closing the
// register's session on the server, and cash put into or taken out of the
// drawer, online on the server or offline in the outbox.

#include "engine/engine.h"
#include "base/errors.h"
#include "operators/operator_rights.h"

namespace {

// Asked again after a wait, because another register may have been chosen meanwhile: a session
// fetched for "r1" must not be shown under "r2". It is false when no register is set.
bool sameRegister(const EngineState& s, const std::string& registerId) {
    return s.register_ && s.register_->id == registerId;
}

// An empty result means there is no session to work on: null, a non-object, a missing id and an id
// that is not a string, such as {"id": 7}, all end there. Closing and cash movements turn it into
// "not_ready".
std::string sessionId(const Json& session) {
    if (!session.is_object()) return {};
    auto id = session.find("id");
    return id != session.end() && id->is_string() ? id->get<std::string>() : std::string();
}

}  // namespace

// The engine comes as a guarded pointer because callers reach this after their own waits. The
// opener is copied into the coroutine first, so the callable stays alive while it runs even if the
// engine is destroyed. Without an opener set, the engine's own openDrawer is used.
QCoro::Task<void> Engine::openDrawerQuietly(QPointer<Engine> self) {
    if (!self) co_return;
    DrawerOpener opener = self->m_openDrawer;
    try {
        if (opener) {
            co_await opener();
        } else {
            co_await self->openDrawer();
        }
    } catch (...) {
        // The movement is recorded; a drawer that does not open is opened by hand.
    }
}

QCoro::Task<Json> Engine::refreshSession() {
    QPointer<Engine> self(this);
    std::shared_ptr<Store> store = requireStore();
    if (!m_state.register_) co_return Json(nullptr);
    const std::string registerId = m_state.register_->id;
    std::shared_ptr<sessions::Generations> generations = m_generations;
    // Read before the first request. If an open or close moves the counter from 4 to 5 while this
    // refresh waits, the write below still carries 4 and is refused, so an old answer cannot
    // replace a newer session.
    const int generation = generations->current();

    Json registers = co_await track(m_api.registers());
    Json session = nullptr;
    if (auto id = sessions::openSessionId(registers, registerId)) {
        if (!self) co_return Json(nullptr);
        session = co_await self->track(self->m_api.session(*id));
    }
    const bool written =
        co_await sessions::guardedWrite(store, generations, registerId, session, generation);
    // A refused write also leaves the state untouched, and the caller gets null rather than the
    // outdated session.
    if (!written) co_return Json(nullptr);
    if (self && sameRegister(self->m_state, registerId)) {
        self->patch([&](EngineState& s) { s.session = session; });
    }
    co_return session;
}

QCoro::Task<void> Engine::openSession(double openingCash) {
    QPointer<Engine> self(this);
    std::shared_ptr<Store> store = requireStore();
    if (!m_state.register_) throw CodeError("not_ready");
    const std::string registerId = m_state.register_->id;
    std::shared_ptr<sessions::Generations> generations = m_generations;
    // From here on, a refresh started earlier can no longer overwrite the result.
    const int generation = generations->advance();
    Json session = co_await track(m_api.openRegister(registerId, openingCash));
    const bool written =
        co_await sessions::guardedWrite(store, generations, registerId, session, generation);
    if (written && self && sameRegister(self->m_state, registerId)) {
        self->patch([&](EngineState& s) { s.session = session; });
    }
}

QCoro::Task<Json> Engine::closeSession(double countedCash, std::string notes) {
    QPointer<Engine> self(this);
    std::shared_ptr<Store> store = requireStore();
    const std::string id = sessionId(m_state.session);
    if (id.empty()) throw CodeError("not_ready");
    std::shared_ptr<sessions::Generations> generations = m_generations;
    generations->advance();
    Json closed = co_await track(m_api.closeSession(id, countedCash, std::move(notes)));
    // Advanced a second time because a refresh begun while the close was on its way took the
    // number of the first advance and may have read the session as still open. Its write must be
    // refused too, or the closed session would come back.
    generations->advance();
    std::vector<KvRecord> batch{KvRecord{sessions::kSessionKey, std::nullopt}};
    co_await store->write(std::move(batch));
    if (self) self->patch([](EngineState& s) { s.session = nullptr; });
    co_return closed;
}

QCoro::Task<bool> Engine::cashMovement(std::string type, double amount, std::string reason) {
    QPointer<Engine> self(this);
    std::shared_ptr<Store> store = requireStore();
    const std::string id = sessionId(m_state.session);
    if (id.empty()) throw CodeError("not_ready");

    if (m_state.online) {
        co_await requireCurrentOperator();  // fails with "pin_again"
        bool uncertain = false;
        try {
            co_await track(m_api.cashMovement(id, type, amount, reason));
        } catch (const NetworkError&) {
            // It may or may not have been recorded: queueing it could count it twice.
            uncertain = true;
        }
        if (uncertain) throw CodeError("cash_uncertain");
        co_await openDrawerQuietly(self);
        co_return false;
    }

    const Json account = m_state.auth ? m_state.auth->account : Json(nullptr);
    if (!managesTill(account)) throw CodeError("cash_needs_manager");
    outbox::CashMovement movement;
    movement.session_id = id;
    movement.type = std::move(type);
    movement.amount = amount;
    movement.reason = std::move(reason);
    if (m_state.operator_ && !m_state.operator_->member_id.empty()) {
        movement.operator_id = m_state.operator_->member_id;
    }
    // From here the movement is in the outbox. Reading the book and the count back may fail
    // without failing the call, since an error now would look like an unrecorded movement and
    // invite a second entry.
    co_await outbox::recordCash(store, std::move(movement), now());
    try {
        std::optional<DeviceBook> book = co_await device_book::read(*store);
        const int count = co_await outbox::unsentCount(store);
        if (self) {
            self->patch([&](EngineState& s) {
                s.book = book;
                s.unsent = count;
            });
        }
    } catch (...) {
    }
    co_await openDrawerQuietly(self);
    // True tells the caller that the movement waits in the outbox; the online branch gives false
    // once the server has taken it.
    co_return true;
}
