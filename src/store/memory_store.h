#pragma once
// A store kept in an ordered map, for tests and for code that needs a store
// without a database. Every call completes at once.
//
// Test seam: `failWrite(n)` makes the n-th `write` from now on fail without
// applying any of its records, as a database that refuses a batch would.

#include <map>
#include <string>

#include "store/store.h"

class MemoryStore : public Store {
public:
    QCoro::Task<std::optional<std::string>> get(std::string key) override;
    QCoro::Task<std::vector<KvPair>> list(std::string prefix) override;
    QCoro::Task<void> write(std::vector<KvRecord> records) override;
    QCoro::Task<std::vector<KvPair>> listUnsettled(std::string prefix) override;
    QCoro::Task<UnsettledCount> countUnsettled(std::string prefix) override;
    QCoro::Task<void> settle(std::vector<std::string> keys) override;

    // The n-th write from now (1 = the next one) throws std::runtime_error with
    // `message` and changes nothing; later writes work again.
    void failWrite(int n, std::string message = "write refused");
    // Writes seen so far (failed ones included); empty batches count too.
    int writeCount() const { return m_writes; }
    // The records held, in key order.
    const std::map<std::string, std::string>& records() const { return m_records; }

private:
    std::map<std::string, std::string> m_records;
    std::map<std::string, Settling> m_settling;  // absent: unknown
    int m_writes = 0;
    int m_failAt = 0;
    std::string m_failMessage;
};
