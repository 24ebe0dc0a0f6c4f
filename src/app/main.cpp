// The till's process: one instance per user, the data folder, the main window,
// and the engine that decides which screen it shows.

#include <QApplication>
#include <QNetworkAccessManager>
#include <cstdio>

#include "app_info.h"
#include "engine/engine.h"
#include "host/data_folder.h"
#include "host/single_instance.h"
#include "shared/language.h"
#include "shared/main_window.h"
#include "shared/screen_router.h"
#include "shared/theme.h"

namespace {

// The local store of the data folder. While the build has no local store the
// opener is empty and the engine is not started: the till stays on its wait
// screen rather than reporting damaged data that does not exist.
StoreOpener localStore(const QString& folder) {
    Q_UNUSED(folder);
    return {};
}

int fatal(const QString& reason) {
    std::fprintf(stderr, "no se ha podido abrir QuelvoPOS: %s\n", reason.toUtf8().constData());
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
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

    theme::apply(app);
    ui::applyLanguage(QStringLiteral("es"));  // until the engine reads the saved choice

    // Declared first so that it is destroyed last, after every reply has gone.
    QNetworkAccessManager network;
    StoreOpener opener = localStore(dataFolder);
    const bool haveStore = static_cast<bool>(opener);
    Engine engine(std::move(opener), &network);
    MainWindow window;
    ScreenRouter router(engine, window);
    QObject::connect(&instance, &host::SingleInstance::activationRequested, &window,
                     &MainWindow::bringToFront);
    window.showMaximized();
    if (haveStore) engine.start();
    return app.exec();
}
