// Where the panel window saves a download: the name the page suggests, made
// safe, always directly in the downloads folder; and which addresses count
// as the panel's own site.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include "host/panel_download.h"
#include "host/panel_window.h"

namespace {

TEST(PanelDownload, SuggestedNamesAreMadeSafe) {
    const struct {
        const char* suggested;
        const char* saved;
    } cases[] = {
        {"ventas.csv", "ventas.csv"},
        {"Informe de caja 2026-01.pdf", "Informe de caja 2026-01.pdf"},
        {"../../.bashrc", "bashrc"},
        {"..\\..\\Windows\\win.ini", "win.ini"},
        {"C:\\Users\\x\\AppData\\evil.exe", "evil.exe"},
        {"/etc/passwd", "passwd"},
        {"carpeta/", "descarga"},
        {"..", "descarga"},
        {"", "descarga"},
        {"  .hidden  ", "hidden"},
        {"a<b>c:d\"e|f?g*h.txt", "abcdefgh.txt"},
        {"line\nbreak\t.txt", "linebreak.txt"},
        {"factura.", "factura"},
        {"NUL.txt", "_NUL.txt"},
        {"com1", "_com1"},
        {"COM10.txt", "COM10.txt"},
        {"console.log", "console.log"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::panelDownloadName(QString::fromUtf8(c.suggested)), QString::fromUtf8(c.saved))
            << "suggested: " << c.suggested;
    }
    // A right-to-left override would show "fdp.exe" as "exe.pdf".
    EXPECT_EQ(host::panelDownloadName(QStringLiteral("factura\u202Efdp.exe")), QStringLiteral("facturafdp.exe"));
    // Long names keep their extension.
    const QString longName = host::panelDownloadName(QString(300, QLatin1Char('x')) + QStringLiteral(".csv"));
    // The input has 304 characters, so a result of 120 that still ends in ".csv" keeps 116 of the
    // 300 "x".
    EXPECT_EQ(longName.size(), 120);
    EXPECT_TRUE(longName.endsWith(QStringLiteral(".csv")));
}

// The expected names depend on which files exist at the time of each call, so the calls and the
// touches must stay in this order.
TEST(PanelDownload, PathsStayInTheFolderAndNeverReplaceAFile) {
    QTemporaryDir dir;
    // The paths are compared as text, so the folder is resolved first; a temporary folder behind a
    // symbolic link could otherwise be spelled in two ways.
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    for (const char* suggested : {"../fuera.csv", "/tmp/fuera.csv", "sub/dir/fuera.csv", ".."}) {
        const QFileInfo path(host::panelDownloadPath(folder, QString::fromUtf8(suggested)));
        EXPECT_EQ(path.absolutePath(), folder) << suggested;
    }
    // An empty file is enough to make a name taken. A failed assertion here leaves only the
    // lambda, and the test goes on.
    auto touch = [&](const QString& name) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    const QString first = host::panelDownloadPath(folder, QStringLiteral("ventas.csv"));
    EXPECT_EQ(first, QDir(folder).filePath(QStringLiteral("ventas.csv")));
    touch(QStringLiteral("ventas.csv"));
    EXPECT_EQ(host::panelDownloadPath(folder, QStringLiteral("ventas.csv")),
              QDir(folder).filePath(QStringLiteral("ventas (2).csv")));
    touch(QStringLiteral("ventas (2).csv"));
    // The folder part is dropped before the search for a free name: "../ventas.csv" becomes
    // "ventas.csv", which is taken, as is "ventas (2).csv", so the number is 3.
    EXPECT_EQ(host::panelDownloadPath(folder, QStringLiteral("../ventas.csv")),
              QDir(folder).filePath(QStringLiteral("ventas (3).csv")));
    // Without an extension the number goes at the very end of the name.
    touch(QStringLiteral("LEEME"));
    EXPECT_EQ(host::panelDownloadPath(folder, QStringLiteral("LEEME")), QDir(folder).filePath(QStringLiteral("LEEME (2)")));
}

// Path, query and fragment play no part in the comparison. The host's case does not matter either,
// and an explicit 443 equals the port that https implies, whereas 8443 is another site.
TEST(PanelOrigin, OnlyTheSameSchemeHostAndPortIsThePanelsSite) {
    const QUrl panel(QStringLiteral("https://app.quelvo.com/seller/pos"));
    const struct {
        const char* url;
        bool same;
    } cases[] = {
        {"https://app.quelvo.com/seller/equipo?x=1#y", true},
        {"https://APP.quelvo.com:443/otra", true},
        {"http://app.quelvo.com/seller/pos", false},
        {"https://app.quelvo.com:8443/seller/pos", false},
        {"https://quelvo.com/seller/pos", false},
        {"https://app.quelvo.com.evil.example/seller/pos", false},
        {"https://evil.example/?https://app.quelvo.com", false},
        {"file:///seller/pos", false},
        {"about:blank", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::samePanelOrigin(QUrl(QString::fromUtf8(c.url)), panel), c.same) << c.url;
    }
    // Loopback under two names is two sites.
    EXPECT_FALSE(host::samePanelOrigin(QUrl(QStringLiteral("http://127.0.0.1:5173/seller/pos")),
                                       QUrl(QStringLiteral("http://localhost:5173/seller/pos"))));
}

}  // namespace
