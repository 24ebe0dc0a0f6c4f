// Synchronising a long outbox: 10 000 events queued while offline, sent in
// batches of 500 until every one is applied. The in-process variant measures
// the outbox's own work (reading, encoding, copying answers, writing) with a
// server that answers at once.
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QEventLoop>

#include <map>
#include <set>

#include "outbox/device_book.h"
#include "outbox/outbox.h"
#include "store/store.h"

namespace {

// Times outbox::sync against a store and a server that both live in this process, so neither disk
// nor network takes part. queueEvents() fills a MapStore with numbered events and the matching
// device book, Server answers each batch as fully applied, and run() drives the coroutine to its
// end from ordinary code. Store and server are made anew for each round, since a finished sync
// leaves nothing to send.
constexpr int kEvents = 10000;

class MapStore final : public Store {
public:
    std::map<std::string, std::string> values;

    // A missing key gives an empty optional, not an error.
    QCoro::Task<std::optional<std::string>> get(std::string key) override {
        const auto it = values.find(key);
        std::optional<std::string> value;
        if (it != values.end()) value = it->second;
        co_return value;
    }
    // The map is sorted, so keys sharing a prefix lie side by side: lower_bound finds the first
    // and the walk stops at the first key without it. Pairs come back in key order.
    QCoro::Task<std::vector<KvPair>> list(std::string prefix) override {
        std::vector<KvPair> found;
        for (auto it = values.lower_bound(prefix);
             it != values.end() && it->first.starts_with(prefix); ++it) {
            found.emplace_back(it->first, it->second);
        }
        co_return found;
    }
    // A record without a value deletes its key, and deleting an absent key does nothing. Records
    // apply in order, so the last one for a key wins.
    QCoro::Task<void> write(std::vector<KvRecord> records) override {
        for (const auto& record : records) {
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

    // Gives one answer per event, in the order received. last_sequence is that of the last event
    // in the batch, not the highest, so batches must come in ascending order; an empty one would
    // report 0.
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

// Waits for a task from code that is no coroutine, and returns its value or rethrows its
// exception.
template <typename T>
T run(QCoro::Task<T> task) {
    QEventLoop loop;
    std::optional<T> value;
    std::exception_ptr error;
    // Captures nothing and takes all it needs as parameters, which are kept in the coroutine's own
    // frame. The pointers lead to locals of run(), which does not return before the task has
    // ended.
    auto drive = [](QCoro::Task<T> t, std::optional<T>* out, std::exception_ptr* err,
                    QEventLoop* l) -> QCoro::Task<> {
        try {
            out->emplace(co_await std::move(t));
        } catch (...) {
            *err = std::current_exception();
        }
        l->quit();
    };
    auto driver = drive(std::move(task), &value, &error, &loop);
    // A task that never suspends has finished by now and its quit() came before the loop started;
    // calling exec() then would wait for ever.
    if (!value && !error) loop.exec();
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}

// Writes straight into the map instead of recording through the outbox, which keeps the
// preparation short. Sequences run from 1 to count.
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
    // Stored after the loop, when last_sequence equals that of the last queued event; book and
    // events must agree.
    store.values[device_book::kKey] = Json(book).dump();
}

void BM_SyncTenThousandInProcess(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_shared<MapStore>();
        queueEvents(*store, kEvents);
        Server server;
        // Holds the server by reference, which is sound because run() returns only after the sync
        // has ended.
        outbox::SyncCall call = [&server](std::string id, Json events) {
            return server.handle(std::move(id), std::move(events));
        };
        state.ResumeTiming();
        outbox::SyncResult result =
            run(outbox::sync(store, call, [] { return QDateTime::currentDateTimeUtc(); }));
        // A partial sync would make the rate below wrong, as that assumes kEvents for every round.
        if (result.applied != kEvents || result.waiting != 0)
            state.SkipWithError("not all applied");
    }
    // Two rounds in half a second would give 20000 / 0.5 = 40000 events per second.
    state.counters["events/s"] =
        benchmark::Counter(double(kEvents) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SyncTenThousandInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
