/*
 * Keeps records in one ordered map and their settling marks in another under the same keys.
 * Writing changes both maps together and settling skips absent keys, so a mark exists only where a
 * record does. The unsettled queries walk the records of a prefix and look up each mark.
 */
#include "store/memory_store.h"

#include <stdexcept>

QCoro::Task<std::optional<std::string>> MemoryStore::get(std::string key) {
    auto found = m_records.find(key);
    if (found == m_records.end()) co_return std::nullopt;
    // A copy of the exact result type: QCoro 0.8 moves from an lvalue of
    // another type given to co_return, which would empty the map's value.
    co_return std::optional<std::string>(found->second);
}

QCoro::Task<std::vector<KvPair>> MemoryStore::list(std::string prefix) {
    std::vector<KvPair> pairs;
    // Sorted keys that share a prefix lie side by side, so the walk starts at the first key not
    // below it and stops at the first mismatch. An empty prefix matches every key.
    for (auto it = m_records.lower_bound(prefix);
         it != m_records.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
        pairs.emplace_back(it->first, it->second);
    }
    co_return pairs;
}

QCoro::Task<void> MemoryStore::write(std::vector<KvRecord> records) {
    ++m_writes;
    // Checked before any record is touched, so a refused batch leaves both maps as they were.
    if (m_failAt != 0 && m_writes == m_failAt) {
        m_failAt = 0;
        throw std::runtime_error(m_failMessage);
    }
    for (auto& record : records) {
        // Writing without a mark drops the old one, which spoke of the earlier value.
        if (record.value && record.settling != Settling::Unknown) {
            m_settling[record.key] = record.settling;
        } else {
            m_settling.erase(record.key);
        }
        if (record.value) {
            m_records[record.key] = std::move(*record.value);
        } else {
            m_records.erase(record.key);
        }
    }
    co_return;
}

QCoro::Task<std::vector<KvPair>> MemoryStore::listUnsettled(std::string prefix) {
    std::vector<KvPair> pairs;
    for (auto it = m_records.lower_bound(prefix);
         it != m_records.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
        const auto mark = m_settling.find(it->first);
        if (mark == m_settling.end() || mark->second != Settling::Settled)
            pairs.emplace_back(it->first, it->second);
    }
    co_return pairs;
}

QCoro::Task<UnsettledCount> MemoryStore::countUnsettled(std::string prefix) {
    UnsettledCount count;
    for (auto it = m_records.lower_bound(prefix);
         it != m_records.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
        const auto mark = m_settling.find(it->first);
        // Unknown values are handed back for the caller to judge, open ones are only counted, and
        // settled ones appear in neither.
        if (mark == m_settling.end()) {
            count.unknown.emplace_back(it->first, it->second);
        } else if (mark->second == Settling::Open) {
            ++count.open;
        }
    }
    co_return count;
}

QCoro::Task<void> MemoryStore::settle(std::vector<std::string> keys) {
    for (std::string& key : keys) {
        if (m_records.count(key)) m_settling[std::move(key)] = Settling::Settled;
    }
    co_return;
}

void MemoryStore::failWrite(int n, std::string message) {
    // With three writes seen, n = 2 arms the fifth; zero or less disarms.
    m_failAt = n > 0 ? m_writes + n : 0;
    m_failMessage = std::move(message);
}
