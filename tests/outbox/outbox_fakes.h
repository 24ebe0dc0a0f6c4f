#pragma once
// Fakes for outbox and session tests: a store in a map whose writes can be
// made to fail, and a synchronisation server that keeps every event it applied
// once per client id, with switches for the answers a real server can give.

#include <QCoro/QCoroTimer>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "outbox/device_book.h"
#include "base/errors.h"
#include "outbox/outbox.h"
#include "store/store.h"

namespace test {

class OutboxStore final : public Store {
public:
    std::map<std::string, std::string> values;
    int failWriteAt = 0;  // the n-th write from now fails (1 = next); 0: none
    int writes = 0;

    QCoro::Task<std::optional<std::string>> get(std::string key) override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        const auto it = values.find(key);
        std::optional<std::string> value;
        if (it != values.end()) value = it->second;
        co_return value;
    }
    QCoro::Task<std::vector<KvPair>> list(std::string prefix) override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        std::vector<KvPair> found;
        for (auto it = values.lower_bound(prefix);
             it != values.end() && it->first.starts_with(prefix); ++it) {
            found.emplace_back(it->first, it->second);
        }
        co_return found;
    }
    QCoro::Task<void> write(std::vector<KvRecord> records) override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (failWriteAt > 0 && --failWriteAt == 0) throw std::runtime_error("disk full");
        ++writes;
        for (const auto& record : records) {
            if (record.value) {
                values[record.key] = *record.value;
            } else {
                values.erase(record.key);
            }
        }
    }

    std::optional<DeviceBook> book() const {
        const auto it = values.find(device_book::kKey);
        if (it == values.end()) return std::nullopt;
        return Json::parse(it->second).get<DeviceBook>();
    }
    void setBook(const DeviceBook& book) { values[device_book::kKey] = Json(book).dump(); }
    Json event(long long sequence) const {
        const auto it = values.find(outbox::eventKey(sequence));
        return it == values.end() ? Json(nullptr) : Json::parse(it->second);
    }
    size_t eventCount() const {
        size_t n = 0;
        for (const auto& [key, value] : values) n += key.starts_with(outbox::kEventPrefix) ? 1 : 0;
        return n;
    }
    // Writes `count` queued events after the book's last sequence, and the book.
    void queue(int count, const std::string& occurredAt = "2024-06-30T10:00:00.000Z") {
        DeviceBook b = *book();
        for (int i = 0; i < count; ++i) {
            outbox::OutboxEvent event;
            event.client_id = outbox::newClientId();
            event.sequence = ++b.last_sequence;
            event.occurred_at = occurredAt;
            event.type = "cash_movement";
            event.payload = Json{{"session_id", "ses-1"},
                                 {"type", "in"},
                                 {"amount", 1.5},
                                 {"reason", "cambio"},
                                 {"operator_id", nullptr}};
            values[outbox::eventKey(event.sequence)] = Json(event).dump();
        }
        setBook(b);
    }
};

inline DeviceBook sampleBook(std::string deviceId = "dev-1") {
    DeviceBook book;
    book.device_id = std::move(deviceId);
    book.register_id = "reg-1";
    book.series.id = "ser-1";
    book.series.code = "AD1";
    book.series.reset_yearly = true;
    book.series.last_number = 3;
    book.series.last_year = 2024;
    return book;
}

// The server side of a synchronisation, as far as the outbox relies on it.
class SyncServer {
public:
    std::string status = "active";
    long long lastSequence = 0;
    Json series = nullptr;
    std::set<std::string> applied;             // client ids applied, each once
    std::map<std::string, int> received;       // client id -> times received
    std::vector<size_t> requests;              // events per request
    std::map<long long, std::string> errorAt;  // sequence -> refusal reason
    std::set<long long> pendingAt;
    std::optional<ApiError> refusal;
    bool dropNextAnswer = false;  // apply, then lose the answer
    bool answerEvents = true;     // false: the answer lists no events
    // Runs while a request is "on the wire", before it is answered.
    std::function<QCoro::Task<void>()> meanwhile;

    outbox::SyncCall call() {
        return [this](std::string deviceId, Json events) {
            return handle(std::move(deviceId), std::move(events));
        };
    }

    QCoro::Task<Json> handle(std::string deviceId, Json events) {
        requests.push_back(events.size());
        if (meanwhile) co_await meanwhile();
        if (refusal) throw *refusal;
        Json answers = Json::array();
        for (const Json& event : events) {
            const std::string id = event.at("client_id").get<std::string>();
            const long long sequence = event.at("sequence").get<long long>();
            Json answer{{"client_id", id},
                        {"status", "applied"},
                        {"result_id", nullptr},
                        {"error", nullptr}};
            ++received[id];
            if (applied.count(id)) {
                answer["result_id"] = "res-" + std::to_string(sequence);
            } else if (errorAt.count(sequence)) {
                answer["status"] = "error";
                answer["error"] = errorAt[sequence];
            } else if (pendingAt.count(sequence)) {
                answer["status"] = "pending";
            } else {
                applied.insert(id);
                answer["result_id"] = "res-" + std::to_string(sequence);
                lastSequence = std::max(lastSequence, sequence);
            }
            answers.push_back(answer);
        }
        if (dropNextAnswer) {
            dropNextAnswer = false;
            throw NetworkError();
        }
        Json device{{"id", deviceId},
                    {"register_id", "reg-1"},
                    {"last_sequence", lastSequence},
                    {"series", series},
                    {"status", status}};
        co_return Json{{"device", device}, {"events", answerEvents ? answers : Json::array()}};
    }
};

}  // namespace test
