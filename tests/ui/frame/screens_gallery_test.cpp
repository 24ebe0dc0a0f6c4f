// Pictures of the till for looking at the design: the frame with the selling
// page, the pay dialog with a very long amount and an error, the settings and
// register overlays, and the pickup desk, in every language of the till, at
// the largest and the smallest window it supports. Runs only when
// QUELVO_SCREENSHOTS names a folder to write them to.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <vector>

#include "demo_selling_till.h"
#include "demo_till.h"
#include "engine/account.h"
#include "engine/catalogue_service.h"
#include "engine/engine.h"
#include "fake_store.h"
#include "find_widget.h"
#include "i18n/i18n.h"
#include "run_task.h"
#include "selling/cart.h"
#include "ui/frame/till_frame.h"
#include "ui/frame/till_overlays.h"
#include "ui/kit/keypad.h"
#include "ui/kit/language.h"
#include "ui/kit/theme.h"
#include "ui/pickup/pickup_desk.h"
#include "ui/register/closed_till_screen.h"
#include "ui/register/session_overlay.h"
#include "ui/selling/pay_dialog.h"
#include "ui/selling/selling_page.h"
#include "ui/selling/ticket_panel.h"
#include "ui/settings/settings_overlay.h"

namespace {

// Runs a till against the demo server and writes pictures of its main screens to a folder. For
// each language and size it resets the server, registers a till into a fake store, starts an
// engine on it and opens the till before building the frame. It then brings the widgets into the
// wanted state through clicks and hands them to save(), which grabs them into files. Waits between
// the steps let answers from the server arrive. The terminal below throws on a check or a payment,
// because none of the pictures needs one.
class GalleryTerminal : public terminal::TerminalPort {
public:
    QCoro::Task<std::vector<terminal::PortEntry>> ports() override {
        co_return std::vector<terminal::PortEntry>{{"COM3", "USB Serial"}};
    }
    // With no co_return or co_await in the body this is an ordinary function, so the exception
    // leaves at the call itself and not when a task is awaited. The same holds for pay().
    QCoro::Task<bool> ping(terminal::TerminalRequest) override {
        throw std::runtime_error("unexpected ping");
    }
    QCoro::Task<terminal::TerminalOutcome> pay(terminal::TerminalRequest) override {
        throw std::runtime_error("unexpected payment");
    }
    void cancel() override {}
};

// Grabs the widget at whatever size it has; `size` only goes into the file name and tells which
// window the picture belongs to.
void save(QWidget& widget, const QString& name, const QSize& size) {
    // Widgets added to a shown parent are laid out through the event loop.
    QTest::qWait(50);
    // A name reads, for example, frame_selling_ar_1024x640.png, so pictures of different languages
    // and sizes do not overwrite each other.
    const QString file = QStringLiteral("%1/%2_%3_%4x%5.png")
                             .arg(QString::fromUtf8(qgetenv("QUELVO_SCREENSHOTS")), name, i18n::currentLanguage())
                             .arg(size.width())
                             .arg(size.height());
    // Saving fails if the folder does not exist or cannot be written to. It is an EXPECT, so the
    // remaining pictures are still tried.
    EXPECT_TRUE(widget.grab().save(file)) << file.toStdString();
}

TEST(ScreensGallery, TheTillInBothDirectionsAndBothSizes) {
    // Checked before the server starts, so a run without pictures costs nothing. A variable set to
    // an empty value counts as not set.
    if (qgetenv("QUELVO_SCREENSHOTS").isEmpty()) GTEST_SKIP() << "QUELVO_SCREENSHOTS is not set";
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) theme::apply(*app);
    test::DemoServer server(QStringLiteral("es"), 120);
    QNetworkAccessManager network;

    for (const QString& lang :
         {QStringLiteral("es"), QStringLiteral("fr"), QStringLiteral("en"), QStringLiteral("ar")}) {
        for (const QSize& size : {QSize(1366, 800), QSize(1024, 640)}) {
            SCOPED_TRACE((lang + QStringLiteral(" %1x%2").arg(size.width()).arg(size.height())).toStdString());
            // The till opened in the previous pass is still open on the server, so the data is put
            // back before another one is registered.
            ASSERT_EQ(server.call("POST", "/__admin/reset", Json::object()).status, 200);
            ui::applyLanguage(lang);
            auto store = std::make_shared<test::FakeStore>();
            store->data = test::registerDemoTill(server, "duena@demo.quelvo.test", "Demo-duena-2026").records;
            // The stored text is changed before the engine reads it: the language follows this
            // pass, and a configured printer fills in the settings picture.
            Json config = Json::parse(store->data.at("app:config"));
            config["lang"] = lang.toStdString();
            config["printer"] = Json{{"kind", "network"}, {"host", "192.168.1.50"}, {"port", 9100},
                                     {"width", 48}, {"drawer", true}};
            store->data["app:config"] = config.dump();
            Engine engine([store] { return test::openFake(store); }, &network);
            engine.printing().setPrinterPort(std::make_shared<test::ListedPrinters>(
                std::vector<std::string>{"Tiquetera", "PDF"}, "the gallery prints nothing"));
            engine.setTerminalPort(std::make_shared<GalleryTerminal>());
            engine.start();
            ASSERT_TRUE(test::waitUntil([&] { return engine.state().ready && engine.state().online; }));
            // Done before the frame exists, so the frame starts on the selling page and the closed
            // screen is not pictured.
            test::runTask(test::openRegisteredTill(&engine));
            {
                TillFrame frame(engine);
                auto* closed = new ClosedTillScreen(engine);
                auto* selling = new SellingPage(engine);
                frame.setSellingPages(selling, closed);
                // The page and the frame each load pictures on their own, so both need the network
                // object.
                selling->setPictureNetwork(&network);
                frame.setPictureNetwork(&network);
                auto* overlays = new TillOverlays(engine, &frame, closed);
                frame.resize(size);
                frame.show();
                ASSERT_TRUE(frame.showView(QStringLiteral("vender")));
                // A ticket with a few lines, from tiles that add at once: an
                // article asking for its serial number or its weight would
                // leave the page dimmed under its dialog, one without a price
                // adds nothing.
                std::vector<int> picks;
                // Positions in the results match the tile numbers. If results 0 and 2 ask for a
                // serial number or a weight, the picks are 1, 3 and 4, and tile1, tile3 and tile4
                // are clicked.
                for (std::size_t i = 0; i < selling->results().size() && picks.size() < 3; ++i) {
                    const Json& item = selling->results()[i];
                    // find() is used so that an article without the field and one whose price is
                    // null are both passed over.
                    const auto price = item.find("price");
                    if (item.value("tracked", false) || item.value("weighed", false) || price == item.end() ||
                        !price->is_number())
                        continue;
                    picks.push_back(static_cast<int>(i));
                }
                ASSERT_EQ(picks.size(), 3u);
                // The demo's pictures, given the time to come.
                test::waitUntil([&] {
                    // The first tile stands for the rest: its label has a pixmap once the picture
                    // has arrived. After three seconds the test goes on regardless, and the tiles
                    // are saved as they are.
                    return !test::child<QLabel>(*test::child<QPushButton>(*selling, "tile0"), "initials")
                                ->pixmap()
                                .isNull();
                }, 3000);
                for (int i : picks)
                    QTest::mouseClick(
                        test::child<QPushButton>(*selling, QStringLiteral("tile%1").arg(i)),
                        Qt::LeftButton);
                test::waitUntil([&] {
                    // Both conditions matter: the clicks follow one another without a pause, so
                    // the lines may still be arriving when the search is idle. Three different
                    // articles make at least three lines.
                    return !selling->searching() &&
                           test::child<TicketPanel>(*selling, "ticketPanel")->cart().size() >= 3;
                });
                save(frame, QStringLiteral("frame_selling"), size);

                // The longest amounts the till can reach, and an error under
                // them: nothing may be cut or pushed out of the dialog.
                selling::Cart large = test::child<TicketPanel>(*selling, "ticketPanel")->cart();
                // Guards the front() calls below, which need a line to change.
                ASSERT_FALSE(large.empty());
                // One line, an article without a promotion to ask the server for.
                large.resize(1);
                large.front().quantity = selling::kMaxQuantity - 1;
                large.front().unit_price = 9999.99;
                selling->setCart(large);
                QTest::mouseClick(test::child<QPushButton>(*selling, "charge"), Qt::LeftButton);
                auto* pay = selling->findChild<PayDialog*>(QStringLiteral("payDialog"));
                ASSERT_NE(pay, nullptr);
                QTest::mouseClick(test::child<QPushButton>(*pay, "mode_mixed"), Qt::LeftButton);
                auto* cardPart = test::child<Keypad>(*pay, "cardKeypad");
                for (int i = 0; i < 10; ++i)
                    QTest::mouseClick(cardPart->key(QStringLiteral("9")), Qt::LeftButton);
                // More on the card than the total: refused with an error.
                auto* confirm = test::child<QPushButton>(*pay, "confirm");
                // A click on a disabled button does nothing, so the dialog has to be ready before
                // it is confirmed.
                ASSERT_TRUE(test::waitUntil([confirm] { return confirm->isEnabled(); }));
                QTest::mouseClick(confirm, Qt::LeftButton);
                // The exact message shows that the amount was refused for the right reason, before
                // any payment reached the terminal, which would have thrown.
                EXPECT_EQ(test::shownText(*pay, "error"),
                          i18n::t(QStringLiteral("pay.card_over_total")));
                save(*pay, QStringLiteral("pay_long_amount"), size);
                pay->reject();
                // Empties the ticket so that the long amounts do not appear behind the later
                // pictures.
                selling->setCart({});

                SettingsOverlay* settings = overlays->openSettings();
                // Leaves a margin around the overlay and stops its width at 980: a 1366x800 window
                // gives 980x760, and 1024x640 gives 944x600.
                settings->resize(std::min(980, size.width() - 80), size.height() - 40);
                test::waitUntil([&] { return settings->printersLoaded(); });
                save(*settings, QStringLiteral("settings"), size);
                // The overlay may show only part of its content, so the content widget is grabbed
                // as well, at its full height.
                if (auto* content = settings->findChild<QWidget*>(QStringLiteral("settingsContent")))
                    save(*content, QStringLiteral("settings_content"), size);

                SessionOverlay* session = overlays->openSession();
                ASSERT_NE(session, nullptr);
                save(*session, QStringLiteral("session"), size);
                session->close();
                settings->close();

                // The rail button stays hidden until the till knows that this view is available.
                // The view is opened only after that, and if either step fails the picture is left
                // out without failing the test.
                if (test::waitUntil([&] {
                        return !test::child<QToolButton>(frame, "rail_punto")->isHidden();
                    }) &&
                    frame.showView(QStringLiteral("punto"))) {
                    test::child<QLineEdit>(*frame.pickupDesk(), "pickupScan")
                        ->setText(QStringLiteral("PR-ES-1007"));
                    // Return submits the code just typed, and the parcels then come from the
                    // server, hence the wait before the picture.
                    QTest::keyClick(test::child<QLineEdit>(*frame.pickupDesk(), "pickupScan"),
                                    Qt::Key_Return);
                    test::waitUntil([&] { return !frame.pickupDesk()->parcels().empty(); });
                    save(frame, QStringLiteral("pickup"), size);
                }
            }
        }
    }
    // Put back because the language is shared by all the tests in the process.
    ui::applyLanguage(QStringLiteral("es"));
}

}  // namespace
