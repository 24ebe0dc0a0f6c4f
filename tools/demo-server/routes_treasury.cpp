// The store's treasury: a 13-week cash forecast made from the bank balance,
// the open invoices to collect and to pay, the tax deadlines and (when asked)
// the usual weekly sales and purchases; the bank accounts and their
// statement lines. Everything is made from the day's date, so the weeks are
// always the coming ones. A loopback-only call replaces a store's weekly
// balances or empties its bank, for the cases a test needs to see.

#include <QDate>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app.h"
#include "db.h"
#include "levels.h"
#include "routes.h"

namespace demo {

namespace {

// Every treasury route answers the same refusal, whichever area is missing.
const std::string kRefusal = "No tienes permiso para ver la tesorería";

// A key that was never set and one set to an empty text both give "". The admin route relies on
// this to undo a setting without deleting its row.
std::string metaValue(Db& db, const std::string& key) {
    auto stmt = db.prepare("SELECT value FROM meta WHERE key = ?");
    stmt.bind(key);
    return stmt.step() ? stmt.text(0) : std::string();
}

void setMeta(Db& db, const std::string& key, const std::string& value) {
    auto stmt = db.prepare("INSERT INTO meta(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    stmt.bind(key).bind(value).run();
}

// Rounds to two decimals, halves away from zero. Sums of doubles pick up tiny errors, and this
// keeps them out of the answers and out of the running balance.
double cents(double amount) {
    return std::round(amount * 100.0) / 100.0;
}

std::string iso(const QDate& date) {
    return date.toString(Qt::ISODate).toStdString();
}

// The country is read from the id itself, as in "sel_es_madrid". Any id without "_es_" gets the
// other set of data, in dinars.
bool spanish(const std::string& seller) {
    return seller.find("_es_") != std::string::npos;
}

// The sign of the amount gives the direction: money coming in is positive, money going out
// negative. The lists build it by position, so the order of the fields matters.
struct Item {
    int day;  // days from today
    std::string kind, label, reference;
    double amount;
};

// The open invoices and the tax deadlines of a store, by day from today: a
// quiet start, then large supplier payments and a tax payment that take the
// balance under zero for a few weeks before the customers pay.
std::vector<Item> plannedItems(bool es) {
    // One set of figures serves both currencies: 640 in euros becomes 640 * 140 = 89600 in dinars.
    // The entries must stay in order of day, because forecastOf sorts only when it adds estimates.
    const double k = es ? 1.0 : 140.0;
    std::vector<Item> items = {
        {2, "receivable", es ? "Hostal Las Flores" : "Café El Djazair", es ? "F-2027-0031" : "FA-2027-0012", 640 * k},
        {5, "payable", es ? "Distribuciones Norte" : "Sarl Tassili", "PR-118", -980 * k},
        {9, "receivable", es ? "Club Deportivo Sur" : "Hôtel Es Safir", es ? "F-2027-0034" : "FA-2027-0015", 420 * k},
        {16, "payable", es ? "Mayorista Central" : "Eurl Atlas", "PR-121", -2650 * k},
        {23, "tax", es ? "vat_es" : "g50", es ? "4T 2026" : "12/2026", -1840 * k},
        {30, "payable", es ? "Alquiler del local" : "Loyer du local", "", -1200 * k},
        {37, "receivable", "", es ? "F-2027-0040" : "FA-2027-0020", 310 * k},
        {44, "payable", es ? "Distribuciones Norte" : "Sarl Tassili", "PR-126", -760 * k},
        {51, "receivable", es ? "Ayuntamiento de Getafe" : "APC Bab El Oued", es ? "F-2027-0042" : "FA-2027-0023", 3900 * k},
        {58, "payable", es ? "Alquiler del local" : "Loyer du local", "", -1200 * k},
        {65, "tax", es ? "withholdings_es" : "g50", es ? "1T 2027" : "01/2027", -420 * k},
        {79, "receivable", es ? "Hostal Las Flores" : "Café El Djazair", es ? "F-2027-0049" : "FA-2027-0029", 880 * k},
    };
    return items;
}

// Places each item in its week, carries the balance from week to week and then derives the lowest
// point and the first negative week. Balances set by a test replace the computed weeks before
// those two are worked out.
Json forecastOf(Db& db, const std::string& seller, bool estimates) {
    const bool es = spanish(seller);
    const double k = es ? 1.0 : 140.0;
    const QDate today = QDate::currentDate();
    // Weeks run from Monday to Sunday, and dayOfWeek is 1 on Monday: on a Wednesday this goes back
    // 3 - 1 = 2 days. The first week may therefore include days already past.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    // Without estimates the Spanish store goes 2150 + 640 - 980 + 420 - 2650 = -420, so the
    // payment on day 16 is the one that takes it below zero.
    const double opening = 2150 * k;
    const double weeklySales = 620 * k, weeklyPurchases = 410 * k;

    std::vector<Item> items = plannedItems(es);
    if (estimates) {
        for (int w = 0; w < 13; ++w) {
            // The estimates fall on each week's Friday. On a Saturday this week's Friday is day -1
            // and is skipped, which leaves twelve weeks of estimates instead of thirteen.
            const int day = static_cast<int>(today.daysTo(monday.addDays(7 * w + 4)));
            if (day < 0) continue;
            items.push_back({day, "estimated_sales", "", "", weeklySales});
            items.push_back({day, "estimated_purchases", "", "", -weeklyPurchases});
        }
        // The estimates were added at the end, but the list of coming items is sent in this order.
        // A stable sort keeps an invoice ahead of the estimates of the same day, and sales ahead
        // of purchases.
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.day < b.day; });
    }

    Json weeks = Json::array();
    double balance = opening;
    for (int w = 0; w < 13; ++w) {
        const QDate start = monday.addDays(7 * w), end = start.addDays(6);
        double in = 0, out = 0;
        for (const Item& item : items) {
            const QDate at = today.addDays(item.day);
            // Both ends belong to the week, so an item counts in exactly one. The latest planned
            // item is on day 79, at most 85 days after this Monday, and so within the 91 days
            // covered.
            if (at < start || at > end) continue;
            (item.amount >= 0 ? in : out) += std::abs(item.amount);
        }
        // Each week starts from the rounded balance of the one before, so the figures shown add up
        // from week to week.
        balance = cents(balance + in - out);
        weeks.push_back({{"start", iso(start)}, {"end", iso(end)}, {"balance", balance}, {"inflows", cents(in)},
                         {"outflows", cents(out)}});
    }

    // A test may set the weekly balances themselves.
    const std::string fixed = metaValue(db, "treasury_balances:" + seller);
    // The list sets the number of weeks too, which can be other than thirteen. An empty list "[]"
    // is not an empty text, so it also applies and gives no weeks. The items are cleared because
    // they would not explain the balances given.
    if (!fixed.empty()) {
        const Json balances = Json::parse(fixed);
        weeks = Json::array();
        for (std::size_t w = 0; w < balances.size(); ++w) {
            const QDate start = monday.addDays(7 * static_cast<int>(w));
            weeks.push_back({{"start", iso(start)}, {"end", iso(start.addDays(6))}, {"balance", balances[w]},
                             {"inflows", 0}, {"outflows", 0}});
        }
        items.clear();
    }

    Json upcoming = Json::array();
    for (const Item& item : items) {
        upcoming.push_back({{"date", iso(today.addDays(item.day))}, {"kind", item.kind}, {"label", item.label},
                            {"reference", item.reference}, {"amount", cents(item.amount)}});
    }
    Json lowest = nullptr, firstNegative = nullptr;
    for (const Json& week : weeks) {
        // Strictly less keeps the earliest week when several share the lowest balance. With no
        // weeks both results stay null.
        if (lowest.is_null() || week["balance"].get<double>() < lowest["balance"].get<double>())
            lowest = {{"balance", week["balance"]}, {"week", week["start"]}};
        if (firstNegative.is_null() && week["balance"].get<double>() < 0) firstNegative = week["start"];
    }
    // Only "1" means an empty bank; a store that was never set reads as an empty text and keeps
    // its accounts.
    const bool emptyBank = metaValue(db, "bank_empty:" + seller) == "1";
    Json accounts = Json::array();
    if (!emptyBank) {
        // These ids must match the ones in accountsOf. The second account has no date, in line
        // with its statement flag being false there.
        accounts.push_back({{"id", es ? "bank_es_1" : "bank_dz_1"}, {"as_of", iso(today.addDays(-3))}});
        if (es) accounts.push_back({{"id", "bank_es_2"}, {"as_of", ""}});
    }
    // With no weeks there is no last balance to read, so the closing figure falls back to the
    // opening one. The history is null when no estimates were asked for.
    Json forecast{{"currency_code", es ? "eur" : "dzd"},
                  {"opening", emptyBank ? 0.0 : opening},
                  {"opening_accounts", accounts},
                  {"closing", weeks.empty() ? opening : weeks.back()["balance"].get<double>()},
                  {"lowest", lowest},
                  {"first_negative_week", firstNegative},
                  {"overdue", {{"count", es ? 3 : 1}, {"inflows", cents(385 * k)}, {"outflows", es ? 120.0 : 0.0}}},
                  {"history", estimates ? Json{{"weeks", 8}, {"sales", weeklySales}, {"purchases", weeklyPurchases}} : Json(nullptr)},
                  {"weeks", weeks},
                  {"upcoming", upcoming}};
    return forecast;
}

// The lines field is how many statement lines lineOf can make for the account, as none are stored.
// The statement flag decides whether the account is sent with a last statement.
struct Account {
    std::string id, name, bank_name, iban, currency;
    int lines;
    bool statement;
};

// Each id must end in a digit of its own, because lineOf turns that last character into the
// starting point of the account's figures.
std::vector<Account> accountsOf(Db& db, const std::string& seller) {
    if (metaValue(db, "bank_empty:" + seller) == "1") return {};
    if (spanish(seller)) {
        return {{"bank_es_1", "Cuenta principal", "Banco Meridiano", "ES91 2100 0418 4502 0005 1332", "eur", 240, true},
                {"bank_es_2", "Cuenta de tarjetas", "", "ES7921000813610123456789", "eur", 60, false}};
    }
    return {{"bank_dz_1", "Compte courant", "Banque du Littoral", "", "dzd", 150, true}};
}

// The statement line `i` of an account, newest first: income on even lines,
// payments on odd ones, one in five still to reconcile, one in eleven ignored.
Json lineOf(const Account& account, int i) {
    static const char* kCounterparties[] = {"Hostal Las Flores", "Distribuciones Norte", "", "Club Deportivo Sur",
                                            "Mayorista Central", "Datáfono"};
    static const char* kDescriptions[] = {"Transferencia recibida", "Recibo domiciliado", "Comisión de mantenimiento",
                                          "Pago con tarjeta", "Transferencia emitida", "Abono de ventas con tarjeta"};
    // The line depends only on the account, the index and today's date, so the same request gives
    // the same lines all day and the unmatched count agrees with the list.
    const bool in = i % 2 == 0;
    // Steps of 600 keep the accounts apart: index 0 is 600 in the first and 1200 in the second,
    // and no account has more than 240 lines.
    const int seed = i + static_cast<int>(account.id.back() - '0') * 600;
    const double k = account.currency == "eur" ? 1.0 : 140.0;
    const double amount = cents((in ? 1 : -1) * (35.0 + (seed * 37) % 480 + (seed % 7) * 0.45) * k);
    const char* status = i % 11 == 0 ? "ignored" : i % 5 == 0 ? "unmatched" : "matched";
    char id[48];
    std::snprintf(id, sizeof id, "%s_l%04d", account.id.c_str(), i);
    // Whole division puts three lines on each day: 0 to 2 today, 3 to 5 yesterday. A higher index
    // is never a later date.
    const QDate date = QDate::currentDate().addDays(-(i / 3));
    // One line in nine has a null balance, so a client has to accept lines without one.
    return {{"id", id},
            {"account_id", account.id},
            {"booking_date", iso(date)},
            {"counterparty", kCounterparties[seed % 6]},
            {"description", std::string(kDescriptions[seed % 6]) + " " + std::to_string(seed)},
            {"status", status},
            {"amount", amount},
            {"currency_code", account.currency},
            {"balance", i % 9 == 4 ? Json(nullptr) : Json(cents(5200 * k - i * 3.1 * k))}};
}

// The two euro figures add up to 2150 and the dinar one is 2150 * 140 = 301000, the opening
// balance in forecastOf. Change them together.
double closingOf(const Account& account) {
    return account.currency == "eur" ? (account.id == "bank_es_1" ? 1640.25 : 509.75) : 301000.0;
}

// Makes every line and counts, so it follows the rule in lineOf by itself. For 240 lines there are
// 48 multiples of 5, less the 5 that are ignored, which gives 43.
int unmatchedOf(const Account& account) {
    int n = 0;
    for (int i = 0; i < account.lines; ++i) n += lineOf(account, i)["status"] == "unmatched" ? 1 : 0;
    return n;
}

// Ignores case but not accents: "DATÁFONO" finds "Datáfono", while "datafono" does not.
bool containsFolded(const std::string& text, const std::string& needle) {
    return QString::fromStdString(text).contains(QString::fromStdString(needle), Qt::CaseInsensitive);
}

}  // namespace

void addTreasuryRoutes(Router& router, App& app) {
    router.add("GET", "/vendor/tesoreria", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        // The forecast mixes bank balances, invoices to collect and purchases to pay, so the
        // caller needs view level in all three areas.
        requireLevel(app, caller, "banco", "view", kRefusal);
        requireLevel(app, caller, "facturas", "view", kRefusal);
        requireLevel(app, caller, "compras", "view", kRefusal);
        // Only the exact text "false" turns the estimates off; any other value, or none, leaves
        // them on.
        const bool estimates = req.queryValue("estimates").value_or("true") != "false";
        return Reply{200, Json{{"forecast", forecastOf(app.db(), caller.seller_id, estimates)}}, {}};
    });

    router.add("GET", "/vendor/bank-accounts", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "banco", "view", kRefusal);
        Json out = Json::array();
        for (const Account& a : accountsOf(app.db(), caller.seller_id)) {
            out.push_back({{"id", a.id},
                           {"name", a.name},
                           {"bank_name", a.bank_name},
                           {"iban", a.iban},
                           {"currency_code", a.currency},
                           {"unmatched", unmatchedOf(a)},
                           {"last_statement", a.statement ? Json{{"closing_balance", closingOf(a)}} : Json(nullptr)}});
        }
        return Reply{200, Json{{"bank_accounts", out}}, {}};
    });

    router.add("GET", "/vendor/bank-lines", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "banco", "view", kRefusal);
        const std::string account = req.queryValue("account_id").value_or("");
        const std::string direction = req.queryValue("direction").value_or("");
        const std::string status = req.queryValue("status").value_or("");
        const std::string q = req.queryValue("q").value_or("");
        // Text that is not a number reads as 0 and becomes 1 here, while 1000 becomes 200. A
        // negative offset becomes 0, so the page loop never starts before the first line.
        const long limit = std::clamp(std::atol(req.queryValue("limit").value_or("50").c_str()), 1L, 200L);
        const long offset = std::max(0L, std::atol(req.queryValue("offset").value_or("0").c_str()));
        std::vector<Json> matching;
        for (const Account& a : accountsOf(app.db(), caller.seller_id)) {
            // An empty filter lets everything through, here and in the tests below. An unknown
            // account id gives an empty list and not an error.
            if (!account.empty() && a.id != account) continue;
            for (int i = 0; i < a.lines; ++i) {
                Json line = lineOf(a, i);
                const double amount = line["amount"].get<double>();
                if (direction == "in" && amount < 0) continue;
                if (direction == "out" && amount >= 0) continue;
                if (!status.empty() && line["status"] != status) continue;
                // A line stays if the text is in any of the three fields. The amount is searched
                // as JSON writes it, so "194.7" finds -194.70 but "194,70" does not.
                if (!q.empty() && !containsFolded(line["counterparty"].get<std::string>(), q) &&
                    !containsFolded(line["description"].get<std::string>(), q) &&
                    !containsFolded(line["amount"].dump(), q))
                    continue;
                matching.push_back(std::move(line));
            }
        }
        // The lines arrive account by account and have to be merged by date, newest first. The
        // stable sort keeps lines of the same day in one fixed order, so pages do not repeat or
        // lose any between requests.
        std::stable_sort(matching.begin(), matching.end(), [](const Json& a, const Json& b) {
            return a["booking_date"].get<std::string>() > b["booking_date"].get<std::string>();
        });
        Json page = Json::array();
        // An offset past the end gives an empty page. The count sent with it is that of all
        // matching lines, so a client can tell how many pages there are.
        for (long i = offset; i < static_cast<long>(matching.size()) && i < offset + limit; ++i) page.push_back(matching[i]);
        return Reply{200, Json{{"bank_lines", page}, {"count", matching.size()}}, {}};
    });

    // Loopback only: {seller_id, balances: [..] or null, empty_bank: bool}.
    router.add("POST", "/__admin/treasury", [&app](const Request& req) {
        // Comes before anything else, so a call from elsewhere is refused without its body being
        // read.
        requireLoopback(req);
        const Json body = req.json();
        const std::string seller = body.value("seller_id", std::string("sel_es_madrid"));
        // A key missing from the body leaves that setting alone. Null stores an empty text, which
        // brings the computed weeks back, while a list replaces them until the next call.
        if (body.contains("balances")) {
            const Json& balances = body["balances"];
            // forecastOf reads each balance as a number and would fail on anything else at every
            // later request, so a bad list is refused here, before it is stored.
            if (!balances.is_null() && !(balances.is_array() && std::all_of(balances.begin(), balances.end(),
                                                                             [](const Json& b) { return b.is_number(); })))
                throw HttpError(400, "balances must be a list of numbers or null");
            setMeta(app.db(), "treasury_balances:" + seller, balances.is_null() ? std::string() : balances.dump());
        }
        // Sending false stores "0", which gives the store its accounts back.
        if (body.contains("empty_bank")) setMeta(app.db(), "bank_empty:" + seller, body.value("empty_bank", false) ? "1" : "0");
        return Reply{200, Json{{"ok", true}}, {}};
    });
}

}  // namespace demo
