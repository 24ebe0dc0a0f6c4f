// The settings overlay driven like a shop would: the printer kinds and what
// each keeps, the printer list, the test print's failure, the catalogue
// downloaded again from the demo server with its progress, and the device's
// refusals to be forgotten. Set QUELVO_SCREENSHOTS to a folder to keep
// pictures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <set>

#include "app/host_ports.h"
#include "demo_till.h"
#include "base/app_log.h"
#include "engine/engine.h"
#include "fake_store.h"
#include "find_widget.h"
#include "i18n/i18n.h"
#include "run_task.h"
#include "screenshot.h"
#include "ui/frame/till_frame.h"
#include "ui/frame/till_overlays.h"
#include "ui/kit/language.h"
#include "ui/kit/theme.h"
#include "ui/kit/ticket_paper.h"
#include "ui/register/closed_till_screen.h"
#include "ui/settings/device_settings_section.h"
#include "ui/settings/settings_overlay.h"

namespace {

// The printers as the overlay sees them: the installed ones from a script,
// jobs to the configured printer as the application sends them.
class SettingsHost : public host::HostPrinters {
public:
    std::vector<std::string> printers;
    bool listFails = false;

    QCoro::Task<std::vector<std::string>> installedPrinters() override {
        // The body is a coroutine, so the exception is kept in the task and comes out where the
        // caller awaits it, not at the call itself.
        if (listFails) throw std::runtime_error("No se han podido leer las impresoras del sistema");
        co_return printers;
    }
};

class SettingsOverlayTest : public ::testing::Test {
protected:
    // One server serves the whole suite, so what a test changes on it would reach the next one;
    // SetUp() puts it back each time.
    static void SetUpTestSuite() {
        // Three pages of the catalogue, so that the download shows progress.
        s_server = std::make_unique<test::DemoServer>(QStringLiteral("es"), 1200);
    }
    static void TearDownTestSuite() { s_server.reset(); }

    // Some tests also call this by hand between the rounds of a loop, so it must work in the
    // middle of a test. It leaves the store alone: started() replaces the store's data as a whole.
    void SetUp() override {
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) theme::apply(*app);
        ui::applyLanguage(QStringLiteral("es"));
        ASSERT_EQ(server().call("POST", "/__admin/reset", Json::object()).status, 200);
        server().setFaults(Json::array());
    }
    void TearDown() override {
        // The overlay was built on the engine and goes before it. The language is put back because
        // it belongs to the application and would otherwise carry over into the next test.
        overlay.reset();
        ui::applyLanguage(QStringLiteral("es"));
    }

    static test::DemoServer& server() { return *s_server; }

    // A till registered on the demo server, with `printer` configured.
    Engine& started(const Json& printer = Json{{"kind", "none"}}) {
        // The registration runs against the server and yields the records a registered till would
        // have. They are copied into the fake store, so the engine starts as that till instead of
        // registering itself.
        till = test::registerDemoTill(server(), "duena@demo.quelvo.test", "Demo-duena-2026");
        store->data = till.records;
        // The configuration is stored as JSON text: it is parsed, only "printer" is replaced, and
        // it is written back before the engine starts and reads it.
        Json config = Json::parse(store->data.at("app:config"));
        config["printer"] = printer;
        store->data["app:config"] = config.dump();
        engine = std::make_unique<Engine>([s = store] { return test::openFake(s); }, &network);
        engine->printing().setPrinterPort(hostPrinters);
        engine->start();
        EXPECT_TRUE(test::waitUntil([this] { return engine->state().ready && engine->state().online; }));
        // Start-up also sends and fetches. Waiting for that to end keeps it from mixing with the
        // faults and state changes a test sets up next.
        EXPECT_TRUE(test::waitUntil([this] { return !engine->outbox().syncRunning(); }));
        return *engine;
    }

    // Needs started() first, as it dereferences the engine. It returns once the printers are
    // loaded, because choosing the system kind takes the first listed name, and with an empty list
    // that name is empty.
    SettingsOverlay& open() {
        overlay = std::make_unique<SettingsOverlay>(*engine);
        overlay->resize(980, 760);
        overlay->show();
        EXPECT_TRUE(test::waitUntil([this] { return overlay->printersLoaded(); }));
        return *overlay;
    }

    // Reads the store and not the engine, so the tests compare what would still be there after a
    // restart. Without a "printer" entry it answers null.
    Json storedPrinter() const { return Json::parse(store->data.at("app:config")).value("printer", Json()); }

    // Waits until the printer shown is the one stored, and answers it.
    Json settled() {
        // Two things are awaited: no save is running, and the engine has taken over the same
        // printer the overlay shows. Only then is the stored text worth reading.
        EXPECT_TRUE(test::waitUntil([this] {
            return !overlay->saving() && engine->state().config.printer == overlay->printer();
        }));
        return storedPrinter();
    }

    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    void retype(QLineEdit* field, const QString& text) {
        field->setFocus();
        // Select and Backspace empty the field first, which is the whole edit when `text` is
        // empty. The rest arrives one key at a time, so handlers of each change see the half-typed
        // values too.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    QStringList listed() const {
        QStringList texts;
        for (int i = 0; i < test::child<QComboBox>(*overlay, "printerList")->count(); ++i)
            texts << test::child<QComboBox>(*overlay, "printerList")->itemText(i);
        return texts;
    }

    void screenshot(QWidget& widget, const QString& name) {
        // The language goes into the file name so that the Spanish and Arabic rounds of a test do
        // not overwrite each other's pictures.
        test::screenshot(widget, name + "_" + i18n::currentLanguage());
    }

    static inline std::unique_ptr<test::DemoServer> s_server;
    // Declared before the engine, which keeps a pointer to it: members are destroyed in reverse
    // order, so the manager outlives the engine.
    QNetworkAccessManager network;
    std::shared_ptr<test::FakeStore> store = std::make_shared<test::FakeStore>();
    std::unique_ptr<Engine> engine;
    test::DemoTill till;
    std::shared_ptr<SettingsHost> hostPrinters = std::make_shared<SettingsHost>();
    // Must stay below `hostPrinters`: members are initialised in the order of declaration, and
    // this reference binds to the object that pointer holds.
    SettingsHost& host = *hostPrinters;
    std::unique_ptr<SettingsOverlay> overlay;
};

TEST_F(SettingsOverlayTest, PrinterKindsKeepWidthAndDrawerAndSetTheirOwnFields) {
    host.printers = {"Tiquetera", "PDF"};
    started();
    open();
    EXPECT_TRUE(test::child<QPushButton>(*overlay, "printerNone")->isChecked());
    EXPECT_FALSE(test::child<QPushButton>(*overlay, "paper80")->isVisible())
        << "no paper or drawer without a printer";

    // From none: 80 mm and the drawer on, the first listed printer.
    click(test::child<QPushButton>(*overlay, "printerSystem"));
    // Comparing the dumped text fixes the order of the fields as well, and shows that no field is
    // left over from another kind. Width is counted in columns: 48 on 80 mm paper, 32 on 58 mm.
    EXPECT_EQ(settled().dump(), R"({"kind":"system","name":"Tiquetera","width":48,"drawer":true})");
    EXPECT_EQ(test::child<QComboBox>(*overlay, "printerList")->currentText(), "Tiquetera");

    click(test::child<QPushButton>(*overlay, "paper58"));
    test::child<QCheckBox>(*overlay, "printerDrawer")->click();
    test::child<QComboBox>(*overlay, "printerList")->setCurrentIndex(1);
    // Qt emits activated() only when a user picks an entry, not for setCurrentIndex(), so the test
    // emits it itself after moving the selection.
    emit test::child<QComboBox>(*overlay, "printerList")->activated(1);
    // Width, drawer and name were changed one after another without waiting in between. The stored
    // text must hold the three of them, so a later save may not bring back an older value.
    EXPECT_EQ(settled().dump(), R"({"kind":"system","name":"PDF","width":32,"drawer":false})");

    // To the network: width and drawer stay, an empty host and port 9100.
    click(test::child<QPushButton>(*overlay, "printerNetwork"));
    EXPECT_EQ(settled().dump(), R"({"kind":"network","host":"","port":9100,"width":32,"drawer":false})");
    EXPECT_EQ(test::child<QLineEdit>(*overlay, "printerPort")->text(), "9100");

    // The host loses its spaces as it is typed; every keystroke is kept.
    retype(test::child<QLineEdit>(*overlay, "printerHost"), " 192.168.1.60 ");
    EXPECT_EQ(test::child<QLineEdit>(*overlay, "printerHost")->text(), "192.168.1.60");
    EXPECT_EQ(settled()["host"], "192.168.1.60");

    // The port: a number, else 9100.
    const std::pair<QString, int> ports[] = {{"9101", 9101}, {"", 9100}, {"0", 9100}, {"99999", 9100}, {"515", 515}};
    // "0" and "99999" are numbers too, but lie outside the TCP range of 1 to 65535 and so fall
    // back to 9100. While "99999" is typed the field passes through the valid 9999; the value that
    // counts is the one stored after the last key.
    for (const auto& [typed, kept] : ports) {
        retype(test::child<QLineEdit>(*overlay, "printerPort"), typed);
        EXPECT_EQ(settled()["port"], kept) << typed.toStdString();
    }

    // Back to none keeps nothing; system again starts from the defaults.
    click(test::child<QPushButton>(*overlay, "printerNone"));
    EXPECT_EQ(settled().dump(), R"({"kind":"none"})");
    click(test::child<QPushButton>(*overlay, "printerSystem"));
    // The choices made earlier in this test were PDF, 32 columns and no drawer. Getting the first
    // printer, 48 and true shows that passing through "none" dropped them.
    EXPECT_EQ(settled().dump(), R"({"kind":"system","name":"Tiquetera","width":48,"drawer":true})");
    screenshot(*overlay, "settings_printer_system");
}

TEST_F(SettingsOverlayTest, ThePrinterListKeepsTheConfiguredPrinterOnTop) {
    struct Case {
        // `installed` and `listFails` script the host, `configured` is the name already stored,
        // and `shown` is the expected list from top to bottom.
        std::vector<std::string> installed;
        bool listFails;
        const char* configured;
        QStringList shown;
    };
    // A configured printer that is installed keeps its place: with "PDF" stored the list stays
    // Tiquetera, PDF and only the selection moves. With no printers and no name, a dash fills the
    // list as its one entry.
    const Case cases[] = {
        // Unplugged or renamed: still there, first, and chosen.
        {{"Tiquetera", "PDF"}, false, "Cocina", {"Cocina", "Tiquetera", "PDF"}},
        {{"Tiquetera", "PDF"}, false, "PDF", {"Tiquetera", "PDF"}},
        // A list that cannot be read is an empty list, not an error.
        {{"Tiquetera"}, true, "Cocina", {"Cocina"}},
        {{}, false, "", {QStringLiteral("—")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured);
        host.printers = c.installed;
        host.listFails = c.listFails;
        // Each round registers a till and starts a new engine, so the configured name reaches the
        // overlay through the store, as it would after a restart.
        started(Json{{"kind", "system"}, {"name", c.configured}, {"width", 48}, {"drawer", false}});
        open();
        EXPECT_EQ(listed(), c.shown);
        // The printer's name is the entry's data, not its label. In the last case the label is a
        // dash while the data is empty, so the dash can never be stored as a name.
        EXPECT_EQ(
            test::child<QComboBox>(*overlay, "printerList")->currentData().toString().toStdString(),
            c.configured);
        EXPECT_EQ(overlay->errorText(), "");
        // The overlay goes before the engine it was built on. SetUp() then resets the server,
        // where the next round registers its till.
        overlay.reset();
        engine.reset();
        SetUp();
    }

    // No printer installed: choosing "system" keeps an empty name.
    host.printers.clear();
    host.listFails = false;
    started();
    open();
    click(test::child<QPushButton>(*overlay, "printerSystem"));
    EXPECT_EQ(settled()["name"], "");
    EXPECT_EQ(listed(), QStringList{QStringLiteral("—")});
}

TEST_F(SettingsOverlayTest, TheTestPrintReachesThePrinterOrShowsItsFailureAsItIs) {
    // A network printer that is not there.
    const test::RefusingPort nobody;
    started(Json{{"kind", "network"}, {"host", "127.0.0.1"}, {"port", nobody.port()}, {"width", 48}, {"drawer", true}});
    open();
    click(test::child<QPushButton>(*overlay, "printerTest"));
    // The text stays empty until the connection attempt has ended, so this wait has a longer limit
    // of 15 seconds.
    ASSERT_TRUE(test::waitUntil([this] { return !overlay->testText().isEmpty(); }, 15000));
    // Only the start of the message is compared. What follows the colon is the reason for the
    // failed connection, which the test leaves open.
    EXPECT_TRUE(overlay->testText().startsWith(QStringLiteral("La impresora 127.0.0.1:%1 no responde: ").arg(nobody.port())))
        << overlay->testText().toStdString();
    EXPECT_TRUE(test::child<QPushButton>(*overlay, "printerTest")->isEnabled());
    // The page is on screen beside the printing, printed or not.
    TicketPaper* paper = overlay->findChild<TicketPaper*>(QStringLiteral("printerTestPaper"));
    ASSERT_NE(paper, nullptr);
    EXPECT_TRUE(paper->isVisible());
    EXPECT_TRUE(paper->text().contains(QStringLiteral("Impresora lista"))) << paper->text().toStdString();
    EXPECT_TRUE(paper->text().contains(QStringLiteral("<< cut >>")));
    screenshot(*overlay, "settings_test_failed");

    // The printer simulator takes the test page; the failure goes away.
    QTemporaryDir jobs;
    test::PrinterSim printer(jobs.path());
    // Only the port changes; the host is still loopback, where the simulator listens.
    retype(test::child<QLineEdit>(*overlay, "printerPort"), QString::number(printer.port()));
    settled();
    EXPECT_EQ(overlay->testText(), "") << "a new setting clears the old failure";
    click(test::child<QPushButton>(*overlay, "printerTest"));
    // The simulator numbers its jobs. The .txt file is the sign that a job has arrived, and the
    // .bin file of the same number holds the bytes that are compared below.
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(jobs.path() + "/job-0001.txt"); }, 15000));
    EXPECT_TRUE(test::waitUntil(
        [this] { return test::child<QPushButton>(*overlay, "printerTest")->isEnabled(); }));
    EXPECT_EQ(overlay->testText(), "");
    QFile sent(jobs.path() + "/job-0001.bin");
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    EXPECT_EQ(paper->bytes(), sent.readAll()) << "the screen shows the bytes the printer got";

    // On 58 mm paper the page on screen narrows with it.
    const int wide = paper->image().width();
    click(test::child<QPushButton>(*overlay, "paper58"));
    settled();
    click(test::child<QPushButton>(*overlay, "printerTest"));
    // There is no wait after the click: the page on screen changes with the press itself and does
    // not depend on the print being finished.
    EXPECT_EQ(paper->columns(), 32);
    EXPECT_LT(paper->image().width(), wide);
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(jobs.path() + "/job-0002.txt"); }, 15000));
    QFile narrow(jobs.path() + "/job-0002.bin");
    ASSERT_TRUE(narrow.open(QIODevice::ReadOnly));
    EXPECT_EQ(paper->bytes(), narrow.readAll());
}

TEST_F(SettingsOverlayTest, TheTestPageOnScreenReadsLeftToRightAndFitsTheOverlay) {
    // Two languages and two sizes make four rounds, each with its own till, engine and overlay.
    for (const QString& lang : {QStringLiteral("es"), QStringLiteral("ar")}) {
        for (const QSize size : {QSize(1366, 800), QSize(1024, 640)}) {
            SCOPED_TRACE((lang + QStringLiteral(" %1x%2").arg(size.width()).arg(size.height())).toStdString());
            // SetUp() switches to Spanish, so the language of the round has to be applied after it
            // and before the overlay is built.
            SetUp();
            ui::applyLanguage(lang);
            const test::RefusingPort nobody;
            started(Json{{"kind", "network"}, {"host", "127.0.0.1"}, {"port", nobody.port()}});
            open();
            overlay->resize(size);
            click(test::child<QPushButton>(*overlay, "printerTest"));
            auto* paper = overlay->findChild<TicketPaper*>(QStringLiteral("printerTestPaper"));
            ASSERT_NE(paper, nullptr);
            // The printer is not there; then the page is scrolled into view,
            // as the cashier would see it after the press.
            ASSERT_TRUE(test::waitUntil([this] { return !overlay->testText().isEmpty(); }, 15000));
            // Events are processed before scrolling so that the layout has made room for the
            // failure text, and again afterwards so that the paper is in its final place when it
            // is measured.
            QCoreApplication::processEvents();
            overlay->findChild<QScrollArea*>()->ensureWidgetVisible(paper);
            QCoreApplication::processEvents();
            // Under Arabic the interface is mirrored, but the paper must not be, since the
            // printer's columns run from left to right.
            EXPECT_EQ(paper->layoutDirection(), Qt::LeftToRight);
            EXPECT_TRUE(paper->text().contains(QStringLiteral("Impresora lista")))
                << "the page keeps the store's language";
            // The paper sits deep inside the scrolled contents, so its corner is translated into
            // the overlay's coordinates. The check then asks for the full rectangle, so a page
            // taller than the 640 pixels of the small size would fail.
            const QRect shown(paper->mapTo(overlay.get(), QPoint(0, 0)), paper->size());
            EXPECT_TRUE(overlay->rect().contains(shown)) << "the whole page is in the overlay";
            screenshot(*overlay, QStringLiteral("settings_test_page_%1x%2").arg(size.width()).arg(size.height()));
            overlay.reset();
            engine.reset();
            // Called by hand to put the language back to Spanish; the overlay is already gone, and
            // resetting an empty pointer does nothing.
            TearDown();
        }
    }
}

TEST_F(SettingsOverlayTest, TheDeviceSectionSaysWhereTheLogIs) {
    started();
    open();
    EXPECT_EQ(overlay->findChild<DeviceSettingsSection*>()->logText(), "") << "no log written";
    // The overlay is closed and opened again around the opening of the log, so the section is
    // built with a log in place.
    overlay.reset();
    QTemporaryDir folder;
    app_log::open(folder.path());
    open();
    const QString shown = overlay->findChild<DeviceSettingsSection*>()->logText();
    // The log is closed once its text has been read and before `folder` goes out of scope, as the
    // temporary folder is deleted then and an open file can prevent that on Windows.
    app_log::close();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Registro del programa, para soporte: "))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QDir(folder.path()).filePath(QStringLiteral("quelvo-zereraz.log"))));
}

TEST_F(SettingsOverlayTest, TheTestPrintLeavesThePageWhereItIs) {
    const test::RefusingPort nobody;
    started(Json{{"kind", "network"}, {"host", "127.0.0.1"}, {"port", nobody.port()},
                 {"width", 48}, {"drawer", true}});
    open();
    overlay->resize(980, 520);  // short enough for the sections to scroll
    auto* scroll = test::child<QScrollArea>(*overlay, "settingsScroll");
    auto* testButton = test::child<QPushButton>(*overlay, "printerTest");
    QCoreApplication::processEvents();
    // With margins of 0 the page scrolls just far enough to show the button, which makes the click
    // possible and leaves the position that must not change.
    scroll->ensureWidgetVisible(testButton, 0, 0);
    const int before = scroll->verticalScrollBar()->value();
    // If the sections fitted without scrolling, the position would stay 0 whatever happened and
    // the comparisons below would prove nothing.
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    click(testButton);
    // The position is checked twice because the contents can grow twice: at the press, when the
    // page appears, and later, when the failure text arrives.
    EXPECT_EQ(scroll->verticalScrollBar()->value(), before) << "while the page prints";
    ASSERT_TRUE(test::waitUntil([this] { return !overlay->testText().isEmpty(); }, 15000));
    EXPECT_EQ(scroll->verticalScrollBar()->value(), before) << "with the failure shown";
}

TEST_F(SettingsOverlayTest, TheCatalogueDownloadsAgainShowingHowFarItHasCome) {
    Engine& e = started();
    open();
    EXPECT_TRUE(overlay->catalogText().contains(QStringLiteral("—"))) << "never downloaded";

    // Each page answers late, so that the label can be seen moving.
    server().setFaults(Json::array({{{"method", "GET"}, {"path", "/vendor/pos/devices/*"}, {"delay_ms", 300}}}));
    // A set, because the same label is read many times over. With 300 ms for each answer and a
    // reading every 5 ms, a label that stands until the next page comes is seen about 60 times.
    std::set<QString> labels;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        labels.insert(test::child<QPushButton>(*overlay, "catalogRefresh")->text());
    });
    // Started before the click, so that the first change of the label is not missed. `labels` is
    // declared before the timer and therefore outlives it.
    watch.start(5);
    click(test::child<QPushButton>(*overlay, "catalogRefresh"));
    EXPECT_FALSE(test::child<QPushButton>(*overlay, "catalogRefresh")->isEnabled())
        << "disabled while it runs";
    ASSERT_TRUE(test::waitUntil([&] { return !overlay->busy(); }, 30000)) << overlay->errorText().toStdString();
    watch.stop();
    // The 1200 articles come 500 at a time, so the label passes 500 and 1000 before the last page
    // brings the remaining 200.
    EXPECT_TRUE(labels.count(QStringLiteral("500 / 1200"))) << "labels seen: " << labels.size();
    EXPECT_TRUE(labels.count(QStringLiteral("1000 / 1200")));
    EXPECT_EQ(overlay->errorText(), "");
    ASSERT_TRUE(e.state().catalogMeta.is_object());
    // The count is checked in the stored description and in the loaded catalogue, which could
    // differ if a page were lost on the way.
    EXPECT_EQ(e.state().catalogMeta["count"], 1200);
    EXPECT_EQ(e.state().catalog->size(), 1200u);
    EXPECT_EQ(test::child<QPushButton>(*overlay, "catalogRefresh")->text(),
              i18n::t("settings.catalog_refresh"));
    // The expected label is rebuilt from the saved moment: ISO text with milliseconds, turned into
    // local time and written in the system's short format. Comparing with the present time instead
    // would fail whenever the minute changed.
    const QDateTime saved =
        QDateTime::fromString(QString::fromStdString(e.state().catalogMeta["saved_at"].get<std::string>()), Qt::ISODateWithMs);
    EXPECT_EQ(overlay->catalogText(),
              i18n::t("settings.catalog_state",
                      {{"n", 1200},
                       {"date", ui::leftToRightRun(QLocale::system().toString(saved.toLocalTime(), QLocale::ShortFormat))}}));

    // Offline there is nothing to download from.
    server().setFaults(Json::array());
    // Only the engine's state goes offline; the server is still running. The button has to follow
    // the flag without a failed request first.
    e.patch([](EngineState& s) { s.online = false; });
    EXPECT_FALSE(test::child<QPushButton>(*overlay, "catalogRefresh")->isEnabled());
}

TEST_F(SettingsOverlayTest, TheDeviceIsNotForgottenWhileWorkIsUnsentOrAChargeUnresolved) {
    Engine& e = started();
    open();
    // A copy, since the state's book is emptied when the device is forgotten at the end.
    const DeviceBook book = *e.state().book;
    // The two-argument arg() fills %1 and %2 in one go, so a percent sign in the till's name
    // cannot be taken for a placeholder.
    EXPECT_EQ(overlay->deviceText(), QStringLiteral("%1 · %2 · último tique %3")
                                         .arg(ui::leftToRightRun(QString::fromStdString(e.state().register_->name)),
                                              ui::leftToRightRun(QString::fromStdString(book.series.code)))
                                         .arg(book.series.last_number));

    // Refused at once, without the confirmation.
    e.patch([](EngineState& s) { s.unsent = 2; });
    click(test::child<QPushButton>(*overlay, "deviceForget"));
    EXPECT_FALSE(overlay->confirmingForget());
    EXPECT_EQ(overlay->errorText(), i18n::t("settings.forget_unsent"));
    e.patch([](EngineState& s) {
        // The counter goes back to 0 so that the pending charge is the only reason left; each of
        // the two reasons has its own message.
        s.unsent = 0;
        s.pending = Json{{"idempotency_key", "k-1"}};
    });
    click(test::child<QPushButton>(*overlay, "deviceForget"));
    EXPECT_FALSE(overlay->confirmingForget());
    EXPECT_EQ(overlay->errorText(), i18n::t("error.pending_charge"));
    e.patch([](EngineState& s) { s.pending = nullptr; });

    // An event the counter had not seen yet: the device's own check refuses.
    store->data["device:event:0000000001"] = R"({"seq":1,"client_id":"c-1","kind":"sale"})";
    click(test::child<QPushButton>(*overlay, "deviceForget"));
    // The counter still says 0, so this press gets as far as the confirmation, and the earlier
    // refusal has been cleared from the error line.
    ASSERT_TRUE(overlay->confirmingForget());
    EXPECT_EQ(overlay->errorText(), "");
    screenshot(*overlay, "settings_forget_confirm");
    click(test::child<QPushButton>(*overlay, "forgetYes"));
    // The unsent event is found only after "yes", while the work is running. Once it ends, the
    // refusal must be shown and the book must still be there.
    ASSERT_TRUE(test::waitUntil([this] { return !overlay->busy(); }));
    EXPECT_EQ(overlay->errorText(), i18n::t("settings.forget_unsent"));
    EXPECT_TRUE(e.state().book.has_value());

    // With nothing left, it goes after the confirmation.
    store->data.erase("device:event:0000000001");
    click(test::child<QPushButton>(*overlay, "deviceForget"));
    click(test::child<QPushButton>(*overlay, "forgetNo"));
    EXPECT_FALSE(overlay->confirmingForget());
    EXPECT_TRUE(e.state().book.has_value()) << "cancelled";
    click(test::child<QPushButton>(*overlay, "deviceForget"));
    click(test::child<QPushButton>(*overlay, "forgetYes"));
    ASSERT_TRUE(test::waitUntil([&] { return !e.state().book.has_value(); }));
    // The store is read without a further wait, so the record has to be gone from it by the time
    // the state lets go of the book.
    EXPECT_EQ(store->data.count("device:book"), 0u);
}

TEST_F(SettingsOverlayTest, LockAndSignOut) {
    Engine& e = started();
    open();
    // Lock comes before sign-out because each step is checked against what it must leave: locking
    // clears the operator but not the account, and signing out clears the account but not the
    // device.
    click(test::child<QPushButton>(*overlay, "deviceLock"));
    ASSERT_TRUE(test::waitUntil([&] { return !e.state().operator_.has_value(); }));
    EXPECT_TRUE(e.state().auth.has_value()) << "locking keeps the account";
    click(test::child<QPushButton>(*overlay, "deviceLogout"));
    ASSERT_TRUE(test::waitUntil([&] { return !e.state().auth.has_value(); }));
    EXPECT_TRUE(e.state().book.has_value()) << "signing out keeps the device";
}

TEST_F(SettingsOverlayTest, TheRailOpensItInEveryLanguage) {
    for (const QString& lang : {QStringLiteral("es"), QStringLiteral("ar")}) {
        SCOPED_TRACE(lang.toStdString());
        // The first round repeats what the framework has already done; the second needs it after
        // the TearDown() at the end of the loop.
        SetUp();
        ui::applyLanguage(lang);
        Engine& e = started();
        {
            // The frame lives in a block of its own so that it and its child widgets are destroyed
            // before the engine they use is reset below.
            TillFrame frame(e);
            auto* closed = new ClosedTillScreen(e);
            frame.setSellingPages(new QWidget, closed);
            auto* overlays = new TillOverlays(e, &frame, closed);
            // The frame only announces that an overlay is wanted. Without this connection a press
            // on the rail would open nothing.
            QObject::connect(&frame, &TillFrame::overlayRequested, overlays, &TillOverlays::open);
            frame.resize(1366, 800);
            frame.show();
            click(test::child<QToolButton>(frame, "rail_settings"));
            auto* opened = frame.findChild<SettingsOverlay*>();
            // The overlay is looked up right after the click, so it has to be created while the
            // press is being handled.
            ASSERT_NE(opened, nullptr);
            EXPECT_TRUE(opened->isVisible());
            EXPECT_EQ(opened->title(), i18n::t("settings.title"));
            EXPECT_EQ(opened->layoutDirection(), lang == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
            // A second press raises the same overlay.
            click(test::child<QToolButton>(frame, "rail_settings"));
            // Counts the overlays under the frame, so a second one hidden behind the first would
            // be noticed too.
            EXPECT_EQ(frame.findChildren<SettingsOverlay*>().size(), 1);
            screenshot(*opened, "settings_overlay");
            opened->close();
        }
        engine.reset();
        TearDown();
    }
}

}  // namespace
