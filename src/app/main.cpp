// The till's process: one instance per user, the data folder, the main window,
// and the engine that decides which screen it shows.

#include <QApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <QLayout>
#include <QProcess>
#include <cstdio>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/host_key_protector.h"
#include "app/host_ports.h"
#include "app/host_updates.h"
#include "app_info.h"
#include "base/app_log.h"
#include "base/platform.h"
#include "engine/engine.h"
#include "host/command_table.h"
#include "host/data_folder.h"
#include "host/single_instance.h"
#include "host/system_host.h"
#include "host/installer.h"
#include "host/update_settings.h"
#include "store/open_store.h"
#include "ui/account/local_data_screen.h"
#include "ui/account/lock_screen.h"
#include "ui/account/registration_screen.h"
#include "ui/account/revoked_screen.h"
#include "ui/account/sign_in_screen.h"
#include "ui/frame/main_window.h"
#include "ui/frame/screen_router.h"
#include "ui/frame/till_frame.h"
#include "ui/frame/till_overlays.h"
#include "ui/frame/update_banner.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/language.h"
#include "ui/kit/theme.h"
#include "ui/panel/panel_setup.h"
#include "ui/register/closed_till_screen.h"
#include "ui/selling/selling_page.h"
#include "update/update_flags.h"

namespace {

QCoro::Task<std::shared_ptr<Store>> openLocalStore(std::string path,
                                                   std::shared_ptr<KeyProtector> protector) {
    std::unique_ptr<SealedStore> store = co_await openStore(path, protector, platformName());
    co_return std::shared_ptr<Store>(std::move(store));
}

// The sealed local store in the data folder, its key protected by this
// computer's host (which must outlive the engine).
StoreOpener localStore(const QString& folder, host::Host& system) {
    const std::string path =
        (folder + QLatin1Char('/') + QString::fromLatin1(host::kDatabaseFile)).toStdString();
    std::shared_ptr<KeyProtector> protector = std::make_shared<host::HostKeyProtector>(system);
    return [path, protector] { return openLocalStore(path, protector); };
}

// "Comprobar ahora": settles a pending charge against the server.
QCoro::Task<void> checkPending(Engine* engine) {
    Json sale = co_await engine->charging().resolvePending();
    (void)sale;  // the outcome reaches the screens through the engine's state
}

// The rail's panel buttons: the till neither waits for the panel nor shows
// its failures.
QCoro::Task<void> openPanelQuietly(host::CommandTable* commands, std::string url) {
    try {
        Json args = Json::object();
        args["url"] = std::move(url);
        co_await commands->call(std::string("abrir_panel"), std::move(args));
    } catch (...) {
    }
}

int fatal(const QString& reason) {
    std::fprintf(stderr, "no se ha podido abrir QuelvoPOS: %s\n", reason.toUtf8().constData());
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Answered from a terminal with no display: before Qt opens any window system.
    if (std::optional<std::string> answer = app_command_line::answer(argc, argv)) {
        std::fputs(answer->c_str(), stdout);
        return 0;
    }
    // The panel's web view, when the build has one, shares the GPU context.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The identifier names the per-user configuration folder (~/.config/es.quelvo.zereraz).
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QString::fromUtf8(app_info::kIdentifier));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(app_info::kVersion));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(app_info::kExecutable));

    const QString folder = host::dataFolderPath();
    host::SingleInstance instance(folder.isEmpty() ? QStringLiteral("default") : folder);
    if (!instance.claim()) {
        return 0;  // the running till was woken; this start ends here
    }

    QString dataFolder;
    try {
        dataFolder = host::ensureDataFolder();
    } catch (const std::exception& error) {
        return fatal(QString::fromUtf8(error.what()));
    }
    app_log::open(dataFolder);
    app_log::started(app_info::kVersion, platformName());

    theme::apply(app);
    ui::applyLanguage(QStringLiteral("es"));  // until the engine reads the saved choice

    // Declared first so that it is destroyed last, after every reply has gone.
    QNetworkAccessManager network;
    host::SystemHost systemHost;
    host::CommandTable commands(systemHost);
    // Updates: the flags shared by the selling page and the update banner,
    // and the banner's way to the host and the download location.
    update::UpdateFlags updateFlags;
    host::HostUpdates updates(systemHost, &network,
                              QString::fromStdString(host::updateSettingsFromEnvironment().base),
                              QString::fromUtf8(app_info::kVersion));
    // The panel's web data lives in the data folder; its downloads go where
    // the user's other downloads go.
    QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (downloads.isEmpty()) downloads = QDir::homePath();
    std::unique_ptr<DesktopPanelWindows> panelWindows =
        makePanelWindows(PanelSetup{dataFolder, downloads, &DesktopPanelWindows::openInSystemBrowser});
    systemHost.setPanelWindows(panelWindows.get());
    StoreOpener opener = localStore(dataFolder, systemHost);
    Engine engine(std::move(opener), &network);
    // A forgotten device leaves no panel sign-in behind.
    engine.account().setDeviceForgottenHook([&systemHost] { systemHost.forgetPanelData(); });
    // Tickets, test pages and the drawer go to the configured printer, and
    // card amounts to the terminal on the configured line.
    engine.printing().setPrinterPort(std::make_shared<host::HostPrinters>());
    engine.setTerminalPort(std::make_shared<host::HostTerminal>(systemHost));
    MainWindow window;
    ScreenRouter router(engine, window);
    router.setBuilder(Screen::LocalData, [](Engine& e) -> QWidget* {
        auto* screen = new LocalDataScreen();
        screen->setErrorText(QString::fromStdString(e.state().storeError.value_or(std::string())));
        return screen;
    });
    router.setBuilder(Screen::Lock, [](Engine& e) -> QWidget* { return new LockScreen(e); });
    router.setBuilder(Screen::Main, [&commands, &network, &updateFlags, &updates](Engine& e) -> QWidget* {
        auto* frame = new TillFrame(e);
        QObject::connect(frame, &TillFrame::panelRequested, frame, [&e, &commands](const QString& section) {
            const QString url = api::panelUrl(e.state().config.backend_url, section.toStdString());
            startDetached(openPanelQuietly(&commands, url.toStdString()), "openPanelQuietly");
        });
        // The selling page comes with the till's selling screen; until a session
        // is open the frame shows the closed till instead.
        auto* closedTill = new ClosedTillScreen(e);
        auto* selling = new SellingPage(e);
        selling->setPictureNetwork(&network);
        frame->setPictureNetwork(&network);
        frame->setSellingPages(selling, closedTill);
        selling->setUpdateFlags(&updateFlags);
        frame->updateBannerSlot()->layout()->addWidget(
            new UpdateBanner(e, updateFlags, updates, frame->updateBannerSlot()));
        auto* overlays = new TillOverlays(e, frame, closedTill);
        overlays->setPendingCheck([&e] { return checkPending(&e); });
        QObject::connect(frame, &TillFrame::overlayRequested, overlays, &TillOverlays::open);
        return frame;
    });
    router.setBuilder(Screen::SignIn, [](Engine& e) -> QWidget* { return new SignInScreen(e); });
    router.setBuilder(Screen::Revoked, [](Engine& e) -> QWidget* {
        auto* screen = new RevokedScreen(e);
        screen->setPendingCheck([&e] { return checkPending(&e); });
        return screen;
    });
    router.setBuilder(Screen::Registration, [&router](Engine& e) -> QWidget* {
        auto* screen = new RegistrationScreen(e);
        QObject::connect(screen, &RegistrationScreen::holdChanged, &router, &ScreenRouter::setHeld);
        QObject::connect(screen, &QObject::destroyed, &router,
                         [&router] { router.setHeld(false); });
        return screen;
    });
    QObject::connect(&instance, &host::SingleInstance::activationRequested, &window,
                     &MainWindow::bringToFront);
    window.showMaximized();
    engine.start();
    const int status = app.exec();
    app_log::close();
    // An installed update package asked for the new version to be started.
    if (host::restartRequestedAfterExit()) {
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    }
    return status;
}
