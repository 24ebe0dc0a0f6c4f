/*
 * Lends compiled SQLite statements to short-lived Stmt objects, and reports a failed open,
 * prepare, step or exec as DbError. A Stmt takes an idle handle for its SQL text, or has one
 * compiled, and hands it back when destroyed. Values go in through chained binds counted from 1;
 * rows come out through step() and column reads counted from 0. Every Stmt and Transaction must
 * end before its Db, to which it keeps a reference.
 */
#include "db.h"

#include <sqlite3.h>

namespace demo {

void Db::fail(const std::string& what) const { throw DbError(what + ": " + sqlite3_errmsg(m_db)); }

// A handle leaves the pool while it is lent, so two live Stmt objects with the same SQL get
// separate handles and do not disturb each other's rows.
sqlite3_stmt* Db::acquire(const std::string& sql) {
    auto& pool = m_cache[sql];
    if (!pool.empty()) {
        sqlite3_stmt* stmt = pool.back();
        pool.pop_back();
        return stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) fail("prepare " + sql);
    return stmt;
}

void Db::release(const std::string& sql, sqlite3_stmt* stmt) {
    // Resetting ends a read that may still be open, and clearing drops the old values, so the next
    // borrower starts from nothing.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    m_cache[sql].push_back(stmt);
}

void Db::clearCache() {
    for (auto& [sql, pool] : m_cache) {
        for (sqlite3_stmt* stmt : pool) sqlite3_finalize(stmt);
    }
    m_cache.clear();
}

// m_sql has to stay declared before m_stmt, because acquire reads it during initialisation.
Stmt::Stmt(Db& db, const char* sql) : m_owner(db), m_sql(sql), m_stmt(db.acquire(m_sql)) {}

Stmt::~Stmt() { m_owner.release(m_sql, m_stmt); }

Stmt& Stmt::bind(std::int64_t value) {
    sqlite3_bind_int64(m_stmt, m_next++, value);
    return *this;
}

Stmt& Stmt::bind(double value) {
    sqlite3_bind_double(m_stmt, m_next++, value);
    return *this;
}

Stmt& Stmt::bind(const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary string can be bound.
    sqlite3_bind_text(m_stmt, m_next++, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
}

Stmt& Stmt::bind(std::nullptr_t) {
    sqlite3_bind_null(m_stmt, m_next++);
    return *this;
}

Stmt& Stmt::bind(const std::optional<std::string>& value) {
    return value ? bind(*value) : bind(nullptr);
}

Stmt& Stmt::bind(const std::optional<std::int64_t>& value) {
    return value ? bind(*value) : bind(nullptr);
}

bool Stmt::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    m_owner.fail("step");
}

void Stmt::run() {
    while (step()) {
    }
    reset();
}

void Stmt::reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_next = 1;
}

std::int64_t Stmt::i64(int col) const { return sqlite3_column_int64(m_stmt, col); }
double Stmt::real(int col) const { return sqlite3_column_double(m_stmt, col); }

std::string Stmt::text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    if (!p) return {};
    // The byte count is asked for after the text, since the conversion to text can change it.
    return std::string(p, static_cast<size_t>(sqlite3_column_bytes(m_stmt, col)));
}

std::optional<std::string> Stmt::optText(int col) const {
    if (isNull(col)) return std::nullopt;
    return text(col);
}

std::optional<std::int64_t> Stmt::optI64(int col) const {
    if (isNull(col)) return std::nullopt;
    return i64(col);
}

bool Stmt::isNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }

Db::Db(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle; its message is copied before the close frees it.
        std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw DbError("cannot open " + path + ": " + message);
    }
    sqlite3_busy_timeout(m_db, 5000);
    // Memory-mapped reads and a large page cache keep a big catalogue quick to serve.
    // The log is copied back into the database every 16 000 pages (64 MB)
    // rather than every 1 000: a till's synchronisation writes the same few
    // pages batch after batch, and a copy with its disk flushes falling inside
    // a batch's commit was about a tenth of the server's time for the batches.
    exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON; "
         "PRAGMA mmap_size=536870912; PRAGMA cache_size=-131072; PRAGMA wal_autocheckpoint=16000;");
}

Db::~Db() {
    // sqlite3_close refuses while statements are unfinalised, so the cache goes first.
    clearCache();
    sqlite3_close(m_db);
}

void Db::exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DbError("exec: " + message);
    }
}

std::int64_t Db::changes() const { return sqlite3_changes64(m_db); }

// IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and not
// midway. SQLite does not nest BEGIN: a second Transaction on the same Db throws while one is
// open.
Transaction::Transaction(Db& db) : m_db(db) { m_db.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
    if (!m_done) {
        try {
            m_db.exec("ROLLBACK");
        } catch (...) {
        }
    }
}

void Transaction::commit() {
    m_db.exec("COMMIT");
    // Set only once COMMIT has succeeded; if it throws, the destructor still tries to roll back.
    m_done = true;
}

}  // namespace demo
