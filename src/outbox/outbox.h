#pragma once
// The outbox: what the device did without a connection (sales, cash put into
// or taken out of the drawer), kept as numbered events in the local store until
// the server has applied them, and the synchronisation that sends them.
//
// Events live under "device:event:" + the sequence in 10 digits, so that the
// store's key order is the sequence order. A sequence comes from the device
// book's `last_sequence` and is written in the same batch as the book, so it is
// never given twice. Only the answer fields (`status`, `result_id`, `error`) of
// an event ever change after it was written.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/json_record.h"
#include "outbox/device_book.h"
#include "store/store.h"

namespace outbox {

inline constexpr const char* kEventPrefix = keys::kEventPrefix;
inline constexpr int kBatchSize = 500;                  // events per request
inline constexpr int kMaxPasses = 1000;                 // requests per synchronisation
inline constexpr int kAutoSyncMs = 20000;               // automatic synchronisation period
inline constexpr qint64 kPruneAgeMs = 5'184'000'000LL;  // applied events are kept 60 days
inline constexpr int kSyncTimeoutMs = 120000;

struct OutboxEvent {
    std::string client_id;
    long long sequence = 0;
    std::string occurred_at;
    std::string status = "queued";  // "queued", then the server's last answer
    std::optional<std::string> result_id;
    std::optional<std::string> error;
    std::string type;  // "sale" or "cash_movement"
    Json payload = Json::object();

    bool operator==(const OutboxEvent&) const = default;
};
QUELVO_JSON_RECORD_DECLARE(OutboxEvent)

// An event is unsent until the server has applied it.
bool isUnsent(const OutboxEvent& event);

// "device:event:0000000042" for sequence 42.
std::string eventKey(long long sequence);

// The record that stores the event, marked for the store as open while it is
// unsent and settled once applied.
KvRecord eventRecord(const OutboxEvent& event);

// A new random client id: a version-4 UUID.
std::string newClientId();

// The moment as stored in events: ISO 8601 in UTC with milliseconds.
std::string isoMoment(const QDateTime& moment);

// A cash movement made offline: "in" or "out", an amount above 0, the reason
// (trimmed when stored) and the member id of the operator, if any.
struct CashMovement {
    std::string session_id;
    std::string type;
    double amount = 0;
    std::string reason;
    std::optional<std::string> operator_id;
};

// Writes the movement as the next event, together with the book's new
// `last_sequence`, in the store's exclusive section. Fails like the book check
// (no book, revoked book) and with the code "amount" for an amount not above 0;
// nothing is written then.
QCoro::Task<OutboxEvent> recordCash(std::shared_ptr<Store> store, CashMovement movement,
                                    QDateTime moment);

// Every event, in sequence order.
QCoro::Task<std::vector<OutboxEvent>> events(std::shared_ptr<Store> store);
// The events not applied yet, in sequence order.
QCoro::Task<std::vector<OutboxEvent>> unsent(std::shared_ptr<Store> store);
// How many events are not applied yet.
QCoro::Task<int> unsentCount(std::shared_ptr<Store> store);

// The first unsent event (in sequence order) whose status is "error".
struct SyncError {
    long long sequence = 0;
    std::string message;
    bool operator==(const SyncError&) const = default;
};
QUELVO_JSON_RECORD_DECLARE(SyncError)

// What a synchronisation gives (the state's `sync`).
struct SyncResult {
    Json device = nullptr;  // the last device record received, or null
    int applied = 0;        // events applied during this run
    int waiting = 0;        // unsent events left
    std::optional<SyncError> error;
};
QUELVO_JSON_RECORD_DECLARE(SyncResult)

// Sends a batch to the server for the device and gives the whole answer
// ({device, events}); the engine passes its tracked `syncDevice`.
using SyncCall = std::function<QCoro::Task<Json>(std::string deviceId, Json events)>;
using NowFunction = std::function<QDateTime()>;

// How much one synchronisation may send; tests make them small.
struct SyncLimits {
    int batchSize = kBatchSize;
    int maxPasses = kMaxPasses;
};

// What synchronisations on one store remember from one run to the next, so
// that pruning need not open every applied event kept (up to 60 days of them)
// to learn that none is old enough yet. Without it every run looks at them all.
struct PruneSchedule {
    bool known = false;  // set by the first run that looked at every event
    // The applied events kept, by key under their moment (milliseconds since
    // the epoch). Only a hint: an event is opened again before it is deleted.
    std::multimap<qint64, std::string> applied;
};

// Sends the unsent events in sequence order, at most kBatchSize a request and
// kMaxPasses requests, copies the server's answers into them, merges the
// server's view of the device into the book, and prunes old applied events.
// A revoked or missing book fails before sending; a refusal that revokes the
// device marks the book and is passed on like every other failure.
// The store remembers which events are applied (Store::settle), so that what
// is left to send is found without opening what was sent; events kept by a
// build that did not remember are marked as a synchronisation meets them.
QCoro::Task<SyncResult> sync(std::shared_ptr<Store> store, SyncCall call, NowFunction now,
                             SyncLimits limits = SyncLimits(), PruneSchedule* schedule = nullptr);

// Deletes, in one batch, every applied event that happened more than 60 days
// before `moment`; gives how many.
QCoro::Task<int> prune(std::shared_ptr<Store> store, QDateTime moment);

// The side rail's synchronisation button: "Envío con error" when the last
// result has an error, else "Por enviar: {n}"; its badge: "1" when failing,
// else the count, "99+" above 99, nothing at 0.
bool syncFailing(const Json& sync);
QString syncButtonText(const Json& sync, int unsent);
QString syncBadgeText(const Json& sync, int unsent);

}  // namespace outbox
