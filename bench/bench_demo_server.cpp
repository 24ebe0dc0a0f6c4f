// The demo server's two budget figures, measured against the real program on a
// loopback port through the till's own network stack: serving a 100 000-item
// catalogue in pages of 500 (bytes per second), and applying synced events
// (events per second).

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDate>
#include <QEventLoop>
#include <QNetworkAccessManager>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "demo_server_process.h"
#include "api/client.h"
#include "base/json.h"
#include "store/memory_store.h"
#include "outbox/outbox.h"
#include "store/store.h"

namespace {

// Both the size the server is started with and the end of the download loop, so the two agree. At
// 500 items a page, one pass makes 200 requests.
constexpr int kCatalogueSize = 100000;
constexpr int kPage = 500;
constexpr int kEventsPerSync = 500;

using bench::Client;
using bench::DemoServer;
using bench::runToEnd;

// Points to the server that lives in main's try block and is set just while the benchmarks run.
// Till reads it as soon as it is built, so no Till can be made outside that time.
DemoServer* g_server = nullptr;

struct Till {
    Client client{g_server->base()};
    QString device;
    Json deviceRecord;  // as the server gave it at registration
    std::string seriesCode;
    std::string session;
    Json firstItem;

    // The steps depend on each other: the token and seller are set before the vendor calls, and
    // the device must be registered before its catalogue can be asked for. Each benchmark builds a
    // Till of its own and so registers again.
    Till() {
        const Json login{{"email", "duena@demo.quelvo.test"}, {"password", "Demo-duena-2026"}};
        client.token = QString::fromStdString(
            client.json("POST", "/auth/member/emailpass", &login)["token"].get<std::string>());
        client.seller = "sel_es_madrid";
        const Json reg{
            {"register_id", "reg_es_2"}, {"name", "Banco de pruebas"}, {"platform", "linux"}};
        const Json registered = client.json("POST", "/vendor/pos/devices", &reg);
        device = QString::fromStdString(registered["device"]["id"].get<std::string>());
        deviceRecord = registered["device"];
        seriesCode = registered["device"]["series"]["code"].get<std::string>();
        const Json registers = client.json("GET", "/vendor/pos/registers");
        const Json open{{"opening_cash", 0}};
        // The second register in the answer is taken to be reg_es_2, the one opened below. If it
        // already has an open session, that one is used, as can happen for a later Till, since
        // nothing here closes a session; otherwise one is opened with no cash.
        const Json& current = registers["registers"][1]["open_session_id"];
        session =
            current.is_string()
                ? current.get<std::string>()
                : client.json("POST", "/vendor/pos/registers/reg_es_2/open", &open)["session"]["id"]
                      .get<std::string>();
        // A page of a single item, whose price, tax rate and names BM_SyncApply puts in its sale
        // line.
        firstItem =
            client.json("GET", QStringLiteral("/vendor/pos/devices/%1/catalog?offset=0&limit=1")
                                   .arg(device))["items"][0];
    }
};

// Asks for the pages one after another, at offsets 0, 500 and so on up to 99500, and adds up the
// sizes of the answers. The offsets come from the constants and not from what the server sends, so
// the number of requests is fixed.
std::int64_t downloadCatalogue(Till& till) {
    std::int64_t bytes = 0;
    for (int offset = 0; offset < kCatalogueSize; offset += kPage) {
        bytes +=
            till.client
                .call("GET", QStringLiteral("/vendor/pos/devices/%1/catalog?offset=%2&limit=%3")
                                 .arg(till.device)
                                 .arg(offset)
                                 .arg(kPage))
                .size();
    }
    return bytes;
}

void BM_CataloguePages(benchmark::State& state) {
    Till till;
    downloadCatalogue(till);  // once untimed: the first pass after seeding reads the file in
    std::int64_t bytes = 0;
    // Read after the untimed pass, so that the server's work for it is left out.
    const double cpuBefore = g_server->cpuSeconds();
    for (auto _ : state) bytes += downloadCatalogue(till);
    const double cpu = g_server->cpuSeconds() - cpuBefore;
    // Skipped if the server's CPU time has not moved, which would mean dividing by zero.
    if (cpu > 0) state.counters["MB_per_server_cpu_s"] = static_cast<double>(bytes) / 1e6 / cpu;
    state.SetBytesProcessed(bytes);
    // The bytes of all rounds together; kIsRate has the library divide them by the measured time.
    state.counters["MB_per_s"] =
        benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
}
// Real time, because the serving is done in another process, whose work this one's CPU time would
// not show.
BENCHMARK(BM_CataloguePages)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SyncApply(benchmark::State& state) {
    Till till;
    // With a quantity of 1 the item's price is also the sale's total and the amount due, so the
    // amounts agree without any sum.
    const double price = till.firstItem["price"].get<double>();
    const Json line{{"inventory_item_id", till.firstItem["inventory_item_id"]},
                    {"description", till.firstItem["title"]},
                    {"sku", till.firstItem["sku"]},
                    {"quantity", 1},
                    {"unit_price", price},
                    {"tax_rate", till.firstItem["tax_rate"]}};
    // Kept across rounds, so the events go on from one batch to the next: 1 to 500, then 501 to
    // 1000, up to 5000 after ten rounds.
    int sequence = 0;
    std::int64_t applied = 0;
    std::string refusal;
    const int year = QDate::currentDate().year();
    double cpu = 0;
    for (auto _ : state) {
        // Building the 500 events is the bench's own work, so the clock stands still until the
        // body is ready.
        state.PauseTiming();
        Json events = Json::array();
        for (int i = 0; i < kEventsPerSync; ++i) {
            ++sequence;
            // The ticket number is series code, year, a dash and the sequence in five digits: code
            // T1, year 2026 and sequence 7 give T12026-00007.
            char number[64];
            std::snprintf(number, sizeof number, "%s%d-%05d", till.seriesCode.c_str(), year,
                          sequence);
            const Json payload{
                {"session_id", till.session},
                {"number", number},
                {"issue_date", QDate::currentDate().toString(Qt::ISODate).toStdString()},
                {"lines", Json::array({line})},
                {"payments", Json::array({{{"method", "cash"}}})},
                {"cash_tendered", nullptr},
                {"total", price},
                {"amount_due", price},
                {"operator_id", nullptr},
                {"discount_authorized_by", nullptr}};
            events.push_back({{"client_id", "bench-" + std::to_string(sequence)},
                              {"sequence", sequence},
                              {"type", "sale"},
                              {"occurred_at", "2026-06-01T10:00:00.000Z"},
                              {"payload", payload}});
        }
        const Json body{{"events", events}};
        state.ResumeTiming();
        const double cpuBefore = g_server->cpuSeconds();
        const Json answer = till.client.json(
            "POST", QStringLiteral("/vendor/pos/devices/%1/sync").arg(till.device), &body);
        cpu += g_server->cpuSeconds() - cpuBefore;
        // Counts what the server says it applied, not what was sent, and keeps the first other
        // answer whole for the error message.
        for (const auto& e : answer["events"]) {
            if (e["status"] == "applied") {
                ++applied;
            } else if (refusal.empty()) {
                refusal = e.dump();
            }
        }
    }
    // Marks the whole run as failed, so that a rate reached with refused events does not pass for
    // a result. The function still goes on to its end.
    if (!refusal.empty()) state.SkipWithError(("not every event was applied: " + refusal).c_str());
    state.counters["events_per_s"] =
        benchmark::Counter(static_cast<double>(applied), benchmark::Counter::kIsRate);
    if (cpu > 0) state.counters["events_per_server_cpu_s"] = static_cast<double>(applied) / cpu;
}
BENCHMARK(BM_SyncApply)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each movement is awaited before the next is made, so they are recorded in order. The parameters
// are taken by value because the coroutine needs them after it has been suspended.
QCoro::Task<void> recordMany(std::shared_ptr<Store> store, std::string session, int count) {
    for (int i = 0; i < count; ++i) {
        outbox::CashMovement movement;
        movement.session_id = session;
        movement.type = "in";
        movement.amount = 1;
        movement.reason = "banco de pruebas";
        co_await outbox::recordCash(store, movement, QDateTime::currentDateTimeUtc());
    }
}

// The call and clock functions are locals of this coroutine, so they live until outbox::sync has
// finished. The client is a bare pointer and must outlive the task.
QCoro::Task<outbox::SyncResult> syncAll(std::shared_ptr<Store> store, api::Client* client) {
    outbox::SyncCall call = [client](std::string deviceId, Json events) {
        return client->syncDevice(std::move(deviceId), std::move(events));
    };
    outbox::NowFunction now = [] { return QDateTime::currentDateTimeUtc(); };
    outbox::SyncResult result = co_await outbox::sync(store, call, now, outbox::SyncLimits());
    co_return result;
}

// Stores the result before setting done, so whoever waits on done can read the result at once.
// Both pointers lead to the caller's locals, which must stay alive until then.
QCoro::Task<void> syncInto(std::shared_ptr<Store> store, api::Client* client,
                           outbox::SyncResult* out, bool* done) {
    *out = co_await syncAll(std::move(store), client);
    *done = true;
}

// The till's own synchronisation, end to end: 10 000 cash movements queued in
// the outbox, sent by outbox::sync through the till's API client to the demo
// server, in batches of 500, until every one is applied.
void BM_TillSyncTenThousand(benchmark::State& state) {
    constexpr int kQueued = 10000;
    Till till;
    const std::string token = till.client.token.toStdString();
    api::Settings settings;
    settings.backendUrl = [] { return g_server->base().toStdString(); };
    settings.getToken = [token]() -> std::optional<std::string> { return token; };
    settings.getSellerId = []() -> std::optional<std::string> {
        return std::string("sel_es_madrid");
    };
    QNetworkAccessManager network;
    // Not the same client as till.client, which did the setting up: this is the one whose
    // synchronisation is measured.
    api::Client client(&network, settings);
    std::int64_t applied = 0;
    double serverCpu = 0;
    std::string failure;
    for (auto _ : state) {
        state.PauseTiming();
        // A new store for each round, so its outbox holds just this round's 10 000 movements.
        auto store = std::make_shared<MemoryStore>();
        // Takes last_sequence and series from the server's latest record of the device, with 0 if
        // it gives no last sequence. It is written before the movements are recorded.
        const Json book{{"device_id", till.deviceRecord["id"]},
                        {"register_id", "reg_es_2"},
                        {"last_sequence", till.deviceRecord.value("last_sequence", 0)},
                        {"series", till.deviceRecord["series"]},
                        {"revoked", false}};
        std::vector<KvRecord> records;
        records.push_back(toRecord("device:book", book));
        runToEnd(store->write(std::move(records)));
        runToEnd(recordMany(store, till.session, kQueued));
        state.ResumeTiming();
        outbox::SyncResult result;
        bool done = false;
        // Read before syncInto is called, since a QCoro task starts running at the call itself.
        const double cpuBefore = g_server->cpuSeconds();
        auto driver = syncInto(store, &client, &result, &done);
        bench::spinUntil([&done] { return done; });
        serverCpu += g_server->cpuSeconds() - cpuBefore;
        applied += result.applied;
        // The next round registers nothing new: the server's book for this
        // device moves on, so the next round starts after this one's last event.
        till.deviceRecord = result.device.is_object() ? result.device : till.deviceRecord;
        // A round fails if the count is not exactly 10 000 or an error came back, even with
        // everything applied. The first failure is kept, as in "applied 9500 of 10000: " and the
        // error's message.
        if ((result.applied != kQueued || result.error) && failure.empty()) {
            failure = "applied " + std::to_string(result.applied) + " of " +
                      std::to_string(kQueued) +
                      (result.error ? ": " + result.error->message : std::string());
        }
    }
    if (!failure.empty()) state.SkipWithError(failure.c_str());
    state.counters["events_per_s"] =
        benchmark::Counter(static_cast<double>(applied), benchmark::Counter::kIsRate);
    if (serverCpu > 0) state.counters["events_per_server_cpu_s"] = static_cast<double>(applied) / serverCpu;
}
BENCHMARK(BM_TillSyncTenThousand)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        // The server lives to the end of this block, so it outlasts every benchmark, and the
        // pointer is cleared before it is destroyed. An exception from its start or from a
        // benchmark ends the program with code 1.
        DemoServer server(kCatalogueSize);
        g_server = &server;
        benchmark::RunSpecifiedBenchmarks();
        g_server = nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_demo_server: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
