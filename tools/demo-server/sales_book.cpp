/*
 * Sales move through here from request to finished record. priceSale checks a request body against
 * the catalogue and has the money code settle it. insertSale stores the result as a pending row
 * whose JSON body keeps the lines, and completeSale later reads those lines back to mark serials
 * sold, lower stock and assign a ticket number. Completion happens either at once or when
 * countPendingRead has used up the row's reads_left. Figures are integer cents in the table
 * columns and decimal amounts in the JSON, and the view functions join both into what a client
 * receives.
 */
#include "sales_book.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "app.h"
#include "clock.h"
#include "storage.h"

namespace demo {

namespace {

// Ends the current check by throwing a 422 with a readable message and a short fixed code. Because
// it never returns, the lines after a failed check in priceSale can rely on the condition it
// tested.
[[noreturn]] void refuse(const std::string& message, const std::string& code) { throw HttpError(422, message, code); }

// Used wherever cents leave for JSON, so arithmetic and comparisons stay in integers until then.
double amount(std::int64_t cents) { return money::fromCents(cents); }

// Left-pads with zeros and never cuts: pad(42, 5) gives "00042", while pad(123456, 5) stays
// "123456".
std::string pad(std::int64_t n, int width) {
    std::string text = std::to_string(n);
    if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<size_t>(width) - text.size(), '0');
    return text;
}

}  // namespace

// Works in three passes: lines, then payments, then the settlement of both together. It only reads
// the database, so a refusal at any point leaves stock, serials and series as they were. The first
// broken rule throws, which means a caller never receives a partly filled PricedSale.
PricedSale priceSale(Db& db, const std::string& sellerId, const Json& body, bool stampDuty) {
    PricedSale out;
    if (!body.contains("lines") || !body["lines"].is_array() || body["lines"].empty()) {
        refuse("La venta no tiene líneas", "NO_LINES");
    }
    if (!body.contains("payments") || !body["payments"].is_array()) refuse("La venta no tiene cobros", "NO_PAYMENTS");
    std::vector<money::Line> lines;
    std::set<std::string> serialsInSale;
    // Both statements are prepared once and reused for every line, which is why each use below is
    // followed by a reset before the next bind.
    auto item = db.prepare("SELECT title, price, tracked, weighed FROM items WHERE id = ? AND seller_id = ?");
    auto unit = db.prepare("SELECT location_id, sold FROM serials WHERE seller_id = ? AND value = ? AND item_id = ?");
    for (const auto& line : body["lines"]) {
        if (!line.is_object() || !line.contains("inventory_item_id") || !line["inventory_item_id"].is_string()) {
            refuse("Cada línea necesita inventory_item_id", "BAD_LINE");
        }
        // The catalogue columns are taken into locals and the statement is reset before any rule
        // is tested, so a refusal does not leave it in mid-row.
        const std::string itemId = line["inventory_item_id"].get<std::string>();
        item.bind(itemId).bind(sellerId);
        if (!item.step()) {
            item.reset();
            refuse("El artículo " + itemId + " no está en el catálogo de esta tienda", "UNKNOWN_ITEM");
        }
        const std::string title = item.text(0);
        const bool noPrice = item.isNull(1);
        const bool tracked = item.i64(2) != 0;
        const bool weighed = item.i64(3) != 0;
        item.reset();
        if (noPrice) refuse("«" + title + "» no tiene precio", "NO_PRICE");
        if (weighed) refuse("«" + title + "» se vende a peso o por metros", "WEIGHED");
        const auto& q = line.value("quantity", Json());
        // The integer test comes first, so a missing quantity (null here), a text or 1.5 is
        // refused before get is called. The accepted range is 1 to 100000 inclusive.
        if (!q.is_number_integer() || q.get<std::int64_t>() < 1 || q.get<std::int64_t>() > 100000) {
            refuse("Cantidad no válida en «" + title + "»", "BAD_QUANTITY");
        }
        if (!line.contains("unit_price") || !line["unit_price"].is_number() || line["unit_price"].get<double>() < 0) {
            refuse("Precio no válido en «" + title + "»", "BAD_PRICE");
        }
        if (!line.contains("tax_rate") || !line["tax_rate"].is_number()) refuse("Falta el impuesto de «" + title + "»", "BAD_TAX");
        // An absent or null discount_percent counts as 0. Otherwise it must be a number from 0 to
        // 100, both ends allowed.
        double discount = 0;
        if (line.contains("discount_percent") && !line["discount_percent"].is_null()) {
            if (!line["discount_percent"].is_number()) refuse("Descuento no válido", "BAD_DISCOUNT");
            discount = line["discount_percent"].get<double>();
            if (!(discount >= 0 && discount <= 100)) refuse("Descuento no válido en «" + title + "»", "BAD_DISCOUNT");
        }
        if (tracked) {
            out.has_tracked = true;
            // One unit per line, named by its serial number in the line's pick.
            const Json picks = line.value("picks", Json::array());
            // The order of these tests matters: picks must be known to be an array of exactly one
            // element before picks[0] is read, and the same holds for serial_numbers. Two units of
            // a tracked article therefore need two lines, each with quantity 1 and its own serial.
            if (q.get<std::int64_t>() != 1 || !picks.is_array() || picks.size() != 1 ||
                !picks[0].contains("serial_numbers") || !picks[0]["serial_numbers"].is_array() ||
                picks[0]["serial_numbers"].size() != 1 || !picks[0]["serial_numbers"][0].is_string()) {
                refuse("«" + title + "» se vende por unidades con su IMEI o número de serie", "SERIAL_NEEDED");
            }
            const std::string value = picks[0]["serial_numbers"][0].get<std::string>();
            unit.bind(sellerId).bind(value).bind(itemId);
            // The unit must exist for this store and this article and be unsold; the sold column
            // is read only when a row was found.
            const bool available = unit.step() && unit.i64(1) == 0;
            unit.reset();
            // The database still shows a unit as unsold while the sale is being checked, so the
            // set is what catches the same serial on two lines: the second insert reports false
            // and the sale is refused.
            if (!available || !serialsInSale.insert(value).second) {
                refuse("La unidad " + value + " no está en el almacén", "SERIAL_NOT_AVAILABLE");
            }
        }
        out.max_discount = std::max(out.max_discount, discount);
        // The same line goes two ways: its figures to the settlement, and the received JSON to
        // out.lines, which is stored so that completeSale can find the article, quantity and
        // picks.
        lines.push_back({q.get<std::int64_t>(), line["unit_price"].get<double>(), discount, line["tax_rate"].get<double>()});
        out.lines.push_back(line);
    }
    std::vector<money::PaymentRequest> requests;
    static const std::set<std::string> methods = {"cash", "card", "transfer", "cheque", "other"};
    for (const auto& p : body["payments"]) {
        if (!p.is_object() || !p.contains("method") || !p["method"].is_string() ||
            !methods.count(p["method"].get<std::string>())) {
            refuse("Forma de pago no válida", "BAD_PAYMENT");
        }
        // A payment without an amount, or with null, keeps nullopt, and it is left to
        // money::saleAmounts to settle it against the total.
        money::PaymentRequest request{p["method"].get<std::string>(), std::nullopt};
        if (p.contains("amount") && !p["amount"].is_null()) {
            if (!p["amount"].is_number()) refuse("Importe de pago no válido", "BAD_PAYMENT");
            request.amount = p["amount"].get<double>();
        }
        requests.push_back(request);
        out.requested.push_back(p);
    }
    if (body.contains("cash_tendered") && !body["cash_tendered"].is_null()) {
        if (!body["cash_tendered"].is_number()) refuse("Efectivo entregado no válido", "BAD_TENDERED");
        out.cash_tendered = body["cash_tendered"].get<double>();
    }
    // Settlement errors are turned into the same 422 form as the checks above, with the reason
    // from the money code in the message.
    try {
        out.amounts = money::saleAmounts(lines, requests, stampDuty, out.cash_tendered);
    } catch (const money::MoneyError& e) {
        refuse(std::string("Los cobros no cuadran con el total (") + e.what() + ")", "PAYMENTS");
    }
    // Compared in cents against the cash part alone, not the whole amount due. With 50.00 due, of
    // which 20.00 in cash, tendering 20.00 is enough. When no tendered amount is given, this test
    // is skipped.
    if (out.cash_tendered && money::toCents(*out.cash_tendered) < out.amounts.cash_due) {
        refuse("El efectivo entregado no llega a lo que hay que cobrar en efectivo", "NOT_ENOUGH_CASH");
    }
    return out;
}

// Reads the counter, works out the next value and writes it back with the year and day, so each
// call uses up a number even if the caller then drops it. The day must begin with a four-digit
// year, since that part is parsed as a number.
std::string takeSeriesNumber(Db& db, const std::string& seriesId, const std::string& day) {
    auto read = db.prepare("SELECT code, reset_yearly, last_number, last_year FROM series WHERE id = ?");
    read.bind(seriesId);
    if (!read.step()) throw HttpError(500, "La caja no tiene serie de tiques");
    const std::string code = read.text(0);
    const bool yearly = read.i64(1) != 0;
    const std::int64_t year = std::stoll(day.substr(0, 4));
    // A yearly series restarts at 1 when the stored year differs from the year of the day, and a
    // series with no stored year counts as year 0, so it starts at 1 too. With code A and last
    // number 41 in 2030, a sale in 2030 gets "A2030-00042" and the first one in 2031 gets
    // "A2031-00001". A series that is not yearly just goes on: "C-00042".
    const std::int64_t n = (yearly && read.optI64(3).value_or(0) != year) ? 1 : read.i64(2) + 1;
    auto write = db.prepare("UPDATE series SET last_number = ?, last_year = ?, last_issue_date = ? WHERE id = ?");
    write.bind(n).bind(year).bind(day).bind(seriesId).run();
    return yearly ? code + std::to_string(year) + "-" + pad(n, 5) : code + "-" + pad(n, 5);
}

// Expects a sale already checked by priceSale and does not check it again. The payments it stores
// are the settled ones with their final amounts, not the requests.
std::string insertSale(Db& db, const std::string& sellerId, const std::string& sessionId,
                       const std::string& registerId, const SaleOrigin& origin, const PricedSale& sale,
                       const std::string& servedBy, int pendingReads) {
    const auto& a = sale.amounts;
    Json body;
    body["lines"] = sale.lines;
    Json payments = Json::array();
    for (const auto& p : a.payments) payments.push_back({{"method", p.method}, {"amount", amount(p.cents)}});
    body["payments"] = payments;
    body["cash_tendered"] = sale.cash_tendered ? Json(*sale.cash_tendered) : Json(nullptr);
    body["subtotal"] = amount(a.totals.subtotal);
    body["tax_total"] = amount(a.totals.tax);
    Json breakdown = Json::array();
    for (const auto& t : a.totals.breakdown) {
        breakdown.push_back({{"rate", t.rate}, {"base", amount(t.base)}, {"tax", amount(t.tax)}});
    }
    body["tax_breakdown"] = breakdown;
    body["total"] = amount(a.totals.total);
    body["stamp"] = amount(a.stamp);
    body["amount_due"] = amount(a.amount_due);
    body["cash_due"] = amount(a.cash_due);
    body["change_due"] = amount(a.change_due);
    body["served_by"] = servedBy.empty() ? Json(nullptr) : Json(servedBy);

    const std::string id = newId("sale");
    auto stmt = db.prepare(
        "INSERT INTO sales(id, seller_id, session_id, register_id, idempotency_key, status, reads_left, amount_due, "
        "cash_due, created_at, device_id, client_id, body) VALUES(?,?,?,?,?,'pending',?,?,?,?,?,?,?)");
    // A negative pendingReads is stored as 0, and a sale without its own creation time gets the
    // current UTC time. Amount due and cash due are also kept as cents in columns, because
    // sessionView sums them in SQL.
    stmt.bind(id).bind(sellerId).bind(sessionId).bind(registerId).bind(origin.idempotency_key)
        .bind(std::max(0, pendingReads)).bind(a.amount_due).bind(a.cash_due)
        .bind(origin.created_at.value_or(isoUtc(nowMs()))).bind(origin.device_id).bind(origin.client_id)
        .bind(body.dump()).run();
    // The row must exist before this call, since completeSale loads everything it needs from the
    // database by id.
    if (pendingReads <= 0) completeSale(db, id, origin.number);
    return id;
}

// Checks every serial first and changes stock and serials only when all of them are free, so a
// failed sale takes nothing from the store. It returns quietly when the sale, its register or its
// store is not found. The sale's current status is not tested here, so callers pass only sales
// that are still pending.
void completeSale(Db& db, const std::string& saleId, const std::optional<std::string>& number) {
    auto read = db.prepare(
        "SELECT s.seller_id, s.body, r.series_id, st.rules FROM sales s JOIN registers r ON r.id = s.register_id "
        "JOIN stores st ON st.id = s.seller_id WHERE s.id = ?");
    read.bind(saleId);
    if (!read.step()) return;
    const std::string sellerId = read.text(0);
    const Json body = Json::parse(read.text(1));
    const std::string seriesId = read.text(2);
    const Json rules = Json::parse(read.text(3));

    // A unit sold elsewhere while this sale waited makes it fail.
    auto unit = db.prepare("SELECT sold FROM serials WHERE seller_id = ? AND value = ?");
    for (const auto& line : body["lines"]) {
        if (!line.contains("picks")) continue;
        for (const auto& pick : line["picks"]) {
            for (const auto& serial : pick.value("serial_numbers", Json::array())) {
                unit.bind(sellerId).bind(serial.get<std::string>());
                // A serial with no row at all counts as gone, just like one already sold.
                const bool gone = !unit.step() || unit.i64(0) != 0;
                unit.reset();
                if (gone) {
                    auto fail = db.prepare("UPDATE sales SET status = 'failed', error = ?, reads_left = 0 WHERE id = ?");
                    fail.bind("La unidad " + serial.get<std::string>() + " ya no está en el almacén").bind(saleId).run();
                    return;
                }
            }
        }
    }
    auto sell = db.prepare("UPDATE serials SET sold = 1 WHERE seller_id = ? AND value = ?");
    for (const auto& line : body["lines"]) {
        // The stock change is the negated quantity: a line of 3 passes -3.
        adjustStock(db, line["inventory_item_id"].get<std::string>(), -line["quantity"].get<std::int64_t>());
        if (!line.contains("picks")) continue;
        for (const auto& pick : line["picks"]) {
            for (const auto& serial : pick.value("serial_numbers", Json::array())) {
                sell.bind(sellerId).bind(serial.get<std::string>()).run();
            }
        }
    }
    // The day is today's in the store's own time zone, so around midnight the ticket follows the
    // shop's calendar rather than UTC. A number supplied by the caller is used as it is and the
    // register's series does not move.
    const std::string assigned =
        number ? *number : takeSeriesNumber(db, seriesId, storeDay(rules.value("time_zone", "UTC"), nowMs()));
    auto done = db.prepare("UPDATE sales SET status = 'completed', number = ?, reads_left = 0 WHERE id = ?");
    done.bind(assigned).bind(saleId).run();
}

Json saleView(Db& db, const std::string& saleId) {
    auto read = db.prepare(
        "SELECT id, status, error, number, idempotency_key, session_id, register_id, created_at, device_id, "
        "client_id, body FROM sales WHERE id = ?");
    read.bind(saleId);
    if (!read.step()) return nullptr;
    Json out;
    out["id"] = read.text(0);
    out["status"] = read.text(1);
    out["error"] = read.isNull(2) ? Json(nullptr) : Json(read.text(2));
    out["invoice"] = read.isNull(3) ? Json(nullptr) : Json{{"number", read.text(3)}};
    out["idempotency_key"] = read.isNull(4) ? Json(nullptr) : Json(read.text(4));
    out["session_id"] = read.isNull(5) ? Json(nullptr) : Json(read.text(5));
    out["register_id"] = read.isNull(6) ? Json(nullptr) : Json(read.text(6));
    out["created_at"] = read.text(7);
    out["source"] = read.isNull(8) ? "online" : "device";
    // A stored device id is what marks a sale as coming from a device; only then are the device
    // and client ids shown.
    if (!read.isNull(8)) {
        out["device_id"] = read.text(8);
        out["client_id"] = read.text(9);
    }
    const Json body = Json::parse(read.text(10));
    // The stored body is merged in last, so a key it shared with the columns above would replace
    // their value. A new key in insertSale's body must therefore not be named like one of them.
    for (auto it = body.begin(); it != body.end(); ++it) out[it.key()] = it.value();
    return out;
}

// Starting from reads_left 2, the first call stores 1 and the second reaches 0 and settles the
// sale. A failure text passed before the last read has no effect, as only the final call looks at
// it. Sales that are unknown or no longer pending are left alone, so extra calls do no harm.
void countPendingRead(Db& db, const std::string& saleId, const std::string& failure) {
    auto read = db.prepare("SELECT status, reads_left FROM sales WHERE id = ?");
    read.bind(saleId);
    if (!read.step() || read.text(0) != "pending") return;
    const std::int64_t left = read.i64(1) - 1;
    if (left <= 0 && !failure.empty()) {
        auto fail = db.prepare("UPDATE sales SET status = 'failed', error = ?, reads_left = 0 WHERE id = ?");
        fail.bind(failure).bind(saleId).run();
    } else if (left <= 0) {
        completeSale(db, saleId);
    } else {
        auto write = db.prepare("UPDATE sales SET reads_left = ? WHERE id = ?");
        write.bind(left).bind(saleId).run();
    }
}

// The figures are worked out from the sales and cash movements on each call, so they follow every
// sale completed in the session. Returns null for an unknown session.
Json sessionView(Db& db, const std::string& sessionId) {
    auto read = db.prepare(
        "SELECT id, register_id, status, opening_cash, opened_at, closed_at, counted_cash, expected_cash, difference, "
        "notes FROM sessions WHERE id = ?");
    read.bind(sessionId);
    if (!read.step()) return nullptr;
    // Pending and failed sales are left out. COALESCE turns the null sum of a session without
    // sales into 0, and an aggregate without GROUP BY yields one row even then.
    auto sales = db.prepare(
        "SELECT COUNT(*), COALESCE(SUM(amount_due), 0), COALESCE(SUM(cash_due), 0) FROM sales "
        "WHERE session_id = ? AND status = 'completed'");
    sales.bind(sessionId);
    sales.step();
    // Movements of type "in" add to the drawer and every other type subtracts.
    auto cash = db.prepare(
        "SELECT COALESCE(SUM(CASE type WHEN 'in' THEN amount ELSE -amount END), 0) FROM cash_movements "
        "WHERE session_id = ?");
    cash.bind(sessionId);
    cash.step();
    // Opening cash, plus cash from sales, plus net movements, in cents: 10000 opening, 4550 in
    // cash sales, 2000 in and 500 out give 16050.
    const std::int64_t expected = read.i64(3) + sales.i64(2) + cash.i64(0);
    Json out;
    out["id"] = read.text(0);
    out["register_id"] = read.text(1);
    out["status"] = read.text(2);
    out["opening_cash"] = amount(read.i64(3));
    out["opened_at"] = read.text(4);
    out["closed_at"] = read.isNull(5) ? Json(nullptr) : Json(read.text(5));
    out["summary"] = {{"sales_count", sales.i64(0)}, {"sales_total", amount(sales.i64(1))}, {"expected_cash", amount(expected)}};
    out["counted_cash"] = read.isNull(6) ? Json(nullptr) : Json(amount(read.i64(6)));
    out["difference"] = read.isNull(8) ? Json(nullptr) : Json(amount(read.i64(8)));
    out["notes"] = read.isNull(9) ? Json(nullptr) : Json(read.text(9));
    return out;
}

}  // namespace demo
