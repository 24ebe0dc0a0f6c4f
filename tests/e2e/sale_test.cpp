// Whole sales through the till's widgets: the selling page in the till's frame,
// the pay dialog and the done view, against the demo server, the card terminal
// simulator on a pseudo-terminal and the printer simulator. Set
// QUELVO_SCREENSHOTS to a folder to keep pictures of the dialogs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "app/host_ports.h"
#include "catalog/catalog_index.h"
#include "demo_selling_till.h"
#include "demo_till.h"
#include "engine/account.h"
#include "engine/catalogue_service.h"
#include "engine/engine.h"
#include "fake_store.h"
#include "find_widget.h"
#include "host/system_host.h"
#include "i18n/i18n.h"
#include "run_task.h"
#include "screenshot.h"
#include "selling/money.h"
#include "tool_process.h"
#include "ui/frame/terminal_banner.h"
#include "ui/frame/till_frame.h"
#include "ui/kit/keypad.h"
#include "ui/kit/language.h"
#include "ui/kit/theme.h"
#include "ui/register/closed_till_screen.h"
#include "ui/selling/discount_dialog.h"
#include "ui/selling/done_view.h"
#include "ui/selling/pay_dialog.h"
#include "ui/selling/selling_page.h"
#include "ui/kit/ticket_paper.h"
#include "ui/selling/ticket_panel.h"
#include "ui/selling/ticket_preview.h"

namespace {

// One piece costs 87,80 € and the online promotions check lets it through, so the totals below
// follow from the count: two make 175,60 € and three make 263,40 €.
constexpr const char* kPlainItem = "inv_es_000001";
// While the server answers, a ticket with this article gets the promotions status Some and cannot
// be confirmed. Tests that must finish an online sale charge the plain article instead.
constexpr const char* kPromoItem = "inv_es_000005";

// GoogleTest builds a new fixture for each test, so server, store, engine and frame start fresh
// each time. A test usually goes through scan, pressCharge, confirm and waitDone in that order,
// then reads the cart, the engine state and the server's own record. The helpers work on the real
// widgets, found by object name, so renaming a widget breaks them.
class SaleThroughWidgets : public ::testing::Test {
protected:
    // The order matters: the server's address goes into the stored configuration before the engine
    // starts, and the engine is ready with its selling till open before the widgets are built on
    // it.
    SaleThroughWidgets() : store(std::make_shared<test::FakeStore>()) {
        baseUrl = QString::fromStdString(server.baseUrl());
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
            theme::apply(*app);
        ui::applyLanguage(QStringLiteral("es"));
        store->data["app:config"] = Json{{"backend_url", baseUrl.toStdString()}}.dump();
        // The opener captures its own shared pointer to the store, so the store lives as long as
        // the engine can still call it.
        engine = std::make_unique<Engine>([s = store] { return test::openFake(s); }, &network);
        engine->charging().setSalePollWait(20);
        engine->setTerminalPort(std::make_shared<host::HostTerminal>(system));
        engine->start();
        // The ASSERT macros return from the function, which GoogleTest does not support in a
        // constructor. With EXPECT a failed setup is recorded and the test body still runs.
        EXPECT_TRUE(test::waitUntil([this] { return engine->state().ready; }));
        test::runTask(test::openDemoSellingTill(engine.get()));

        frame = std::make_unique<TillFrame>(*engine);
        page = new SellingPage(*engine);
        // The frame takes ownership of both pages. The page pointer is kept only for lookups and
        // is valid as long as the frame exists.
        frame->setSellingPages(page, new ClosedTillScreen(*engine));
        frame->resize(1366, 800);
        frame->show();
        // The selling view is shown before a test begins because several checks depend on real
        // visibility and keyboard focus.
        EXPECT_TRUE(frame->showView(QStringLiteral("vender")));
        QCoreApplication::processEvents();
    }

    ~SaleThroughWidgets() override {
        // The widgets hold a reference to the engine, so they have to go first. The engine goes
        // next, while the network manager, the store and the system host it was given are still
        // alive as members.
        frame.reset();
        engine.reset();
    }

    // Walks the engine's local catalogue from the start and compares ids. ADD_FAILURE marks the
    // test as failed without leaving the function, so an empty object is still returned.
    Json item(const std::string& id) {
        const auto& index = *engine->state().catalog;
        for (std::size_t i = 0; i < index.size(); ++i) {
            Json found = index.item(i);
            if (found.value("inventory_item_id", std::string()) == id) return found;
        }
        ADD_FAILURE() << "no item " << id << " in the demo catalogue";
        return Json::object();
    }

    // Scans the article's barcode into the search box, as the scanner does.
    void scan(const std::string& id) {
        const Json article = item(id);
        test::child<QLineEdit>(*page, "search")
            ->setText(QString::fromStdString(article["ean"].get<std::string>()));
        // The barcode alone is only text in the box; the Return key submits it, just as a scanner
        // ends its input.
        QTest::keyClick(test::child<QLineEdit>(*page, "search"), Qt::Key_Return);
        // The lookup runs asynchronously. Returning earlier would let the caller read the cart
        // before the article is in it. The result of the wait is not checked here, so callers
        // assert on the cart themselves.
        test::waitUntil([this] { return !page->searching(); });
        QCoreApplication::processEvents();
    }

    // The page's pay dialog and done view while they are open: one that
    // closed has left its name behind.
    PayDialog* payDialog() const {
        // Null means that no dialog is open, and the tests wait for exactly that to know that
        // closing has finished.
        return page->findChild<PayDialog*>(QStringLiteral("payDialog"));
    }
    DoneView* doneView() const { return page->findChild<DoneView*>(QStringLiteral("doneView")); }

    // This is a reference to the panel's live cart, not a snapshot: it changes with the next scan
    // or setCart. Copy it when the earlier lines are still needed.
    const selling::Cart& cart() { return test::child<TicketPanel>(*page, "ticketPanel")->cart(); }
    double cartTotal() { return selling::saleTotals(cart()).total; }

    // The dialog is looked up right after the click, without waiting, so opening it has to be
    // synchronous and must not block in a modal loop. The function returns a value and cannot use
    // ASSERT, so the caller has to check the pointer.
    PayDialog* pressCharge() {
        QPushButton* charge = test::child<TicketPanel>(*page, "ticketPanel")->chargeButton();
        EXPECT_TRUE(charge->isEnabled());
        QTest::mouseClick(charge, Qt::LeftButton);
        PayDialog* dialog = payDialog();
        EXPECT_TRUE(dialog);
        return dialog;
    }

    // Clicks the on-screen keys one character at a time, so "200" is three clicks. Every character
    // needs a key of its own on the keypad, and the digits add to whatever has been typed before.
    static void type(Keypad* keypad, const QString& keys) {
        for (const QChar key : keys) QTest::mouseClick(keypad->key(QString(key)), Qt::LeftButton);
    }

    // Waits until the promotions check lets the sale be charged, then confirms.
    void confirm(PayDialog* dialog) {
        // ASSERT returns from this helper only. If the button never becomes enabled, the click is
        // skipped, the failure is recorded and the calling test goes on.
        ASSERT_TRUE(test::waitUntil(
            [dialog] { return test::child<QPushButton>(*dialog, "confirm")->isEnabled(); }));
        // The click only starts the charge. It runs on after this returns, so a caller must wait
        // for the done view or for a state change before checking the result.
        QTest::mouseClick(test::child<QPushButton>(*dialog, "confirm"), Qt::LeftButton);
    }

    // Returns null on a timeout, so callers assert on the result. The text streamed after the
    // macro is evaluated only on failure, when the dialog's error line tells why the sale did not
    // finish.
    DoneView* waitDone(int timeoutMs = 15000) {
        EXPECT_TRUE(test::waitUntil([this] { return doneView() != nullptr; }, timeoutMs))
            << "error in the pay dialog: "
            << (payDialog() ? test::shownText(*payDialog(), "error").toStdString() : "");
        return doneView();
    }

    // Asks the server itself what it recorded, through a separate network manager, so the answer
    // does not depend on what the till believes. It gives the last sale in the list, or a null
    // value if the reply is unusable or there are no sales.
    Json lastServerSale() {
        QNetworkAccessManager admin;
        QNetworkReply* reply =
            admin.get(QNetworkRequest(QUrl(baseUrl + QStringLiteral("/__admin/state"))));
        test::waitUntil([reply] { return reply->isFinished(); });
        // With the last argument false the parser throws nothing on bad input. It returns a
        // discarded value, which is not an object and so ends in the null return below.
        const Json state = Json::parse(reply->readAll().toStdString(), nullptr, false);
        reply->deleteLater();
        if (!state.is_object() || state["sales"].empty()) return Json();
        return state["sales"].back();
    }

    // Each rule names a method and a path together with what should go wrong there, such as a
    // delay or a dropped answer. Set the rules before the action they are meant to hit; the wait
    // and the status check make sure the server has accepted them.
    void setFaults(const Json& rules) {
        QNetworkAccessManager admin;
        QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/__admin/faults")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* reply =
            admin.post(request, QByteArray::fromStdString(Json{{"rules", rules}}.dump()));
        test::waitUntil([reply] { return reply->isFinished(); });
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        reply->deleteLater();
    }

    // The connection drops: the server can no longer be reached at all.
    void goOffline() {
        // Only the address changes. Printer and terminal settings survive, so printTo can be
        // called before this.
        saveConfig([this](Config& config) {
            config.backend_url = "http://127.0.0.1:" + std::to_string(unreachable.port());
        });
        // Answers to requests sent before the drop still land and say online.
        const bool settled = test::waitUntil([this] { return engine->callsInFlight() == 0; }, 30000);
        // Stops here if calls are still open, so the flag below is never set while a late answer
        // could turn it back. As in confirm, only this helper is left.
        ASSERT_TRUE(settled) << engine->callsInFlight();
        // Has to be the last step. It puts the till offline at once, without waiting for a call to
        // fail first.
        engine->patch([](EngineState& s) { s.online = false; });
    }

    // Tickets go to a network printer on `port` of this machine, 80 mm wide.
    void printTo(quint16 port, bool drawer) {
        engine->printing().setPrinterPort(std::make_shared<host::HostPrinters>());
        saveConfig([&](Config& config) {
            config.printer.kind = "network";
            config.printer.host = "127.0.0.1";
            config.printer.port = port;
            // The width counts characters, not millimetres: 48 columns, the number the ticket
            // preview reports back as its column count.
            config.printer.width = 48;
            config.printer.drawer = drawer;
        });
    }

    void saveConfig(const std::function<void(Config&)>& change) {
        // Works on a copy of the current configuration and saves the whole of it. Fields that the
        // change does not touch keep their values, so several calls in a row add up.
        Config config = engine->state().config;
        change(config);
        test::runTask(engine->saveConfig(config));
    }

    // Members are built in the order of declaration and destroyed in reverse. Being first, the
    // server is up before the constructor asks for its address and outlives everything that talks
    // to it.
    test::DemoServer server{QStringLiteral("es"), 40};
    // Where the server is once the connection drops: nothing answers there.
    const test::RefusingPort unreachable;
    QString baseUrl;
    // The engine receives the address of this object, so it has to be declared before the engine
    // and be destroyed after it.
    QNetworkAccessManager network;
    std::shared_ptr<test::FakeStore> store;
    // The terminal port given to the engine is built on this host, so it too must stand before the
    // engine.
    host::SystemHost system;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<TillFrame> frame;
    SellingPage* page = nullptr;  // owned by the frame
};

// Keeps the order of the payments, so comparing the result checks their number and sequence as
// well as the methods. A sale without payments gives an empty list, and a payment without a method
// gives an empty string.
std::vector<std::string> methodsOf(const Json& sale) {
    std::vector<std::string> methods;
    // value() returns a temporary array, which the range-based for keeps alive until the loop
    // ends.
    for (const Json& payment : sale.value("payments", Json::array()))
        methods.push_back(payment.value("method", std::string()));
    return methods;
}

// The plain path while online: 200 € against 175,60 € due leaves 24,40 € of change. That amount is
// checked in the dialog, in the done view's text and in the numeric result.
TEST_F(SaleThroughWidgets, CashWithChangeEmptiesTheCartAndShowsTheDoneView) {
    scan(kPlainItem);
    scan(kPlainItem);
    // Scanning the same article twice raises the quantity of one line; it does not add a second
    // line.
    ASSERT_EQ(cart().size(), 1u);
    ASSERT_DOUBLE_EQ(cartTotal(), 175.60) << "two at 87,80 €";
    PayDialog* dialog = pressCharge();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->mode(), "cash");
    // Nothing typed: the exact cash due, no change.
    EXPECT_EQ(test::shownText(*dialog, "change"), QStringLiteral("0,00 €"));
    // The first quick amount is the exact total. Its text carries direction marks that keep the
    // amount left to right, so the expected string needs the same wrapping.
    EXPECT_EQ(test::child<QPushButton>(*dialog, "quick0")->text(),
              ui::leftToRightRun(QStringLiteral("175,60 €")));

    type(test::child<Keypad>(*dialog, "tenderedKeypad"), QStringLiteral("200"));
    EXPECT_EQ(test::shownText(*dialog, "change"), QStringLiteral("24,40 €"));
    EXPECT_EQ(test::child<QPushButton>(*dialog, "confirm")->text(),
              i18n::t("pay.confirm", {{"amount", ui::leftToRightRun(QStringLiteral("175,60 €"))}}));
    test::screenshot(*dialog, "pay_dialog_cash_es");
    confirm(dialog);

    DoneView* done = waitDone();
    ASSERT_TRUE(done);
    // There is no wait here: once the done view is there, the dialog must already be closed and
    // the cart empty.
    EXPECT_FALSE(payDialog());
    EXPECT_TRUE(cart().empty());
    EXPECT_DOUBLE_EQ(done->result().change, 24.40);
    EXPECT_TRUE(
        test::shownText(*done, "change").contains(ui::leftToRightRun(QStringLiteral("24,40 €"))));
    EXPECT_TRUE(
        test::shownText(*done, "number").contains(QString::fromStdString(done->result().number)));
    EXPECT_TRUE(test::shownText(*done, "offlineBadge").isEmpty());
    EXPECT_TRUE(
        test::shownText(*done, "notPrinted").isEmpty());  // no printer set up: nothing to print
    // Focus rests on the button for the next customer, so the keyboard acts on it without a click.
    EXPECT_EQ(done->focusWidget(), done->nextButton());
    test::screenshot(*done, "done_view_es");

    // The widgets only show what the till thinks. The server's record shows that the sale was
    // completed with a single cash payment.
    const Json sale = lastServerSale();
    EXPECT_EQ(sale.value("status", std::string()), "completed");
    EXPECT_EQ(methodsOf(sale), std::vector<std::string>{"cash"});
    QTest::mouseClick(done->nextButton(), Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([this] { return doneView() == nullptr; }));
}

// The server hangs on the catalogue search for a minute, far longer than any
// wait here: a tap or a scan still adds the local article, once, and the till
// does not call itself offline for it.
TEST_F(SaleThroughWidgets, AHangingServerHoldsATapOrAScanOnlyBriefly) {
    // The path contains the id of the register opened in the setup, so the rule hits this till's
    // search and nothing else.
    const std::string search =
        "/vendor/pos/registers/" + engine->state().register_->id + "/catalog";
    setFaults(Json::array({Json{{"method", "GET"}, {"path", search}, {"delay_ms", 60000}}}));

    QPushButton* tile = test::child<QPushButton>(*page, "tile0");
    ASSERT_TRUE(tile->isEnabled());
    QTest::mouseClick(tile, Qt::LeftButton);
    // Read directly after the click, before the event loop can finish the lookup. Processing
    // events in between could let the tile return to rest and make this check fail.
    EXPECT_TRUE(tile->property("working").toBool()) << "the tile shows that it is at work";
    QTest::mouseClick(tile, Qt::LeftButton);  // the cashier taps again meanwhile
    // Both conditions are needed: the article could be in the cart while the search is still
    // winding down, and the tile's working mark is checked just below.
    ASSERT_TRUE(test::waitUntil([this] { return !cart().empty() && !page->searching(); }))
        << "the local article goes in long before the server answers";
    ASSERT_EQ(cart().size(), 1u);
    EXPECT_EQ(cart().front().quantity, 1) << "the second tap added nothing";
    EXPECT_FALSE(tile->property("working").toBool());

    const std::string tapped = cart().front().item.value("inventory_item_id", std::string());
    // The first tile may hold either article. Scanning the one that was tapped would only raise
    // its quantity and the cart would never reach two lines, so the other one is picked.
    const std::string scanned = tapped == kPlainItem ? kPromoItem : kPlainItem;
    scan(scanned);
    ASSERT_TRUE(test::waitUntil([this] { return cart().size() == 2u; }));
    EXPECT_EQ(cart().back().item.value("inventory_item_id", std::string()), scanned);
    EXPECT_TRUE(engine->state().online) << "the connection state is left to the next tracked call";
}

// Typing 1 on the card keypad splits 263,40 € into 1,00 € by card and 262,40 € in cash. The server
// must receive both parts as payments of one sale.
TEST_F(SaleThroughWidgets, MixedSendsTheCardPartAndTheRestInCash) {
    scan(kPlainItem);
    scan(kPlainItem);
    scan(kPlainItem);
    ASSERT_DOUBLE_EQ(cartTotal(), 263.40) << "three at 87,80 €";
    PayDialog* dialog = pressCharge();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(test::child<QPushButton>(*dialog, "mode_mixed"), Qt::LeftButton);
    ASSERT_EQ(dialog->mode(), "mixed");
    // More on the card than the total is refused before anything is sent.
    type(test::child<Keypad>(*dialog, "cardKeypad"), QStringLiteral("99999"));
    // The confirm button stays enabled with too large a card amount. The refusal comes on pressing
    // it, as an error line in a dialog that stays open.
    confirm(dialog);
    EXPECT_EQ(test::shownText(*dialog, "error"), i18n::t("pay.card_over_total"));
    // Without clearing, the next digit would be added behind the refused 99999.
    test::child<Keypad>(*dialog, "cardKeypad")->clear();
    type(test::child<Keypad>(*dialog, "cardKeypad"), QStringLiteral("1"));
    EXPECT_EQ(test::shownText(*dialog, "cashDue"), QStringLiteral("262,40 €"));
    confirm(dialog);

    ASSERT_TRUE(waitDone());
    const Json sale = lastServerSale();
    EXPECT_EQ(sale.value("status", std::string()), "completed");
    const auto methods = methodsOf(sale);
    // The order is part of the check: the card payment comes before the cash payment.
    EXPECT_EQ(methods, (std::vector<std::string>{"card", "cash"}));
    for (const Json& payment : sale["payments"]) {
        if (payment["method"] == "card") {
            EXPECT_DOUBLE_EQ(payment["amount"].get<double>(), 1.0);
        }
    }
}

TEST_F(SaleThroughWidgets, CardThroughTheTerminalSimulator) {
    test::ToolProcess sim(QStringLiteral("quelvo-terminal-sim"),
                          {QStringLiteral("--behaviour"), QStringLiteral("accept")},
                          QStringLiteral("terminal-sim ready on"));
    // The ready line reads "terminal-sim ready on" followed by the device path. Split at spaces
    // and counted from 0, the path is field 3. It differs between runs, so it has to be read
    // before the configuration is saved.
    const std::string path = sim.readyLine().section(QLatin1Char(' '), 3, 3).toStdString();
    saveConfig([&](Config& config) {
        config.tpe = Json{{"kind", "cable"}, {"port", path}, {"baud", 9600}, {"framing", "8N1"}, {"pos", 1}};
    });
    scan(kPlainItem);
    // Taken before charging, because a completed sale empties the cart. The terminal works in
    // whole cents, so 87,80 € becomes 8780.
    const selling::Cents cents = selling::toCents(cartTotal());
    PayDialog* dialog = pressCharge();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(test::child<QPushButton>(*dialog, "mode_card"), Qt::LeftButton);
    EXPECT_EQ(test::shownText(*dialog, "terminalLine"),
              i18n::t("tpe.will_send",
                      {{"amount", i18n::leftToRightRun(terminal::centsText(cents, "EUR"))}}));
    confirm(dialog);

    // Waits twice as long as usual, since the exchange with the terminal comes before the sale
    // itself.
    DoneView* done = waitDone(30000);
    ASSERT_TRUE(done);
    EXPECT_TRUE(cart().empty());
    const Json sale = lastServerSale();
    EXPECT_EQ(sale.value("status", std::string()), "completed");
    EXPECT_EQ(methodsOf(sale), std::vector<std::string>{"card"});
    // The terminal got the card part; nothing is left waiting on the till.
    const QString log = sim.output() + QString::fromUtf8(sim.process().readAll());
    // The log joins what the helper had already read with what was still unread in the process.
    // Either part alone could miss the line.
    EXPECT_TRUE(log.contains(QLatin1String("received request"))) << log.toStdString();
    // An attempt left behind would keep the charge button disabled for the next ticket, and a
    // prepaid amount would be offered to the next card sale.
    EXPECT_TRUE(engine->state().attempt.is_null());
    EXPECT_TRUE(engine->state().prepaid.is_null());
    EXPECT_FALSE(engine->state().bankBusy);
}

// With no server the till has to number the sale, save it and print it by itself. The number in
// the done view must be the one on the printed ticket.
TEST_F(SaleThroughWidgets, OfflineSaleLandsOnThePrinterSimulator) {
    QTemporaryDir out;
    test::PrinterSim printer(out.path());
    // The simulator picks its port, so it has to be running before the printer is configured.
    printTo(printer.port(), false);
    goOffline();
    scan(kPlainItem);
    PayDialog* dialog = pressCharge();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(test::shownText(*dialog, "offlineNote"), i18n::t("pay.offline_note"));
    confirm(dialog);

    DoneView* done = waitDone();
    ASSERT_TRUE(done);
    const std::string number = done->result().number;
    EXPECT_FALSE(number.empty());
    EXPECT_EQ(test::shownText(*done, "offlineBadge"), i18n::t("sale.saved_offline"));
    EXPECT_TRUE(test::shownText(*done, "notPrinted").isEmpty());
    // A sale without a server id has no server ticket to print again.
    EXPECT_FALSE(done->reprintButton()->isVisibleTo(done));
    test::screenshot(*done, "done_view_offline_es");

    const QString job = QDir(out.path()).filePath(QStringLiteral("job-0001.txt"));
    // The ticket may reach the simulator's folder a little after the done view appears, so the
    // file is waited for. This is the first job in a new folder, hence number 0001.
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(job); }));
    QFile text(job);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(text.readAll()).contains(QString::fromStdString(number)));
}

// This sale is made online and has a server id, so it can be reprinted, unlike the offline sale
// above. The first print fails because nothing listens on the configured port.
TEST_F(SaleThroughWidgets, ReprintAfterAFailedPrintClearsTheWarning) {
    QTemporaryDir out;
    const test::RefusingPort nobody;
    engine->printing().setPrinterPort(std::make_shared<host::HostPrinters>());
    saveConfig([&](Config& config) {
        config.printer.kind = "network";
        config.printer.host = "127.0.0.1";
        config.printer.port = nobody.port();
        config.printer.width = 48;
        config.printer.drawer = false;
    });
    scan(kPlainItem);
    confirm(pressCharge());
    // The longer limit leaves time for the print attempt to fail before the done view is expected.
    DoneView* done = waitDone(30000);
    ASSERT_TRUE(done);
    EXPECT_EQ(test::shownText(*done, "notPrinted"), i18n::t("sale.not_printed"));
    ASSERT_TRUE(done->reprintButton()->isVisibleTo(done));

    // The printer is put right; the warning stays until a print gets through.
    test::PrinterSim printer(out.path());
    // Changes only the port; the rest of the printer settings stay as saved above.
    saveConfig([&](Config& config) { config.printer.port = printer.port(); });
    QCoreApplication::processEvents();
    // Checked after events have been processed, to show that a new configuration does not by
    // itself remove the warning.
    EXPECT_EQ(test::shownText(*done, "notPrinted"), i18n::t("sale.not_printed"));
    QTest::mouseClick(done->reprintButton(), Qt::LeftButton);
    // Must be read before any waiting, as the button is enabled again when the print ends. While
    // it is disabled a second click cannot start another print.
    EXPECT_FALSE(done->reprintButton()->isEnabled());  // while printing
    ASSERT_TRUE(test::waitUntil([done] { return !done->reprinting(); }, 30000));
    EXPECT_TRUE(test::shownText(*done, "notPrinted").isEmpty());
    EXPECT_TRUE(done->reprintButton()->isEnabled());
    const QString job = QDir(out.path()).filePath(QStringLiteral("job-0001.bin"));
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(job); }));
    QFile bytes(job);
    ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
    // Printed again without opening the drawer.
    EXPECT_FALSE(bytes.readAll().contains(QByteArray("\x1b\x70", 2)));
}

// Changing the view hides the pay dialog but must not destroy or restart it: the cashier comes
// back to the same ticket and the same typed amount.
TEST_F(SaleThroughWidgets, LeavingTheViewAndComingBackKeepsTheCartAndTheOpenDialog) {
    scan(kPlainItem);
    PayDialog* dialog = pressCharge();
    ASSERT_TRUE(dialog);
    type(test::child<Keypad>(*dialog, "tenderedKeypad"), QStringLiteral("200"));
    ASSERT_TRUE(frame->showView(QStringLiteral("inicio")));
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog->isVisible());

    ASSERT_TRUE(frame->showView(QStringLiteral("vender")));
    QCoreApplication::processEvents();
    // Compares pointers: it has to be the very same dialog, not a new one opened in its place.
    ASSERT_EQ(payDialog(), dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(test::child<Keypad>(*dialog, "tenderedKeypad")->text(), "200");
    EXPECT_EQ(cart().size(), 1u);
    // The dialog has to work after being hidden, not just look the same, so the sale is carried
    // through to its end.
    confirm(dialog);
    EXPECT_TRUE(waitDone());
}

// The path of an unknown result: the charge leaves a pending record, the dialog closes, and no
// further charge is possible until the record is resolved with the server.
TEST_F(SaleThroughWidgets, AnUnansweredChargeBlocksChargingUntilItIsResolved) {
    // The server makes the sale and the answer never arrives.
    setFaults(Json::array({Json{{"method", "POST"}, {"path", "/vendor/pos/sales"}, {"drop", true}, {"times", 1}}}));
    scan(kPlainItem);
    const selling::Cart paid = cart();
    confirm(pressCharge());
    ASSERT_TRUE(test::waitUntil([this] { return !engine->state().pending.is_null(); }, 30000));
    ASSERT_TRUE(test::waitUntil([this] { return payDialog() == nullptr; }));
    // The till shows neither success nor failure at this point: the lines have left the cart, and
    // there is no done view because no result is known.
    EXPECT_TRUE(cart().empty());
    EXPECT_FALSE(doneView());

    scan(kPlainItem);
    ASSERT_EQ(cart().size(), 1u);
    // A new ticket can be built in the meantime; only charging it is blocked.
    EXPECT_FALSE(test::child<TicketPanel>(*page, "ticketPanel")->chargeButton()->isEnabled());

    // The connection is back: the sale turns out to have been made.
    test::runTask(engine->charging().resolvePending());
    // Resolving clears the pending record and leaves an outcome. The page turns that outcome into
    // the done view and the notice, then clears it, so it is not handled twice.
    EXPECT_TRUE(engine->state().pending.is_null());
    DoneView* done = waitDone();
    ASSERT_TRUE(done);
    EXPECT_EQ(page->noticeText(), i18n::t("pending.sold"));
    EXPECT_TRUE(engine->state().outcome.is_null());
    EXPECT_TRUE(test::child<TicketPanel>(*page, "ticketPanel")->chargeButton()->isEnabled());
    EXPECT_EQ(cart().size(), 1u);  // the new ticket is untouched
}

// Follows one amount through its states: an unanswered attempt blocks charging, "was paid" turns
// it into a prepaid amount that no longer blocks, and "refunded" in the dialog removes it.
TEST_F(SaleThroughWidgets, AnUnansweredTerminalAmountIsAskedUnderTheTicket) {
    scan(kPlainItem);
    // The till was closed while the terminal had 25,00 € and no answer came.
    test::runTask(engine->cardRecords().setAttempt(2500));
    // The attempt is stored in cents, so 2500 is shown as 25,00 €. Setting it directly gives the
    // state of a restarted till without needing a terminal.
    TerminalBanner* banner = test::child<TerminalBanner>(*page, "terminalBanner");
    EXPECT_EQ(banner->text(),
              i18n::t("tpe.attempt_saved",
                      {{"amount", i18n::leftToRightRun(terminal::centsText(2500, "EUR"))}}));
    EXPECT_FALSE(test::child<TicketPanel>(*page, "ticketPanel")->chargeButton()->isEnabled());

    // Paid after all: the amount waits as prepaid for the next card sale.
    QTest::mouseClick(banner->wasPaidButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return engine->state().attempt.is_null(); }));
    EXPECT_EQ(banner->text(),
              i18n::t("tpe.prepaid",
                      {{"amount", i18n::leftToRightRun(terminal::centsText(2500, "EUR"))}}));
    EXPECT_TRUE(test::child<TicketPanel>(*page, "ticketPanel")->chargeButton()->isEnabled());

    // The pay dialog takes it over and the banner steps aside while it is open.
    PayDialog* dialog = pressCharge();
    ASSERT_TRUE(dialog);
    // The question is asked in one place at a time: while the dialog shows its prepaid warning,
    // the banner is empty.
    EXPECT_TRUE(banner->text().isEmpty());
    EXPECT_FALSE(test::shownText(*dialog, "prepaidWarning").isEmpty());
    QTest::mouseClick(test::child<QPushButton>(*dialog, "prepaidRefunded"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return engine->state().prepaid.is_null(); }));
    EXPECT_TRUE(test::shownText(*dialog, "prepaidWarning").isEmpty());
    dialog->reject();
    ASSERT_TRUE(test::waitUntil([this] { return payDialog() == nullptr; }));
    // Had the prepaid amount still been there, the banner would show it again once the dialog is
    // gone.
    EXPECT_TRUE(banner->text().isEmpty());
}

TEST_F(SaleThroughWidgets, ANotSoldOutcomePutsTheLinesBackIntoAnEmptyCart) {
    scan(kPlainItem);
    scan(kPlainItem);
    selling::Outcome outcome;
    outcome.type = selling::Outcome::Type::NotSold;
    // Has to come before the cart is emptied, because cart() refers to the live cart and would
    // then give no lines.
    outcome.lines = cart();
    page->setCart({});
    // The engine state keeps the outcome as JSON, so the struct is converted before it is patched
    // in.
    const Json value = outcome;
    // The page reacts within the patch itself, which is why the checks that follow need no wait.
    engine->patch([&](EngineState& s) { s.outcome = value; });
    ASSERT_EQ(cart().size(), 1u);
    EXPECT_EQ(cart().front().quantity, 2);
    EXPECT_EQ(page->noticeText(), i18n::t("pending.not_sold"));
    // The page has to clear the outcome once it is handled; otherwise the same lines could be put
    // back again.
    EXPECT_TRUE(engine->state().outcome.is_null());
}

TEST_F(SaleThroughWidgets, TheDialogCannotCloseWhileTheChargeRuns) {
    // The delay of 1500 ms keeps the charge running while the checks below are made. A shorter one
    // could let the sale finish before the attempts to close the dialog.
    setFaults(Json::array({Json{{"method", "POST"}, {"path", "/vendor/pos/sales"}, {"delay_ms", 1500}, {"times", 1}}}));
    scan(kPlainItem);
    PayDialog* dialog = pressCharge();
    confirm(dialog);
    ASSERT_TRUE(dialog->busy());
    EXPECT_EQ(test::child<QPushButton>(*dialog, "confirm")->text(), i18n::t("wait"));
    EXPECT_FALSE(test::child<QPushButton>(*dialog, "confirm")->isEnabled());
    EXPECT_FALSE(test::child<QPushButton>(*dialog, "mode_card")->isEnabled());
    // Tries both ways a cashier could close the dialog, the Escape key and the close button.
    // Closing now would hide the result of a charge that is already on its way.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(payDialog(), dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(waitDone());
}

// The simulator stops answering, so the till cannot know whether the card was charged. The dialog
// asks the cashier and stays open until the question is answered.
TEST_F(SaleThroughWidgets, AnUncertainTerminalAnswerMustBeSettledBeforeClosing) {
    test::ToolProcess sim(QStringLiteral("quelvo-terminal-sim"),
                          {QStringLiteral("--behaviour"), QStringLiteral("vanish")},
                          QStringLiteral("terminal-sim ready on"));
    const std::string path = sim.readyLine().section(QLatin1Char(' '), 3, 3).toStdString();
    saveConfig([&](Config& config) {
        config.tpe = Json{{"kind", "cable"}, {"port", path}, {"baud", 9600}, {"framing", "8N1"}, {"pos", 1}};
    });
    scan(kPlainItem);
    PayDialog* dialog = pressCharge();
    QTest::mouseClick(test::child<QPushButton>(*dialog, "mode_card"), Qt::LeftButton);
    confirm(dialog);
    ASSERT_TRUE(test::waitUntil([dialog] { return dialog->cardStep().questionOpen(); }, 60000));
    EXPECT_FALSE(test::child<QPushButton>(*dialog, "confirm")->isEnabled());
    // The attempt remains recorded while the question is open, so the amount is not forgotten if
    // the till stops now.
    EXPECT_FALSE(engine->state().attempt.is_null());
    test::screenshot(*dialog, "pay_dialog_question_es");

    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(test::shownText(*dialog, "error"), i18n::t("tpe.resolve_first"));

    // Answering "not paid" drops the recorded attempt. Confirm is then enabled again, and the
    // dialog may be closed without a sale.
    QTest::mouseClick(test::child<QPushButton>(*dialog, "wasNotPaid"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([dialog] { return !dialog->cardStep().questionOpen(); }));
    EXPECT_TRUE(engine->state().attempt.is_null());
    EXPECT_TRUE(test::child<QPushButton>(*dialog, "confirm")->isEnabled());
    dialog->reject();
    EXPECT_TRUE(test::waitUntil([this] { return payDialog() == nullptr; }));
    EXPECT_EQ(cart().size(), 1u);  // closing without a sale keeps the ticket
    EXPECT_TRUE(test::child<TicketPanel>(*page, "ticketPanel")->chargeButton()->isEnabled());
}

TEST_F(SaleThroughWidgets, ADiscountAboveTheSellersLimitAsksForAnAuthoriser) {
    // The owner at the till without an operator record has a limit of 0.
    ASSERT_FALSE(engine->state().operator_.has_value());
    scan(kPlainItem);
    // setLineDiscount returns a changed copy of the cart, so it takes effect only when it is
    // handed back to the page. Any discount exceeds a limit of 0, and so does this 20.
    page->setCart(selling::setLineDiscount(cart(), cart().front().key, 20));
    PayDialog* dialog = pressCharge();
    EXPECT_EQ(test::shownText(*dialog, "needsAuthorization"),
              i18n::t("pay.needs_authorization", {{"max", ui::leftToRightRun("0")}}));
    // Confirm does not charge here. It opens the authorisation dialog on top and is disabled while
    // that is open.
    confirm(dialog);
    DiscountDialog* authorise = test::child<DiscountDialog>(*dialog, "discountDialog");
    ASSERT_TRUE(authorise);
    EXPECT_FALSE(test::child<QPushButton>(*dialog, "confirm")->isEnabled());
    // The people who may authorise are loaded asynchronously; their buttons do not exist before
    // that.
    ASSERT_TRUE(test::waitUntil([authorise] { return authorise->listLoaded(); }));
    ASSERT_TRUE(authorise->personButton("mem_es_lucia"));
    QTest::mouseClick(authorise->personButton("mem_es_lucia"), Qt::LeftButton);
    type(authorise->keypad(), QStringLiteral("1234"));
    // The OK key is the last press: once the authorisation is accepted the charge goes on by
    // itself, without a second press of confirm.
    QTest::mouseClick(authorise->keypad()->okButton(), Qt::LeftButton);

    ASSERT_TRUE(waitDone());
    const Json sale = lastServerSale();
    EXPECT_EQ(sale.value("status", std::string()), "completed");
}

TEST_F(SaleThroughWidgets, PromotionsOnTheTicketBlockTheChargeWhileOnline) {
    scan(kPromoItem);
    PayDialog* dialog = pressCharge();
    // The check runs in the background after the dialog opens, so its result has to be waited for.
    // The streamed text shows the last status and error if it never arrives.
    ASSERT_TRUE(test::waitUntil([dialog] {
        return dialog->promotionsStatus() == selling::PromotionsStatus::Some;
    })) << "status "
        << static_cast<int>(dialog->promotionsStatus()) << " item "
        << (cart().empty() ? std::string("none") : cart().front().key) << " "
        << test::shownText(*dialog, "promotionsError").toStdString();
    EXPECT_EQ(test::shownText(*dialog, "promotions"), i18n::t("pay.promotions_panel"));
    EXPECT_FALSE(test::child<QPushButton>(*dialog, "confirm")->isEnabled());
    // Pressing anyway does nothing.
    dialog->confirm();
    QCoreApplication::processEvents();
    // The call above goes past the disabled button, so this shows that confirm() itself refuses to
    // start while promotions block the ticket.
    EXPECT_FALSE(dialog->busy());

    // Offline the check cannot be made and the ticket is charged on the device.
    goOffline();
    // The open dialog follows the change of the connection state straight away. The status falls
    // back to None, which lifts the block without reopening the dialog.
    EXPECT_EQ(dialog->promotionsStatus(), selling::PromotionsStatus::None);
    EXPECT_TRUE(test::child<QPushButton>(*dialog, "confirm")->isEnabled());
    EXPECT_TRUE(test::shownText(*dialog, "promotions").isEmpty());
}

// The till runs on 1024×640 screens too, and in Arabic the layout turns right
// to left while every amount still reads left to right.
TEST_F(SaleThroughWidgets, TheDialogsFitASmallScreenInBothDirections) {
    scan(kPlainItem);
    scan(kPromoItem);
    // Two languages and two window sizes make four rounds. Each round opens and closes its own
    // dialog on the same cart, because no sale is completed here.
    for (const char* lang : {"es", "ar"}) {
        ui::applyLanguage(QString::fromLatin1(lang));
        const bool arabic = QByteArray(lang) == "ar";
        for (const QSize size : {QSize(1366, 800), QSize(1024, 640)}) {
            const QString suffix =
                QStringLiteral("%1_%2").arg(QString::fromLatin1(lang)).arg(size.width());
            frame->resize(size);
            PayDialog* dialog = pressCharge();
            ASSERT_TRUE(dialog);
            QTest::mouseClick(test::child<QPushButton>(*dialog, "mode_mixed"), Qt::LeftButton);
            type(test::child<Keypad>(*dialog, "cardKeypad"), QStringLiteral("2"));
            // Everything fits a 1024×640 screen, nothing cut off at the bottom.
            dialog->resize(std::min(dialog->width(), 1024), std::min(dialog->height(), 640));
            QCoreApplication::processEvents();
            // Qt does not shrink a widget below its minimum size. If the contents need more room
            // than this, the resize stops early and these checks fail.
            EXPECT_LE(dialog->width(), 1024) << suffix.toStdString();
            EXPECT_LE(dialog->height(), 640) << suffix.toStdString();
            // Gives the lower edge of a widget in the dialog's own coordinates. A button whose top
            // is at 580 with a height of 48 gives 628, which fits a dialog 640 high. The widget
            // has to be inside the dialog for mapTo to work.
            const auto bottomOf = [dialog](QWidget* w) {
                return w->mapTo(dialog, QPoint(0, w->height())).y();
            };
            EXPECT_LE(bottomOf(test::child<QPushButton>(*dialog, "confirm")), dialog->height())
                << suffix.toStdString();
            // The key "0" is measured because a keypad that is cut off loses its lower keys first.
            EXPECT_LE(bottomOf(test::child<Keypad>(*dialog, "cardKeypad")->key("0")),
                      dialog->height())
                << suffix.toStdString();
            EXPECT_EQ(dialog->layoutDirection(), arabic ? Qt::RightToLeft : Qt::LeftToRight);
            // These labels have their own direction, so they must stay left to right even when the
            // dialog around them is mirrored.
            for (const char* place : {"total", "cashDue", "change"}) {
                EXPECT_EQ(dialog->findChild<QLabel*>(place)->layoutDirection(), Qt::LeftToRight);
            }
            // Buttons need at least 48 pixels in height to be hit reliably by a finger.
            EXPECT_GE(test::child<QPushButton>(*dialog, "mode_cash")->height(), 48);
            EXPECT_GE(test::child<QPushButton>(*dialog, "confirm")->height(), 48);
            test::screenshot(*dialog, "pay_mixed_" + suffix);
            QTest::mouseClick(test::child<QPushButton>(*dialog, "mode_cash"), Qt::LeftButton);
            QCoreApplication::processEvents();
            EXPECT_LE(bottomOf(test::child<Keypad>(*dialog, "tenderedKeypad")->key("0")),
                      dialog->height())
                << suffix.toStdString();
            // The pattern matches names such as quick0 or quick12 in full, so the number of quick
            // buttons may vary without a change here.
            for (QPushButton* quick : dialog->findChildren<QPushButton*>(
                     QRegularExpression(QStringLiteral("^quick\\d+$")))) {
                // Buttons not in use for this total are hidden, and their text and width mean
                // nothing.
                if (!quick->isVisibleTo(dialog)) continue;
                // Quick amounts are read whole, not cut.
                EXPECT_LE(quick->fontMetrics().horizontalAdvance(quick->text()), quick->contentsRect().width())
                    << quick->text().toStdString();
            }
            test::screenshot(*dialog, "pay_cash_" + suffix);
            QTest::mouseClick(test::child<QPushButton>(*dialog, "mode_transfer"), Qt::LeftButton);
            test::screenshot(*dialog, "pay_transfer_" + suffix);
            // The next round opens a new dialog and looks it up by name, so this one has to be
            // gone first.
            dialog->reject();
            ASSERT_TRUE(test::waitUntil([this] { return payDialog() == nullptr; }));

            // A result filled in by hand, with no sale behind it. Offline, change and not printed
            // are all set together, so the view has to find room for every notice at once.
            selling::ChargeResult result;
            result.number = "T-00042";
            result.offline = true;
            result.change = 7.5;
            result.printed = false;
            // Built on the stack without a parent, so it is gone at the end of the round and never
            // becomes the page's own done view.
            DoneView done(*engine, result);
            done.show();
            QCoreApplication::processEvents();
            EXPECT_LE(done.sizeHint().width(), 1024);
            EXPECT_LE(done.sizeHint().height(), 640);
            EXPECT_LE(done.height(), 640);
            EXPECT_GE(done.nextButton()->height(), 48);
            EXPECT_TRUE(test::shownText(done, "number").contains(QStringLiteral("T-00042")));
            test::screenshot(done, "done_" + suffix);
        }
    }
    ui::applyLanguage(QStringLiteral("es"));
}

}  // namespace

// ---- the ticket on screen ------------------------------------------------------------

namespace {

// Opens the done view's ticket and waits for it.
TicketPreview* openTicket(DoneView* done) {
    EXPECT_TRUE(done->showTicketButton()->isVisibleTo(done));
    QTest::mouseClick(done->showTicketButton(), Qt::LeftButton);
    // The ticket may first have to be fetched from the server, hence the long limit. On a timeout
    // the function returns null and the view's own error text goes into the failure message.
    EXPECT_TRUE(test::waitUntil([done] { return done->ticketPreview() != nullptr; }, 30000))
        << test::shownText(*done, "reprintError").toStdString();
    return done->ticketPreview();
}

}  // namespace

TEST_F(SaleThroughWidgets, TheTicketOnScreenIsTheJobThePrinterGot) {
    QTemporaryDir out;
    test::PrinterSim printer(out.path());
    // The drawer is switched on here, unlike in the other printer tests, so that the job contains
    // the pulse checked below.
    printTo(printer.port(), true);
    goOffline();
    scan(kPlainItem);
    confirm(pressCharge());
    DoneView* done = waitDone();
    ASSERT_TRUE(done);

    const QString job = QDir(out.path()).filePath(QStringLiteral("job-0001.txt"));
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(job); }));
    QFile sent(QDir(out.path()).filePath(QStringLiteral("job-0001.bin")));
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    TicketPreview* preview = openTicket(done);
    ASSERT_TRUE(preview);
    // Compares raw bytes, not the readable text: the screen shows the job that was sent, not a
    // second rendering that could differ from it.
    EXPECT_EQ(preview->paper()->bytes(), sent.readAll()) << "the very bytes that were sent";
    EXPECT_EQ(preview->paper()->columns(), 48);
    // A cash sale with the drawer on: the pulse comes first, the cut last.
    const QString paper = preview->paper()->text();
    EXPECT_TRUE(paper.startsWith(QStringLiteral("<< drawer pin 2"))) << paper.toStdString();
    // Trimmed first, because line ends may follow the cut mark in the text.
    EXPECT_TRUE(paper.trimmed().endsWith(QStringLiteral("<< cut >>"))) << paper.toStdString();
    EXPECT_TRUE(paper.contains(QString::fromStdString(done->result().number)));
    EXPECT_TRUE(preview->title().contains(QString::fromStdString(done->result().number)));
}

// Having no printer is different from a failed print: no warning appears, yet the ticket can still
// be opened. It is tried in Spanish on a large window and in Arabic on a small one.
TEST_F(SaleThroughWidgets, WithoutAPrinterTheTicketStillShowsOnScreen) {
    saveConfig([](Config& config) { config.printer.kind = "none"; });
    struct Look {
        const char* lang;
        int width, height;
    };
    // The ticket keeps the store's language; the interface around it changes.
    for (const Look look : {Look{"es", 1366, 800}, Look{"ar", 1024, 640}}) {
        SCOPED_TRACE(look.lang);
        saveConfig([&](Config& config) { config.lang = look.lang; });
        ui::applyLanguage(QString::fromLatin1(look.lang));
        frame->resize(look.width, look.height);
        // Repeated in every round, because the end of a round restores the server's address.
        goOffline();
        scan(kPlainItem);
        confirm(pressCharge());
        DoneView* done = waitDone();
        ASSERT_TRUE(done);
        EXPECT_TRUE(test::shownText(*done, "notPrinted").isEmpty());
        EXPECT_EQ(done->showTicketButton()->text(), i18n::t("sale.show_ticket"));
        TicketPreview* preview = openTicket(done);
        ASSERT_TRUE(preview);
        QCoreApplication::processEvents();
        const QString paper = preview->paper()->text();
        // These Spanish words are expected in the Arabic round too, which shows that the ticket
        // does not follow the interface language.
        EXPECT_TRUE(paper.contains(QStringLiteral("FACTURA SIMPLIFICADA"))) << paper.toStdString();
        EXPECT_TRUE(paper.contains(QStringLiteral("Emitido sin conexión")));
        EXPECT_TRUE(paper.contains(QString::fromStdString(done->result().number)));
        EXPECT_FALSE(paper.contains(QStringLiteral("<< drawer"))) << "no printer, no drawer";
        // The paper reads left to right in Arabic too, fits the window's
        // height and never scrolls sideways.
        EXPECT_EQ(preview->paper()->layoutDirection(), Qt::LeftToRight);
        EXPECT_LE(preview->height(), look.height);
        // The visible area is at least as wide as the ticket image, so there is nothing to scroll
        // to sideways.
        EXPECT_GE(preview->paper()->viewport()->width(), preview->paper()->image().width());
        const QString name = QStringLiteral("ticket_preview_%1_%2x%3")
                                 .arg(QLatin1String(look.lang))
                                 .arg(look.width)
                                 .arg(look.height);
        test::screenshot(*done, name + QStringLiteral("_done"));
        test::screenshot(*preview, name);
        preview->close();
        QTest::mouseClick(done->nextButton(), Qt::LeftButton);
        // The done view has to be gone before the next round, or waitDone would find the old one
        // at once.
        ASSERT_TRUE(test::waitUntil([this] { return doneView() == nullptr; }));
        // Back online for the next look.
        saveConfig([&](Config& config) { config.backend_url = baseUrl.toStdString(); });
    }
}

// The counterpart of the offline case: the sale has a server id, so opening the ticket fetches it
// from the server.
TEST_F(SaleThroughWidgets, AServerSaleWithoutAPrinterShowsTheServersTicket) {
    scan(kPlainItem);
    confirm(pressCharge());
    DoneView* done = waitDone(30000);
    ASSERT_TRUE(done);
    ASSERT_TRUE(done->result().sale_id.has_value());
    // Checked before the ticket is opened. With a ticket already held, the preview would not prove
    // that it can be fetched on demand.
    ASSERT_FALSE(engine->printing().lastTicket()) << "nothing was fetched for a printer";
    TicketPreview* preview = openTicket(done);
    ASSERT_TRUE(preview);
    const QString paper = preview->paper()->text();
    EXPECT_TRUE(paper.contains(QString::fromStdString(done->result().number))) << paper.toStdString();
    EXPECT_TRUE(paper.contains(QStringLiteral("<< cut >>")));
}
