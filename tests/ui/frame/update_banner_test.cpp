// The update banner on a till selling on the demo server: its texts and
// button in each state, the progress bar, the hold-back while a sale is open,
// and the selling page refusing articles and Charge while an update installs.
// The host is a stand-in port whose install the test steps through. Set
// QUELVO_SCREENSHOTS to a folder to keep the pictures of every phase.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>
#include <QVBoxLayout>
#include <deque>

#include "demo_selling_till.h"
#include "demo_till.h"
#include "engine/engine.h"
#include "fake_store.h"
#include "find_widget.h"
#include "i18n/i18n.h"
#include "run_task.h"
#include "selling/charge.h"
#include "screenshot.h"
#include "ui/frame/update_banner.h"
#include "ui/kit/language.h"
#include "ui/kit/theme.h"
#include "ui/selling/selling_page.h"
#include "ui/selling/ticket_panel.h"
#include "app/host_updates.h"
#include "backoffice/reports/reports.h"
#include "base/app_log.h"
#include "host/linux/package_installer.h"
#include "host/system_host.h"
#include "update/update_flags.h"
#include "update/update_port.h"
#include "update_server.h"

#include <QFile>
#include <QTemporaryDir>
#include <atomic>

namespace {

// A host whose install runs only as far as the test lets it: each step the
// test pushes is shown, and the install ends with the failure text set (or
// success).
class SteppedPort : public update::UpdatePort {
public:
    update::StoreCheck store;
    std::optional<std::string> latest = std::string("1.0.13");
    std::function<void(const update::Progress&)> show;
    bool installing = false;
    bool finish = false;
    std::optional<std::string> failure;
    std::string storeAnswer = "al_dia";
    int exeInstalls = 0;
    int storeInstalls = 0;

    QCoro::Task<update::StoreCheck> checkStore() override { co_return store; }
    QCoro::Task<std::optional<std::string>> latestVersion() override { co_return latest; }
    QCoro::Task<std::string> installFromStore() override {
        ++storeInstalls;
        installing = true;
        while (!finish) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        installing = false;
        finish = false;
        co_return storeAnswer;
    }
    QCoro::Task<void> installVersion(std::string, std::function<void(const update::Progress&)> onProgress) override {
        ++exeInstalls;
        show = std::move(onProgress);
        installing = true;
        while (!finish) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        installing = false;
        finish = false;
        show = nullptr;
        if (failure) throw std::runtime_error(*failure);
    }
};

class UpdateBannerTest : public ::testing::Test {
protected:
    UpdateBannerTest() : store(std::make_shared<test::FakeStore>()) {
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) theme::apply(*app);
        ui::applyLanguage(QStringLiteral("es"));
        store->data["app:config"] = Json{{"backend_url", server.baseUrl()}}.dump();
        engine = std::make_unique<Engine>([s = store] { return test::openFake(s); }, &network);
        engine->start();
        EXPECT_TRUE(test::waitUntil([this] { return engine->state().ready; }));
        test::runTask(test::openDemoSellingTill(engine.get()));
        // The banner above the selling page, as in the till's main area.
        window.resize(1366, 800);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        banner = new UpdateBanner(*engine, flags, port, &window);
        page = new SellingPage(*engine, &window);
        page->setUpdateFlags(&flags);
        column->addWidget(banner);
        column->addWidget(page, 1);
        window.show();
    }

    QPushButton* install() { return test::child<QPushButton>(window, "updateInstall"); }
    QPushButton* charge() { return test::child<QPushButton>(window, "charge"); }
    const selling::Cart& cart() { return test::child<TicketPanel>(window, "ticketPanel")->cart(); }
    void scanSomething() {
        const auto& index = *engine->state().catalog;
        for (std::size_t i = 0; i < index.size(); ++i) {
            const Json item = index.item(i);
            if (!item.value("tracked", false) && !item.value("weighed", false) && item["ean"].is_string() &&
                item["price"].is_number()) {
                auto* search = test::child<QLineEdit>(window, "search");
                search->setText(QString::fromStdString(item["ean"].get<std::string>()));
                QTest::keyClick(search, Qt::Key_Return);
                test::waitUntil([this] { return !page->searching(); });
                return;
            }
        }
        ADD_FAILURE() << "no plain article in the demo catalogue";
    }
    // Pictures in both languages and both window sizes.
    void pictures(const QString& phase) {
        for (const char* lang : {"es", "ar"}) {
            ui::applyLanguage(QString::fromLatin1(lang));
            for (const QSize size : {QSize(1366, 800), QSize(1024, 640)}) {
                window.resize(size);
                test::screenshot(window, QStringLiteral("update_%1_%2_%3x%4")
                                             .arg(phase, QLatin1String(lang))
                                             .arg(size.width())
                                             .arg(size.height()));
            }
        }
        ui::applyLanguage(QStringLiteral("es"));
        window.resize(1366, 800);
    }

    test::DemoServer server{QStringLiteral("es"), 40};
    QNetworkAccessManager network;
    std::shared_ptr<test::FakeStore> store;
    std::unique_ptr<Engine> engine;
    update::UpdateFlags flags;
    SteppedPort port;
    QWidget window;
    UpdateBanner* banner = nullptr;
    SellingPage* page = nullptr;
};

TEST_F(UpdateBannerTest, ANewerInstallerWaitsForTheSaleThenShowsEveryPhaseAndTheFailure) {
    ASSERT_TRUE(test::waitUntil([this] { return banner->isVisible(); }));
    EXPECT_EQ(banner->text(),
              "Hay una versión nueva de QuelvoPOS (\u20661.0.13\u2069). Actualízala cuando termines de "
              "vender: las ventas guardadas no se pierden.");
    EXPECT_EQ(install()->text(), "Actualizar ahora");
    EXPECT_TRUE(install()->isEnabled());
    pictures("available");

    // Lines in the cart: held back until it is emptied.
    scanSomething();
    ASSERT_FALSE(cart().empty());
    EXPECT_TRUE(flags.saleOpen());
    EXPECT_FALSE(install()->isEnabled());
    EXPECT_EQ(install()->text(), "Termina la venta para actualizar.");
    EXPECT_EQ(install()->toolTip(), "Termina la venta para actualizar.");
    pictures("after_sale");
    QTest::mouseClick(install(), Qt::LeftButton);
    EXPECT_EQ(port.exeInstalls, 0);
    page->setCart({});
    EXPECT_FALSE(flags.saleOpen());
    EXPECT_TRUE(install()->isEnabled());
    EXPECT_EQ(install()->text(), "Actualizar ahora");

    QTest::mouseClick(install(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return port.installing; }));
    EXPECT_TRUE(flags.updating());
    // Nothing sold while it installs: no article added, Charge refused.
    scanSomething();
    EXPECT_TRUE(cart().empty());
    EXPECT_FALSE(charge()->isEnabled());

    // No length: an empty percentage and a bar without a value.
    EXPECT_EQ(banner->text(), "Descargando la versión \u20661.0.13\u2069… ");
    EXPECT_TRUE(banner->bar()->isVisible());
    EXPECT_EQ(banner->bar()->maximum(), 0);
    EXPECT_FALSE(install()->isVisible());
    pictures("downloading_unknown");
    port.show({"descargando", 524'288, 1'000'000});
    EXPECT_EQ(banner->text(), "Descargando la versión \u20661.0.13\u2069… \u206652 %\u2069");
    EXPECT_EQ(banner->bar()->maximum(), 100);
    EXPECT_EQ(banner->bar()->value(), 52);
    pictures("downloading");
    port.show({"comprobando", 1'000'000, 1'000'000});
    EXPECT_EQ(banner->text(), "Comprobando la firma de Quelvo…");
    EXPECT_FALSE(banner->bar()->isVisible());
    pictures("checking");
    port.show({"instalando", 1'000'000, 1'000'000});
    EXPECT_EQ(banner->text(),
              "Instalando la versión \u20661.0.13\u2069: la app se cerrará y se volverá a abrir sola.");
    pictures("installing");

    port.failure = "El instalador descargado no tiene la firma de Quelvo";
    port.finish = true;
    ASSERT_TRUE(test::waitUntil([this] { return !flags.updating(); }));
    EXPECT_EQ(flags.lastOutcome(), "failed");
    EXPECT_EQ(banner->text(), "No se ha podido actualizar. Vuelve a intentarlo más tarde.");
    EXPECT_TRUE(install()->isEnabled()) << "the user may try again";
    EXPECT_TRUE(charge()->isEnabled() || cart().empty());
    pictures("failed");
    scanSomething();
    EXPECT_FALSE(cart().empty()) << "selling again once the install ended";
}

// Where the caret before a character of a label's text is drawn, as the
// label lays it out (its own direction and font).
qreal drawnAt(const QLabel& label, qsizetype index) {
    QTextLayout layout(label.text(), label.font());
    QTextOption option;
    option.setTextDirection(label.layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(4000);
    layout.endLayout();
    return line.cursorToX(static_cast<int>(index));
}

// In Arabic the percentage reads as the reports view's figures do: the
// language's own number text, then " %", as one left-to-right run. Without
// the run, the right-to-left sentence would carry the sign to the number's
// left ("% 52"): a space stands between them, so the sign does not join the
// number.
TEST_F(UpdateBannerTest, TheArabicPercentageReadsAsTheReportsFigures) {
    ASSERT_TRUE(test::waitUntil([this] { return banner->isVisible(); }));
    ui::applyLanguage(QStringLiteral("ar"));
    QTest::mouseClick(install(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return port.installing; }));
    port.show({"descargando", 524'288, 1'000'000});
    const QString figure = reports::percentText(52, QStringLiteral("ar"));
    EXPECT_EQ(banner->text(),
              i18n::t("update.exe_descargando", {{"version", i18n::leftToRightRun("1.0.13")},
                                                 {"percent", i18n::leftToRightRun(figure)}}));
    auto* label = test::child<QLabel>(window, "updateText");
    ASSERT_EQ(label->layoutDirection(), Qt::RightToLeft);
    const QString text = label->text();
    const qsizetype five = text.indexOf(QStringLiteral("52"));
    const qsizetype sign = text.lastIndexOf(u'%');
    ASSERT_GE(five, 0);
    ASSERT_GT(sign, five);
    // Carets inside the run (between "5" and "2", between the space and
    // "%"), where the direction on both sides is the same.
    EXPECT_LT(drawnAt(*label, five + 1), drawnAt(*label, sign)) << "the digits stand left of the sign";
    pictures("downloading_percent");
    ui::applyLanguage(QStringLiteral("es"));
    port.finish = true;
    ASSERT_TRUE(test::waitUntil([this] { return !flags.updating(); }));
}

TEST_F(UpdateBannerTest, ADeclinedElevationShowsCanceledAndNothingRetries) {
    ASSERT_TRUE(test::waitUntil([this] { return banner->isVisible(); }));
    QTest::mouseClick(install(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return port.installing; }));
    port.failure = "cancelada";
    port.finish = true;
    ASSERT_TRUE(test::waitUntil([this] { return !flags.updating(); }));
    EXPECT_EQ(flags.lastOutcome(), "canceled");
    EXPECT_EQ(banner->text(), "Actualización cancelada. Puedes hacerla cuando quieras.");
    pictures("canceled");
    // A new check (the connection coming back) does not start it again.
    engine->patch([](EngineState& s) { s.online = false; });
    engine->patch([](EngineState& s) { s.online = true; });
    QTest::qWait(50);
    EXPECT_EQ(port.exeInstalls, 1);
    // Offline the button stays but cannot be pressed.
    engine->patch([](EngineState& s) { s.online = false; });
    EXPECT_FALSE(install()->isEnabled());
}

TEST_F(UpdateBannerTest, NoNewerVersionNoBanner) {
    port.latest.reset();  // the manifest equals or is older than this version
    banner->check().setOnline(false);
    banner->check().setOnline(true);
    QTest::qWait(50);
    EXPECT_FALSE(banner->isVisible());
}

TEST_F(UpdateBannerTest, AMandatoryStoreUpdateWaitsForAnIdleTillThenStartsAlone) {
    port.store = update::StoreCheck{true, true, true};
    port.storeAnswer = "cancelada";
    scanSomething();
    ASSERT_FALSE(cart().empty());
    banner->check().setOnline(false);
    banner->check().setOnline(true);
    ASSERT_TRUE(test::waitUntil([this] { return banner->view().route == update::BannerRoute::Store; }));
    EXPECT_TRUE(banner->view().errorKind);
    EXPECT_EQ(banner->text(), "Actualización obligatoria: se instala sola al terminar la venta en curso.");
    pictures("mandatory");
    EXPECT_EQ(port.storeInstalls, 0) << "not during a sale";

    page->setCart({});
    ASSERT_TRUE(test::waitUntil([this] { return port.installing; }));
    EXPECT_EQ(port.storeInstalls, 1);
    EXPECT_EQ(banner->text(),
              "Actualizando… la app se cerrará y se volverá a abrir sola. Las ventas guardadas no se pierden.");
    pictures("store_installing");
    port.finish = true;
    ASSERT_TRUE(test::waitUntil([this] { return !flags.updating(); }));
    EXPECT_EQ(banner->text(), "Actualización cancelada. Puedes hacerla cuando quieras.");
    QTest::qWait(50);
    EXPECT_EQ(port.storeInstalls, 1) << "after a cancel it waits for the user";

    // The user presses it; the store says it is up to date: the banner goes.
    port.storeAnswer = "al_dia";
    QTest::mouseClick(install(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return port.installing; }));
    port.finish = true;
    ASSERT_TRUE(test::waitUntil([this] { return !flags.updating(); }));
    EXPECT_FALSE(flags.lastOutcome());
    EXPECT_NE(banner->view().route, update::BannerRoute::Store);
}

// A charge whose fate was unknown turned out not to have happened (settled
// at start-up, or when the connection came back): its articles return to the
// empty cart, and that is a sale open like any other. A mandatory update
// must not take the till away from those lines.
TEST_F(UpdateBannerTest, ArticlesPutBackByAChargeThatDidNotHappenHoldTheUpdateBack) {
    ASSERT_TRUE(test::waitUntil([this] { return banner->isVisible(); }));
    scanSomething();
    const selling::Cart lines = cart();
    ASSERT_FALSE(lines.empty());
    page->setCart({});
    ASSERT_FALSE(flags.saleOpen());

    selling::Outcome outcome;
    outcome.type = selling::Outcome::Type::NotSold;
    outcome.lines = lines;
    const Json value = outcome;
    engine->patch([&](EngineState& s) { s.outcome = value; });
    ASSERT_EQ(cart().size(), lines.size());
    ASSERT_TRUE(engine->state().outcome.is_null());
    EXPECT_TRUE(flags.saleOpen());
    EXPECT_FALSE(install()->isEnabled());
    EXPECT_EQ(install()->text(), "Termina la venta para actualizar.");

    port.store = update::StoreCheck{true, true, true};
    port.storeAnswer = "cancelada";
    banner->check().setOnline(false);
    banner->check().setOnline(true);
    ASSERT_TRUE(test::waitUntil([this] { return banner->view().route == update::BannerRoute::Store; }));
    QTest::qWait(50);
    EXPECT_EQ(port.storeInstalls, 0) << "not while the returned articles are in the cart";

    page->setCart({});
    ASSERT_TRUE(test::waitUntil([this] { return port.installing; }));
    port.finish = true;
    ASSERT_TRUE(test::waitUntil([this] { return !flags.updating(); }));
}

// The program's own pieces from the banner down to the elevation step: the
// manifest read through the network, instalar_exe downloading from the
// loopback update server, the real signature check, and the package
// manager's elevated run answered by a stand-in.
TEST_F(UpdateBannerTest, FromTheManifestToTheElevationStepWithTheProgramsOwnPieces) {
    update_server::UpdateServer server(QStringLiteral("1.0.13"), QByteArray(300'000, 'q'));
    ASSERT_TRUE(server.listen());
    QTemporaryDir folder;
    host::SystemHost system;
    system.setUpdateSettings({server.base().toStdString(), server.publicKeyPem().toStdString(), ""});
    system.setDownloadFolder(folder.path().toStdString());
    std::atomic<int> elevations{0};
    std::atomic<int> answer{127};  // pkexec: not authorised, or no authentication agent
    system.setInstallerSystem(host::packageInstaller(
        server.publicKeyPem().toStdString(),
        [&](const std::vector<std::string>& arguments) {
            EXPECT_EQ(arguments.front(), "pkexec");
            ++elevations;
            return answer.load();
        },
        [] {}));
    int ended = 0;
    system.setEndProgram([&] { ++ended; });
    host::HostUpdates updates(system, &network, server.base(), QStringLiteral("1.0.12"));
    banner->hide();
    auto* real = new UpdateBanner(*engine, flags, updates, &window);
    window.layout()->addWidget(real);
    ASSERT_TRUE(test::waitUntil([&] { return real->view().textKey == "update.exe_available"; }));
    EXPECT_EQ(real->view().version, "1.0.13");

    // No authorisation: a failure, whose reason reaches the support log.
    QTemporaryDir logFolder;
    app_log::open(logFolder.path());
    QTest::mouseClick(test::child<QPushButton>(*real, "updateInstall"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !flags.updating(); }));
    const QString logPath = app_log::filePath();
    app_log::close();
    EXPECT_EQ(elevations.load(), 1);
    EXPECT_EQ(flags.lastOutcome(), "failed");
    EXPECT_EQ(real->view().textKey, "update.failed");
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(QDir(folder.path()).isEmpty()) << "the refused package is deleted";
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("installVersion failed: sin permiso de administrador para instalar (pkexec)"));

    // The prompt dismissed: put off by the user.
    answer = 126;
    QTest::mouseClick(test::child<QPushButton>(*real, "updateInstall"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !flags.updating(); }));
    EXPECT_EQ(elevations.load(), 2);
    EXPECT_EQ(flags.lastOutcome(), "canceled");
    EXPECT_EQ(real->view().textKey, "update.canceled");
    EXPECT_TRUE(QDir(folder.path()).isEmpty());

    answer = 0;
    QTest::mouseClick(test::child<QPushButton>(*real, "updateInstall"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !flags.updating(); }));
    EXPECT_EQ(elevations.load(), 3);
    EXPECT_EQ(ended, 1) << "the program ends once the package is installed";
    EXPECT_FALSE(flags.lastOutcome());
    delete real;
}

}  // namespace
