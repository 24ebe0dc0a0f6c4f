#pragma once
// An in-memory local store for engine tests: the same interface as the real
// one, with a switch that makes every write fail.

#include <QCoro/QCoroTimer>
#include <QTimer>
#include <map>
#include <memory>
#include <stdexcept>

#include "base/json.h"
#include "store/store.h"

namespace test {

class FakeStore : public Store {
public:
    std::map<std::string, std::string> data;
    bool failWrites = false;
    int writes = 0;
    // Writes that take this long, as on a disk, so that writes started
    // together overlap; 0 writes at once.
    int writeDelayMs = 0;

    // Records as the tests see them: JSON in, JSON out (null when absent).
    void put(const std::string& key, const Json& value) { data[key] = value.dump(); }
    Json json(const std::string& key) const {
        auto found = data.find(key);
        return found == data.end() ? Json(nullptr) : Json::parse(found->second);
    }
    std::vector<std::string> keysWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (auto it = data.lower_bound(prefix); it != data.end(); ++it) {
            if (it->first.compare(0, prefix.size(), prefix) != 0) break;
            out.push_back(it->first);
        }
        return out;
    }

    QCoro::Task<std::optional<std::string>> get(std::string key) override {
        auto found = data.find(key);
        if (found == data.end()) co_return std::nullopt;
        // A copy: QCoro 0.8 moves from an lvalue of another type given to
        // co_return, which would empty the stored value.
        co_return std::optional<std::string>(found->second);
    }

    QCoro::Task<std::vector<KvPair>> list(std::string prefix) override {
        std::vector<KvPair> out;
        for (auto it = data.lower_bound(prefix); it != data.end(); ++it) {
            if (it->first.compare(0, prefix.size(), prefix) != 0) break;
            out.emplace_back(it->first, it->second);
        }
        co_return out;
    }

    QCoro::Task<void> write(std::vector<KvRecord> records) override {
        if (writeDelayMs > 0) {
            QTimer disk;
            disk.setSingleShot(true);
            disk.start(writeDelayMs);
            co_await disk;
        }
        if (failWrites) throw std::runtime_error("disk full");
        ++writes;
        for (const auto& record : records) {
            if (record.value) {
                data[record.key] = *record.value;
            } else {
                data.erase(record.key);
            }
        }
        co_return;
    }
};

// Hands `store` to an engine as its opened local store.
inline QCoro::Task<std::shared_ptr<Store>> openFake(std::shared_ptr<FakeStore> store) {
    co_return store;
}

}  // namespace test
