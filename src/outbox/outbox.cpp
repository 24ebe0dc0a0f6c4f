#include "outbox/outbox.h"

#include <QUuid>
#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_map>
#include <unordered_set>

#include "base/errors.h"
#include "base/json_fields.h"
#include "base/json_record.h"
#include "i18n/i18n.h"

namespace {

// The server's answer fields are texts; any other value is kept written out
// rather than lost.
std::optional<std::string> optionalText(const Json& j, const char* name) {
    // Absent and null give nullopt; text is taken as it is, and a number such as 42 becomes "42".
    auto found = j.find(name);
    if (found == j.end() || found->is_null()) return std::nullopt;
    if (found->is_string()) return found->get<std::string>();
    return found->dump();
}

}  // namespace

template <>
void json_record::readField<&outbox::OutboxEvent::result_id>(const Json& j, const char* name,
                                                             std::optional<std::string>& out,
                                                             json_record::Format) {
    out = optionalText(j, name);
}

template <>
void json_record::readField<&outbox::OutboxEvent::error>(const Json& j, const char* name,
                                                         std::optional<std::string>& out,
                                                         json_record::Format) {
    out = optionalText(j, name);
}

// An error that is not a record is no error.
template <>
void json_record::readField<&outbox::SyncResult::error>(const Json& j, const char* name,
                                                        std::optional<outbox::SyncError>& out,
                                                        json_record::Format) {
    const auto found = j.find(name);
    if (found != j.end() && found->is_object()) {
        out = found->get<outbox::SyncError>();
    } else {
        out.reset();
    }
}

// The payload is kept exactly as it was stored, null included.
template <>
void json_record::readField<&outbox::OutboxEvent::payload>(const Json& j, const char* name,
                                                           Json& out, json_record::Format) {
    if (auto found = j.find(name); found != j.end()) out = *found;
}

namespace outbox {

namespace {

Json orNull(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// One stored event: its record as read (written back with only the answer
// fields changed) and its decoded form.
struct StoredEvent {
    // Members that OutboxEvent does not know survive a rewrite, because this is what sync dumps
    // back.
    Json record;
    OutboxEvent event;
};

StoredEvent decode(const std::string& key, const std::string& text) {
    StoredEvent stored;
    stored.record = Json::parse(text, nullptr, false);
    // The error carries the damaged row's key and goes up through readEvents, so a damaged event
    // stops the caller instead of being passed over.
    if (stored.record.is_discarded() || !stored.record.is_object()) throw LocalDataError(key);
    try {
        stored.event = stored.record.get<OutboxEvent>();
    } catch (const Json::exception&) {
        // A member of the wrong kind is as damaged as text that is not JSON.
        throw LocalDataError(key);
    }
    return stored;
}

// The events of the store in sequence order; with `unsentOnly`, only the
// unsent ones, at most `limit` of them (0: no limit). Keys in `knownApplied`
// are skipped without decoding, and applied events found are added to it: an
// applied event never becomes unsent again, and a synchronisation passes over
// the same applied events on every pass.
// Applied events met among the unsettled rows (kept by a build that did not
// settle them) are also added to `unmarked`.
QCoro::Task<std::vector<StoredEvent>> readEvents(
    std::shared_ptr<Store> store, bool unsentOnly, size_t limit,
    std::unordered_set<std::string>* knownApplied = nullptr,
    std::vector<std::string>* unmarked = nullptr) {
    // Applied events are settled in the store: only what may be unsent is read.
    auto listing = unsentOnly ? store->listUnsettled(kEventPrefix) : store->list(kEventPrefix);
    std::vector<KvPair> rows = co_await std::move(listing);
    std::vector<StoredEvent> out;
    for (const auto& [key, text] : rows) {
        if (knownApplied && knownApplied->count(key)) continue;
        StoredEvent stored = decode(key, text);
        if (unsentOnly && !isUnsent(stored.event)) {
            if (knownApplied) knownApplied->insert(key);
            if (unmarked) unmarked->push_back(key);
            continue;
        }
        out.push_back(std::move(stored));
        if (limit != 0 && out.size() >= limit) break;
    }
    co_return out;
}

std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

QCoro::Task<OutboxEvent> recordCashLocked(std::shared_ptr<Store> store, CashMovement movement,
                                          QDateTime moment) {
    std::optional<DeviceBook> stored = co_await device_book::read(*store);
    DeviceBook book = device_book::check(stored);
    if (!(movement.amount > 0) || !std::isfinite(movement.amount)) throw CodeError("amount");
    // Amounts carry at most two decimals in every record.
    const double amount = std::round(movement.amount * 100.0) / 100.0;
    if (!(amount > 0)) throw CodeError("amount");

    OutboxEvent event;
    event.client_id = newClientId();
    event.sequence = book.last_sequence + 1;
    event.occurred_at = isoMoment(moment);
    event.status = "queued";
    event.type = "cash_movement";
    event.payload = Json{{"session_id", movement.session_id},
                         {"type", movement.type},
                         {"amount", amount},
                         {"reason", trimmed(movement.reason)},
                         {"operator_id", orNull(movement.operator_id)}};
    book.last_sequence = event.sequence;
    std::vector<KvRecord> batch{eventRecord(event), device_book::record(book)};
    co_await store->write(std::move(batch));
    co_return event;
}

QCoro::Task<void> markRevokedLocked(std::shared_ptr<Store> store, std::string deviceId) {
    std::optional<DeviceBook> book = co_await device_book::read(*store);
    // The server was called outside the exclusive section, so the book may have gone or name
    // another device by now; a book already marked needs no write.
    if (!book || book->device_id != deviceId || book->revoked) co_return;
    book->revoked = true;
    std::vector<KvRecord> batch{device_book::record(*book)};
    co_await store->write(std::move(batch));
}

// Writes the answers of one pass and the server's view of the device; false
// when the book is gone or names another device (nothing is written then).
QCoro::Task<bool> savePassLocked(std::shared_ptr<Store> store, std::string deviceId,
                                 std::vector<KvRecord> events, Json device) {
    std::optional<DeviceBook> book = co_await device_book::read(*store);
    if (!book || book->device_id != deviceId) co_return false;
    if (device.is_object()) {
        auto status = device.find("status");
        // Set both ways: a status other than "revoked", or none, clears an earlier mark.
        book->revoked = status != device.end() && status->is_string() && *status == "revoked";
        std::optional<TicketSeries> server;
        auto series = device.find("series");
        if (series != device.end() && series->is_object()) server = series->get<TicketSeries>();
        if (auto merged = device_book::mergeSeries(book->series, server)) book->series = *merged;
        // Not moved back: an event recorded during the call may have taken 42 while the server
        // still says 41, and going back would give 42 out twice.
        if (const auto last = json_fields::strict::integerAt(device, "last_sequence"))
            book->last_sequence = std::max<long long>(book->last_sequence, *last);
    }
    events.push_back(device_book::record(*book));
    co_await store->write(std::move(events));
    co_return true;
}

QDateTime occurredAt(const OutboxEvent& event) {
    return QDateTime::fromString(QString::fromStdString(event.occurred_at), Qt::ISODateWithMs);
}

void noteApplied(PruneSchedule* schedule, const std::string& key, const QDateTime& occurred) {
    // A moment that cannot be read is never pruned.
    if (schedule && occurred.isValid()) schedule->applied.emplace(occurred.toMSecsSinceEpoch(), key);
}

// Applied events kept by a build that did not settle them are settled once
// read. An applied event never changes again and its number is never given
// to another event of the same device, so while the book names the device
// the events were read for, the keys still hold what was read.
QCoro::Task<void> settleAppliedLocked(std::shared_ptr<Store> store, std::string deviceId,
                                      std::vector<std::string> keys) {
    std::optional<DeviceBook> book = co_await device_book::read(*store);
    if (!book || book->device_id != deviceId) co_return;
    co_await store->settle(std::move(keys));
}

// Whether the event is applied and happened before `limit`.
bool prunable(const OutboxEvent& event, const QDateTime& limit) {
    if (isUnsent(event)) return false;
    const QDateTime occurred = occurredAt(event);
    // A moment that cannot be read is kept: deleting is the one step that
    // cannot be taken back.
    return occurred.isValid() && occurred.toUTC() < limit;
}

QCoro::Task<int> pruneLocked(std::shared_ptr<Store> store, QDateTime moment,
                             PruneSchedule* schedule = nullptr) {
    const QDateTime limit = moment.toUTC().addMSecs(-kPruneAgeMs);
    std::vector<KvRecord> batch;
    if (schedule && schedule->known) {
        // Only the events the schedule gives as old enough are opened, and
        // each is checked again as it is now stored.
        auto& applied = schedule->applied;
        const qint64 limitMs = limit.toMSecsSinceEpoch();
        std::vector<std::string> candidates;
        while (!applied.empty() && applied.begin()->first < limitMs) {
            candidates.push_back(applied.begin()->second);
            applied.erase(applied.begin());
        }
        for (const std::string& key : candidates) {
            std::optional<std::string> text = co_await store->get(key);
            if (text && prunable(decode(key, *text).event, limit))
                batch.push_back(KvRecord{key, std::nullopt});
        }
    } else {
        // Every event is read, each one boiled down where the store reads it
        // (off this thread, for a store with a thread of its own) to what
        // pruning needs: unsent ("u"), or applied at a moment (milliseconds
        // since the epoch, "?" when it cannot be read).
        ValueTransform summary = [](std::string_view key, std::string_view text) {
            const OutboxEvent event = decode(std::string(key), std::string(text)).event;
            if (isUnsent(event)) return std::string("u");
            const QDateTime occurred = occurredAt(event);
            return occurred.isValid() ? std::to_string(occurred.toMSecsSinceEpoch())
                                      : std::string("?");
        };
        auto listing = store->listTransformed(kEventPrefix, std::move(summary));
        std::vector<KvPair> rows = co_await std::move(listing);
        const qint64 limitMs = limit.toMSecsSinceEpoch();
        PruneSchedule kept{true, {}};
        for (auto& [key, moment] : rows) {
            // A moment that cannot be read is kept: deleting is the one step
            // that cannot be taken back.
            if (moment == "u" || moment == "?") continue;
            const qint64 ms = std::stoll(moment);
            if (ms < limitMs) {
                batch.push_back(KvRecord{key, std::nullopt});
            } else {
                kept.applied.emplace(ms, std::move(key));
            }
        }
        if (schedule) *schedule = std::move(kept);
    }
    const int count = static_cast<int>(batch.size());
    if (count > 0) co_await store->write(std::move(batch));
    co_return count;
}

}  // namespace

QUELVO_JSON_RECORD(OutboxEvent, "evento", AbsentField::Null, client_id, sequence, occurred_at,
                   status, result_id, error, type, payload)

bool isUnsent(const OutboxEvent& event) {
    // Any status but "applied" counts, so events in "error" are sent again by later
    // synchronisations.
    return event.status != "applied";
}

std::string eventKey(long long sequence) {
    // 42 gives the prefix and 0000000042; without the zeros, 10 would sort before 9.
    return kEventPrefix +
           QStringLiteral("%1").arg(sequence, 10, 10, QLatin1Char('0')).toStdString();
}

std::string newClientId() {
    // Qt draws version-4 UUIDs from the system's random source.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

KvRecord eventRecord(const OutboxEvent& event) {
    return KvRecord{eventKey(event.sequence), Json(event).dump(),
                    isUnsent(event) ? Settling::Open : Settling::Settled};
}

std::string isoMoment(const QDateTime& moment) {
    // Converted to UTC first, so 14:30 at +02:00 becomes 12:30:00.000Z; pruneLocked reads the same
    // format back.
    return moment.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

QCoro::Task<OutboxEvent> recordCash(std::shared_ptr<Store> store, CashMovement movement,
                                    QDateTime moment) {
    // The lambda uses this coroutine's parameters by reference, which stay alive while it waits
    // here; it moves from them, so it can serve one run only.
    co_return co_await exclusive(
        *store, [&] { return recordCashLocked(store, std::move(movement), std::move(moment)); });
}

QCoro::Task<std::vector<OutboxEvent>> events(std::shared_ptr<Store> store) {
    std::vector<StoredEvent> stored = co_await readEvents(store, false, 0);
    std::vector<OutboxEvent> out;
    out.reserve(stored.size());
    for (auto& one : stored) out.push_back(std::move(one.event));
    co_return out;
}

QCoro::Task<std::vector<OutboxEvent>> unsent(std::shared_ptr<Store> store) {
    std::vector<StoredEvent> stored = co_await readEvents(store, true, 0);
    std::vector<OutboxEvent> out;
    out.reserve(stored.size());
    for (auto& one : stored) out.push_back(std::move(one.event));
    co_return out;
}

QCoro::Task<int> unsentCount(std::shared_ptr<Store> store) {
    // Events this build wrote as unsent are counted without being read; the
    // others are read to find out.
    auto counting = store->countUnsettled(kEventPrefix);
    UnsettledCount count = co_await std::move(counting);
    int unsent = count.open;
    for (const auto& [key, text] : count.unknown) unsent += isUnsent(decode(key, text).event) ? 1 : 0;
    co_return unsent;
}

QUELVO_JSON_RECORD(SyncError, "error", AbsentField::Null, sequence, message)
QUELVO_JSON_RECORD(SyncResult, "sync", AbsentField::Null, device, applied, waiting, error)

QCoro::Task<SyncResult> sync(std::shared_ptr<Store> store, SyncCall call, NowFunction now,
                             SyncLimits limits, PruneSchedule* schedule) {
    std::optional<DeviceBook> start = co_await device_book::read(*store);
    const std::string deviceId = device_book::check(start).device_id;

    Json lastDevice = nullptr;
    int applied = 0;
    const size_t batchSize = static_cast<size_t>(std::max(1, limits.batchSize));
    std::unordered_set<std::string> knownApplied;
    std::vector<std::string> unmarked;
    for (int pass = 0; pass < limits.maxPasses; ++pass) {
        std::vector<StoredEvent> batch =
            co_await readEvents(store, true, batchSize, &knownApplied, &unmarked);
        Json sent = Json::array();
        for (const StoredEvent& one : batch) {
            sent.push_back(Json{{"client_id", one.event.client_id},
                                {"sequence", one.event.sequence},
                                {"type", one.event.type},
                                {"occurred_at", one.event.occurred_at},
                                {"payload", one.event.payload}});
        }

        Json answer;
        std::exception_ptr failure;
        bool revoke = false;
        try {
            answer = co_await call(deviceId, std::move(sent));
        } catch (const ApiError& error) {
            // A refusal that says the device was deactivated.
            revoke = device_book::failureRevokes(error);
            failure = std::current_exception();
        }
        if (failure) {
            if (revoke) {
                try {
                    co_await exclusive(*store, [&] { return markRevokedLocked(store, deviceId); });
                } catch (...) {
                    // The refusal is what the caller must see; the mark is
                    // made again by the next synchronisation.
                }
            }
            std::rethrow_exception(failure);
        }

        // The answers by client id; any answer that is not "applied" ends the
        // run after this pass.
        std::unordered_map<std::string, const Json*> answers;
        bool allApplied = true;
        auto answered = answer.find("events");
        if (answered != answer.end() && answered->is_array()) {
            for (const Json& one : *answered) {
                if (!one.is_object()) continue;
                const std::string status = one.value("status", std::string());
                if (status != "applied") allApplied = false;
                auto id = one.find("client_id");
                if (id != one.end() && id->is_string()) answers[id->get<std::string>()] = &one;
            }
        }

        std::vector<KvRecord> updates;
        std::vector<std::string> appliedKeys;
        std::vector<std::pair<std::string, QDateTime>> appliedAt;
        for (StoredEvent& one : batch) {
            auto found = answers.find(one.event.client_id);
            if (found == answers.end()) continue;
            const Json& reply = *found->second;
            const std::string status = reply.value("status", std::string());
            one.record["status"] = status;
            one.record["result_id"] = orNull(optionalText(reply, "result_id"));
            one.record["error"] = orNull(optionalText(reply, "error"));
            const bool nowApplied = status == "applied";
            if (nowApplied) {
                appliedKeys.push_back(eventKey(one.event.sequence));
                appliedAt.emplace_back(eventKey(one.event.sequence), occurredAt(one.event));
            }
            updates.push_back(KvRecord{eventKey(one.event.sequence), one.record.dump(),
                                       nowApplied ? Settling::Settled : Settling::Open});
        }

        Json device = answer.value("device", Json(nullptr));
        const bool saved = co_await exclusive(
            *store, [&] { return savePassLocked(store, deviceId, std::move(updates), device); });
        if (!saved) co_return SyncResult{};  // the device was forgotten or replaced meanwhile
        applied += static_cast<int>(appliedKeys.size());
        knownApplied.insert(appliedKeys.begin(), appliedKeys.end());
        if (schedule && schedule->known) {
            for (const auto& [key, occurred] : appliedAt) noteApplied(schedule, key, occurred);
        }
        if (device.is_object()) lastDevice = device;

        // A device the server reports deactivated sends nothing more.
        const bool revoked = device.is_object() && device.value("status", Json()) == "revoked";
        if (batch.empty() || !allApplied || revoked || batch.size() < batchSize) {
            break;
        }
    }

    co_await exclusive(*store, [&] { return pruneLocked(store, now(), schedule); });

    SyncResult result;
    result.device = lastDevice;
    result.applied = applied;
    std::vector<StoredEvent> left =
        co_await readEvents(store, true, 0, &knownApplied, &unmarked);
    if (!unmarked.empty()) {
        co_await exclusive(*store, [&] {
            return settleAppliedLocked(store, deviceId, std::move(unmarked));
        });
    }
    result.waiting = static_cast<int>(left.size());
    for (const StoredEvent& one : left) {
        if (one.event.status == "error") {
            result.error = SyncError{one.event.sequence, one.event.error.value_or(std::string())};
            break;
        }
    }
    co_return result;
}

QCoro::Task<int> prune(std::shared_ptr<Store> store, QDateTime moment) {
    co_return co_await exclusive(*store, [&] { return pruneLocked(store, std::move(moment)); });
}

bool syncFailing(const Json& sync) {
    // An `error` that is missing or null is no failure, and neither is a value that is not an
    // object.
    if (!sync.is_object()) return false;
    auto error = sync.find("error");
    return error != sync.end() && !error->is_null();
}

QString syncButtonText(const Json& sync, int unsent) {
    if (syncFailing(sync)) return i18n::t(QStringLiteral("top.failing"));
    return i18n::t(QStringLiteral("top.waiting"), {{QStringLiteral("n"), unsent}});
}

QString syncBadgeText(const Json& sync, int unsent) {
    // A failing synchronisation shows 1 whatever the count; otherwise 0 shows nothing, 99 shows 99
    // and 100 shows 99+.
    if (syncFailing(sync)) return QStringLiteral("1");
    if (unsent <= 0) return QString();
    if (unsent > 99) return QStringLiteral("99+");
    return QString::number(unsent);
}

}  // namespace outbox
