// The switch for tests and demos, answered only to callers on this machine:
// faults, reset, a read-only dump of what the tills did, revoking a device,
// expiring the operators' tokens, and the settings of operator lifetime and
// pending sales.

#include "app.h"
#include "clock.h"
#include "money.h"
#include "routes.h"
#include "sales_book.h"

namespace demo {

namespace {

void requireLoopback(const Request& req) {
    const std::string& a = req.remote_addr;
    const bool loopback = a == "::1" || a.rfind("127.", 0) == 0 || a.rfind("::ffff:127.", 0) == 0;
    if (!loopback) throw HttpError(403, "La administración solo responde desde este ordenador", "ADMIN_LOOPBACK_ONLY");
}

// The query must give the id in its first column, and its order becomes the order of the output.
// The ids are gathered in full before the first view is built, so the loop over this statement is
// finished by the time the views use the same database.
Json ids(Db& db, const char* sql, const std::function<Json(Db&, const std::string&)>& view) {
    std::vector<std::string> list;
    auto stmt = db.prepare(sql);
    while (stmt.step()) list.push_back(stmt.text(0));
    Json out = Json::array();
    for (const auto& id : list) out.push_back(view(db, id));
    return out;
}

}  // namespace

void addAdminRoutes(Router& router, App& app) {
    router.add("POST", "/__admin/faults", [&app](const Request& req) {
        requireLoopback(req);
        const Json body = req.json();
        try {
            // A body without rules passes an empty list. A rule that setRules rejects with
            // invalid_argument comes back as a 400 with its own message.
            app.faults().setRules(body.value("rules", Json::array()));
        } catch (const std::invalid_argument& e) {
            throw HttpError(400, e.what(), "BAD_FAULT");
        }
        // Left out, it counts as 0, which asks for no refusal; 600 is still accepted and 601 is
        // not.
        const int refuse = body.value("refuse_seconds", 0);
        if (refuse < 0 || refuse > 600) throw HttpError(400, "refuse_seconds out of range", "BAD_FAULT");
        Json out{{"rules", app.faults().describe()}, {"refusing_seconds", 0}};
        // The reply keeps 0 unless refuseFor returns true, so the caller learns whether the
        // refusal really took hold. With 0 seconds refuseFor is not called.
        if (refuse > 0 && app.faults().refuseFor(refuse)) out["refusing_seconds"] = refuse;
        return Reply{200, out, {}};
    });

    router.add("POST", "/__admin/reset", [&app](const Request& req) {
        requireLoopback(req);
        app.reset();
        return Reply{200, Json{{"reset", true}}, {}};
    });

    router.add("GET", "/__admin/state", [&app](const Request& req) {
        requireLoopback(req);
        Db& db = app.db();
        Json out;
        // Ordering by rowid keeps the dump stable from one call to the next, normally in order of
        // insertion.
        out["sales"] = ids(db, "SELECT id FROM sales ORDER BY rowid", saleView);
        out["sessions"] = ids(db, "SELECT id FROM sessions ORDER BY rowid", sessionView);
        Json devices = Json::array();
        // The readers below go by column position, so a change to this SELECT must be matched
        // there. It is an inner join: a device whose series_id finds no series is left out of the
        // dump.
        auto d = db.prepare(
            "SELECT d.id, d.seller_id, d.register_id, d.name, d.status, d.last_sequence, s.code, s.last_number, s.last_year, "
            "s.last_issue_date FROM devices d JOIN series s ON s.id = d.series_id ORDER BY d.rowid");
        while (d.step()) {
            devices.push_back({{"id", d.text(0)}, {"seller_id", d.text(1)}, {"register_id", d.text(2)}, {"name", d.text(3)},
                               {"status", d.text(4)}, {"last_sequence", d.i64(5)},
                               {"series", {{"code", d.text(6)}, {"last_number", d.i64(7)},
                                           {"last_year", d.isNull(8) ? Json(nullptr) : Json(d.i64(8))},
                                           {"last_issue_date", d.isNull(9) ? Json(nullptr) : Json(d.text(9))}}}});
        }
        out["devices"] = devices;
        Json events = Json::array();
        // Sorted by device and then by sequence, so the events of one device read in their own
        // order, whatever order the rows were stored in.
        auto e = db.prepare(
            "SELECT device_id, client_id, sequence, type, status, result_id, error FROM events ORDER BY device_id, sequence");
        while (e.step()) {
            // A null result_id or error stays null in the JSON, which lets a test tell it from an
            // empty text.
            events.push_back({{"device_id", e.text(0)}, {"client_id", e.text(1)}, {"sequence", e.i64(2)}, {"type", e.text(3)},
                              {"status", e.text(4)}, {"result_id", e.isNull(5) ? Json(nullptr) : Json(e.text(5))},
                              {"error", e.isNull(6) ? Json(nullptr) : Json(e.text(6))}});
        }
        out["events"] = events;
        Json movements = Json::array();
        auto m = db.prepare("SELECT id, session_id, type, amount, reason, source FROM cash_movements ORDER BY rowid");
        while (m.step()) {
            // The amount is a whole number in the table and goes through money::fromCents before
            // it is shown.
            movements.push_back({{"id", m.text(0)}, {"session_id", m.text(1)}, {"type", m.text(2)},
                                 {"amount", money::fromCents(m.i64(3))}, {"reason", m.text(4)}, {"source", m.text(5)}});
        }
        out["cash_movements"] = movements;
        out["faults"] = app.faults().describe();
        // Turned from milliseconds into seconds, the unit the config call accepts.
        out["operator_ttl_seconds"] = app.operatorTtlMs() / 1000;
        out["pending_reads"] = app.pendingReads();
        // An empty text stands for no failure set and is shown as null, the same value that clears
        // it in the config call.
        out["pending_failure"] = app.pendingFailure().empty() ? Json(nullptr) : Json(app.pendingFailure());
        return Reply{200, out, {}};
    });

    router.add("POST", "/__admin/revoke-device", [&app](const Request& req) {
        requireLoopback(req);
        const std::string id = requireText(req.json(), "device_id");
        // The row stays and only its status changes, so the device still shows in the state dump,
        // now as revoked.
        auto stmt = app.db().prepare("UPDATE devices SET status = 'revoked' WHERE id = ?");
        stmt.bind(id).run();
        // The count belongs to the update just run, so no other write may come between them.
        // SQLite counts matched rows even when the value stays the same: revoking twice answers
        // 200 both times, and only an unknown id gives 404.
        if (app.db().changes() == 0) throw HttpError(404, "Ese equipo no existe", "DEVICE_NOT_FOUND");
        return Reply{200, Json{{"device_id", id}, {"status", "revoked"}}, {}};
    });

    router.add("POST", "/__admin/expire-operators", [&app](const Request& req) {
        requireLoopback(req);
        // Tokens already past their time keep their old expires_at and stay out of the count.
        // Tokens of other kinds are not touched.
        auto stmt = app.db().prepare("UPDATE tokens SET expires_at = ? WHERE kind = 'operator' AND expires_at > ?");
        // One reading of the clock serves both as the new expiry and as the limit it is compared
        // with.
        const std::int64_t now = nowMs();
        stmt.bind(now).bind(now).run();
        return Reply{200, Json{{"expired", app.db().changes()}}, {}};
    });

    router.add("POST", "/__admin/config", [&app](const Request& req) {
        requireLoopback(req);
        const Json body = req.json();
        // Each setting is changed only when its key is present, and the reply lists all three, so
        // an empty object simply reads them.
        if (body.contains("operator_ttl_seconds")) {
            const auto ttl = body["operator_ttl_seconds"];
            // The type is checked before the value is taken, because get on a text would throw a
            // JSON error in place of this 400. Both "60" and 1.5 are refused.
            if (!ttl.is_number_integer() || ttl.get<std::int64_t>() < 1) throw HttpError(400, "operator_ttl_seconds must be a positive whole number");
            app.setOperatorTtlSeconds(ttl.get<std::int64_t>());
        }
        if (body.contains("pending_reads")) {
            const auto reads = body["pending_reads"];
            if (!reads.is_number_integer() || reads.get<int>() < 0 || reads.get<int>() > 1000) throw HttpError(400, "pending_reads must be 0 to 1000");
            app.setPendingReads(reads.get<int>());
        }
        if (body.contains("pending_failure")) {
            const auto failure = body["pending_failure"];
            // Null is the one way to clear the failure; an empty text is refused.
            if (!failure.is_null() && (!failure.is_string() || failure.get<std::string>().empty()))
                throw HttpError(400, "pending_failure must be a text or null");
            app.setPendingFailure(failure.is_null() ? std::string() : failure.get<std::string>());
        }
        const std::string failure = app.pendingFailure();
        return Reply{200, Json{{"operator_ttl_seconds", app.operatorTtlMs() / 1000}, {"pending_reads", app.pendingReads()},
                               {"pending_failure", failure.empty() ? Json(nullptr) : Json(failure)}}, {}};
    });
}

}  // namespace demo
