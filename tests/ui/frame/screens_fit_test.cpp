// Every screen, overlay and dialog state of the till, in each of its
// languages at the largest and the smallest window it runs in, with the
// longest amounts of a store in dinars (five quick amounts, stamp duty) and
// the errors and questions shown: no label or button may have less room than
// its text needs, no amount may break over lines, and no two widgets of one
// layout may be drawn over each other.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "demo_selling_till.h"
#include "demo_till.h"
#include "engine/catalogue_service.h"
#include "engine/engine.h"
#include "engine/outbox_service.h"
#include "fake_store.h"
#include "find_widget.h"
#include "i18n/i18n.h"
#include "run_task.h"
#include "selling/cart.h"
#include "text_room.h"
#include "ui/account/lock_screen.h"
#include "ui/frame/till_frame.h"
#include "ui/frame/till_overlays.h"
#include "ui/kit/keypad.h"
#include "ui/kit/language.h"
#include "ui/kit/theme.h"
#include "ui/register/closed_till_screen.h"
#include "ui/register/pending_overlay.h"
#include "ui/register/session_overlay.h"
#include "ui/selling/discount_dialog.h"
#include "ui/selling/done_view.h"
#include "ui/selling/pay_dialog.h"
#include "ui/selling/selling_page.h"
#include "ui/selling/ticket_panel.h"
#include "ui/settings/settings_overlay.h"

namespace {

// A terminal whose answer is lost: the pay dialog asks the cashier.
class FitTerminal : public terminal::TerminalPort {
public:
    // The one port listed has the path that the test writes into the till's card terminal
    // settings, so the settings overlay finds its configured port.
    QCoro::Task<std::vector<terminal::PortEntry>> ports() override {
        co_return std::vector<terminal::PortEntry>{{"/dev/ttyUSB0", "USB Serial"}};
    }
    // A failed check is still an answer: it gives the settings overlay a result text to lay out.
    QCoro::Task<bool> ping(terminal::TerminalRequest) override { co_return false; }
    // The outcome comes back without any waiting, so the dialog goes straight from confirming to
    // its question about the payment.
    QCoro::Task<terminal::TerminalOutcome> pay(terminal::TerminalRequest) override {
        co_return terminal::TerminalOutcome{terminal::TerminalOutcome::Kind::Uncertain, {}};
    }
    // There is nothing to stop, as pay() has finished by the time it returns.
    void cancel() override {}
};

// Collects the faults of all the passes, so that one run reports every text that does not fit
// instead of stopping at the first.
struct Faults {
    QStringList all;

    // Puts the state before each fault, for example "ar 1024x640 pay cash: " and then the fault,
    // because the same widget is measured in several languages and sizes. It records without
    // failing the test; the verdict comes at the very end.
    void check(QWidget& widget, const QString& state) {
        // Widgets added to a shown parent are laid out through the event loop.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        for (const QString& fault : test::textRoomFaults(widget)) all << state + QStringLiteral(": ") + fault;

    }
};

// Four languages at two sizes make eight passes. The server and the network object are shared,
// while the store, the engine and the frame are built anew in each pass, so no pass inherits the
// ticket or the dialogs of the one before.
TEST(ScreensFit, EveryScreenHasRoomForItsTextsInEveryLanguageAndSize) {
    // The theme has to be in place before any widget is measured, as it affects the room that
    // texts need.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) theme::apply(*app);
    test::DemoServer server(QStringLiteral("both"), 60);
    QNetworkAccessManager network;
    Faults faults;

    for (const QString& lang :
         {QStringLiteral("es"), QStringLiteral("fr"), QStringLiteral("en"), QStringLiteral("ar")}) {
        for (const QSize& size : {QSize(1366, 800), QSize(1024, 640)}) {
            const QString where = QStringLiteral("%1 %2x%3").arg(lang).arg(size.width()).arg(size.height());
            SCOPED_TRACE(where.toStdString());
            // Captures `where` by reference, which is fine because both live for the same pass of
            // the loop.
            const auto state = [&where](const char* name) { return where + QLatin1Char(' ') + QLatin1String(name); };
            // Each pass opens the till and attempts a card sale, so the server's data is put back
            // before a new till is registered on it.
            ASSERT_EQ(server.call("POST", "/__admin/reset", Json::object()).status, 200);
            ui::applyLanguage(lang);
            auto store = std::make_shared<test::FakeStore>();
            // The records of a finished registration go into the store before the engine exists,
            // so the engine starts as a till that is already registered and shows no registration
            // steps.
            store->data = test::registerDemoTill(server, "duena@demo.quelvo.test", "Demo-duena-2026",
                                                 "sel_dz_alger", "reg_dz_1").records;
            // The configuration is stored as JSON text. It is parsed, extended and written back
            // before the engine starts, so that the engine reads the printer, the terminal and the
            // language of this pass.
            Json config = Json::parse(store->data.at("app:config"));
            config["lang"] = lang.toStdString();
            config["printer"] = Json{{"kind", "network"}, {"host", "192.168.1.50"}, {"port", 9100},
                                     {"width", 48}, {"drawer", true}};
            config["tpe"] = Json{{"kind", "cable"}, {"port", "/dev/ttyUSB0"}, {"baud", 9600},
                                 {"framing", "7E1"}, {"pos", 1}};
            store->data["app:config"] = config.dump();
            // The lambda holds its own share of the store, which therefore lives as long as the
            // engine may open it.
            Engine engine([store] { return test::openFake(store); }, &network);
            // Both ports are replaced before start(), so the test depends on no printer or card
            // terminal of the machine it runs on.
            engine.printing().setPrinterPort(std::make_shared<test::ListedPrinters>(
                std::vector<std::string>{"Tiquetera de mostrador", "PDF"}, "Impresora sin papel"));
            engine.setTerminalPort(std::make_shared<FitTerminal>());
            engine.start();
            ASSERT_TRUE(test::waitUntil([&] { return engine.state().ready && engine.state().online; }));

            TillFrame frame(engine);
            auto* closed = new ClosedTillScreen(engine);
            auto* selling = new SellingPage(engine);
            frame.setSellingPages(selling, closed);
            auto* overlays = new TillOverlays(engine, &frame, closed);
            frame.resize(size);
            frame.show();
            // The till has not been opened yet, so the selling view shows the closed till screen,
            // which is the first state measured.
            ASSERT_TRUE(frame.showView(QStringLiteral("vender")));
            faults.check(frame, state("closed till"));

            test::runTask(test::openRegisteredTill(&engine));
            // Opening the till makes the frame swap the closed screen for the selling page. The
            // tiles can be clicked only after that.
            ASSERT_TRUE(test::waitUntil([&] { return selling->isVisibleTo(&frame); }));
            for (int i = 0; i < 3; ++i) {
                QTest::mouseClick(test::child<QPushButton>(*selling, QStringLiteral("tile%1").arg(i)),
                                  Qt::LeftButton);
                // Each click is left to settle before the next one, so that no tile is pressed
                // while the results are still changing.
                ASSERT_TRUE(test::waitUntil([&] { return !selling->searching(); }));
            }
            ASSERT_FALSE(test::child<TicketPanel>(*selling, "ticketPanel")->cart().empty());
            faults.check(frame, state("selling"));

            // The longest amounts: cash with stamp duty and five quick amounts.
            selling::Cart large = test::child<TicketPanel>(*selling, "ticketPanel")->cart();
            ASSERT_FALSE(large.empty());
            // One below the largest quantity, at a price of 9999.99, gives a very long total
            // without going over the limit.
            large.front().quantity = selling::kMaxQuantity - 1;
            large.front().unit_price = 9999.99;
            selling->setCart(large);
            QTest::mouseClick(test::child<QPushButton>(*selling, "charge"), Qt::LeftButton);
            auto* pay = selling->findChild<PayDialog*>(QStringLiteral("payDialog"));
            // The dialog is looked up by its object name, so a charge that opened nothing shows up
            // here and not as a null pointer further on.
            ASSERT_NE(pay, nullptr);
            auto* confirm = test::child<QPushButton>(*pay, "confirm");
            // Waiting for the button means the dialog is measured once it is ready to take the
            // payment, not while it is still preparing.
            ASSERT_TRUE(test::waitUntil([confirm] { return confirm->isEnabled(); }));
            faults.check(*pay, state("pay cash"));
            QTest::mouseClick(test::child<QPushButton>(*pay, "mode_mixed"), Qt::LeftButton);
            // Ten nines make the card part very long and, on confirming, bring up an error. The
            // dialog stays open and is measured with both.
            for (int i = 0; i < 10; ++i)
                QTest::mouseClick(test::child<Keypad>(*pay, "cardKeypad")->key(QStringLiteral("9")),
                                  Qt::LeftButton);
            QTest::mouseClick(confirm, Qt::LeftButton);
            ASSERT_FALSE(test::shownText(*pay, "error").isEmpty());
            faults.check(*pay, state("pay mixed with an error"));
            pay->reject();

            // A card sale whose terminal answer was lost: the question.
            selling->setCart(test::child<TicketPanel>(*selling, "ticketPanel")->cart());
            QTest::mouseClick(test::child<QPushButton>(*selling, "charge"), Qt::LeftButton);
            // Looked up again after the second charge, instead of reusing the pointer to the
            // dialog that was rejected above.
            pay = selling->findChild<PayDialog*>(QStringLiteral("payDialog"));
            ASSERT_NE(pay, nullptr);
            QTest::mouseClick(test::child<QPushButton>(*pay, "mode_card"), Qt::LeftButton);
            confirm = test::child<QPushButton>(*pay, "confirm");
            ASSERT_TRUE(test::waitUntil([confirm] { return confirm->isEnabled(); }));
            QTest::mouseClick(confirm, Qt::LeftButton);
            auto* wasNotPaid = test::child<QPushButton>(*pay, "wasNotPaid");
            // The button appears once the terminal's uncertain outcome has reached the dialog, and
            // its visibility shows that the question is being asked.
            ASSERT_TRUE(test::waitUntil([&] { return wasNotPaid->isVisibleTo(pay); }));
            pay->reject();  // asks to answer first: "tpe.resolve_first"
            faults.check(*pay, state("pay terminal question"));
            // Answering is what settles the attempt. Until then the dialog refuses to close, so
            // this has to come before the screens that follow.
            QTest::mouseClick(wasNotPaid, Qt::LeftButton);
            test::waitUntil([&] { return !engine.state().bankBusy && engine.state().attempt.is_null(); });
            // The answer may or may not have closed the dialog, so it is closed only if it is
            // still there.
            if (auto* open = selling->findChild<PayDialog*>(QStringLiteral("payDialog"))) open->reject();

            {
                // The result is filled in by hand instead of coming from a sale. Its amounts need
                // not add up: they are there for their length, and the offline flag adds that
                // state to the screen.
                selling::ChargeResult result;
                result.number = "C2027-0000123";
                result.offline = true;
                result.change = 99999.99;
                result.amount_due = 1234567.89;
                result.sale_id = "sale_x";
                DoneView done(engine, result, &frame);
                done.show();
                faults.check(done, state("done"));
            }
            {
                DiscountDialog authorise(engine, 35, &frame);
                authorise.show();
                // The people who can authorise are loaded in the background, and one of them has
                // to be listed before the click can choose someone.
                ASSERT_TRUE(test::waitUntil([&] { return authorise.listLoaded(); }));
                QTest::mouseClick(test::child<QPushButton>(authorise, "discountPerson"), Qt::LeftButton);
                Keypad* pad = test::child<Keypad>(authorise, "keypad");
                // 1111 is expected to be refused, which is how the error text gets onto the
                // dialog.
                for (const char* key : {"1", "1", "1", "1"}) QTest::mouseClick(pad->key(key), Qt::LeftButton);
                QTest::mouseClick(pad->okButton(), Qt::LeftButton);
                ASSERT_TRUE(test::waitUntil(
                    [&] { return !test::shownText(authorise, "discountError").isEmpty(); }));
                faults.check(authorise, state("authorisation with an error"));
            }

            SettingsOverlay* settings = overlays->openSettings();
            ASSERT_NE(settings, nullptr);
            // Not asserted: if the printers do not arrive in time, the overlay is measured as it
            // stands.
            test::waitUntil([&] { return settings->printersLoaded(); });
            QTest::mouseClick(test::child<QPushButton>(*settings, "tpePing"), Qt::LeftButton);
            // The check of the terminal runs in the background, so its text is awaited to be
            // measured with the rest.
            test::waitUntil([&] { return !test::child<QLabel>(*settings, "tpeCheck")->text().isEmpty(); });
            faults.check(*settings, state("settings"));
            settings->close();

            SessionOverlay* session = overlays->openSession();
            ASSERT_NE(session, nullptr);
            faults.check(*session, state("register menu"));
            // The same overlay is moved from page to page, and each page is measured after the
            // switch, since a hidden page is not laid out for the eye.
            session->showPage(SessionOverlay::Page::CashOut);
            faults.check(*session, state("register cash out"));
            session->showPage(SessionOverlay::Page::Close);
            faults.check(*session, state("register close"));
            session->close();

            PendingOverlay* pending = overlays->openPending();
            ASSERT_NE(pending, nullptr);
            test::waitUntil([&] { return pending->loaded(); });
            faults.check(*pending, state("queue"));
            pending->close();

            {
                LockScreen lock(engine);
                // The lock screen is built without the frame as parent, so it does not take over
                // the frame's size and needs its own.
                lock.resize(size);
                lock.show();
                ASSERT_TRUE(test::waitUntil([&] { return lock.listLoaded(); }));
                faults.check(lock, state("lock"));
            }
        }
    }
    // The language belongs to the whole process, so it is put back for the tests that run after
    // this one.
    ui::applyLanguage(QStringLiteral("es"));
    // The only place where faults fail the test; the message gives their number and then one per
    // line.
    EXPECT_TRUE(faults.all.isEmpty()) << faults.all.size() << " faults:\n"
                                      << faults.all.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
