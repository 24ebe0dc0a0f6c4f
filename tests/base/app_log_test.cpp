// The program's own log: the file in the data folder and its rotation, and
// that no secret a failure may carry reaches it.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "base/app_log.h"
#include "base/errors.h"
#include "qt_print.h"

namespace {

// Writes through the program-wide log functions and reads the resulting files back as text. Each
// test that needs a file creates an OpenLog, which points the log at a temporary folder and closes
// it at the end, so tests do not see each other's lines. The files are read while the log is still
// open, so a line has to reach the disk by the time its call returns. The last test needs no file
// and calls scrub directly.
QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The log opened in a folder of its own for one test, closed after it.
struct OpenLog {
    explicit OpenLog(std::int64_t maxBytes = app_log::kMaxBytes) {
        // The folder is a member, so it already exists when this body runs.
        app_log::open(folder.path(), maxBytes);
    }
    // Runs before the members are destroyed: the log lets go of its file first, and only then does
    // QTemporaryDir remove the folder.
    ~OpenLog() { app_log::close(); }
    // The suffix follows the complete file name, so ".1" gives the most recently rotated file.
    QString path(const QString& suffix = QString()) const {
        return QDir(folder.path()).filePath(QLatin1String(app_log::kFileName)) + suffix;
    }
    QTemporaryDir folder;
};

}  // namespace

TEST(AppLog, WritesStartScreensAndFailuresToTheDataFolder) {
    OpenLog log;
    EXPECT_EQ(app_log::filePath(), log.path());
    app_log::started("1.0.12", "linux");
    app_log::screen("lock");
    app_log::failure("lockScreen", std::make_exception_ptr(CodeError("pin_locked")));
    app_log::failure("syncNow", std::make_exception_ptr(NetworkError()));
    // Goes through Qt's own logging and still has to land in the same file while the log is open.
    qWarning("a warning of Qt itself");
    const QString text = readFile(log.path());
    EXPECT_TRUE(text.contains(QStringLiteral("info start: version 1.0.12 on linux"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("info screen: lock")));
    EXPECT_TRUE(text.contains(QStringLiteral("warning lockScreen failed: code pin_locked")));
    EXPECT_TRUE(text.contains(QStringLiteral("syncNow failed: Sin conexión con Quelvo")));
    EXPECT_TRUE(text.contains(QStringLiteral("warning a warning of Qt itself")));
    // Five calls, five line ends: opening the log adds no line of its own, and a failure never
    // spreads over several.
    EXPECT_EQ(text.count(QLatin1Char('\n')), 5) << "one line each";
}

// Each entry is at least "info screen: vender-N" and a line end, so 400 of them come to 9490 bytes
// or more, enough to fill a 2000-byte file over four times.
TEST(AppLog, RotatesBySizeKeepingAFewFiles) {
    constexpr std::int64_t kMax = 2000;
    OpenLog log(kMax);
    for (int i = 0; i < 400; ++i) app_log::screen("vender-" + std::to_string(i));
    for (int n = 1; n <= app_log::kKeptFiles; ++n) {
        SCOPED_TRACE(n);
        const QString rotated = log.path(QStringLiteral(".%1").arg(n));
        ASSERT_TRUE(QFile::exists(rotated));
        // The limit holds for finished files too, so a line that would go over it has to start a
        // new file. The lower bound below shows that files are not rotated while still half empty.
        EXPECT_LE(QFileInfo(rotated).size(), kMax);
        EXPECT_GT(QFileInfo(rotated).size(), kMax / 2);
    }
    // Rotation has to drop the oldest file instead of numbering on.
    EXPECT_FALSE(QFile::exists(log.path(QStringLiteral(".%1").arg(app_log::kKeptFiles + 1))));
    EXPECT_LE(QFileInfo(log.path()).size(), kMax);
    // The newest line is in the current file, the one before it went to ".1".
    EXPECT_TRUE(readFile(log.path()).contains(QStringLiteral("screen: vender-399")));
    const QString older = readFile(log.path(QStringLiteral(".1")));
    EXPECT_FALSE(older.contains(QStringLiteral("vender-399")));
    EXPECT_FALSE(readFile(log.path(QStringLiteral(".3"))).contains(QStringLiteral("vender-0\n")))
        << "the oldest lines are dropped";
}

TEST(AppLog, AFailureCarryingSecretsLeavesThemOutOfTheFile) {
    OpenLog log;
    const std::string token = "eyJhbGciOiJIUzI1NiJ9.c2VsbGVyOjQy.Zm9vYmFyYmF6cXV4";
    const std::string pin = "97531";
    const std::string password = "Demo-duena-2026";
    const std::string card = "4970 1012 3456 7890";
    // A refusal whose body echoes what was sent, and a message that repeats it.
    const Json body = {{"token", token}, {"pin", pin}, {"password", password}};
    // The secrets sit both in the message and in the body, so leaving the body out would not be
    // enough: the message needs scrubbing as well.
    app_log::failure("lockScreen",
                     std::make_exception_ptr(ApiError(
                         401, "PIN incorrecto (pin=" + pin + ", token=" + token + ")",
                         std::string("PIN_WRONG"), body)));
    app_log::failure("signInScreen", std::make_exception_ptr(std::runtime_error(
                                         "login refused for password: " + password +
                                         " with Authorization: Bearer " + token)));
    app_log::failure("payDialog",
                     std::make_exception_ptr(std::runtime_error("card " + card + " refused")));
    // Qt's messages must pass the same scrubbing. The path of the address stays readable, while
    // the token in its query goes.
    qWarning("reply to https://api.quelvo.test/vendor/pos/sales?token=%s", token.c_str());

    const QString text = readFile(log.path());
    // The last entry is the middle section of the token, which catches a token that was only
    // partly removed.
    for (const std::string& secret : {token, pin, password, card, std::string("c2VsbGVyOjQy")}) {
        EXPECT_FALSE(text.contains(QString::fromStdString(secret))) << secret << " in\n" << text.toStdString();
    }
    // What support needs is still there.
    EXPECT_TRUE(text.contains(QStringLiteral("lockScreen failed: server 401 [PIN_WRONG]: PIN incorrecto")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("signInScreen failed: login refused")));
    // Only the number is replaced, spaces between its groups included; the words around it stay.
    EXPECT_TRUE(text.contains(QStringLiteral("payDialog failed: card […] refused")));
    EXPECT_TRUE(text.contains(QStringLiteral("/vendor/pos/sales")));
}

// The opposite risk to the test above: scrubbing too much. Long digit groups, times and paths have
// to come back unchanged, and so does "clave" when ordinary words follow it.
TEST(AppLog, ScrubKeepsTheTextsSupportReads) {
    // Ticket numbers, amounts, dates, versions and paths stay as they are.
    for (const char* plain : {"T1-2025-000042", "12,10 € cobrados", "2027-01-02T13:55:12.345Z",
                              "version 1.0.12", "/home/caja/.config/es.quelvo.zereraz",
                              "clave no válida", "Sin conexión con Quelvo"}) {
        EXPECT_EQ(app_log::scrub(QString::fromUtf8(plain)), QString::fromUtf8(plain));
    }
    // A line break becomes a space, which keeps an entry with a multi-line message on one line of
    // the file.
    EXPECT_EQ(app_log::scrub(QStringLiteral("a\nb")), QStringLiteral("a b"));
}
