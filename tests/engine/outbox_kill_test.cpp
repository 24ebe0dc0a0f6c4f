// The outbox survives being killed: a child process records cash movements
// and synchronises them on a real SQLite store while the test kills it at
// random moments, during a record or during a synchronisation, and starts it
// again. No sequence may be given twice, no event that was reported written
// may be lost, and once everything is sent the server holds each event once.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <map>
#include <random>
#include <set>

#include "demo_till.h"
#include "base/json.h"
#include "run_task.h"
#include "tool_process.h"

namespace {

struct Round {
    QString phase;  // "record" or "sync": where the kill aims
    int nth = 1;    // at the nth time the child enters that phase
    int delayMs = 0;
};

// Runs the driver until it ends or the kill point of `round` comes, and gives
// every "recorded <sequence> <client id>" line it printed.
std::vector<std::pair<long long, std::string>> runDriver(const QStringList& arguments, const Round* round,
                                                         bool* killed) {
    QProcess child;
    child.setProgram(test::binDir() + "/quelvo-outbox-driver");
    child.setArguments(arguments);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start();
    EXPECT_TRUE(child.waitForStarted(10000));
    std::vector<std::pair<long long, std::string>> recorded;
    QByteArray pending;
    int seen = 0;
    *killed = false;
    auto readLines = [&] {
        pending += child.readAllStandardOutput();
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            const QStringList parts = line.split(' ');
            if (parts.size() == 3 && parts[0] == "recorded") {
                recorded.emplace_back(parts[1].toLongLong(), parts[2].toStdString());
            }
            if (round && !*killed && line == "phase " + round->phase && ++seen == round->nth) {
                // Let the step run for a moment, then pull the plug.
                QThread::msleep(static_cast<unsigned long>(round->delayMs));
                child.kill();
                *killed = true;
            }
        }
    };
    QElapsedTimer clock;
    clock.start();
    while (child.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
        child.waitForReadyRead(20);
        readLines();
    }
    if (child.state() != QProcess::NotRunning) {
        ADD_FAILURE() << "the driver did not end";
        child.kill();
    }
    child.waitForFinished(10000);
    readLines();
    if (!*killed) {
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    }
    return recorded;
}

TEST(OutboxKill, KilledDuringRecordsAndSyncsNothingIsLostOrRepeated) {
    test::DemoServer server;
    test::DemoTill till = test::registerDemoTill(server, "duena@demo.quelvo.test", "Demo-duena-2026");
    const test::DemoAnswer opened = server.call("POST", "/vendor/pos/registers/reg_es_1/open",
                                                Json{{"opening_cash", 50}}, till.token, till.seller);
    ASSERT_EQ(opened.status, 201);
    QTemporaryDir dir;
    Json seed = Json::object();
    for (const auto& [key, value] : till.records) seed[key] = Json::parse(value);
    seed["app:session"] = opened.body["session"];
    QFile seedFile(dir.path() + "/seed.json");
    ASSERT_TRUE(seedFile.open(QIODevice::WriteOnly));
    seedFile.write(QByteArray::fromStdString(seed.dump()));
    seedFile.close();
    const QString db = dir.path() + "/quelvo-zereraz.db";

    const unsigned seedValue = std::random_device{}();
    SCOPED_TRACE("random seed " + std::to_string(seedValue));
    std::mt19937 random(seedValue);
    constexpr int kEvents = 200;
    const QStringList work{"--db", db, "--seed", seedFile.fileName(), "--count", QString::number(kEvents),
                           "--sync-every", "6"};

    std::map<long long, std::string> confirmed;  // sequence → client id, as reported written
    int kills = 0;
    std::map<QString, int> killsByPhase;
    for (int roundIndex = 0; roundIndex < 16; ++roundIndex) {
        Round round;
        round.phase = random() % 2 ? "sync" : "record";
        round.nth = 1 + static_cast<int>(random() % 3);
        round.delayMs = static_cast<int>(random() % 25);
        SCOPED_TRACE(round.phase.toStdString() + " #" + std::to_string(round.nth) + " +" +
                     std::to_string(round.delayMs) + " ms");
        bool killed = false;
        for (const auto& [sequence, clientId] : runDriver(work, &round, &killed)) {
            auto [it, fresh] = confirmed.emplace(sequence, clientId);
            EXPECT_TRUE(fresh || it->second == clientId) << "sequence " << sequence << " given twice";
        }
        kills += killed ? 1 : 0;
        killsByPhase[round.phase] += killed ? 1 : 0;
    }
    EXPECT_GT(kills, 0) << "the child was never caught";
    RecordProperty("kills_during_record", killsByPhase["record"]);
    RecordProperty("kills_during_sync", killsByPhase["sync"]);

    // Run to the end, then send everything.
    bool killed = false;
    for (const auto& [sequence, clientId] : runDriver(work, nullptr, &killed)) {
        auto [it, fresh] = confirmed.emplace(sequence, clientId);
        EXPECT_TRUE(fresh || it->second == clientId) << "sequence " << sequence << " given twice";
    }
    QProcess final;
    final.start(test::binDir() + "/quelvo-outbox-driver", {"--db", db, "--final"});
    ASSERT_TRUE(final.waitForFinished(120000));
    const QByteArray output = final.readAllStandardOutput();
    const int at = output.indexOf("final ");
    ASSERT_GE(at, 0) << output.toStdString() << final.readAllStandardError().toStdString();
    const Json result = Json::parse(output.mid(at + 6).trimmed().toStdString());

    // Locally: sequences 1 … last_sequence, each once, every reported one kept.
    const Json& events = result["events"];
    ASSERT_EQ(events.size(), static_cast<size_t>(kEvents));
    EXPECT_EQ(result["last_sequence"], kEvents);
    std::map<long long, std::string> local;
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i]["sequence"], static_cast<long long>(i + 1)) << "no gap, no repeat";
        EXPECT_EQ(events[i]["status"], "applied");
        local[events[i]["sequence"].get<long long>()] = events[i]["client_id"].get<std::string>();
    }
    for (const auto& [sequence, clientId] : confirmed) {
        ASSERT_TRUE(local.count(sequence)) << "event " << sequence << " was lost";
        EXPECT_EQ(local[sequence], clientId) << "event " << sequence << " was replaced";
    }

    // On the server: every event of the device exactly once.
    const Json dump = server.state();  // a local: the loops must not run over a destroyed value
    std::map<std::string, int> held;
    for (const Json& e : dump["events"]) {
        if (e.value("device_id", std::string()) == till.deviceId) ++held[e["client_id"].get<std::string>()];
    }
    EXPECT_EQ(held.size(), local.size());
    for (const auto& [sequence, clientId] : local) {
        EXPECT_EQ(held.count(clientId) ? held[clientId] : 0, 1) << "event " << sequence;
    }
    int movements = 0;
    for (const Json& m : dump["cash_movements"]) {
        movements += m.value("session_id", std::string()) == opened.body["session"].value("id", std::string()) ? 1 : 0;
    }
    EXPECT_EQ(movements, kEvents) << "each movement in the drawer once";
}

}  // namespace
