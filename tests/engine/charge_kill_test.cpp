// Reliability of a charge across a crash: a till process charges one sale and
// is killed (SIGKILL) at one step of the online or the offline road; a new
// process on the same database reconnects, settles the pending charge and
// sends the outbox. The server must then hold exactly one sale for a charge
// that happened and none for one that did not, and the device's outbox and
// ticket series must agree with the server's.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "charge_fixture.h"
#include "store/sql_store.h"
#include "run_task.h"
#include "selling/cart.h"
#include "tool_process.h"

namespace {

struct DriverRun {
    bool killed = false;
    QString output;
    Json last;  // the JSON of the last "result", "state" line
    QString lastKind;
};

DriverRun runDriver(const QStringList& args) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(test::binDir() + "/quelvo-charge-driver", args);
    EXPECT_TRUE(process.waitForStarted(10000));
    EXPECT_TRUE(process.waitForFinished(120000));
    DriverRun run;
    run.killed = process.exitStatus() == QProcess::CrashExit;
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    for (const QString& line : run.output.split('\n', Qt::SkipEmptyParts)) {
        const qsizetype space = line.indexOf(' ');
        const QString kind = line.left(space);
        if (kind == "result" || kind == "state") {
            run.lastKind = kind;
            run.last = Json::parse(line.mid(space + 1).toStdString(), nullptr, false);
        } else if (kind == "error") {
            run.lastKind = kind;
            run.last = line.mid(space + 1).toStdString();
        }
    }
    return run;
}

struct KillCase {
    const char* road;     // "online" or "offline"
    const char* dieAt;    // "" for a charge left to finish
    Json faults;          // the server's fault rules during the charge
    int pendingReads;     // reads by key before the server completes an online sale
    bool sold;            // the charge happened
    const char* outcome;  // what the restarted till shows: "", "sold", "not_sold"
};

class ChargeKillTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_server = std::make_unique<test::ChargeDemoServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }
    static std::unique_ptr<test::ChargeDemoServer> s_server;
};

std::unique_ptr<test::ChargeDemoServer> ChargeKillTest::s_server;

// Every matching request is answered 1.5 s late, after the work is done.
Json delayed(const char* method, const char* path) {
    return Json::array({Json{{"method", method}, {"path", path}, {"delay_ms", 1500}}});
}

TEST_F(ChargeKillTest, AChargeKilledAtAnyStepHappensExactlyOnceOrNotAtAll) {
    const KillCase cases[] = {
        {"online", "", Json::array(), 0, true, ""},
        {"online", "before-pending", Json::array(), 0, false, ""},
        {"online", "after-pending", Json::array(), 0, false, "not_sold"},
        {"online", "posting", delayed("POST", "/vendor/pos/sales"), 0, true, "sold"},
        {"online", "polling", Json::array(), 3, true, "sold"},
        {"online", "before-release", Json::array(), 0, true, "sold"},
        {"online", "after-release", Json::array(), 0, true, ""},
        {"offline", "", Json::array(), 0, true, ""},
        {"offline", "before-batch", Json::array(), 0, false, ""},
        {"offline", "after-batch", Json::array(), 0, true, ""},
        {"offline", "syncing", delayed("POST", "/vendor/pos/devices/*"), 0, true, ""},
    };
    test::ChargeDemoServer& server = *s_server;
    for (const KillCase& c : cases) {
        const std::string name = std::string(c.road) + " " + (*c.dieAt ? c.dieAt : "(no kill)");
        SCOPED_TRACE(name);
        server.reset();
        server.faults(Json{{"rules", Json::array()}});
        server.pendingReads(c.pendingReads);

        // A registered till on a database of its own.
        QTemporaryDir dir;
        const QString db = dir.path() + "/till.db";
        const test::TillRecords till = test::registerTill(server.baseUrl());
        {
            std::unique_ptr<SqlStore> sql = test::runTask(SqlStore::open(db.toStdString()));
            test::runTask(sql->write(test::tillRecords(till, server.baseUrl(), PrinterSetting())));
        }
        selling::Cart cart = selling::addToCart({}, till.items.at(0)).lines;
        cart = selling::addToCart(cart, till.items.at(1)).lines;
        const QString cartFile = dir.path() + "/cart.json";
        {
            QFile file(cartFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::fromStdString(Json(cart).dump()));
        }

        server.faults(Json{{"rules", c.faults}});
        QStringList args{"--db", db, QStringLiteral("charge-%1").arg(c.road), "--cart", cartFile};
        if (*c.dieAt) args << "--die-at" << c.dieAt;
        const DriverRun charged = runDriver(args);
        EXPECT_EQ(charged.killed, *c.dieAt != 0) << charged.output.toStdString();
        if (*c.dieAt) {
            EXPECT_TRUE(charged.output.contains(QStringLiteral("step %1").arg(c.dieAt)))
                << charged.output.toStdString();
        } else {
            EXPECT_EQ(charged.lastKind, "result") << charged.output.toStdString();
        }
        if (std::string(c.dieAt) == "posting") {
            // The request reached the server before the till died; let it finish.
            EXPECT_TRUE(test::waitUntil([&] { return server.state()["sales"].size() == 1; }, 5000));
        }
        server.faults(Json{{"rules", Json::array()}});

        const DriverRun recovered = runDriver({"--db", db, "recover"});
        ASSERT_EQ(recovered.lastKind, "state") << recovered.output.toStdString();
        const Json state = recovered.last;
        EXPECT_TRUE(state["pending"].is_null()) << state.dump();
        EXPECT_EQ(state["unsent"], 0);
        EXPECT_EQ(state["outcome"].is_null() ? "" : state["outcome"]["type"].get<std::string>(),
                  c.outcome);

        const Json server_ = server.state();
        int completed = 0;
        for (const Json& sale : server_["sales"]) completed += sale["status"] == "completed" ? 1 : 0;
        EXPECT_EQ(completed, c.sold ? 1 : 0) << server_["sales"].dump();

        // The outbox and the series agree with the server.
        const Json book = state["book"];
        const Json device = server_["devices"].back();
        const int offlineSales = std::string(c.road) == "offline" && c.sold ? 1 : 0;
        EXPECT_EQ(book["last_sequence"], offlineSales);
        EXPECT_EQ(device["last_sequence"], offlineSales);
        EXPECT_EQ(book["series"]["last_number"], device["series"]["last_number"]);
        int applied = 0;
        for (const Json& event : server_["events"]) applied += event["status"] == "applied" ? 1 : 0;
        EXPECT_EQ(applied, offlineSales);
        EXPECT_EQ(server_["events"].size(), static_cast<size_t>(offlineSales));

        int sales = static_cast<int>(server_["sales"].size());
        std::printf("%-8s %-15s killed=%d server sales=%d completed=%d applied events=%d "
                    "book sequence=%s outcome=%s pending left=%s\n",
                    c.road, *c.dieAt ? c.dieAt : "-", charged.killed ? 1 : 0, sales, completed,
                    applied, book["last_sequence"].dump().c_str(),
                    state["outcome"].is_null() ? "-" : state["outcome"]["type"].get<std::string>().c_str(),
                    state["pending"].is_null() ? "no" : "yes");
    }
}

}  // namespace
