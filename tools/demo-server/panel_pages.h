#pragma once
// The store's web panel as plain HTML pages under /seller/, for the till's
// panel window: a sign-in form that sets a session cookie, one page per
// section with links to other sections, to another site and to a download.

#include <string>
#include <utility>
#include <vector>

#include "http_types.h"

namespace demo {

class App;

struct PanelPage {
    int status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

bool isPanelPath(const std::string& path);
PanelPage servePanelPage(App& app, const Request& request);

}  // namespace demo
