#include "store/sql_store.h"

#include <sqlite3.h>

#include <atomic>
#include <utility>

namespace {

constexpr const char* kCreateKv =
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value TEXT)";
constexpr const char* kDeleteTombstones = "DELETE FROM kv WHERE value IS NULL";
constexpr const char* kCreateClave =
    "CREATE TABLE IF NOT EXISTS clave (id INTEGER PRIMARY KEY CHECK (id = 1), kind TEXT NOT NULL, "
    "value TEXT NOT NULL)";
// Beside the records, the keys whose value may still need reading: every key
// written since the table was made, except those written (or marked) as
// settled; `open` is 1 for a key last written as open, 0 for one to be read.
// The triggers live in the file, so a build that knows nothing of this table
// still keeps it true: any value it writes makes its key unsettled and
// unknown again. A file made before the table existed gets it filled with
// every key at its next opening, in the same transaction that creates it.
// 2 when the table is there with its two columns. A table of another shape
// (made by hand) is made again, as for a file that has none.
constexpr const char* kHasUnsettled =
    "SELECT count(*) FROM pragma_table_info('kv_unsettled') WHERE name IN ('key', 'open')";
constexpr const char* kDropUnsettled = "DROP TABLE IF EXISTS kv_unsettled";
constexpr const char* kCreateUnsettled =
    "CREATE TABLE IF NOT EXISTS kv_unsettled (key TEXT PRIMARY KEY NOT NULL, "
    "open INTEGER NOT NULL DEFAULT 0) WITHOUT ROWID";
constexpr const char* kFillUnsettled =
    "INSERT INTO kv_unsettled (key) SELECT key FROM kv WHERE value IS NOT NULL";
// The outer statement's conflict policy would override an OR IGNORE here,
// hence the NOT EXISTS.
constexpr const char* kUnsettledTriggers =
    "CREATE TRIGGER IF NOT EXISTS kv_unsettled_on_insert AFTER INSERT ON kv BEGIN "
    "UPDATE kv_unsettled SET open = 0 WHERE key = NEW.key AND open <> 0; "
    "INSERT INTO kv_unsettled (key) SELECT NEW.key "
    "WHERE NOT EXISTS (SELECT 1 FROM kv_unsettled WHERE key = NEW.key); END;"
    "CREATE TRIGGER IF NOT EXISTS kv_unsettled_on_update AFTER UPDATE OF value ON kv BEGIN "
    "UPDATE kv_unsettled SET open = 0 WHERE key = NEW.key AND open <> 0; "
    "INSERT INTO kv_unsettled (key) SELECT NEW.key "
    "WHERE NOT EXISTS (SELECT 1 FROM kv_unsettled WHERE key = NEW.key); END;"
    "CREATE TRIGGER IF NOT EXISTS kv_unsettled_on_delete AFTER DELETE ON kv BEGIN "
    "DELETE FROM kv_unsettled WHERE key = OLD.key; END";
// CROSS JOIN keeps kv_unsettled (few rows) as the outer loop: the planner,
// without statistics, could otherwise walk every record of the prefix.
constexpr const char* kSettle = "DELETE FROM kv_unsettled WHERE key = $1";
constexpr const char* kMarkOpen = "UPDATE kv_unsettled SET open = 1 WHERE key = $1";
constexpr const char* kCountOpen =
    "SELECT count(*) FROM kv_unsettled u CROSS JOIN kv ON kv.key = u.key "
    "WHERE u.key >= $1 AND u.key < $2 AND u.open = 1 AND kv.value IS NOT NULL";
constexpr const char* kListUnknown =
    "SELECT kv.key, kv.value FROM kv_unsettled u CROSS JOIN kv ON kv.key = u.key "
    "WHERE u.key >= $1 AND u.key < $2 AND u.open = 0 AND kv.value IS NOT NULL ORDER BY u.key";
constexpr const char* kListUnsettled =
    "SELECT kv.key, kv.value FROM kv_unsettled u CROSS JOIN kv ON kv.key = u.key "
    "WHERE u.key >= $1 AND u.key < $2 AND kv.value IS NOT NULL ORDER BY u.key";

constexpr const char* kGet = "SELECT value FROM kv WHERE key = $1";
// Deleted records are filtered out here, and the order by key comes from SQLite.
constexpr const char* kList =
    "SELECT key, value FROM kv WHERE key >= $1 AND key < $2 AND value IS NOT NULL ORDER BY key";
constexpr const char* kReadClave = "SELECT kind, value FROM clave WHERE id = 1";
// The first key written wins: a second insert changes nothing and reports no error, so the caller
// has to read the row back to learn which key holds.
constexpr const char* kInsertClave =
    "INSERT INTO clave (id, kind, value) VALUES (1, $1, $2) ON CONFLICT(id) DO NOTHING";
constexpr const char* kUpdateClave = "UPDATE clave SET kind = $1, value = $2 WHERE id = 1";

// U+FFFF in UTF-8: above every ASCII key, so [prefix, prefix + U+FFFF) is the
// range of keys that start with the prefix.
constexpr const char* kRangeEnd = "\xEF\xBF\xBF";

// A busy database (another process holding a write lock) is waited for this long.
constexpr int kBusyTimeoutMs = 5000;

// The database file is read through a map of up to this many bytes.
constexpr const char* kMapSize = "PRAGMA mmap_size=268435456";
// A listing that read more than this many bytes of values lets go of the
// pages it touched in the map (see releaseMappedPages). The events of a day,
// a megabyte or two listed again at every batch of a sync, stay mapped; a
// catalogue, tens of megabytes read once, does not. A listing lets go of
// them each time it has read this many, too: the catalogue's pages are
// turned into the index as they are read, and would otherwise sit in the map
// beside the index being built, the highest the till's memory ever goes.
constexpr std::size_t kMappedBytesKept = std::size_t(4) << 20;

// A NULL value takes the same path, turning an existing record into a deleted one without a
// separate statement.
constexpr const char* kUpsert =
    "INSERT INTO kv (key, value) VALUES ($1, $2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";

// The connection's message describes its latest failed call, so this must run before another call
// on `db`. Without a connection, the general text for `rc` is used.
[[noreturn]] void fail(sqlite3* db, int rc) {
    throw SqlError(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc), rc);
}

void exec(sqlite3* db, const char* sql) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(db, rc);
}

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// The length includes the terminating zero, which spares SQLite a copy of the text. `persistent`
// tells it that the statement will be kept for a long time.
Statement prepare(sqlite3* db, const std::string& sql, bool persistent = false) {
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size() + 1),
                                      persistent ? SQLITE_PREPARE_PERSISTENT : 0, &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        fail(db, rc);
    }
    return Statement(statement);
}

// SQLITE_STATIC means SQLite keeps the pointer and makes no copy: `text` must stay alive and
// unchanged until the statement is reset, rebound or finalized.
void bindText(sqlite3* db, sqlite3_stmt* statement, int index, const std::string& text) {
    const int rc = sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                                     SQLITE_STATIC);
    if (rc != SQLITE_OK) fail(db, rc);
}

// The text is fetched before its byte count, the order SQLite asks for, as fetching may convert
// the value. Using the count keeps embedded zero bytes; NULL becomes an empty string.
std::string columnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

// Resets a cached statement whatever happens, so it never keeps a read open.
struct ResetGuard {
    sqlite3_stmt* statement;
    ~ResetGuard() {
        // Clearing the bindings also drops pointers to strings that are about to go out of scope.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

// A listing read in several runs of its statement sees one snapshot of the
// file from its first record to its last, whatever another connection
// commits meanwhile: hold() is called while the statement still reads, and
// turns the read it has open into a transaction that outlives the reset.
// A connection already inside a transaction keeps its own.
class HeldRead {
public:
    explicit HeldRead(sqlite3* db) : m_db(db) {}
    ~HeldRead() {
        if (m_held) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    HeldRead(const HeldRead&) = delete;
    HeldRead& operator=(const HeldRead&) = delete;

    void hold() {
        if (m_held || !sqlite3_get_autocommit(m_db)) return;
        exec(m_db, "BEGIN");
        m_held = true;
    }
    void end() {
        if (!m_held) return;
        m_held = false;
        exec(m_db, "COMMIT");
    }

private:
    sqlite3* m_db;
    bool m_held = false;
};

}  // namespace

struct SqlStore::Connection {
    sqlite3* db = nullptr;
    Statement get;
    Statement list;
    Statement upsert;
    Statement listUnsettled;
    Statement settle;
    Statement markOpen;
    Statement countOpen;
    Statement listUnknown;
    std::mutex observerMutex;
    std::function<void(std::size_t)> observer;
    std::atomic<bool> keepFiles{false};

    ~Connection() {
        get.reset();
        list.reset();
        upsert.reset();
        listUnsettled.reset();
        settle.reset();
        markOpen.reset();
        countOpen.reset();
        listUnknown.reset();
        if (keepFiles && db) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close_v2(db);
    }

    // Every page of the map that was read counts in the process's resident
    // memory for as long as the map lasts, though it is the kernel's cached
    // copy of the file: a whole catalogue read once at start-up would stay
    // there, tens of megabytes, all day. Unmapping gives them up and the next
    // read maps the file afresh; the pages stay in the kernel's cache, so
    // reading them again costs no disk. Only between statements (no page of
    // the map is in use then, or SQLite keeps the map as it is).
    // Should either statement fail, the map only stays as it was: the
    // listing that came before stands.
    void releaseMappedPages() {
        sqlite3_exec(db, "PRAGMA mmap_size=0", nullptr, nullptr, nullptr);
        sqlite3_exec(db, kMapSize, nullptr, nullptr, nullptr);
    }

    // Copies the callback under the lock and calls it outside, so an observer may replace itself
    // without deadlock and a slow one doesn't block `setWriteObserver`.
    void notify(std::size_t count) {
        std::function<void(std::size_t)> current;
        {
            std::lock_guard lock(observerMutex);
            current = observer;
        }
        if (current) current(count);
    }

    void upsertRecord(const KvRecord& record) {
        sqlite3_stmt* statement = upsert.get();
        ResetGuard guard{statement};
        bindText(db, statement, 1, record.key);
        if (record.value) {
            bindText(db, statement, 2, *record.value);
        } else {
            const int rc = sqlite3_bind_null(statement, 2);
            if (rc != SQLITE_OK) fail(db, rc);
        }
        const int rc = sqlite3_step(statement);
        if (rc != SQLITE_DONE) fail(db, rc);
        if (!record.value) return;
        if (record.settling == Settling::Settled) settleKey(record.key);
        if (record.settling == Settling::Open) runOnKey(markOpen.get(), record.key);
    }

    void settleKey(const std::string& key) { runOnKey(settle.get(), key); }

    void runOnKey(sqlite3_stmt* statement, const std::string& key) {
        ResetGuard guard{statement};
        bindText(db, statement, 1, key);
        const int rc = sqlite3_step(statement);
        if (rc != SQLITE_DONE) fail(db, rc);
    }

    template <typename Body>
    void inTransaction(Body body) {
        exec(db, "BEGIN IMMEDIATE");
        try {
            body();
            exec(db, "COMMIT");
        } catch (...) {
            if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    // The whole batch is one transaction: applied whole or not at all, and on
    // disk (WAL, synchronous=FULL) when COMMIT returns. Each record goes
    // through the one-record form of the INSERT … ON CONFLICT statement,
    // prepared once: SQLite 3.40 needs time growing with the square of the
    // row count to prepare a multi-row VALUES list (seconds for 10 000 rows),
    // which would hold every other store call behind it.
    void writeBatch(const std::vector<KvRecord>& records) {
        if (records.empty()) return;
        notify(records.size());
        inTransaction([&] {
            for (const KvRecord& record : records) upsertRecord(record);
        });
    }
};

SqlStore::SqlStore(std::shared_ptr<StoreWorker> worker, std::unique_ptr<Connection> connection)
    : m_worker(std::move(worker)), m_connection(std::move(connection)) {}

void SqlStore::setKeepFilesOnClose(bool keep) {
    m_connection->keepFiles = keep;
}

SqlStore::~SqlStore() {
    // Jobs still queued use the connection: let them finish before closing it.
    m_worker->waitForDone();
    // Comes after the wait because the jobs hold a raw pointer to the connection.
    m_connection.reset();
}

QCoro::Task<std::unique_ptr<SqlStore>> SqlStore::open(std::string path) {
    auto worker = std::make_shared<StoreWorker>();
    auto job = [path]() {
        auto c = std::make_unique<Connection>();
        const int rc = sqlite3_open_v2(path.c_str(), &c->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                       nullptr);
        if (rc != SQLITE_OK) {
            const std::string reason = c->db ? sqlite3_errmsg(c->db) : sqlite3_errstr(rc);
            throw SqlError(reason + ": " + path, rc);
        }
        sqlite3_extended_result_codes(c->db, 0);
        sqlite3_busy_timeout(c->db, kBusyTimeoutMs);
        // Read before anything is written: a file that is not a database, or
        // whose schema is damaged, is refused without being touched.
        exec(c->db, "SELECT count(*) FROM sqlite_master");
        exec(c->db, "PRAGMA journal_mode=WAL");
        exec(c->db, "PRAGMA synchronous=FULL");
        // Reads go straight to the mapped file instead of one read call per
        // 4 KB page: the catalogue is tens of megabytes read at every start.
        exec(c->db, kMapSize);
        exec(c->db, kCreateKv);
        exec(c->db, kDeleteTombstones);
        exec(c->db, kCreateClave);
        c->inTransaction([&] {
            Statement has = prepare(c->db, kHasUnsettled);
            if (sqlite3_step(has.get()) != SQLITE_ROW) fail(c->db, sqlite3_errcode(c->db));
            const bool made = sqlite3_column_int(has.get(), 0) == 2;
            has.reset();
            if (!made) exec(c->db, kDropUnsettled);
            exec(c->db, kCreateUnsettled);
            if (!made) exec(c->db, kFillUnsettled);
            exec(c->db, kUnsettledTriggers);
        });
        c->get = prepare(c->db, kGet, true);
        c->list = prepare(c->db, kList, true);
        c->upsert = prepare(c->db, kUpsert, true);
        c->listUnsettled = prepare(c->db, kListUnsettled, true);
        c->settle = prepare(c->db, kSettle, true);
        c->markOpen = prepare(c->db, kMarkOpen, true);
        c->countOpen = prepare(c->db, kCountOpen, true);
        c->listUnknown = prepare(c->db, kListUnknown, true);
        return c;
    };
    auto opening = worker->run(std::move(job));
    auto connection = co_await opening;
    co_return std::unique_ptr<SqlStore>(new SqlStore(std::move(worker), std::move(connection)));
}

// The job may use the raw connection pointer because the destructor waits for queued jobs.
QCoro::Task<std::optional<std::string>> SqlStore::get(std::string key) {
    Connection* c = m_connection.get();
    auto job = [c, key = std::move(key)]() -> std::optional<std::string> {
        sqlite3_stmt* statement = c->get.get();
        ResetGuard guard{statement};
        bindText(c->db, statement, 1, key);
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE) return std::nullopt;
        if (rc != SQLITE_ROW) fail(c->db, rc);
        // A deleted record reads the same as one that never existed; an empty text is still a
        // value.
        if (sqlite3_column_type(statement, 0) == SQLITE_NULL) return std::nullopt;
        return columnText(statement, 0);
    };
    auto task = m_worker->run(std::move(job));
    co_return co_await task;
}

QCoro::Task<std::vector<KvPair>> SqlStore::list(std::string prefix) {
    ValueTransform asStored;
    auto listing = listTransformed(std::move(prefix), std::move(asStored));
    co_return co_await listing;
}

QCoro::Task<std::vector<KvPair>> SqlStore::listTransformed(std::string prefix,
                                                           ValueTransform transform) {
    auto listing = listWith(std::move(prefix), std::move(transform), false);
    co_return co_await listing;
}

QCoro::Task<std::vector<KvPair>> SqlStore::listUnsettled(std::string prefix) {
    auto listing = listWith(std::move(prefix), ValueTransform(), true);
    co_return co_await listing;
}

QCoro::Task<UnsettledCount> SqlStore::countUnsettled(std::string prefix) {
    Connection* c = m_connection.get();
    auto job = [c, prefix = std::move(prefix)]() {
        const std::string end = prefix + kRangeEnd;
        UnsettledCount count;
        {
            sqlite3_stmt* statement = c->countOpen.get();
            ResetGuard guard{statement};
            bindText(c->db, statement, 1, prefix);
            bindText(c->db, statement, 2, end);
            if (sqlite3_step(statement) != SQLITE_ROW) fail(c->db, sqlite3_errcode(c->db));
            count.open = sqlite3_column_int(statement, 0);
        }
        sqlite3_stmt* statement = c->listUnknown.get();
        ResetGuard guard{statement};
        bindText(c->db, statement, 1, prefix);
        bindText(c->db, statement, 2, end);
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            count.unknown.emplace_back(columnText(statement, 0), columnText(statement, 1));
        if (rc != SQLITE_DONE) fail(c->db, rc);
        return count;
    };
    auto task = m_worker->run(std::move(job));
    co_return co_await task;
}

QCoro::Task<void> SqlStore::settle(std::vector<std::string> keys) {
    if (keys.empty()) co_return;
    Connection* c = m_connection.get();
    auto job = [c, keys = std::move(keys)]() {
        c->inTransaction([&] {
            for (const std::string& key : keys) c->settleKey(key);
        });
    };
    auto task = m_worker->run(std::move(job));
    co_await task;
}

QCoro::Task<std::vector<KvPair>> SqlStore::listWith(std::string prefix, ValueTransform transform,
                                                    bool unsettledOnly) {
    Connection* c = m_connection.get();
    auto job = [c, prefix = std::move(prefix), transform = std::move(transform), unsettledOnly]() {
        const std::string end = prefix + kRangeEnd;
        sqlite3_stmt* statement = unsettledOnly ? c->listUnsettled.get() : c->list.get();
        std::vector<KvPair> pairs;
        std::size_t bytesRead = 0;
        // Read in runs of about kMappedBytesKept bytes of values, the map let
        // go between them; each run starts again at the last key read.
        HeldRead snapshot(c->db);
        std::string from = prefix;
        bool resumed = false;
        for (;;) {
            std::size_t runBytes = 0;
            bool more = false;
            {
                ResetGuard guard{statement};
                bindText(c->db, statement, 1, from);
                bindText(c->db, statement, 2, end);
                int rc;
                while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
                    std::string key = columnText(statement, 0);
                    if (resumed && key <= from) continue;  // read in the run before
                    // SQLite's own copy of the value, valid until the next step.
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
                    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, 1));
                    runBytes += size;
                    const std::string_view value(text ? text : "", size);
                    const bool runDone = runBytes > kMappedBytesKept;
                    if (runDone) from = key;
                    if (transform) {
                        std::string kept = transform(key, value);
                        pairs.emplace_back(std::move(key), std::move(kept));
                    } else {
                        pairs.emplace_back(std::move(key), std::string(value));
                    }
                    if (runDone) {
                        snapshot.hold();
                        more = true;
                        break;
                    }
                }
                if (!more && rc != SQLITE_DONE) fail(c->db, rc);
            }
            bytesRead += runBytes;
            if (!more) break;
            // The statement is reset: none of the map's pages is in use.
            c->releaseMappedPages();
            resumed = true;
        }
        snapshot.end();
        if (bytesRead > kMappedBytesKept) c->releaseMappedPages();
        return pairs;
    };
    auto task = m_worker->run(std::move(job));
    co_return co_await task;
}

QCoro::Task<void> SqlStore::write(std::vector<KvRecord> records) {
    if (records.empty()) co_return;
    Connection* c = m_connection.get();
    // The records live in the job, so the texts bound without copying last for the whole batch.
    auto job = [c, records = std::move(records)]() { c->writeBatch(records); };
    auto task = m_worker->run(std::move(job));
    co_await task;
}

QCoro::Task<std::optional<ClaveRow>> SqlStore::readClave() {
    Connection* c = m_connection.get();
    auto job = [c]() -> std::optional<ClaveRow> {
        // Prepared for this one call and finalized at the end of the job, as the key row is read
        // too rarely to keep a statement.
        Statement statement = prepare(c->db, kReadClave);
        const int rc = sqlite3_step(statement.get());
        if (rc == SQLITE_DONE) return std::nullopt;
        if (rc != SQLITE_ROW) fail(c->db, rc);
        return ClaveRow{columnText(statement.get(), 0), columnText(statement.get(), 1)};
    };
    auto task = m_worker->run(std::move(job));
    co_return co_await task;
}

namespace {

// Shared by insert and update, whose SQL both takes the kind first and the value second.
void runClaveStatement(sqlite3* db, const char* sql, const std::string& kind, const std::string& value) {
    Statement statement = prepare(db, sql);
    bindText(db, statement.get(), 1, kind);
    bindText(db, statement.get(), 2, value);
    const int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_DONE) fail(db, rc);
}

}  // namespace

QCoro::Task<void> SqlStore::insertClave(std::string kind, std::string value) {
    Connection* c = m_connection.get();
    auto job = [c, kind = std::move(kind), value = std::move(value)]() {
        runClaveStatement(c->db, kInsertClave, kind, value);
    };
    auto task = m_worker->run(std::move(job));
    co_await task;
}

// With no row in the table this changes nothing and raises no error, so the row must have been
// inserted first.
QCoro::Task<void> SqlStore::updateClave(std::string kind, std::string value) {
    Connection* c = m_connection.get();
    auto job = [c, kind = std::move(kind), value = std::move(value)]() {
        runClaveStatement(c->db, kUpdateClave, kind, value);
    };
    auto task = m_worker->run(std::move(job));
    co_await task;
}

// Works on the calling thread without queuing a job. A batch that has already copied the old
// observer still calls it; an empty function turns notification off.
void SqlStore::setWriteObserver(std::function<void(std::size_t)> observer) {
    std::lock_guard lock(m_connection->observerMutex);
    m_connection->observer = std::move(observer);
}
