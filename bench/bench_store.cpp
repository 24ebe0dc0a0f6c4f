// The local store at catalogue scale and at the pace of an offline sale:
// one sealed batch of 100 000 records of about 400 bytes of JSON, a sealed
// listing of them, and one small durable write (on disk when it returns).
#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <ctime>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>

#include "store/sealed_store.h"
#include "store/sql_store.h"

namespace {

// Measures a sealed store over an SQLite file in a temporary folder, driving its coroutine tasks
// from plain synchronous benchmark code. The bridge is wait, which starts this coroutine and runs
// a nested event loop until it has put either a value or an exception in the caller's variables
// and quit the loop. Those variables live on wait's stack, so wait must not return earlier.
// Generated catalogue records feed the batch write and the listing, while the small write makes
// its own two records per round. Each benchmark opens its own store, and the folder has to outlive
// it.
template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::optional<T>* value, std::exception_ptr* error, QEventLoop* loop) {
    try {
        value->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    loop->quit();
}

// Gives a task without a result a bool one, because std::optional<void> cannot exist. An exception
// still passes through to the awaiting coroutine.
QCoro::Task<bool> finished(QCoro::Task<void> task) {
    co_await std::move(task);
    co_return true;
}

// Runs a store task to its end on this (main) thread's event loop.
template <typename T>
T wait(QCoro::Task<T> task) {
    QEventLoop loop;
    std::optional<T> value;
    std::exception_ptr error;
    auto driver = drive(std::move(task), &value, &error, &loop);
    // A task that never suspends has already finished here, and its quit came before the loop ran.
    // Entering exec then would block, as an earlier quit is not remembered.
    if (!value && !error) loop.exec();
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}
void wait(QCoro::Task<void> task) {
    wait(finished(std::move(task)));
}

// CPU time of the whole process (the store's worker included), so the figures
// can be read on a machine that other work keeps busy.
double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

constexpr int kRecords = 100000;
const std::vector<unsigned char> kKey(32, 0x5C);

// Arguments must follow the order of the conversions across the joined literals. Item 1234 gets
// barcodes 8400000001234 and 8400000001235 and stock 1234 % 500 = 234, so its second barcode is
// also the first one of the next item.
std::string catalogueItem(int i) {
    char text[512];
    std::snprintf(text, sizeof text,
                  R"({"id":"it-%07d","sku":"SKU-%07d","name":"Camiseta de algodón orgánico talla M color azul marino %d",)"
                  R"("barcodes":["84%011d","84%011d"],"price":19.95,"tax_rate":21,"stock":%d,"category":"ropa/camisetas",)"
                  R"("unit":"ud","serial":false,"updated_at":"2024-05-17T09:30:00Z","variant_of":null,"active":true,)"
                  R"("brand":"Algodones del Sur","family":"textil","min_price":15.5})",
                  i, i, i, i, i + 1, i % 500);
    return text;
}

std::vector<KvRecord> catalogue() {
    std::vector<KvRecord> records;
    records.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        char key[32];
        // Zero padding makes the text order of the keys equal to their numeric order.
        std::snprintf(key, sizeof key, "catalog:item:%07d", i);
        records.push_back(KvRecord{key, catalogueItem(i)});
    }
    return records;
}

std::unique_ptr<SealedStore> openSealed(const QTemporaryDir& dir) {
    auto sql = wait(SqlStore::open(dir.filePath("quelvo-zereraz.db").toStdString()));
    // The worker is fetched before the move: afterwards sql is null, and the order in which call
    // arguments are evaluated is not fixed.
    auto worker = sql->worker();
    return std::make_unique<SealedStore>(std::move(sql), kKey, worker);
}

void BM_SealedBatch100k(benchmark::State& state) {
    const auto records = catalogue();
    std::size_t bytes = 0;
    for (const auto& record : records) bytes += record.value->size();
    double cpuTotal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto store = openSealed(dir);
        // The write consumes its batch, so each round gets a fresh copy, made while the clock is
        // paused.
        auto batch = records;
        state.ResumeTiming();
        const double cpu = processCpuMs();
        wait(store->write(std::move(batch)));
        cpuTotal += processCpuMs() - cpu;
        state.PauseTiming();
        // Closes the store before the folder holding its database is removed at the end of the
        // round.
        store.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = kRecords;
    state.counters["avg_value_bytes"] = double(bytes) / kRecords;
    state.counters["cpu_ms"] = cpuTotal / double(state.iterations());
}
BENCHMARK(BM_SealedBatch100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_SealedList100k(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = openSealed(dir);
    wait(store->write(catalogue()));
    std::size_t listed = 0;
    // Read after the filling write, so the CPU figure covers the listings alone.
    const double cpu = processCpuMs();
    for (auto _ : state) {
        listed = wait(store->list("catalog:item:")).size();
    }
    state.counters["cpu_ms"] = (processCpuMs() - cpu) / double(state.iterations());
    // Checks the count from the last listing; a short result marks the run as failed rather than
    // reporting a flattering time.
    if (listed != std::size_t(kRecords)) state.SkipWithError("the listing is incomplete");
    state.counters["records"] = double(listed);
}
BENCHMARK(BM_SealedList100k)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_DurableSmallWrite(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = openSealed(dir);
    std::vector<double> times;
    int sequence = 0;
    for (auto _ : state) {
        char key[40];
        // The event key is new in each round, while "device:book" is written again under the same
        // key. Round 1 writes "device:event:0000000001".
        std::snprintf(key, sizeof key, "device:event:%010d", ++sequence);
        std::vector<KvRecord> sale{{key, R"({"kind":"sale","client_id":"3f6c","total":12.5,"lines":2})"},
                                   {"device:book", "{\"last_seq\":" + std::to_string(sequence) + "}"}};
        // Starts once the records are built, so the percentiles leave out formatting that the
        // library's own real time includes.
        const auto start = std::chrono::steady_clock::now();
        wait(store->write(std::move(sale)));
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    // With 200 samples this is element 190 of the sorted times, and the median is element 100.
    state.counters["p95_ms"] = times[times.size() * 95 / 100];
}
BENCHMARK(BM_DurableSmallWrite)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Has to exist before any benchmark runs, since wait relies on a Qt event loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
