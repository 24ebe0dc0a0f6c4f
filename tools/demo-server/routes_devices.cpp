// Devices: registering a computer as one of a register's devices with its own
// ticket series, the catalogue in pages, and the synchronisation of its outbox.

#include <algorithm>
#include <cctype>
#include <numeric>
#include <optional>

#include "app.h"
#include "clock.h"
#include "money.h"
#include "png.h"
#include "routes.h"
#include "sales_book.h"
#include "storage.h"

namespace demo {

namespace {

// A batch of exactly 1000 events is still taken. One more and the sync route refuses the whole
// request with 413 before anything is stored.
constexpr size_t kMostEventsPerSync = 1000;

// A copy of the device's row as requireDevice read it. The sync route moves last_sequence on in
// this copy while it works through a batch and writes it back once, at the end.
struct Device {
    std::string id, register_id, status, series_id;
    // The highest sequence received without a gap, whether that event was applied or refused. A
    // new device starts at 0, so its first event has to carry sequence 1.
    std::int64_t last_sequence = 0;
};

// The seller is part of the query, so a device of another store gives the same 404 as one that
// does not exist. Revoked devices are returned as well: each caller looks at status itself,
// because the catalogue and the synchronisation answer them differently.
Device requireDevice(Db& db, const Caller& caller, const std::string& deviceId) {
    auto stmt = db.prepare("SELECT id, register_id, status, series_id, last_sequence FROM devices WHERE id = ? AND seller_id = ?");
    stmt.bind(deviceId).bind(caller.seller_id);
    if (!stmt.step()) throw HttpError(404, "Este equipo de caja no existe en esta tienda", "DEVICE_NOT_FOUND");
    // The values fill Device by position, so the columns of the SELECT and the members of the
    // struct have to keep the same order.
    return {stmt.text(0), stmt.text(1), stmt.text(2), stmt.text(3), stmt.i64(4)};
}

// Serves two readers: deviceView puts the result in its answer, and applySale takes the code, the
// yearly reset and the last number from it. The result is JSON null when the series is not found.
Json seriesView(Db& db, const std::string& seriesId) {
    auto stmt = db.prepare("SELECT id, code, reset_yearly, last_number, last_year, last_issue_date FROM series WHERE id = ?");
    stmt.bind(seriesId);
    if (!stmt.step()) return nullptr;
    // The yearly flag is stored as an integer and turned into a JSON boolean here, which
    // parseNumber depends on when it reads it as bool. The last year and date stay null until a
    // first ticket has moved the series.
    return {{"id", stmt.text(0)},
            {"code", stmt.text(1)},
            {"reset_yearly", stmt.i64(2) != 0},
            {"last_number", stmt.i64(3)},
            {"last_year", stmt.isNull(4) ? Json(nullptr) : Json(stmt.i64(4))},
            {"last_issue_date", stmt.isNull(5) ? Json(nullptr) : Json(stmt.text(5))}};
}

// Reads the row afresh instead of using a Device, so a route that calls it after its own writes
// answers with the new values, such as the last_sequence just saved.
Json deviceView(Db& db, const std::string& deviceId) {
    auto stmt = db.prepare(
        "SELECT id, register_id, name, platform, status, last_sequence, series_id, created_at FROM devices WHERE id = ?");
    stmt.bind(deviceId);
    if (!stmt.step()) return nullptr;
    return {{"id", stmt.text(0)},
            {"register_id", stmt.text(1)},
            {"name", stmt.text(2)},
            {"platform", stmt.text(3)},
            {"status", stmt.text(4)},
            {"last_sequence", stmt.i64(5)},
            {"series", seriesView(db, stmt.text(6))},
            {"created_at", stmt.text(7)}};
}

// An empty text is not a number here. Testing the characters first matters because std::stoll by
// itself would also take a sign, leading spaces or trailing text.
bool allDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads a device ticket number ("A2026-00042" or "C-00042") of the series into
// its year and number; false when it does not belong to the series.
bool parseNumber(const Json& series, const std::string& number, const std::string& day, std::int64_t& year,
                 std::int64_t& n) {
    // With code "AD1", a yearly reset and day "2026-03-05", the number "AD12026-00042" loses the
    // code, then "2026" is matched with the day and removed, and "-00042" gives n = 42.
    const std::string code = series["code"].get<std::string>();
    if (number.compare(0, code.size(), code) != 0) return false;
    std::string rest = number.substr(code.size());
    // Needs a day that starts with four digits, which applySale has checked by now. The year comes
    // from the day, so a series without a yearly reset gets one too.
    year = std::stoll(day.substr(0, 4));
    if (series["reset_yearly"].get<bool>()) {
        // The year inside the number has to be the year of the ticket's date: "A2025-00042" dated
        // in 2026 is not accepted.
        if (rest.size() < 6 || rest.substr(0, 4) != day.substr(0, 4)) return false;
        rest = rest.substr(4);
    }
    // Six characters are the dash and at least five digits, so "-00042" and "-100000" pass and
    // "-42" does not.
    if (rest.size() < 6 || rest[0] != '-' || !allDigits(rest.substr(1))) return false;
    n = std::stoll(rest.substr(1));
    // Numbering starts at 1, so "C-00000" is refused.
    return n > 0;
}

// Thrown when one event cannot be applied. The sync loop catches it, undoes that event's writes
// and keeps the message as the event's error, so the rest of the batch goes on. An exception of
// another kind leaves the handler before the commit.
class EventRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The register of each session met in one synchronisation (nothing when it does
// not exist): a batch nearly always names a single session, and no event of a
// batch opens, closes or moves one.
struct SessionRegisters {
    // The session looked up last. Just one is held, so an event that names another session
    // replaces it and costs a new query.
    std::string sessionId;
    // Empty after a look-up means that the store has no such session. That result is kept too, so
    // further events of the same unknown session are refused without asking the database again.
    std::optional<std::string> registerId;
    // Tells "nothing looked up yet" from "looked up and not found". Without it an empty session_id
    // would equal the initial sessionId and skip the query.
    bool known = false;
};

// Both kinds of event pass through here before anything else. Once it returns,
// payload["session_id"] is known to be a string, which the later inserts rely on. The session must
// belong to the caller's store and to the same register as the device.
void requireSessionOfDevice(Db& db, const Caller& caller, const Device& device, const Json& payload,
                            SessionRegisters& seen) {
    // The payload is const, and operator[] on a const JSON object must not be used for a missing
    // key, hence find.
    const auto session = payload.find("session_id");
    if (session == payload.end() || !session->is_string()) throw EventRefused("Falta la sesión de caja");
    const std::string& sessionId = session->get_ref<const std::string&>();
    if (!seen.known || seen.sessionId != sessionId) {
        auto stmt = db.prepare("SELECT register_id FROM sessions WHERE id = ? AND seller_id = ?");
        stmt.bind(sessionId).bind(caller.seller_id);
        seen.sessionId = sessionId;
        seen.registerId = stmt.step() ? std::optional(stmt.text(0)) : std::nullopt;
        seen.known = true;
    }
    if (!seen.registerId) throw EventRefused("La sesión de caja " + sessionId + " no existe");
    if (*seen.registerId != device.register_id) throw EventRefused("La sesión de caja no es de la caja de este equipo");
}

// Returns the member's name and, through maxDiscount, the highest discount that member may give.
// Without a string id it returns an empty name and leaves maxDiscount untouched, so the caller's
// starting value decides. An id that is not of this store refuses the event.
std::string memberName(Db& db, const std::string& sellerId, const Json& memberId, double* maxDiscount) {
    if (!memberId.is_string()) return {};
    auto stmt = db.prepare("SELECT name, max_discount, is_owner FROM members WHERE id = ? AND seller_id = ?");
    stmt.bind(memberId.get<std::string>()).bind(sellerId);
    if (!stmt.step()) throw EventRefused("La persona " + memberId.get<std::string>() + " no es de esta tienda");
    // An owner may give any discount up to 100, whatever limit the row holds.
    if (maxDiscount) *maxDiscount = stmt.i64(2) != 0 ? 100.0 : stmt.real(1);
    return stmt.text(0);
}

// Checks a ticket that was already issued offline and records it. The checks come first and the
// writes last: the sale, then the series. It returns the new sale's id and expects to run inside
// the caller's savepoint, which takes back its writes if it throws.
std::string applySale(App& app, const Caller& caller, const Device& device, const Json& event, SessionRegisters& seen) {
    Db& db = app.db();
    const Json& payload = event["payload"];
    requireSessionOfDevice(db, caller, device, payload, seen);
    if (!payload.contains("number") || !payload["number"].is_string()) throw EventRefused("Falta el número de tique");
    const std::string number = payload["number"].get<std::string>();
    // A missing field reads as null through value(), so missing and non-string dates both become
    // an empty text, which fails the length test below. The same pattern guards the other optional
    // fields.
    const std::string day = payload.value("issue_date", Json()).is_string() ? payload["issue_date"].get<std::string>() : "";
    if (day.size() != 10 || !allDigits(day.substr(0, 4)) || day[4] != '-' || day[7] != '-') {
        throw EventRefused("Fecha de tique no válida");
    }
    // Read again for each sale, so a second ticket in the same batch sees the number that the
    // first one left in the series.
    const Json series = seriesView(db, device.series_id);
    std::int64_t year = 0, n = 0;
    if (!parseNumber(series, number, day, year, n)) {
        throw EventRefused("El número " + number + " no es de la serie " + series["code"].get<std::string>() + " del equipo");
    }
    // The number must be new in the whole store, not just on this device. An event sent again
    // after it was applied does not get this far, so a match here means that another sale already
    // has the number.
    auto taken = db.prepare("SELECT 1 FROM sales WHERE seller_id = ? AND number = ?");
    taken.bind(caller.seller_id).bind(number);
    if (taken.step()) throw EventRefused("El tique " + number + " ya existe");

    const Json rules = app.storeRules(caller.seller_id);
    PricedSale priced;
    try {
        // The server prices the lines itself from the payload. Its HttpError would end the whole
        // request, so it is turned into a refusal of this one event.
        priced = priceSale(db, caller.seller_id, payload, rules.value("stamp_duty", false));
    } catch (const HttpError& e) {
        throw EventRefused(e.what());
    }
    if (priced.has_tracked) throw EventRefused("Los artículos con IMEI o número de serie no se venden sin conexión");
    // A missing or non-numeric amount becomes -1, which cannot match a computed amount of zero or
    // more. Converting with toCents first means the comparison is not made between floating-point
    // values.
    const auto declared = [&](const char* field) {
        return payload.contains(field) && payload[field].is_number() ? money::toCents(payload[field].get<double>()) : -1;
    };
    // The ticket is already in the customer's hands, so a difference is not corrected here: both
    // the total and the amount due must equal what the server worked out.
    if (declared("total") != priced.amounts.totals.total || declared("amount_due") != priced.amounts.amount_due) {
        throw EventRefused("El total del tique " + number + " no cuadra con sus líneas y cobros");
    }
    // Stays 0 when the sale names no operator, so any discount then needs an authoriser.
    double operatorLimit = 0;
    const std::string served = memberName(db, caller.seller_id, payload.value("operator_id", Json()), &operatorLimit);
    // With a discount of 15 and an operator limit of 10, the authoriser is looked up: a limit of
    // 20 lets the sale through, a limit of 12 refuses it. With no authoriser named, the limit
    // stays at -1 and the sale is refused.
    if (priced.max_discount > operatorLimit) {
        double authoriserLimit = -1;
        memberName(db, caller.seller_id, payload.value("discount_authorized_by", Json()), &authoriserLimit);
        if (authoriserLimit < priced.max_discount) throw EventRefused("El descuento del tique " + number + " no está autorizado");
    }
    SaleOrigin origin;
    origin.device_id = device.id;
    // Read without a test because the sync route has already rejected any batch with an event that
    // lacks a client_id.
    origin.client_id = event["client_id"].get<std::string>();
    origin.number = number;
    // The device's own time is taken over when parseIso accepts it. Otherwise created_at keeps its
    // default and the sale is not refused for it.
    if (event.contains("occurred_at") && event["occurred_at"].is_string() && parseIso(event["occurred_at"].get<std::string>()) >= 0) {
        origin.created_at = event["occurred_at"].get<std::string>();
    }
    const std::string saleId = insertSale(db, caller.seller_id, payload["session_id"].get<std::string>(), device.register_id,
                                          origin, priced, served, 0);
    // The device numbers its own tickets; the series here only ever moves forward.
    const std::int64_t lastYear = series["last_year"].is_null() ? 0 : series["last_year"].get<std::int64_t>();
    // For a yearly series standing at 42 in 2026, ticket 41 of 2026 changes nothing, ticket 43
    // moves it to 43, and ticket 1 of 2027 moves it to 1 because the later year wins.
    if (year > lastYear || (year == lastYear && n > series["last_number"].get<std::int64_t>())) {
        auto move = db.prepare("UPDATE series SET last_number = ?, last_year = ?, last_issue_date = ? WHERE id = ?");
        move.bind(n).bind(year).bind(day).bind(device.series_id).run();
    }
    return saleId;
}

// Records money put into or taken out of the drawer and returns the id of the movement. As with a
// sale, each check comes before the single insert, and a failed one refuses just this event.
std::string applyCash(Db& db, const Caller& caller, const Device& device, const Json& event, SessionRegisters& seen) {
    const Json& payload = event["payload"];
    requireSessionOfDevice(db, caller, device, payload, seen);
    const std::string type = payload.value("type", Json()).is_string() ? payload["type"].get<std::string>() : "";
    if (type != "in" && type != "out") throw EventRefused("Tipo de movimiento de efectivo no válido");
    // The amount has to be positive after conversion to cents. The direction is carried by type,
    // "in" or "out", and not by a sign.
    if (!payload.contains("amount") || !payload["amount"].is_number() || money::toCents(payload["amount"].get<double>()) <= 0) {
        throw EventRefused("El importe del movimiento de efectivo no es válido");
    }
    // Trimmed before the test, so a reason made of spaces counts as missing.
    const std::string reason = payload.value("reason", Json()).is_string() ? trimmed(payload["reason"].get<std::string>()) : "";
    if (reason.empty()) throw EventRefused("Falta el motivo del movimiento de efectivo");
    const std::string id = newId("cash");
    auto insert = db.prepare(
        "INSERT INTO cash_movements(id, session_id, type, amount, reason, member_id, created_at, source) "
        "VALUES(?,?,?,?,?,?,?,'device')");
    // An absent operator is stored as null, and an absent time is replaced by the server's present
    // time.
    insert.bind(id).bind(payload["session_id"].get<std::string>()).bind(type)
        .bind(money::toCents(payload["amount"].get<double>())).bind(reason)
        .bind(payload.value("operator_id", Json()).is_string() ? std::optional(payload["operator_id"].get<std::string>())
                                                               : std::nullopt)
        .bind(event.value("occurred_at", Json()).is_string() ? event["occurred_at"].get<std::string>() : isoUtc(nowMs()))
        .run();
    return id;
}

// One entry of the sync answer. "applied" carries the result's id, "error" carries a message, and
// "pending" carries neither, which tells the device to send the event again later.
Json answer(const std::string& clientId, const std::string& status, const Json& resultId, const Json& error) {
    return {{"client_id", clientId}, {"status", status}, {"result_id", resultId}, {"error", error}};
}

}  // namespace

// The handlers keep a reference to app, so app has to outlive the router.
void addDeviceRoutes(Router& router, App& app) {
    // Registers a device under an existing register. The input is checked before the transaction
    // opens; inside it the new series and the device that points to it are written together or not
    // at all.
    router.add("POST", "/vendor/pos/devices", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        const Json body = req.json();
        const std::string registerId = requireText(body, "register_id");
        const std::string name = trimmed(requireText(body, "name"));
        const std::string platform = trimmed(requireText(body, "platform"));
        // The length is counted in bytes after trimming, so an accented letter in UTF-8 takes two
        // of the 100.
        if (name.empty() || name.size() > 100) throw HttpError(422, "El nombre del equipo no es válido", "BAD_NAME");
        if (platform.empty() || platform.size() > 20) throw HttpError(422, "Plataforma no válida", "BAD_PLATFORM");
        app.requireRegister(caller, registerId, true);
        Db& db = app.db();
        Transaction tx(db);
        auto reg = db.prepare("SELECT s.code, s.reset_yearly FROM registers r JOIN series s ON s.id = r.series_id WHERE r.id = ?");
        reg.bind(registerId);
        reg.step();
        // Counts the devices of the whole store, whatever their register or status, so a revoked
        // device still holds its place in the numbering of series codes.
        auto count = db.prepare("SELECT COUNT(*) FROM devices WHERE seller_id = ?");
        count.bind(caller.seller_id);
        count.step();
        const std::string id = newId("pos_dev");
        const std::string seriesId = "ser_" + id;
        // Each device numbers offline tickets from a series of its own, so two
        // devices never give the same number.
        auto series = db.prepare("INSERT INTO series(id, code, reset_yearly, last_number) VALUES(?,?,?,0)");
        // The code is the register's own code, a "D" and the count plus one: with code "A" and two
        // devices already in the store it is "AD3". The yearly reset is copied from the register's
        // series.
        series.bind(seriesId).bind(reg.text(0) + "D" + std::to_string(count.i64(0) + 1)).bind(reg.i64(1) != 0).run();
        auto insert = db.prepare(
            "INSERT INTO devices(id, seller_id, register_id, name, platform, status, last_sequence, series_id, created_at) "
            "VALUES(?,?,?,?,?,'active',0,?,?)");
        insert.bind(id).bind(caller.seller_id).bind(registerId).bind(name).bind(platform).bind(seriesId).bind(isoUtc(nowMs())).run();
        tx.commit();
        return Reply{201, Json{{"device", deviceView(db, id)}}, {}};
    });

    // Answers one page of the catalogue as JSON text put together by hand. A revoked device gets a
    // 403 here, while the synchronisation answers it event by event.
    router.add("GET", "/vendor/pos/devices/{}/catalog", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        Db& db = app.db();
        const Device device = requireDevice(db, caller, req.params[0]);
        if (device.status == "revoked") throw HttpError(403, "Este equipo de caja está dado de baja", "DEVICE_REVOKED");
        // Text that is not a number reads as 0 in atoll, so a bad or negative offset starts at the
        // beginning instead of failing.
        const std::int64_t offset = std::max<std::int64_t>(0, std::atoll(req.queryValue("offset").value_or("0").c_str()));
        // Without a limit the page holds 500 items. A limit of 5000 becomes 1000, and 0 or
        // unreadable text becomes 1.
        const std::int64_t limit = std::clamp<std::int64_t>(std::atoll(req.queryValue("limit").value_or("500").c_str()), 1, 1000);
        // Positions run from 0 without gaps, so the count and a page are index look-ups
        // rather than scans of everything before the offset.
        auto count = db.prepare("SELECT COALESCE(MAX(position) + 1, 0) FROM items WHERE seller_id = ?");
        count.bind(caller.seller_id);
        count.step();
        // The stored item texts are joined as they are: no parse, no re-serialisation.
        const std::string origin = pictureOrigin(req.header("host"));
        std::string raw = "{\"items\":[";
        // A rough 480 bytes for each item saves repeated growth: 240000 bytes for a page of 500.
        // It is no limit, since the string still grows when the items are longer.
        raw.reserve(static_cast<size_t>(limit) * 480);
        // The offset is compared with the position, so offset 500 and limit 500 read positions 500
        // to 999.
        auto page = db.prepare("SELECT json FROM items WHERE seller_id = ? AND position >= ? ORDER BY position LIMIT ?");
        page.bind(caller.seller_id).bind(offset).bind(limit);
        bool first = true;
        while (page.step()) {
            // The comma goes before each item but the first, so an empty page still closes as a
            // valid empty array.
            if (!first) raw.push_back(',');
            raw += withOrigin(page.text(0), origin);
            first = false;
        }
        raw += "],\"count\":" + std::to_string(count.i64(0)) + ",\"offset\":" + std::to_string(offset) +
               ",\"limit\":" + std::to_string(limit) + ",\"generated_at\":\"" + isoUtc(nowMs()) + "\"}";
        // The finished text travels in the third field of Reply, which the routes that answer with
        // a JSON value leave empty.
        return Reply{200, Json::object(), raw};
    });

    // The articles' pictures, as a picture host would serve them: no sign-in.
    router.add("GET", "/pictures/{}", [](const Request& req) {
        const std::string& file = req.params[0];
        // The name has to have something before ".png"; anything else leaves it empty and ends in
        // the 404 below.
        const std::string name = file.size() > 4 && file.ends_with(".png") ? file.substr(0, file.size() - 4) : std::string();
        // Dots and slashes are not in the accepted set, so a path cannot get through as a name.
        // The cast is needed because isalnum is undefined for negative char values.
        const bool plain = !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
        });
        if (!plain) throw HttpError(404, "Esa imagen no existe", "NOT_FOUND");
        // The picture is made from the name alone and no item is looked up, so any well-formed
        // name gets an answer.
        return Reply{200, Json{{"content_type", "image/png"}}, articlePng(name)};
    });

    // Takes in a device's outbox. The batch is checked as a whole, then each event is sorted into
    // one of four cases: applied before, in conflict, too early, or ready to apply. The outcomes
    // of the events tried and the device's new sequence are committed together, so a request that
    // fails midway can be sent again in full.
    router.add("POST", "/vendor/pos/devices/{}/sync", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        Db& db = app.db();
        Device device = requireDevice(db, caller, req.params[0]);
        const Json body = req.json();
        if (!body.contains("events") || !body["events"].is_array()) throw HttpError(400, "Faltan los eventos", "BAD_REQUEST");
        const Json& events = body["events"];
        if (events.size() > kMostEventsPerSync) throw HttpError(413, "Demasiados eventos en un envío", "TOO_MANY_EVENTS");
        // One malformed event rejects the whole batch before anything is written. The code below
        // relies on this when it reads client_id and sequence without testing them.
        for (const auto& e : events) {
            if (!e.is_object() || !e.contains("client_id") || !e["client_id"].is_string() || e["client_id"].get<std::string>().empty() ||
                !e.contains("sequence") || !e["sequence"].is_number_integer() || e["sequence"].get<std::int64_t>() < 1) {
                throw HttpError(400, "Cada evento necesita client_id y sequence", "BAD_EVENT");
            }
        }
        // Filled by each event's original index, so the answers come back in the order sent even
        // though the events are applied in another.
        std::vector<Json> answers(events.size());
        // Each event gets an error but the request itself succeeds. Nothing is stored and the
        // sequence does not move.
        if (device.status == "revoked") {
            for (size_t i = 0; i < events.size(); ++i) {
                answers[i] = answer(events[i]["client_id"].get<std::string>(), "error", nullptr, "Este equipo está dado de baja");
            }
            return Reply{200, Json{{"device", deviceView(db, device.id)}, {"events", answers}}, {}};
        }
        Transaction tx(db);
        // Events are applied in sequence order whatever order they came in.
        std::vector<size_t> order(events.size());
        std::vector<std::int64_t> sequences(events.size());
        for (size_t i = 0; i < events.size(); ++i) sequences[i] = events[i]["sequence"].get<std::int64_t>();
        std::iota(order.begin(), order.end(), 0);
        // Sequences 7, 5, 6 give the order 1, 2, 0. The sort is stable, so of two events with the
        // same sequence the one listed first is handled first.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sequences[a] < sequences[b]; });
        auto known = db.prepare("SELECT status, result_id, sequence FROM events WHERE device_id = ? AND client_id = ?");
        auto holder = db.prepare("SELECT client_id FROM events WHERE device_id = ? AND sequence = ?");
        // There is one row for each device and client_id. When a refused event is sent again, the
        // conflict clause replaces its earlier outcome instead of failing on the duplicate.
        auto store = db.prepare(
            "INSERT INTO events(device_id, client_id, sequence, type, status, result_id, error, payload, occurred_at, received_at) "
            "VALUES(?,?,?,?,?,?,?,?,?,?) ON CONFLICT(device_id, client_id) DO UPDATE SET status = excluded.status, "
            "result_id = excluded.result_id, error = excluded.error, received_at = excluded.received_at");
        SessionRegisters sessions;
        for (size_t index : order) {
            const Json& event = events[index];
            const std::string clientId = event["client_id"].get<std::string>();
            const std::int64_t sequence = sequences[index];
            known.bind(device.id).bind(clientId);
            const bool isKnown = known.step();
            const std::string knownStatus = isKnown ? known.text(0) : "";
            const Json knownResult = isKnown && !known.isNull(1) ? Json(known.text(1)) : Json(nullptr);
            const std::int64_t knownSequence = isKnown ? known.i64(2) : 0;
            // The row's values have been copied out by now, so the statement can be reset and
            // bound again for the next event.
            known.reset();
            if (knownStatus == "applied") {  // sent again: it was applied once, and only once
                // The stored result id is given again, so a device that lost the first answer
                // still learns which sale or movement came of it. This test comes before the
                // sequence checks, which therefore do not apply to a finished event.
                answers[index] = answer(clientId, "applied", knownResult, nullptr);
                continue;
            }
            // Reached for an event refused earlier: it may be tried again, but under the sequence
            // it first had.
            if (isKnown && knownSequence != sequence) {
                answers[index] = answer(clientId, "error", nullptr, "Este evento ya llegó con otra secuencia");
                continue;
            }
            holder.bind(device.id).bind(sequence);
            const bool heldByOther = holder.step() && holder.text(0) != clientId;
            holder.reset();
            if (heldByOther) {
                answers[index] = answer(clientId, "error", nullptr, "La secuencia " + std::to_string(sequence) + " ya la usó otro evento");
                continue;
            }
            // With last_sequence at 4, a batch of 5 and 7 applies 5 and then finds 7 greater than
            // 6, so 7 is pending and is not stored. An event at or below last_sequence that gets
            // past this point is a refused one being tried again.
            if (sequence > device.last_sequence + 1) {  // an earlier event has not arrived yet
                answers[index] = answer(clientId, "pending", nullptr, nullptr);
                continue;
            }
            std::string status = "applied";
            Json resultId = nullptr;
            Json error = nullptr;
            const std::string type = event.value("type", Json()).is_string() ? event["type"].get<std::string>() : "";
            // Each event in a savepoint of its own, its statements compiled once.
            db.prepare("SAVEPOINT event").run();
            try {
                if (!event.contains("payload") || !event["payload"].is_object()) throw EventRefused("Falta el contenido del evento");
                if (type == "sale") {
                    resultId = applySale(app, caller, device, event, sessions);
                } else if (type == "cash_movement") {
                    resultId = applyCash(db, caller, device, event, sessions);
                } else {
                    throw EventRefused("Tipo de evento desconocido: " + type);
                }
                db.prepare("RELEASE event").run();
            } catch (const EventRefused& e) {
                // ROLLBACK TO undoes the writes but leaves the savepoint open, so RELEASE has to
                // follow before the next event opens one with the same name.
                db.prepare("ROLLBACK TO event").run();
                db.prepare("RELEASE event").run();
                status = "error";
                error = e.what();
            }
            const auto payload = event.find("payload");
            // Stored after the savepoint has ended, otherwise the record of a refused event would
            // be rolled back along with its writes.
            store.bind(device.id).bind(clientId).bind(sequence).bind(type).bind(status)
                .bind(resultId.is_null() ? std::optional<std::string>() : resultId.get<std::string>())
                .bind(error.is_null() ? std::optional<std::string>() : error.get<std::string>())
                .bind(payload == event.end() ? std::string("{}") : payload->dump())
                .bind(event.value("occurred_at", Json()).is_string() ? std::optional(event["occurred_at"].get<std::string>()) : std::nullopt)
                .bind(isoUtc(nowMs())).run();
            // A received event, applied or refused, moves the device's sequence on;
            // a refused one waits for its correction without holding back the rest.
            if (sequence == device.last_sequence + 1) device.last_sequence = sequence;
            answers[index] = answer(clientId, status, resultId, error);
        }
        // Saved in the same transaction as the events, so the sequence cannot run ahead of what
        // was stored. The answer below reads it back through deviceView.
        auto save = db.prepare("UPDATE devices SET last_sequence = ? WHERE id = ?");
        save.bind(device.last_sequence).bind(device.id).run();
        tx.commit();
        return Reply{200, Json{{"device", deviceView(db, device.id)}, {"events", answers}}, {}};
    });
}

}  // namespace demo
