// The pay dialog recomputes what it shows at every key press, mode change and
// quick amount. Budget: one recompute ≤ 2 ms on a realistic 30-line ticket.
// Two figures: the plan and texts alone (payFigures), and a whole key press on
// the real dialog (keypad, plan, every label and button refreshed).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QNetworkAccessManager>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "store/memory_store.h"
#include "selling/cart.h"
#include "selling/pay_figures.h"
#include "ui/selling/pay_dialog.h"
#include "ui/kit/keypad.h"

namespace {

// Times the pay calculation on one generated cart in two ways: as a bare function call, and
// through a shown dialog whose keypad is pressed from code. Both benchmarks clock each round
// themselves, hand that time to the library and also keep it in a list, from which the median and
// 99th percentile are taken after the loop. The dialog run first pumps events until an engine over
// an in-memory store is ready. The Qt application must therefore exist before the benchmarks run.
constexpr int kLines = 30;

selling::Cart realisticCart(int lines) {
    static const double kRates[] = {21, 10, 4};
    selling::Cart cart;
    for (int i = 0; i < lines; ++i) {
        const std::string id = std::to_string(500000 + i);
        const Json item{{"inventory_item_id", id}, {"title", "Artículo de prueba " + id},
                        {"sku", "SKU-" + id},      {"ean", "84" + id + "12345"},
                        {"price", 0.95 + i * 2.35}, {"tax_rate", kRates[i % 3]},
                        {"stock", 40},             {"tracked", false},
                        {"weighed", false}};
        cart = selling::addToCart(cart, item).lines;
        if (i % 4 == 0) cart = selling::setLineQuantity(cart, "i:" + id, 1 + i % 5);
        if (i % 6 == 0) cart = selling::setLineDiscount(cart, "i:" + id, 5);
    }
    return cart;
}

// Sorts its own copy and needs at least one sample. With 5000 samples the median is element 2500
// and the 99th percentile element 4950.
void report(benchmark::State& state, std::vector<double> micros) {
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["budget_us"] = 2000;
    state.counters["lines"] = kLines;
}

void BM_PayFigures(benchmark::State& state, selling::PayInputs inputs) {
    const selling::Cart cart = realisticCart(kLines);
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        selling::PayFigures figures = selling::payFigures(cart, inputs, true, 10, "eur");
        benchmark::DoNotOptimize(figures);
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        // The library takes seconds: 1500 µs is passed as 0.0015.
        state.SetIterationTime(took.count() / 1e6);
        micros.push_back(took.count());
    }
    report(state, std::move(micros));
}

QCoro::Task<std::shared_ptr<Store>> memoryStore() {
    co_return std::make_shared<MemoryStore>();
}

// One key of the tendered keypad pressed on the open dialog, until the labels,
// quick amounts and confirm button show the new figures.
void BM_PayDialogKeyPress(benchmark::State& state) {
    QNetworkAccessManager network;
    Engine engine(memoryStore, &network);
    engine.start();
    while (!engine.state().ready) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    PayDialog dialog(engine, realisticCart(kLines));
    dialog.show();
    QCoreApplication::processEvents();
    auto* keypad = dialog.findChild<Keypad*>(QStringLiteral("tenderedKeypad"));
    // Leaving here also keeps report from indexing an empty list, since no round has run yet.
    if (!keypad) {
        state.SkipWithError("the pay dialog has no tendered keypad");
        return;
    }
    keypad->setText(QStringLiteral("200"));
    std::vector<double> micros;
    bool typing = true;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // A digit and the erase key take turns, so the amount does not grow with each of the 2000
        // presses.
        keypad->press(typing ? QStringLiteral("5") : QStringLiteral("⌫"));
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        typing = !typing;
        state.SetIterationTime(took.count() / 1e6);
        micros.push_back(took.count());
    }
    report(state, std::move(micros));
    benchmark::DoNotOptimize(dialog.figures().change);
}

}  // namespace

// Manual time makes the library report what SetIterationTime received instead of its own
// measurement of the loop.
BENCHMARK_CAPTURE(BM_PayFigures, cash_tendered, selling::PayInputs{"cash", QStringLiteral("500"), {}})
    ->UseManualTime()->Iterations(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PayFigures, mixed, selling::PayInputs{"mixed", {}, QStringLiteral("20,5")})
    ->UseManualTime()->Iterations(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PayDialogKeyPress)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Qt picks its platform while the application object is constructed, so this has to come
    // first. A value the caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
