#pragma once
// The panel window of this build against the demo server's panel pages:
// the demo server on a loopback port (the panel is reached as
// "localhost", so that "127.0.0.1" is another site), a data folder and a
// downloads folder of the test's own, and a browser that only records.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

#include "demo_till.h"
#include "host/panel_window.h"
#include "run_task.h"
#include "ui/panel/panel_setup.h"
#include "ui/panel/panel_web_window.h"

namespace test {

inline const char* kPanelEmail = "duena@demo.quelvo.test";
inline const char* kPanelPassword = "Demo-duena-2026";
inline const QString kSignInTitle = QStringLiteral("Entrar · Panel");
// Generous: the first page starts the web engine's processes on a loaded machine.
inline constexpr int kLoadMs = 60000;

class PanelWebTest : public ::testing::Test {
protected:
    PanelWebTest() : server(QStringLiteral("es"), 20) {
        QDir().mkpath(downloads());
        makeWindows();
    }
    ~PanelWebTest() override {
        windows.reset();
        // The web engine writes its network state a moment after the profile
        // has gone; waited for, so that the data folder can be removed.
        waitUntil([&] { return QFile::exists(data.path() + QStringLiteral("/panel-web/Network Persistent State")); },
                  3000);
    }

    void makeWindows() {
        windows.reset();
        windows = makePanelWindows(PanelSetup{data.path(), downloads(), [this](const QUrl& url) {
                                                  browsed << url;
                                                  return true;
                                              }});
    }

    // Two levels inside a folder of the test's own, so that a file that
    // escaped it would be seen.
    QString downloads() const { return home.path() + QStringLiteral("/usuario/Descargas"); }

    QString address(const QString& section) const {
        return QStringLiteral("http://localhost:%1/seller/%2").arg(server.port()).arg(section);
    }
    void open(const QString& section) { host::openPanel(*windows, address(section).toStdString()); }

    PanelWebWindow* panel() {
        QWidget* found = DesktopPanelWindows::find();
        return found ? qobject_cast<PanelWebWindow*>(found) : nullptr;
    }
    // Whether the window shows the page of `section` ("Panel · pos"), fully loaded.
    bool showing(const QString& section) {
        PanelWebWindow* window = panel();
        return window && !window->view()->page()->isLoading() &&
               window->view()->title() == QStringLiteral("Panel · ") + section;
    }
    QString title() {
        PanelWebWindow* window = panel();
        return window ? window->view()->title() : QString();
    }
    // Runs `script` in the page and waits for its answer.
    QVariant run(const QString& script) {
        QVariant result;
        bool done = false;
        panel()->view()->page()->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }, 20000)) << "no answer to " << script.toStdString();
        return result;
    }
    // Opens `section`, signing in on the demo server's form when asked to.
    void openSignedIn(const QString& section) {
        open(section);
        ASSERT_TRUE(waitUntil([&] { return title() == kSignInTitle || title().startsWith(QStringLiteral("Panel · ")); },
                              kLoadMs));
        if (title() == kSignInTitle) signIn();
        ASSERT_TRUE(waitUntil([&] { return showing(section.section(QLatin1Char('?'), 0, 0)); }, kLoadMs))
            << title().toStdString();
    }
    void signIn() {
        run(QStringLiteral("document.getElementById('email').value = '%1';"
                           "document.getElementById('password').value = '%2';"
                           "document.getElementById('entrar').submit();")
                .arg(QLatin1String(kPanelEmail), QLatin1String(kPanelPassword)));
    }

    DemoServer server;
    QTemporaryDir data;
    QTemporaryDir home;
    QList<QUrl> browsed;
    std::unique_ptr<DesktopPanelWindows> windows;
};

}  // namespace test
