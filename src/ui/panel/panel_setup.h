#pragma once
// The panel windows of this build. With Qt WebEngine the store's web panel
// opens in a window of the program with a web profile of its own, kept in
// the data folder; a build without it hands every panel address to the
// user's browser. CMake compiles one of panel_setup_web.cpp and
// panel_setup_browser.cpp.

#include <QString>
#include <memory>

#include "ui/frame/panel_windows.h"

struct PanelSetup {
    // The program's data folder: the panel's web data lives in its
    // panelWebFolder().
    QString dataFolder;
    // Where the panel's downloads are saved.
    QString downloadFolder;
    // Opens addresses in the user's browser: other sites' pages, and every
    // panel page when the build has no web view.
    DesktopPanelWindows::Browser browser;
};

std::unique_ptr<DesktopPanelWindows> makePanelWindows(PanelSetup setup);

// The folder in `dataFolder` that holds the panel's cookies, storage and cache.
QString panelWebFolder(const QString& dataFolder);
