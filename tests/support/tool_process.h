#pragma once
// Starts one of the project's tools (demo server, terminal or printer
// simulator) for a test and stops it when the test ends.

#include <QProcess>
#include <QString>
#include "qt_print.h"
#include <QStringList>

namespace test {

// Folder of the project's built programs.
QString binDir();

// A free TCP port on 127.0.0.1 at the time of the call.
quint16 freeLoopbackPort();

class ToolProcess {
public:
    // Starts bin/<program> with `arguments`; waits until a line of its output
    // contains `readyText` (then `readyLine()` holds that line). Throws when it
    // exits or stays silent.
    ToolProcess(const QString& program, const QStringList& arguments, const QString& readyText,
                int timeoutMs = 30000);
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    const QString& readyLine() const { return m_readyLine; }
    QString output() const { return QString::fromUtf8(m_output); }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_output;
    QString m_readyLine;
};

// The printer simulator on a loopback port, writing each job it takes into
// `outDir`.
class PrinterSim : public ToolProcess {
public:
    PrinterSim(quint16 port, const QString& outDir)
        : ToolProcess(
              QStringLiteral("quelvo-printer-sim"),
              {QStringLiteral("--port"), QString::number(port), QStringLiteral("--out"), outDir},
              QStringLiteral("listening on 127.0.0.1:%1").arg(port)) {}
};

}  // namespace test
