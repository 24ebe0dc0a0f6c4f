// The customers view. Budgets: a list of 500 customers painted ≤ 50 ms after
// its answer is in hand (from the answer to the painted view, on the main
// thread), and a keystroke in the search field ≤ 16 ms (the search waits for
// the typing to pause, so a keystroke only restarts its timer).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QNetworkAccessManager>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "backoffice/customers/customer_book.h"
#include "backoffice/customers/customer_model.h"
#include "engine/backoffice_link.h"
#include "engine/engine.h"
#include "i18n/i18n.h"
#include "store/memory_store.h"
#include "ui/backoffice/customers/customers_view.h"
#include "ui/kit/theme.h"

namespace {

// Handed to the engine as its way to open a store. Every call builds a new empty one, so two tills
// share no data.
QCoro::Task<std::shared_ptr<Store>> memoryStore() {
    co_return std::make_shared<MemoryStore>();
}

// Optional fields come and go with the index, so the rows differ in what they have to show. Row 0
// is an inactive company with code C10000, tax id and phone; row 1 is an active individual with
// all three null.
Json customersAnswer(int count) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        list.push_back({{"id", "cus_" + std::to_string(i)}, {"kind", i % 9 ? "individual" : "company"},
                        {"name", "Cliente de prueba número " + std::to_string(i)},
                        {"code", i % 4 ? Json(nullptr) : Json("C" + std::to_string(10000 + i))},
                        {"tax_id", i % 3 ? Json(nullptr) : Json(std::to_string(10000000 + i) + "T")},
                        {"email", "cliente" + std::to_string(i) + "@correo.test"},
                        {"phone", i % 2 ? Json(nullptr) : Json("+34 600 000 " + std::to_string(100 + i % 900))},
                        {"city", "Madrid"}, {"is_active", i % 17 != 0}});
    }
    return {{"customers", list}, {"count", count}};
}

// Sorts its own copy of the times, which must hold at least one. With an even count the median is
// the upper middle value: of 20 times, index 10. The budget is only shown beside them; no time is
// compared with it.
void report(benchmark::State& state, std::vector<double> ms, double budget) {
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
    state.counters["budget_ms"] = budget;
}

// The order of the members matters: the engine is given the address of network and the link refers
// to the engine, so each is built after what it uses and destroyed before it.
struct Till {
    QNetworkAccessManager network;
    Engine engine{memoryStore, &network};
    EngineLink link{engine};
    // The engine gets ready through the event loop, so events are run here until it says so; a
    // benchmark can then use it at once.
    Till() {
        engine.start();
        while (!engine.state().ready) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

// A new view in each round, so that the 500 rows go into an empty list every time.
void BM_Customers500PaintedAfterTheAnswer(benchmark::State& state) {
    Till till;  // offline: the view asks nothing itself
    const Json answer = customersAnswer(500);
    std::vector<double> ms;
    for (auto _ : state) {
        CustomersView view(till.engine, till.link);
        view.resize(theme::kWindowWidth, theme::kWindowHeight);
        view.show();
        // Lets the events of showing the empty view run before the clock starts.
        QCoreApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        view.book().takeList(answer);
        QCoreApplication::processEvents();
        view.repaint();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        ms.push_back(took.count());
        // The library wants seconds here, while took is in milliseconds.
        state.SetIterationTime(took.count() / 1000);
        state.counters["rows"] = view.model()->rowCount();
    }
    report(state, ms, 50);
}

// One view serves all rounds, with 500 customers already listed behind the field.
void BM_CustomersKeystrokeInTheSearch(benchmark::State& state) {
    Till till;
    CustomersView view(till.engine, till.link);
    view.resize(theme::kWindowWidth, theme::kWindowHeight);
    view.show();
    view.book().takeList(customersAnswer(500));
    QCoreApplication::processEvents();
    // Found by object name, which must match the one the view sets.
    auto* search = view.findChild<QLineEdit*>("customersSearch");
    std::vector<double> ms;
    int n = 0;
    for (auto _ : state) {
        // Emptied before the clock starts, in rounds 20, 40 and so on, so the text stays at 20
        // characters or fewer. The same n picks the letter: b in round 1, a in round 26.
        if (++n % 20 == 0) search->clear();
        const auto start = std::chrono::steady_clock::now();
        search->insert(QString(QChar(u'a' + n % 26)));  // what a keystroke does to the field
        QCoreApplication::processEvents();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        ms.push_back(took.count());
        state.SetIterationTime(took.count() / 1000);
    }
    report(state, ms, 16);
}

}  // namespace

// Manual time takes the figures from SetIterationTime, which leaves building the view out of them.
BENCHMARK(BM_Customers500PaintedAfterTheAnswer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CustomersKeystrokeInTheSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin when built. A platform set in
    // the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    theme::apply(app);
    i18n::setCurrentLanguage(QStringLiteral("es"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
