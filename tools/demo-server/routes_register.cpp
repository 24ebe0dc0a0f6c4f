// Registers and their sessions: opening with a counted float, the session's
// figures, cash put in or taken out, and closing with the counted cash.

#include "app.h"
#include "clock.h"
#include "money.h"
#include "routes.h"
#include "sales_book.h"

namespace demo {

namespace {

// Copied out of the query row, so the handlers can go on using the values once the statement is
// gone.
struct SessionRow {
    std::string register_id, status;
};

// Matching on the seller as well as the id makes another seller's session answer 404, the same as
// an unknown one. The status is handed back unchecked: viewing accepts a closed session, while
// closing and cash movements refuse it themselves.
SessionRow requireSession(Db& db, const Caller& caller, const std::string& sessionId) {
    auto stmt = db.prepare("SELECT register_id, status FROM sessions WHERE id = ? AND seller_id = ?");
    stmt.bind(sessionId).bind(caller.seller_id);
    if (!stmt.step()) throw HttpError(404, "Esa sesión de caja no existe", "SESSION_NOT_FOUND");
    return {stmt.text(0), stmt.text(1)};
}

// Reads a currency amount from the body and returns it in cents, so 12.5 becomes 1250. allowZero
// also makes the field optional: missing or null then counts as 0, otherwise it is a 400. A value
// that is not a number is a 400 in both cases, and a negative one a 422.
std::int64_t cashAmount(const Json& body, const char* field, bool allowZero) {
    if (!body.contains(field) || body[field].is_null()) {
        if (allowZero) return 0;
        throw HttpError(400, std::string("Falta el campo ") + field, "BAD_REQUEST");
    }
    if (!body[field].is_number()) throw HttpError(400, std::string("El campo ") + field + " debe ser un importe", "BAD_REQUEST");
    const std::int64_t cents = money::toCents(body[field].get<double>());
    // Tested after the conversion, so it is the amount in cents that must be above zero when
    // allowZero is false.
    if (cents < 0 || (!allowZero && cents == 0)) {
        throw HttpError(422, std::string("El importe de ") + field + " no es válido", "BAD_AMOUNT");
    }
    return cents;
}

}  // namespace

// The handlers keep a reference to app, so it must outlive the router.
void addRegisterRoutes(Router& router, App& app) {
    router.add("GET", "/vendor/pos/registers", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        // The subquery yields NULL for a register without an open session, which becomes a null
        // open_session_id below. It counts on a register having at most one open session, the rule
        // the open route checks.
        auto stmt = app.db().prepare(
            "SELECT r.id, r.name, r.is_active, (SELECT s.id FROM sessions s WHERE s.register_id = r.id AND "
            "s.status = 'open') FROM registers r WHERE r.seller_id = ? ORDER BY r.position");
        stmt.bind(caller.seller_id);
        Json registers = Json::array();
        while (stmt.step()) {
            registers.push_back({{"id", stmt.text(0)},
                                 {"name", stmt.text(1)},
                                 {"is_active", stmt.i64(2) != 0},
                                 {"open_session_id", stmt.isNull(3) ? Json(nullptr) : Json(stmt.text(3))}});
        }
        return Reply{200, Json{{"registers", registers}}, {}};
    });

    router.add("POST", "/vendor/pos/registers/{}/open", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        const std::string& registerId = req.params[0];
        app.requireRegister(caller, registerId, true);
        const std::int64_t opening = cashAmount(req.json(), "opening_cash", true);
        // The search for an open session and the insert share this transaction, so the rule of one
        // open session per register is checked and written together.
        Transaction tx(app.db());
        auto open = app.db().prepare("SELECT id FROM sessions WHERE register_id = ? AND status = 'open'");
        open.bind(registerId);
        // The id of the session already open goes with the error, so a client can carry on with
        // that one.
        if (open.step()) throw HttpError(409, "Esta caja ya está abierta", "ALREADY_OPEN", {{"session_id", open.text(0)}});
        const std::string id = newId("pos_sess");
        auto insert = app.db().prepare(
            "INSERT INTO sessions(id, seller_id, register_id, status, opening_cash, opened_at, opened_by) "
            "VALUES(?,?,?,'open',?,?,?)");
        insert.bind(id).bind(caller.seller_id).bind(registerId).bind(opening).bind(isoUtc(nowMs())).bind(caller.member()).run();
        tx.commit();
        return Reply{201, Json{{"session", sessionView(app.db(), id)}}, {}};
    });

    router.add("GET", "/vendor/pos/sessions/{}", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireSession(app.db(), caller, req.params[0]);
        return Reply{200, Json{{"session", sessionView(app.db(), req.params[0])}}, {}};
    });

    router.add("POST", "/vendor/pos/sessions/{}/close", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        const std::string& id = req.params[0];
        const SessionRow session = requireSession(app.db(), caller, id);
        if (session.status != "open") throw HttpError(409, "Esta sesión de caja ya está cerrada", "SESSION_CLOSED");
        const Json body = req.json();
        const std::int64_t counted = cashAmount(body, "counted_cash", true);
        const auto notes = optionalText(body, "notes");
        Transaction tx(app.db());
        // Taken before the update, so expected is what the session's figures give at closing. The
        // view holds currency amounts, hence the way back to cents.
        const Json before = sessionView(app.db(), id);
        const std::int64_t expected = money::toCents(before["summary"]["expected_cash"].get<double>());
        auto close = app.db().prepare(
            "UPDATE sessions SET status = 'closed', closed_at = ?, closed_by = ?, counted_cash = ?, expected_cash = ?, "
            "difference = ?, notes = ? WHERE id = ?");
        // Notes that are blank after trimming are stored as NULL, not as empty text.
        const std::optional<std::string> note = notes && !trimmed(*notes).empty() ? std::optional(trimmed(*notes)) : std::nullopt;
        // The difference is negative when cash is missing: expected 125.50 and counted 125.00
        // store 12500 - 12550 = -50 cents.
        close.bind(isoUtc(nowMs())).bind(caller.member()).bind(counted).bind(expected).bind(counted - expected)
            .bind(note).bind(id).run();
        tx.commit();
        return Reply{200, Json{{"session", sessionView(app.db(), id)}}, {}};
    });

    router.add("POST", "/vendor/pos/sessions/{}/cash", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        const std::string& id = req.params[0];
        const SessionRow session = requireSession(app.db(), caller, id);
        if (session.status != "open") throw HttpError(409, "Esta sesión de caja está cerrada", "SESSION_CLOSED");
        const Json body = req.json();
        const std::string type = requireText(body, "type");
        if (type != "in" && type != "out") throw HttpError(422, "El tipo debe ser in u out", "BAD_TYPE");
        // Zero is refused and the amount is stored positive, because the type alone carries the
        // direction: sessionView adds an 'in' and subtracts an 'out'.
        const std::int64_t amount = cashAmount(body, "amount", false);
        const std::string reason = trimmed(requireText(body, "reason"));
        if (reason.empty()) throw HttpError(422, "Falta el motivo", "NO_REASON");
        const std::string movementId = newId("cash");
        auto insert = app.db().prepare(
            "INSERT INTO cash_movements(id, session_id, type, amount, reason, member_id, created_at, source) "
            "VALUES(?,?,?,?,?,?,?,'online')");
        insert.bind(movementId).bind(id).bind(type).bind(amount).bind(reason).bind(caller.member()).bind(isoUtc(nowMs())).run();
        // The session view is built after the insert, so its expected cash already includes this
        // movement.
        return Reply{201, Json{{"movement", {{"id", movementId}, {"type", type}, {"amount", money::fromCents(amount)},
                                             {"reason", reason}}},
                               {"session", sessionView(app.db(), id)}}, {}};
    });
}

}  // namespace demo
