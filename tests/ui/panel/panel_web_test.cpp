// The panel window of this build, with Qt WebEngine, on the demo server's
// panel pages: one window for every section, the same page only brought
// forward, other sites sent to the browser, the keys, a failing page with its
// retry, downloads, and the profile's sign-in kept in the data folder across
// two starts and gone once the device is forgotten.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QWebEngineHistory>

#include "panel_web_fixture.h"
#include "screenshot.h"
#include "ui/kit/language.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace test {
namespace {

int loadsOf(PanelWebWindow* window, QList<QMetaObject::Connection>& keep, int* counter) {
    keep << QObject::connect(window->view()->page(), &QWebEnginePage::loadStarted, [counter] { ++*counter; });
    return *counter;
}

QLabel* barText(PanelWebWindow* window) {
    return window->findChild<QLabel*>(QStringLiteral("panelBarText"));
}

TEST_F(PanelWebTest, OneWindowSamePageBroughtForwardOtherSectionsNavigated) {
    ASSERT_NO_FATAL_FAILURE(openSignedIn(QStringLiteral("pos")));
    PanelWebWindow* window = panel();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Quelvo \u00B7 Panel"));
    EXPECT_EQ(window->size(), QSize(1366, 800));
    EXPECT_EQ(window->minimumSize(), QSize(1024, 640));
    EXPECT_TRUE(browsed.isEmpty());
    screenshot(*window, QStringLiteral("panel-page"));

    QList<QMetaObject::Connection> keep;
    int loads = 0;
    loadsOf(window, keep, &loads);

    // The same page, minimised meanwhile, on a fragment the page set: restored, not reloaded.
    run(QStringLiteral("location.hash = 'caja';"));
    ASSERT_TRUE(waitUntil([&] { return window->url().fragment() == QStringLiteral("caja"); }));
    window->showMinimized();
    open(QStringLiteral("pos"));
    EXPECT_EQ(panel(), window);
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(loads, 0);

    // The same path with a query is another page; another section too: both
    // in the same window.
    open(QStringLiteral("informes?periodo=mes"));
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("informes")); }, kLoadMs));
    open(QStringLiteral("equipo"));
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("equipo")); }, kLoadMs));
    EXPECT_EQ(panel(), window);
    EXPECT_EQ(loads, 2);
    int panels = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("panel") && widget->isVisible()) ++panels;
    }
    EXPECT_EQ(panels, 1);

    // A page the user reached inside the panel counts as the one shown.
    run(QStringLiteral("document.getElementById('pos').click();"));
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("pos")); }, kLoadMs));
    const int before = loads;
    open(QStringLiteral("pos"));
    QCoreApplication::processEvents();
    EXPECT_EQ(loads, before);
}

TEST_F(PanelWebTest, LinksToAnotherSiteOpenInTheBrowserNeverInTheWindow) {
    ASSERT_NO_FATAL_FAILURE(openSignedIn(QStringLiteral("pos")));
    PanelWebWindow* window = panel();
    const QUrl outside(QStringLiteral("http://127.0.0.1:%1/seller/pos").arg(server.port()));

    run(QStringLiteral("document.getElementById('fuera').click();"));
    ASSERT_TRUE(waitUntil([&] { return browsed.size() == 1; }, kLoadMs));
    EXPECT_EQ(browsed.first(), outside);
    EXPECT_TRUE(barText(window)->isVisible());
    EXPECT_TRUE(barText(window)->text().contains(QStringLiteral("127.0.0.1")));

    // A link for a new window goes the same way.
    run(QStringLiteral("document.getElementById('fuera-nueva').click();"));
    ASSERT_TRUE(waitUntil([&] { return browsed.size() == 2; }, kLoadMs));
    EXPECT_EQ(browsed.last(), outside);

    // A script sending the page elsewhere is stopped too.
    run(QStringLiteral("location.href = '%1';").arg(outside.toString()));
    ASSERT_TRUE(waitUntil([&] { return browsed.size() == 3; }, kLoadMs));

    // The window stayed on the panel's page all along, and its own links work.
    EXPECT_EQ(window->view()->url().host(), QStringLiteral("localhost"));
    EXPECT_EQ(title(), QStringLiteral("Panel · pos"));
    run(QStringLiteral("document.getElementById('equipo').click();"));
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("equipo")); }, kLoadMs));
    EXPECT_EQ(browsed.size(), 3);
}

TEST_F(PanelWebTest, BackForwardAndReloadKeys) {
    ASSERT_NO_FATAL_FAILURE(openSignedIn(QStringLiteral("pos")));
    PanelWebWindow* window = panel();
    // Pages the user went through. (Pages a script navigated away from
    // without a click count as skippable for the history, so the test
    // navigates as the till does.)
    open(QStringLiteral("equipo"));
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("equipo")); }, kLoadMs));
    window->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window; }));

    QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("pos")); }, kLoadMs));
    QTest::keyClick(window, Qt::Key_Right, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("equipo")); }, kLoadMs));

    // Reload: the page's own counter of visits moves on.
    const QString visits = run(QStringLiteral("localStorage.visitas")).toString();
    QTest::keyClick(window, Qt::Key_F5);
    ASSERT_TRUE(waitUntil([&] { return run(QStringLiteral("localStorage.visitas")).toString() != visits; }, kLoadMs));
}

TEST_F(PanelWebTest, APageThatFailsShowsTheErrorAndARetry) {
    ASSERT_NO_FATAL_FAILURE(openSignedIn(QStringLiteral("pos")));
    // The next answers for the section are dropped: no page.
    server.setFaults(Json::array({Json{{"path", "/seller/equipo"}, {"drop", true}, {"times", 20}}}));
    open(QStringLiteral("equipo"));
    PanelWebWindow* window = panel();
    ASSERT_TRUE(waitUntil([&] { return window->failed(); }, kLoadMs));
    auto* error = window->findChild<QLabel*>(QStringLiteral("panelErrorTitle"));
    auto* retry = window->findChild<QPushButton*>(QStringLiteral("panelRetry"));
    ASSERT_NE(error, nullptr);
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("No se ha podido abrir esta página del panel."));
    EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("panelErrorDetail"))->text().contains(QStringLiteral("/seller/equipo")));
    EXPECT_EQ(retry->text(), QStringLiteral("Reintentar"));
    // Asked again while failed: still the same page, so it stays as it is.
    EXPECT_EQ(window->url(), QUrl(address(QStringLiteral("equipo"))));

    screenshot(*window, QStringLiteral("panel-error"));
    // The window's own texts follow the till's language and direction.
    window->resize(1024, 640);
    ui::applyLanguage(QStringLiteral("ar"));
    EXPECT_EQ(retry->text(), QString::fromUtf8("إعادة المحاولة"));
    EXPECT_EQ(window->layoutDirection(), Qt::RightToLeft);
    screenshot(*window, QStringLiteral("panel-error-ar-1024x640"));
    ui::applyLanguage(QStringLiteral("es"));
    EXPECT_EQ(retry->text(), QStringLiteral("Reintentar"));
    window->resize(1366, 800);

    // Answering again, the retry loads the page.
    server.setFaults(Json::array());
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("equipo")) && !window->failed(); }, kLoadMs));
    EXPECT_TRUE(window->view()->isVisible());
    EXPECT_FALSE(error->isVisible());

    // A server failure that comes as an empty page is a failure too; F5
    // retries it like the button.
    server.setFaults(Json::array({Json{{"path", "/seller/informes"}, {"status", 503}, {"empty", true}, {"times", 20}}}));
    open(QStringLiteral("informes"));
    ASSERT_TRUE(waitUntil([&] { return window->failed(); }, kLoadMs));
    EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("panelErrorDetail"))->text().contains(QStringLiteral("HTTP 503")));
    server.setFaults(Json::array());
    QTest::keyClick(window, Qt::Key_F5);
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("informes")) && !window->failed(); }, kLoadMs));
}

TEST_F(PanelWebTest, DownloadsGoToTheDownloadsFolderWithAMessage) {
    ASSERT_NO_FATAL_FAILURE(openSignedIn(QStringLiteral("pos")));
    PanelWebWindow* window = panel();
    const QDir folder(downloads());

    run(QStringLiteral("document.getElementById('descarga').click();"));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(folder.filePath(QStringLiteral("ventas.csv"))) &&
                                       barText(window)->isVisible(); },
                          kLoadMs));
    EXPECT_TRUE(barText(window)->text().contains(QStringLiteral("ventas.csv")));
    EXPECT_TRUE(barText(window)->text().startsWith(QStringLiteral("Descargado")));
    screenshot(*window, QStringLiteral("panel-download"));
    window->resize(1024, 640);
    screenshot(*window, QStringLiteral("panel-download-1024x640"));
    QFile file(folder.filePath(QStringLiteral("ventas.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("ticket;total"));
    EXPECT_EQ(title(), QStringLiteral("Panel · pos")) << "a download leaves the page as it is";

    // A suggested name that climbs out of the folder, twice: both files land
    // in the folder itself, the second under a name of its own.
    auto filesAbove = [this] {
        QStringList files;
        for (const QString& above : {home.path(), home.path() + QStringLiteral("/usuario")}) {
            files += QDir(above).entryList(QDir::Files | QDir::Hidden);
        }
        return files;
    };
    for (int files = 2; files <= 3; ++files) {
        run(QStringLiteral("location.href = '/seller/descarga?name=..%2F..%2Ffuera.csv';"));
        ASSERT_TRUE(waitUntil([&] { return folder.entryList(QDir::Files).size() == files; }, kLoadMs))
            << folder.entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_EQ(filesAbove(), QStringList());
    for (const QString& name : folder.entryList(QDir::Files)) {
        EXPECT_FALSE(name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))) << name.toStdString();
    }
}

// One start of the program: a child process that opens the panel on a data
// folder and says which page it got.
QString startOnce(const QString& dataFolder, const QString& url, bool signIn) {
    QProcess child;
    QStringList args{dataFolder, url};
    if (signIn) args << QStringLiteral("--sign-in") << QLatin1String(kPanelEmail) << QLatin1String(kPanelPassword);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(binDir() + QStringLiteral("/panel_web_session"), args);
    EXPECT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitCode(), 0);
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("title: "))) return line.mid(7);
    }
    return out;
}

TEST_F(PanelWebTest, TheSignInSurvivesARestartAndGoesWithTheDevice) {
    windows.reset();  // the children use the folder; one profile at a time
    const QString pos = address(QStringLiteral("pos"));
    EXPECT_EQ(startOnce(data.path(), pos, true), QStringLiteral("Panel · pos"));
    EXPECT_TRUE(QDir(panelWebFolder(data.path())).exists());
    // The second start signs nobody in: the cookie came from the folder.
    EXPECT_EQ(startOnce(data.path(), pos, false), QStringLiteral("Panel · pos"));

    // In this process too, then the device is forgotten: the folder goes and
    // the panel asks for the sign-in again.
    makeWindows();
    open(QStringLiteral("pos"));
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("pos")); }, kLoadMs)) << title().toStdString();
    windows->forgetWebData();
    EXPECT_EQ(DesktopPanelWindows::find(), nullptr) << "the window closes with its data";
    const QDir web(panelWebFolder(data.path()));
    EXPECT_FALSE(web.exists(QStringLiteral("Cookies")));
    EXPECT_FALSE(web.exists(QStringLiteral("Local Storage")));
    // What the cache still writes after the profile went is removed after it.
    EXPECT_TRUE(waitUntil([&] { return !web.exists(); }, 20000));
    open(QStringLiteral("pos"));
    ASSERT_TRUE(waitUntil([&] { return title() == kSignInTitle; }, kLoadMs)) << title().toStdString();
}

// Run as root with the web engine's sandbox on, a page would end the whole
// program: the panel then opens in the browser and the till goes on.
TEST_F(PanelWebTest, AsRootWithTheSandboxOnThePanelGoesToTheBrowser) {
#ifdef Q_OS_UNIX
    if (geteuid() != 0) GTEST_SKIP() << "only a program run as root meets the sandbox's refusal";
    const QByteArray saved = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    open(QStringLiteral("pos"));
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", saved);
    EXPECT_EQ(panel(), nullptr);
    ASSERT_EQ(browsed.size(), 1);
    EXPECT_EQ(browsed.front(), QUrl(address(QStringLiteral("pos"))));
#else
    GTEST_SKIP() << "the sandbox's refusal is the Unix root's";
#endif
}

}  // namespace
}  // namespace test
