// The store's books: journal entries (validated, drafts, a reversal, one a
// cent out of balance, one with a warning the till does not know), the chart
// of accounts with the store's own sub-accounts (one inactive, one bank
// account overdrawn so that its closing balance is negative), the trial
// balance and the ledger of an account worked out from the validated
// entries, validating drafts, and bringing the tills' completed sales in as
// draft entries. Kept as one JSON record per store, written on first use.

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "app.h"
#include "clock.h"
#include "money.h"
#include "levels.h"
#include "routes.h"
#include "storage.h"

namespace demo {

namespace {

// Makes one side of a movement: callers put the amount in debit or in credit and leave the other
// at 0. Amounts are in whole currency units, not cents. An empty partner is stored as null, so
// readers of partner_name must expect both null and text.
Json line(const std::string& account, const std::string& description, double debit, double credit,
          const std::string& partner = "") {
    return {{"account_code", account}, {"description", description},
            {"partner_name", partner.empty() ? Json(nullptr) : Json(partner)}, {"debit", debit}, {"credit", credit}};
}

// Adds the debit side only, in integer cents so that adding many doubles cannot drift. An entry
// that does not balance therefore shows its debit sum: debits of 10.01 and 2.10 against a credit
// of 12.10 give 12.11.
double totalOf(const Json& lines) {
    std::int64_t debit = 0;
    for (const Json& l : lines) debit += money::toCents(l["debit"].get<double>());
    return money::fromCents(debit);
}

// Builds a whole entry from the running number n. The id takes n in every case, but the number
// takes it only when the entry is already validated; a draft has a null number until the validar
// call gives it one. The lines come by value because they are changed here.
Json entry(int n, const std::string& date, const std::string& journal, const std::string& description,
           const std::string& source, bool draft, Json lines, const std::string& currency, Json warnings = Json::array()) {
    Json lineList = Json::array();
    int i = 0;
    for (Json& l : lines) {
        // Line ids join the entry's n and a position counted from 1, so the second line of entry 3
        // is ln_3_2. They stay unique as long as n is never used twice.
        l["id"] = "ln_" + std::to_string(n) + "_" + std::to_string(++i);
        lineList.push_back(l);
    }
    return {{"id", "as_" + std::to_string(n)}, {"number", draft ? Json(nullptr) : Json(n)}, {"date", date},
            {"journal", journal}, {"description", description}, {"source", source},
            {"status", draft ? "draft" : "validated"}, {"reversal_of", nullptr}, {"warnings", warnings},
            {"total", totalOf(lineList)}, {"currency_code", currency}, {"lines", lineList}};
}

// Makes the first books of a store, with dates counted back from today. Entries are added oldest
// first, so numbers and dates rise together. Amounts are written for the Spanish store and
// multiplied by k elsewhere: a purchase of 1000 becomes 100000 with k at 100.
Json seedBooks(const std::string& today, bool spain) {
    const std::string cur = spain ? "eur" : "dzd";
    const double k = spain ? 1 : 100;
    Json accounts = Json::array();
    const char* standard[][2] = {{"100", "Capital"},   {"129", "Resultado del ejercicio"}, {"400", "Proveedores"},
                                 {"430", "Clientes"},  {"472", "IVA soportado"},           {"477", "IVA repercutido"},
                                 {"570", "Caja"},      {"572", "Bancos"},                  {"600", "Compras de mercaderías"},
                                 {"629", "Otros servicios"}, {"700", "Ventas de mercaderías"}};
    for (const auto& a : standard) accounts.push_back({{"code", a[0]}, {"name", a[1]}, {"standard", true}, {"active", true}});
    // The store's own accounts extend the code of a standard one, 4300001 under 430, which is what
    // lets the prefix filters further down gather an account with its sub-accounts.
    accounts.push_back({{"code", "4300001"}, {"name", "Clientes de mostrador"}, {"standard", false}, {"active", true}});
    accounts.push_back({{"code", "5720001"}, {"name", spain ? "Banco Meseta, cuenta corriente" : "Banque du Sahel"},
                        {"standard", false}, {"active", true}});
    // Inactive, yet two seeded entries still use it, so it has to stay in the list for the balance
    // to find its name.
    accounts.push_back({{"code", "6290001"}, {"name", "Suscripciones antiguas"}, {"standard", false}, {"active", false}});

    Json entries = Json::array();
    int n = 0;
    // Raises n before each entry, so the first is as_1. Ids depend on the order of these calls: an
    // entry put in the middle renumbers all those after it.
    const auto add = [&](int daysAgo, const char* journal, const char* description, const char* source, bool draft,
                         Json lines, Json warnings = Json::array()) {
        entries.push_back(entry(++n, dayAdd(today, -daysAgo), journal, description, source, draft, std::move(lines), cur,
                                std::move(warnings)));
    };
    // 400 days back is always in an earlier calendar year, so a period that starts on 1 January of
    // this year has this entry in its opening balance and not in its movements.
    add(400, "OD", "Apertura", "year_open", false,
        Json::array({line("570", "Caja inicial", 500 * k, 0), line("100", "Capital", 0, 500 * k)}));
    // 1000 plus 21 % tax of 210 leaves 1210 owed on 400, the very amount that the payment ten days
    // later clears.
    add(40, "AC", "Factura de Distribuciones Norte", "purchase_invoice", false,
        Json::array({line("600", "Mercaderías", 1000 * k, 0, "Distribuciones Norte"),
                     line("472", "IVA 21 %", 210 * k, 0, "Distribuciones Norte"),
                     line("400", "Proveedor", 0, 1210 * k, "Distribuciones Norte")}));
    // Paid from the store's bank account before the money was there: it ends overdrawn.
    add(30, "BQ", "Pago a Distribuciones Norte", "purchase_payment", false,
        Json::array({line("400", "Proveedor", 1210 * k, 0, "Distribuciones Norte"),
                     line("5720001", "Transferencia", 0, 1210 * k)}));
    add(25, "VT", "Ventas de caja", "sale_invoice", false,
        Json::array({line("570", "Cobro en efectivo", 363 * k, 0), line("700", "Ventas", 0, 300 * k),
                     line("477", "IVA 21 %", 0, 63 * k)}));
    // With 1210 paid out and 300 paid in, 5720001 stands at -910. The charge and its reversal
    // below cancel out, so that is also its closing balance over the validated entries.
    add(20, "CA", "Ingreso de caja en el banco", "bank_line", false,
        Json::array({line("5720001", "Ingreso", 300 * k, 0), line("570", "Caja", 0, 300 * k)}));
    add(15, "OD", "Cuota anulada", "manual", false,
        Json::array({line("6290001", "Suscripción", 12.1 * k, 0), line("5720001", "Cargo", 0, 12.1 * k)}));
    // Built apart from the add helper because reversal_of must be set before the entry is stored.
    // It mirrors the charge just above, with debit and credit swapped.
    Json reversal = entry(++n, dayAdd(today, -14), "OD", "Anulación de la cuota", "reversal", false,
                          Json::array({line("5720001", "Devolución", 12.1 * k, 0), line("6290001", "Suscripción", 0, 12.1 * k)}),
                          cur);
    // The entry being reversed must be the one added immediately before: n is 7 here, so this
    // points to as_6.
    reversal["reversal_of"] = "as_" + std::to_string(n - 1);
    entries.push_back(reversal);
    add(10, "VT", "Factura F-2027-0007", "sale_invoice", true,
        Json::array({line("4300001", "Cliente", 121 * k, 0, "Talleres Ruiz"), line("700", "Ventas", 0, 100 * k),
                     line("477", "IVA 21 %", 0, 21 * k)}));
    // Each line looks right; the lines are a cent apart in total.
    add(5, "AC", "Gasto de mensajería", "purchase_invoice", true,
        Json::array({line("629", "Envíos", 10.01 * k, 0, "Mensajeros Rápidos"), line("472", "IVA 21 %", 2.10 * k, 0),
                     line("400", "Proveedor", 0, 12.10 * k, "Mensajeros Rápidos")}),
        Json::array({"unbalanced"}));
    add(2, "OD", "Propuesta automática", "payroll", true,
        Json::array({line("629", "Servicio", 50 * k, 0), line("5720001", "Cargo", 0, 50 * k)}),
        Json::array({"ai_proposed", "a_warning_still_unknown"}));
    // The ten seeded entries leave next at 11. That one counter serves both new ids and the
    // numbers of validated drafts. The brought list holds the ids of the sales already turned into
    // entries.
    return {{"chart", spain ? "Plan General Contable" : "Système Comptable Financier"}, {"accounts", accounts},
            {"entries", entries}, {"next", n + 1}, {"brought", Json::array()}};
}

// Reads the store's books, seeding and saving them when there are none, so even a view call may
// write. The seed's dates are fixed on that first use and do not move with later days. An id
// containing _es_ gets the Spanish books. The result is a parsed copy: changes last only if
// saveBooks is called.
Json readBooks(App& app, const Caller& caller) {
    const std::string key = "books:" + caller.seller_id;
    if (const auto stored = metaValue(app.db(), key)) return Json::parse(*stored);
    const std::string zone = app.storeRules(caller.seller_id).value("time_zone", "UTC");
    Json books = seedBooks(storeDay(zone, nowMs()), caller.seller_id.find("_es_") != std::string::npos);
    setMeta(app.db(), key, books.dump());
    return books;
}

// Replaces the store's entire record, so it must be given the full document from readBooks with
// the changes made in it, not a part of it.
void saveBooks(App& app, const Caller& caller, const Json& books) {
    setMeta(app.db(), "books:" + caller.seller_id, books.dump());
}

// Plain text comparison is enough because YYYY-MM-DD sorts as dates do. Both ends are included,
// and an empty end sets no limit.
bool within(const Json& e, const std::string& from, const std::string& to) {
    const std::string date = e.value("date", std::string());
    return (from.empty() || date >= from) && (to.empty() || date <= to);
}

// Searching backwards from position 0 can match only at the very start, so the rest of the text is
// not scanned. An empty prefix matches everything.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

// A missing bound becomes an empty string, which the callers read as no limit on that side. The
// format of the dates is not checked here.
std::pair<std::string, std::string> rangeOf(const Request& req) {
    return {req.queryValue("from").value_or(""), req.queryValue("to").value_or("")};
}

// Works on its own copy, so the caller's entry keeps its lines.
Json withoutLines(Json e) {
    e.erase("lines");
    return e;
}

}  // namespace

// Every handler captures app by reference, so app must outlive the router. Handlers for the
// store's staff find the caller and check the level before readBooks, which may write the seed.
void addAccountingRoutes(Router& router, App& app) {
    router.add("GET", "/vendor/contabilidad/asientos", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "contabilidad", "view");
        const Json books = readBooks(app, caller);
        const auto [from, to] = rangeOf(req);
        const std::string status = req.queryValue("status").value_or("");
        const std::string journal = req.queryValue("journal").value_or("");
        const std::string account = trimmed(req.queryValue("account").value_or(""));
        // atoll gives 0 for text that is not a number, so a bad offset starts at the first entry.
        // A bad limit is raised to 1; the default of 50 applies only when the parameter is
        // missing.
        const auto offset = std::max<std::int64_t>(0, std::atoll(req.queryValue("offset").value_or("0").c_str()));
        const auto limit = std::clamp<std::int64_t>(std::atoll(req.queryValue("limit").value_or("50").c_str()), 1, 500);
        std::vector<Json> matching;
        for (const Json& e : books["entries"]) {
            if (!within(e, from, to)) continue;
            if (!status.empty() && e["status"] != status) continue;
            if (!journal.empty() && e["journal"] != journal) continue;
            // One matching line is enough to keep the entry. The filter is a prefix: 572 also
            // finds entries on 5720001.
            if (!account.empty() && std::none_of(e["lines"].begin(), e["lines"].end(), [&](const Json& l) {
                    return startsWith(l["account_code"].get<std::string>(), account);
                }))
                continue;
            matching.push_back(e);
        }
        // The newest first.
        std::stable_sort(matching.begin(), matching.end(), [](const Json& a, const Json& b) { return a["date"] > b["date"]; });
        Json page = Json::array();
        // An offset past the end skips the loop and gives an empty page, not an error. Lines are
        // removed here, after filtering, because the account filter needs them.
        for (std::int64_t i = offset; i < static_cast<std::int64_t>(matching.size()) && i < offset + limit; ++i)
            page.push_back(withoutLines(matching[static_cast<std::size_t>(i)]));
        // The count is of all the matching entries, not of this page, so that a client can tell
        // how many pages there are.
        return Reply{200, Json{{"entries", page}, {"count", matching.size()}}, {}};
    });

    router.add("GET", "/vendor/contabilidad/asientos/{}", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "contabilidad", "view");
        const Json books = readBooks(app, caller);
        for (const Json& e : books["entries"])
            if (e["id"] == req.params[0]) return Reply{200, Json{{"entry", e}}, {}};
        // Only the caller's own books were searched, so the id of another store's entry gives this
        // answer too unless this store has the same id.
        throw HttpError(404, "Ese asiento no existe", "NOT_FOUND");
    });

    router.add("POST", "/vendor/contabilidad/validar", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "contabilidad", "edit");
        const Json body = req.json();
        if (!body.contains("ids") || !body["ids"].is_array()) throw HttpError(400, "ids must be a list");
        if (body["ids"].size() > 500) throw HttpError(400, "At most 500 entries at once");
        std::set<std::string> ids;
        // The set drops repeated ids, and elements that are not strings are passed over without an
        // error.
        for (const Json& id : body["ids"]) if (id.is_string()) ids.insert(id.get<std::string>());
        Json books = readBooks(app, caller);
        int next = books.value("next", 1), validated = 0;
        for (Json& e : books["entries"]) {
            // Unknown ids and entries already validated are skipped, so sending the same list
            // again answers 0 and changes no number.
            if (e["status"] != "draft" || !ids.count(e["id"].get<std::string>())) continue;
            e["status"] = "validated";
            // Numbers follow the order of the stored entries, not that of the ids sent. On fresh
            // books, validating as_9 and as_8 gives number 11 to as_8 and 12 to as_9, and leaves
            // next at 13. The ids stay as they were, so id and number differ from here on.
            e["number"] = next++;
            ++validated;
        }
        books["next"] = next;
        saveBooks(app, caller, books);
        return Reply{200, Json{{"validated", validated}}, {}};
    });

    // The tills' completed sales of the period become draft sales entries, once each.
    router.add("POST", "/vendor/contabilidad/proponer", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "contabilidad", "edit");
        const Json body = req.json();
        const std::string from = requireText(body, "from"), to = requireText(body, "to");
        const Json rules = app.storeRules(caller.seller_id);
        const std::string zone = rules.value("time_zone", "UTC");
        Json books = readBooks(app, caller);
        std::set<std::string> brought;
        for (const Json& id : books["brought"]) brought.insert(id.get<std::string>());
        int next = books.value("next", 1), created = 0, existing = 0;
        Json skipped = Json::array();
        // Sales are read oldest first so that the new entries get their ids in time order. The
        // period is not part of the query because the day of a sale depends on the store's time
        // zone.
        auto sales = app.db().prepare(
            "SELECT id, number, created_at, body FROM sales WHERE seller_id = ? AND status = 'completed' ORDER BY created_at");
        sales.bind(caller.seller_id);
        while (sales.step()) {
            // The day is the store's, not the UTC one: a sale at 23:30 UTC falls on the next day
            // in a zone an hour ahead. Both ends of the period are included.
            const std::string day = storeDay(zone, parseIso(sales.text(2)));
            if (day < from || day > to) continue;
            const std::string id = sales.text(0);
            // Checked after the period, so existing counts only the sales of this period that were
            // brought in before.
            if (brought.count(id)) {
                ++existing;
                continue;
            }
            const Json sale = Json::parse(sales.text(3));
            const std::string label = sales.isNull(1) ? id : sales.text(1);
            const std::int64_t total = money::toCents(sale.value("total", 0.0));
            // A sale of zero is reported but not added to brought, so it is reported again each
            // time its period is asked for.
            if (total == 0) {
                skipped.push_back({{"label", label}, {"reason", "empty"}, {"month", day.substr(0, 7)}});
                continue;
            }
            const std::int64_t tax = money::toCents(sale.value("tax_total", 0.0));
            // The net sale is the total less the tax, never a figure read apart, so the credits
            // always add up to the debit. A total of 121 with 21 of tax gives 121 on 570 against
            // 100 on 700 and 21 on 477.
            Json lines = Json::array({line("570", "Cobro " + label, money::fromCents(total), 0),
                                      line("700", "Venta " + label, 0, money::fromCents(total - tax)),
                                      line("477", "Impuesto " + label, 0, money::fromCents(tax))});
            // The draft has no number yet, but it uses up a value of next for its id.
            books["entries"].push_back(entry(next++, day, "VT", "Tique " + label, "sale_invoice", true, lines,
                                             rules.value("currency_code", "eur")));
            books["brought"].push_back(id);
            ++created;
        }
        books["next"] = next;
        // Saved once, after the loop: if a sale's body cannot be parsed, the exception leaves the
        // stored books as they were, with neither entries nor brought ids half added.
        saveBooks(app, caller, books);
        return Reply{200, Json{{"created", created}, {"existing", existing}, {"skipped", skipped}}, {}};
    });

    router.add("GET", "/vendor/contabilidad/balance", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "contabilidad", "view");
        const Json books = readBooks(app, caller);
        const auto [from, to] = rangeOf(req);
        // Sums are kept in cents. The opening is already a net figure, debit less credit, while
        // the movements of the period keep their two sides apart.
        struct Sums { std::int64_t opening = 0, debit = 0, credit = 0; };
        std::map<std::string, Sums> byAccount;
        for (const Json& e : books["entries"]) {
            if (e["status"] != "validated") continue;  // drafts are not in the balance until validated
            const std::string date = e["date"];
            if (!to.empty() && date > to) continue;
            for (const Json& l : e["lines"]) {
                // An account gets its zeroed row at its first line, so accounts without validated
                // lines up to the end date are not listed. The map sorts codes as text: 430,
                // 4300001, 472.
                Sums& s = byAccount[l["account_code"].get<std::string>()];
                const std::int64_t d = money::toCents(l["debit"].get<double>()), c = money::toCents(l["credit"].get<double>());
                // Lines before the period go to the opening. In the Spanish seed, with a period
                // starting 20 days back, 570 opens at 500 + 363 = 863, has a credit of 300 and
                // closes at 563. Without a start date every opening is 0.
                if (!from.empty() && date < from) s.opening += d - c;
                else { s.debit += d; s.credit += c; }
            }
        }
        std::map<std::string, std::string> names;
        for (const Json& a : books["accounts"]) names[a["code"]] = a["name"];
        Json rows = Json::array();
        std::int64_t debit = 0, credit = 0;
        for (const auto& [code, s] : byAccount) {
            // A code missing from the chart is shown as its own name. The closing is positive when
            // debits exceed credits, so an overdrawn bank account comes out negative.
            rows.push_back({{"code", code}, {"name", names.count(code) ? names[code] : code},
                            {"opening", money::fromCents(s.opening)}, {"debit", money::fromCents(s.debit)},
                            {"credit", money::fromCents(s.credit)}, {"closing", money::fromCents(s.opening + s.debit - s.credit)}});
            // The totals cover the movements of the period only; openings are left out.
            debit += s.debit;
            credit += s.credit;
        }
        return Reply{200, Json{{"rows", rows}, {"totals", {{"debit", money::fromCents(debit)}, {"credit", money::fromCents(credit)}}}}, {}};
    });

    router.add("GET", "/vendor/contabilidad/mayor", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "contabilidad", "view");
        const std::string account = trimmed(req.queryValue("account").value_or(""));
        // The cast to unsigned char matters: isdigit is undefined for negative char values, which
        // bytes of accented text can be.
        if (account.empty() || account.size() > 12 || !std::all_of(account.begin(), account.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
            throw HttpError(400, "account is 1 to 12 digits");
        const auto [from, to] = rangeOf(req);
        Json books = readBooks(app, caller);
        // Entries are stored in the order they were added, and sales brought in later may have
        // earlier dates, so a copy is sorted for the running balance. The stable sort keeps the
        // stored order within a day.
        std::vector<Json> entries(books["entries"].begin(), books["entries"].end());
        std::stable_sort(entries.begin(), entries.end(), [](const Json& a, const Json& b) { return a["date"] < b["date"]; });
        std::int64_t opening = 0, balance = 0;
        Json movements = Json::array();
        for (const Json& e : entries) {
            if (e["status"] != "validated") continue;
            const std::string date = e["date"];
            if (!to.empty() && date > to) continue;
            for (const Json& l : e["lines"]) {
                const std::string code = l["account_code"];
                // Sub-accounts are included and share one running balance: asking for 572 mixes
                // the lines of 572 and 5720001.
                if (!startsWith(code, account)) continue;
                const std::int64_t d = money::toCents(l["debit"].get<double>()), c = money::toCents(l["credit"].get<double>());
                // Relies on the date order: all earlier lines come before the first movement, so
                // setting the balance to the opening never overwrites a movement already counted.
                if (!from.empty() && date < from) {
                    opening += d - c;
                    balance = opening;
                    continue;
                }
                // For 5720001 in the Spanish seed, from 20 days back, the opening is -1210 and the
                // balance runs -910, -922.10 and -910 again.
                balance += d - c;
                movements.push_back({{"entry_id", e["id"]}, {"date", date}, {"entry_number", e["number"]},
                                     {"journal", e["journal"]}, {"description", l["description"]},
                                     {"partner_name", l["partner_name"]}, {"account_code", code}, {"debit", l["debit"]},
                                     {"credit", l["credit"]}, {"balance", money::fromCents(balance)}});
            }
        }
        // The closing is the last running balance, so it equals the opening when the period has no
        // movements.
        return Reply{200, Json{{"opening", money::fromCents(opening)}, {"closing", money::fromCents(balance)}, {"movements", movements}}, {}};
    });

    // Loopback only: {seller_id, count} adds that many validated cash sales
    // of the day (570 against 700), for a long journal and a long ledger.
    router.add("POST", "/__admin/add-entries", [&app](const Request& req) {
        requireLoopback(req);
        const Json body = req.json();
        // A caller made by hand with only the store's id, which is all that readBooks and
        // saveBooks use.
        Caller owner;
        owner.seller_id = body.value("seller_id", std::string("sel_es_madrid"));
        const Json countValue = body.value("count", Json(0));
        // The type is tested first so that get is not called on text or null. A missing count has
        // become 0 and is refused here, as is a fraction such as 1.5.
        if (!countValue.is_number_integer() || countValue.get<std::int64_t>() < 1 || countValue.get<std::int64_t>() > 20000)
            throw HttpError(400, "count is 1 to 20000");
        const int count = countValue.get<int>();
        const Json rules = app.storeRules(owner.seller_id);
        const std::string today = storeDay(rules.value("time_zone", "UTC"), nowMs());
        Json books = readBooks(app, owner);
        int next = books.value("next", 1);
        for (int i = 0; i < count; ++i) {
            // Amounts repeat every 97 entries, from 1.00 and 1.37 up to 36.52, so that
            // neighbouring rows differ.
            const double amount = 1 + (i % 97) * 0.37;
            // Validated from the start, so id and number share the same value and the entries
            // count in the balance and the ledger at once.
            books["entries"].push_back(entry(next, today, "VT", "Venta de mostrador " + std::to_string(i + 1),
                                             "sale_invoice", false,
                                             Json::array({line("570", "Cobro", amount, 0), line("700", "Venta", 0, amount)}),
                                             rules.value("currency_code", "eur")));
            ++next;
        }
        books["next"] = next;
        saveBooks(app, owner, books);
        return Reply{200, Json{{"added", count}}, {}};
    });

    // Inactive accounts are sent too, with their active flag, so the client has to tell them
    // apart.
    router.add("GET", "/vendor/contabilidad/cuentas", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "contabilidad", "view");
        const Json books = readBooks(app, caller);
        return Reply{200, Json{{"chart", books["chart"]}, {"accounts", books["accounts"]}}, {}};
    });
}

}  // namespace demo
