/*
 * Makes each store's sales documents from a running number, numbers the issued ones, links credit
 * notes to invoices and stores the results as JSON rows. writeDocumentsSeed keeps a store's
 * documents in memory, newest first, until numbering and linking are done, because each row is
 * written once, as finished JSON. The number counters live in the meta table, which must exist
 * beforehand and also serves later calls of nextDocumentNumber. Dates are counted from the current
 * UTC day, so they shift with the day of seeding.
 */
#include "documents_data.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "db.h"
#include "money.h"
#include "seed.h"

namespace demo {

namespace {

// A negative count gives a day ahead, as the due dates need.
std::string dayBefore(int days) {
    const auto when = std::chrono::system_clock::now() - std::chrono::hours(24 * days);
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &tm);
    return buffer;
}

const char* prefixOf(const std::string& kind) {
    if (kind == "simplified") return "T";
    if (kind == "credit_note") return "R";
    if (kind == "quote") return "P";
    return "F";
}

struct Product {
    const char* name;
    double price;
    double tax;
};

// A document with one to four lines and its totals worked out in cents.
Json makeDocument(const SeedStore& store, int n, const std::string& kind, const std::string& status,
                  const std::string& day) {
    const bool spain = store.key == "es";
    const std::vector<Product> products =
        spain ? std::vector<Product>{{"Aceite de oliva virgen extra 1 l", 9.95, 4}, {"Queso manchego curado", 14.5, 4},
                                     {"Vino tinto crianza", 7.8, 21}, {"Café molido 250 g", 3.6, 10},
                                     {"Servicio de catering", 120, 21}}
              : std::vector<Product>{{"Huile d'olive 1 l", 1200, 19}, {"Semoule fine 5 kg", 950, 9},
                                     {"Café moulu 250 g", 480, 19}, {"Dattes Deglet Nour 1 kg", 1500, 9}};
    // Adding 1000 and dropping the first digit pads to three places: 7 becomes 1007, then "007".
    // This holds up to n = 999; 1001 would give "001" again, and the id is the primary key.
    const std::string id = (spain ? "doc_es_" : "doc_dz_") + std::to_string(1000 + n).substr(1);
    Json lines = Json::array();
    std::int64_t subtotal = 0, tax = 0;
    for (int k = 0; k < 1 + n % 4; ++k) {
        // At most four consecutive products are taken and both lists have at least four, so none
        // repeats within a document.
        const Product& p = products[static_cast<size_t>(n + k) % products.size()];
        const int quantity = 1 + (n + k) % 3;
        const double discount = (n + k) % 5 == 0 ? 10 : 0;
        // Each amount and each line's tax becomes whole cents before it is added, so the totals
        // are exact integer sums. For n = 1 in the Spanish store the first line is two of product
        // 1 at 14.50 without discount: 2900 cents, and 116 of tax at 4 %.
        const std::int64_t amount = money::toCents(p.price * quantity * (100 - discount) / 100);
        subtotal += amount;
        tax += money::roundToWhole(static_cast<double>(amount) * p.tax / 100);
        lines.push_back({{"id", id + "_l" + std::to_string(k + 1)}, {"description", p.name}, {"quantity", quantity},
                         {"unit_price", p.price}, {"amount", money::fromCents(amount)}, {"tax_rate", p.tax},
                         {"discount_percent", discount}});
    }
    const std::int64_t stamp = !spain && kind != "quote" && n % 3 == 0 ? 100 : 0;
    const std::int64_t surcharge = spain && n % 13 == 0 ? money::roundToWhole(static_cast<double>(subtotal) * 0.052) : 0;
    std::int64_t total = subtotal + tax + surcharge + stamp;
    // Only the total, and an amount_due taken from it, changes sign; a credit note's lines,
    // subtotal and taxes stay positive.
    if (kind == "credit_note") total = -total;
    const std::vector<Json> customers =
        spain ? std::vector<Json>{{{"name", "Marta López Sáez"}, {"tax_id", "12345678Z"}, {"email", "marta@correo.demo.quelvo.test"}},
                                  {{"name", "Bar El Rincón S.L."}, {"tax_id", "B86000099"}, {"email", nullptr}},
                                  {{"name", "Talleres Vallecas"}, {"tax_id", "B86000123"}, {"email", "taller@correo.demo.quelvo.test"}}}
              : std::vector<Json>{{{"name", "SARL Atlas Négoce"}, {"tax_id", "000216009999999"}, {"email", "atlas@correo.demo.quelvo.test"}},
                                  {{"name", "Rachid Ouali"}, {"tax_id", nullptr}, {"email", nullptr}}};
    const Json customer = kind == "simplified" && n % 2 == 0 ? Json(nullptr) : customers[static_cast<size_t>(n / 2) % customers.size()];
    const char* sources[] = {"pos", "order", "quote", "panel"};
    // A draft has no issue_date but keeps its day in created_at. number and replaced_invoice_id
    // start as null for writeDocumentsSeed to fill in. Due dates fall 11 to 30 days from today: n
    // = 19 gives dayBefore(-11).
    return {{"id", id},
            {"kind", kind},
            {"status", status},
            {"number", nullptr},
            {"issue_date", status == "issued" ? Json(day) : Json(nullptr)},
            {"created_at", day + "T09:30:00Z"},
            {"due_date", n % 3 == 0 ? Json(nullptr) : Json(dayBefore(-30 + (n % 20)))},
            {"customer", customer},
            {"currency_code", spain ? "eur" : "dzd"},
            {"total", money::fromCents(total)},
            {"amount_due", status == "issued" && n % 4 == 1 ? Json(money::fromCents(total)) : Json(0)},
            {"replaced_invoice_id", nullptr},
            {"source", kind == "simplified" ? "pos" : kind == "quote" ? "panel" : sources[n % 4]},
            {"lines", lines},
            {"subtotal", money::fromCents(subtotal)},
            {"tax_total", money::fromCents(tax)},
            {"surcharge_total", money::fromCents(surcharge)},
            {"stamp_duty", money::fromCents(stamp)},
            {"notes", n % 7 == 0 ? "Entregar por la mañana." : ""}};
}

void insert(Db& db, const std::string& sellerId, const Json& doc) {
    auto stmt = db.prepare("INSERT INTO bo_documents(id, seller_id, json) VALUES(?,?,?)");
    stmt.bind(doc["id"].get<std::string>()).bind(sellerId).bind(doc.dump()).run();
}

}  // namespace

int seededDocumentCount(const std::string& storeKey) {
    return storeKey == "es" ? 340 : 48;
}

std::string documentToday() {
    return dayBefore(0);
}

std::string nextDocumentNumber(Db& db, const std::string& sellerId, const std::string& kind, const std::string& year) {
    // Store, kind and year each have their own counter: the first call finds no row and takes 1,
    // later ones add 1. The number is used up here, whether or not a document is then saved with
    // it.
    const std::string key = "docseq:" + sellerId + ":" + kind + ":" + year;
    auto read = db.prepare("SELECT value FROM meta WHERE key = ?");
    read.bind(key);
    const int next = read.step() ? std::stoi(read.text(0)) + 1 : 1;
    // Ends the read before the same table is written.
    read.reset();
    auto write = db.prepare("INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)");
    write.bind(key).bind(std::to_string(next)).run();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%s-%04d", prefixOf(kind), year.c_str(), next);
    return buffer;
}

void createDocumentsSchema(Db& db) {
    db.exec(R"SQL(
CREATE TABLE IF NOT EXISTS bo_documents(id TEXT PRIMARY KEY, seller_id TEXT NOT NULL, json TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS bo_documents_store ON bo_documents(seller_id);
)SQL");
}

void dropDocumentsSchema(Db& db) {
    // The docseq counters in meta stay as they are, so numbering starts again at 1 only if those
    // are cleared too.
    db.exec("DROP TABLE IF EXISTS bo_documents;");
}

void writeDocumentsSeed(Db& db, const SeedPlan& plan) {
    const char* kinds[] = {"invoice", "simplified", "simplified", "invoice", "quote", "credit_note"};
    for (const SeedStore& store : plan.stores) {
        std::vector<Json> docs;
        for (int n = 1; n <= seededDocumentCount(store.key); ++n) {
            const std::string kind = kinds[n % 6];
            // Such an n leaves remainder 1 when divided by 3, which picks a simplified document or
            // a quote from kinds; invoices and credit notes are therefore all issued.
            const std::string status = n % 9 == 4 ? "draft" : "issued";
            // Two days apart: n = 1 is yesterday and n = 340 is 679 days ago, so the list runs
            // from newest to oldest.
            docs.push_back(makeDocument(store, n, kind, status, dayBefore(n * 2 - 1)));
        }
        // Numbers in date order, oldest first, per series.
        for (auto it = docs.rbegin(); it != docs.rend(); ++it) {
            Json& doc = *it;
            if (doc["status"] != "issued") continue;
            const std::string day = doc["issue_date"].get<std::string>();
            // The year comes from the document's own issue date, so each series starts again at 1
            // when the year changes. Drafts were passed over and use no number.
            doc["number"] = nextDocumentNumber(db, store.id, doc["kind"].get<std::string>(), day.substr(0, 4));
        }
        // Each issued credit note replaces the issued invoice before it.
        for (size_t i = 0; i + 1 < docs.size(); ++i) {
            if (docs[i]["kind"] != "credit_note" || docs[i]["status"] != "issued") continue;
            // A higher index is an older document, so the first match is the nearest earlier
            // invoice: credit note 5 points to invoice 6.
            for (size_t j = i + 1; j < docs.size(); ++j) {
                if (docs[j]["kind"] == "invoice" && docs[j]["status"] == "issued") {
                    docs[i]["replaced_invoice_id"] = docs[j]["id"];
                    break;
                }
            }
        }
        for (const Json& doc : docs) insert(db, store.id, doc);
    }
}

}  // namespace demo
