#pragma once
// Starts one of the project's tools (demo server, terminal or printer
// simulator) for a test and stops it when the test ends.

#include <QProcess>
#include <QString>
#include <QTcpSocket>
#include "qt_print.h"
#include <QStringList>

namespace test {

// Folder of the project's built programs.
QString binDir();

// A port on 127.0.0.1 where a connection is refused, for as long as the
// object lives. A port merely free at one moment could be taken by another
// test's server before the connection is tried; this one is held bound, not
// listening, so nothing else can listen there meanwhile.
class RefusingPort {
public:
    RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    quint16 port() const { return m_socket.localPort(); }

private:
    QTcpSocket m_socket;
};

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
    // The port a tool started with "--port 0" took, from the end of its
    // ready line ("listening on …:PORT"). Throws when the line names none.
    quint16 announcedPort() const;
    QString output() const { return QString::fromUtf8(m_output); }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_output;
    QString m_readyLine;
};

// A tool that listens on a loopback port: it takes a free one itself and
// names it, so that no other test's process can take it between a choice made
// here and the tool's start. `arguments` follow "--port 0".
class ListeningTool : public ToolProcess {
public:
    ListeningTool(const QString& program, const QStringList& arguments, const QString& readyText)
        : ToolProcess(program, QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments,
                      readyText),
          m_port(announcedPort()) {}
    quint16 port() const { return m_port; }

private:
    quint16 m_port;
};

// The printer simulator on a loopback port of its own, writing each job it
// takes into `outDir`.
class PrinterSim : public ListeningTool {
public:
    explicit PrinterSim(const QString& outDir, const QStringList& extra = {})
        : ListeningTool(QStringLiteral("quelvo-printer-sim"),
                        QStringList{QStringLiteral("--out"), outDir} + extra,
                        QStringLiteral("listening on 127.0.0.1:")) {}
};

// The demo server on a loopback port of its own (`arguments`: its data folder,
// seed, catalogue size …).
class DemoServerProcess : public ListeningTool {
public:
    explicit DemoServerProcess(const QStringList& arguments)
        : ListeningTool(QStringLiteral("quelvo-demo-server"), arguments,
                        QStringLiteral("listening on http://127.0.0.1:")) {}
};

}  // namespace test
