// A build with Qt WebEngine: the panel opens in a window of the program, on
// a web profile kept in the data folder that is made when the first panel
// window opens and removed when the device is forgotten.

#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWebEngineView>

#include "ui/panel/panel_setup.h"
#include "ui/panel/panel_web_profile.h"
#include "ui/panel/panel_web_window.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Chromium will not run its sandbox as root and the web engine then ends the
// whole process at its first page, a sale in progress with it. Run as root
// with the sandbox left on, the panel goes to the browser instead.
bool webEngineWouldEndTheProgram() {
#ifdef Q_OS_UNIX
    if (geteuid() != 0) return false;
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return false;
    if (qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox"))) return false;
    return !QCoreApplication::arguments().contains(QStringLiteral("--no-sandbox"));
#else
    return false;
#endif
}

class WebPanelWindows : public DesktopPanelWindows {
public:
    explicit WebPanelWindows(PanelSetup setup)
        : DesktopPanelWindows([this] { return makeWindow(); }, setup.browser), m_setup(std::move(setup)) {}

    ~WebPanelWindows() override {
        // Every page of the profile goes before it.
        closeWindows();
        m_profile.reset();
        if (m_forgotten) removePanelWebData(folder());
    }

    void forgetWebData() override {
        closeWindows();
        if (m_profile) {
            m_profile->clear();
            m_profile.reset();
        }
        // The sign-in and the storage go now. The engine's cache threads
        // still write an index or two after the profile has gone: those are
        // removed again a moment later, before another profile opens here,
        // and at exit.
        removePanelWebData(folder());
        m_forgotten = true;
        for (int delay : kLeftoversMs) {
            QTimer::singleShot(delay, &m_timers, [this] {
                if (m_forgotten && !m_profile) removePanelWebData(folder());
            });
        }
    }

private:
    static constexpr int kLeftoversMs[] = {3000, 10000};

    QString folder() const { return panelWebFolder(m_setup.dataFolder); }

    QWidget* makeWindow() {
        if (webEngineWouldEndTheProgram()) return nullptr;
        if (m_forgotten && !m_profile) removePanelWebData(folder());
        m_forgotten = false;
        if (!m_profile) {
            m_profile = std::make_unique<PanelWebProfile>(panelWebFolder(m_setup.dataFolder), m_setup.downloadFolder);
        }
        auto* window = new PanelWebWindow(m_profile->profile(), m_setup.browser);
        QObject::connect(m_profile.get(), &PanelWebProfile::downloadFinished, window,
                         [window](QWebEnginePage* page, const QString& path, bool saved) {
                             if (page == window->view()->page()) window->downloadFinished(path, saved);
                         });
        m_windows.append(window);
        return window;
    }

    // Closed windows wait in the event loop to be deleted: these go now.
    void closeWindows() {
        for (const QPointer<QWidget>& window : std::as_const(m_windows)) delete window.data();
        m_windows.clear();
    }

    PanelSetup m_setup;
    bool m_forgotten = false;
    QObject m_timers;  // ends the pending removal with the windows
    std::unique_ptr<PanelWebProfile> m_profile;
    QList<QPointer<QWidget>> m_windows;
};

}  // namespace

std::unique_ptr<DesktopPanelWindows> makePanelWindows(PanelSetup setup) {
    return std::make_unique<WebPanelWindows>(std::move(setup));
}

QString panelWebFolder(const QString& dataFolder) {
    return QDir(dataFolder).filePath(QStringLiteral("panel-web"));
}

bool DesktopPanelWindows::hasWebView() {
    return true;
}
