// The back-office lists with many rows. Budget: from the rail's click to the
// painted view ≤ 50 ms on the main thread, the server's answer already in
// hand — the orders view with 200 orders, the messages view with 1 000
// conversations. Also timed: turning the answer into the list's rows, and a
// refresh that brings nothing new (it must paint nothing: the count of
// paints of the list during it is reported). The reports view lays out and
// paints a year's report (365 days) in ≤ 50 ms once its answer is in hand.
// The accounting view's ledger of 10 000 movements scrolls from its first
// row to its last without a frame over 16 ms (each frame: the scroll step,
// the events it brings — the next page of rows among them — and the
// repaint), and its first page is painted within 50 ms (median) of its
// answer in hand.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QTableView>
#include <QNetworkAccessManager>
#include <QStackedWidget>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

#include "backoffice/messages/inbox.h"
#include "backoffice/orders/order_rows.h"
#include "backoffice/orders/order_watcher.h"
#include "engine/backoffice_link.h"
#include "engine/engine.h"
#include "i18n/i18n.h"
#include "store/memory_store.h"
#include "ui/backoffice/accounting/ledger_tab.h"
#include "ui/backoffice/messages/messages_view.h"
#include "ui/backoffice/orders/orders_view.h"
#include "ui/backoffice/reports/reports_view.h"
#include "ui/kit/theme.h"

namespace {

QCoro::Task<std::shared_ptr<Store>> memoryStore() {
    co_return std::make_shared<MemoryStore>();
}

Json ordersAnswer(int count) {
    const char* carriers[] = {"sendcloud", "transporte", "mensajeria", "ninguno"};
    Json orders = Json::array();
    for (int i = 0; i < count; ++i) {
        const std::string id = "ord_" + std::to_string(i);
        Json lines = Json::array();
        for (int l = 0; l < i % 3 + 1; ++l) lines.push_back({{"id", id + "_" + std::to_string(l)}, {"quantity", 1 + l}, {"title", "Café molido natural 500 g"}});
        Json packages = Json::array();
        if (i % 2) packages.push_back({{"id", id + "_f1"}, {"items", Json::array({{{"quantity", 2}, {"title", "Té verde"}}})},
                                       {"carrier_requested", i % 4 == 1}, {"carrier_state", i % 4 == 3 ? "ready" : ""}});
        orders.push_back({{"id", id}, {"display_id", std::to_string(1000 + i)}, {"customer", "Marta López"},
                          {"city", "Madrid"}, {"created_at", "2027-01-02T10:00:00Z"}, {"carrier", carriers[i % 4]},
                          {"to_prepare", i % 5 == 0 ? Json::array() : lines}, {"ready", packages}});
    }
    return {{"orders", orders}, {"auto_carrier", false}};
}

Json conversationsAnswer(int count) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        char at[32];
        std::snprintf(at, sizeof at, "2027-01-02T%02d:%02d:00Z", 23 - (i / 60) % 24, 59 - i % 60);
        list.push_back({{"id", "conv_" + std::to_string(i)}, {"customer_name", "Cliente " + std::to_string(i)},
                        {"order", i % 3 == 0 ? Json{{"display_id", std::to_string(900 + i)}} : Json(nullptr)},
                        {"product", nullptr}, {"last_message_preview", "¿Cuándo llega mi pedido? Lo necesito para el sábado."},
                        {"last_message_at", at}, {"unread", i % 7 == 0 ? 2 : 0}, {"quelvo", i % 11 == 0}});
    }
    return {{"conversations", list}, {"count", count}};
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

void report(benchmark::State& state, std::vector<double> ms, double budget) {
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
    state.counters["budget_ms"] = budget;
}

// From an answer in hand to the view painted (an empty answer given first
// each time, so that every round lays the view out anew); budget 50 ms.
template <typename Take>
void answerToPaint(benchmark::State& state, QWidget& view, Take take, const Json& answer) {
    std::vector<double> ms;
    for (auto _ : state) {
        take(Json::object());
        QCoreApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        take(answer);
        QCoreApplication::processEvents();
        view.repaint();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        ms.push_back(took.count());
        state.SetIterationTime(took.count() / 1000);
    }
    report(state, ms, 50);
}

struct Till {
    QNetworkAccessManager network;
    Engine engine{memoryStore, &network};
    EngineLink link{engine};
    Till() {
        engine.start();
        while (!engine.state().ready) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        engine.patch([](EngineState& s) { s.online = true; });
    }
};

// The frame's view stack with a blank page shown and `view` behind it.
struct Stage {
    QStackedWidget stack;
    explicit Stage() {
        stack.resize(theme::kWindowWidth, theme::kWindowHeight);
        stack.addWidget(new QWidget(&stack));
    }
    void behind(QWidget* view) {
        stack.addWidget(view);
        stack.show();
        QCoreApplication::processEvents();
    }
};

// The click: the stack turns to the view; what the event loop then does (the
// layouts, the list's item layout) runs, and the view is painted.
double openAndPaint(QStackedWidget& stack, QWidget* view) {
    const auto start = std::chrono::steady_clock::now();
    stack.setCurrentWidget(view);
    QCoreApplication::processEvents();
    stack.repaint();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

void BM_OpenOrders200(benchmark::State& state) {
    Till till;
    orders::OrderWatcher watcher(till.link, [] {});
    const Json answer = ordersAnswer(200);
    std::vector<double> ms;
    for (auto _ : state) {
        Stage stage;
        auto* view = new OrdersView(till.engine, watcher, &stage.stack);
        stage.behind(view);
        watcher.takeAnswer(Json::object());  // a fresh list each time
        watcher.takeAnswer(answer);
        ms.push_back(openAndPaint(stage.stack, view));
        state.SetIterationTime(ms.back() / 1000);
    }
    report(state, ms, 50);
}

void BM_OrderRowsFromTheAnswer(benchmark::State& state) {
    Till till;
    orders::OrderWatcher watcher(till.link, [] {});
    OrdersView view(till.engine, watcher);
    const Json answer = ordersAnswer(200);
    std::vector<double> ms;
    for (auto _ : state) {
        watcher.takeAnswer(Json::object());
        const auto start = std::chrono::steady_clock::now();
        watcher.takeAnswer(answer);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        ms.push_back(took.count());
        state.SetIterationTime(took.count() / 1000);
    }
    state.counters["rows"] = view.model()->rowCount();
    report(state, ms, 50);
}

void BM_OrdersRefreshWithNothingNew(benchmark::State& state) {
    Till till;
    orders::OrderWatcher watcher(till.link, [] {});
    OrdersView view(till.engine, watcher);
    view.resize(theme::kWindowWidth, theme::kWindowHeight);
    view.show();
    const Json answer = ordersAnswer(200);
    watcher.takeAnswer(answer);
    QCoreApplication::processEvents();
    PaintCounter counter;
    view.list()->viewport()->installEventFilter(&counter);
    std::vector<double> ms;
    for (auto _ : state) {
        const Json same = answer;
        const auto start = std::chrono::steady_clock::now();
        watcher.takeAnswer(same);
        QCoreApplication::processEvents();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        ms.push_back(took.count());
        state.SetIterationTime(took.count() / 1000);
    }
    state.counters["paints"] = counter.paints;
    report(state, ms, 50);
}

void BM_OpenMessages1000(benchmark::State& state) {
    Till till;
    const Json answer = conversationsAnswer(1000);
    std::vector<double> ms;
    for (auto _ : state) {
        Stage stage;
        auto* view = new MessagesView(till.engine, till.link, &stage.stack);
        stage.behind(view);
        view->inbox().takeList(answer);
        ms.push_back(openAndPaint(stage.stack, view));
        state.SetIterationTime(ms.back() / 1000);
    }
    report(state, ms, 50);
}

void BM_MessagesRefreshWithNothingNew(benchmark::State& state) {
    Till till;
    MessagesView view(till.engine, till.link);
    view.resize(theme::kWindowWidth, theme::kWindowHeight);
    view.show();
    const Json answer = conversationsAnswer(1000);
    view.inbox().takeList(answer);
    QCoreApplication::processEvents();
    PaintCounter counter;
    view.list()->viewport()->installEventFilter(&counter);
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        view.inbox().takeList(answer);
        QCoreApplication::processEvents();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        ms.push_back(took.count());
        state.SetIterationTime(took.count() / 1000);
    }
    state.counters["paints"] = counter.paints;
    report(state, ms, 50);
}

// A year's report: 365 days in three channels (some negative), 50 products.
Json yearReport() {
    Json days = Json::array();
    QDate date(2026, 1, 1);
    for (int i = 0; i < 365; ++i, date = date.addDays(1)) {
        const double pos = i % 9 == 4 ? -35.5 : 120 + i % 40;
        days.push_back({{"date", date.toString(Qt::ISODate).toStdString()}, {"web", 80 + i % 25}, {"pos", pos},
                        {"b2b", i % 5 == 1 ? 400 : 0}, {"total", 80 + i % 25 + pos + (i % 5 == 1 ? 400 : 0)}});
    }
    Json products = Json::array();
    for (int i = 0; i < 50; ++i)
        products.push_back({{"key", std::to_string(i)}, {"title", "Café molido natural 500 g"}, {"sku", "ES-" + std::to_string(i)},
                            {"units", 300 - i}, {"net_sales", 3000 - i * 20}, {"margin", 900 - i * 5}, {"margin_percent", 30}});
    return {{"from", "2026-01-01"}, {"to", "2026-12-31"}, {"currency_code", "eur"},
            {"summary", {{"total", {{"net_sales", 90000}, {"net_sales_excl_tax", 74000}, {"orders", 5000}, {"units", 9000},
                                    {"average_order", 18}, {"returns_count", 40}, {"returns", 1400}}},
                         {"web", {{"orders", 2000}, {"returns", 400}, {"net_sales", 30000}}},
                         {"pos", {{"orders", 2900}, {"returns", 1000}, {"net_sales", 40000}}},
                         {"b2b", {{"orders", 100}, {"returns", 0}, {"net_sales", 20000}}}}},
            {"margin", {{"total", {{"margin", 27000}, {"margin_percent", 30}, {"revenue", 90000}, {"revenue_without_cost", 0}}}}},
            {"days", days},
            {"payments", Json::array({{{"channel", "pos"}, {"method", "cash"}, {"net", 24000}},
                                      {{"channel", "web"}, {"method", "stripe"}, {"net", 30000}}})},
            {"products", products}, {"products_count", 400}};
}

// From the answer in hand to the painted view: the chart of 365 days, the tables.
void BM_ReportOfAYear(benchmark::State& state) {
    Till till;
    till.engine.patch([](EngineState& s) { s.online = false; });  // the answer is given here, not read
    const Json answer = yearReport();
    ReportsView view(till.engine, till.link);
    view.resize(theme::kWindowWidth, theme::kWindowHeight);
    view.show();
    QCoreApplication::processEvents();
    answerToPaint(state, view, [&view](const Json& a) { view.takeAnswer(a); }, answer);
}

// 10 000 movements of a cash account over a year, most with a partner and
// some of a sub-account, the running balance crossing zero.
Json ledgerAnswer(int count) {
    Json movements = Json::array();
    long long balance = 0;
    for (int i = 0; i < count; ++i) {
        const long long debit = i % 3 == 0 ? 0 : 1000 + i % 977;
        const long long credit = i % 3 == 0 ? 2500 + i % 613 : 0;
        balance += debit - credit;
        const QDate day = QDate(2026, 1, 1).addDays(i * 365 / count);
        movements.push_back({{"entry_id", "as_" + std::to_string(i)}, {"date", day.toString(Qt::ISODate).toStdString()},
                             {"entry_number", i + 1}, {"journal", i % 4 == 0 ? "BQ" : "CA"},
                             {"description", "Cobro del tique T-" + std::to_string(100000 + i)},
                             {"partner_name", i % 2 ? Json("Talleres Ruiz") : Json(nullptr)},
                             {"account_code", i % 5 == 0 ? "5700001" : "570"},
                             {"debit", debit / 100.0}, {"credit", credit / 100.0}, {"balance", balance / 100.0}});
    }
    return {{"opening", 0}, {"closing", balance / 100.0}, {"movements", movements}};
}

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

double quantile(std::vector<double> ms, double q) {
    std::sort(ms.begin(), ms.end());
    return ms[static_cast<std::size_t>(q * static_cast<double>(ms.size() - 1))];
}

// One pass from the first row to the last, 120 px a frame (a fast swipe);
// every frame is timed until its repaint has run: with argument 0 the
// repaint Qt does itself (the rows scrolled into view), with 1 a repaint
// of the whole table forced on top, the worst case.
void BM_ScrollLedger10000(benchmark::State& state) {
    const bool fullRepaint = state.range(0) == 1;
    Till till;
    till.engine.patch([](EngineState& s) { s.online = false; });  // the answer is given here, not read
    const Json answer = ledgerAnswer(10000);
    std::vector<double> frames;
    std::vector<double> cpu;  // of the main thread in each frame: the work, apart from the machine's load
    int rows = 0;
    for (auto _ : state) {
        LedgerTab tab(till.engine, till.link);
        tab.resize(theme::kWindowWidth, theme::kWindowHeight);
        tab.show();
        tab.showAccount(QStringLiteral("570"));
        tab.takeLedger(answer);
        QCoreApplication::processEvents();
        QTableView* table = tab.table();
        QScrollBar* bar = table->verticalScrollBar();
        PaintCounter counter;
        table->viewport()->installEventFilter(&counter);
        const auto pass = std::chrono::steady_clock::now();
        while (true) {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = threadCpuMs();
            const int before = bar->value();
            bar->setValue(before + 120);
            QCoreApplication::processEvents();
            if (fullRepaint) table->viewport()->repaint();
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            frames.push_back(took.count());
            cpu.push_back(threadCpuMs() - cpuStart);
            if (bar->value() == before && !table->model()->canFetchMore(QModelIndex())) break;
        }
        rows = table->model()->rowCount();
        state.counters["paints"] = counter.paints;
        table->viewport()->removeEventFilter(&counter);
        const std::chrono::duration<double> whole = std::chrono::steady_clock::now() - pass;
        state.SetIterationTime(whole.count());
    }
    state.counters["rows"] = rows;
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["p99_ms"] = quantile(frames, 0.99);
    state.counters["cpu_p99_ms"] = quantile(cpu, 0.99);
    state.counters["cpu_max_ms"] = quantile(cpu, 1.0);
    state.counters["over_16ms"] = static_cast<double>(std::count_if(frames.begin(), frames.end(), [](double f) { return f > 16; }));
    report(state, frames, 16);
}

// From the answer in hand to the first page of the ledger painted.
void BM_ShowLedger10000(benchmark::State& state) {
    Till till;
    till.engine.patch([](EngineState& s) { s.online = false; });
    const Json answer = ledgerAnswer(10000);
    LedgerTab tab(till.engine, till.link);
    tab.resize(theme::kWindowWidth, theme::kWindowHeight);
    tab.show();
    tab.showAccount(QStringLiteral("570"));
    QCoreApplication::processEvents();
    answerToPaint(state, tab, [&tab](const Json& a) { tab.takeLedger(a); }, answer);
}

// An engine change while that ledger is shown: nothing new, nothing laid out
// or painted again (the count of the table's paints during it is reported).
void BM_LedgerRefreshWithNothingNew(benchmark::State& state) {
    Till till;
    till.engine.patch([](EngineState& s) { s.online = false; });
    LedgerTab tab(till.engine, till.link);
    tab.resize(theme::kWindowWidth, theme::kWindowHeight);
    tab.show();
    tab.showAccount(QStringLiteral("570"));
    tab.takeLedger(ledgerAnswer(10000));
    QCoreApplication::processEvents();
    PaintCounter counter;
    tab.table()->viewport()->installEventFilter(&counter);
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        tab.refresh();
        QCoreApplication::processEvents();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        ms.push_back(took.count());
        state.SetIterationTime(took.count() / 1000);
    }
    state.counters["paints"] = counter.paints;
    report(state, ms, 50);
}

}  // namespace

BENCHMARK(BM_OpenOrders200)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderRowsFromTheAnswer)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrdersRefreshWithNothingNew)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenMessages1000)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MessagesRefreshWithNothingNew)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportOfAYear)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollLedger10000)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowLedger10000)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LedgerRefreshWithNothingNew)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    theme::apply(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
