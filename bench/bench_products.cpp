// The products view at a large catalogue (100 000 items), offscreen at
// 1366×800. Budgets: a key typed in the search field blocks the main thread
// ≤ 16 ms, from the key press until the list is repainted with its new rows
// (typing a word, then deleting it back to the whole catalogue); and the
// list is painted ≤ 50 ms after its data, from a new catalogue copy in the
// state until the view is painted with its rows (the counters follow from a
// worker thread); pressing the "out" and the "low" card and pressing each
// again, until the list is repainted with its rows (budget ≤ 16 ms a press);
// and, apart, what those counters over the whole copy cost.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QNetworkAccessManager>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "backoffice/products/product_model.h"
#include "backoffice/products/products.h"
#include "catalog/catalog_index.h"
#include "engine/engine.h"
#include "store/memory_store.h"
#include "ui/backoffice/products/products_view.h"
#include "ui/kit/language.h"
#include "ui/kit/theme.h"

namespace {

constexpr std::size_t kItems = 100000;

QCoro::Task<std::shared_ptr<Store>> memoryStore() {
    co_return std::make_shared<MemoryStore>();
}

// A shop's catalogue: words that recur, a weighed article now and then, a
// few services, stock from 0 to 119.
std::shared_ptr<const CatalogIndex> catalogue(std::uint32_t salt) {
    static const char* const kNames[] = {"Café molido", "Leche entera", "Aceite de oliva", "Galletas maría", "Arroz redondo",
                                         "Tomate triturado", "Yogur natural", "Pan de molde", "Agua mineral", "Chocolate negro"};
    static const char* const kBrands[] = {"La Esquina", "Sierra", "Del Valle", "Montaña", "Ribera", "El Puerto"};
    std::vector<std::string> pages;
    std::uint32_t seed = 12345u + salt;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (std::size_t at = 0; at < kItems; at += 500) {
        Json page = Json::array();
        for (std::size_t i = at; i < std::min(kItems, at + 500); ++i) {
            const bool weighed = i % 89 == 2, service = i % 71 == 5;
            const std::string number = std::to_string(100000 + i);
            const long long stock = static_cast<long long>(next() % 120);
            page.push_back({{"inventory_item_id", "inv_" + number},
                            {"product_id", "prod_" + number},
                            {"title", std::string(kNames[next() % 10]) + " " + kBrands[next() % 6] + " " + number},
                            {"sku", "ES-" + number},
                            {"ean", "84" + number + "0000"},
                            {"thumbnail", nullptr},
                            {"price", 0.5 + static_cast<double>(next() % 9950) / 100},
                            {"list_price", nullptr},
                            {"store_price", nullptr},
                            {"currency_code", "eur"},
                            {"tax_rate", 21},
                            {"stock", service ? Json(nullptr) : Json(weighed ? stock * 100 : stock)},
                            {"available", service ? Json(nullptr) : Json(weighed ? stock * 100 : stock)},
                            {"service", service},
                            {"measure_unit", weighed ? Json("kg") : Json(nullptr)},
                            {"weighed", weighed},
                            {"tracked", false}});
        }
        pages.push_back(page.dump());
    }
    return std::make_shared<const CatalogIndex>(CatalogIndex::fromPages(std::move(pages)));
}

struct Till {
    QNetworkAccessManager network;
    Engine engine{memoryStore, &network};
    Till() {
        engine.start();
        while (!engine.state().ready) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

void report(benchmark::State& state, std::vector<double> ms, double budget) {
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max_ms"] = ms.back();
    state.counters["budget_ms"] = budget;
}

// One key into the field as the keyboard gives it, then whatever the event
// loop does for it and the repaint of the list: the time the main thread is
// not free.
double typeKey(QLineEdit* field, QListView* list, int key, const QString& text) {
    const auto start = std::chrono::steady_clock::now();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field, &release);
    QCoreApplication::processEvents();
    list->viewport()->repaint();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

void BM_ProductsTypingInTheSearch(benchmark::State& state) {
    Till till;
    till.engine.patch([](EngineState& s) { s.catalog = catalogue(0); });
    ProductsView view(till.engine);
    view.resize(theme::kWindowWidth, theme::kWindowHeight);
    view.show();
    QCoreApplication::processEvents();
    auto* field = view.findChild<QLineEdit*>(QStringLiteral("productsSearch"));
    const QString word = QStringLiteral("cafe sierra 1");
    std::vector<double> ms;
    std::size_t matches = 0;
    for (auto _ : state) {
        double longest = 0;
        for (const QChar c : word) longest = std::max(longest, typeKey(field, view.list(), 0, QString(c)));
        matches = view.matching();
        for (int i = 0; i < word.size(); ++i) longest = std::max(longest, typeKey(field, view.list(), Qt::Key_Backspace, {}));
        ms.push_back(longest);
        state.SetIterationTime(longest / 1000);
    }
    state.counters["keys"] = word.size() * 2;
    state.counters["rows_at_end"] = static_cast<double>(view.matching());
    state.counters["matches_of_word"] = static_cast<double>(matches);
    report(state, ms, 16);
}

void BM_ProductsPaintAfterItsData(benchmark::State& state) {
    Till till;
    const std::shared_ptr<const CatalogIndex> copies[] = {catalogue(0), catalogue(1)};
    ProductsView view(till.engine);
    view.resize(theme::kWindowWidth, theme::kWindowHeight);
    view.show();
    QCoreApplication::processEvents();
    std::vector<double> ms;
    int turn = 0;
    for (auto _ : state) {
        const auto copy = copies[turn++ % 2];
        const auto start = std::chrono::steady_clock::now();
        till.engine.patch([&](EngineState& s) { s.catalog = copy; });
        QCoreApplication::processEvents();
        view.repaint();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        ms.push_back(took.count());
        state.SetIterationTime(took.count() / 1000);
        // The counters come from a worker; the next copy waits for them (untimed).
        while (view.counting()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    state.counters["rows"] = view.model()->rowCount();
    report(state, ms, 50);
}

// A press on a counter card as the mouse gives it, then the event loop and the
// repaint of the list: the time the main thread is not free.
double pressCard(QAbstractButton* card, QListView* list) {
    const auto start = std::chrono::steady_clock::now();
    card->click();
    QCoreApplication::processEvents();
    list->viewport()->repaint();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

void BM_ProductsPressingAFilter(benchmark::State& state) {
    Till till;
    till.engine.patch([](EngineState& s) { s.catalog = catalogue(0); });
    ProductsView view(till.engine);
    view.resize(theme::kWindowWidth, theme::kWindowHeight);
    view.show();
    while (view.counting()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    auto* out = view.findChild<QAbstractButton*>(QStringLiteral("productsCardOut"));
    auto* low = view.findChild<QAbstractButton*>(QStringLiteral("productsCardLow"));
    std::vector<double> ms;
    std::size_t outRows = 0, lowRows = 0;
    for (auto _ : state) {
        double longest = 0;
        longest = std::max(longest, pressCard(out, view.list()));
        outRows = view.matching();
        longest = std::max(longest, pressCard(out, view.list()));  // back to all
        longest = std::max(longest, pressCard(low, view.list()));
        lowRows = view.matching();
        longest = std::max(longest, pressCard(low, view.list()));
        ms.push_back(longest);
        state.SetIterationTime(longest / 1000);
    }
    state.counters["out_rows"] = static_cast<double>(outRows);
    state.counters["low_rows"] = static_cast<double>(lowRows);
    state.counters["rows_at_end"] = static_cast<double>(view.matching());
    report(state, ms, 16);
}

// Of that, the counters over the whole copy (every item read for its stock
// state and value).
void BM_ProductsCountersOfTheCopy(benchmark::State& state) {
    const auto copy = catalogue(0);
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const products::Counters counters = products::countersOf(*copy);
        benchmark::DoNotOptimize(counters.out);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        ms.push_back(took.count());
        state.SetIterationTime(took.count() / 1000);
    }
    report(state, ms, 50);
}

}  // namespace

BENCHMARK(BM_ProductsTypingInTheSearch)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductsPaintAfterItsData)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductsPressingAFilter)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductsCountersOfTheCopy)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    theme::apply(app);
    ui::applyLanguage(QStringLiteral("es"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
