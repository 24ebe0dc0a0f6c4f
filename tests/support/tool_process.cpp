/*
 * Runs a built program as a child process and reads its output until a line shows that it is
 * ready. The constructor returns with that line kept or throws, and the port is read from the line
 * afterwards. The destructor asks the program to end and kills it if it does not. A separate
 * holder keeps a loopback port bound without listening on it.
 */
#include "tool_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <stdexcept>

namespace test {

QString binDir() { return QStringLiteral(QUELVO_BIN_DIR); }

RefusingPort::RefusingPort() {
    // Bound without sharing: another socket cannot bind the port, even with
    // address reuse, while this one holds it; a connection to it is refused.
    if (!m_socket.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress)) {
        throw std::runtime_error("no loopback port to hold: " + m_socket.errorString().toStdString());
    }
}

quint16 ToolProcess::announcedPort() const {
    const qsizetype colon = m_readyLine.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const uint port = colon < 0 ? 0 : m_readyLine.mid(colon + 1).trimmed().toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        throw std::runtime_error("no port in the ready line: " + m_readyLine.toStdString());
    }
    return static_cast<quint16>(port);
}

ToolProcess::ToolProcess(const QString& program, const QStringList& arguments,
                         const QString& readyText, int timeoutMs) {
    // With both streams merged, the ready line is found on either of them, and what the program
    // said on stderr is part of the exception text.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(binDir() + QLatin1Char('/') + program, arguments);
    if (!m_process.waitForStarted(timeoutMs)) {
        throw std::runtime_error(("cannot start " + program).toStdString());
    }
    QDeadlineTimer deadline(timeoutMs);
    qsizetype scanned = 0;
    while (!deadline.hasExpired()) {
        if (!m_process.waitForReadyRead(100)) {
            if (m_process.state() == QProcess::NotRunning) break;
            continue;
        }
        m_output += m_process.readAll();
        qsizetype end;
        // Only whole lines are tested: a line that has arrived in part stays beyond `scanned`
        // until its line break comes with a later read.
        while ((end = m_output.indexOf('\n', scanned)) >= 0) {
            const QString line = QString::fromUtf8(m_output.mid(scanned, end - scanned)).trimmed();
            scanned = end + 1;
            if (line.contains(readyText)) {
                m_readyLine = line;
                return;
            }
        }
    }
    // The destructor does not run when the constructor throws, so the process has to be stopped
    // here.
    m_process.kill();
    m_process.waitForFinished(2000);
    throw std::runtime_error(
        (program + " did not get ready; it said: " + QString::fromUtf8(m_output)).toStdString());
}

ToolProcess::~ToolProcess() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
}

}  // namespace test
