// The panel window's address check on any text. An address it lets through
// must mean to the URL parser (which opens it) what the check read: HTTPS, or
// plain HTTP to localhost, no user or fragment, and a path inside the panel.

#include <QUrl>

#include "fuzz_support.h"
#include "host/host_error.h"
#include "host/panel_address.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);
    bool thrown = false;
    try {
        host::checkPanelAddress(url);
    } catch (const host::HostError& e) {
        if (std::string(e.what()) != host::kBadPanelAddress) fuzz::fault("another refusal text");
        thrown = true;
    }
    const bool allowed = host::panelAddressAllowed(url);
    if (allowed == thrown) fuzz::fault("the check and the refusal disagree");
    if (!allowed) return 0;

    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    const QString scheme = parsed.scheme();
    const QString host = parsed.host();
    if (scheme == u"http") {
        if (host != u"localhost") fuzz::fault("plain HTTP to a host other than localhost");
    } else if (scheme != u"https") {
        fuzz::fault("a scheme other than https or http");
    }
    if (host.isEmpty()) fuzz::fault("no host");
    if (!parsed.userInfo().isEmpty()) fuzz::fault("user information in the address");
    if (!parsed.fragment().isNull()) fuzz::fault("a fragment in the address");
    // Any HTTPS host may serve a panel (numeric hosts are written over as
    // IPv4 addresses by the parser, "3" as 0.0.0.3); plain HTTP only this
    // machine's name, checked above on what the parser opens.
    const QString path = parsed.path(QUrl::FullyDecoded);
    if (!path.startsWith(u"/seller/") || path.size() <= 8) fuzz::fault("a path outside the panel");
    if (path.contains(u"..")) fuzz::fault("a path that climbs out of the panel");
    if (QUrl(QStringLiteral("https://x")).resolved(parsed).path() != parsed.path()) {
        fuzz::fault("the path changes when resolved");
    }
    return 0;
}
