/*
 * Runs a throwaway cupsd from a temporary folder and reads back what its queues printed. The
 * fixture first points CUPS_SERVER at the private socket and then starts the daemon, because the
 * readiness probe reaches the scheduler through that variable. A job travels from its queue to the
 * capture script, which writes it to the path held in the queue's device URI, and the waiting side
 * polls for that file. The variable is put back in TearDown, and the daemon stops later, when the
 * fixture is destroyed.
 */
#include "private_cups.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "host/printer_system.h"
#include "run_task.h"

namespace test {

namespace {

// With the default empty permissions the file keeps the mode it was created with.
bool writeText(const QString& path, const QString& text, QFile::Permissions permissions = {}) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    file.write(text.toUtf8());
    file.close();
    return permissions ? file.setPermissions(permissions) : true;
}

}  // namespace

// The socket path is built from m_dir, so m_dir must stay declared before m_socket.
PrivateCups::PrivateCups() : m_socket(QDir(m_dir.path()).filePath(QStringLiteral("cups.sock"))) {}

// qgetenv answers an empty array both for an unset and for an empty variable, so m_had records
// which it was. Both members are filled before the body overwrites the variable.
CupsServerScope::CupsServerScope(const QString& server)
    : m_old(qgetenv("CUPS_SERVER")), m_had(qEnvironmentVariableIsSet("CUPS_SERVER")) {
    qputenv("CUPS_SERVER", server.toUtf8());
}

CupsServerScope::~CupsServerScope() {
    if (m_had)
        qputenv("CUPS_SERVER", m_old);
    else
        qunsetenv("CUPS_SERVER");
}

// Every returned text is a reason that SetUp turns into a skip. Call it once per object: a second
// call fails at the link to the daemons, which already exists by then.
std::optional<std::string> PrivateCups::start(const std::function<bool()>& ready) {
    // Given explicit folders, findExecutable searches only those and not PATH, which often lacks
    // the sbin folders for ordinary users.
    const QString cupsd = QStandardPaths::findExecutable(
        QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (cupsd.isEmpty())
        return "cupsd is not installed (Debian package cups-daemon); CUPS printing not exercised";
    const QString daemonDir = QStringLiteral("/usr/lib/cups/daemon");
    if (!QFile::exists(daemonDir)) return "no " + daemonDir.toStdString() + ": cupsd cannot run jobs here";
    if (!m_dir.isValid()) return "no temporary folder";
    const QDir root(m_dir.path());
    for (const char* sub : {"bin/backend", "spool/tmp", "cache", "state", "out"})
        if (!root.mkpath(QLatin1String(sub))) return std::string("cannot make ") + sub;
    // ServerBin points at our own "bin", so cupsd looks there for its helpers: the installed
    // daemons come through this link, and the capture script is the only backend.
    if (!QFile::link(daemonDir, root.filePath(QStringLiteral("bin/daemon")))) return "cannot link the daemons";

    // The capture backend: copies the job to the path of its device URI.
    // Owner-only permissions make cupsd run it as the owner, who can write here.
    const bool written =
        writeText(root.filePath(QStringLiteral("bin/backend/capture")),
                  QStringLiteral(
                      "#!/bin/sh\n"
                      "if [ $# -eq 0 ]; then echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; fi\n"
                      "out=\"${DEVICE_URI#capture:}\"\n"
                      "if [ -n \"$6\" ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi\n"
                      "mv \"$out.part\" \"$out\"\n"),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) &&
        writeText(root.filePath(QStringLiteral("cupsd.conf")),
                  QStringLiteral("Listen %1\nBrowsing Off\nLogLevel info\nDefaultAuthType None\n"
                                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n")
                      .arg(m_socket)) &&
        writeText(root.filePath(QStringLiteral("cups-files.conf")),
                  QStringLiteral("ServerRoot %1\nServerBin %1/bin\nDataDir /usr/share/cups\n"
                                 "RequestRoot %1/spool\nTempDir %1/spool/tmp\nCacheDir %1/cache\n"
                                 "StateDir %1/state\nAccessLog %1/access_log\nErrorLog %1/error_log\n"
                                 "PageLog %1/page_log\nPrintcap %1/printcap\n")
                      .arg(m_dir.path()));
    if (!written) return "cannot write the scheduler's files";
    QString printers;
    for (const char* name : {"Cocina", "Barra"}) {
        // The URI holds an absolute path, as in "capture:/tmp/x/out/Cocina.bin"; the script strips
        // "capture:" and writes to the rest.
        printers += QStringLiteral("<Printer %1>\nDeviceURI capture:%2\nState Idle\nAccepting Yes\n</Printer>\n")
                        .arg(QLatin1String(name), capturePath(QLatin1String(name)));
    }
    printers += QStringLiteral("<Printer Cerrada>\nDeviceURI capture:%1\nState Stopped\nAccepting No\n</Printer>\n")
                    .arg(capturePath(QStringLiteral("Cerrada")));
    if (!writeText(root.filePath(QStringLiteral("printers.conf")), printers,
                   QFile::ReadOwner | QFile::WriteOwner))
        return "cannot write printers.conf";

    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // "-f" keeps cupsd in the foreground, so m_cupsd follows the daemon itself; otherwise it would
    // detach and look as if it had ended.
    m_cupsd.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), root.filePath(QStringLiteral("cupsd.conf")),
                          QStringLiteral("-s"), root.filePath(QStringLiteral("cups-files.conf"))});
    if (!m_cupsd.waitForStarted(5000)) return "cupsd cannot start: " + m_cupsd.errorString().toStdString();
    const bool up = waitUntil(
        [&] {
            // A daemon that has ended stops the wait at once instead of using up the 15 seconds.
            // The wait can therefore succeed without a running daemon, which is why the state is
            // tested again below.
            if (m_cupsd.state() != QProcess::Running) return true;
            return QFile::exists(m_socket) && ready();
        },
        15000);
    if (!up || m_cupsd.state() != QProcess::Running)
        return "cupsd did not start here: " + m_cupsd.readAll().toStdString() + errorLog().toStdString();
    return std::nullopt;
}

// The daemon is stopped here, before the members are destroyed, so it has ended or been killed by
// the time m_dir removes its folder.
PrivateCups::~PrivateCups() {
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(5000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(2000);
        }
    }
}

// There is one file per queue, so a later job on the same queue replaces the earlier one.
QString PrivateCups::capturePath(const QString& queue) const {
    return QDir(m_dir.path()).filePath(QStringLiteral("out/") + queue + QStringLiteral(".bin"));
}

// The script writes to a ".part" file and renames it, so once the final name exists the job is
// whole. A timeout and an unreadable file both answer nullopt, while an empty job answers an empty
// array.
std::optional<QByteArray> PrivateCups::waitForCapture(const QString& queue) const {
    const QString path = capturePath(queue);
    if (!waitUntil([&] { return QFile::exists(path); }, 20000)) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

// Keeps at most the last 2000 bytes, and is empty when there is no log yet.
QString PrivateCups::errorLog() const {
    QFile log(QDir(m_dir.path()).filePath(QStringLiteral("error_log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll().right(2000)) : QString();
}

void PrivateCupsTest::SetUp() {
    m_server.emplace(m_cups.socket());
    // Up once the host's own CUPS code lists its queues.
    const auto whyNot = m_cups.start([] {
        try {
            return !host::listSystemPrinters().empty();
        } catch (const host::PrinterError&) {
            // An error here means the scheduler is not answering yet, so the wait goes on.
            return false;
        }
    });
    if (whyNot) GTEST_SKIP() << *whyNot;
}

// Also runs after a skip in SetUp, so the variable is restored then too.
void PrivateCupsTest::TearDown() {
    m_server.reset();
}

}  // namespace test
