// quelvo-update-server [--port N] [--version V] [--mode MODE] [--installer FILE] [--key-out FILE]
//
// A download location on 127.0.0.1 for the demo: /descargas/latest.json and
// a signed installer of version V (default 99.0.0). MODE is normal,
// other-key, unsigned, lying-length, drop-halfway, no-length or stall. The
// installer is FILE (the built Debian package, say) or else a made-up file of
// 1 000 000 bytes. The public key of the signatures is written to --key-out,
// for the till's QUELVO_UPDATE_KEY. Prints "listening on BASE" once ready.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "update_server.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"port", "port on 127.0.0.1 (0: any free one)", "N", "0"});
    parser.addOption({"version", "version offered", "V", "99.0.0"});
    parser.addOption({"mode", "how the installer is served", "MODE", "normal"});
    parser.addOption({"installer", "file served as the installer", "FILE"});
    parser.addOption({"key-out", "where to write the public key (PEM)", "FILE"});
    parser.process(app);

    update_server::Mode mode;
    if (!update_server::parseMode(parser.value("mode"), &mode)) {
        std::fputs("quelvo-update-server: unknown --mode\n", stderr);
        return 2;
    }
    QByteArray installer;
    if (parser.isSet("installer")) {
        QFile file(parser.value("installer"));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fputs("quelvo-update-server: cannot read --installer\n", stderr);
            return 2;
        }
        installer = file.readAll();
    } else {
        installer.resize(1'000'000);
        for (int i = 0; i < installer.size(); ++i) installer[i] = static_cast<char>(i * 7 + 3);
    }
    update_server::UpdateServer server(parser.value("version"), installer);
    server.setMode(mode);
    if (!server.listen(static_cast<quint16>(parser.value("port").toUInt()))) {
        std::fputs("quelvo-update-server: cannot listen\n", stderr);
        return 1;
    }
    if (parser.isSet("key-out")) {
        QFile key(parser.value("key-out"));
        if (!key.open(QIODevice::WriteOnly | QIODevice::Truncate) || key.write(server.publicKeyPem()) < 0) {
            std::fputs("quelvo-update-server: cannot write --key-out\n", stderr);
            return 1;
        }
    }
    std::printf("listening on %s\n", server.base().toUtf8().constData());
    std::fflush(stdout);
    return app.exec();
}
