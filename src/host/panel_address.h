#pragma once
// Which addresses the panel window may open: the store platform's own panel
// pages, checked as text before anything is opened, so that a configured or
// crafted address cannot make the till open another site, a local file or a
// path outside the panel.

#include <string>

namespace host {

// The one answer for every refused address.
inline constexpr const char* kBadPanelAddress = "Dirección del panel no válida";

// Whether `url` is an HTTPS address (or plain HTTP on "localhost") whose path
// is "/seller/" followed by a panel path of 1 to 80 characters (letters,
// digits, "-", "/", "_"; not starting with "/", no ".."), with an optional
// query of 1 to 80 characters (letters, digits, "%", "&", "-", "=", "_").
bool panelAddressAllowed(const std::string& url);

// Throws HostError(kBadPanelAddress) when the address is not allowed.
void checkPanelAddress(const std::string& url);

}  // namespace host
