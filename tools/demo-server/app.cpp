/*
 * Keeps the demo server's database and route table and answers requests from them. The constructor
 * opens and, when needed, seeds the database, then lets the route groups add themselves; handle()
 * later finds a handler, runs it under the lock and turns exceptions into replies. The checks on
 * App refuse by throwing HttpError, as do the body field readers near the end. Settings that
 * change at run time are kept in the meta table rather than in m_options, so a new value counts
 * from the next read.
 */
#include "app.h"

#include <filesystem>
#include <iostream>

#include "clock.h"
#include "routes.h"
#include "security.h"
#include "seed.h"
#include "storage.h"

namespace demo {

// The database has to be open before the routes are added: each group receives *this, and db()
// dereferences m_db.
App::App(Options options) : m_options(std::move(options)) {
    openAndSeed();
    addAccountRoutes(m_router, *this);
    addRegisterRoutes(m_router, *this);
    addSaleRoutes(m_router, *this);
    addDeviceRoutes(m_router, *this);
    addPickupRoutes(m_router, *this);
    addAdminRoutes(m_router, *this);
    addBackofficeRoutes(m_router, *this);
    addTreasuryRoutes(m_router, *this);
    addTeamRoutes(m_router, *this);
    addReportRoutes(m_router, *this);
    addAccountingRoutes(m_router, *this);
    addCustomerRoutes(m_router, *this);
    addDocumentRoutes(m_router, *this);
    addPurchaseRoutes(m_router, *this);
}

App::~App() = default;

void App::openAndSeed() {
    // Makes missing parent folders too and accepts an existing one. SQLite creates a missing file
    // but not the folder around it.
    std::filesystem::create_directories(m_options.dataDir);
    m_db = std::make_unique<Db>((std::filesystem::path(m_options.dataDir) / "demo-server.db").string());
    createSchema(*m_db);
    const auto seededWith = metaValue(*m_db, "seed");
    // The "seed" entry doubles as the mark that seeding finished. It is written after writeSeed(),
    // so if that throws, the mark is not set and the next start seeds again.
    if (!seededWith) {
        writeSeed(*m_db, seedPlan(m_options.seed), m_options.catalogSize);
        setMeta(*m_db, "seed", m_options.seed);
        setMeta(*m_db, "catalog_size", std::to_string(m_options.catalogSize));
        m_db->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    } else if (*seededWith != m_options.seed) {
        // The folder keeps what it was seeded with; say so rather than mix two worlds.
        std::cerr << "note: " << m_options.dataDir << " was seeded with --seed " << *seededWith
                  << "; keeping it (use a fresh folder or POST /__admin/reset)" << std::endl;
    }
    // Written on every start, even when the old records are kept, so values changed through the
    // setters last until the next start or reset().
    setMeta(*m_db, "operator_ttl_seconds", std::to_string(m_options.operatorTtlSeconds));
    setMeta(*m_db, "pending_reads", std::to_string(m_options.pendingReads));
    setMeta(*m_db, "pending_failure", "");
}

void App::reset() {
    dropSchema(*m_db);
    dropTeamTables(*m_db);
    createSchema(*m_db);
    writeSeed(*m_db, seedPlan(m_options.seed), m_options.catalogSize);
    setMeta(*m_db, "seed", m_options.seed);
    setMeta(*m_db, "catalog_size", std::to_string(m_options.catalogSize));
    setMeta(*m_db, "operator_ttl_seconds", std::to_string(m_options.operatorTtlSeconds));
    setMeta(*m_db, "pending_reads", std::to_string(m_options.pendingReads));
    setMeta(*m_db, "pending_failure", "");
    m_db->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    // The faults are a member of App, not rows in the dropped tables, so they need their own
    // clearing.
    m_faults.clear();
}

Reply App::handle(Request& request) {
    try {
        const Handler* handler = m_router.match(request.method, request.path, request.params);
        if (!handler) {
            // A GET on a path registered just for POST answers 405; a path no route knows answers
            // 404.
            if (m_router.knowsPath(request.path)) {
                throw HttpError(405, "Método no permitido: " + request.method + " " + request.path);
            }
            throw HttpError(404, "No existe: " + request.method + " " + request.path, "NOT_FOUND");
        }
        // Held until the handler has built its reply. If the handler throws, the lock is released
        // before a catch block below runs.
        std::lock_guard lock(m_mutex);
        return (*handler)(request);
    } catch (const HttpError& e) {
        return Reply{e.status(), e.body(), {}};
    } catch (const nlohmann::json::exception& e) {
        // json::exception derives from std::exception, so this clause must stand before the
        // general one, or a malformed body would answer 500 instead of 400.
        return Reply{400, Json{{"message", std::string("Petición no válida: ") + e.what()}, {"code", "BAD_REQUEST"}}, {}};
    } catch (const std::exception& e) {
        std::cerr << "error on " << request.method << " " << request.path << ": " << e.what() << std::endl;
        return Reply{500, Json{{"message", "Error interno del servidor"}}, {}};
    }
}

// Works in three steps, each resting on the one before: token to account, account and store to
// membership, store and operator token to employee. With needStore false it stops after the first
// and leaves the other ids empty.
Caller App::caller(const Request& request, bool needStore) {
    Caller out;
    const std::string authorization = request.header("authorization");
    const std::string prefix = "Bearer ";
    // A missing or short header compares unequal, and the size test refuses "Bearer " with nothing
    // after it. The match is case-sensitive, so "bearer abc" is refused too.
    if (authorization.compare(0, prefix.size(), prefix) != 0 || authorization.size() == prefix.size()) {
        throw HttpError(401, "Falta la sesión: vuelve a entrar con tu cuenta", "UNAUTHENTICATED");
    }
    {
        // The table holds the SHA-256 of a token, so the lookup hashes what was sent. The kind
        // test stops an operator token from passing as a session.
        auto stmt = m_db->prepare("SELECT account_id FROM tokens WHERE hash = ? AND kind = 'account'");
        stmt.bind(sha256Hex(authorization.substr(prefix.size())));
        if (!stmt.step()) throw HttpError(401, "La sesión no es válida: vuelve a entrar con tu cuenta", "UNAUTHENTICATED");
        out.account_id = stmt.text(0);
    }
    if (!needStore) return out;
    out.seller_id = request.header("x-seller-id");
    {
        auto stmt = m_db->prepare(
            "SELECT m.id FROM members m JOIN stores s ON s.id = m.seller_id "
            "WHERE m.account_id = ? AND m.seller_id = ? AND s.status <> 'terminated'");
        stmt.bind(out.account_id).bind(out.seller_id);
        // The empty test comes first, so a missing store header is refused without running the
        // query. An unknown store, another account's store and a terminated one give the same 403.
        if (out.seller_id.empty() || !stmt.step()) {
            throw HttpError(403, "Esta cuenta no tiene acceso a esa tienda", "FORBIDDEN_STORE");
        }
        out.account_member_id = stmt.text(0);
    }
    const std::string operatorToken = request.header("x-quelvo-operador");
    if (!operatorToken.empty()) {
        auto stmt = m_db->prepare(
            "SELECT member_id, expires_at FROM tokens WHERE hash = ? AND kind = 'operator' AND seller_id = ?");
        stmt.bind(sha256Hex(operatorToken)).bind(out.seller_id);
        // The columns may be read only after step() has found a row, hence the order. A null
        // expiry counts as expired, and so does one equal to the current millisecond.
        if (!stmt.step() || stmt.isNull(1) || stmt.i64(1) <= nowMs()) {
            throw HttpError(401, "El cambio de dependiente ha caducado: vuelve a poner el PIN", "OPERATOR_EXPIRED");
        }
        out.operator_member_id = stmt.text(0);
    }
    return out;
}

void App::requireRegister(const Caller& caller, const std::string& registerId, bool active) {
    auto stmt = m_db->prepare("SELECT is_active FROM registers WHERE id = ? AND seller_id = ?");
    stmt.bind(registerId).bind(caller.seller_id);
    if (!stmt.step()) throw HttpError(404, "Esa caja no existe en esta tienda", "REGISTER_NOT_FOUND");
    if (active && stmt.i64(0) == 0) throw HttpError(409, "Esa caja está desactivada", "REGISTER_INACTIVE");
}

// Parses the stored text on each call, so the caller gets its own copy and changing it does not
// alter the store's row.
Json App::storeRules(const std::string& sellerId) {
    auto stmt = m_db->prepare("SELECT rules FROM stores WHERE id = ?");
    stmt.bind(sellerId);
    if (!stmt.step()) throw HttpError(404, "Esa tienda no existe");
    return Json::parse(stmt.text(0));
}

Json App::storeProfile(const std::string& sellerId) {
    auto stmt = m_db->prepare("SELECT profile FROM stores WHERE id = ?");
    stmt.bind(sellerId);
    if (!stmt.step()) throw HttpError(404, "Esa tienda no existe");
    return Json::parse(stmt.text(0));
}

// Kept as text in seconds, returned in milliseconds: the fallback "28800" becomes 28,800,000, the
// same eight hours as the default in Options.
std::int64_t App::operatorTtlMs() {
    return std::stoll(metaValue(*m_db, "operator_ttl_seconds").value_or("28800")) * 1000;
}

int App::pendingReads() { return std::stoi(metaValue(*m_db, "pending_reads").value_or("0")); }

void App::setOperatorTtlSeconds(std::int64_t seconds) {
    setMeta(*m_db, "operator_ttl_seconds", std::to_string(seconds));
}

void App::setPendingReads(int reads) { setMeta(*m_db, "pending_reads", std::to_string(reads)); }

std::string App::pendingFailure() { return metaValue(*m_db, "pending_failure").value_or(""); }

void App::setPendingFailure(const std::string& error) { setMeta(*m_db, "pending_failure", error); }

std::string newId(const std::string& prefix) { return prefix + "_" + randomHex(8); }

// contains() is also false for a body that is not an object, and it must precede body[field],
// which may not be used on a const object for a missing key. An empty string passes.
std::string requireText(const Json& body, const char* field) {
    if (!body.contains(field) || !body[field].is_string()) {
        throw HttpError(400, std::string("Falta el campo ") + field, "BAD_REQUEST");
    }
    return body[field].get<std::string>();
}

// Absent and null both give nullopt, while an empty string comes back as a value. A number is
// refused.
std::optional<std::string> optionalText(const Json& body, const char* field) {
    if (!body.contains(field) || body[field].is_null()) return std::nullopt;
    if (!body[field].is_string()) throw HttpError(400, std::string("El campo ") + field + " debe ser texto", "BAD_REQUEST");
    return body[field].get<std::string>();
}

double requireNumber(const Json& body, const char* field) {
    if (!body.contains(field) || !body[field].is_number()) {
        throw HttpError(400, std::string("Falta el campo numérico ") + field, "BAD_REQUEST");
    }
    return body[field].get<double>();
}

// Blank text has to leave early, since there is no first position to cut from. For " ab " first is
// 1 and last is 2, so two characters are kept.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace demo
