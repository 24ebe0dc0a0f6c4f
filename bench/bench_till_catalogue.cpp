// The catalogue at the till, end to end, with 100 000 items served by the demo
// server program on loopback and kept in the real sealed SQLite store:
//
// - download and save through the engine's catalogue service, as after registering the device,
//   and the longest the main thread went without serving its event loop
//   meanwhile (a 1 ms timer notes every gap between its ticks);
// - start-up: the engine opening the store as the till does, decryption
//   included, until its state holds the catalogue index, in this process and
//   in a fresh one;
// - a barcode scanned into the selling page of an offline till: from the
//   scanner's Enter until the ticket has painted the new line;
// - a whole shop day: 1 000 sales charged offline, then synchronised.
//
// The till is registered once through the engine's own sign-in and
// registration; its data folder is shared by the three benchmarks.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "demo_server_process.h"
#include "engine/account.h"
#include "engine/catalogue_service.h"
#include "engine/charging_service.h"
#include "engine/outbox_service.h"
#include "selling/cart.h"
#include "catalog/catalog_index.h"
#include "engine/engine.h"
#include "store/open_store.h"
#include "ui/selling/selling_page.h"
#include "ui/selling/ticket_panel.h"

namespace {

constexpr int kCatalogueSize = 100000;

using Clock = std::chrono::steady_clock;

double millisBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double threadCpuMillis() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// CPU time of every thread of this process: what a start-up costs, apart from
// the time the shared machine gave to other programs meanwhile.
double processCpuMillis() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// The bench's key protection keeps the key as it is: the system's protection
// is not what is measured, and the values are sealed all the same.
class PlainProtector : public KeyProtector {
public:
    std::vector<unsigned char> protect(std::vector<unsigned char> blob) override { return blob; }
    std::vector<unsigned char> unprotect(std::vector<unsigned char> sealed) override { return sealed; }
};

bench::DemoServer* g_server = nullptr;

QCoro::Task<std::shared_ptr<Store>> openTillStore(std::string path) {
    std::shared_ptr<KeyProtector> protector = std::make_shared<PlainProtector>();
    auto opening = openStore(path, protector, std::string("linux"));
    std::unique_ptr<SealedStore> sealed = co_await opening;
    std::shared_ptr<Store> store(std::move(sealed));
    co_return store;
}

StoreOpener tillStore(const std::string& path) {
    return [path] { return openTillStore(path); };
}

using bench::spinUntil;

void waitReady(Engine& engine) {
    spinUntil([&] { return engine.state().ready; });
    if (engine.state().storeError)
        throw std::runtime_error("the store did not open: " + *engine.state().storeError);
}

// Lets a synchronisation the engine started by itself end before the engine goes.
void settle(Engine& engine) {
    QCoreApplication::processEvents();
    spinUntil([&] { return !engine.outbox().syncRunning(); });
}

QCoro::Task<void> signInAndRegister(Engine* engine, std::string backend) {
    Config config = engine->state().config;
    config.backend_url = backend;
    auto saving = engine->saveConfig(config);
    co_await std::move(saving);
    auto signingIn = engine->account().login("duena@demo.quelvo.test", "Demo-duena-2026");
    std::vector<Json> stores = co_await std::move(signingIn);
    Json madrid;
    for (const Json& store : stores) {
        if (store.value("id", std::string()) == "sel_es_madrid") madrid = store;
    }
    if (madrid.is_null()) throw std::runtime_error("the demo store is not in the account's list");
    auto choosing = engine->account().chooseSeller(madrid);
    co_await std::move(choosing);
    RegisterRecord till{"reg_es_1", "Caja 1"};
    auto registering = engine->account().registerDevice(till, std::string("Banco de pruebas"));
    co_await std::move(registering);
}

QCoro::Task<void> pointAt(Engine* engine, std::string backend) {
    Config config = engine->state().config;
    config.backend_url = backend;
    auto saving = engine->saveConfig(config);
    co_await std::move(saving);
}

// The till's data folder: signed in, the store chosen, the device registered.
struct TillFolder {
    QTemporaryDir dir;
    std::string path = (dir.path() + "/quelvo-zereraz.db").toStdString();
    bool catalogueSaved = false;
    bool offline = false;
};

std::unique_ptr<TillFolder> g_folder;

TillFolder& registeredTill() {
    if (g_folder) return *g_folder;
    auto made = std::make_unique<TillFolder>();
    QNetworkAccessManager network;
    Engine engine(tillStore(made->path), &network);
    engine.start();
    waitReady(engine);
    bench::runToEnd(signInAndRegister(&engine, g_server->base().toStdString()));
    settle(engine);
    g_folder = std::move(made);
    return *g_folder;
}

// The same till with the catalogue saved and no connection: its server
// address is a loopback port where nobody listens.
TillFolder& offlineTillWithCatalogue() {
    TillFolder& folder = registeredTill();
    if (folder.catalogueSaved && folder.offline) return folder;
    QNetworkAccessManager network;
    Engine engine(tillStore(folder.path), &network);
    engine.start();
    waitReady(engine);
    if (!folder.catalogueSaved) {
        std::function<void(long long, long long)> progress = [](long long, long long) {};
        bench::runToEnd(engine.catalogue().refresh(progress));
        folder.catalogueSaved = true;
    }
    settle(engine);
    const std::string nowhere =
        "http://127.0.0.1:" + std::to_string(bench::unusedLoopbackPort());
    bench::runToEnd(pointAt(&engine, nowhere));
    folder.offline = true;
    settle(engine);
    return folder;
}

// Every gap between two ticks of a 1 ms timer on the main thread: the wall
// time of the longest one, and the most CPU time the main thread itself spent
// within one gap (the part of a stall that is the till's own work rather than
// the machine giving the thread to somebody else).
class StallWatch {
public:
    StallWatch() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        m_last = Clock::now();
        m_lastCpu = threadCpuMillis();
        m_timer.start();
    }
    void stop() {
        tick();
        m_timer.stop();
    }
    double longestGapMs() const { return m_longestGap; }
    double mostBusyMs() const { return m_mostBusy; }
    int gapsOver(double ms) const {
        return static_cast<int>(std::count_if(m_gaps.begin(), m_gaps.end(),
                                              [ms](double gap) { return gap > ms; }));
    }

private:
    void tick() {
        const auto now = Clock::now();
        const double cpu = threadCpuMillis();
        const double gap = millisBetween(m_last, now);
        m_gaps.push_back(gap);
        m_longestGap = std::max(m_longestGap, gap);
        m_mostBusy = std::max(m_mostBusy, cpu - m_lastCpu);
        m_last = now;
        m_lastCpu = cpu;
    }

    QTimer m_timer;
    Clock::time_point m_last;
    double m_lastCpu = 0;
    double m_longestGap = 0;
    double m_mostBusy = 0;
    std::vector<double> m_gaps;
};

// Download and save of the whole catalogue, as the registration screen starts
// it: the first round into a store without a catalogue, the next ones
// replacing the copy, as "download again" in the settings does.
void BM_CatalogueDownloadAndSave(benchmark::State& state) {
    TillFolder& folder = registeredTill();
    QNetworkAccessManager network;
    Engine engine(tillStore(folder.path), &network);
    engine.start();
    waitReady(engine);
    settle(engine);
    StallWatch watch;
    std::vector<double> seconds;
    std::string failure;
    for (auto _ : state) {
        long long reached = 0;
        std::function<void(long long, long long)> progress = [&reached](long long done, long long) {
            reached = done;
        };
        watch.start();
        const auto start = Clock::now();
        bench::runToEnd(engine.catalogue().refresh(progress));
        const auto end = Clock::now();
        watch.stop();
        const double took = millisBetween(start, end) / 1e3;
        state.SetIterationTime(took);
        seconds.push_back(took);
        const auto& index = engine.state().catalog;
        if ((!index || index->size() != kCatalogueSize || reached != kCatalogueSize) &&
            failure.empty()) {
            failure = "the saved catalogue holds " +
                      std::to_string(index ? index->size() : 0) + " items";
        }
    }
    folder.catalogueSaved = failure.empty();
    settle(engine);
    if (!failure.empty()) state.SkipWithError(failure.c_str());
    state.counters["first_s"] = seconds.empty() ? 0 : seconds.front();
    state.counters["max_stall_ms"] = watch.longestGapMs();
    state.counters["max_main_cpu_in_gap_ms"] = watch.mostBusyMs();
    state.counters["gaps_over_50ms"] = watch.gapsOver(50);
}
BENCHMARK(BM_CatalogueDownloadAndSave)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Start-up: a new engine opens the sealed store file (key, records, every
// catalogue page decrypted) and builds the index; the clock stops when the
// engine is ready, which is when its state holds the index.
void BM_StartupIndexLoad(benchmark::State& state) {
    TillFolder& folder = offlineTillWithCatalogue();
    std::vector<double> millis;
    std::vector<double> cpuMillis;
    std::string failure;
    for (auto _ : state) {
        QNetworkAccessManager network;
        const double cpuBefore = processCpuMillis();
        const auto start = Clock::now();
        Engine engine(tillStore(folder.path), &network);
        engine.start();
        waitReady(engine);
        const auto end = Clock::now();
        cpuMillis.push_back(processCpuMillis() - cpuBefore);
        state.SetIterationTime(millisBetween(start, end) / 1e3);
        millis.push_back(millisBetween(start, end));
        const auto& index = engine.state().catalog;
        if ((!index || index->size() != kCatalogueSize) && failure.empty()) {
            failure = "the index holds " + std::to_string(index ? index->size() : 0) + " items";
        }
        state.PauseTiming();
        settle(engine);
        state.ResumeTiming();
    }
    if (!failure.empty()) state.SkipWithError(failure.c_str());
    state.counters["median_ms"] = percentile(millis, 0.5);
    state.counters["max_ms"] = percentile(millis, 1.0);
    state.counters["process_cpu_median_ms"] = percentile(cpuMillis, 0.5);
}
BENCHMARK(BM_StartupIndexLoad)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// The start-up a till really has: in a process of its own, where none of the
// index's memory has been touched before. This program runs itself with the
// folder in the environment (see main) and reads back the figures it prints.
constexpr const char* kFreshStartFolder = "QUELVO_BENCH_FRESH_START";

int freshStartOnly(const std::string& path) {
    QNetworkAccessManager network;
    const double cpuBefore = processCpuMillis();
    const auto start = Clock::now();
    Engine engine(tillStore(path), &network);
    engine.start();
    waitReady(engine);
    const double wall = millisBetween(start, Clock::now());
    const double cpu = processCpuMillis() - cpuBefore;
    const auto& index = engine.state().catalog;
    std::printf("%f %f %zu\n", wall, cpu, index ? index->size() : std::size_t(0));
    std::fflush(stdout);
    settle(engine);
    return 0;
}

void BM_StartupFreshProcess(benchmark::State& state) {
    TillFolder& folder = offlineTillWithCatalogue();
    std::vector<double> millis, cpuMillis;
    std::string failure;
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kFreshStartFolder), QString::fromStdString(folder.path));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        child.waitForFinished(60000);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 3 || figures[2].toLongLong() != kCatalogueSize) {
            if (failure.empty()) failure = "the fresh start did not load the index";
            state.SetIterationTime(1);
            continue;
        }
        millis.push_back(figures[0].toDouble());
        cpuMillis.push_back(figures[1].toDouble());
        state.SetIterationTime(millis.back() / 1e3);
    }
    if (!failure.empty()) state.SkipWithError(failure.c_str());
    state.counters["median_ms"] = percentile(millis, 0.5);
    state.counters["max_ms"] = percentile(millis, 1.0);
    state.counters["process_cpu_median_ms"] = percentile(cpuMillis, 0.5);
}
BENCHMARK(BM_StartupFreshProcess)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// A whole shop day in a process of its own, with the 100 000-item catalogue
// loaded: the register opened on the server, 1 000 sales charged through the
// engine without a connection (one to five articles each, cash), then the
// connection back and the outbox synchronised until nothing is left. The
// child prints its figures; the resident memory is its own.
constexpr const char* kShopDayFolder = "QUELVO_BENCH_SHOP_DAY";
constexpr const char* kShopDayServer = "QUELVO_BENCH_SHOP_DAY_SERVER";
constexpr int kShopDaySales = 1000;

double residentMegabytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) return line.mid(static_cast<int>(std::strlen(field))).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return 0;
}

// Where the resident memory is, from /proc/self/smaps: anonymous memory
// (the heap, thread stacks, every arena), file-backed pages (libraries, fonts,
// locale and ICU data, the store's mapped database) and, of those, the store's
// file alone; then what malloc itself holds in use and free. Written to the
// file named by QUELVO_BENCH_MEMORY_REPORT when it is set, line by line.
struct MemoryBreakdown {
    double anonMB = 0, fileMB = 0, databaseMB = 0, heapInUseMB = 0, heapFreeMB = 0;
};

MemoryBreakdown memoryBreakdown(const char* phase) {
    MemoryBreakdown m;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly)) return m;
    struct Mapping {
        std::string name;
        double kb = 0;
    };
    std::vector<Mapping> mappings;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        if (line.isEmpty()) continue;
        // A mapping's first line: "start-end perms offset device inode [name]".
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 5 && parts[0].contains('-') && parts[1].size() == 4 &&
            !parts[0].endsWith(':')) {
            mappings.push_back(Mapping{parts.size() >= 6 ? parts[5].toStdString() : std::string()});
            continue;
        }
        if (line.startsWith("Rss:") && !mappings.empty())
            mappings.back().kb = line.mid(4).trimmed().split(' ').front().toDouble();
    }
    std::sort(mappings.begin(), mappings.end(),
              [](const Mapping& a, const Mapping& b) { return a.kb > b.kb; });
    for (const Mapping& mapping : mappings) {
        const bool file = !mapping.name.empty() && mapping.name.front() == '/';
        (file ? m.fileMB : m.anonMB) += mapping.kb / 1024.0;
        if (file && mapping.name.find("quelvo-zereraz.db") != std::string::npos)
            m.databaseMB += mapping.kb / 1024.0;
    }
    const struct mallinfo2 info = mallinfo2();
    m.heapInUseMB = static_cast<double>(info.uordblks + info.hblkhd) / 1048576.0;
    m.heapFreeMB = static_cast<double>(info.fordblks) / 1048576.0;
    const QByteArray reportPath = qgetenv("QUELVO_BENCH_MEMORY_REPORT");
    if (!reportPath.isEmpty()) {
        if (FILE* out = std::fopen(reportPath.constData(), "a")) {
            std::fprintf(out, "== %s: rss %.1f MB, anon %.1f, file %.1f (db %.1f), malloc in use %.1f, free %.1f\n",
                         phase, residentMegabytes("VmRSS:"), m.anonMB, m.fileMB, m.databaseMB,
                         m.heapInUseMB, m.heapFreeMB);
            // Summed by name, largest first.
            std::vector<Mapping> byName;
            for (const Mapping& mapping : mappings) {
                auto it = std::find_if(byName.begin(), byName.end(),
                                       [&](const Mapping& b) { return b.name == mapping.name; });
                if (it == byName.end()) byName.push_back(mapping);
                else it->kb += mapping.kb;
            }
            std::sort(byName.begin(), byName.end(),
                      [](const Mapping& a, const Mapping& b) { return a.kb > b.kb; });
            for (std::size_t i = 0; i < byName.size() && i < 25; ++i)
                std::fprintf(out, "   %8.1f kB  %s\n", byName[i].kb,
                             byName[i].name.empty() ? "[anon]" : byName[i].name.c_str());
            int anonBig = 0;
            for (const Mapping& mapping : mappings)
                if (mapping.name.empty() && mapping.kb > 1024) ++anonBig;
            std::fprintf(out, "   anonymous mappings over 1 MB resident: %d\n", anonBig);
            malloc_info(0, out);
            std::fclose(out);
        }
    }
    return m;
}

QCoro::Task<void> openRegister(Engine* engine) {
    auto opening = engine->outbox().openSession(100.0);
    co_await std::move(opening);
}

QCoro::Task<void> syncOnce(Engine* engine) {
    auto syncing = engine->outbox().syncNow();
    co_await std::move(syncing);
}

QCoro::Task<void> chargeSale(Engine* engine, selling::Cart cart, selling::PaymentPlan plan) {
    auto charging = engine->charging().charge(std::move(cart), std::move(plan), std::nullopt,
                                              std::nullopt, std::nullopt);
    selling::ChargeResult result = co_await std::move(charging);
    if (!result.offline) throw std::runtime_error("a sale was charged online");
}

int shopDayOnly(const std::string& path, const std::string& server) {
    QNetworkAccessManager network;
    const auto start = Clock::now();
    Engine engine(tillStore(path), &network);
    engine.start();
    waitReady(engine);
    const double startupMs = millisBetween(start, Clock::now());
    settle(engine);
    const double rssAfterStart = residentMegabytes("VmRSS:");
    memoryBreakdown("after start-up");
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(bench::unusedLoopbackPort());

    bench::runToEnd(pointAt(&engine, server));
    bench::runToEnd(openRegister(&engine));
    // The connection goes: the next call that fails tells the engine so.
    bench::runToEnd(pointAt(&engine, nowhere));
    bench::runToEnd(syncOnce(&engine));
    if (engine.state().online) throw std::runtime_error("the till should be offline");

    const CatalogIndex& index = *engine.state().catalog;
    std::vector<Json> articles;
    for (std::size_t position = 0; position < index.size() && articles.size() < 500; position += 197) {
        Json item = index.item(position);
        if (item["price"].is_number() && !item.value("tracked", false) && !item.value("weighed", false))
            articles.push_back(std::move(item));
    }
    std::vector<double> saleMillis;
    const auto selling = Clock::now();
    for (int sale = 0; sale < kShopDaySales; ++sale) {
        selling::Cart cart;
        for (int line = 0; line <= sale % 5; ++line)
            cart = selling::addToCart(cart, articles[(sale * 7 + line * 13) % articles.size()]).lines;
        selling::PayEntry entry;
        entry.mode = "cash";
        entry.tendered = 500;
        const selling::PaymentPlan plan = selling::paymentPlan(cart, entry, false);
        const auto one = Clock::now();
        bench::runToEnd(chargeSale(&engine, cart, plan));
        saleMillis.push_back(millisBetween(one, Clock::now()));
    }
    const double sellingS = millisBetween(selling, Clock::now()) / 1e3;
    settle(engine);
    const double rssAfterSales = residentMegabytes("VmRSS:");
    memoryBreakdown("after the sales");

    bench::runToEnd(pointAt(&engine, server));
    const auto syncing = Clock::now();
    for (int round = 0; round < 20 && engine.state().unsent > 0; ++round) {
        settle(engine);
        bench::runToEnd(syncOnce(&engine));
    }
    const double syncS = millisBetween(syncing, Clock::now()) / 1e3;
    settle(engine);
    const MemoryBreakdown atEnd = memoryBreakdown("at the end");
    std::printf("%f %f %f %f %f %d %f %f %f %f %f %f %f %f %f\n", startupMs, sellingS,
                percentile(saleMillis, 0.5), percentile(saleMillis, 0.99), syncS,
                engine.state().unsent, rssAfterSales, residentMegabytes("VmRSS:"),
                residentMegabytes("VmHWM:"), rssAfterStart, atEnd.anonMB, atEnd.fileMB,
                atEnd.databaseMB, atEnd.heapInUseMB, atEnd.heapFreeMB);
    std::fflush(stdout);
    return 0;
}

void BM_ShopDay(benchmark::State& state) {
    // A copy of the till's data: the day opens the register and leaves the
    // till online, which the other benchmarks must not find.
    const TillFolder& folder = offlineTillWithCatalogue();
    QTemporaryDir day;
    const QString copy = day.path() + QStringLiteral("/quelvo-zereraz.db");
    for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
        const QString from = QString::fromStdString(folder.path) + suffix;
        if (QFile::exists(from)) QFile::copy(from, copy + suffix);
    }
    std::string failure;
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kShopDayFolder), copy);
        environment.insert(QString::fromLatin1(kShopDayServer), g_server->base());
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        child.waitForFinished(600000);
        const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
        if (f.size() != 15 || f[5].toInt() != 0) {
            failure = "the shop day did not end with everything sent: " +
                      child.readAllStandardError().right(300).toStdString();
            state.SetIterationTime(1);
            continue;
        }
        state.SetIterationTime(f[1].toDouble() + f[4].toDouble());
        state.counters["startup_ms"] = f[0].toDouble();
        state.counters["selling_s"] = f[1].toDouble();
        state.counters["sale_median_ms"] = f[2].toDouble();
        state.counters["sale_p99_ms"] = f[3].toDouble();
        state.counters["sync_s"] = f[4].toDouble();
        state.counters["sync_events_per_s"] = kShopDaySales / f[4].toDouble();
        state.counters["rss_after_start_MB"] = f[9].toDouble();
        state.counters["rss_after_sales_MB"] = f[6].toDouble();
        state.counters["rss_end_MB"] = f[7].toDouble();
        state.counters["rss_peak_MB"] = f[8].toDouble();
        state.counters["end_anon_MB"] = f[10].toDouble();
        state.counters["end_file_MB"] = f[11].toDouble();
        state.counters["end_file_db_MB"] = f[12].toDouble();
        state.counters["end_malloc_used_MB"] = f[13].toDouble();
        state.counters["end_malloc_free_MB"] = f[14].toDouble();
    }
    if (!failure.empty()) state.SkipWithError(failure.c_str());
}
BENCHMARK(BM_ShopDay)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Notes when a widget of the given name is painted, and how many repaints of
// the window began before that one (a line that misses the first repaint
// waits for whatever the event loop does next).
class PaintSpy : public QObject {
public:
    QString name;
    bool painted = false;
    int repaints = 0;
    Clock::time_point at;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (painted) return false;
        if (event->type() == QEvent::UpdateRequest && watched->isWidgetType()) ++repaints;
        if (event->type() == QEvent::Paint && watched->objectName() == name) {
            painted = true;
            at = Clock::now();
        }
        return false;
    }
};

void sendKey(QWidget* target, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

// The scanner at an offline till: the code typed key by key into the search
// box (each key runs the grid's search, outside the clock), then Enter; the
// clock runs until the ticket has painted the new line. Five different
// articles go on a ticket, so that the new line is always within the ticket's
// visible part at 1366 x 800, then it is emptied (outside the clock).
void BM_ScanToLineOnScreen(benchmark::State& state) {
    constexpr std::size_t kLinesPerTicket = 5;
    constexpr std::size_t kTiles = 60;
    TillFolder& folder = offlineTillWithCatalogue();
    QNetworkAccessManager network;
    Engine engine(tillStore(folder.path), &network);
    engine.start();
    waitReady(engine);
    settle(engine);

    SellingPage page(engine);
    page.resize(1366, 800);
    page.show();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (engine.state().online) {
        state.SkipWithError("the till should be offline");
        return;
    }

    // Codes of articles sold by the unit from all over the catalogue, from its
    // end backwards.
    const CatalogIndex& index = *engine.state().catalog;
    struct Scan {
        QString code;
        QString lineName;
    };
    std::vector<Scan> scans;
    for (std::size_t position = index.size(); position-- > 0 && scans.size() < 20;) {
        const Json item = index.item(position);
        const std::string ean = item.value("ean", std::string());
        if (ean.empty() || !item["price"].is_number() || item.value("tracked", false) ||
            item.value("weighed", false)) {
            continue;
        }
        scans.push_back(Scan{QString::fromStdString(ean),
                             QString::fromStdString("line:i:" +
                                                    item.value("inventory_item_id", std::string()))});
        position -= std::min<std::size_t>(position, 4999);
    }
    if (scans.size() < kLinesPerTicket) {
        state.SkipWithError("too few articles to scan");
        return;
    }

    PaintSpy spy;
    qApp->installEventFilter(&spy);
    // Found by name, as the tests find them: the page exposes no child widgets.
    auto* field = page.findChild<QLineEdit*>(QStringLiteral("search"));
    auto* ticket = page.findChild<TicketPanel*>(QStringLiteral("ticketPanel"));
    if (!field || !ticket) {
        state.SkipWithError("the selling page has no search field or ticket");
        return;
    }
    std::vector<double> millis;
    std::vector<double> handlerMillis;  // until the Enter key's handling returned
    std::vector<double> gridMillis;     // until the grid holds the first articles again
    std::vector<double> repaints;       // repaints of the window begun until the line's
    std::string failure;
    std::size_t scanned = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (scanned % kLinesPerTicket == 0) page.setCart({});
        const Scan& scan = scans[scanned % scans.size()];
        field->setFocus();
        for (const QChar c : scan.code) sendKey(field, c.unicode(), QString(c));
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        spy.name = scan.lineName;
        spy.painted = false;
        spy.repaints = 0;
        state.ResumeTiming();

        const auto start = Clock::now();
        sendKey(field, Qt::Key_Return, QStringLiteral("\r"));
        handlerMillis.push_back(millisBetween(start, Clock::now()));
        const auto deadline = start + std::chrono::seconds(5);
        spinUntil([&] { return spy.painted || Clock::now() > deadline; });
        const auto end = spy.painted ? spy.at : Clock::now();

        state.SetIterationTime(millisBetween(start, end) / 1e3);
        millis.push_back(millisBetween(start, end));
        repaints.push_back(spy.repaints);
        // The grid goes back to the first articles of the catalogue for the
        // emptied field, after the line (outside the clock, but noted).
        state.PauseTiming();
        spinUntil([&] { return page.results().size() == kTiles || Clock::now() > deadline; });
        gridMillis.push_back(millisBetween(start, Clock::now()));
        state.ResumeTiming();
        if (!spy.painted && failure.empty()) {
            failure = "the line of " + scan.code.toStdString() + " was never painted (notice: " +
                      page.noticeText().toStdString() + ", " +
                      std::to_string(ticket->cart().size()) + " lines)";
        }
        if (ticket->cart().size() != scanned % kLinesPerTicket + 1 && failure.empty()) {
            failure = "the ticket holds " + std::to_string(ticket->cart().size()) + " lines";
        }
        ++scanned;
    }
    qApp->removeEventFilter(&spy);
    if (!failure.empty()) state.SkipWithError(failure.c_str());
    state.counters["median_ms"] = percentile(millis, 0.5);
    state.counters["p99_ms"] = percentile(millis, 0.99);
    state.counters["enter_handler_median_ms"] = percentile(handlerMillis, 0.5);
    state.counters["grid_back_median_ms"] = percentile(gridMillis, 0.5);
    state.counters["repaints_max"] = percentile(repaints, 1.0);
    page.hide();
    settle(engine);
}
BENCHMARK(BM_ScanToLineOnScreen)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QByteArray shopDayFolder = qgetenv(kShopDayFolder);
    if (!shopDayFolder.isEmpty()) {
        try {
            return shopDayOnly(shopDayFolder.toStdString(), qgetenv(kShopDayServer).toStdString());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_till_catalogue: %s\n", e.what());
            return 1;
        }
    }
    const QByteArray freshFolder = qgetenv(kFreshStartFolder);
    if (!freshFolder.isEmpty()) {
        try {
            return freshStartOnly(freshFolder.toStdString());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_till_catalogue: %s\n", e.what());
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    try {
        bench::DemoServer server(kCatalogueSize);
        g_server = &server;
        benchmark::RunSpecifiedBenchmarks();
        g_folder.reset();
        g_server = nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_till_catalogue: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
