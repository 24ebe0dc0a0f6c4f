/*
 * Opens its own SQLite connection to a database file, so a test can change or inspect rows without
 * going through the store. exec() is for changes and column() for queries, on which value() and
 * hasRow() are built for the `kv` table. Failures to open, prepare or execute surface as
 * std::runtime_error.
 */
#pragma once
// Direct access to a database file behind the store's back, as someone
// editing it by hand (or another program) would.

#include <sqlite3.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace test {

class RawDatabase {
public:
    explicit RawDatabase(const std::string& path) {
        // A missing file is created, so a mistyped path shows up later as a missing table.
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            throw std::runtime_error("cannot open " + path);
        }
        // Waits up to 5 seconds for a lock held by another connection, such as the store's own,
        // before reporting busy.
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~RawDatabase() { sqlite3_close_v2(m_db); }
    // A copy would close the same handle twice.
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            // The message belongs to SQLite and is copied before it is freed.
            std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(message + " in " + sql);
        }
    }

    // The first column of every row, NULL as nullopt.
    std::vector<std::optional<std::string>> column(const std::string& sql,
                                                   const std::vector<std::string>& params = {}) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(m_db));
        }
        for (std::size_t i = 0; i < params.size(); ++i) {
            // SQLite numbers parameters from 1, so params[0] fills ?1. All are bound as text.
            sqlite3_bind_text(statement, static_cast<int>(i + 1), params[i].c_str(), -1, SQLITE_TRANSIENT);
        }
        std::vector<std::optional<std::string>> rows;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // The pointer is valid only until the next step, hence the copy into a string.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            rows.push_back(text ? std::optional<std::string>(text) : std::nullopt);
        }
        sqlite3_finalize(statement);
        return rows;
    }

    // Gives nullopt both for a missing row and for a NULL value; hasRow() tells the two apart.
    std::optional<std::string> value(const std::string& key) {
        auto rows = column("SELECT value FROM kv WHERE key = ?1", {key});
        return rows.empty() ? std::nullopt : rows.front();
    }
    bool hasRow(const std::string& key) { return !column("SELECT key FROM kv WHERE key = ?1", {key}).empty(); }

private:
    sqlite3* m_db = nullptr;
};

}  // namespace test
