// Drives the outbox the way the till does, on a real SQLite store, so that a
// test can kill it at any moment and start it again:
//
//   quelvo-outbox-driver --db FILE --seed FILE --count N --sync-every K
//       writes the seed records (account, register, session, device book) when
//       the store has no device book yet, then records cash movements until the
//       outbox holds N events, synchronising after every K. It prints
//       "phase record" / "phase sync" before each step and
//       "recorded <sequence> <client id>" once an event is on disk.
//   quelvo-outbox-driver --db FILE --final
//       synchronises until nothing is unsent and prints "final " and a JSON
//       object with the book's last sequence and every event.

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "api/client.h"
#include "outbox/device_book.h"
#include "base/json.h"
#include "outbox/outbox.h"
#include "store/sql_store.h"

namespace {

// syncEvery is the divisor of a modulo in run, so it must stay at 1 or more; main sees to that.
// When final is set, count and syncEvery have no effect.
struct Options {
    std::string db;
    std::string seed;
    int count = 0;
    int syncEvery = 5;
    bool final = false;
};

// The flush matters because stdout is buffered when it goes to a pipe: a process killed just after
// a step would otherwise lose the lines that report it.
void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// A missing name or a value that is not a string gives an empty string. So does a JSON null as the
// object, which is what readJson returns for an absent key.
std::string text(const Json& object, const char* name) {
    auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The parameters are taken by value so that the coroutine frame owns them across suspensions. An
// absent key gives JSON null; malformed text throws.
QCoro::Task<Json> readJson(std::shared_ptr<Store> store, std::string key) {
    std::optional<std::string> raw = co_await store->get(key);
    Json value = raw ? Json::parse(*raw) : Json(nullptr);
    co_return value;
}

QCoro::Task<Json> callSync(api::Client* client, std::string deviceId, Json events) {
    Json answer = co_await client->syncDevice(std::move(deviceId), std::move(events));
    co_return answer;
}

QCoro::Task<outbox::SyncResult> syncOnce(std::shared_ptr<Store> store, api::Client* client) {
    // The lambda is no coroutine itself. It hands the client to callSync as an argument, so the
    // running call does not depend on the lambda's captures staying alive.
    outbox::SyncCall call = [client](std::string deviceId, Json events) {
        return callSync(client, std::move(deviceId), std::move(events));
    };
    outbox::SyncResult result =
        co_await outbox::sync(store, call, [] { return QDateTime::currentDateTimeUtc(); });
    co_return result;
}

// The result is the exit status. Errors not caught in here reach drive, which turns them into
// status 1.
QCoro::Task<int> run(Options options) {
    std::shared_ptr<Store> store = co_await SqlStore::open(options.db);

    // A stored device book marks the store as seeded. After a kill and restart the seed is
    // therefore not written again over records that have moved on.
    std::optional<std::string> storedBook = co_await store->get(keys::kDeviceBook);
    if (!options.seed.empty() && !storedBook) {
        QFile file(QString::fromStdString(options.seed));
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("seed file missing");
        const Json seed = Json::parse(file.readAll().toStdString());
        // Each value is kept as JSON text, the form readJson parses, and the records go to the
        // store in a single write.
        std::vector<KvRecord> batch;
        for (const auto& [key, value] : seed.items()) batch.push_back(KvRecord{key, value.dump()});
        co_await store->write(std::move(batch));
    }

    const Json config = co_await readJson(store, keys::kConfig);
    const Json auth = co_await readJson(store, keys::kAuth);
    const Json session = co_await readJson(store, keys::kSession);
    // The client holds a pointer to this manager, so the manager is declared first and thus
    // destroyed last.
    QNetworkAccessManager network;
    api::Settings settings;
    const std::string base = text(config, "backend_url");
    const std::string token = text(auth, "token");
    const std::string seller = text(auth, "seller_id");
    settings.backendUrl = [base] { return base; };
    settings.getToken = [token] { return std::optional<std::string>(token); };
    settings.getSellerId = [seller] { return std::optional<std::string>(seller); };
    settings.getOperatorToken = [] { return std::optional<std::string>(); };
    api::Client client(&network, settings);

    if (options.final) {
        // Stops early once nothing is waiting and gives up after five rounds, printing the events
        // either way. An exception from a sync is not caught here, so it ends the run without a
        // "final" line.
        for (int attempt = 0; attempt < 5; ++attempt) {
            outbox::SyncResult result = co_await syncOnce(store, &client);
            if (result.waiting == 0) break;
        }
        Json out{{"last_sequence", nullptr}, {"events", Json::array()}};
        if (std::optional<DeviceBook> book = co_await device_book::read(*store)) {
            out["last_sequence"] = book->last_sequence;
        }
        std::vector<outbox::OutboxEvent> events = co_await outbox::events(store);
        for (const outbox::OutboxEvent& event : events) {
            out["events"].push_back({{"sequence", event.sequence},
                                     {"client_id", event.client_id},
                                     {"status", event.status}});
        }
        say("final " + out.dump());
        co_return 0;
    }

    // Events already on disk count towards the target: with 7 stored and a count of 10, a
    // restarted run records 3 more.
    std::vector<outbox::OutboxEvent> existing = co_await outbox::events(store);
    int made = static_cast<int>(existing.size());
    while (made < options.count) {
        say("phase record");
        // Even numbers pay in and odd ones pay out. The number continues from the stored events,
        // so the reasons carry on after a restart.
        outbox::CashMovement movement{text(session, "id"), made % 2 ? "out" : "in", 1.5,
                                      "Prueba " + std::to_string(made), std::nullopt};
        outbox::OutboxEvent event =
            co_await outbox::recordCash(store, movement, QDateTime::currentDateTimeUtc());
        say("recorded " + std::to_string(event.sequence) + " " + event.client_id);
        ++made;
        // The total decides, not the events of this run: resuming at 7 with a sync every 5, the
        // next one follows the tenth event.
        if (made % options.syncEvery == 0) {
            say("phase sync");
            // A failed sync is reported and recording goes on, so the server may be down during a
            // test.
            try {
                outbox::SyncResult result = co_await syncOnce(store, &client);
                say("synced " + std::to_string(result.applied) + " " + std::to_string(result.waiting));
            } catch (const std::exception& error) {
                say(std::string("sync failed: ") + error.what());
            }
        }
    }
    say("done");
    co_return 0;
}

// Both paths must reach the exit call at the end, or app.exec in main would never return. The
// status pointer refers to a local of main, which stays alive while the event loop runs.
QCoro::Task<void> drive(Options options, int* status) {
    try {
        *status = co_await run(std::move(options));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quelvo-outbox-driver: %s\n", error.what());
        *status = 1;
    }
    QCoreApplication::exit(*status);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    Options options;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString arg = args[i];
        // Moves i on to the option's value. An option that comes last without one gets an empty
        // string, which toInt reads as 0.
        const auto next = [&] { return i + 1 < args.size() ? args[++i] : QString(); };
        if (arg == QLatin1String("--db")) options.db = next().toStdString();
        else if (arg == QLatin1String("--seed")) options.seed = next().toStdString();
        else if (arg == QLatin1String("--count")) options.count = next().toInt();
        else if (arg == QLatin1String("--sync-every")) options.syncEvery = std::max(1, next().toInt());
        else if (arg == QLatin1String("--final")) options.final = true;
    }
    if (options.db.empty()) {
        std::fprintf(stderr, "usage: quelvo-outbox-driver --db FILE [--seed FILE --count N --sync-every K | --final]\n");
        return 2;
    }
    int status = 0;
    std::optional<QCoro::Task<void>> task;
    // The work starts from inside the event loop because QCoreApplication::exit has no effect
    // before exec runs. The task is kept in main's scope so that it outlives this callback.
    QTimer::singleShot(0, &app, [&] { task.emplace(drive(options, &status)); });
    const int code = app.exec();
    return code != 0 ? code : status;
}
