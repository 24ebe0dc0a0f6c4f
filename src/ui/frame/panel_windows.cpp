/*
 * Holds no pointer to the panel window: each operation looks it up among the program's top-level
 * widgets, so a window the user closed is simply not found. The page's address travels through the
 * widget's "url" property, which keeps this code free of any web view type. Operations on a window
 * that is gone throw a HostError, whereas create() reports failure by returning false.
 */
#include "ui/frame/panel_windows.h"

#include <QApplication>
#include <QDesktopServices>
#include <QVariant>
#include <QWidget>

#include "host/host_error.h"

// The empty factory makes create() return false.
DesktopPanelWindows::DesktopPanelWindows() : DesktopPanelWindows(ViewFactory(), &openInSystemBrowser) {}

DesktopPanelWindows::DesktopPanelWindows(ViewFactory view, Browser browser)
    : m_view(std::move(view)), m_browser(std::move(browser)) {}

bool DesktopPanelWindows::openInSystemBrowser(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

QWidget* DesktopPanelWindows::find() {
    // A closed window is hidden at once and deleted a moment later: hidden
    // counts as gone.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(host::kPanelLabel) && widget->isVisible()) return widget;
    }
    return nullptr;
}

// Throws instead of returning null, so the callers below use the result without a test.
QWidget* DesktopPanelWindows::window() {
    QWidget* panel = find();
    if (!panel) throw host::HostError("la ventana del panel ya no existe");
    return panel;
}

bool DesktopPanelWindows::exists() {
    return find() != nullptr;
}

QUrl DesktopPanelWindows::currentUrl() {
    return window()->property("url").toUrl();
}

void DesktopPanelWindows::navigate(const QUrl& url) {
    // setProperty() returns false when the widget's class declares no such property, or when the
    // value does not fit its type.
    if (!window()->setProperty("url", url)) {
        throw host::HostError("la ventana del panel no puede abrir la dirección");
    }
}

bool DesktopPanelWindows::minimized() {
    return window()->isMinimized();
}

void DesktopPanelWindows::restore() {
    QWidget* panel = window();
    // Clears only the minimised bit, so a window that was maximised before comes back maximised.
    panel->setWindowState(panel->windowState() & ~Qt::WindowMinimized);
    panel->show();
}

void DesktopPanelWindows::focus() {
    QWidget* panel = window();
    panel->raise();
    panel->activateWindow();
    // The keys go to the page (through the window's focus proxy).
    panel->setFocus(Qt::ActiveWindowFocusReason);
}

bool DesktopPanelWindows::create(const QUrl& url) {
    QWidget* panel = m_view ? m_view() : nullptr;
    if (!panel) return false;
    panel->setObjectName(QString::fromLatin1(host::kPanelLabel));
    // The panel has no owner here; closing it is what frees it.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // The program ends with its main window, even while the panel is open.
    panel->setAttribute(Qt::WA_QuitOnClose, false);
    panel->setWindowTitle(QString::fromUtf8(host::kPanelTitle));
    panel->setMinimumSize(host::kPanelMinWidth, host::kPanelMinHeight);
    panel->resize(host::kPanelWidth, host::kPanelHeight);
    // Set before the window shows. On failure it is deleted directly, as it was never shown and no
    // close will free it.
    if (!panel->setProperty("url", url)) {
        delete panel;
        return false;
    }
    panel->show();
    panel->raise();
    panel->activateWindow();
    panel->setFocus(Qt::ActiveWindowFocusReason);
    return true;
}

void DesktopPanelWindows::openInBrowser(const QUrl& url) {
    // Calling an empty std::function would throw bad_function_call, so that case is tested first
    // and ends in the same HostError as a refusal.
    if (!m_browser || !m_browser(url)) {
        throw host::HostError("No se ha podido abrir el navegador del sistema");
    }
}
