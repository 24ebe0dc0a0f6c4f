// quelvo-demo-seed --backend URL [--printer HOST:PORT]
//
// Opens the till's local store exactly as the till does (same folder, same key
// protection, sealed values) and writes its configuration record with the given
// server address, keeping every other setting already there. With --printer the
// receipt printer becomes that network printer (the printer simulator).

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QStringList>
#include <QUrl>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app_info.h"
#include "engine/engine_state.h"
#include "store/open_store.h"
#include "store/store.h"
#include "host/data_folder.h"
#include "app/host_key_protector.h"
#include "host/system_host.h"

namespace {

struct Options {
    std::string backend;
    std::optional<std::string> printerHost;
    std::optional<int> printerPort;
};

int usage() {
    std::fputs("usage: quelvo-demo-seed --backend http://127.0.0.1:PORT [--printer HOST:PORT]\n",
               stderr);
    return 2;
}

// Parses the arguments; nullopt when they are not usable.
std::optional<Options> parse(const QStringList& args) {
    Options options;
    for (int i = 1; i < args.size(); ++i) {
        const QString& name = args[i];
        if (i + 1 >= args.size()) return std::nullopt;
        const QString value = args[++i];
        if (name == QLatin1String("--backend")) {
            const QUrl url(value, QUrl::StrictMode);
            if (!url.isValid() ||
                (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
                url.host().isEmpty()) {
                return std::nullopt;
            }
            options.backend = value.toStdString();
        } else if (name == QLatin1String("--printer")) {
            const int colon = value.lastIndexOf(QLatin1Char(':'));
            bool ok = false;
            const int port = colon > 0 ? value.mid(colon + 1).toInt(&ok) : 0;
            if (!ok || port <= 0 || port > 65535) return std::nullopt;
            options.printerHost = value.left(colon).toStdString();
            options.printerPort = port;
        } else {
            return std::nullopt;
        }
    }
    if (options.backend.empty()) return std::nullopt;
    return options;
}

QCoro::Task<void> seed(std::string databasePath, Options options, host::Host* system) {
    std::shared_ptr<KeyProtector> protector = std::make_shared<host::HostKeyProtector>(*system);
    std::unique_ptr<SealedStore> store =
        co_await openStore(databasePath, protector, platformName());
    const Json stored = co_await readJson(*store, keys::kConfig);
    Config config = mergeConfig(stored);
    config.backend_url = options.backend;
    while (!config.backend_url.empty() && config.backend_url.back() == '/') {
        config.backend_url.pop_back();
    }
    if (options.printerHost) {
        PrinterSetting printer;
        printer.kind = "network";
        printer.host = *options.printerHost;
        printer.port = *options.printerPort;
        printer.width = 48;
        printer.drawer = true;
        config.printer = printer;
    }
    std::vector<KvRecord> batch;
    batch.push_back(KvRecord{keys::kConfig, Json(config).dump()});
    co_await store->write(std::move(batch));
}

QCoro::Task<void> run(std::string databasePath, Options options, host::Host* system, int* status,
                      bool* done) {
    try {
        co_await seed(std::move(databasePath), std::move(options), system);
        *status = 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quelvo-demo-seed: %s\n", error.what());
        *status = 1;
    }
    *done = true;
    QCoreApplication::exit(*status);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The same identity as the till, so the store is found in the same folder.
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QString::fromUtf8(app_info::kIdentifier));

    const std::optional<Options> options = parse(QCoreApplication::arguments());
    if (!options) return usage();

    QString folder;
    try {
        folder = host::ensureDataFolder();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quelvo-demo-seed: %s\n", error.what());
        return 1;
    }
    const std::string path =
        (folder + QLatin1Char('/') + QString::fromLatin1(host::kDatabaseFile)).toStdString();

    host::SystemHost system;
    int status = 1;
    bool done = false;
    QCoro::Task<void> task = run(path, *options, &system, &status, &done);
    if (!done) app.exec();  // the task ends the loop once the record is written
    return status;
}
