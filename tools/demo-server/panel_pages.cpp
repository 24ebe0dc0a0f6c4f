/*
 * Serves the panel's pages by feeding the browser's cookie and form into the server's own calls.
 * Signing in posts the credentials through App::handle and keeps the returned token in a cookie;
 * later pages turn that cookie back into a bearer header to ask for the account's stores, and send
 * the visitor to the form when that fails. Sign-in and sign-out are handled before the session
 * check, since they must work without one. No session is held here: the cookie carries it between
 * requests.
 */
#include "panel_pages.h"

#include <optional>

#include "app.h"

namespace demo {

namespace {

constexpr const char* kPrefix = "/seller/";
constexpr const char* kCookie = "quelvo_panel";

// Works for text between tags and inside quoted attributes, since both quote marks are replaced
// too. Each character is handled once, so the & of a new entity isn't escaped again.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// A section is what follows /seller/: letters, digits, "-", "_" and "/".
bool validSection(const std::string& section) {
    // These limits let a section go straight into a Location header or a query value: no "?", "&",
    // "%", quote, dot or line break gets through.
    if (section.empty() || section.size() > 80 || section.find("..") != std::string::npos) return false;
    for (char c : section) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '/';
        if (!ok) return false;
    }
    return true;
}

std::string cookieToken(const Request& request) {
    const std::string cookies = request.header("cookie");
    // The "=" belongs to the compared text, so a cookie whose name merely starts the same isn't
    // taken. With "a=1; quelvo_panel=xyz" the first pair fails, the separators are skipped and the
    // second gives "xyz".
    const std::string name = std::string(kCookie) + "=";
    std::size_t at = 0;
    while (at < cookies.size()) {
        while (at < cookies.size() && (cookies[at] == ' ' || cookies[at] == ';')) ++at;
        const std::size_t end = cookies.find(';', at);
        const std::string pair = cookies.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (pair.compare(0, name.size(), name) == 0) return pair.substr(name.size());
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return {};
}

// The names of the stores of the signed-in account, through the server's own
// call; nothing when the cookie is missing or no longer valid.
std::optional<std::vector<std::string>> signedInStores(App& app, const Request& request) {
    const std::string token = cookieToken(request);
    if (token.empty()) return std::nullopt;
    Request call;
    call.method = "GET";
    call.path = "/vendor/sellers";
    // The key is lower case because Request keeps its header names that way and lookups are exact.
    call.headers["authorization"] = "Bearer " + token;
    const Reply reply = app.handle(call);
    if (reply.status != 200) return std::nullopt;
    std::vector<std::string> names;
    for (const Json& member : reply.body.value("seller_members", Json::array())) {
        names.push_back(member["seller"].value("name", std::string()));
    }
    return names;
}

// The title is escaped here but body goes in as markup, so callers escape outside text before they
// put it in.
PanelPage html(int status, const std::string& title, const std::string& body) {
    PanelPage page;
    page.status = status;
    page.contentType = "text/html; charset=utf-8";
    page.body = "<!doctype html><html lang=\"es\"><head><meta charset=\"utf-8\"><title>" + escaped(title) +
                "</title><style>body{font-family:sans-serif;margin:32px;color:#111827}"
                "nav a{margin-right:16px}</style></head><body>" +
                body + "</body></html>";
    return page;
}

PanelPage redirect(const std::string& location) {
    PanelPage page;
    // 303 makes the browser follow with a GET, so a posted sign-in form isn't sent again to the
    // target page.
    page.status = 303;
    page.contentType = "text/plain; charset=utf-8";
    page.headers.emplace_back("Location", location);
    return page;
}

// Shown again after a failed sign-in, with status 401 and the reason; next rides along in a hidden
// field so that the section first asked for survives the attempt.
PanelPage signInForm(const std::string& next, const std::string& error) {
    return html(error.empty() ? 200 : 401, "Entrar · Panel",
                "<h1>Entrar en el panel</h1>" +
                    (error.empty() ? std::string() : "<p id=\"error\">" + escaped(error) + "</p>") +
                    "<form id=\"entrar\" method=\"post\" action=\"/seller/login\">"
                    "<input type=\"hidden\" name=\"next\" value=\"" + escaped(next) + "\">"
                    "<p><input id=\"email\" name=\"email\" type=\"email\" placeholder=\"Correo\"></p>"
                    "<p><input id=\"password\" name=\"password\" type=\"password\" placeholder=\"Contraseña\"></p>"
                    "<p><button type=\"submit\">Entrar</button></p></form>");
}

// The same server under its other loopback name: another site for the
// browser, for the links that must leave the panel window.
std::string otherSite(const Request& request) {
    std::string host = request.header("host");
    const std::size_t colon = host.rfind(':');
    const std::string port = colon == std::string::npos ? std::string() : host.substr(colon);
    const std::string name = host.substr(0, colon);
    return "http://" + std::string(name == "localhost" ? "127.0.0.1" : "localhost") + port;
}

PanelPage sectionPage(const Request& request, const std::string& section, const std::vector<std::string>& stores) {
    std::string list;
    // Escaped one by one because list is placed in the page as markup.
    for (const std::string& store : stores) list += (list.empty() ? "" : ", ") + escaped(store);
    const std::string outside = otherSite(request) + "/seller/pos";
    return html(200, "Panel · " + section,
                "<h1 id=\"seccion\">" + escaped(section) + "</h1>"
                "<p id=\"tiendas\">" + list + "</p>"
                "<nav><a id=\"pos\" href=\"/seller/pos\">Caja</a>"
                "<a id=\"equipo\" href=\"/seller/equipo\">Equipo</a>"
                "<a id=\"informes\" href=\"/seller/informes?periodo=mes\">Informes</a>"
                "<a id=\"descarga\" href=\"/seller/descarga?name=ventas.csv\">Exportar ventas</a>"
                "<a id=\"fuera\" href=\"" + escaped(outside) + "\">Otro sitio</a>"
                "<a id=\"fuera-nueva\" target=\"_blank\" href=\"" + escaped(outside) + "\">Otro sitio, ventana nueva</a>"
                "<a id=\"salir\" href=\"/seller/logout\">Salir</a></nav>"
                "<p id=\"visitas\"></p><script>"
                "localStorage.visitas = (+localStorage.visitas || 0) + 1;"
                "document.getElementById('visitas').textContent = 'Visitas: ' + localStorage.visitas;"
                "</script>");
}

}  // namespace

bool isPanelPath(const std::string& path) {
    return path.rfind(kPrefix, 0) == 0;
}

PanelPage servePanelPage(App& app, const Request& request) {
    // The path must begin with /seller/, which isPanelPath checks; "/seller/pos" leaves "pos".
    const std::string section = request.path.substr(std::string(kPrefix).size());
    const auto value = [&request](const char* name) {
        auto it = request.query.find(name);
        return it == request.query.end() ? std::string() : it->second;
    };

    if (section == "login") {
        std::string next = value("next");
        // A missing or unusable next falls back to pos instead of failing the sign-in.
        if (!validSection(next)) next = "pos";
        if (request.method != "POST") return signInForm(next, {});
        Request call;
        call.method = "POST";
        call.path = "/auth/member/emailpass";
        // The form's fields are read from request.query, not from the body, so they must already
        // be there for a POST. Building the body as Json quotes whatever was typed.
        call.body = Json{{"email", value("email")}, {"password", value("password")}}.dump();
        const Reply reply = app.handle(call);
        if (reply.status != 200) return signInForm(next, reply.body.value("message", std::string("No se ha podido entrar")));
        PanelPage page = redirect(std::string(kPrefix) + next);
        // A session cookie: the browser decides whether it outlives a restart.
        page.headers.emplace_back("Set-Cookie", std::string(kCookie) + "=" + reply.body.value("token", std::string()) +
                                                    "; Path=/seller; HttpOnly; SameSite=Lax");
        return page;
    }
    if (section == "logout") {
        PanelPage page = redirect(std::string(kPrefix) + "login");
        // Path has to equal the one used at sign-in, or the browser would keep the old cookie;
        // Max-Age=0 makes it expire at once.
        page.headers.emplace_back("Set-Cookie", std::string(kCookie) + "=; Path=/seller; Max-Age=0");
        return page;
    }
    if (!validSection(section)) return html(404, "No existe", "<h1>Esta página del panel no existe</h1>");

    const auto stores = signedInStores(app, request);
    if (!stores) return redirect(std::string(kPrefix) + "login?next=" + section);
    if (section == "descarga") {
        PanelPage page;
        page.contentType = "text/csv; charset=utf-8";
        page.body = "ticket;total\nT-0001;12,50\n";
        std::string name = value("name");
        if (name.empty()) name = "descarga.csv";
        // The name is the page's suggestion as a real server may send it;
        // the till decides where the file goes.
        std::string quoted;
        // A quote would end the filename early and a line break would end the header.
        for (char c : name) {
            if (c != '"' && c != '\r' && c != '\n') quoted += c;
        }
        page.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + quoted + "\"");
        return page;
    }
    return sectionPage(request, section, *stores);
}

}  // namespace demo
