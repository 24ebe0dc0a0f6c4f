// Sign-in, the account's stores, the member record, the tax profile, and the
// employees who take over the till with their PIN.

#include <algorithm>

#include "app.h"
#include "clock.h"
#include "routes.h"
#include "security.h"
#include "seed.h"

namespace demo {

namespace {

constexpr int kPinAttempts = 5;
// 900,000 ms, a quarter of an hour.
constexpr std::int64_t kPinLockMs = 15 * 60 * 1000;

struct Member {
    std::string id, name;
    double max_discount = 0;
    bool is_owner = false;
    Json levels;
};

// The store is part of the condition, so a member of another store gets the same 404 as an unknown
// id. The column numbers below follow the order of the SELECT, and the values follow the field
// order of Member.
Member readMember(Db& db, const std::string& memberId, const std::string& sellerId) {
    auto stmt = db.prepare("SELECT id, name, max_discount, is_owner, levels FROM members WHERE id = ? AND seller_id = ?");
    stmt.bind(memberId).bind(sellerId);
    if (!stmt.step()) throw HttpError(404, "Esa persona no es de esta tienda", "MEMBER_NOT_FOUND");
    return {stmt.text(0), stmt.text(1), stmt.real(2), stmt.i64(3) != 0, Json::parse(stmt.text(4))};
}

// Checks an employee's PIN, counting wrong attempts: the fifth in a row locks the
// PIN for a quarter of an hour, so that PINs cannot be tried one after another.
Member checkPin(Db& db, const std::string& memberId, const std::string& sellerId, const std::string& pin) {
    auto stmt = db.prepare(
        "SELECT pin_salt, pin_hash, pin_iterations, pin_failures, pin_locked_until FROM members "
        "WHERE id = ? AND seller_id = ?");
    stmt.bind(memberId).bind(sellerId);
    // Column 1 is pin_hash. An unknown member and one without a PIN get the same answer.
    if (!stmt.step() || stmt.isNull(1)) throw HttpError(403, "Esta persona no tiene PIN en esta tienda", "PIN_NONE");
    const HashedSecret stored{stmt.text(0), stmt.text(1), static_cast<int>(stmt.i64(2))};
    const std::int64_t failures = stmt.i64(3);
    const auto lockedUntil = stmt.optI64(4);
    // Read once, so the check of the old lock and the end of a new one use the same instant.
    const std::int64_t now = nowMs();
    // While the lock lasts, the PIN is not checked at all: even the right one is refused, and
    // further attempts neither count nor extend the lock.
    if (lockedUntil && *lockedUntil > now) {
        throw HttpError(403, "PIN bloqueado 15 minutos por demasiados intentos", "PIN_LOCKED",
                        {{"locked_until", isoUtc(*lockedUntil)}});
    }
    if (verifySecret(pin, stored)) {
        // A right PIN clears the count, so only wrong attempts in a row add up to a lock.
        auto reset = db.prepare("UPDATE members SET pin_failures = 0, pin_locked_until = NULL WHERE id = ?");
        reset.bind(memberId).run();
        return readMember(db, memberId, sellerId);
    }
    // Includes this attempt. With 3 earlier failures the count is 4 and one attempt remains; with
    // 4 it reaches 5 and locks.
    const std::int64_t count = failures + 1;
    if (count >= kPinAttempts) {
        // The count goes back to 0 together with the lock, so five new attempts are available once
        // it ends.
        auto lock = db.prepare("UPDATE members SET pin_failures = 0, pin_locked_until = ? WHERE id = ?");
        lock.bind(now + kPinLockMs).bind(memberId).run();
        throw HttpError(403, "PIN bloqueado 15 minutos por demasiados intentos", "PIN_LOCKED",
                        {{"locked_until", isoUtc(now + kPinLockMs)}});
    }
    // The count must be stored before the throw, or the next request would start from the old one.
    // An expired lock is cleared at the same time.
    auto count_it = db.prepare("UPDATE members SET pin_failures = ?, pin_locked_until = NULL WHERE id = ?");
    count_it.bind(count).bind(memberId).run();
    throw HttpError(403, "PIN incorrecto", "PIN_WRONG", {{"remaining", kPinAttempts - count}});
}

// Creates a token and stores its hash with what it is good for: the kind, member, register,
// discount and expiry. The plain token exists only in the return value, so it cannot be read back
// from the table later. Without a caller the store is left NULL, as at sign-in, when no store has
// been chosen yet.
std::string issueToken(Db& db, const std::string& kind, const Caller* caller, const std::string& accountId,
                       const std::string& memberId, const std::string& registerId, std::optional<double> percent,
                       std::optional<std::int64_t> expiresAt) {
    const std::string token = randomHex(32);
    auto stmt = db.prepare(
        "INSERT INTO tokens(hash, kind, account_id, seller_id, member_id, register_id, percent, expires_at) "
        "VALUES(?,?,?,?,?,?,?,?)");
    // Values are bound by position, so this chain and the binds after it must keep the column
    // order of the INSERT.
    stmt.bind(sha256Hex(token)).bind(kind).bind(accountId)
        .bind(caller ? std::optional<std::string>(caller->seller_id) : std::nullopt).bind(memberId).bind(registerId);
    if (percent) {
        stmt.bind(*percent);
    } else {
        stmt.bind(nullptr);
    }
    stmt.bind(expiresAt).run();
    return token;
}

}  // namespace

// Registers the handlers, each of which keeps a reference to app, so app must outlive the router.
// Refusals are thrown as HttpError instead of being returned.
void addAccountRoutes(Router& router, App& app) {
    router.add("POST", "/auth/member/emailpass", [&app](const Request& req) {
        const Json body = req.json();
        const std::string email = trimmed(body.value("email", std::string()));
        const std::string password = body.value("password", std::string());
        auto stmt = app.db().prepare("SELECT id, salt, hash, iterations FROM accounts WHERE lower(email) = lower(?)");
        stmt.bind(email);
        // The order matters: step has to find a row before its salt and hash can be read. An
        // unknown address and a wrong password give the same answer, so it does not tell which one
        // was wrong.
        if (email.empty() || !stmt.step() ||
            !verifySecret(password, {stmt.text(1), stmt.text(2), static_cast<int>(stmt.i64(3))})) {
            throw HttpError(401, "El correo o la contraseña no son correctos", "INVALID_CREDENTIALS");
        }
        // An account token carries no discount percentage and no expiry time.
        const std::string token = issueToken(app.db(), "account", nullptr, stmt.text(0), {}, {}, std::nullopt, std::nullopt);
        return Reply{200, Json{{"token", token}}, {}};
    });

    router.add("GET", "/vendor/sellers", [&app](const Request& req) {
        const Caller caller = app.caller(req, false);
        std::int64_t limit = 50;
        // Without a limit 50 rows are returned. Values are brought into 1 to 200: 500 becomes 200,
        // and text that is not a number reads as 0 and becomes 1.
        if (auto l = req.queryValue("limit")) limit = std::clamp<std::int64_t>(std::atoll(l->c_str()), 1, 200);
        // One account can be a member of several stores, with a separate member id in each. The
        // outer id of an entry is that member id, and the store's own id sits under "seller".
        auto stmt = app.db().prepare(
            "SELECT s.id, s.name, s.status, m.id FROM members m JOIN stores s ON s.id = m.seller_id "
            "WHERE m.account_id = ? ORDER BY s.position LIMIT ?");
        stmt.bind(caller.account_id).bind(limit);
        Json members = Json::array();
        while (stmt.step()) {
            members.push_back({{"id", stmt.text(3)},
                               {"seller", {{"id", stmt.text(0)}, {"name", stmt.text(1)}, {"status", stmt.text(2)}}}});
        }
        return Reply{200, Json{{"seller_members", members}, {"count", members.size()}}, {}};
    });

    router.add("GET", "/vendor/equipo/me", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        // Read from the table on each call, so a changed discount limit or level shows at once.
        const Member m = readMember(app.db(), caller.member(), caller.seller_id);
        Json me{{"member_id", m.id}, {"name", m.name}, {"max_discount", m.max_discount}, {"levels", m.levels},
                {"is_owner", m.is_owner}};
        return Reply{200, Json{{"me", me}}, {}};
    });

    router.add("GET", "/vendor/invoicing/profile", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        return Reply{200, Json{{"profile", app.storeProfile(caller.seller_id)}, {"countries", countryRules()}}, {}};
    });

    router.add("GET", "/vendor/equipo/operadores", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        const auto registerId = req.queryValue("register_id");
        if (!registerId) throw HttpError(400, "Falta register_id", "BAD_REQUEST");
        app.requireRegister(caller, *registerId);
        // Lists only people with a PIN, the same condition checkPin sets, so nobody is offered who
        // would be refused with PIN_NONE.
        auto stmt = app.db().prepare(
            "SELECT id, name, max_discount FROM members WHERE seller_id = ? AND pin_hash IS NOT NULL ORDER BY name");
        stmt.bind(caller.seller_id);
        Json operators = Json::array();
        while (stmt.step()) {
            operators.push_back({{"member_id", stmt.text(0)}, {"name", stmt.text(1)}, {"max_discount", stmt.real(2)}});
        }
        return Reply{200, Json{{"operators", operators}}, {}};
    });

    router.add("POST", "/vendor/equipo/operador", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        const Json body = req.json();
        const std::string memberId = requireText(body, "member_id");
        const std::string registerId = requireText(body, "register_id");
        // The register is checked before the PIN, so a request refused here does not use up one of
        // the employee's attempts.
        app.requireRegister(caller, registerId, true);
        const Member m = checkPin(app.db(), memberId, caller.seller_id, requireText(body, "pin"));
        // Computed once, so the expiry stored with the token and the one sent to the client are
        // the same.
        const std::int64_t expires = nowMs() + app.operatorTtlMs();
        // The token stays under the signed-in account but names the employee whose PIN was
        // checked, and it is tied to this register.
        const std::string token =
            issueToken(app.db(), "operator", &caller, caller.account_id, m.id, registerId, std::nullopt, expires);
        return Reply{200, Json{{"token", token}, {"expires_at", isoUtc(expires)},
                               {"operator", {{"member_id", m.id}, {"name", m.name}, {"max_discount", m.max_discount}}}}, {}};
    });

    router.add("POST", "/vendor/equipo/autorizar-descuento", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        const Json body = req.json();
        const std::string memberId = requireText(body, "member_id");
        const std::string registerId = requireText(body, "register_id");
        const double percent = requireNumber(body, "discount_percent");
        app.requireRegister(caller, registerId, true);
        // Zero is refused and 100 is allowed. Writing the range as a negated condition makes NaN
        // fail too. It comes before checkPin, so a bad percentage costs no PIN attempt.
        if (!(percent > 0 && percent <= 100)) throw HttpError(400, "Descuento no válido", "BAD_DISCOUNT");
        const Member m = checkPin(app.db(), memberId, caller.seller_id, requireText(body, "pin"));
        // The limit is that of the person authorising, not of the caller: someone limited to 15
        // can approve 15 but not 20. It is compared only after the PIN has been accepted, so that
        // success has already cleared the count of wrong attempts.
        if (m.max_discount < percent) {
            throw HttpError(403, "Esa persona no puede autorizar un descuento tan grande", "DISCOUNT_LIMIT");
        }
        // A short-lived, single-use permission for one sale of this register.
        const std::string token = issueToken(app.db(), "discount", &caller, caller.account_id, m.id, registerId, percent,
                                             nowMs() + 30 * 60 * 1000);
        // The reply names the person who gave the permission. The percentage and the register are
        // stored with the token, which expires after 30 minutes.
        return Reply{200, Json{{"token", token}, {"authorized_by", {{"member_id", m.id}, {"name", m.name}}}}, {}};
    });
}

}  // namespace demo
