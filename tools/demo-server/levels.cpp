/*
 * Guards that throw a 403 HttpError when a call is refused and simply return when it may go on,
 * plus a lower-casing helper. The member's level is read from the database at each check, so a
 * changed level counts from the next call.
 */
#include "levels.h"

#include <algorithm>
#include <cctype>

#include "app.h"
#include "http_types.h"

namespace demo {

namespace {

int rank(const std::string& level) {
    if (level == "manage") return 3;
    if (level == "edit") return 2;
    if (level == "view") return 1;
    return 0;
}

}  // namespace

void requireLoopback(const Request& req) {
    const std::string& a = req.remote_addr;
    const bool loopback = a == "::1" || a.rfind("127.", 0) == 0 || a.rfind("::ffff:127.", 0) == 0;
    if (!loopback) throw HttpError(403, "La administración solo responde desde este ordenador", "ADMIN_LOOPBACK_ONLY");
}

void requireLevel(App& app, const Caller& caller, const std::string& area, const std::string& level,
                  const std::string& refusal) {
    auto stmt = app.db().prepare("SELECT is_owner, levels FROM members WHERE id = ? AND seller_id = ?");
    stmt.bind(caller.member()).bind(caller.seller_id);
    if (!stmt.step()) throw HttpError(403, refusal, "FORBIDDEN");
    if (stmt.i64(0) != 0) return;
    const Json levels = Json::parse(stmt.text(1));
    // An area missing from the member's levels counts as none, rank 0; edit asked of a view member
    // compares 1 < 2 and is refused.
    if (rank(levels.value(area, std::string("none"))) < rank(level)) throw HttpError(403, refusal, "FORBIDDEN");
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace demo
