/*
 * Launches a built program, gathers its merged output until a line with the ready text appears,
 * and ends the process when its owner is destroyed. The constructor either returns with that line
 * stored or throws, having killed a program that started but did not get ready. Output is
 * collected only during this wait.
 */
#include "tool_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <stdexcept>

namespace test {

QString binDir() { return QStringLiteral(QUELVO_BIN_DIR); }

// Port 0 lets the system choose. The probe closes on return, so the number is free but not
// reserved.
quint16 freeLoopbackPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("no free loopback port");
    }
    return probe.serverPort();
}

ToolProcess::ToolProcess(const QString& program, const QStringList& arguments,
                         const QString& readyText, int timeoutMs) {
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(binDir() + QLatin1Char('/') + program, arguments);
    if (!m_process.waitForStarted(timeoutMs)) {
        throw std::runtime_error(("cannot start " + program).toStdString());
    }
    QDeadlineTimer deadline(timeoutMs);
    // Start of the first line not yet examined; a line split over two reads waits here until its
    // newline arrives.
    qsizetype scanned = 0;
    while (!deadline.hasExpired()) {
        if (!m_process.waitForReadyRead(100)) {
            if (m_process.state() == QProcess::NotRunning) break;
            continue;
        }
        m_output += m_process.readAll();
        qsizetype end;
        while ((end = m_output.indexOf('\n', scanned)) >= 0) {
            const QString line = QString::fromUtf8(m_output.mid(scanned, end - scanned)).trimmed();
            scanned = end + 1;
            if (line.contains(readyText)) {
                m_readyLine = line;
                return;
            }
        }
    }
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
