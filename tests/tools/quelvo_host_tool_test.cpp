// The technicians' tool as a real process: one command per run, the result
// on standard output, the failure on standard error, and the exit codes.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "run_task.h"
#include "tool_process.h"

namespace {

// The outcome of one run of the tool. The exit code stays at -1 when the process did not end
// normally, and since no test expects that value, a hang or a crash fails at the exit code check.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the tool from the test binaries' folder and blocks until it ends, so both output streams
// are complete when they are read.
ToolRun quelvoHost(const QStringList& arguments) {
    QProcess process;
    process.start(QDir(test::binDir()).filePath(QStringLiteral("quelvo-host")), arguments);
    ToolRun run;
    // A process that cannot start or outlasts 60 seconds makes the wait return false. A crash
    // still counts as finished, so the exit status is checked too. The second wait lets a killed
    // child end before the QProcess is destroyed.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("(did not finish)");
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Builds the JSON argument of the terminal commands. Without the wait, the third marker becomes
// empty text and the object closes right after "kind":"payment", leaving a request that lacks only
// wait_secs.
QString terminalRequest(const QString& port, int cents, bool withWait = true) {
    return QStringLiteral(R"({"request":{"port":"%1","baud":9600,"framing":"8N1","pos":1,)"
                          R"("amount_cents":%2,"currency":"eur","kind":"payment"%3}})")
        .arg(port)
        .arg(cents)
        .arg(withWait ? QStringLiteral(R"(,"wait_secs":30)") : QString());
}

TEST(QuelvoHostTool, WrongCallsPrintTheUsage) {
    // In order: no command, one argument too many, text that is not JSON, and valid JSON that is
    // not an object. All give exit code 2, while a command that fails gives 1.
    for (const QStringList& arguments :
         {QStringList{}, QStringList{QStringLiteral("tpe_cancel"), QStringLiteral("{}"), QStringLiteral("x")},
          QStringList{QStringLiteral("print_raw"), QStringLiteral("{not json")},
          QStringList{QStringLiteral("print_raw"), QStringLiteral("[1,2]")}}) {
        const ToolRun run = quelvoHost(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String("usage: quelvo-host COMMAND"))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String("tpe_pay"))) << "the usage lists the commands";
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST(QuelvoHostTool, AnswersOnStandardOutputAndFailsOnStandardError) {
    // The JSON argument may be left out for a command that needs no fields; a command without a
    // result prints null.
    ToolRun run = quelvoHost({QStringLiteral("tpe_cancel")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QStringLiteral("null\n"));
    EXPECT_TRUE(run.err.isEmpty());

    // Command names are case-sensitive, and an unknown one is a failure with code 1, not a usage
    // error.
    run = quelvoHost({QStringLiteral("Tpe_cancel"), QStringLiteral("{}")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, QStringLiteral("unknown command 'Tpe_cancel'\n"));
    EXPECT_TRUE(run.out.isEmpty());

    run = quelvoHost({QStringLiteral("tpe_pay"), terminalRequest(QStringLiteral("COM3"), 100, false)});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              QStringLiteral("invalid argument 'request' of command 'tpe_pay': missing field `wait_secs`\n"));
}

TEST(QuelvoHostTool, PrintsToTheNetworkPrinterSimulator) {
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    test::PrinterSim sim(out.path());

    // The bytes 79, 75, 10 are "OK" and a line feed. The leading 27 and 64 leave nothing in the
    // text file, which must hold exactly those three bytes.
    const QString job =
        QStringLiteral(R"({"target":{"kind":"network","host":"127.0.0.1","port":%1},"data":[27,64,79,75,10]})");
    ToolRun run = quelvoHost({QStringLiteral("print_raw"), job.arg(sim.port())});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("null\n"));
    const QString text = QDir(out.path()).filePath(QStringLiteral("job-0001.txt"));
    // The tool can exit before the simulator has written its file, so the test waits for the file
    // to appear.
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(text); }));
    QFile printed(text);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_EQ(printed.readAll(), QByteArray("OK\n"));

    const test::RefusingPort closed;
    run = quelvoHost({QStringLiteral("print_raw"), job.arg(closed.port())});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, QStringLiteral("La impresora 127.0.0.1:%1 no responde: Connection refused\n").arg(closed.port()));
    EXPECT_TRUE(run.out.isEmpty());
}

#ifndef _WIN32
TEST(QuelvoHostTool, ChecksAndChargesOnTheTerminalSimulator) {
    test::ToolProcess sim(QStringLiteral("quelvo-terminal-sim"),
                          {QStringLiteral("--behaviour"), QStringLiteral("refuse")},
                          QStringLiteral("terminal-sim ready on"));
    // The ready line reads "terminal-sim ready on PATH"; counted from zero, the path is section 3
    // between spaces.
    const QString path = sim.readyLine().section(QLatin1Char(' '), 3, 3);

    ToolRun run = quelvoHost({QStringLiteral("tpe_ping"), terminalRequest(path, 1)});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("true\n"));

    // A refused payment is still an answer from the terminal, so it goes to standard output with
    // exit code 0.
    run = quelvoHost({QStringLiteral("tpe_pay"), terminalRequest(path, 990)});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral(R"({"outcome":"refused","status":"7"})" "\n"));

    run = quelvoHost({QStringLiteral("tpe_ping"), terminalRequest(QStringLiteral("/dev/quelvo-no-such-port"), 1)});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.err.trimmed().isEmpty()) << "the port's own error text";
}
#endif

}  // namespace
