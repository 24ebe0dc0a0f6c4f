// The Windows spooler path for real: the Windows build's print tool
// (tests/host/win/print_tool.cpp, the code of src/host/win/printer_system.cpp)
// runs under Wine, whose spooler hands raw jobs to CUPS, here the private
// scheduler; the bytes that reach the queue are compared with those sent.

#ifndef _WIN32

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <optional>

#include "private_cups.h"
#include "selling/ticket.h"

namespace {

const QString kWineRun = QStringLiteral(QUELVO_SOURCE_DIR "/cmake/wine-run.sh");
const QString kPrintTool = QStringLiteral(QUELVO_WINDOWS_BIN_DIR "/quelvo-win-print.exe");

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class WineSpooler : public test::PrivateCupsTest {
protected:
    void SetUp() override {
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty())
            << "wine is not installed (./run setup installs it)";
        if (!QFile::exists(kPrintTool))
            GTEST_SKIP() << kPrintTool.toStdString()
                         << " is not built: build the windows preset first (./run test does)";
        test::PrivateCupsTest::SetUp();
    }

    // The print tool under Wine; CUPS_SERVER reaches it through the environment.
    // Every run shares the build's one Wine prefix, and with it the spool folder
    // and the printer list in its registry: Wine numbers a process's jobs from 1,
    // so two tools spooling at the same moment write the same spool file and one
    // of them fails. The tests run in parallel, so their tool runs take turns.
    static ToolRun printTool(const QStringList& arguments) {
        QLockFile turn(QStringLiteral(QUELVO_WINDOWS_BIN_DIR "/wine-spooler.lock"));
        turn.setStaleLockTime(0);
        if (!turn.lock()) return ToolRun{-1, {}, "the Wine prefix could not be locked"};
        QProcess wine;
        wine.start(kWineRun, QStringList{kPrintTool} + arguments);
        ToolRun run;
        if (!wine.waitForFinished(120000)) {
            wine.kill();
            wine.waitForFinished();
            run.err = "the print tool did not end";
            return run;
        }
        run.exitCode = wine.exitStatus() == QProcess::NormalExit ? wine.exitCode() : -1;
        run.out = wine.readAllStandardOutput();
        run.err = wine.readAllStandardError();
        return run;
    }

    // A file the Windows program reads through Wine's drive Z: (the Unix root).
    QString jobFile(const QByteArray& bytes) {
        const QString path = QDir(m_files.path()).filePath(QStringLiteral("job.bin"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        return QStringLiteral("Z:") + path;
    }

    QTemporaryDir m_files;
};

}  // namespace

TEST_F(WineSpooler, RawJobReachesTheCupsQueueUnchanged) {
    // A real ticket, then every byte value: the spooler must pass all of them as they are.
    QByteArray job = selling::buildTestTicket(48, QStringLiteral("es"));
    for (int value = 0; value < 256; ++value) job.append(static_cast<char>(value));
    const ToolRun run = printTool({QStringLiteral("Cocina"), jobFile(job)});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto captured = waitForCapture(QStringLiteral("Cocina"));
    ASSERT_TRUE(captured.has_value()) << errorLog().toStdString();
    EXPECT_EQ(*captured, job);
}

TEST_F(WineSpooler, AnEmptyJobIsAnEmptyDocumentThatSucceeds) {
    const ToolRun run = printTool({QStringLiteral("Barra"), jobFile(QByteArray())});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
}

TEST_F(WineSpooler, ListsTheSchedulersQueuesAsWindowsPrinters) {
    const ToolRun run = printTool({QStringLiteral("--list")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList names = QString::fromUtf8(run.out).split(QRegularExpression(QStringLiteral("\r?\n")),
                                                               Qt::SkipEmptyParts);
    EXPECT_TRUE(names.contains(QStringLiteral("Cocina"))) << run.out.toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Barra"))) << run.out.toStdString();
}

TEST_F(WineSpooler, APrinterThatIsNotThereGivesItsMessage) {
    const ToolRun run = printTool({QStringLiteral("Retirada"), jobFile(selling::buildDrawerPulse())});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(QString::fromUtf8(run.err).trimmed(),
              QStringLiteral("No se encuentra la impresora «Retirada» en Windows"));
}

#endif
