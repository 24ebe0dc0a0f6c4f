#pragma once
// The window labelled "panel" that shows the store's web panel beside the
// till. `openPanel` decides what to do with it; the operations themselves sit
// behind PanelWindows, which the application implements with real windows
// (a web view when the build has one, else the system browser) and tests
// with a fake. Every operation runs on the main thread.

#include <QUrl>
#include <string>

namespace host {

inline constexpr const char* kPanelLabel = "panel";
inline constexpr const char* kPanelTitle = "Quelvo · Panel";
inline constexpr int kPanelWidth = 1366;
inline constexpr int kPanelHeight = 800;
inline constexpr int kPanelMinWidth = 1024;
inline constexpr int kPanelMinHeight = 640;

// The operations on the panel window. The window is looked up by its label
// each time: closing it simply removes it. Failures are HostError carrying
// the text to answer.
class PanelWindows {
public:
    virtual ~PanelWindows() = default;

    // Whether the window labelled "panel" is open now.
    virtual bool exists() = 0;
    // The address the open window shows.
    virtual QUrl currentUrl() = 0;
    // Tells the open window to load `url`.
    virtual void navigate(const QUrl& url) = 0;
    virtual bool minimized() = 0;
    // Brings a minimised window back.
    virtual void restore() = 0;
    // Raises the open window and gives it the keyboard focus.
    virtual void focus() = 0;
    // Creates the window on `url`; false when this build or this computer
    // cannot show web pages in a window of its own.
    virtual bool create(const QUrl& url) = 0;
    // Opens `url` in the user's default browser without waiting for it.
    virtual void openInBrowser(const QUrl& url) = 0;
    // Closes the window and removes what its pages keep on this computer
    // (cookies and so the panel's sign-in, storage, cache), for when this
    // computer stops being the store's device. Nothing to do where the pages
    // open in the user's browser, which keeps its own.
    virtual void forgetWebData() {}
};

// Whether two addresses show the same page: same scheme, host, port, path and
// query. Fragments do not count.
bool samePanelPage(const QUrl& a, const QUrl& b);

// Whether two addresses belong to the same site: same scheme, host and port.
// Only pages of the panel's own site are shown in the panel window.
bool samePanelOrigin(const QUrl& a, const QUrl& b);

// abrir_panel: refuses an address outside the panel (kBadPanelAddress), then
// brings the open panel window to `url` (navigating only when it shows
// another page), or creates it, or, when no window can be made, hands the
// address to the browser.
void openPanel(PanelWindows& windows, const std::string& url);

}  // namespace host
