// Selling online: the register's catalogue search (with serial units), the
// promotions check, sales made once per idempotency key, finding and cancelling
// a sale by its key, and the printed ticket.

#include <QDateTime>
#include <algorithm>
#include <sstream>

#include "app.h"
#include "clock.h"
#include "routes.h"
#include "selling/sale_ticket.h"
#include "sales_book.h"
#include "security.h"
#include "storage.h"

namespace demo {

namespace {

constexpr double kPromotionPercent = 15;

// Escapes the percent sign, the underscore and the backslash so that they match themselves: the
// word 50% becomes %50\%%. The query has to name the backslash as its ESCAPE character for this to
// work.
std::string likePattern(const std::string& word) {
    std::string out = "%";
    for (char c : word) {
        if (c == '%' || c == '_' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "%";
}

// A missing limit gives the fallback; text that is not a number reads as 0 and is raised to 1, and
// a number above most is cut to it.
std::int64_t limitParam(const Request& req, std::int64_t fallback, std::int64_t most) {
    const auto text = req.queryValue("limit");
    if (!text) return fallback;
    return std::clamp<std::int64_t>(std::atoll(text->c_str()), 1, most);
}

// Exact hits go first, then articles matched by their words, up to the limit. A blank query skips
// the exact lookups and adds no word condition, so it lists the catalogue by position.
Json searchCatalogue(Db& db, const std::string& sellerId, const std::string& query, std::int64_t limit,
                     const std::string& origin) {
    Json items = Json::array();
    std::vector<std::string> seen;
    const std::string q = trimmed(query);
    if (!q.empty()) {
        // A scanned IMEI or serial number of a unit in stock comes first, with the unit.
        auto unit = db.prepare(
            "SELECT i.json, s.value, s.location_id FROM serials s JOIN items i ON i.id = s.item_id "
            "WHERE s.seller_id = ? AND s.value = ? AND s.sold = 0");
        unit.bind(sellerId).bind(q);
        if (unit.step()) {
            Json item = Json::parse(withOrigin(unit.text(0), origin));
            item["serial"] = {{"value", unit.text(1)}, {"location_id", unit.text(2)}};
            items.push_back(item);
        }
        auto code = db.prepare("SELECT id, json FROM items WHERE seller_id = ? AND (ean = ? OR sku = ?) ORDER BY position LIMIT 1");
        code.bind(sellerId).bind(q).bind(q);
        if (code.step()) {
            // The id is remembered so that the word search below does not add the same article
            // again.
            seen.push_back(code.text(0));
            items.push_back(Json::parse(withOrigin(code.text(1), origin)));
        }
    }
    std::vector<std::string> words;
    std::istringstream split(searchText(q));
    for (std::string w; split >> w;) words.push_back(w);
    std::string sql = "SELECT id, json FROM items WHERE seller_id = ?";
    // One placeholder per word, joined by AND, so each word must occur in norm but in any order.
    // The words never enter the SQL text; they are bound below between the seller and the limit,
    // matching the order of the placeholders.
    for (size_t i = 0; i < words.size(); ++i) sql += " AND norm LIKE ? ESCAPE '\\'";
    sql += " ORDER BY position LIMIT ?";
    auto stmt = db.prepare(sql.c_str());
    stmt.bind(sellerId);
    for (const auto& w : words) stmt.bind(likePattern(w));
    stmt.bind(limit + 1);
    while (stmt.step() && static_cast<std::int64_t>(items.size()) < limit) {
        if (std::find(seen.begin(), seen.end(), stmt.text(0)) != seen.end()) continue;
        items.push_back(Json::parse(withOrigin(stmt.text(1), origin)));
    }
    // The exact lookups do not look at the limit. With limit 1, a serial hit and a code hit give
    // two items, and this keeps the serial one.
    if (static_cast<std::int64_t>(items.size()) > limit) items.erase(items.begin() + limit, items.end());
    return items;
}

// The register comes from the session row, not from the request, and both the discount check and
// the new sale use it.
struct OpenSession {
    std::string register_id;
};

OpenSession requireOpenSession(Db& db, const Caller& caller, const std::string& sessionId) {
    auto stmt = db.prepare("SELECT register_id, status FROM sessions WHERE id = ? AND seller_id = ?");
    stmt.bind(sessionId).bind(caller.seller_id);
    if (!stmt.step()) throw HttpError(404, "Esa sesión de caja no existe", "SESSION_NOT_FOUND");
    if (stmt.text(1) != "open") throw HttpError(409, "La caja no está abierta", "SESSION_CLOSED");
    return {stmt.text(0)};
}

// A discount above the seller's own limit needs the single-use permission that an
// authoriser's PIN gave for this register.
void checkDiscount(Db& db, const Caller& caller, const std::string& registerId, double maxDiscount, const Json& body) {
    auto limit = db.prepare("SELECT max_discount, is_owner FROM members WHERE id = ?");
    limit.bind(caller.member());
    // An owner may give up to 100 percent. A missing member row gives 0, so any discount above
    // zero then needs a permission.
    const double own = limit.step() ? (limit.i64(1) != 0 ? 100.0 : limit.real(0)) : 0.0;
    // Within the member's own limit the function leaves before looking at the token, so a
    // permission sent along is not spent.
    if (maxDiscount <= own) return;
    const auto token = body.contains("discount_authorization") && body["discount_authorization"].is_string()
                           ? body["discount_authorization"].get<std::string>()
                           : std::string();
    auto stmt = db.prepare(
        "SELECT percent, expires_at, used, register_id FROM tokens WHERE hash = ? AND kind = 'discount' AND seller_id = ?");
    stmt.bind(sha256Hex(token)).bind(caller.seller_id);
    // The order counts: step() has to fetch the row before its columns are read, and the chain
    // stops at the first failure. A permission is already expired at its exact expiry time, and it
    // must cover the whole discount: one for 10 percent does not allow 12. The same error answers
    // every cause.
    if (token.empty() || !stmt.step() || stmt.i64(2) != 0 || stmt.i64(1) <= nowMs() || stmt.real(0) < maxDiscount ||
        stmt.text(3) != registerId) {
        throw HttpError(403, "Este descuento necesita la autorización de alguien que pueda darlo", "DISCOUNT_NOT_AUTHORIZED");
    }
    // The permission is spent inside the transaction that the sale route opened, so it is
    // committed together with the sale.
    auto use = db.prepare("UPDATE tokens SET used = 1 WHERE hash = ?");
    use.bind(sha256Hex(token)).run();
}

std::string servedBy(Db& db, const Caller& caller) {
    auto stmt = db.prepare("SELECT name FROM members WHERE id = ?");
    stmt.bind(caller.member());
    return stmt.step() ? stmt.text(0) : std::string();
}

// The status is not looked at, so a pending, failed or cancelled sale holds its key just as a
// completed one does. Two sellers may use the same key without meeting.
std::optional<std::string> findByKey(Db& db, const std::string& sellerId, const std::string& key) {
    auto stmt = db.prepare("SELECT id FROM sales WHERE seller_id = ? AND idempotency_key = ?");
    stmt.bind(sellerId).bind(key);
    if (!stmt.step()) return std::nullopt;
    return stmt.text(0);
}

std::int64_t cents(const Json& value) { return value.is_number() ? money::toCents(value.get<double>()) : 0; }

// The ticket is laid out by the till's own code, as for a sale it makes
// without connection: one layout for both, so that they cannot drift apart.
QByteArray renderTicket(const Json& profile, const Json& rules, const Json& sale, int columns) {
    const auto text = [](const Json& object, const char* name) {
        auto it = object.find(name);
        return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const auto amount = [](const Json& value) { return money::fromCents(cents(value)); };
    selling::SaleTicketInput in;
    in.profile = selling::ticketProfileFromJson(profile);
    in.rules = selling::ticketRulesFromJson(rules);
    // Indexing a const Json requires the key to exist, so the sale must carry invoice, lines,
    // tax_breakdown, payments, cash_tendered and the amounts, even where the value is null or
    // empty.
    in.number = sale["invoice"].is_object() ? text(sale["invoice"], "number") : std::string();
    in.sold_at = QDateTime::fromMSecsSinceEpoch(parseIso(sale.value("created_at", "")), Qt::UTC);
    for (const auto& l : sale["lines"]) {
        selling::SaleLine line;
        line.inventory_item_id = text(l, "inventory_item_id");
        line.description = l.contains("description") ? text(l, "description") : line.inventory_item_id;
        line.quantity = static_cast<int>(l.value("quantity", std::int64_t{0}));
        line.unit_price = l.value("unit_price", 0.0);
        line.discount_percent = l.value("discount_percent", 0.0);
        line.tax_rate = l.value("tax_rate", 0.0);
        for (const auto& p : l.value("picks", Json::array())) {
            selling::Pick pick;
            for (const auto& serial : p.value("serial_numbers", Json::array()))
                if (serial.is_string()) pick.serial_numbers.push_back(serial.get<std::string>());
            line.picks.push_back(std::move(pick));
        }
        // Line amounts are worked out again from the line's quantity, price, discount and tax
        // rate, while the tax breakdown and the totals below are taken from the sale. One amount
        // is added per line, so both lists keep matching positions.
        in.amounts.totals.line_amounts.push_back(money::fromCents(
            money::lineCents({line.quantity, line.unit_price, line.discount_percent, line.tax_rate})));
        in.lines.push_back(std::move(line));
    }
    for (const auto& t : sale["tax_breakdown"])
        in.amounts.totals.tax_breakdown.push_back({t.value("rate", 0.0), amount(t["base"]), amount(t["tax"])});
    for (const auto& p : sale["payments"]) in.payments.push_back({text(p, "method"), amount(p["amount"])});
    in.amounts.payments = in.payments;
    in.amounts.totals.total = amount(sale["total"]);
    in.amounts.stamp = amount(sale["stamp"]);
    in.amounts.amount_due = amount(sale["amount_due"]);
    in.amounts.change_due = amount(sale["change_due"]);
    // cents() would turn null into 0, so the field is set only for a number: no cash recorded and
    // 0 tendered stay different.
    if (sale["cash_tendered"].is_number()) in.cash_tendered = amount(sale["cash_tendered"]);
    if (const std::string served = text(sale, "served_by"); !served.empty()) in.served_by = served;
    in.offline = sale.value("source", "") == "device";
    in.width = columns;
    return selling::buildSaleTicket(in);
}

}  // namespace

// The handlers hold app by reference, so it must outlive the router. Each one works out the caller
// first and uses that seller's id to bound its lookups of sales and articles.
void addSaleRoutes(Router& router, App& app) {
    router.add("GET", "/vendor/pos/registers/{}/catalog", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        app.requireRegister(caller, req.params[0]);
        const Json items = searchCatalogue(app.db(), caller.seller_id, req.queryValue("q").value_or(""), limitParam(req, 30, 200),
                                           pictureOrigin(req.header("host")));
        return Reply{200, Json{{"items", items}}, {}};
    });

    router.add("POST", "/vendor/pos/registers/{}/promotions", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        app.requireRegister(caller, req.params[0]);
        const Json body = req.json();
        if (!body.contains("lines") || !body["lines"].is_array()) throw HttpError(400, "Faltan las líneas", "BAD_REQUEST");
        // One discount per line in the order sent: the answer carries no article ids, so it can
        // only be matched by position.
        Json discounts = Json::array();
        auto stmt = app.db().prepare("SELECT promo FROM items WHERE id = ? AND seller_id = ?");
        for (const auto& line : body["lines"]) {
            if (!line.is_object() || !line.contains("inventory_item_id") || !line["inventory_item_id"].is_string()) {
                throw HttpError(400, "Cada línea necesita inventory_item_id", "BAD_REQUEST");
            }
            stmt.bind(line["inventory_item_id"].get<std::string>()).bind(caller.seller_id);
            const bool promo = stmt.step() && stmt.i64(0) != 0;
            // The statement is reused for the next line, so it is reset here, after the flag has
            // been read from its row.
            stmt.reset();
            discounts.push_back(promo ? kPromotionPercent : 0);
        }
        return Reply{200, Json{{"line_discounts", discounts}}, {}};
    });

    router.add("POST", "/vendor/pos/sales", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        const Json body = req.json();
        const std::string key = trimmed(requireText(body, "idempotency_key"));
        if (key.empty() || key.size() > 200) throw HttpError(400, "idempotency_key no válida", "BAD_REQUEST");
        Db& db = app.db();
        // The transaction opens before the key is looked up, so the lookup, the spent permission
        // and the new sale belong to one unit.
        Transaction tx(db);
        // The same key never makes a second sale: whatever exists for it is the answer.
        if (const auto existing = findByKey(db, caller.seller_id, key)) {
            // This answers before the session and discount checks, so a repeated request gets its
            // sale even after the till was closed or the permission was used up. The status is 200
            // here and 201 for a new sale, and the sale returned may be a cancelled one.
            return Reply{200, Json{{"sale", saleView(db, *existing)}}, {}};
        }
        const OpenSession session = requireOpenSession(db, caller, requireText(body, "session_id"));
        const Json rules = app.storeRules(caller.seller_id);
        const PricedSale priced = priceSale(db, caller.seller_id, body, rules.value("stamp_duty", false));
        // Comes after pricing, which yields the highest discount, and before insertSale, so a
        // refused discount records no sale.
        checkDiscount(db, caller, session.register_id, priced.max_discount, body);
        SaleOrigin origin;
        origin.idempotency_key = key;
        const std::string id = insertSale(db, caller.seller_id, body["session_id"].get<std::string>(), session.register_id,
                                          origin, priced, servedBy(db, caller), app.pendingReads());
        tx.commit();
        return Reply{201, Json{{"sale", saleView(db, id)}}, {}};
    });

    router.add("GET", "/vendor/pos/sales", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        Db& db = app.db();
        const std::int64_t limit = limitParam(req, 20, 200);
        Json sales = Json::array();
        // A search by key ignores limit and session_id, and an unknown key gives an empty list,
        // not a 404.
        if (const auto key = req.queryValue("idempotency_key")) {
            if (const auto id = findByKey(db, caller.seller_id, *key)) {
                // Counted before saleView runs, so the answer shows the sale as this read left it.
                countPendingRead(db, *id, app.pendingFailure());
                sales.push_back(saleView(db, *id));
            }
        } else {
            const auto session = req.queryValue("session_id");
            // Sales with the same created_at are ordered by rowid, the higher one first. The
            // session condition adds a placeholder, so its value has to be bound between the
            // seller and the limit.
            auto stmt = db.prepare(session ? "SELECT id FROM sales WHERE seller_id = ? AND session_id = ? ORDER BY created_at DESC, rowid DESC LIMIT ?"
                                           : "SELECT id FROM sales WHERE seller_id = ? ORDER BY created_at DESC, rowid DESC LIMIT ?");
            stmt.bind(caller.seller_id);
            if (session) stmt.bind(*session);
            stmt.bind(limit);
            // The ids are gathered first, so saleView does not run while this query is still
            // giving rows.
            std::vector<std::string> ids;
            while (stmt.step()) ids.push_back(stmt.text(0));
            for (const auto& id : ids) sales.push_back(saleView(db, id));
        }
        return Reply{200, Json{{"sales", sales}, {"count", sales.size()}}, {}};
    });

    router.add("POST", "/vendor/pos/sales/cancel", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        const Json body = req.json();
        const std::string key = trimmed(requireText(body, "idempotency_key"));
        if (key.empty()) throw HttpError(400, "idempotency_key no válida", "BAD_REQUEST");
        Db& db = app.db();
        Transaction tx(db);
        std::string id;
        if (const auto existing = findByKey(db, caller.seller_id, key)) {
            id = *existing;
            // Only a sale still waiting can be stopped; a completed or failed one is final already.
            auto stop = db.prepare("UPDATE sales SET status = 'cancelled', error = 'Venta cancelada', reads_left = 0 "
                                   "WHERE id = ? AND status = 'pending'");
            // A sale that is no longer pending matches no row and stays as it is. The request
            // still succeeds, so the caller has to read the status in the answer to know whether
            // the sale was stopped.
            stop.bind(id).run();
        } else {
            // Nothing arrived with this key: record it as cancelled so that a request
            // still on its way can no longer create the sale.
            const auto sessionId = optionalText(body, "session_id");
            std::optional<std::string> registerId;
            if (sessionId) {
                auto s = db.prepare("SELECT register_id FROM sessions WHERE id = ? AND seller_id = ?");
                s.bind(*sessionId).bind(caller.seller_id);
                // An unknown session refuses the cancellation before anything is inserted. Unlike
                // for a new sale, the session does not have to be open.
                if (!s.step()) throw HttpError(404, "Esa sesión de caja no existe", "SESSION_NOT_FOUND");
                registerId = s.text(0);
            }
            id = newId("sale");
            const Json empty{{"lines", Json::array()}, {"payments", Json::array()}, {"cash_tendered", nullptr},
                             {"total", 0}, {"stamp", 0}, {"amount_due", 0}, {"change_due", 0}};
            auto insert = db.prepare(
                "INSERT INTO sales(id, seller_id, session_id, register_id, idempotency_key, status, error, created_at, body) "
                "VALUES(?,?,?,?,?,'cancelled','Venta cancelada',?,?)");
            // The binds follow the column order, leaving out status and error, which are fixed in
            // the SQL. Once committed, the row is found by findByKey, so a late sale request with
            // this key gets the cancelled sale back.
            insert.bind(id).bind(caller.seller_id).bind(sessionId).bind(registerId).bind(key).bind(isoUtc(nowMs()))
                .bind(empty.dump()).run();
        }
        tx.commit();
        return Reply{200, Json{{"sale", saleView(db, id)}}, {}};
    });

    router.add("GET", "/vendor/pos/sales/{}/ticket", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        Db& db = app.db();
        auto own = db.prepare("SELECT 1 FROM sales WHERE id = ? AND seller_id = ?");
        own.bind(req.params[0]).bind(caller.seller_id);
        // The ownership check has to come before saleView, which is given only the sale's id and
        // not the seller.
        if (!own.step()) throw HttpError(404, "Esa venta no existe", "SALE_NOT_FOUND");
        if (req.queryValue("format").value_or("escpos") != "escpos") {
            throw HttpError(400, "Formato de tique no disponible", "BAD_FORMAT");
        }
        if (req.queryValue("code_page").value_or("19") != "19") {
            throw HttpError(400, "Solo se imprime con la tabla de caracteres 19", "BAD_CODE_PAGE");
        }
        const int columns = static_cast<int>(std::atoll(req.queryValue("columns").value_or("48").c_str()));
        if (columns < 24 || columns > 64) throw HttpError(400, "Ancho de papel no válido", "BAD_COLUMNS");
        const Json sale = saleView(db, req.params[0]);
        if (sale["status"] != "completed") throw HttpError(409, "La venta no está completada", "SALE_NOT_COMPLETED");
        const QByteArray bytes =
            renderTicket(app.storeProfile(caller.seller_id), app.storeRules(caller.seller_id), sale, columns);
        // The ticket is raw printer bytes, which JSON text cannot carry as they are, so they
        // travel as base64.
        return Reply{200, Json{{"format", "escpos"}, {"columns", columns}, {"data", bytes.toBase64().toStdString()}}, {}};
    });
}

}  // namespace demo
