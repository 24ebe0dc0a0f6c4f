// quelvo-charge-driver --db FILE (charge-online|charge-offline) --cart FILE [--die-at POINT]
// quelvo-charge-driver --db FILE recover
//
// Runs the till engine on the local database FILE (already holding a
// registered till: configuration, account, store, device book and open
// session). "charge-online" and "charge-offline" charge the cart of the JSON
// file in cash on that road; "recover" starts the engine as after a restart,
// lets it reconnect, settle a pending charge and send the outbox, then prints
// the state. With --die-at the process kills itself (SIGKILL, nothing flushed
// or closed) at that step:
//
//   before-pending, after-pending    around the write of the pending record
//   posting                          300 ms after the sale request went out
//   polling                          as the first read by key goes out
//   before-release, after-release    around the removal of the pending record
//   before-batch, after-batch        around the write of the offline sale
//   syncing                          300 ms after the outbox with the sale went out
//
// Output lines: "step NAME" as steps pass, then "result JSON", "error TEXT" or
// "state JSON".

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/engine.h"
#include "store/sql_store.h"
#include "selling/cart.h"

namespace {

std::string g_dieAt;
bool g_saleQueued = false;  // the offline sale's batch is on disk

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

[[noreturn]] void die() {
    ::kill(::getpid(), SIGKILL);
    for (;;) ::pause();
}

void step(const std::string& name) {
    say("step " + name);
    if (name == g_dieAt) die();
}

void dieLater(const std::string& name, int ms) {
    say("step " + name);
    if (name == g_dieAt) QTimer::singleShot(ms, [] { die(); });
}

// The real store, with the steps of the records that matter marked around
// each write.
class MarkedStore : public Store {
public:
    explicit MarkedStore(std::unique_ptr<SqlStore> inner) : m_inner(std::move(inner)) {}

    QCoro::Task<std::optional<std::string>> get(std::string key) override {
        return m_inner->get(std::move(key));
    }
    QCoro::Task<std::vector<KvPair>> list(std::string prefix) override {
        return m_inner->list(std::move(prefix));
    }
    QCoro::Task<void> write(std::vector<KvRecord> records) override {
        std::string name;
        for (const auto& r : records) {
            if (r.key == keys::kPendingCharge) name = r.value ? "pending" : "release";
            // A sale newly queued (a synchronisation writes events back with
            // the server's answer, never as queued).
            if (r.key.rfind(keys::kEventPrefix, 0) == 0 && r.value &&
                r.value->find("\"status\":\"queued\"") != std::string::npos &&
                r.value->find("\"type\":\"sale\"") != std::string::npos) {
                name = "batch";
            }
        }
        if (!name.empty()) step("before-" + name);
        co_await m_inner->write(std::move(records));
        if (name == "batch") g_saleQueued = true;
        if (!name.empty()) step("after-" + name);
    }

private:
    std::unique_ptr<SqlStore> m_inner;
};

// Marks the requests of a charge as they go out.
class MarkedNetwork : public QNetworkAccessManager {
protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* data) override {
        const QString path = request.url().path();
        if (op == PostOperation && path == QLatin1String("/vendor/pos/sales")) {
            dieLater("posting", 300);
        } else if (op == GetOperation && path == QLatin1String("/vendor/pos/sales") && !m_polled) {
            m_polled = true;
            step("polling");
        } else if (op == PostOperation && path.endsWith(QLatin1String("/sync")) && g_saleQueued) {
            dieLater("syncing", 300);
        }
        return QNetworkAccessManager::createRequest(op, request, data);
    }

private:
    bool m_polled = false;
};

QCoro::Task<std::shared_ptr<Store>> openMarked(std::string path) {
    std::unique_ptr<SqlStore> sql = co_await SqlStore::open(path);
    std::shared_ptr<Store> store = std::make_shared<MarkedStore>(std::move(sql));
    co_return store;
}

template <typename F>
bool waitFor(F condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T>* value, std::string* error, bool* done) {
    try {
        value->emplace(co_await std::move(task));
    } catch (const std::exception& ex) {
        *error = ex.what();
    }
    *done = true;
}

QCoro::Task<void> captureVoid(QCoro::Task<void> task, bool* done) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
    *done = true;
}

// Runs a task to its end on the event loop.
template <typename T>
void runBlocking(QCoro::Task<T> task, std::optional<T>* value, std::string* error) {
    bool done = false;
    auto driver = capture(std::move(task), value, error, &done);
    waitFor([&] { return done; }, 120000);
}

void runBlocking(QCoro::Task<void> task) {
    bool done = false;
    auto driver = captureVoid(std::move(task), &done);
    waitFor([&] { return done; }, 120000);
}

std::string stateText(const EngineState& s) {
    Json out;
    out["online"] = s.online;
    out["pending"] = s.pending;
    out["outcome"] = s.outcome;
    out["unsent"] = s.unsent;
    out["book"] = s.book ? Json(*s.book) : Json(nullptr);
    return out.dump();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::string db, mode, cartFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--db" && i + 1 < argc) {
            db = argv[++i];
        } else if (arg == "--cart" && i + 1 < argc) {
            cartFile = argv[++i];
        } else if (arg == "--die-at" && i + 1 < argc) {
            g_dieAt = argv[++i];
        } else {
            mode = arg;
        }
    }
    if (db.empty() || (mode != "charge-online" && mode != "charge-offline" && mode != "recover")) {
        std::fputs("usage: quelvo-charge-driver --db FILE (charge-online|charge-offline) --cart FILE "
                   "[--die-at POINT] | --db FILE recover\n",
                   stderr);
        return 2;
    }

    MarkedNetwork network;
    Engine engine([db] { return openMarked(db); }, &network);
    engine.start();
    if (!waitFor([&] { return engine.state().ready; }, 30000) || engine.state().storeError) {
        say("error " + engine.state().storeError.value_or("not ready"));
        return 1;
    }
    // Start-up ends with the first synchronisation, which finds the server.
    waitFor([&] { return engine.state().online && !engine.outbox().syncRunning(); }, 15000);

    if (mode == "recover") {
        // The pending charge settles by itself once online; a sale the server
        // still has as pending is asked about again, and the outbox is sent.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 60000) {
            if (!engine.state().pending.is_null()) {
                std::optional<Json> sale;
                std::string error;
                runBlocking(engine.charging().resolvePending(), &sale, &error);
            }
            if (engine.state().unsent > 0 && !engine.outbox().syncRunning())
                runBlocking(engine.outbox().syncNow());
            if (engine.state().pending.is_null() && engine.state().unsent == 0) break;
            waitFor([&] { return false; }, 300);
        }
        say("state " + stateText(engine.state()));
        return 0;
    }

    std::ifstream in(cartFile);
    std::stringstream text;
    text << in.rdbuf();
    const selling::Cart cart = Json::parse(text.str()).get<selling::Cart>();
    selling::PayEntry entry;
    entry.mode = "cash";
    const bool stamp = engine.state().fiscal && engine.state().fiscal->rules.value("stamp_duty", false);
    const selling::PaymentPlan plan = selling::paymentPlan(cart, entry, stamp);
    if (mode == "charge-offline") engine.patch([](EngineState& s) { s.online = false; });

    std::optional<selling::ChargeResult> result;
    std::string error;
    runBlocking(engine.charging().charge(cart, plan, std::nullopt, std::nullopt, std::nullopt),
                &result, &error);
    if (!result) {
        say("error " + error);
        return 0;
    }
    // An offline sale is sent by the synchronisation it started.
    waitFor([&] { return engine.state().unsent == 0 && !engine.outbox().syncRunning(); }, 15000);
    say("result " + Json(*result).dump());
    return 0;
}
