// The engine's charge against the demo server: both roads, the pending online
// charge and its resolution, the fault switch standing in for lost answers,
// and what is printed, on a fake printer output and on the printer simulator.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QThread>

#include "app/host_ports.h"
#include "base/app_log.h"
#include "base/errors.h"
#include "charge_fixture.h"
#include "engine/engine.h"
#include "fake_store.h"
#include "outbox/outbox.h"
#include "run_task.h"
#include "selling/cart.h"
#include "selling/charge.h"
#include "selling/ticket.h"
#include "terminal/card_records.h"
#include "tool_process.h"

namespace {

using selling::Cart;
using selling::ChargeResult;
using selling::PaymentPlan;

// The printer output: keeps every job; fails the jobs it is told to.
struct FakePrinter {
    // Refused jobs are kept here too, so the size counts attempts to print rather than tickets
    // that came out.
    std::vector<QByteArray> jobs;
    int failNext = 0;     // jobs to refuse before accepting again
    // Refuses each job until it is cleared again, whatever failNext holds.
    bool failAll = false;
};

// Takes the bytes by value, so the coroutine owns them for as long as it runs. A refusal leaves as
// an exception in the task and reaches whoever awaits it, as a network failure would.
QCoro::Task<void> fakePrint(FakePrinter* printer, QByteArray bytes) {
    // Recorded before the refusal is decided, so a test can tell a job that was tried and failed
    // from one that was not sent at all.
    printer->jobs.push_back(bytes);
    if (printer->failAll || printer->failNext > 0) {
        if (printer->failNext > 0) --printer->failNext;
        // The log check in the drawer test looks for the beginning of this text, so the two must
        // change together.
        throw std::runtime_error("La impresora 127.0.0.1:9100 no responde: refused");
    }
    // This makes the function a coroutine, so the throw above is stored in the task instead of
    // leaving the call directly.
    co_return;
}

// The engine's printers, all of them the fake printer above.
class FakePrinterPort : public selling::PrinterPort {
public:
    // The pointer is borrowed from the fixture. TearDown drops the engine first, so the engine
    // does not outlive the printer it writes to.
    explicit FakePrinterPort(FakePrinter* printer) : m_printer(printer) {}
    // The setting is ignored: whatever host or port the engine was given, the job lands in the
    // same fake.
    QCoro::Task<void> send(PrinterSetting, QByteArray bytes) override {
        return fakePrint(m_printer, std::move(bytes));
    }
    QCoro::Task<std::vector<std::string>> installedPrinters() override { return noPrinters(); }

private:
    static QCoro::Task<std::vector<std::string>> noPrinters() {
        co_return std::vector<std::string>{};
    }
    FakePrinter* m_printer;
};

// The address is a placeholder while the fake printer is in use; the simulator test replaces the
// port with a real one. The width of 48 is also what the test page is compared with.
PrinterSetting networkPrinter(bool drawer) {
    PrinterSetting setting;
    setting.kind = "network";
    setting.host = "127.0.0.1";
    setting.port = 9100;
    setting.width = 48;
    setting.drawer = drawer;
    return setting;
}

// Turns the way a call ends into text: the code of a CodeError, "other: " and the message for
// another standard exception, or "none" when it returns normally. A wrong ending then shows in the
// failed comparison instead of aborting the test.
std::string codeOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const CodeError& error) {
        return error.code();
    } catch (const std::exception& error) {
        return std::string("other: ") + error.what();
    }
    return "none";
}

// All tests of the suite share one demo server, so each starts by resetting it and registering a
// new till. Records that the engine should find at start-up go into the store first, then start()
// builds the engine on top of them.
class ChargeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_server = std::make_unique<test::ChargeDemoServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }
    static test::ChargeDemoServer& server() { return *s_server; }

    // Declared before the engine, which borrows it by pointer, so it is destroyed after the
    // engine.
    QNetworkAccessManager network;
    // Shared with the engine's opener, so a test can look at what was written while the engine
    // runs. Tests that loop over cases replace it to begin with an empty store.
    std::shared_ptr<test::FakeStore> store = std::make_shared<test::FakeStore>();
    std::unique_ptr<Engine> engine;
    test::TillRecords till;
    FakePrinter printer;

    // Also called by tests that need a new till between cases. The old fault rules go before
    // registration, since they would otherwise hit the registration calls, and the reset comes
    // before it because it would wipe the new records.
    void SetUp() override {
        server().reset();
        server().faults(Json{{"rules", Json::array()}});
        server().pendingReads(0);
        till = test::registerTill(server().baseUrl());
    }
    // The engine goes first, while the printer, the store and the network manager it uses still
    // exist. The rules are cleared because the server lives on into the next test.
    void TearDown() override {
        engine.reset();
        server().faults(Json{{"rules", Json::array()}});
    }

    // Builds the engine on the till's records and returns once it is ready, online and idle.
    // Without an argument there is no printer set up.
    Engine& start(const PrinterSetting& setting = PrinterSetting()) {
        for (const KvRecord& r : test::tillRecords(till, server().baseUrl(), setting)) {
            // Fills in missing keys and leaves those a test has already placed. A book stored with
            // last_number 41, for example, is kept instead of being replaced by the one from
            // registration.
            if (!store->data.count(r.key)) store->data[r.key] = *r.value;
        }
        // The opener holds its own share of the store, so replacing the fixture's pointer later
        // does not pull the store from under this engine.
        engine = std::make_unique<Engine>([s = store] { return test::openFake(s); }, &network);
        // A short wait between reads of a pending sale, so the cases that use up all the reads
        // stay quick.
        engine->charging().setSalePollWait(5);
        // Set before start(), so no job of this engine can go to another port.
        engine->printing().setPrinterPort(std::make_shared<FakePrinterPort>(&printer));
        engine->start();
        EXPECT_TRUE(test::waitUntil([this] { return engine->state().ready; }));
        // The first synchronisation runs by itself and finds the server.
        EXPECT_TRUE(test::waitUntil(
            [this] { return engine->state().online && !engine->outbox().syncRunning(); }));
        return *engine;
    }

    // The book as the till keeps it right after registering.
    DeviceBook registeredBook() const {
        // The remaining fields keep their defaults; tests change the series before handing the
        // book to putBook().
        DeviceBook book;
        book.device_id = till.device["id"].get<std::string>();
        book.register_id = test::kDemoRegister;
        book.series = till.device["series"].get<TicketSeries>();
        return book;
    }
    // Reads the stored text rather than the engine's state, so it shows what would survive a
    // restart. A missing book throws from at().
    DeviceBook storedBook() const {
        return Json::parse(store->data.at(keys::kDeviceBook)).get<DeviceBook>();
    }
    // Call it before start(), which leaves an existing book in place.
    void putBook(const DeviceBook& book) { store->data[keys::kDeviceBook] = Json(book).dump(); }
    int storedEvents() const {
        int n = 0;
        for (const auto& [key, value] : store->data) n += key.starts_with(keys::kEventPrefix) ? 1 : 0;
        return n;
    }

    // Changes the engine's state alone; the server stays reachable. A synchronisation can bring
    // the till back online, so tests call this again before each sale meant for the offline road.
    void goOffline() {
        engine->patch([](EngineState& s) { s.online = false; });
    }

    // Each pair is an index into the till's sellable articles and a quantity: {{0, 1}, {1, 3}}
    // gives one of the first and three of the second. The quantity is set on the last line of the
    // cart, which is taken to be the one just added.
    Cart cartOf(std::initializer_list<std::pair<size_t, int>> lines) const {
        Cart cart;
        for (const auto& [index, quantity] : lines) {
            cart = selling::addToCart(cart, till.items.at(index)).lines;
            cart = selling::setLineQuantity(cart, cart.back().key, quantity);
        }
        return cart;
    }
    // Mode is "cash" or "card" in these tests; the other fields of the entry keep their defaults.
    static PaymentPlan planFor(const Cart& cart, const std::string& mode = "cash") {
        selling::PayEntry entry;
        entry.mode = mode;
        return selling::paymentPlan(cart, entry, false);
    }

    // Runs the charge to its end and lets its exception through, which codeOf() relies on. The
    // empty last argument means the caller states no expected mode, so the "mode_changed" refusal
    // does not apply.
    ChargeResult charge(const Cart& cart, const PaymentPlan& plan,
                        std::optional<selling::Cents> bankCents = std::nullopt) {
        return test::runTask(
            engine->charging().charge(cart, plan, std::nullopt, bankCents, std::nullopt));
    }

    // Asks the server on each call, so a comparison sees its present records and not an earlier
    // copy.
    Json serverSales() { return server().state()["sales"]; }
    int serverSalesWithStatus(const std::string& status) {
        int n = 0;
        for (const Json& sale : serverSales()) n += sale["status"] == status ? 1 : 0;
        return n;
    }

    // Stores card money already taken but not yet used for a sale. The tests call it before
    // start(), so the engine finds it as a till would after a restart.
    void putPrepaid(selling::Cents cents) {
        const Json prepaid = terminal::toJson(terminal::CardRecord{cents, "eur", "2026-12-14T10:00:00.000Z"});
        store->data[terminal::kPrepaidKey] = prepaid.dump();
    }

    static std::unique_ptr<test::ChargeDemoServer> s_server;
};

std::unique_ptr<test::ChargeDemoServer> ChargeTest::s_server;

// ---- offline road ------------------------------------------------------------------

TEST_F(ChargeTest, OfflineTicketUpToTheSimplifiedLimitIsQueuedAndSentOneCentMoreIsRefused) {
    Engine& e = start();
    Cart cart = cartOf({{0, 1}});

    goOffline();
    // One cent over the limit of 3000.00. The price is changed on the cart line itself, so the
    // article keeps its own price.
    cart[0].unit_price = 3000.01;
    EXPECT_EQ(codeOf([&] { charge(cart, planFor(cart)); }), "over_simplified_max");
    // The refusal must leave no trace: an event or a used sequence number would give a gap or a
    // ticket without a sale.
    EXPECT_EQ(storedEvents(), 0);
    EXPECT_EQ(storedBook().last_sequence, 0);
    EXPECT_FALSE(e.state().charging);

    // Exactly the limit, which is still allowed. The same cart is used, so the cent is the sole
    // difference between the two attempts.
    cart[0].unit_price = 3000.00;
    const ChargeResult result = charge(cart, planFor(cart));
    EXPECT_TRUE(result.offline);
    // The server has not made the sale yet, so there is no id to give.
    EXPECT_FALSE(result.sale_id);
    EXPECT_TRUE(result.printed);  // no printer set up
    EXPECT_DOUBLE_EQ(result.amount_due, 3000.00);
    // The book and the event have to move together: sequence 1 in the book goes with the event
    // stored under key 1.
    const DeviceBook book = storedBook();
    EXPECT_EQ(book.last_sequence, 1);
    EXPECT_EQ(storedEvents(), 1);
    const Json event = Json::parse(store->data.at(outbox::eventKey(1)));
    EXPECT_EQ(event["type"], "sale");
    EXPECT_EQ(event["payload"]["number"], result.number);
    // The book is read after the sale, so its series already points at the number just used and
    // must reproduce the ticket's text.
    EXPECT_EQ(event["payload"]["number"], selling::ticketNumberText(book.series, *book.series.last_year,
                                                                    book.series.last_number));
    EXPECT_EQ(event["payload"]["amount_due"], 3000);
    EXPECT_FALSE(e.state().charging);

    // The synchronisation started by the sale delivers it to the server once.
    ASSERT_TRUE(
        test::waitUntil([&] { return e.state().unsent == 0 && !e.outbox().syncRunning(); }));
    // Counts applied events as well as completed sales, because an event sent twice could show up
    // in either place.
    int applied = 0;
    const Json events = server().state()["events"];
    for (const Json& ev : events) applied += ev["status"] == "applied" ? 1 : 0;
    EXPECT_EQ(applied, 1) << events.dump();
    EXPECT_EQ(serverSalesWithStatus("completed"), 1);
}

TEST_F(ChargeTest, FirstOfflineSaleOfANewYearStartsAYearlySeriesAtOne) {
    DeviceBook book = registeredBook();
    // A yearly series that stopped at 41 on the last day of 2026. Carrying on would give 42; the
    // new year must give 1 instead.
    book.series.reset_yearly = true;
    book.series.last_number = 41;
    book.series.last_year = 2026;
    book.series.last_issue_date = "2026-12-31";
    putBook(book);
    Engine& e = start();
    // 23:30 UTC on 31 December is already 1 January in Madrid.
    e.setClock([] { return QDateTime(QDate(2026, 12, 31), QTime(23, 30), QTimeZone::utc()); });
    const Cart cart = cartOf({{0, 2}});

    goOffline();
    const ChargeResult first = charge(cart, planFor(cart));
    // The first sale starts a synchronisation that may have put the till back online, and the
    // second must take the offline road too.
    goOffline();
    const ChargeResult second = charge(cart, planFor(cart));
    EXPECT_EQ(first.number, book.series.code + "2027-00001");
    // The first sale moved last_year to 2027, so this one continues the count: 1 becomes 2 rather
    // than starting over.
    EXPECT_EQ(second.number, book.series.code + "2027-00002");
    const Json event = Json::parse(store->data.at(outbox::eventKey(1)));
    EXPECT_EQ(event["payload"]["issue_date"], "2027-01-01");
    EXPECT_EQ(storedBook().series.last_year, 2027);
}

TEST_F(ChargeTest, AClockBeforeTheLastTicketsDayRefusesToSellOffline) {
    DeviceBook book = registeredBook();
    // The last ticket was number 7 on 15 December. The clock is first set one day before that,
    // then to that same day, which is allowed.
    book.series.last_number = 7;
    book.series.last_year = 2026;
    book.series.last_issue_date = "2026-12-15";
    putBook(book);
    Engine& e = start();
    e.setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(12, 0), QTimeZone::utc()); });
    const Cart cart = cartOf({{1, 1}});
    goOffline();
    EXPECT_THROW(charge(cart, planFor(cart)), SeriesDateError);
    // The whole book is compared, so a refusal that had already moved the number, the year or the
    // date would be caught.
    EXPECT_EQ(storedBook(), book);
    EXPECT_EQ(storedEvents(), 0);

    // Corrected, the same sale goes through with the next number.
    e.setClock([] { return QDateTime(QDate(2026, 12, 15), QTime(12, 0), QTimeZone::utc()); });
    goOffline();
    // The refused attempt used no number, so 7 is followed by 8.
    EXPECT_EQ(charge(cart, planFor(cart)).number,
              selling::ticketNumberText(book.series, 2026, 8));
}

// ---- online road -------------------------------------------------------------------

TEST_F(ChargeTest, SaleStillPendingIsReadUpToFifteenTimes) {
    struct Case {
        int pendingReads;  // reads by key before the server completes the sale
        bool sold;
    };
    // Four reads is an ordinary wait, fifteen is the last that still succeeds, and sixteen needs
    // one read more than the till makes.
    for (const Case c : {Case{4, true}, Case{15, true}, Case{16, false}}) {
        SCOPED_TRACE(c.pendingReads);
        // An engine left from the previous case means a new till is needed. The store is replaced
        // as well, since start() would keep the old till's records and the reset server no longer
        // knows them.
        if (engine) {
            engine.reset();
            store = std::make_shared<test::FakeStore>();
            SetUp();
        }
        Engine& e = start();
        server().pendingReads(c.pendingReads);
        const Cart cart = cartOf({{0, 1}, {1, 3}});
        if (c.sold) {
            const ChargeResult result = charge(cart, planFor(cart));
            EXPECT_FALSE(result.offline);
            EXPECT_FALSE(result.number.empty());
            ASSERT_TRUE(result.sale_id);
            EXPECT_DOUBLE_EQ(result.amount_due, planFor(cart).amounts->amount_due);
            EXPECT_TRUE(e.state().pending.is_null());
            EXPECT_FALSE(store->data.count(keys::kPendingCharge));
            EXPECT_EQ(serverSalesWithStatus("completed"), 1);
        } else {
            // Running out of reads says nothing about whether the sale happened, so the charge
            // ends as uncertain and keeps its record instead of being dropped.
            EXPECT_EQ(codeOf([&] { charge(cart, planFor(cart)); }), "uncertain");
            ASSERT_TRUE(store->data.count(keys::kPendingCharge));
            const Json pending = Json::parse(store->data.at(keys::kPendingCharge));
            // The state on screen and the stored record must match, so a restart would show the
            // same pending charge.
            EXPECT_EQ(e.state().pending, pending);
            EXPECT_EQ(pending["lines"], Json(cart));
            // Nothing else can be charged until it is settled.
            EXPECT_EQ(codeOf([&] { charge(cart, planFor(cart)); }), "uncertain");
            // The flag is released even though the charge is unresolved; what blocks the next sale
            // is the pending record.
            EXPECT_FALSE(e.state().charging);
        }
    }
}

TEST_F(ChargeTest, ASaleTheServerNeverReceivedIsCancelledWhenTheConnectionReturns) {
    putPrepaid(500);
    Engine& e = start();
    const Cart cart = cartOf({{0, 1}});
    PaymentPlan plan = planFor(cart, "card");

    // The server stops taking connections; the kept-alive one goes too.
    server().call("POST", "/__admin/faults", Json{{"rules", Json::array()}, {"refuse_seconds", 2}});
    network.clearConnectionCache();
    // The 500 cents are the prepaid card money stored above. With no answer the till cannot know
    // whether they were used, so they stay with the pending charge.
    EXPECT_EQ(codeOf([&] { charge(cart, plan, 500); }), "uncertain");
    EXPECT_FALSE(e.state().online);
    EXPECT_FALSE(store->data.count(terminal::kPrepaidKey));  // taken by the pending charge
    EXPECT_TRUE(e.state().prepaid.is_null());

    // Outlasts the two seconds of refusal. It blocks this thread, so the engine does nothing in
    // the meantime.
    QThread::msleep(2200);
    test::runTask(e.outbox().syncNow());  // the connection is back: the resolution starts by itself
    // The resolution is a separate run that syncNow() does not wait for, so the outcome is polled
    // for.
    ASSERT_TRUE(test::waitUntil([&] { return !e.state().outcome.is_null(); }));
    EXPECT_EQ(e.state().outcome["type"], "not_sold");
    EXPECT_EQ(e.state().outcome["lines"], Json(cart));
    EXPECT_TRUE(e.state().pending.is_null());
    EXPECT_FALSE(store->data.count(keys::kPendingCharge));
    // The card money comes back for the next attempt.
    const Json prepaid = Json::parse(store->data.at(terminal::kPrepaidKey));
    EXPECT_EQ(prepaid["cents"], 500);
    EXPECT_EQ(prepaid["currency"], "eur");
    EXPECT_EQ(e.state().prepaid, prepaid);

    // The key is spent: the same request arriving late creates nothing.
    const Json sales = serverSales();
    // Resolving leaves one cancelled sale on the server under this key, which is what blocks a
    // late request.
    ASSERT_EQ(sales.size(), 1u);
    EXPECT_EQ(sales[0]["status"], "cancelled");
    EXPECT_EQ(serverSalesWithStatus("completed"), 0);
    // The outcome stays in the state until it is cleared explicitly.
    e.charging().clearOutcome();
    EXPECT_TRUE(e.state().outcome.is_null());
}

TEST_F(ChargeTest, ASaleCompletedWhoseAnswerWasDroppedResolvesAsSoldAndIsPrintedOnce) {
    Engine& e = start(networkPrinter(false));
    const Cart cart = cartOf({{1, 2}});
    // The server makes the sale and hangs up without answering, also when the
    // request is sent again on a new connection.
    server().faults(Json{{"rules", Json::array({Json{{"method", "POST"},
                                                     {"path", "/vendor/pos/sales"},
                                                     {"drop", true}}})}});
    EXPECT_EQ(codeOf([&] { charge(cart, planFor(cart)); }), "uncertain");
    // Nothing is printed while the sale is uncertain; the ticket comes with the resolution.
    EXPECT_TRUE(printer.jobs.empty());
    // The request was answered by a dropped connection and may have been repeated, yet the server
    // holds a single sale because the key is the same.
    EXPECT_EQ(serverSalesWithStatus("completed"), 1);
    server().faults(Json{{"rules", Json::array()}});

    // With the rule gone, the synchronisation gets through and sets off the resolution, which
    // finds the sale under its key.
    test::runTask(e.outbox().syncNow());
    ASSERT_TRUE(test::waitUntil([&] { return !e.state().outcome.is_null(); }));
    EXPECT_EQ(e.state().outcome["type"], "sold");
    const Json result = e.state().outcome["result"];
    EXPECT_EQ(result["offline"], false);
    EXPECT_EQ(result["printed"], true);
    EXPECT_EQ(result["sale_id"], serverSales()[0]["id"]);
    EXPECT_FALSE(store->data.count(keys::kPendingCharge));

    // Asking again finds nothing to settle and prints nothing more.
    EXPECT_TRUE(test::runTask(e.charging().resolvePending()).is_null());
    // This one job was printed by the resolution, so the second call added none.
    EXPECT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(serverSales().size(), 1u);
}

TEST_F(ChargeTest, ConcurrentResolutionsShareOneRun) {
    Engine& e = start();
    const Cart cart = cartOf({{0, 1}});
    server().faults(Json{{"rules", Json::array({Json{{"method", "POST"},
                                                     {"path", "/vendor/pos/sales"},
                                                     {"status", 503},
                                                     {"times", 1}}})}});
    // A 503 leaves the charge uncertain, unlike a 422, which counts as a definite refusal. The
    // rule applies once, so later posts are not affected.
    EXPECT_EQ(codeOf([&] { charge(cart, planFor(cart)); }), "uncertain");
    // The first read by key answers late, so the second call arrives mid-run;
    // a second read would be refused.
    server().faults(Json{{"rules", Json::array({Json{{"method", "GET"},
                                                     {"path", "/vendor/pos/sales"},
                                                     {"delay_ms", 300},
                                                     {"times", 1}},
                                                Json{{"method", "GET"},
                                                     {"path", "/vendor/pos/sales"},
                                                     {"status", 503}}})}});
    // Both tasks are created before either is waited for. A task starts running when it is called,
    // so the first is already waiting for its read when the second is asked for.
    auto first = e.charging().resolvePending();
    auto second = e.charging().resolvePending();
    const Json a = test::runTask(std::move(first));
    const Json b = test::runTask(std::move(second));
    // The 503 was given in place of making the sale, so the server has nothing under the key and
    // the resolution cancels it.
    EXPECT_EQ(a["status"], "cancelled");
    EXPECT_EQ(a, b);
    EXPECT_EQ(e.state().outcome["type"], "not_sold");
}

TEST_F(ChargeTest, ASaleEndingFailedOrCancelledAfterItsReadsFailsWithTheServersTextAndGivesTheCardMoneyBack) {
    struct Case {
        const char* status;
        const char* text;  // the server's error for the sale
        // Ends the sale on the server while the till reads it.
        std::function<void(Engine&, const Json& pending)> end;
    };
    const Case cases[] = {
        // The server gives up on the sale itself once the reads run out.
        {"failed", "El banco no ha confirmado la venta", [](Engine&, const Json&) {}},
        // Someone stops the sale between two reads.
        {"cancelled", "Venta cancelada",
         [](Engine& e, const Json& pending) {
             // Uses the session and key from the stored pending record, so it stops exactly the
             // sale the running charge is reading.
             test::runTask(e.api().cancelSale(pending["session_id"].get<std::string>(),
                                              pending["key"].get<std::string>()));
         }},
    };
    // Stored once for both cases: the first must give the 700 back, or the second would start
    // without them.
    putPrepaid(700);
    Engine& e = start();
    // Reads slow enough for the sale to be stopped on the server between two.
    e.charging().setSalePollWait(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const bool byServer = std::string(c.status) == "failed";
        // With 5 reads the server's own failure arrives within the till's fifteen. With 1000 the
        // sale cannot complete by itself, so only the cancellation ends it.
        server().call("POST", "/__admin/config",
                      Json{{"pending_reads", byServer ? 5 : 1000},
                           {"pending_failure", byServer ? Json(c.text) : Json(nullptr)}});
        const Cart cart = cartOf({{0, 1}});
        // The task is kept and not waited for, so the charge is still under way while the test
        // acts on the server.
        auto running =
            e.charging().charge(cart, planFor(cart, "card"), std::nullopt, 700, std::nullopt);
        // Both sides are needed before ending the sale: the stored record supplies the key, and
        // the server must already hold the sale as pending for this to be a stop in mid-charge.
        ASSERT_TRUE(test::waitUntil([&] {
            return store->data.count(keys::kPendingCharge) > 0 &&
                   serverSalesWithStatus("pending") == 1;
        }));
        EXPECT_FALSE(store->data.count(terminal::kPrepaidKey)) << "taken by the pending charge";
        c.end(e, Json::parse(store->data.at(keys::kPendingCharge)));

        // Here the server's text itself is the error's code, so it is compared as it stands.
        EXPECT_EQ(codeOf([&] { test::runTask(std::move(running)); }), c.text);
        // The server is not reset between the cases, but each ends in a different status, so each
        // count is still one.
        EXPECT_EQ(serverSalesWithStatus(c.status), 1);
        EXPECT_EQ(serverSalesWithStatus("completed"), 0);
        EXPECT_FALSE(store->data.count(keys::kPendingCharge));
        EXPECT_TRUE(e.state().pending.is_null());
        ASSERT_TRUE(store->data.count(terminal::kPrepaidKey));
        const Json prepaid = Json::parse(store->data.at(terminal::kPrepaidKey));
        EXPECT_EQ(prepaid["cents"], 700);
        EXPECT_EQ(e.state().prepaid, prepaid);
        EXPECT_FALSE(e.state().charging);
    }
}

TEST_F(ChargeTest, PinAgainOnlineAndATrackedUnitOfflineRefuseWithNothingWritten) {
    struct Case {
        const char* code;
        bool offline;
        std::function<void(Engine&, Cart&)> prepare;
    };
    const Case cases[] = {
        // The person at the till is past the end of their turn.
        {"pin_again", false,
         [](Engine& e, Cart&) {
             const OperatorRecord expired{"m-late", "Javier",  10,
                                          false,    "op-late", "2000-01-01T00:00:00Z"};
             e.patch([&](EngineState& s) { s.operator_ = expired; });
         }},
        // A unit with its own serial number is sold only against the server.
        {"tracked_offline", true, [](Engine&, Cart& cart) { cart[0].item["tracked"] = true; }},
    };
    putPrepaid(900);
    Engine& e = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // A new cart for each case, because prepare may alter its lines.
        Cart cart = cartOf({{0, 1}});
        // Runs after start(), since it patches the running engine. The expired operator of the
        // first case stays in the state for the second, which still has to be refused as
        // "tracked_offline".
        c.prepare(e, cart);
        if (c.offline) goOffline();
        EXPECT_EQ(codeOf([&] { charge(cart, planFor(cart, "card"), 900); }), c.code);
        EXPECT_FALSE(e.state().charging);
        // Checks what either road would have written: the pending record online, the event and the
        // sequence number offline.
        EXPECT_FALSE(store->data.count(keys::kPendingCharge));
        EXPECT_EQ(storedEvents(), 0);
        EXPECT_EQ(storedBook().last_sequence, 0);
        EXPECT_EQ(serverSales().size(), 0u);
        EXPECT_TRUE(store->data.count(terminal::kPrepaidKey)) << "the card money stays available";
    }
}

TEST_F(ChargeTest, AServerRefusalBelow500GivesTheCardMoneyBackAsPrepaid) {
    putPrepaid(1250);
    Engine& e = start();
    const Cart cart = cartOf({{0, 1}});
    server().faults(Json{{"rules", Json::array({Json{{"method", "POST"},
                                                     {"path", "/vendor/pos/sales"},
                                                     {"status", 422},
                                                     {"times", 1}}})}});
    // codeOf() would lose the HTTP status, so this refusal is caught by its own type.
    try {
        charge(cart, planFor(cart, "card"), 1250);
        FAIL() << "the refusal was not passed on";
    } catch (const ApiError& error) {
        EXPECT_EQ(error.status(), 422);
    }
    // A status below 500 is a definite no, so there is nothing to resolve and the next sale is not
    // blocked.
    EXPECT_FALSE(store->data.count(keys::kPendingCharge));
    EXPECT_TRUE(e.state().pending.is_null());
    const Json prepaid = Json::parse(store->data.at(terminal::kPrepaidKey));
    EXPECT_EQ(prepaid["cents"], 1250);
    EXPECT_EQ(prepaid["currency"], "eur");
    EXPECT_EQ(e.state().prepaid, prepaid);
    EXPECT_EQ(serverSales().size(), 0u);

    // The next attempt goes through and uses the prepaid money up.
    const ChargeResult result = charge(cart, planFor(cart, "card"), 1250);
    EXPECT_TRUE(result.sale_id);
    EXPECT_FALSE(store->data.count(terminal::kPrepaidKey));
    EXPECT_TRUE(e.state().prepaid.is_null());
}

TEST_F(ChargeTest, ChargeRefusalsComeBeforeAnythingIsWritten) {
    Engine& e = start();
    const Cart cart = cartOf({{0, 1}});
    struct Case {
        const char* code;
        std::function<void(EngineState&)> set;
        // The mode the caller believed in when it checked. False against an engine that is online
        // gives "mode_changed"; empty makes no claim.
        std::optional<bool> onlineAtCheck;
    };
    const Case cases[] = {
        {"mode_changed", [](EngineState&) {}, false},
        {"tpe_attempt", [](EngineState& s) { s.attempt = Json{{"cents", 100}}; }, std::nullopt},
        {"not_ready", [](EngineState& s) { s.session = nullptr; }, std::nullopt},
        {"uncertain", [](EngineState& s) { s.pending = Json{{"key", "k"}}; }, std::nullopt},
    };
    // A copy, taken so that each case can be undone: a leftover attempt or pending charge would
    // refuse the following cases with the wrong code.
    const EngineState before = e.state();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Patches the state alone, so the refusals are decided from what the engine holds in
        // memory.
        e.patch(c.set);
        EXPECT_EQ(codeOf([&] {
                      test::runTask(e.charging().charge(cart, planFor(cart), std::nullopt,
                                                        std::nullopt, c.onlineAtCheck));
                  }),
                  c.code);
        // Puts back the three fields that the cases change.
        e.patch([&](EngineState& s) {
            s.attempt = before.attempt;
            s.session = before.session;
            s.pending = before.pending;
        });
    }
    // A second press while a charge runs.
    server().pendingReads(2);
    auto running =
        e.charging().charge(cart, planFor(cart), std::nullopt, std::nullopt, std::nullopt);
    // Already set when the call returns, before anything is waited for, so there is no moment in
    // which a second press could slip in.
    EXPECT_TRUE(e.state().charging);
    EXPECT_EQ(codeOf([&] {
                  test::runTask(e.charging().charge(cart, planFor(cart), std::nullopt, std::nullopt,
                                                    std::nullopt));
              }),
              "charging");
    // The refused second press must not disturb the first charge, which finishes and clears the
    // flag.
    EXPECT_TRUE(test::runTask(std::move(running)).sale_id);
    EXPECT_FALSE(e.state().charging);
    EXPECT_FALSE(store->data.count(keys::kPendingCharge));
    // One sale for all the attempts in this test: none of the refused ones reached the server.
    EXPECT_EQ(serverSales().size(), 1u);
}

// ---- printing ----------------------------------------------------------------------

TEST_F(ChargeTest, APrinterFailureNeverUndoesASale) {
    for (const bool online : {true, false}) {
        SCOPED_TRACE(online ? "online" : "offline");
        if (engine) {
            engine.reset();
            store = std::make_shared<test::FakeStore>();
            // Clears the jobs and the failure switch of the previous case. The engine is already
            // gone, so nothing is using the printer.
            printer = FakePrinter();
            SetUp();
        }
        start(networkPrinter(false));
        printer.failAll = true;
        const Cart cart = cartOf({{0, 1}});
        if (!online) goOffline();
        // The charge returns normally with printed set to false; an exception here would look like
        // a failed sale.
        const ChargeResult result = charge(cart, planFor(cart));
        EXPECT_FALSE(result.printed);
        // One attempt and no repeat. With the drawer turned off there is no pulse to send after
        // the failed ticket.
        EXPECT_EQ(printer.jobs.size(), 1u);
        if (online) {
            EXPECT_EQ(serverSalesWithStatus("completed"), 1);
            EXPECT_FALSE(store->data.count(keys::kPendingCharge));
        } else {
            // Offline, the sale is its event and its sequence number, so these are what must
            // survive the printer's failure.
            EXPECT_EQ(storedEvents(), 1);
            EXPECT_EQ(storedBook().last_sequence, 1);
        }
    }
}

TEST_F(ChargeTest, TheDrawerGoesInFrontOfTheServersTicketOrAloneWhenTheTicketFails) {
    Engine& e = start(networkPrinter(true));
    // Built by the same function the program offers for the drawer, so the comparisons follow it
    // if the bytes change.
    const QByteArray pulse = selling::buildDrawerPulse();
    const Cart cart = cartOf({{0, 1}});

    const ChargeResult cash = charge(cart, planFor(cart, "cash"));
    ASSERT_EQ(printer.jobs.size(), 1u);
    EXPECT_TRUE(printer.jobs[0].startsWith(pulse));
    // The margin of 100 bytes shows that a ticket follows the pulse in the same job.
    EXPECT_GT(printer.jobs[0].size(), pulse.size() + 100);

    // A card sale does not open the drawer.
    printer.jobs.clear();
    charge(cart, planFor(cart, "card"));
    ASSERT_EQ(printer.jobs.size(), 1u);
    // The length is given because the sequence ends in a zero byte, which would be lost if the
    // text were measured as a C string.
    EXPECT_FALSE(printer.jobs[0].contains(QByteArray("\x1b\x70\x00", 3)));

    // The ticket does not print: the drawer still opens for the change, and
    // the program's log keeps the printer's words for support.
    printer.jobs.clear();
    // Refuses the ticket and accepts the job after it, which must be the drawer's.
    printer.failNext = 1;
    QTemporaryDir logFolder;
    app_log::open(logFolder.path());
    // The last argument asks for the drawer. The result tells about the ticket, so it is false
    // although the drawer pulse goes out.
    EXPECT_FALSE(test::runTask(e.printing().printSaleTicket(
        Json{{"id", *cash.sale_id}, {"payments", Json::array({{{"method", "cash"}}})}}, true)));
    // The path is taken while the log is open; the log is then closed before its contents are
    // read.
    QFile log(app_log::filePath());
    app_log::close();
    // The first job is the refused ticket, the second the pulse alone.
    ASSERT_EQ(printer.jobs.size(), 2u);
    EXPECT_EQ(printer.jobs[1], pulse);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("printSaleTicket failed: La impresora 127.0.0.1:9100 no responde"));

    // A reprint without the drawer.
    printer.jobs.clear();
    EXPECT_TRUE(test::runTask(e.printing().printSaleTicket(
        Json{{"id", *cash.sale_id}, {"payments", Json::array({{{"method", "cash"}}})}}, false)));
    ASSERT_EQ(printer.jobs.size(), 1u);
    EXPECT_FALSE(printer.jobs[0].startsWith(pulse));

    // The drawer on its own, and the test page.
    printer.jobs.clear();
    test::runTask(e.printing().openDrawer());
    test::runTask(e.printing().printTest());
    ASSERT_EQ(printer.jobs.size(), 2u);
    EXPECT_EQ(printer.jobs[0], pulse);
    // The width comes from networkPrinter() and the language from the demo server's "es" setup; a
    // change to either changes the page.
    EXPECT_EQ(printer.jobs[1], selling::buildTestTicket(48, QStringLiteral("es")));
}

TEST_F(ChargeTest, WithoutAPrinterNothingIsSentAndTheSaleCountsAsPrinted) {
    Engine& e = start();
    const Cart cart = cartOf({{0, 1}});
    // With no printer set up there is nothing that could fail, so the sale must not be reported as
    // unprinted.
    EXPECT_TRUE(charge(cart, planFor(cart)).printed);
    goOffline();
    const ChargeResult offline = charge(cart, planFor(cart));
    EXPECT_TRUE(offline.printed);
    test::runTask(e.printing().openDrawer());
    test::runTask(e.printing().printTest());
    // Covers both sales, the drawer and the test page: none of them may reach the port.
    EXPECT_TRUE(printer.jobs.empty());
    // The offline ticket is laid out all the same, for the screen.
    ASSERT_TRUE(e.printing().lastTicket());
    EXPECT_EQ(e.printing().lastTicket()->number, offline.number);
    // Lays hands on the ticket of the last offline sale, found by its number.
    const QByteArray shown = test::runTask(e.printing().ticketFor(offline)).bytes;
    EXPECT_TRUE(shown.startsWith(QByteArray("\x1b\x40\x1b\x74\x13", 5)));
    EXPECT_TRUE(shown.contains(QByteArray::fromStdString(offline.number)));
    // Another sale made here whose job is gone cannot be shown.
    selling::ChargeResult older = offline;
    older.number = "T-00001";
    EXPECT_THROW(test::runTask(e.printing().ticketFor(older)), CodeError);
}

TEST_F(ChargeTest, OfflineAndOnlineTicketsReachThePrinterSimulator) {
    // Declared before the simulator, so the folder is still there while the simulator is running.
    QTemporaryDir out;
    test::PrinterSim sim(out.path());
    PrinterSetting setting = networkPrinter(true);
    // The port the simulator listens on, put in before start() so that it reaches the stored
    // config.
    setting.port = sim.port();
    Engine& e = start(setting);
    // Replaces the fake set by start() with the program's own printers, so the bytes really travel
    // to the simulator.
    e.printing().setPrinterPort(std::make_shared<host::HostPrinters>());
    const Cart cart = cartOf({{0, 1}});

    const ChargeResult online = charge(cart, planFor(cart));
    EXPECT_TRUE(online.printed);
    goOffline();
    const ChargeResult offline = charge(cart, planFor(cart));
    EXPECT_TRUE(offline.printed);

    // Job numbers are padded to four digits, so job 1 is read from job-0001.txt. The simulator
    // writes its files on its own time, hence the wait. An unreadable file gives empty text, and
    // the check on the number then fails.
    const auto text = [&](int job) {
        const QString path = out.path() + QStringLiteral("/job-%1.txt").arg(job, 4, 10, QLatin1Char('0'));
        EXPECT_TRUE(test::waitUntil([&] { return QFile::exists(path); }));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return QString();
        return QString::fromUtf8(file.readAll());
    };
    EXPECT_TRUE(text(1).contains(QString::fromStdString(online.number)));
    EXPECT_TRUE(text(2).contains(QString::fromStdString(offline.number)));
    // The raw bytes of the second job, which is the offline ticket; the text version would not
    // show the drawer pulse.
    QFile bin(out.path() + "/job-0002.bin");
    ASSERT_TRUE(bin.open(QIODevice::ReadOnly));
    // A cash sale with the drawer turned on carries the pulse offline too. The length is given
    // because of the zero byte in the middle.
    EXPECT_TRUE(bin.readAll().contains(QByteArray("\x1b\x70\x00\x19\xfa", 5)));
}

}  // namespace
