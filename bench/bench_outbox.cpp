// Synchronising a long outbox: 10 000 events queued while offline, sent in
// batches of 500 until every one is applied. The in-process variant measures
// the outbox's own work (reading, encoding, copying answers, writing) with a
// server that answers at once.
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QEventLoop>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

#include "outbox/device_book.h"
#include "outbox/outbox.h"
#include "store/open_store.h"
#include "store/store.h"

namespace {

// The count of events queued for each iteration, and also the number the check and the events/s
// rate rest on, so all three change together.
constexpr int kEvents = 10000;

// Answers each call from an ordered map without suspending. It takes the key and value of a record
// and ignores its settling mark.
class MapStore final : public Store {
public:
    std::map<std::string, std::string> values;

    QCoro::Task<std::optional<std::string>> get(std::string key) override {
        const auto it = values.find(key);
        std::optional<std::string> value;
        if (it != values.end()) value = it->second;
        co_return value;
    }
    QCoro::Task<std::vector<KvPair>> list(std::string prefix) override {
        std::vector<KvPair> found;
        // Keys are sorted byte by byte, so those sharing a prefix stand together: start at the
        // first key not below it and stop at the first that lacks it. An empty prefix lists the
        // whole map.
        for (auto it = values.lower_bound(prefix);
             it != values.end() && it->first.starts_with(prefix); ++it) {
            found.emplace_back(it->first, it->second);
        }
        co_return found;
    }
    QCoro::Task<void> write(std::vector<KvRecord> records) override {
        for (const auto& record : records) {
            // A record without a value is a deletion, and erasing an absent key does nothing.
            // Records are applied in order, so the last one wins when a key comes twice.
            if (record.value) {
                values[record.key] = *record.value;
            } else {
                values.erase(record.key);
            }
        }
        co_return;
    }
};

class Server {
public:
    std::set<std::string> applied;

    // Builds one "applied" answer for each event, in the order received, matched to its event by
    // client_id. An event with sequence 7 gets result_id "res-7", and the device reports the
    // sequence of the last event in the batch, or 0 for an empty batch. A missing field makes at()
    // throw, which surfaces in run().
    QCoro::Task<Json> handle(std::string deviceId, Json events) {
        Json answers = Json::array();
        long long last = 0;
        for (const Json& event : events) {
            const std::string id = event.at("client_id").get<std::string>();
            applied.insert(id);
            last = event.at("sequence").get<long long>();
            answers.push_back(Json{{"client_id", id},
                                   {"status", "applied"},
                                   {"result_id", "res-" + std::to_string(last)},
                                   {"error", nullptr}});
        }
        co_return Json{{"device", Json{{"id", deviceId},
                                       {"status", "active"},
                                       {"last_sequence", last},
                                       {"series", nullptr}}},
                       {"events", answers}};
    }
};

// Blocks the caller on a nested event loop until the task ends, then returns its value or rethrows
// its exception. T cannot be void, because the result is held in a std::optional; that is why the
// coroutines below that have nothing to tell return bool.
template <typename T>
T run(QCoro::Task<T> task) {
    QEventLoop loop;
    std::optional<T> value;
    std::exception_ptr error;
    // The lambda captures nothing and gets pointers to run()'s locals as parameters, which are
    // copied into the coroutine frame. The locals stay valid because run() waits for the end of
    // the task.
    auto drive = [](QCoro::Task<T> t, std::optional<T>* out, std::exception_ptr* err,
                    QEventLoop* l) -> QCoro::Task<> {
        try {
            out->emplace(co_await std::move(t));
        } catch (...) {
            *err = std::current_exception();
        }
        // Reached after a value and after an exception alike, so a failing task also ends the
        // wait.
        l->quit();
    };
    auto driver = drive(std::move(task), &value, &error, &loop);
    // A QCoro task starts running as soon as it is called, and with the in-memory store it may
    // already be finished here. Its quit() then came before exec() and had no effect, so entering
    // the loop would wait for ever.
    if (!value && !error) loop.exec();
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}

// Writes straight into the map, without a coroutine, the state a device has after working offline:
// events numbered from 1 to count, and a book whose last sequence is count.
void queueEvents(MapStore& store, int count) {
    DeviceBook book;
    book.device_id = "dev-1";
    book.register_id = "reg-1";
    book.series.id = "ser-1";
    book.series.code = "AD1";
    const std::string occurred = outbox::isoMoment(QDateTime::currentDateTimeUtc());
    for (int i = 0; i < count; ++i) {
        outbox::OutboxEvent event;
        event.client_id = outbox::newClientId();
        event.sequence = ++book.last_sequence;
        event.occurred_at = occurred;
        event.type = "cash_movement";
        event.payload = Json{{"session_id", "ses-1"},
                             {"type", "in"},
                             {"amount", 12.5},
                             {"reason", "cambio"},
                             {"operator_id", "mem-1"}};
        store.values[outbox::eventKey(event.sequence)] = Json(event).dump();
    }
    // Stored after the loop, once last_sequence has reached its final value.
    store.values[device_book::kKey] = Json(book).dump();
}

void BM_SyncTenThousandInProcess(benchmark::State& state) {
    for (auto _ : state) {
        // A synchronisation leaves nothing waiting, so each iteration needs a newly filled store.
        // Building it is kept off the clock.
        state.PauseTiming();
        auto store = std::make_shared<MapStore>();
        queueEvents(*store, kEvents);
        Server server;
        // Holds the server by reference. That is sound because run() returns only once the
        // synchronisation is over, while the server is still in scope.
        outbox::SyncCall call = [&server](std::string id, Json events) {
            return server.handle(std::move(id), std::move(events));
        };
        state.ResumeTiming();
        outbox::SyncResult result =
            run(outbox::sync(store, call, [] { return QDateTime::currentDateTimeUtc(); }));
        if (result.applied != kEvents || result.waiting != 0)
            state.SkipWithError("not all applied");
    }
    // kIsRate divides the total by the elapsed time, which is wall time here because of
    // UseRealTime: 5 iterations in 2 s give 50 000 / 2 = 25 000 events/s.
    state.counters["events/s"] =
        benchmark::Counter(double(kEvents) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SyncTenThousandInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// A busy shop's outbox in the real sealed SQLite store: 60 days of applied
// sales kept (600 a day) and 50 waiting. Each figure is measured twice in the
// same run, on two files made alike: as an earlier build kept them (the store
// reads every event to find the unsent ones, every synchronisation reads them
// all again to prune: `Unmarked` below gives the outbox no marks and no
// schedule), and as this build keeps them.
constexpr int kKeptApplied = 36000;
// Sales queued by fill() and again in each iteration. The checks on the unsent count and on the
// applied answers expect exactly this number.
constexpr int kWaiting = 50;

// Returns each blob as it came, so unprotect undoes protect and the sealed store can be opened
// without a system keyring.
class KeepKey : public KeyProtector {
public:
    std::vector<unsigned char> protect(std::vector<unsigned char> blob) override { return blob; }
    std::vector<unsigned char> unprotect(std::vector<unsigned char> sealed) override { return sealed; }
};

// The sealed store as an earlier build used it: no settled marks.
class Unmarked final : public Store {
public:
    explicit Unmarked(std::shared_ptr<Store> inner) : m_inner(std::move(inner)) {}
    QCoro::Task<std::optional<std::string>> get(std::string key) override {
        co_return co_await m_inner->get(std::move(key));
    }
    QCoro::Task<std::vector<KvPair>> list(std::string prefix) override {
        co_return co_await m_inner->list(std::move(prefix));
    }
    QCoro::Task<void> write(std::vector<KvRecord> records) override {
        // Overwrites whatever mark the outbox put on the record, then passes key and value on
        // untouched. The records are taken by value, so the caller's own copy keeps its marks.
        for (KvRecord& record : records) record.settling = Settling::Unknown;
        co_await m_inner->write(std::move(records));
    }

private:
    std::shared_ptr<Store> m_inner;
};

// Nearest rank on a sorted copy, so the caller's samples keep their order. With 30 samples, p =
// 0.5 gives 0.5 × 29 + 0.5 = 15, the 16th smallest, and p = 0.99 gives 29.21, cut to 29, which is
// the largest: over 30 iterations the p99 figures are the maximum.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

double millisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// A sale as the till queues it, three lines.
outbox::OutboxEvent saleEvent(long long sequence, const QDateTime& moment, const std::string& status) {
    outbox::OutboxEvent event;
    event.client_id = outbox::newClientId();
    event.sequence = sequence;
    event.occurred_at = outbox::isoMoment(moment);
    event.status = status;
    // Only an applied sale carries the id of its result; a queued one has had no answer yet.
    if (status == "applied") event.result_id = "sale_" + std::to_string(sequence);
    event.type = "sale";
    Json lines = Json::array();
    for (int i = 0; i < 3; ++i) {
        lines.push_back(Json{{"inventory_item_id", "inv_es_0" + std::to_string(10000 + i)},
                             {"title", "Artículo de prueba " + std::to_string(i)},
                             {"quantity", 1 + i},
                             {"unit_price", 2.35 + i},
                             {"discount_percent", 0},
                             {"tax_rate", 21}});
    }
    event.payload = Json{{"session_id", "ses_1"},
                         {"number", "AD1-2026-" + std::to_string(sequence)},
                         {"issue_date", "2026-06-01"},
                         {"lines", lines},
                         {"payments", Json::array({Json{{"method", "cash"}, {"amount", 12.3}}})},
                         {"cash_tendered", 20},
                         {"total", 12.3},
                         {"amount_due", 12.3},
                         {"operator_id", "mem_1"},
                         {"discount_authorized_by", nullptr}};
    return event;
}

struct BusyOutbox {
    // Declared first so that it is destroyed last: the stores are released before the directory
    // holding their file is removed.
    QTemporaryDir dir;
    std::shared_ptr<Store> sealed;
    std::shared_ptr<Store> store;  // what the outbox is given
    // Lives as long as the outbox so that it carries over from one synchronisation to the next. It
    // is handed to sync only when marks is set.
    outbox::PruneSchedule schedule;
    // Must be set before fill(), which chooses the store by it.
    bool marks = false;
    // Last sequence given out. It grows across calls, so new sales never reuse the key of a kept
    // one.
    long long lastSequence = 0;
};

// `count` sales waiting, after the book's last sequence, with the book.
QCoro::Task<bool> queueSales(BusyOutbox* outbox, int count, QDateTime moment) {
    std::vector<KvRecord> batch;
    for (int i = 0; i < count; ++i) {
        const auto event = saleEvent(++outbox->lastSequence, moment, "queued");
        batch.push_back(KvRecord{outbox::eventKey(event.sequence), Json(event).dump()});
    }
    DeviceBook book;
    book.device_id = "dev-1";
    book.register_id = "reg-1";
    book.series.id = "ser-1";
    book.series.code = "AD1";
    book.last_sequence = outbox->lastSequence;
    // The book goes into the same write as the sales it counts, so its last sequence and the
    // stored events change together.
    batch.push_back(device_book::record(book));
    co_await outbox->store->write(std::move(batch));
    co_return true;
}

// The kept sales, as an earlier build wrote them (no marks), then the waiting ones.
QCoro::Task<bool> fill(BusyOutbox* outbox, QDateTime now) {
    const std::string path = (outbox->dir.path() + "/quelvo-zereraz.db").toStdString();
    std::unique_ptr<SealedStore> opened =
        co_await openStore(path, std::make_shared<KeepKey>(), std::string("linux"));
    outbox->sealed = std::shared_ptr<Store>(std::move(opened));
    Unmarked asBefore(outbox->sealed);
    std::vector<KvRecord> batch;
    // Sales are 141 s apart, starting 59 days (5 097 600 s) back. The last one lies 35 999 × 141 =
    // 5 075 859 s later, about six hours before now, so none falls in the future. A larger count
    // needs a smaller step.
    for (int i = 0; i < kKeptApplied; ++i) {
        // Spread over the last 59 days: nothing is old enough to prune.
        const QDateTime moment = now.addSecs(-59LL * 86400 + static_cast<qint64>(i) * 141);
        const auto event = saleEvent(++outbox->lastSequence, moment, "applied");
        batch.push_back(KvRecord{outbox::eventKey(event.sequence), Json(event).dump()});
    }
    co_await asBefore.write(std::move(batch));
    // Has to come before queueSales, which writes through this pointer. Both kinds of outbox sit
    // on a sealed store; the one without marks gets the wrapper around it.
    outbox->store = outbox->marks ? outbox->sealed : std::make_shared<Unmarked>(outbox->sealed);
    co_return co_await queueSales(outbox, kWaiting, now);
}

// The returned call refers to the server, which must outlive each synchronisation that uses it.
outbox::SyncCall answerAtOnce(Server& server) {
    return [&server](std::string id, Json events) { return server.handle(std::move(id), std::move(events)); };
}

void BM_BusyOutbox(benchmark::State& state) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    BusyOutbox before, after;
    after.marks = true;
    std::string failure;
    try {
        // run() rethrows what the coroutine threw, so a store that cannot be opened or written is
        // reported as a skipped benchmark.
        run(fill(&before, now));
        run(fill(&after, now));
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    Server server;
    // Stands still at the moment fill() used, so the sales do not age during the run and none
    // reaches the pruning age.
    const auto clock = [now] { return now; };
    // The first synchronisation of each: the one that marks what an earlier
    // build left unmarked and reads every event once for the schedule.
    auto timeSync = [&](BusyOutbox& outbox) {
        const auto start = std::chrono::steady_clock::now();
        const outbox::SyncResult result =
            run(outbox::sync(outbox.store, answerAtOnce(server), clock, outbox::SyncLimits(),
                             outbox.marks ? &outbox.schedule : nullptr));
        const double ms = millisSince(start);
        // Recorded rather than reported on the spot, since this also runs before the measuring
        // loop. The error is raised once, after the loop.
        if (result.applied != kWaiting || result.waiting != 0) failure = "not every sale applied";
        return ms;
    };
    // Both calls must precede the loop: they send the 50 sales fill() left waiting. Otherwise the
    // first count would find 50 + 50 = 100 and fail its check.
    const double firstBefore = timeSync(before);
    const double firstAfter = timeSync(after);

    std::vector<double> countBefore, countAfter, syncBefore, syncAfter, queueAfter;
    for (auto _ : state) {
        // Both outboxes are measured in the same iteration, so a change in the machine's load
        // touches both sets of samples. For each the order is fixed: queue, count while the sales
        // are still waiting, then synchronise, which empties the outbox for the next iteration.
        for (BusyOutbox* outbox : {&before, &after}) {
            const auto queueing = std::chrono::steady_clock::now();
            run(queueSales(outbox, kWaiting, now));
            if (outbox == &after) queueAfter.push_back(millisSince(queueing));
            const auto start = std::chrono::steady_clock::now();
            const int unsent = run(outbox::unsentCount(outbox->store));
            (outbox == &before ? countBefore : countAfter).push_back(millisSince(start));
            if (unsent != kWaiting) failure = "the count is " + std::to_string(unsent);
            (outbox == &before ? syncBefore : syncAfter).push_back(timeSync(*outbox));
        }
        // The benchmark's own time is the synchronisation with marks alone, converted from
        // milliseconds to seconds. The other measurements appear as counters.
        state.SetIterationTime(syncAfter.back() / 1e3);
    }
    if (!failure.empty()) state.SkipWithError(failure.c_str());
    state.counters["count_median_ms"] = percentile(countAfter, 0.5);
    state.counters["count_p99_ms"] = percentile(countAfter, 0.99);
    state.counters["count_before_median_ms"] = percentile(countBefore, 0.5);
    state.counters["sync_median_ms"] = percentile(syncAfter, 0.5);
    state.counters["sync_p99_ms"] = percentile(syncAfter, 0.99);
    state.counters["sync_before_median_ms"] = percentile(syncBefore, 0.5);
    state.counters["first_sync_ms"] = firstAfter;
    state.counters["first_sync_before_ms"] = firstBefore;
    // The durable write of 50 sales and the book, for scale: the sync pass
    // writes as much again (the answers).
    state.counters["write_50_median_ms"] = percentile(queueAfter, 0.5);
}
// The iteration count is fixed because each one adds 50 sales to both files: 30 iterations take
// the last sequence from 36 050 to 37 550, so the outbox stays close to its intended size.
BENCHMARK(BM_BusyOutbox)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must exist before the benchmarks run, since run() opens event loops that need the
    // application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
