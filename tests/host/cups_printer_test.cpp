// Installed printers on Linux, end to end through a private CUPS scheduler:
// the test starts its own cupsd on a socket in a temporary folder, with two
// raw queues whose device is a small capture backend that copies each job to
// a file. The machine's own CUPS, if any, is never touched.

#ifndef _WIN32

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <optional>

#include "host/printer.h"
#include "run_task.h"
#include "selling/ticket.h"

namespace {

// Copies the range from begin() to end(), so zero bytes inside a job are kept and an empty array
// gives an empty vector.
std::vector<std::uint8_t> bytesOf(const QByteArray& data) {
    return {data.begin(), data.end()};
}

// Runs the task to its end and returns the PrinterError text, or "(done)" on success, which equals
// none of the expected messages. Other exceptions pass through and fail the test.
std::string failureOf(QCoro::Task<void> task) {
    try {
        test::runTask(std::move(task));
    } catch (const host::PrinterError& e) {
        return e.what();
    }
    return "(done)";
}

// Points libcups at `server` for the scope of one test.
class CupsServerScope {
public:
    // Both members are filled before the body overwrites the variable. qgetenv gives an empty
    // array for an unset variable as well as for an empty one, so m_had tells the two apart when
    // restoring.
    explicit CupsServerScope(const QString& server)
        : m_old(qgetenv("CUPS_SERVER")), m_had(qEnvironmentVariableIsSet("CUPS_SERVER")) {
        qputenv("CUPS_SERVER", server.toUtf8());
    }
    ~CupsServerScope() {
        if (m_had)
            qputenv("CUPS_SERVER", m_old);
        else
            qunsetenv("CUPS_SERVER");
    }

private:
    QByteArray m_old;
    bool m_had;
};

// Replaces any existing content. An empty permission set leaves the mode the file was created
// with; otherwise the mode is set after closing, and a failure to set it returns false.
bool writeText(const QString& path, const QString& text, QFile::Permissions permissions = {}) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    file.write(text.toUtf8());
    file.close();
    return permissions ? file.setPermissions(permissions) : true;
}

// Gives each test its own folder and its own cupsd. SetUp lays out the folder and configuration,
// starts the daemon and points libcups at its socket; the tests then print through the host
// functions and read what the backend wrote under out/. A machine where cupsd is absent or does
// not come up skips the tests, while a folder or file that cannot be prepared fails them.
class PrivateCups : public ::testing::Test {
protected:
    void SetUp() override {
        // With explicit folders, findExecutable searches only those and not PATH, which often
        // leaves out sbin for ordinary users.
        const QString cupsd = QStandardPaths::findExecutable(
            QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (cupsd.isEmpty())
            GTEST_SKIP() << "cupsd is not installed (Debian package cups-daemon); CUPS printing "
                            "not exercised";
        const QString daemonDir = QStringLiteral("/usr/lib/cups/daemon");
        if (!QFile::exists(daemonDir))
            GTEST_SKIP() << "no " << daemonDir.toStdString() << ": cupsd cannot run jobs here";
        ASSERT_TRUE(m_dir.isValid());
        const QDir root(m_dir.path());
        for (const char* sub : {"bin/backend", "spool/tmp", "cache", "state", "out"})
            ASSERT_TRUE(root.mkpath(QLatin1String(sub)));
        // ServerBin points at the private bin folder, so cupsd looks for its helper programs
        // there. The link lends it the installed ones, while bin/backend holds nothing but the
        // capture script.
        ASSERT_TRUE(QFile::link(daemonDir, root.filePath(QStringLiteral("bin/daemon"))));

        // The capture backend: copies the job to the path of its device URI.
        // Owner-only permissions make cupsd run it as the owner, who can write here.
        ASSERT_TRUE(writeText(
            root.filePath(QStringLiteral("bin/backend/capture")),
            QStringLiteral(
                "#!/bin/sh\n"
                "if [ $# -eq 0 ]; then echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; fi\n"
                "out=\"${DEVICE_URI#capture:}\"\n"
                "if [ -n \"$6\" ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi\n"
                "mv \"$out.part\" \"$out\"\n"),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_socket = root.filePath(QStringLiteral("cups.sock"));
        ASSERT_TRUE(writeText(
            root.filePath(QStringLiteral("cupsd.conf")),
            QStringLiteral("Listen %1\nBrowsing Off\nLogLevel info\nDefaultAuthType None\n"
                           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n")
                .arg(m_socket)));
        ASSERT_TRUE(writeText(
            root.filePath(QStringLiteral("cups-files.conf")),
            QStringLiteral(
                "ServerRoot %1\nServerBin %1/bin\nDataDir /usr/share/cups\n"
                "RequestRoot %1/spool\nTempDir %1/spool/tmp\nCacheDir %1/cache\nStateDir %1/state\n"
                "AccessLog %1/access_log\nErrorLog %1/error_log\nPageLog %1/page_log\n"
                "Printcap %1/printcap\n")
                .arg(m_dir.path())));
        QString printers;
        // Cocina is written before Barra on purpose of contrast with the listing test, which
        // expects alphabetical order and so cannot pass by echoing this file.
        for (const char* name : {"Cocina", "Barra"}) {
            printers +=
                QStringLiteral(
                    "<Printer %1>\nDeviceURI capture:%2\nState Idle\nAccepting Yes\n</Printer>\n")
                    .arg(QLatin1String(name), capturePath(QLatin1String(name)));
        }
        // Accepting No is what makes the scheduler refuse jobs for this queue, although it is
        // still listed.
        printers += QStringLiteral(
                        "<Printer Cerrada>\nDeviceURI capture:%1\nState Stopped\nAccepting "
                        "No\n</Printer>\n")
                        .arg(capturePath(QStringLiteral("Cerrada")));
        ASSERT_TRUE(writeText(root.filePath(QStringLiteral("printers.conf")), printers,
                              QFile::ReadOwner | QFile::WriteOwner));

        // Merging the channels lets the skip message below include what cupsd wrote to standard
        // error.
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        // -f keeps cupsd in the foreground, so m_cupsd stays attached to the daemon itself and its
        // state and termination can be relied on. -c and -s replace both system configuration
        // files.
        m_cupsd.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"),
                              root.filePath(QStringLiteral("cupsd.conf")), QStringLiteral("-s"),
                              root.filePath(QStringLiteral("cups-files.conf"))});
        if (!m_cupsd.waitForStarted(5000))
            GTEST_SKIP() << "cupsd cannot start: " << m_cupsd.errorString().toStdString();
        // Must come before the first listing below, which would otherwise ask the machine's own
        // scheduler.
        m_server.emplace(m_socket);
        const bool up = test::waitUntil(
            [&] {
                // A daemon that has exited ends the wait at once instead of using up the 15
                // seconds; the check after the wait tells this case from a real start.
                if (m_cupsd.state() != QProcess::Running) return true;
                if (!QFile::exists(m_socket)) return false;
                try {
                    // An empty list counts as not ready yet, since the queues are known to exist.
                    return !host::listSystemPrinters().empty();
                } catch (const host::PrinterError&) {
                    return false;
                }
            },
            15000);
        if (!up || m_cupsd.state() != QProcess::Running) {
            GTEST_SKIP() << "cupsd did not start here: " << m_cupsd.readAll().toStdString()
                         << errorLog().toStdString();
        }
    }

    // GoogleTest also calls this when SetUp skipped, so the scope may be empty and the process may
    // never have started. The daemon gets 5 seconds to end by itself before it is killed.
    void TearDown() override {
        m_server.reset();
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            if (!m_cupsd.waitForFinished(5000)) {
                m_cupsd.kill();
                m_cupsd.waitForFinished(2000);
            }
        }
    }

    // Used both for the device URIs in printers.conf and for reading the result, so the two cannot
    // drift apart.
    QString capturePath(const QString& queue) const {
        return QDir(m_dir.path()).filePath(QStringLiteral("out/") + queue + QStringLiteral(".bin"));
    }

    // The file's existence is enough to read it: the backend writes to a .part name and renames it
    // only when the copy is over. A file left by an earlier job would also satisfy the wait, so a
    // test needs a fresh queue for each capture.
    std::optional<QByteArray> waitForCapture(const QString& queue) const {
        const QString path = capturePath(queue);
        if (!test::waitUntil([&] { return QFile::exists(path); }, 20000)) return std::nullopt;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        return file.readAll();
    }

    // Only the last 2000 bytes, to keep failure messages readable; empty if the log cannot be
    // opened.
    QString errorLog() const {
        QFile log(QDir(m_dir.path()).filePath(QStringLiteral("error_log")));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll().right(2000))
                                             : QString();
    }

    // Declared first so that it is destroyed last, after the process that works inside the folder.
    QTemporaryDir m_dir;
    QString m_socket;
    QProcess m_cupsd;
    std::optional<CupsServerScope> m_server;
};

}  // namespace

TEST_F(PrivateCups, ListsTheQueuesInCupsOrder) {
    const auto printers = test::runTask(host::list_printers());
    const std::vector<host::PrinterListEntry> expected{{"Barra"}, {"Cerrada"}, {"Cocina"}};
    EXPECT_EQ(printers, expected);
}

TEST_F(PrivateCups, RawJobReachesThePrinterUnchanged) {
    const QByteArray ticket = selling::buildTestTicket(32, QStringLiteral("es"));
    // The print task can finish before the backend has run, hence the separate wait for the
    // capture.
    test::runTask(host::print_raw(host::SystemPrinter{"Cocina"}, bytesOf(ticket)));
    const auto captured = waitForCapture(QStringLiteral("Cocina"));
    ASSERT_TRUE(captured.has_value()) << errorLog().toStdString();
    EXPECT_EQ(*captured, ticket);

    // The drawer pulse alone (no line feed, no cut) passes through untouched as well.
    const QByteArray pulse = selling::buildDrawerPulse();
    // Goes to Barra because Cocina's capture file already exists and would be returned at once.
    test::runTask(host::print_raw(host::SystemPrinter{"Barra"}, bytesOf(pulse)));
    const auto capturedPulse = waitForCapture(QStringLiteral("Barra"));
    ASSERT_TRUE(capturedPulse.has_value()) << errorLog().toStdString();
    EXPECT_EQ(*capturedPulse, pulse);
}

TEST_F(PrivateCups, EmptyJobSucceedsWithoutAJob) {
    // The scheduler refuses documents without data; an empty job still needs
    // an existing printer, and then has nothing to send.
    test::runTask(host::print_raw(host::SystemPrinter{"Cocina"}, {}));
    EXPECT_EQ(failureOf(host::print_raw(host::SystemPrinter{"Retirada"}, {})),
              "No se encuentra la impresora «Retirada» en el sistema");
}

TEST_F(PrivateCups, RefusalsGiveTheirMessages) {
    EXPECT_EQ(failureOf(host::print_raw(host::SystemPrinter{"Impresora Vieja"},
                                        bytesOf(selling::buildDrawerPulse()))),
              "No se encuentra la impresora «Impresora Vieja» en el sistema");
    // Unlike the queue above, this one exists, so the message speaks of a refused ticket and not
    // of a missing printer.
    EXPECT_EQ(failureOf(host::print_raw(host::SystemPrinter{"Cerrada"},
                                        bytesOf(selling::buildDrawerPulse()))),
              "La impresora «Cerrada» no acepta el tique");
}

// Does not use the fixture, so it also runs where cupsd is not installed.
TEST(CupsUnavailable, ListingAndPrintingFailWithTheirMessages) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Nothing ever creates this socket, so libcups has no scheduler to connect to.
    const CupsServerScope server(QDir(dir.path()).filePath(QStringLiteral("no-cupsd.sock")));
    try {
        test::runTask(host::list_printers());
        FAIL() << "listing without a scheduler succeeded";
    } catch (const host::PrinterError& e) {
        EXPECT_STREQ(e.what(), "No se han podido leer las impresoras del sistema");
    }
    // Without a scheduler, printing reports the same message as for an unknown queue, whereas
    // listing has its own.
    EXPECT_EQ(failureOf(host::print_raw(host::SystemPrinter{"Caja 1"},
                                        bytesOf(selling::buildDrawerPulse()))),
              "No se encuentra la impresora «Caja 1» en el sistema");
}

#endif
