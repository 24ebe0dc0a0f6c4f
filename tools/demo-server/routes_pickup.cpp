// The parcel pickup point: its status, finding parcels by the customer's code or
// the order number, receiving them from the carrier, handing them over (with the
// cash on delivery going into the open till) and settling cash not yet recorded.

#include <algorithm>
#include <cctype>

#include "app.h"
#include "clock.h"
#include "money.h"
#include "routes.h"
#include "security.h"

namespace demo {

namespace {

// Fourteen days in milliseconds, 1,209,600,000, the unit of nowMs() to which it is added when a
// parcel is received.
constexpr std::int64_t kKeepDaysMs = 14LL * 24 * 3600 * 1000;

// Puts the code in two places: with a prefix at the start of the message and bare in the error's
// code field. Since it always throws, callers can use a value straight after the check that
// refuses its absence.
[[noreturn]] void refuse(int status, const std::string& code, const std::string& text) {
    throw HttpError(status, "QUELVO_PUNTO_" + code + ": " + text, code);
}

// Gives null for an unknown id and does not look at the store, so callers must pass an id already
// found among the caller's own parcels. matched_by appears only when a scan supplies it.
Json parcelView(Db& db, const std::string& id, const std::string& matchedBy = {}) {
    auto stmt = db.prepare(
        "SELECT id, order_number, customer_name, shop_name, status, deadline_at, cash_amount, currency_code, cash_state "
        "FROM parcels WHERE id = ?");
    stmt.bind(id);
    if (!stmt.step()) return nullptr;
    Json out{{"id", stmt.text(0)},
             {"order_number", stmt.text(1)},
             {"customer_name", stmt.text(2)},
             {"shop_name", stmt.text(3)},
             {"status", stmt.text(4)},
             {"deadline_at", stmt.isNull(5) ? Json(nullptr) : Json(stmt.text(5))},
             {"cash_amount", stmt.isNull(6) ? Json(nullptr) : Json(money::fromCents(stmt.i64(6)))},
             {"currency_code", stmt.text(7)},
             {"cash_state", stmt.isNull(8) ? Json(nullptr) : Json(stmt.text(8))}};
    if (!matchedBy.empty()) out["matched_by"] = matchedBy;
    return out;
}

// The parcel as read before any change. An empty cash means there is nothing to collect on
// delivery, and the status kept here is still the old one after the row has been updated.
struct Parcel {
    std::string status;
    std::optional<std::int64_t> cash;
    std::string code_hash;
    std::optional<std::string> cash_state;
};

// Another store's parcel gets the same 404 as an unknown one. The routes that change a parcel call
// this first, which is why their updates can go by id alone.
Parcel requireParcel(Db& db, const Caller& caller, const std::string& id) {
    auto stmt = db.prepare("SELECT status, cash_amount, code_hash, cash_state FROM parcels WHERE id = ? AND seller_id = ?");
    stmt.bind(id).bind(caller.seller_id);
    if (!stmt.step()) refuse(404, "PARCEL_NOT_FOUND", "ese paquete no está en este punto");
    return {stmt.text(0), stmt.optI64(1), stmt.text(2), stmt.optText(3)};
}

// The cash of a parcel goes into an open session of this store.
void recordCash(Db& db, const Caller& caller, const std::string& sessionId, std::int64_t cents, const std::string& parcelId) {
    auto session = db.prepare("SELECT status FROM sessions WHERE id = ? AND seller_id = ?");
    session.bind(sessionId).bind(caller.seller_id);
    // A missing session, one of another store and a closed one are all answered with the same
    // request to open the till. The exception leaves the caller's transaction before its commit.
    if (!session.step() || session.text(0) != "open") refuse(409, "OPEN_REGISTER", "abre la caja para cobrar el paquete");
    auto insert = db.prepare(
        "INSERT INTO cash_movements(id, session_id, type, amount, reason, member_id, created_at, source) "
        "VALUES(?,?,'in',?,?,?,?,'pickup')");
    // The movement names the parcel in its reason and has "pickup" as its source, which sets it
    // apart from the movements sent by a device.
    insert.bind(newId("cash")).bind(sessionId).bind(cents).bind("Contra reembolso del paquete " + parcelId)
        .bind(caller.member()).bind(isoUtc(nowMs())).run();
}

}  // namespace

void addPickupRoutes(Router& router, App& app) {
    router.add("GET", "/vendor/pos/punto-recogida", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        Db& db = app.db();
        // In SQLite a comparison yields 1 or 0, so SUM counts the matching rows. Expired parcels
        // are still in the store and are counted twice on purpose of the query: 3 received and 2
        // expired give in_store 5 and expired 2.
        auto counts = db.prepare(
            "SELECT SUM(status = 'expected'), SUM(status IN ('received', 'expired')), SUM(status = 'expired') "
            "FROM parcels WHERE seller_id = ?");
        counts.bind(caller.seller_id);
        counts.step();
        auto name = db.prepare("SELECT name FROM stores WHERE id = ?");
        name.bind(caller.seller_id);
        name.step();
        Json unrecorded = Json::array();
        // These are the parcels that the "efectivo" route below accepts; each leaves the list once
        // its state becomes "recorded".
        auto cash = db.prepare(
            "SELECT id, order_number, cash_amount, currency_code FROM parcels WHERE seller_id = ? AND cash_state = 'unrecorded' "
            "ORDER BY position");
        cash.bind(caller.seller_id);
        while (cash.step()) {
            unrecorded.push_back({{"id", cash.text(0)}, {"order_number", cash.text(1)},
                                  {"amount", money::fromCents(cash.i64(2))}, {"currency_code", cash.text(3)}});
        }
        Json status{{"enabled", true},
                    {"can_handle", true},
                    {"point", {{"name", "Punto Quelvo " + name.text(0)}, {"status", "active"}}},
                    {"counts", {{"expected", counts.i64(0)}, {"in_store", counts.i64(1)}, {"expired", counts.i64(2)}}},
                    {"unrecorded_cash", unrecorded}};
        return Reply{200, status, {}};
    });

    router.add("POST", "/vendor/pos/punto-recogida/escanear", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        const std::string code = trimmed(req.json().value("code", std::string()));
        // Spaces are trimmed first, so a blank scan is refused here instead of being compared with
        // every parcel.
        if (code.empty()) refuse(400, "SCAN_EMPTY", "escanea o escribe un código");
        Db& db = app.db();
        Json parcels = Json::array();
        auto all = db.prepare("SELECT id, order_number, code_hash FROM parcels WHERE seller_id = ? ORDER BY position");
        all.bind(caller.seller_id);
        std::vector<std::pair<std::string, std::string>> found;
        // Only a text of exactly six digits can be a customer's code, so no hash is worked out for
        // other scans. The cast to unsigned char is needed because isdigit is undefined for
        // negative values, which accented bytes can be.
        const bool sixDigits = code.size() == 6 && std::all_of(code.begin(), code.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
        while (all.step()) {
            const std::string id = all.text(0);
            // The stored hash mixes in the parcel's id, so the code cannot be searched for in SQL
            // and each parcel of the store is hashed in turn. One parcel is listed once at most: a
            // match by code skips the comparison with the order number.
            if (sixDigits && sameText(sha256Hex(id + ":" + code), all.text(2))) {
                found.push_back({id, "code"});
            } else if (all.text(1) == code || id == code) {
                found.push_back({id, "order"});
            }
        }
        // The views are built after the scan has finished, in position order and whatever the
        // parcel's status.
        for (const auto& [id, by] : found) parcels.push_back(parcelView(db, id, by));
        return Reply{200, Json{{"parcels", parcels}}, {}};
    });

    router.add("POST", "/vendor/pos/punto-recogida/paquetes/{}/recibir", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        Db& db = app.db();
        const Parcel parcel = requireParcel(db, caller, req.params[0]);
        // Receiving works once. A second attempt gets a 409, so it cannot push the deadline
        // further away.
        if (parcel.status != "expected") refuse(409, "NOT_EXPECTED", "este paquete no está pendiente de recibir");
        auto update = db.prepare("UPDATE parcels SET status = 'received', deadline_at = ? WHERE id = ?");
        // The time to collect starts at receipt: a parcel received on 1 March at 10:00 UTC is kept
        // until 15 March at 10:00 UTC.
        update.bind(isoUtc(nowMs() + kKeepDaysMs)).bind(req.params[0]).run();
        return Reply{200, Json{{"parcel", parcelView(db, req.params[0])}}, {}};
    });

    router.add("POST", "/vendor/pos/punto-recogida/paquetes/{}/entregar", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        Db& db = app.db();
        const std::string& id = req.params[0];
        const Parcel parcel = requireParcel(db, caller, id);
        if (parcel.status == "expected") refuse(409, "RECEIVE_FIRST", "recibe el paquete antes de entregarlo");
        // Expired parcels can still be handed over; one already delivered ends here, so its cash
        // is not collected a second time.
        if (parcel.status != "received" && parcel.status != "expired") refuse(409, "CANNOT_DELIVER", "este paquete no se puede entregar");
        const Json body = req.json();
        const std::string code = trimmed(body.value("code", std::string()));
        // The form of the code is checked apart from its value, so a typing slip gets a 422 and
        // six wrong digits get a 403.
        if (code.size() != 6 || !std::all_of(code.begin(), code.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
            refuse(422, "CODE_FORMAT", "el código tiene 6 cifras");
        }
        if (!sameText(sha256Hex(id + ":" + code), parcel.code_hash)) refuse(403, "WRONG_CODE", "el código no es el de este paquete");
        const bool idChecked = body.value("id_checked", false);
        const auto collector = optionalText(body, "collector_name");
        const std::string collectorName = collector ? trimmed(*collector) : std::string();
        // Either the document was checked or a name of at least two bytes is given after trimming;
        // one of them is enough.
        if (!idChecked && collectorName.size() < 2) refuse(422, "ID_CHECK", "comprueba el documento o escribe quién recoge");
        // The cash movement and the change to "delivered" are committed together. If recordCash
        // refuses, the parcel stays undelivered.
        Transaction tx(db);
        // A session is asked for only when there is cash to collect, so a prepaid parcel can be
        // handed over with the till closed.
        if (parcel.cash) {
            const auto sessionId = optionalText(body, "session_id");
            if (!sessionId) refuse(409, "OPEN_REGISTER", "abre la caja para cobrar el paquete");
            recordCash(db, caller, *sessionId, *parcel.cash, id);
        }
        // The CASE follows the branch above: a parcel with an amount has just had its movement
        // inserted and becomes "recorded", and one without keeps a NULL cash state.
        auto update = db.prepare(
            "UPDATE parcels SET status = 'delivered', delivered_at = ?, id_checked = ?, collector_name = ?, "
            "cash_state = CASE WHEN cash_amount IS NULL THEN NULL ELSE 'recorded' END WHERE id = ?");
        update.bind(isoUtc(nowMs())).bind(idChecked).bind(collectorName.empty() ? std::optional<std::string>() : collectorName)
            .bind(id).run();
        tx.commit();
        Json out{{"parcel", parcelView(db, id)}};
        // parcel still holds the status read at the start; the row itself says "delivered" by now.
        if (parcel.status == "expired") {
            out["warning"] = {{"code", "EXPIRED"}, {"message", "El paquete había caducado: avisa a la tienda que lo envió"}};
        }
        return Reply{200, out, {}};
    });

    router.add("POST", "/vendor/pos/punto-recogida/paquetes/{}/efectivo", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        Db& db = app.db();
        const std::string& id = req.params[0];
        const Parcel parcel = requireParcel(db, caller, id);
        // A parcel with no cash state fails this comparison as well, since an empty optional never
        // equals one with a value.
        if (parcel.cash_state != std::optional<std::string>("unrecorded")) {
            refuse(409, "CASH_NOT_RECORDED", "este paquete no tiene efectivo por apuntar");
        }
        const Json body = req.json();
        Transaction tx(db);
        // With already_recorded the money is taken as entered in the till before, so only the
        // state changes; adding a movement would count it twice.
        if (!body.value("already_recorded", false)) {
            const auto sessionId = optionalText(body, "session_id");
            if (!sessionId) refuse(409, "OPEN_REGISTER", "abre la caja para apuntar el efectivo");
            recordCash(db, caller, *sessionId, parcel.cash.value_or(0), id);
        }
        auto update = db.prepare("UPDATE parcels SET cash_state = 'recorded' WHERE id = ?");
        // Once the state is "recorded", a repeated call is stopped by the check at the top and
        // adds no second movement.
        update.bind(id).run();
        tx.commit();
        return Reply{200, Json{{"parcel", parcelView(db, id)}}, {}};
    });
}

}  // namespace demo
