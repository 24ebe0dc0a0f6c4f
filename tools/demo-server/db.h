#pragma once
// A thin RAII layer over the SQLite C API: one connection, prepared statements
// with positional binding, and transactions that roll back unless committed.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace demo {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Db;

// A prepared statement borrowed from the connection's cache: the same SQL is
// compiled once and handed out again after each use.
class Stmt {
public:
    Stmt(Db& db, const char* sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    // Binds the next positional parameter (1, 2, ...).
    Stmt& bind(std::int64_t value);
    Stmt& bind(int value) { return bind(static_cast<std::int64_t>(value)); }
    Stmt& bind(bool value) { return bind(static_cast<std::int64_t>(value ? 1 : 0)); }
    Stmt& bind(double value);
    Stmt& bind(const std::string& value);
    Stmt& bind(const char* value) { return bind(std::string(value)); }
    Stmt& bind(std::nullptr_t);
    Stmt& bind(const std::optional<std::string>& value);
    Stmt& bind(const std::optional<std::int64_t>& value);

    // Runs one step: true while a row is available.
    bool step();
    // Runs the statement to its end (for writes), then makes it ready for new values.
    void run();
    // Makes the statement ready to run again with new values.
    void reset();

    std::int64_t i64(int col) const;
    double real(int col) const;
    std::string text(int col) const;
    std::optional<std::string> optText(int col) const;
    std::optional<std::int64_t> optI64(int col) const;
    bool isNull(int col) const;

private:
    Db& m_owner;
    std::string m_sql;
    sqlite3_stmt* m_stmt = nullptr;
    int m_next = 1;
};

class Db {
public:
    explicit Db(const std::string& path);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    void exec(const std::string& sql);
    Stmt prepare(const char* sql) { return Stmt(*this, sql); }
    std::int64_t changes() const;
    // Finalises every cached statement (before the schema is dropped).
    void clearCache();

private:
    friend class Stmt;
    sqlite3_stmt* acquire(const std::string& sql);
    void release(const std::string& sql, sqlite3_stmt* stmt);
    [[noreturn]] void fail(const std::string& what) const;

    sqlite3* m_db = nullptr;
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>> m_cache;
};

// Rolls back on destruction unless commit() was called.
class Transaction {
public:
    explicit Transaction(Db& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Db& m_db;
    bool m_done = false;
};

}  // namespace demo
