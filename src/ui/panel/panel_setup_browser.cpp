// A build without a web view: no window can be made, so abrir_panel opens
// every panel address in the user's browser.

#include "ui/panel/panel_setup.h"

#include <QDir>

std::unique_ptr<DesktopPanelWindows> makePanelWindows(PanelSetup setup) {
    return std::make_unique<DesktopPanelWindows>(DesktopPanelWindows::ViewFactory(), std::move(setup.browser));
}

QString panelWebFolder(const QString& dataFolder) {
    return QDir(dataFolder).filePath(QStringLiteral("panel-web"));
}

bool DesktopPanelWindows::hasWebView() {
    return false;
}
