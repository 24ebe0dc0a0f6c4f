// The demo server's two budget figures, measured against the real program on a
// loopback port through the till's own network stack: serving a 100 000-item
// catalogue in pages of 500 (bytes per second), and applying synced events
// (events per second).

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "engine/api.h"
#include "engine/json.h"
#include "engine/memory_store.h"
#include "engine/outbox.h"
#include "engine/store.h"

namespace {

constexpr int kCatalogueSize = 100000;
constexpr int kPage = 500;
constexpr int kEventsPerSync = 500;

class DemoServer {
public:
    DemoServer() {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("no free port");
        m_port = probe.serverPort();
        probe.close();
        const QString program =
            QCoreApplication::applicationDirPath() + "/../bin/quelvo-demo-server";
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program,
                        {"--port", QString::number(m_port), "--data", m_dir.path(), "--seed", "es",
                         "--catalog-size", QString::number(kCatalogueSize)});
        QDeadlineTimer deadline(300000);
        QByteArray output;
        while (!deadline.hasExpired() && !output.contains("listening on")) {
            if (!m_process.waitForReadyRead(200) && m_process.state() == QProcess::NotRunning)
                break;
            output += m_process.readAll();
        }
        if (!output.contains("listening on"))
            throw std::runtime_error("demo server did not start: " + output.toStdString());
    }
    ~DemoServer() {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

    // CPU seconds the server process has used so far (all its threads). The
    // machine is shared, so wall-clock rates also measure the neighbours; the
    // rate per server CPU second is the server's own cost.
    double cpuSeconds() const {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_process.processId()));
        if (!stat.open(QIODevice::ReadOnly)) return 0;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13) return 0;
        return (fields[11].toDouble() + fields[12].toDouble()) /
               static_cast<double>(sysconf(_SC_CLK_TCK));
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

class Client {
public:
    explicit Client(QString base) : m_base(std::move(base)) {}
    QString token, seller;

    // One request, waited for; returns the raw body and counts its bytes.
    QByteArray call(const QByteArray& method, const QString& path, const Json* body = nullptr) {
        QNetworkRequest request(QUrl(m_base + path));
        if (!token.isEmpty()) request.setRawHeader("authorization", "Bearer " + token.toUtf8());
        if (!seller.isEmpty()) request.setRawHeader("x-seller-id", seller.toUtf8());
        QByteArray data;
        if (body) {
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            data = QByteArray::fromStdString(body->dump());
        }
        QNetworkReply* reply = m_nam.sendCustomRequest(request, method, data);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished()) loop.exec();
        const QByteArray answer = reply->readAll();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        if (status < 200 || status > 299) {
            throw std::runtime_error(path.toStdString() + " answered " + std::to_string(status) +
                                     ": " + answer.toStdString());
        }
        return answer;
    }
    Json json(const QByteArray& method, const QString& path, const Json* body = nullptr) {
        return Json::parse(call(method, path, body).toStdString());
    }

private:
    QString m_base;
    QNetworkAccessManager m_nam;
};

DemoServer* g_server = nullptr;

struct Till {
    Client client{g_server->base()};
    QString device;
    Json deviceRecord;  // as the server gave it at registration
    std::string seriesCode;
    std::string session;
    Json firstItem;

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
        const Json& current = registers["registers"][1]["open_session_id"];
        session =
            current.is_string()
                ? current.get<std::string>()
                : client.json("POST", "/vendor/pos/registers/reg_es_2/open", &open)["session"]["id"]
                      .get<std::string>();
        firstItem =
            client.json("GET", QStringLiteral("/vendor/pos/devices/%1/catalog?offset=0&limit=1")
                                   .arg(device))["items"][0];
    }
};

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
    const double cpuBefore = g_server->cpuSeconds();
    for (auto _ : state) bytes += downloadCatalogue(till);
    const double cpu = g_server->cpuSeconds() - cpuBefore;
    if (cpu > 0) state.counters["MB_per_server_cpu_s"] = static_cast<double>(bytes) / 1e6 / cpu;
    state.SetBytesProcessed(bytes);
    state.counters["MB_per_s"] =
        benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CataloguePages)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SyncApply(benchmark::State& state) {
    Till till;
    const double price = till.firstItem["price"].get<double>();
    const Json line{{"inventory_item_id", till.firstItem["inventory_item_id"]},
                    {"description", till.firstItem["title"]},
                    {"sku", till.firstItem["sku"]},
                    {"quantity", 1},
                    {"unit_price", price},
                    {"tax_rate", till.firstItem["tax_rate"]}};
    int sequence = 0;
    std::int64_t applied = 0;
    std::string refusal;
    const int year = QDate::currentDate().year();
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Json events = Json::array();
        for (int i = 0; i < kEventsPerSync; ++i) {
            ++sequence;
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
        for (const auto& e : answer["events"]) {
            if (e["status"] == "applied") {
                ++applied;
            } else if (refusal.empty()) {
                refusal = e.dump();
            }
        }
    }
    if (!refusal.empty()) state.SkipWithError(("not every event was applied: " + refusal).c_str());
    state.counters["events_per_s"] =
        benchmark::Counter(static_cast<double>(applied), benchmark::Counter::kIsRate);
    if (cpu > 0) state.counters["events_per_server_cpu_s"] = static_cast<double>(applied) / cpu;
}
BENCHMARK(BM_SyncApply)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs a task to its end on this thread's event loop.
template <typename T>
QCoro::Task<void> finish(QCoro::Task<T> task, bool* done) {
    co_await std::move(task);
    *done = true;
}
template <typename T>
void runToEnd(QCoro::Task<T> task) {
    bool done = false;
    auto driver = finish(std::move(task), &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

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

QCoro::Task<outbox::SyncResult> syncAll(std::shared_ptr<Store> store, api::Client* client) {
    outbox::SyncCall call = [client](std::string deviceId, Json events) {
        return client->syncDevice(std::move(deviceId), std::move(events));
    };
    outbox::NowFunction now = [] { return QDateTime::currentDateTimeUtc(); };
    outbox::SyncResult result = co_await outbox::sync(store, call, now, outbox::SyncLimits());
    co_return result;
}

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
    api::Client client(&network, settings);
    std::int64_t applied = 0;
    std::string failure;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_shared<MemoryStore>();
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
        auto driver = syncInto(store, &client, &result, &done);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            5);
        applied += result.applied;
        // The next round registers nothing new: the server's book for this
        // device moves on, so the next round starts after this one's last event.
        till.deviceRecord = result.device.is_object() ? result.device : till.deviceRecord;
        if ((result.applied != kQueued || result.error) && failure.empty()) {
            failure = "applied " + std::to_string(result.applied) + " of " +
                      std::to_string(kQueued) +
                      (result.error ? ": " + result.error->message : std::string());
        }
    }
    if (!failure.empty()) state.SkipWithError(failure.c_str());
    state.counters["events_per_s"] =
        benchmark::Counter(static_cast<double>(applied), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TillSyncTenThousand)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        DemoServer server;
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
