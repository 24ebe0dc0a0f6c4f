#pragma once
// The local store on the SQLite file of the data folder. The connection lives
// on the store's own worker thread; every call is awaited from the main thread.
//
// Durability: the journal is WAL with synchronous=FULL, so a record is on disk
// when `write` returns. A batch is one transaction: applied whole or not at
// all, whatever its size.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "store/store.h"
#include "store/store_worker.h"

// A failure reported by SQLite, with its text unchanged.
class SqlError : public std::runtime_error {
public:
    SqlError(const std::string& message, int code) : std::runtime_error(message), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

// The one row of the `clave` table: how the data key is protected, and the key.
struct ClaveRow {
    std::string kind;
    std::string value;
};

class SqlStore : public Store {
public:
    // Opens the database file (creating it when missing, never creating its
    // folder), creates the tables that are missing and removes the tombstones of
    // the previous run. A file that is not a database, or is damaged, fails here
    // with SQLite's text and is left exactly as it was.
    static QCoro::Task<std::unique_ptr<SqlStore>> open(std::string path);

    ~SqlStore() override;

    QCoro::Task<std::optional<std::string>> get(std::string key) override;
    QCoro::Task<std::vector<KvPair>> list(std::string prefix) override;
    QCoro::Task<std::vector<KvPair>> listTransformed(std::string prefix,
                                                     ValueTransform transform) override;
    QCoro::Task<void> write(std::vector<KvRecord> records) override;
    // Closing then skips SQLite's checkpoint, which would copy the
    // write-ahead log into the database file and delete the log.
    void keepFilesAsTheyAre() override { setKeepFilesOnClose(true); }
    void setKeepFilesOnClose(bool keep);
    QCoro::Task<std::vector<KvPair>> listUnsettled(std::string prefix) override;
    QCoro::Task<UnsettledCount> countUnsettled(std::string prefix) override;
    QCoro::Task<void> settle(std::vector<std::string> keys) override;

    // The protected data key's row, or nullopt when there is none yet.
    QCoro::Task<std::optional<ClaveRow>> readClave();
    // Inserts the row unless another opening already wrote one (that one wins).
    QCoro::Task<void> insertClave(std::string kind, std::string value);
    QCoro::Task<void> updateClave(std::string kind, std::string value);

    // The thread this store runs on; the sealing layer does its crypto there too.
    std::shared_ptr<StoreWorker> worker() const { return m_worker; }

    // Test seam: called on the worker thread with the record count of every
    // batch that reaches the database, just before its transaction; a throw
    // fails the batch.
    void setWriteObserver(std::function<void(std::size_t)> observer);

private:
    struct Connection;
    SqlStore(std::shared_ptr<StoreWorker> worker, std::unique_ptr<Connection> connection);
    QCoro::Task<std::vector<KvPair>> listWith(std::string prefix, ValueTransform transform,
                                              bool unsettledOnly);

    std::shared_ptr<StoreWorker> m_worker;
    std::unique_ptr<Connection> m_connection;  // used on the worker thread only
};
