#include "host/panel_window.h"

#include "host/host_error.h"
#include "host/panel_address.h"

namespace host {

namespace {

int portOf(const QUrl& url) {
    return url.port(url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 ? 443 : 80);
}

}  // namespace

bool samePanelOrigin(const QUrl& a, const QUrl& b) {
    return a.isValid() && b.isValid() && !a.host().isEmpty() &&
           a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

bool samePanelPage(const QUrl& a, const QUrl& b) {
    return samePanelOrigin(a, b) &&
           a.path(QUrl::FullyEncoded) == b.path(QUrl::FullyEncoded) &&
           a.query(QUrl::FullyEncoded) == b.query(QUrl::FullyEncoded);
}

void openPanel(PanelWindows& windows, const std::string& url) {
    checkPanelAddress(url);
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    if (!address.isValid()) throw HostError(kBadPanelAddress);

    if (windows.exists()) {
        // The same page stays as it is: the cashier may be in the middle of
        // something there.
        if (!samePanelPage(windows.currentUrl(), address)) windows.navigate(address);
        if (windows.minimized()) {
            try {
                windows.restore();
            } catch (...) {
                // Still shown and focused below; a window manager that will
                // not restore it is not a failure of the command.
            }
        }
        windows.focus();
        return;
    }
    if (windows.create(address)) return;
    windows.openInBrowser(address);
}

}  // namespace host
