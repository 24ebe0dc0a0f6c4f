// A network receipt printer for development and tests: accepts raw jobs on a
// loopback TCP port (one job per connection, as on port 9100 of a real
// printer), keeps each job's bytes and renders them to text and PNG.
//
//   quelvo-printer-sim --port N --out DIR [--columns 48|32]
//
// For job k it writes DIR/job-000k.bin, .png and then .txt (the text last, so
// that its presence means the job is complete), and prints
// "job k: B bytes" on standard output.

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>

#include "escpos/escpos_render.h"

namespace {

// QSaveFile collects the bytes in a temporary file and commit() renames it into place, so a reader
// never finds a half-written file under the final name. A failed write need not be checked here:
// QSaveFile remembers it and commit() then returns false.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(bytes);
    return file.commit();
}

void say(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    // A piped stdout is block-buffered, so without the flush a program waiting for a line would
    // not see it while the simulator keeps running.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QGuiApplication, whose constructor picks the platform plugin. Offscreen
    // needs no display; a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quelvo-printer-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Network receipt printer simulator (ESC/POS, code page 858)"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("TCP port on 127.0.0.1 (0 picks one)"),
                      QStringLiteral("N"), QStringLiteral("9100")});
    parser.addOption(
        {QStringLiteral("out"), QStringLiteral("folder for the jobs"), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("columns"), QStringLiteral("paper width in columns"),
                      QStringLiteral("N"), QStringLiteral("48")});
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(QStringLiteral("port")).toUInt(&portOk);
    bool columnsOk = false;
    const int columns = parser.value(QStringLiteral("columns")).toInt(&columnsOk);
    const QString outDir = parser.value(QStringLiteral("out"));
    // The range check has to precede the cast to quint16 below: 65536 would wrap to 0 and silently
    // listen on a free port instead.
    if (!portOk || port > 65535 || !columnsOk || columns < 1 || outDir.isEmpty()) {
        std::fputs("usage: quelvo-printer-sim --port N --out DIR [--columns N]\n", stderr);
        return 2;
    }
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(outDir));
        return 1;
    }

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, static_cast<quint16>(port))) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u: %s\n", port,
                     qPrintable(server.errorString()));
        return 1;
    }

    int jobCount = 0;
    // The handlers capture main's locals by reference, which holds because they run inside
    // app.exec(), before main returns.
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        // One signal may stand for several waiting connections, so the queue is drained until it
        // gives null.
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            // Each connection has its own buffer, so parallel jobs don't mix. It outlives this
            // handler and is freed by the disconnected one.
            auto* bytes = new QByteArray;
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [socket, bytes] { bytes->append(socket->readAll()); });
            // The sender closing the connection is what ends a job. Numbers are therefore given in
            // the order jobs finish, not the order they connect.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [&, socket, bytes] {
                // Takes what is still unread in the socket, so that the tail of the job is there
                // before decoding.
                bytes->append(socket->readAll());
                const int number = ++jobCount;
                // Four is a minimum width: job 7 becomes job-0007, job 12345 stays job-12345.
                const QString base = QDir(outDir).filePath(
                    QStringLiteral("job-%1").arg(number, 4, 10, QLatin1Char('0')));
                const escpos::Document doc = escpos::decode(*bytes, columns);
                bool ok = writeFile(base + QStringLiteral(".bin"), *bytes);
                // The save stands left of && so that it runs even after an earlier failure, while
                // ok stays false once any file has failed.
                ok = escpos::renderImage(doc).save(base + QStringLiteral(".png"), "PNG") && ok;
                ok = writeFile(base + QStringLiteral(".txt"), escpos::renderText(doc).toUtf8()) &&
                     ok;
                say(QStringLiteral("job %1: %2 bytes%3")
                        .arg(number)
                        .arg(bytes->size())
                        .arg(ok ? QString() : QStringLiteral(" (not saved)")));
                for (const QString& warning : doc.warnings)
                    say(QStringLiteral("job %1 warning: %2").arg(number).arg(warning));
                delete bytes;
                // The socket is still emitting the signal being handled, so its deletion waits for
                // the event loop.
                socket->deleteLater();
            });
        }
    });

    // Asks the server for the port, since with --port 0 the system has chosen it.
    say(QStringLiteral("listening on 127.0.0.1:%1").arg(server.serverPort()));
    return app.exec();
}
