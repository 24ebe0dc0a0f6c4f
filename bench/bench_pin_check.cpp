// Cost of one offline PIN check (one PBKDF2-HMAC-SHA-256 derivation of 210 000
// iterations plus the record's read), and proof that the main thread stays
// free meanwhile: `main_ticks` counts 1 ms timer ticks served by the main
// thread's event loop during each check.

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QEventLoop>
#include <QTimer>
#include <map>

#include "operators/pin_records.h"

namespace {

class BenchStore : public Store {
public:
    QCoro::Task<std::optional<std::string>> get(std::string key) override {
        std::optional<std::string> value;
        if (auto it = m_values.find(key); it != m_values.end()) value = it->second;
        co_return value;
    }
    QCoro::Task<std::vector<KvPair>> list(std::string prefix) override {
        std::vector<KvPair> rows;
        for (auto it = m_values.lower_bound(prefix);
             it != m_values.end() && it->first.starts_with(prefix); ++it) {
            rows.emplace_back(it->first, it->second);
        }
        co_return rows;
    }
    QCoro::Task<void> write(std::vector<KvRecord> records) override {
        for (auto& record : records) {
            if (record.value) {
                m_values[record.key] = *record.value;
            } else {
                m_values.erase(record.key);
            }
        }
        co_return;
    }

private:
    std::map<std::string, std::string> m_values;
};

QCoro::Task<void> checkOnce(Store& store, bool* done) {
    try {
        co_await pins::checkPin(store, "m-1", "2468", systemClock());
    } catch (...) {
    }
    *done = true;
}

QCoro::Task<void> saveOnce(Store& store, bool* done) {
    const PinHolder ana{"m-1", "Ana", 10, false};
    co_await pins::savePinRecord(store, ana, "2468", systemClock());
    *done = true;
}

// Runs the task factory's task to its end on the event loop; gives the number
// of timer ticks the main thread served meanwhile.
template <typename Start>
int spin(Start start) {
    bool done = false;
    int ticks = 0;
    QEventLoop loop;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        if (done) loop.quit();
    });
    ticker.start(1);
    auto task = start(&done);
    if (!done) loop.exec();
    return ticks;
}

void BM_PinCheck(benchmark::State& state) {
    BenchStore store;
    spin([&](bool* done) { return saveOnce(store, done); });
    int ticks = 0;
    for (auto _ : state) {
        ticks += spin([&](bool* done) { return checkOnce(store, done); });
    }
    state.counters["main_ticks"] = benchmark::Counter(ticks, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PinCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_Pbkdf2Blocking(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            pins::deriveKeyBlocking("2468", "000102030405060708090a0b0c0d0e0f", pins::kIterations));
    }
}
BENCHMARK(BM_Pbkdf2Blocking)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
