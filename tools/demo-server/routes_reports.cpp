// The store's sales report: every day of the range by channel (the web shop,
// the tills, sales to businesses), the totals, the payments by method, the
// margin and the best sellers. The tills' part is the store's completed sales
// as this server recorded them, added to a made-up history of earlier days
// that never changes; some of those days have more returns than sales, so
// they are negative. The home view reads the same answer for its week.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include "app.h"
#include "clock.h"
#include "money.h"
#include "levels.h"
#include "routes.h"

namespace demo {

namespace {

// The calendar day after `day` (YYYY-MM-DD); an unreadable day ends the range.
std::string nextDay(const std::string& day) {
    int y = 0;
    unsigned m = 0, d = 0;
    // The fallback text sorts after every date with a four-digit year, being 9999-12-31 plus one
    // more character, so comparing it as text with the last day wanted stops the range.
    if (std::sscanf(day.c_str(), "%d-%u-%u", &y, &m, &d) != 3) return "9999-12-31~";
    using namespace std::chrono;
    // Going through a day count lets the calendar carry over month and year ends: 2024-02-28 gives
    // 2024-02-29, and 2023-12-31 gives 2024-01-01.
    const year_month_day next{sys_days{year{y} / month{m} / std::chrono::day{d}} + days{1}};
    char out[16];
    // The zero padding matters: days are compared and sorted as text here, and that follows the
    // calendar only while month and day have two digits.
    std::snprintf(out, sizeof out, "%04d-%02u-%02u", static_cast<int>(next.year()), static_cast<unsigned>(next.month()),
                  static_cast<unsigned>(next.day()));
    return out;
}

// Days since 1970-01-01 of a YYYY-MM-DD text (0 when unreadable).
long epochDay(const std::string& day) {
    int y = 0;
    unsigned m = 0, d = 0;
    if (std::sscanf(day.c_str(), "%d-%u-%u", &y, &m, &d) != 3) return 0;
    using namespace std::chrono;
    // 1970-01-05 gives 4, which seedDay takes as a day of returns only; the next such day is
    // 1970-01-14, with 13 % 9 = 4.
    return static_cast<long>(sys_days{year{y} / month{m} / std::chrono::day{d}}.time_since_epoch().count());
}

// Mixes in one byte at a time by xor and multiplication; the unsigned product may wrap. seedDay
// draws its figures from this value, so changing a constant rewrites the whole history. The cast
// gives bytes above 127 the same result whether or not char is signed.
std::uint64_t hashOf(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

// One channel's part of a day, in cents.
struct Part {
    std::int64_t sales = 0, returns = 0, orders = 0, units = 0;
    std::int64_t net() const { return sales - returns; }
};

// These values index a day's Part[3], kChannels and the first half of a payment key, so the enum
// and the names below must keep the same order, and a new entry also means changing the loops over
// three channels.
enum Channel { Web, Pos, B2b };
const char* const kChannels[] = {"web", "pos", "b2b"};

struct Product {
    std::string title, sku;
    std::int64_t units = 0, net = 0, cost = 0;
    bool costKnown = true;
};

struct Book {
    std::map<std::string, Part[3]> days;
    std::map<std::pair<int, std::string>, std::int64_t> payments;  // (channel, method) → cents
    std::map<std::string, Product> products;
};

// The made-up history of a day before today: the shop closes one day in
// seven; every ninth day the till and the web shop only take back what they
// sold, so any nine days in a row hold a negative one.
void seedDay(Book& book, const std::string& day, const std::string& seller, bool spain,
             const std::vector<Product>& catalogue) {
    const std::uint64_t h = hashOf(day + seller);
    // Taken before the closed-day return below, so a closed day still appears in the report, with
    // zeros.
    Part* parts = book.days[day];
    const bool returnsOnly = epochDay(day) % 9 == 4;
    // A day of returns only wins over a closed one; otherwise the hash could remove the negative
    // day.
    if (h % 7 == 3 && !returnsOnly) return;
    const std::int64_t scale = spain ? 1 : 100;  // dinars: a hundred times the euro figures
    Part& web = parts[Web];
    Part& pos = parts[Pos];
    // In a euro store the till gives back 1500 to 4499 cents and the web shop 900 to 2899. No
    // orders are set, so such a day has returns but an order count of zero.
    if (returnsOnly) {
        // A day of returns only: the till gives money back, the web shop takes a parcel back.
        pos.returns = static_cast<std::int64_t>(1500 + h % 3000) * scale;
        web.returns = static_cast<std::int64_t>(900 + (h >> 12) % 2000) * scale;
    } else {
        // With h = 800, 800 % 6 = 2 gives 3 orders at 1800 + 800 = 2600 cents each, so 7800 cents
        // in a euro store and a hundred times that in dinars.
        web.orders = static_cast<std::int64_t>(1 + h % 6);
        web.sales = web.orders * static_cast<std::int64_t>(1800 + h % 4200) * scale;
        pos.orders = static_cast<std::int64_t>(6 + (h >> 8) % 30);
        pos.sales = pos.orders * static_cast<std::int64_t>(700 + (h >> 16) % 1300) * scale;
    }
    if (h % 5 == 1 && !returnsOnly) {
        Part& b2b = parts[B2b];
        b2b.orders = 1;
        b2b.sales = static_cast<std::int64_t>(20000 + (h >> 20) % 60000) * scale;
    }
    const std::string webMethods[] = {spain ? "stripe" : "cib_edahabia", spain ? "bizum" : "cod", "wallet"};
    book.payments[{Web, webMethods[h % 3]}] += web.net();
    // The card takes what the cash share leaves instead of its own two fifths, so rounding loses
    // no cent: 1001 gives 600 in cash and 401 by card.
    book.payments[{Pos, "cash"}] += pos.net() * 3 / 5;
    book.payments[{Pos, "card"}] += pos.net() - pos.net() * 3 / 5;
    if (parts[B2b].sales > 0) book.payments[{B2b, h % 2 ? "transferencia" : "pago_30"}] += parts[B2b].sales;
    // Where the day's money went: a few of the catalogue's articles.
    std::int64_t left = web.net() + pos.net() + parts[B2b].net();
    // The check for an empty catalogue must come before the modulo by its size below, and a day
    // with no positive net has nothing to share out among articles.
    if (catalogue.empty() || left <= 0) return;
    // The first two picks take half of what is left and the third takes the rest: 1001 becomes
    // 500, 250 and 251. The shares add up to the day's net, and an article picked twice gathers
    // both.
    for (int i = 0; i < 3 && left > 0; ++i) {
        const Product& item = catalogue[(h >> (i * 7)) % catalogue.size()];
        Product& p = book.products[item.sku + "|" + item.title];
        p.title = item.title;
        p.sku = item.sku;
        const std::int64_t net = i == 2 ? left : left / 2;
        p.units += 1 + static_cast<std::int64_t>((h >> (i * 5)) % 4);
        p.net += net;
        // The Algerian store never entered its purchase costs.
        p.costKnown = spain;
        // Cost is set at 62 percent of the net, so 10000 cents cost 6200 and leave a margin of
        // 3800.
        if (spain) p.cost += net * 62 / 100;
        left -= net;
    }
}

// A null discount counts as zero; line.value() would throw on it, since its default only covers a
// missing key.
double discountOf(const Json& line) {
    const auto found = line.find("discount_percent");
    return found != line.end() && found->is_number() ? found->get<double>() : 0.0;
}

// The store's completed sales at its tills, on their store day.
void addTillSales(Db& db, Book& book, const std::string& seller, const std::string& zone,
                  const std::string& from, const std::string& to, bool spain) {
    // The date range is not part of the query, because the store day depends on the time zone and
    // is worked out for each row.
    auto sales = db.prepare("SELECT created_at, body FROM sales WHERE seller_id = ? AND status = 'completed'");
    sales.bind(seller);
    auto item = db.prepare("SELECT title, sku, price FROM items WHERE id = ? AND seller_id = ?");
    while (sales.step()) {
        const std::string day = storeDay(zone, parseIso(sales.text(0)));
        if (day < from || day > to) continue;
        const Json body = Json::parse(sales.text(1));
        Part& pos = book.days[day][Pos];
        const std::int64_t total = money::toCents(body.value("total", 0.0));
        pos.orders += 1;
        pos.sales += total;
        for (const Json& p : body.value("payments", Json::array()))
            book.payments[{Pos, p.value("method", std::string("other"))}] += money::toCents(p.value("amount", 0.0));
        for (const Json& line : body.value("lines", Json::array())) {
            const std::string id = line.value("inventory_item_id", std::string());
            item.bind(id).bind(seller);
            // An article that is not found keeps its id as title and sku, so its sale still counts
            // among the products.
            Product found{id, id};
            if (item.step()) {
                found.title = item.text(0);
                found.sku = item.isNull(1) ? std::string() : item.text(1);
            }
            // One prepared statement serves every line, so it is reset before the next bind, and
            // only after title and sku were copied out.
            item.reset();
            money::Line priced{line.value("quantity", std::int64_t{1}), line.value("unit_price", 0.0),
                               discountOf(line),
                               line.value("tax_rate", 0.0)};
            Product& p = book.products[found.sku + "|" + found.title];
            p.title = found.title;
            p.sku = found.sku;
            const std::int64_t lineNet = money::lineCents(priced);
            p.units += priced.quantity;
            p.net += lineNet;
            p.costKnown = spain;
            if (spain) p.cost += lineNet * 62 / 100;
            pos.units += priced.quantity;
        }
    }
}

// seedDay picks by position in this list, so a reordered or changed catalogue moves past sales to
// other articles, while the day totals stay the same.
std::vector<Product> catalogueOf(Db& db, const std::string& seller) {
    std::vector<Product> out;
    auto items = db.prepare("SELECT title, sku FROM items WHERE seller_id = ? AND price IS NOT NULL ORDER BY position LIMIT 120");
    items.bind(seller);
    while (items.step()) out.push_back({items.text(0), items.isNull(1) ? std::string() : items.text(1)});
    return out;
}

}  // namespace

void addReportRoutes(Router& router, App& app) {
    router.add("GET", "/vendor/informes/ventas", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "informes", "view");
        const std::string from = req.queryValue("from").value_or("");
        const std::string to = req.queryValue("to").value_or("");
        if (from.size() != 10 || to.size() != 10) throw HttpError(400, "from and to are YYYY-MM-DD");
        // Text that is not a number reads as 0 and becomes 1, and 500 becomes 200. The limit cuts
        // only the product rows, not the totals.
        const auto limit = std::clamp<std::int64_t>(std::atoll(req.queryValue("limit").value_or("50").c_str()), 1, 200);
        const Json rules = app.storeRules(caller.seller_id);
        const std::string zone = rules.value("time_zone", "UTC");
        const std::string currency = rules.value("currency_code", "eur");
        const bool spain = caller.seller_id.find("_es_") != std::string::npos;
        const std::string today = storeDay(zone, nowMs());

        Book book;
        const std::vector<Product> catalogue = catalogueOf(app.db(), caller.seller_id);
        int count = 0;
        // Days compare as text. A from later than to skips the loop and yields a report of zeros,
        // and the loop walks at most 400 days.
        for (std::string day = from; day <= to && count < 400; day = nextDay(day), ++count) {
            if (day < today) {
                seedDay(book, day, caller.seller_id, spain, catalogue);
            } else {
                book.days[day];  // today and later: only what the tills really sold
            }
        }
        // Must follow the loop: seedDay assigns sales and orders instead of adding to them, so
        // running it second would overwrite what the tills sold.
        addTillSales(app.db(), book, caller.seller_id, zone, from, to, spain);

        Json days = Json::array();
        Part sums[3];
        std::int64_t returnsCount = 0;
        for (const auto& [date, parts] : book.days) {
            Json d = {{"date", date}};
            std::int64_t total = 0, orders = 0;
            for (int c = 0; c < 3; ++c) {
                d[kChannels[c]] = money::fromCents(parts[c].net());
                total += parts[c].net();
                orders += parts[c].orders;
                sums[c].sales += parts[c].sales;
                sums[c].returns += parts[c].returns;
                sums[c].orders += parts[c].orders;
                // Made-up parts count no units, so two per order stand in: 3 web orders add 6
                // units.
                sums[c].units += parts[c].units > 0 ? parts[c].units : parts[c].orders * 2;
                // Counts channels that had returns on a day, not single returns: a day of returns
                // only adds 2, one for the till and one for the web shop.
                returnsCount += parts[c].returns > 0 ? 1 : 0;
            }
            d["total"] = money::fromCents(total);
            d["orders"] = orders;
            days.push_back(d);
        }
        std::int64_t net = 0, orders = 0, units = 0, returns = 0;
        Json summary = Json::object();
        for (int c = 0; c < 3; ++c) {
            summary[kChannels[c]] = {{"orders", sums[c].orders},
                                     {"returns", money::fromCents(sums[c].returns)},
                                     {"net_sales", money::fromCents(sums[c].net())}};
            net += sums[c].net();
            orders += sums[c].orders;
            units += sums[c].units;
            returns += sums[c].returns;
        }
        // The net includes tax, which is divided out here: 12100 cents at 121 gives 10000. Without
        // orders the average is set to 0, which avoids dividing by zero.
        const std::int64_t taxPercent = spain ? 121 : 119;
        summary["total"] = {{"net_sales", money::fromCents(net)},
                            {"net_sales_excl_tax", money::fromCents(net * 100 / taxPercent)},
                            {"orders", orders},
                            {"units", units},
                            {"average_order", money::fromCents(orders > 0 ? net / orders : 0)},
                            {"returns_count", returnsCount},
                            {"returns", money::fromCents(returns)}};

        Json payments = Json::array();
        for (const auto& [key, cents] : book.payments) {
            if (cents == 0) continue;
            payments.push_back({{"channel", kChannels[key.first]}, {"method", key.second}, {"net", money::fromCents(cents)}});
        }

        std::vector<Product> ranked;
        for (const auto& [key, p] : book.products) ranked.push_back(p);
        std::stable_sort(ranked.begin(), ranked.end(), [](const Product& a, const Product& b) { return a.net > b.net; });
        Json products = Json::array();
        std::int64_t revenue = 0, revenueWithoutCost = 0, margin = 0;
        for (const Product& p : ranked) {
            if (p.costKnown) {
                revenue += p.net;
                margin += p.net - p.cost;
            } else {
                revenueWithoutCost += p.net;
            }
            // This must stay a continue and not a break: products past the limit still have to
            // reach the margin sums above.
            if (static_cast<std::int64_t>(products.size()) >= limit) continue;
            Json row = {{"key", p.sku + "|" + p.title}, {"title", p.title}, {"sku", p.sku.empty() ? Json(nullptr) : Json(p.sku)},
                        {"units", p.units}, {"net_sales", money::fromCents(p.net)}};
            row["margin"] = p.costKnown ? Json(money::fromCents(p.net - p.cost)) : Json(nullptr);
            // Null covers both an unknown cost and a zero net, which cannot be divided by. For a
            // net of 10000 cents and a cost of 6200 the result is 38.
            row["margin_percent"] = p.costKnown && p.net != 0 ? Json(static_cast<double>(p.net - p.cost) * 100.0 / static_cast<double>(p.net))
                                                               : Json(nullptr);
            products.push_back(row);
        }
        // Revenue without a known cost is kept apart, so the percentage compares the margin only
        // with the revenue it came from.
        Json marginTotal = {{"margin", money::fromCents(margin)},
                            {"margin_percent", revenue != 0 ? Json(static_cast<double>(margin) * 100.0 / static_cast<double>(revenue)) : Json(nullptr)},
                            {"revenue", money::fromCents(revenue)},
                            {"revenue_without_cost", money::fromCents(revenueWithoutCost)}};
        return Reply{200,
                     Json{{"from", from},
                          {"to", to},
                          {"currency_code", currency},
                          // The web shop's orders of more than half a year are too many to read at once.
                          {"truncated", count > 183},
                          {"summary", summary},
                          {"margin", Json{{"total", marginTotal}}},
                          {"days", days},
                          {"payments", payments},
                          {"products", products},
                          {"products_count", ranked.size()},
                          {"total", money::fromCents(net)},
                          {"orders", orders}},
                     {}};
    });
}

}  // namespace demo
