/*
 * Cuts an address into scheme, host, path and query, holds each piece to its own set of allowed
 * characters, then has QUrl confirm that it names a host. One failed step refuses the whole
 * address, which checkPanelAddress turns into an exception.
 */
#include "host/panel_address.h"

#include <QUrl>
#include <string_view>

#include "host/host_error.h"

namespace host {

namespace {

bool isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// True for empty text, so callers test for emptiness themselves.
bool allOf(std::string_view text, std::string_view extra) {
    for (char c : text) {
        if (!isAsciiAlnum(c) && extra.find(c) == std::string_view::npos) return false;
    }
    return true;
}

// "localhost", optionally followed by ":" and a port: the only host a plain
// HTTP panel address may name. A mere prefix ("localhost.example.com",
// "localhostevil") is another host and is refused.
bool isLocalhost(std::string_view host) {
    constexpr std::string_view kName = "localhost";
    if (host.substr(0, kName.size()) != kName) return false;
    const std::string_view rest = host.substr(kName.size());
    if (rest.empty()) return true;
    if (rest.front() != ':' || rest.size() == 1) return false;
    // Digits only; the port's range is not checked here.
    return rest.substr(1).find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

bool panelAddressAllowed(const std::string& url) {
    constexpr std::string_view kHttps = "https://";
    constexpr std::string_view kHttp = "http://";
    constexpr std::string_view kSeller = "/seller/";
    const std::string_view text(url);
    std::string_view rest;
    bool plain = false;
    if (text.substr(0, kHttps.size()) == kHttps) {
        rest = text.substr(kHttps.size());
    } else if (text.substr(0, kHttp.size() + 9) == "http://localhost") {
        // Only the scheme is cut off, so isLocalhost later sees the whole host, with whatever
        // follows the name.
        rest = text.substr(kHttp.size());
        plain = true;
    } else {
        return false;
    }

    const std::size_t seller = rest.find(kSeller);
    if (seller == std::string_view::npos) return false;
    const std::string_view hostPart = rest.substr(0, seller);
    const std::string_view panelPart = rest.substr(seller + kSeller.size());
    // Leaving out "@" also refuses a user name before the host.
    if (hostPart.empty() || !allOf(hostPart, "-.:")) return false;
    if (plain && !isLocalhost(hostPart)) return false;

    std::string_view path = panelPart;
    const std::size_t question = panelPart.find('?');
    if (question != std::string_view::npos) {
        const std::string_view query = panelPart.substr(question + 1);
        // A bare "?" is refused, and so is a second one, as "?" is not in the set.
        if (query.empty() || query.size() > 80 || !allOf(query, "%&-=_")) return false;
        path = panelPart.substr(0, question);
    }
    // The query is already cut off, so each part has its own limit of 80.
    if (path.empty() || path.size() > 80) return false;
    if (path.find("..") != std::string_view::npos || path.front() == '/') return false;
    if (!allOf(path, "-/_")) return false;

    // A port alone ("https://:8443/seller/pos") names no host at all.
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    return parsed.isValid() && !parsed.host().isEmpty();
}

void checkPanelAddress(const std::string& url) {
    if (!panelAddressAllowed(url)) throw HostError(kBadPanelAddress);
}

}  // namespace host
