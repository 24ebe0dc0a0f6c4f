// An offline charge on the real local store (SQLite file, WAL with full
// synchronisation, every value sealed): the time from calling the engine's
// charge until the batch holding the sale event and the device book is on
// disk. No printer is set up and no synchronisation runs (no store chosen), so
// nothing but the charge is measured. Budget: 15 ms median.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/engine.h"
#include "store/open_store.h"
#include "selling/cart.h"

namespace {

// The bench's own key protection: the key stays as it is.
class PlainProtector : public KeyProtector {
public:
    std::vector<unsigned char> protect(std::vector<unsigned char> blob) override { return blob; }
    std::vector<unsigned char> unprotect(std::vector<unsigned char> sealed) override { return sealed; }
};

// The real store; notes the moment each batch with a sale event is on disk.
class TimedStore : public Store {
public:
    explicit TimedStore(std::unique_ptr<Store> inner) : m_inner(std::move(inner)) {}
    QCoro::Task<std::optional<std::string>> get(std::string key) override {
        return m_inner->get(std::move(key));
    }
    QCoro::Task<std::vector<KvPair>> list(std::string prefix) override {
        return m_inner->list(std::move(prefix));
    }
    QCoro::Task<void> write(std::vector<KvRecord> records) override {
        bool sale = false;
        for (const auto& r : records) sale = sale || r.key.rfind(keys::kEventPrefix, 0) == 0;
        co_await m_inner->write(std::move(records));
        if (sale) lastBatch = std::chrono::steady_clock::now();
    }
    std::chrono::steady_clock::time_point lastBatch;

private:
    std::unique_ptr<Store> m_inner;
};

std::shared_ptr<TimedStore> g_store;

QCoro::Task<std::shared_ptr<Store>> openTimed(std::string path) {
    std::unique_ptr<SealedStore> sealed =
        co_await openStore(path, std::make_shared<PlainProtector>(), std::string("linux"));
    g_store = std::make_shared<TimedStore>(std::move(sealed));
    // A copy of the exact result type: returning g_store itself would move
    // from it (it is of another type than the result).
    std::shared_ptr<Store> result = g_store;
    co_return result;
}

template <typename F>
void spinUntil(F done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

QCoro::Task<void> chargeOnce(Engine* engine, selling::Cart cart, selling::PaymentPlan plan, bool* done) {
    co_await engine->charging().charge(cart, plan, std::nullopt, std::nullopt, std::nullopt);
    *done = true;
}

QCoro::Task<void> waitOpened(QCoro::Task<std::shared_ptr<Store>> opening, bool* done) {
    co_await std::move(opening);
    *done = true;
}

QCoro::Task<std::shared_ptr<Store>> handOver(std::shared_ptr<TimedStore> timed) {
    std::shared_ptr<Store> store = timed;
    co_return store;
}

QCoro::Task<void> seed(Store* store, std::vector<KvRecord> records, bool* done) {
    co_await store->write(std::move(records));
    *done = true;
}

Json item(int i) {
    return Json{{"inventory_item_id", "it_" + std::to_string(i)},
                {"title", "Artículo " + std::to_string(i)},
                {"sku", "SKU" + std::to_string(i)},
                {"price", 2.5 + i},
                {"tax_rate", i % 2 ? 21 : 10},
                {"tracked", false},
                {"weighed", false}};
}

void BM_OfflineChargeToDurableBatch(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/quelvo-zereraz.db").toStdString();
    {
        // The till as registration and opening the register leave it.
        auto opened = openTimed(path);
        bool ready = false;
        auto driver = waitOpened(std::move(opened), &ready);
        spinUntil([&] { return ready; });
        DeviceBook book;
        book.device_id = "dev1";
        book.register_id = "reg1";
        book.series = TicketSeries{"ser1", "T1", true, 0, std::nullopt, std::nullopt};
        Config config = defaultConfig();
        config.backend_url = "http://127.0.0.1:9";
        const Json rules = {{"currency_code", "eur"}, {"time_zone", "Europe/Madrid"},
                            {"stamp_duty", false}, {"simplified_max_total", 3000}, {"tax_name", "IVA"}};
        std::vector<KvRecord> records{
            toRecord(keys::kConfig, Json(config)),
            toRecord(keys::kFiscal, Json(FiscalRecord{Json{{"country", "ES"}, {"trade_name", "Tienda"}}, rules})),
            toRecord(keys::kRegister, Json(RegisterRecord{"reg1", "Caja 1"})),
            toRecord(keys::kDeviceBook, Json(book)),
            toRecord(keys::kSession, Json{{"id", "ses1"}, {"status", "open"}})};
        bool seeded = false;
        auto seeding = seed(g_store.get(), std::move(records), &seeded);
        spinUntil([&] { return seeded; });
    }
    QNetworkAccessManager network;
    std::shared_ptr<TimedStore> store = g_store;
    Engine engine([store] { return handOver(store); }, &network);
    engine.start();
    spinUntil([&] { return engine.state().ready; });

    selling::Cart cart;
    for (int i = 0; i < 6; ++i) cart = selling::addToCart(cart, item(i)).lines;
    selling::PayEntry entry;
    entry.mode = "cash";
    entry.tendered = 100;
    const selling::PaymentPlan plan = selling::paymentPlan(cart, entry, false);

    std::vector<double> millis;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bool done = false;
        auto charging = chargeOnce(&engine, cart, plan, &done);
        spinUntil([&] { return done; });
        const std::chrono::duration<double> took = store->lastBatch - start;
        state.SetIterationTime(took.count());
        millis.push_back(took.count() * 1000);
    }
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["p90_ms"] = millis[millis.size() * 9 / 10];
    state.counters["budget_ms"] = 15;
    g_store.reset();  // the engine, destroyed next, holds the last reference
}
BENCHMARK(BM_OfflineChargeToDurableBatch)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
