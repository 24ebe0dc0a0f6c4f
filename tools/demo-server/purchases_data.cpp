/*
 * Makes a store's demonstration purchase book: its suppliers, then invoices, planned payments,
 * orders, delivery notes and returns dated backwards from today. There is no randomness; the
 * choices come from counters and their remainders, so the same store and day give the same data.
 * makeDocument works out a neutral document with consistent totals, and seedPurchases then
 * overwrites its status, numbers and payment fields. Lateness isn't settled at that point:
 * purchaseWithOverdue sets it for a given day on the copy it receives.
 */
#include "purchases_data.h"

#include <cstdio>
#include <vector>

#include "clock.h"
#include "money.h"

namespace demo {

namespace {

struct Supplier {
    const char* name;
    const char* trade;
    const char* tax;
    const char* city;
    const char* category;
    double withholding;  // percent kept back on its invoices (professionals, rent)
};

// Position matters: it gives each supplier its id, and seedPurchases picks suppliers by index,
// with the planned payments on 0 and 1. Inserting or reordering entries changes which supplier a
// document belongs to.
const std::vector<Supplier>& spanishSuppliers() {
    static const std::vector<Supplier> kList = {
        {"Distribuciones Norte S.L.", "Distribuciones Norte", "B48000011", "Bilbao", "goods", 0},
        {"Mayorista Central S.A.", "Mayorista Central", "A28000022", "Madrid", "goods", 0},
        {"Frutas Hermanos Gil S.L.", "Frutas Gil", "B28000033", "Getafe", "goods", 0},
        {"Lácteos La Vega S.Coop.", "", "F45000044", "Talavera de la Reina", "goods", 0},
        {"Gestoría Martín Asesores S.L.", "Gestoría Martín", "B28000055", "Madrid", "professional", 15},
        {"Inmuebles Centro S.L.", "", "B28000066", "Madrid", "rent", 19},
        {"Eléctrica del Manzanares S.A.", "", "A28000077", "Madrid", "utilities", 0},
        {"Transportes Rápidos Sur S.L.", "Rápidos Sur", "B41000088", "Sevilla", "transport", 0},
        {"Mutua Castellana de Seguros", "", "V47000099", "Valladolid", "insurance", 0},
        {"Reparaciones Frío Industrial S.L.", "Frío Industrial", "B28000100", "Leganés", "repairs", 0},
        {"Gráficas Sol S.L.", "", "B46000111", "Valencia", "advertising", 0},
        {"Banco de la Meseta", "", "A09000122", "Burgos", "banking", 0},
    };
    return kList;
}

const std::vector<Supplier>& algerianSuppliers() {
    static const std::vector<Supplier> kList = {
        {"Sarl Tassili Distribution", "Tassili", "000116001234567", "Alger", "goods", 0},
        {"Eurl Atlas Négoce", "Atlas", "000216002345678", "Blida", "goods", 0},
        {"Laiterie El Bahdja", "", "000316003456789", "Alger", "goods", 0},
        {"Cabinet Benyoucef Conseil", "", "000416004567890", "Alger", "professional", 0},
        {"Sonelgaz Distribution Centre", "", "000516005678901", "Alger", "utilities", 0},
        {"Transports Ouled Fayet", "", "000616006789012", "Ouled Fayet", "transport", 0},
        {"Immobilière Bab Ezzouar", "", "000716007890123", "Bab Ezzouar", "rent", 0},
        {"Imprimerie Casbah", "", "000816008901234", "Alger", "advertising", 0},
    };
    return kList;
}

// More suppliers for the Spanish store's book, so that it runs over one page.
std::vector<Json> madeUpSuppliers() {
    const char* firsts[] = {"Conservas", "Panadería", "Bodegas", "Embutidos", "Aceites", "Quesos", "Cafés", "Droguería"};
    const char* seconds[] = {"del Tajo", "La Sierra", "San Isidro", "El Olivar", "Los Arcos", "Santa Ana", "La Huerta"};
    const char* cities[] = {"Toledo", "Segovia", "Ávila", "Cuenca", "Guadalajara", "Alcalá de Henares", "Aranjuez"};
    std::vector<Json> out;
    int n = 0;
    for (const char* first : firsts) {
        for (const char* second : seconds) {
            ++n;
            char tax[16];
            std::snprintf(tax, sizeof tax, "B%08d", 45100000 + n * 37);
            // The gaps follow different divisors, so records lack different fields: n = 8 has a
            // phone but no email, n = 9 an email but no phone, and n = 12 neither.
            const bool withPhone = n % 3 != 0;
            const bool withEmail = n % 4 != 0;
            // Adding 100 and dropping the first digit pads to two: n = 7 gives "107" and then
            // sup_es_x07. The x keeps these ids apart from the named suppliers' sup_es_07.
            out.push_back({{"id", "sup_es_x" + std::to_string(100 + n).substr(1)},
                           {"name", std::string(first) + " " + second + " S.L."},
                           {"trade_name", n % 5 == 0 ? Json(std::string(first) + " " + second) : Json(nullptr)},
                           {"tax_id", n % 11 == 0 ? Json(nullptr) : Json(tax)},
                           {"address_line", n % 6 == 0 ? Json(nullptr) : Json("Calle Mayor " + std::to_string(n))},
                           {"postal_code", n % 6 == 0 ? Json(nullptr) : Json(std::to_string(45000 + n))},
                           {"city", n % 9 == 0 ? Json(nullptr) : Json(cities[n % 7])},
                           {"phone", withPhone ? Json("+34 925 " + std::to_string(100000 + n * 13)) : Json(nullptr)},
                           {"email", withEmail ? Json("pedidos" + std::to_string(n) + "@proveedor.demo.quelvo.test") : Json(nullptr)},
                           {"payment_terms_days", n % 4 == 0 ? Json(nullptr) : Json(30 * (1 + n % 3))},
                           {"iban", n % 2 == 0 ? Json("ES91 2100 0418 45 02000" + std::to_string(10000 + n)) : Json(nullptr)},
                           {"notes", n % 7 == 0 ? Json("Entrega los martes") : Json(nullptr)}});
            // The lists could make 8 × 7 = 56 names; stopping at 52 leaves the last four out, and
            // with the twelve named suppliers the Spanish book holds 64.
            if (out.size() == 52) return out;
        }
    }
    return out;
}

Json supplierRecord(const Supplier& s, const std::string& id, bool spain, int n) {
    // n counts from zero, unlike the number in id. Its remainders leave gaps: n = 2 has no email
    // but 30 days to pay, n = 3 has an email but no terms.
    return {{"id", id},
            {"name", s.name},
            {"trade_name", *s.trade ? Json(s.trade) : Json(nullptr)},
            {"tax_id", s.tax},
            {"address_line", spain ? "Polígono Industrial, nave " + std::to_string(n + 3) : "Zone d'activité, lot " + std::to_string(n + 3)},
            {"postal_code", spain ? std::to_string(28900 + n) : std::to_string(16000 + n)},
            {"city", s.city},
            {"phone", spain ? "+34 91 555 0" + std::to_string(100 + n) : "+213 21 55 0" + std::to_string(100 + n)},
            {"email", n % 3 == 2 ? Json(nullptr) : Json("facturas" + std::to_string(n) + "@proveedor.demo.quelvo.test")},
            {"payment_terms_days", n % 4 == 3 ? Json(nullptr) : Json(n % 2 == 0 ? 30 : 60)},
            {"iban", spain ? Json("ES76 2077 0024 00 31027" + std::to_string(10000 + n)) : Json(nullptr)},
            {"notes", n == 0 ? Json("Pedido mínimo 150 €; reparto lunes y jueves.") : Json(nullptr)}};
}

struct Article {
    const char* description;
    const char* sku;
    double price;
    double tax;
};

// The lists are static, so the returned reference stays valid after the call. Goods are tested
// first for both countries; after that every Algerian category shares one service list, and only
// Spain has untaxed insurance and banking articles.
const std::vector<Article>& articlesOf(bool spain, const std::string& category) {
    static const std::vector<Article> kGoodsEs = {{"Aceite de oliva virgen extra 1 l (caja 12)", "ACE-1L", 62.4, 4},
                                                  {"Leche entera 1 l (pack 6)", "LEC-6", 5.1, 4},
                                                  {"Café molido 250 g (caja 20)", "CAF-250", 48, 10},
                                                  {"Vino tinto crianza (caja 6)", "VIN-CR6", 33, 21},
                                                  {"Detergente 3 l", "DET-3L", 7.9, 21}};
    static const std::vector<Article> kGoodsDz = {{"Huile d'olive 1 l (carton 12)", "HUI-1L", 14400, 19},
                                                  {"Semoule fine 5 kg", "SEM-5", 950, 9},
                                                  {"Lait UHT 1 l (pack 6)", "LAI-6", 660, 9},
                                                  {"Café moulu 250 g (carton 20)", "CAF-250", 9600, 19}};
    static const std::vector<Article> kServiceEs = {{"Servicio del mes", "", 120, 21}, {"Cuota", "", 85, 21}};
    static const std::vector<Article> kServiceDz = {{"Prestation du mois", "", 18000, 19}, {"Abonnement", "", 9500, 19}};
    static const std::vector<Article> kExemptEs = {{"Prima del seguro", "", 240, 0}, {"Comisión de mantenimiento", "", 12, 0}};
    if (category == "goods") return spain ? kGoodsEs : kGoodsDz;
    if (!spain) return kServiceDz;
    return category == "insurance" || category == "banking" ? kExemptEs : kServiceEs;
}

// One document with its lines and totals worked out in cents.
Json makeDocument(bool spain, int n, const std::string& kind, const Json& supplier, const Supplier& info,
                  const std::string& created) {
    const std::string currency = spain ? "eur" : "dzd";
    // Only an invoice takes the supplier's own category. The other kinds list goods, yet their
    // category field is null.
    const std::string category = kind == "invoice" ? info.category : "goods";
    const std::vector<Article>& articles = articlesOf(spain, category);
    Json lines = Json::array();
    std::int64_t subtotal = 0, tax = 0;
    const int count = category == "goods" ? 1 + n % 4 : 1;
    for (int k = 0; k < count; ++k) {
        // Lines take neighbouring articles, wrapping at the end. With at most four lines and no
        // goods list shorter than four, a document never repeats an article.
        const Article& a = articles[static_cast<size_t>(n + k) % articles.size()];
        const int quantity = category == "goods" ? 1 + (n + k) % 5 : 1;
        const double discount = category == "goods" && (n + k) % 4 == 0 ? 5 : 0;
        // Each amount is rounded to cents before it's added, so the subtotal equals the sum of the
        // lines shown. For n = 8 in Spain the first line is article 3, 4 × 33 less 5 % = 125.40,
        // or 12540 cents.
        const std::int64_t amount = money::toCents(a.price * quantity * (100 - discount) / 100);
        subtotal += amount;
        tax += money::roundToWhole(static_cast<double>(amount) * a.tax / 100);
        lines.push_back({{"id", "pl_" + std::to_string(n) + "_" + std::to_string(k + 1)}, {"description", a.description},
                         {"sku", *a.sku ? Json(a.sku) : Json(nullptr)}, {"tax_rate", a.tax}, {"discount_percent", discount},
                         {"quantity", quantity}, {"unit_price", a.price}, {"amount", money::fromCents(amount)}});
    }
    const double withholdingPct = kind == "invoice" ? info.withholding : 0;
    const std::int64_t withholding = money::roundToWhole(static_cast<double>(subtotal) * withholdingPct / 100);
    // Paid in cash, an Algerian supplier invoice carries the stamp duty.
    const std::int64_t stamp = !spain && kind == "invoice" && n % 4 == 1 ? money::stampDutyCents(subtotal + tax) : 0;
    // Withholding is taken from the untaxed subtotal and lowers what is paid. Spanish document 5
    // is an 85.00 professional fee: 17.85 tax is added and 15 %, 12.75, kept back, so the total is
    // 90.10.
    const std::int64_t total = subtotal + tax + stamp - withholding;
    const std::string prefix = spain ? "pur_es_" : "pur_dz_";
    // seedPurchases fills many of the null fields afterwards. The id keeps three digits, n = 7
    // giving 007, which stays unique up to 999; the Spanish seed reaches 116.
    return {{"id", prefix + std::to_string(1000 + n).substr(1)},
            {"kind", kind},
            {"number", nullptr},
            {"register_number", nullptr},
            {"issue_date", created},
            {"created_at", created + "T10:15:00Z"},
            {"due_date", nullptr},
            {"supplier", {{"id", supplier["id"]}, {"name", supplier["name"]}, {"tax_id", supplier["tax_id"]}}},
            {"category", kind == "invoice" ? Json(category) : Json(nullptr)},
            {"status", "registered"},
            {"approval_status", nullptr},
            {"payment_status", kind == "invoice" ? Json("pending") : Json(nullptr)},
            {"overdue", false},
            {"paid_at", nullptr},
            {"payment_method", nullptr},
            {"stock_status", nullptr},
            {"currency_code", currency},
            {"subtotal", money::fromCents(subtotal)},
            {"tax_total", money::fromCents(tax)},
            {"stamp_duty", money::fromCents(stamp)},
            {"withholding_percent", withholdingPct},
            {"withholding_amount", money::fromCents(withholding)},
            {"total", money::fromCents(total)},
            {"amount_due", money::fromCents(total)},
            {"notes", nullptr},
            {"lines", lines}};
}

std::string padded(int n, int width) {
    std::string text = std::to_string(n);
    while (static_cast<int>(text.size()) < width) text = "0" + text;
    return text;
}

}  // namespace

Json purchaseWithOverdue(Json doc, const std::string& today) {
    // The kind is tested first for a reason: payment_status is null on the other kinds, and
    // value() would throw when turning a null into text.
    const bool unpaid = doc.value("kind", "") == "invoice" && doc.value("status", "") == "registered" &&
                        doc.value("payment_status", "") != "paid";
    const std::string due = doc["due_date"].is_string() ? doc["due_date"].get<std::string>() : std::string();
    // Dates are compared as text, which works for dates written year first with fixed widths. A
    // document due today isn't overdue yet; it becomes so the next day.
    doc["overdue"] = unpaid && !due.empty() && due < today;
    return doc;
}

Json purchaseEntry(Json doc, const std::string& today) {
    doc.erase("lines");
    doc.erase("notes");
    return purchaseWithOverdue(std::move(doc), today);
}

Json seedPurchases(const std::string& sellerId, const std::string& today) {
    // Any seller id without "_es_" gets the Algerian book, with its own suppliers, currency and
    // tax rates.
    const bool spain = sellerId.find("_es_") != std::string::npos;
    const std::vector<Supplier>& named = spain ? spanishSuppliers() : algerianSuppliers();
    Json suppliers = Json::array();
    for (size_t i = 0; i < named.size(); ++i)
        suppliers.push_back(supplierRecord(named[i], (spain ? "sup_es_" : "sup_dz_") + padded(static_cast<int>(i + 1), 2), spain,
                                           static_cast<int>(i)));
    // Appended after the named ones so that suppliers[i] and named[i] stay the same supplier,
    // which add relies on. These extra entries get no documents, since its index wraps at
    // named.size().
    if (spain)
        for (Json& s : madeUpSuppliers()) suppliers.push_back(std::move(s));

    Json documents = Json::array();
    int n = 0, registered = 0;
    // The returned reference points into the documents array and may dangle once another document
    // is added, so finish with one before adding the next. n numbers every document; registered
    // advances only for registered ones, so drafts leave no gap in the register.
    auto add = [&](const std::string& kind, size_t supplier, int daysAgo, const std::string& status) -> Json& {
        ++n;
        const Supplier& info = named[supplier % named.size()];
        Json doc = makeDocument(spain, n, kind, suppliers[supplier % named.size()], info, dayAdd(today, -daysAgo));
        doc["status"] = status;
        if (status == "registered") {
            const std::string day = doc["issue_date"].get<std::string>();
            doc["register_number"] = (spain ? "RC" : "ENR") + day.substr(0, 4) + "-" + padded(++registered, 4);
        }
        documents.push_back(std::move(doc));
        return documents.back();
    };

    // Supplier invoices and expenses, one every few days over fourteen months.
    const int invoices = spain ? 84 : 30;
    for (int i = 0; i < invoices; ++i) {
        const int daysAgo = 2 + i * 5;
        const bool draft = i % 9 == 4;
        // Steps of 7 share no factor with 12 or 8, the two list sizes, so every supplier gets an
        // invoice before one gets a second.
        Json& doc = add("invoice", static_cast<size_t>(i * 7 % named.size()), daysAgo, draft ? "draft" : "registered");
        const std::string day = doc["issue_date"].get<std::string>();
        if (i % 5 != 3) doc["number"] = (spain ? "FP-" : "FA-") + day.substr(0, 4) + "/" + padded(100 + i, 4);
        doc["due_date"] = dayAdd(day, 30);
        if (draft) {
            doc["approval_status"] = i % 27 == 4 ? "pending" : i % 27 == 13 ? "rejected" : i % 27 == 22 ? "pending" : "approved";
            doc["payment_status"] = "pending";
            // Drafts leave here unpaid and with no stock status or notes.
            continue;
        }
        // Older invoices are paid, except a few still owed (one over a year
        // old); the recent ones are waiting.
        const bool owed = daysAgo <= 35 || i % 13 == 6 || (spain && i == 80) || (!spain && i == 29);
        // Up to 35 days covers i = 0 to 6. Spanish invoice 80 is 402 days old and has to be named,
        // as 80 % 13 = 2 would otherwise have it paid.
        if (!owed) {
            doc["payment_status"] = "paid";
            // A paid invoice is at least 37 days old and is paid 20 to 28 days after issue, so the
            // payment falls in the past and before the 30-day due date.
            doc["paid_at"] = dayAdd(day, 20 + i % 9);
            const char* methods[] = {"transfer", "card", "cash", "cheque", "cash_on_delivery", "other"};
            doc["payment_method"] = methods[i % 6];
            doc["amount_due"] = 0;
        }
        if (doc["category"] == "goods") doc["stock_status"] = i % 4 == 0 ? "partial" : "full";
        if (i % 10 == 1) doc["notes"] = spain ? "Revisar el albarán con el almacén." : "Vérifier le bon avec le dépôt.";
    }
    // The supplier payments the treasury's forecast is waiting for.
    const double k = spain ? 1.0 : 140.0;
    struct Planned {
        size_t supplier;
        int dueIn;
        const char* number;
        double total;
    } planned[] = {{0, 5, "PR-118", 980 * k}, {1, 16, "PR-121", 2650 * k}, {0, 44, "PR-126", 760 * k}};
    for (const Planned& p : planned) {
        // The issue date is set 30 days before the due date where that lies in the past: due in 5
        // gives 25 days ago, while due in 44 would give a future date and becomes yesterday.
        Json& doc = add("invoice", p.supplier, 30 - p.dueIn > 0 ? 30 - p.dueIn : 1, "registered");
        doc["number"] = p.number;
        doc["due_date"] = dayAdd(today, p.dueIn);
        const std::int64_t total = money::toCents(p.total);
        // The wanted total comes first and the base is derived from it; tax is the remainder, so
        // the two add up exactly. For 2650.00 in Spain the base is 2409.09 and the tax 240.91.
        const std::int64_t base = money::roundToWhole(static_cast<double>(total) / (spain ? 1.1 : 1.19));
        doc["lines"] = Json::array({{{"id", doc["id"].get<std::string>() + "_l1"}, {"description", spain ? "Mercancía del mes" : "Marchandise du mois"},
                                     {"sku", nullptr}, {"tax_rate", spain ? 10 : 19}, {"discount_percent", 0}, {"quantity", 1},
                                     {"unit_price", money::fromCents(base)}, {"amount", money::fromCents(base)}}});
        doc["subtotal"] = money::fromCents(base);
        doc["tax_total"] = money::fromCents(total - base);
        // Reset because makeDocument may have added a duty: the third Algerian planned payment is
        // document 33, and 33 % 4 = 1. Withholding needs no reset, since suppliers 0 and 1 have
        // none.
        doc["stamp_duty"] = 0;
        doc["total"] = money::fromCents(total);
        doc["amount_due"] = money::fromCents(total);
        doc["stock_status"] = "full";
    }
    // Orders, delivery notes and returns of goods.
    const int orders = spain ? 14 : 6, notes = spain ? 11 : 5, returns = spain ? 4 : 2;
    for (int i = 0; i < orders; ++i) {
        Json& doc = add("order", static_cast<size_t>(i % 4), 1 + i * 9, i % 5 == 2 ? "draft" : "registered");
        doc["number"] = i % 3 == 1 ? Json(nullptr) : Json((spain ? "PED-" : "BC-") + padded(300 + i, 4));
        doc["due_date"] = dayAdd(doc["issue_date"].get<std::string>(), 7);
        doc["stock_status"] = i % 3 == 0 ? "partial" : i % 3 == 1 ? "full" : "none";
    }
    for (int i = 0; i < notes; ++i) {
        Json& doc = add("delivery_note", static_cast<size_t>(i % 4), 3 + i * 11, i % 6 == 3 ? "draft" : "registered");
        doc["number"] = (spain ? "ALB-" : "BL-") + padded(700 + i, 4);
        doc["stock_status"] = i % 2 == 0 ? "full" : "partial";
    }
    for (int i = 0; i < returns; ++i) {
        Json& doc = add("return", static_cast<size_t>(i % 3), 6 + i * 20, "registered");
        doc["number"] = (spain ? "DEV-" : "RET-") + padded(20 + i, 3);
        doc["notes"] = spain ? "Producto en mal estado." : "Produit abîmé.";
    }
    // next is the first unused document number, 117 after the Spanish seed and 47 after the
    // Algerian one.
    return {{"documents", documents}, {"suppliers", suppliers}, {"next", n + 1}};
}

}  // namespace demo
