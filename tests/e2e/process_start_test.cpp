// The real program started as separate processes: one instance per user, the
// data folder, and the fatal start message.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "host/data_folder.h"
#include "host/single_instance.h"
#include "run_task.h"
#include "ui/frame/main_window.h"
#include "tool_process.h"

namespace {

QString programPath() { return test::binDir() + "/quelvo-zereraz"; }

QProcessEnvironment tillEnvironment(const QString& configHome) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", configHome);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Updates are looked for on this computer only, never at the real location.
    env.insert("QUELVO_UPDATE_URL", "http://127.0.0.1:9/descargas");
    return env;
}

struct ScopedConfigHome {
    explicit ScopedConfigHome(const QString& path)
        : previous(qgetenv("XDG_CONFIG_HOME")), previousName(QCoreApplication::applicationName()) {
        qputenv("XDG_CONFIG_HOME", path.toUtf8());
        QCoreApplication::setApplicationName("es.quelvo.zereraz");
    }
    ~ScopedConfigHome() {
        qputenv("XDG_CONFIG_HOME", previous);
        QCoreApplication::setApplicationName(previousName);
    }
    QByteArray previous;
    QString previousName;
};

}  // namespace

TEST(ProcessStart, FirstStartCreatesTheDataFolderAndASecondStartOnlyWakesTheFirst) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString folder = home.path() + "/es.quelvo.zereraz";
    ASSERT_FALSE(QDir(folder).exists());

    QProcess first;
    first.setProcessEnvironment(tillEnvironment(home.path()));
    first.start(programPath(), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(test::waitUntil([&] { return QDir(folder).exists(); }, 15000))
        << "the first start creates the configuration folder";

    // The second start, from another folder and with arguments, leaves at once with 0.
    QProcess second;
    second.setProcessEnvironment(tillEnvironment(home.path()));
    second.setWorkingDirectory(QDir::tempPath());
    // Give the first a moment to listen: its folder exists before its socket does.
    test::waitUntil([] { return false; }, 500);
    second.start(programPath(), {"--whatever", "x"});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running) << "the first till keeps running";

    first.terminate();
    first.waitForFinished(5000);
}

TEST(ProcessStart, ASecondStartRestoresTheMinimisedWindowOfTheRunningTill) {
    QTemporaryDir home;
    ScopedConfigHome scope(home.path());
    host::SingleInstance instance(host::dataFolderPath());
    ASSERT_TRUE(instance.claim());
    MainWindow window;
    QObject::connect(&instance, &host::SingleInstance::activationRequested, &window,
                     &MainWindow::bringToFront);
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());

    QProcess second;
    second.setProcessEnvironment(tillEnvironment(home.path()));
    second.start(programPath(), {});
    ASSERT_TRUE(second.waitForStarted(10000));
    EXPECT_TRUE(test::waitUntil([&] { return !window.isMinimized(); }, 15000));
    ASSERT_TRUE(test::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(second.exitCode(), 0);
}

TEST(ProcessStart, AnUncreatableDataFolderIsAFatalStartWithItsReason) {
    QTemporaryDir home;
    // A plain file where the configuration home should be: nothing can be created under it.
    const QString blocker = home.path() + "/not-a-folder";
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    QProcess till;
    till.setProcessEnvironment(tillEnvironment(blocker));
    till.start(programPath(), {});
    ASSERT_TRUE(till.waitForFinished(15000));
    EXPECT_NE(till.exitCode(), 0);
    // Qt itself may warn on stderr first; the till's own message is its last line.
    const QStringList lines =
        QString::fromUtf8(till.readAllStandardError()).trimmed().split('\n');
    EXPECT_EQ(lines.last(), "no se ha podido abrir QuelvoPOS: Couldn't create app config dir");
    EXPECT_TRUE(till.readAllStandardOutput().isEmpty());
}

// From a terminal with no display at all: the version and the help, and
// nothing created in the user's folders.
TEST(ProcessStart, VersionAndHelpAnswerWithoutADisplay) {
    QTemporaryDir home;
    QProcessEnvironment bare;
    bare.insert("HOME", home.path());
    bare.insert("XDG_CONFIG_HOME", home.path() + "/config");
    bare.insert("PATH", "/usr/bin:/bin");
    struct Case {
        const char* argument;
        const char* expected;
    };
    for (const Case c : {Case{"--version", "quelvo-zereraz 1.0.12\n"}, Case{"--help", "--version"}}) {
        SCOPED_TRACE(c.argument);
        QProcess till;
        till.setProcessEnvironment(bare);
        till.start(programPath(), {QString::fromLatin1(c.argument)});
        ASSERT_TRUE(till.waitForFinished(15000));
        EXPECT_EQ(till.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(till.exitCode(), 0) << till.readAllStandardError().toStdString();
        const QString out = QString::fromUtf8(till.readAllStandardOutput());
        if (c.argument == std::string("--version")) {
            EXPECT_EQ(out, QLatin1String(c.expected));
        } else {
            EXPECT_TRUE(out.contains(QLatin1String(c.expected))) << out.toStdString();
        }
    }
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty())
        << "no data folder, no log";
}
