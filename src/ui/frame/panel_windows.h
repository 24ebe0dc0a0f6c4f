#pragma once
// The panel window of this program: a top-level window labelled "panel"
// (found by that label each time, gone once closed) that shows the store's
// web panel in a view the factory makes; without a view no window can be
// made and the address goes to the system browser. ui/panel/panel_setup.h
// makes the ones of this build.

#include <QUrl>
#include <functional>

#include "host/panel_window.h"

class QWidget;

class DesktopPanelWindows : public host::PanelWindows {
public:
    // Makes the window's content: a widget with a writable `url` property
    // that loads the page. Null when there is nothing to show web pages with.
    using ViewFactory = std::function<QWidget*()>;
    // Opens an address in the user's default browser; false when it could not.
    using Browser = std::function<bool(const QUrl&)>;

    // No view: every address goes to the system browser.
    DesktopPanelWindows();
    // The windows' content made by `view`, other sites opened with `browser`.
    DesktopPanelWindows(ViewFactory view, Browser browser);

    // Whether this build shows the panel in a window of its own.
    static bool hasWebView();
    // The user's default browser.
    static bool openInSystemBrowser(const QUrl& url);

    bool exists() override;
    QUrl currentUrl() override;
    void navigate(const QUrl& url) override;
    bool minimized() override;
    void restore() override;
    void focus() override;
    bool create(const QUrl& url) override;
    void openInBrowser(const QUrl& url) override;

    // The open panel window, or null.
    static QWidget* find();

private:
    QWidget* window();

    ViewFactory m_view;
    Browser m_browser;
};
