/*
 * Builds the demo data in two stages. seedPlan makes an in-memory plan of stores, accounts,
 * employees and parcels with their passwords, PINs and codes in plain text; seedLogins turns that
 * plan into JSON for people to use, and writeSeed stores it with the secrets hashed. The catalogue
 * is not part of the plan: writeCatalogue generates it straight into the database from a fixed
 * seed per store. seedLogins still names some of its articles and serials, which works because
 * both build them with the same formulas and constants, so those must change together.
 */
#include "seed.h"

#include <stdexcept>

#include "backoffice_data.h"
#include "customers_data.h"
#include "documents_data.h"
#include "db.h"
#include "security.h"
#include "storage.h"

namespace demo {

namespace {

// A small fixed-sequence generator, so that the same seed gives the same catalogue
// on every machine and compiler.
class SplitMix {
public:
    explicit SplitMix(std::uint64_t seed) : m_state(seed) {}
    // Moves the state on by a constant and mixes a copy of it. The arithmetic is unsigned, so
    // overflow wraps in a defined way. Each call shifts all later results, so adding or removing a
    // draw changes the data generated after it.
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives a value from 0 to n - 1: a raw 23 with n 10 gives 3. n must be above 0, because it is
    // the divisor of the remainder.
    std::int64_t below(std::int64_t n) { return static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t m_state;
};

// The rate does more than tax the article: writeCatalogue compares it with the store's general
// rate to decide which list completes the title.
struct Product {
    const char* name;
    double tax_rate;
};

// The word lists from which titles are drawn. Each list is indexed by a random number modulo its
// size, so none may be empty, and adding or reordering entries changes which titles come out.
struct Language {
    std::vector<Product> products;
    std::vector<const char*> brands;
    std::vector<const char*> sizes;        // food and drink
    std::vector<const char*> variants;     // everything else
    std::vector<const char*> tracked;
    std::vector<std::pair<const char*, const char*>> weighed;  // title, unit
    std::vector<const char*> services;
};

// Built on the first call and shared afterwards. The rates used here, 21, 10 and 4, are the ones
// countryRules lists for Spain.
const Language& spanish() {
    static const Language l{
        {{"Café molido natural", 10}, {"Aceite de oliva virgen extra", 10}, {"Galletas de mantequilla", 10},
         {"Turrón de almendra", 10}, {"Jamón cocido extra", 10}, {"Queso manchego curado", 10},
         {"Atún claro en aceite", 10}, {"Chocolate negro con almendras", 10}, {"Mermelada de fresa", 10},
         {"Yogur griego natural", 10}, {"Zumo de naranja exprimida", 10}, {"Agua mineral sin gas", 10},
         {"Arroz bomba", 10}, {"Garbanzos cocidos", 10}, {"Té verde con menta", 10}, {"Miel de azahar", 10},
         {"Magdalenas de limón", 10}, {"Café con leche en cápsulas", 10}, {"Leche entera", 4},
         {"Huevos camperos", 4}, {"Pan de pueblo", 4}, {"Harina de trigo", 4}, {"Manzanas golden", 4},
         {"Plátanos de Canarias", 4}, {"Queso fresco de Burgos", 4}, {"Cuaderno A4 cuadriculado", 21},
         {"Bolígrafo azul", 21}, {"Pilas alcalinas AA", 21}, {"Cargador USB-C", 21},
         {"Auriculares inalámbricos", 21}, {"Camiseta de algodón", 21}, {"Calcetines térmicos", 21},
         {"Paraguas plegable", 21}, {"Taza de cerámica", 21}, {"Vela aromática", 21},
         {"Detergente líquido", 21}, {"Champú de avena", 21}, {"Cepillo de dientes", 21}, {"Gel de ducha", 21},
         {"Bombilla LED cálida", 21}, {"Funda para móvil", 21}, {"Mochila escolar", 21},
         {"Toalla de baño", 21}, {"Sartén antiadherente", 21}},
        {"Almazara", "La Dehesa", "Sol de Castilla", "Peñalara", "Cantábrico", "Ibérica", "Guadalquivir",
         "Montaña Azul", "Río Duero", "Villanueva", "Tajo", "Alhambra"},
        {"250 g", "500 g", "1 kg", "pack de 6", "1 l", "75 cl", "edición limitada"},
        {"talla M", "talla L", "12 uds.", "color azul", "color negro", "edición limitada", "pack de 2"},
        {"Teléfono móvil Zeta 5G 128 GB", "Tableta Ñandú 10 pulgadas", "Portátil Águila 14 pulgadas",
         "Reloj inteligente Brío"},
        {{"Jamón serrano al corte", "kg"}, {"Aceitunas aliñadas a granel", "kg"}, {"Cable eléctrico", "m"}},
        {"Envoltorio de regalo", "Instalación a domicilio"}};
    return l;
}

// Same layout for the Algerian store, with its rates of 19 and 9.
const Language& french() {
    static const Language l{
        {{"Café moulu", 9}, {"Huile d'olive vierge extra", 9}, {"Semoule fine", 9}, {"Thé vert à la menthe", 9},
         {"Dattes Deglet Nour", 9}, {"Lait entier", 9}, {"Pâtes torsadées", 9}, {"Lentilles vertes", 9},
         {"Sucre en morceaux", 9}, {"Biscuits sablés", 9}, {"Confiture d'abricot", 9}, {"Eau minérale", 9},
         {"Couscous moyen", 9}, {"Fromage fondu", 9}, {"Pain complet", 9}, {"Miel de montagne", 9},
         {"Cahier grand format", 19}, {"Stylo bille bleu", 19}, {"Piles alcalines AA", 19},
         {"Chargeur USB-C", 19}, {"Écouteurs sans fil", 19}, {"Tee-shirt en coton", 19}, {"Chaussettes", 19},
         {"Parapluie pliant", 19}, {"Tasse en céramique", 19}, {"Bougie parfumée", 19}, {"Lessive liquide", 19},
         {"Shampooing à l'avoine", 19}, {"Brosse à dents", 19}, {"Gel douche", 19}, {"Ampoule LED", 19},
         {"Coque de téléphone", 19}, {"Cartable d'écolier", 19}, {"Théière en métal", 19},
         {"Serviette de bain", 19}, {"Poêle antiadhésive", 19}},
        {"Djurdjura", "Hoggar", "Tassili", "Casbah", "Atlas", "Médéa", "Saïda", "Béjaïa", "Oasis", "Zénith"},
        {"250 g", "500 g", "1 kg", "lot de 6", "1 l", "75 cl", "édition limitée"},
        {"taille M", "taille L", "12 pièces", "couleur bleue", "couleur noire", "édition limitée", "lot de 2"},
        {"Téléphone portable Zêta 5G 128 Go", "Tablette Fennec 10 pouces", "Ordinateur portable Aigle 14 pouces"},
        {{"Olives vertes au poids", "kg"}, {"Fromage à la coupe", "kg"}, {"Tissu au mètre", "m"}},
        {"Emballage cadeau", "Installation à domicile"}};
    return l;
}

// Pads to a fixed width, which the ids and the two check-digit functions depend on: digits(2, 6)
// gives "000002". A longer number is kept whole and would lengthen the result.
std::string digits(std::int64_t value, int width) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<size_t>(width) - text.size(), '0');
    return text;
}

// EAN-13: twelve digits and their check digit.
std::string ean13(const std::string& twelve) {
    // Digits at even indexes weigh 1 and those at odd indexes weigh 3. For "840000000001" the sum
    // is 8 + 12 + 3 = 23, so the check digit is 7. The outer remainder turns 10 into 0 when the
    // sum is already a multiple of ten. The input must hold at least twelve digits.
    int sum = 0;
    for (size_t i = 0; i < 12; ++i) sum += (twelve[i] - '0') * (i % 2 == 0 ? 1 : 3);
    return twelve + static_cast<char>('0' + (10 - sum % 10) % 10);
}

// A 15-digit IMEI with its Luhn check digit.
std::string imei(const std::string& fourteen) {
    int sum = 0;
    for (size_t i = 0; i < 14; ++i) {
        int d = fourteen[i] - '0';
        // Every second digit is doubled, and subtracting 9 from a two-digit result equals adding
        // its digits: 5 becomes 10, then 1.
        if (i % 2 == 1) {
            d *= 2;
            if (d > 9) d -= 9;
        }
        sum += d;
    }
    return fourteen + static_cast<char>('0' + (10 - sum % 10) % 10);
}

// The serial number of a unit of the tracked article at `position`.
std::string unitSerial(const std::string& storeKey, int position, int unit) {
    // The parts add up to the fourteen digits imei expects: 2 + 8 + 2 + 2. Position 1, unit 0 in
    // the Spanish store gives "35000000020134", whose sum is 21, so the serial is
    // "350000000201349". The store's ending keeps the serials of the two stores apart, and the
    // two-digit unit part leaves room for 99 units per article.
    return imei("35" + digits(position + 1, 8) + digits(unit + 1, 2) + (storeKey == "es" ? "34" : "21"));
}

// Used for the stock figure, the serial rows and the list in seedLogins, so the three agree.
constexpr int kUnitsPerTrackedItem = 3;
// Counted from 0, while article ids count from 1, so position 1 is the article numbered 000002.
constexpr int kFirstTrackedPosition = 1;

// Gives the manage level in every area listed; writeSeed uses it for the owner's memberships.
Json allManage() {
    Json levels;
    for (const char* area : {"tpv", "pedidos", "mensajes", "productos", "clientes", "facturas", "equipo", "banco",
                             "informes", "compras", "contabilidad"}) {
        levels[area] = "manage";
    }
    return levels;
}

// The id is more than a label: writeSeed cuts the store key out of it by position, and seedPlan
// repeats it as text for the account and employees of this store.
SeedStore spanishStore() {
    SeedStore s;
    s.key = "es";
    s.id = "sel_es_madrid";
    s.name = "Ultramarinos La Esquina";
    s.country = "ES";
    s.profile = {{"country", "ES"},
                 {"legal_name", "Ultramarinos La Esquina S.L."},
                 {"trade_name", "La Esquina"},
                 {"tax_id", "B86000001"},
                 {"address_line", "Calle de Toledo 42"},
                 {"postal_code", "28005"},
                 {"city", "Madrid"},
                 {"phone", "+34 910 000 001"},
                 {"extra", Json::object()},
                 {"footer", "Cambios y devoluciones en 15 días con este tique."}};
    // The rules are stored with the store, and completeSale later takes the time zone from them to
    // date a ticket.
    s.rules = countryRules()["ES"];
    s.registers = {{"reg_es_1", "Caja 1", "A", true, true},
                   {"reg_es_2", "Caja 2", "B", true, true},
                   {"reg_es_old", "Caja antigua", "Z", false, true}};
    return s;
}

// The counterpart of spanishStore, under the same constraint on the shape of its id. Its registers
// use series codes that differ from the Spanish ones.
SeedStore algerianStore() {
    SeedStore s;
    s.key = "dz";
    s.id = "sel_dz_alger";
    s.name = "Supérette El Bahia";
    s.country = "DZ";
    s.profile = {{"country", "DZ"},
                 {"legal_name", "SARL El Bahia Distribution"},
                 {"trade_name", "Supérette El Bahia"},
                 {"tax_id", "000216001234567"},
                 {"address_line", "12 rue Didouche Mourad"},
                 {"postal_code", "16000"},
                 {"city", "Alger"},
                 {"phone", "+213 21 00 00 01"},
                 {"extra", {{"rc", "16/00-0123456B21"}}},
                 {"footer", "Merci et à bientôt."}};
    s.rules = countryRules()["DZ"];
    s.registers = {{"reg_dz_1", "Caisse 1", "C", true, false}, {"reg_dz_2", "Caisse 2", "D", false, false}};
    return s;
}

}  // namespace

Json countryRules() {
    // The JSON library reads a braced list as an object when each element is a pair starting with
    // a string, and as an array otherwise. That is why the countries and their settings become
    // objects while {19, 9} stays an array of numbers.
    return {{"ES",
             {{"currency_code", "eur"},
              {"tax_name", "IVA"},
              {"time_zone", "Europe/Madrid"},
              {"stamp_duty", false},
              {"simplified_max_total", 3000},
              {"tax_rates", {21, 10, 4}}}},
            {"DZ",
             {{"currency_code", "dzd"},
              {"tax_name", "TVA"},
              {"time_zone", "Africa/Algiers"},
              {"stamp_duty", true},
              {"simplified_max_total", nullptr},
              {"tax_rates", {19, 9}}}}};
}

// Touches no database and draws its random codes from fixed seeds, so two calls with the same
// argument give equal plans. That lets the logins be listed from one plan and the database be
// written from another.
SeedPlan seedPlan(const std::string& which) {
    if (which != "es" && which != "dz" && which != "both") {
        throw std::invalid_argument("--seed must be es, dz or both");
    }
    SeedPlan plan;
    // Each flag is the absence of the other store's name, so "both" sets the two of them. This
    // relies on the check above having refused every other word.
    const bool es = which != "dz";
    const bool dz = which != "es";
    if (es) plan.stores.push_back(spanishStore());
    if (dz) plan.stores.push_back(algerianStore());

    // The owner starts with no stores and receives all those in the plan, so with "both" one
    // account covers two stores.
    SeedAccount owner{"acc_owner", "duena@demo.quelvo.test", "Demo-duena-2026", {}, true, "Pilar Moreno"};
    for (const auto& store : plan.stores) owner.stores.push_back(store.id);
    plan.accounts.push_back(owner);
    if (es) {
        plan.accounts.push_back(
            {"acc_es_caja", "caja.madrid@demo.quelvo.test", "Demo-caja-2026", {"sel_es_madrid"}, false, "Sergio Ortega"});
    }
    if (dz) {
        plan.accounts.push_back(
            {"acc_dz_caisse", "caisse.alger@demo.quelvo.test", "Demo-caisse-2026", {"sel_dz_alger"}, false, "Sofiane Kaci"});
    }

    // Three sets of access levels, from wide to narrow. An area that is not listed is simply
    // absent from the stored JSON.
    const Json manager = {{"tpv", "manage"}, {"pedidos", "manage"}, {"productos", "edit"}, {"clientes", "edit"},
                          {"informes", "view"}, {"mensajes", "edit"}, {"compras", "edit"}};
    const Json seller = {{"tpv", "edit"}, {"pedidos", "edit"}, {"productos", "view"}, {"mensajes", "view"},
                         {"compras", "view"}};
    const Json trainee = {{"tpv", "view"}};
    if (es) {
        plan.employees.push_back({"mem_es_lucia", "Lucía Fernández", "1234", "sel_es_madrid", 50, true, manager});
        plan.employees.push_back({"mem_es_javier", "Javier Martín", "2468", "sel_es_madrid", 10, false, seller});
        plan.employees.push_back({"mem_es_nuria", "Núria Gómez", "1357", "sel_es_madrid", 0, false, trainee});
    }
    if (dz) {
        plan.employees.push_back({"mem_dz_karim", "Karim Benali", "4321", "sel_dz_alger", 40, true, manager});
        plan.employees.push_back({"mem_dz_amina", "Amina Haddad", "8642", "sel_dz_alger", 15, false, seller});
        plan.employees.push_back({"mem_dz_yacine", "Yacine Mansouri", "9753", "sel_dz_alger", 0, false, trainee});
    }

    const std::vector<const char*> statuses = {"expected", "received", "expired", "delivered", "returned", "cancelled"};
    for (const auto& store : plan.stores) {
        const bool spain = store.key == "es";
        const std::vector<const char*> customers =
            spain ? std::vector<const char*>{"Marta López", "Íñigo Sáez", "Carmen Ruiz", "Álvaro Peña", "Rocío Díaz",
                                             "Tomás Herrero", "Elena Castaño", "Pablo Ibáñez"}
                  : std::vector<const char*>{"Samira Belkacem", "Rachid Ouali", "Lynda Meziane", "Nadir Saâdi",
                                             "Feriel Amrani", "Omar Cherif", "Inès Bouzid", "Hakim Rahmani"};
        const std::vector<const char*> shops = spain ? std::vector<const char*>{"Moda Serrano", "Librería Olmo"}
                                                     : std::vector<const char*>{"Boutique Tlemcen", "Librairie Émir"};
        const std::string currency = spain ? "eur" : "dzd";
        const std::string prefix = spain ? "PR-ES-" : "PR-DZ-";
        // A new generator for each store, so its parcel codes are the same whether it is seeded
        // alone or along with the other one.
        SplitMix rng(spain ? 0x1A2B3C : 0x4D5E6F);
        int n = 0;
        // Adds one parcel and moves n on. The counter drives the id, the order number and the turn
        // of customers and shops: with n at 0 the Spanish store gets par_es_01 and PR-ES-1001. A
        // cash value below 0 means the parcel has nothing to collect.
        auto add = [&](const std::string& status, std::int64_t cash, bool unrecorded) {
            SeedParcel p;
            p.id = "par_" + store.key + "_" + digits(n + 1, 2);
            p.store_id = store.id;
            p.order_number = prefix + std::to_string(1001 + n);
            p.customer_name = customers[static_cast<size_t>(n) % customers.size()];
            p.shop_name = shops[static_cast<size_t>(n) % shops.size()];
            p.status = status;
            // The draw runs from 100000 to 999999, so the code has six digits without any padding.
            p.code = digits(100000 + rng.below(900000), 6);
            p.currency_code = currency;
            p.cash_cents = cash;
            p.cash_unrecorded = unrecorded;
            plan.parcels.push_back(p);
            ++n;
        };
        // One parcel without cash for each status, then two with cash, in cents: eight per store,
        // as many as there are customer names.
        for (const char* status : statuses) add(status, -1, false);
        add("received", spain ? 2450 : 350000, false);  // cash on delivery, waiting for the customer
        add("delivered", spain ? 1890 : 120000, true);  // cash taken but not yet put in a till
    }
    return plan;
}

// Takes passwords, PINs and parcel codes from the plan because the database keeps only their
// digests, from which they cannot be read back.
Json seedLogins(const SeedPlan& plan) {
    Json out;
    out["accounts"] = Json::array();
    for (const auto& a : plan.accounts) {
        out["accounts"].push_back({{"email", a.email}, {"password", a.password}, {"name", a.name}, {"stores", a.stores}});
    }
    out["stores"] = Json::array();
    for (const auto& s : plan.stores) {
        Json registers = Json::array();
        for (const auto& r : s.registers) registers.push_back({{"id", r.id}, {"name", r.name}, {"is_active", r.is_active}});
        out["stores"].push_back({{"id", s.id}, {"name", s.name}, {"country", s.country}, {"registers", registers}});
    }
    out["employees"] = Json::array();
    for (const auto& e : plan.employees) {
        out["employees"].push_back({{"member_id", e.member_id},
                                    {"name", e.name},
                                    {"pin", e.pin},
                                    {"store_id", e.store_id},
                                    {"max_discount", e.max_discount},
                                    {"manager", e.manager}});
    }
    // Units of the first tracked article, to scan at the till.
    out["units"] = Json::array();
    // These units are worked out rather than read from the database. They exist there only when
    // the catalogue was written with at least two articles, since the first tracked one stands at
    // position 1.
    for (const auto& s : plan.stores) {
        for (int u = 0; u < kUnitsPerTrackedItem; ++u) {
            out["units"].push_back({{"store_id", s.id},
                                    {"inventory_item_id", "inv_" + s.key + "_" + digits(kFirstTrackedPosition + 1, 6)},
                                    {"serial", unitSerial(s.key, kFirstTrackedPosition, u)}});
        }
    }
    out["parcels"] = Json::array();
    for (const auto& p : plan.parcels) {
        // Tests for 0 or more, the same rule by which writeSeed stores an amount rather than null.
        out["parcels"].push_back({{"id", p.id},
                                  {"store_id", p.store_id},
                                  {"order_number", p.order_number},
                                  {"status", p.status},
                                  {"code", p.code},
                                  {"cash_on_delivery", p.cash_cents >= 0}});
    }
    return out;
}

namespace {

// Generates the articles one by one from a single sequence of draws, so a smaller catalogue is the
// beginning of a larger one. The plan's store must be in the stores table already as far as
// writeSeed's order goes, and a size of 0 writes nothing.
void writeCatalogue(Db& db, const SeedStore& store, int size) {
    const bool spain = store.key == "es";
    const Language& lang = spain ? spanish() : french();
    SplitMix rng(spain ? 0xE5C0FFEE : 0xD2A1617E);
    const std::string currency = spain ? "eur" : "dzd";
    const std::string location = "loc_" + store.key + "_tienda";
    auto serial = db.prepare("INSERT INTO serials(seller_id, value, item_id, location_id) VALUES(?,?,?,?)");
    auto insert = prepareItemInsert(db);
    for (int i = 0; i < size; ++i) {
        ItemRow item;
        item.id = "inv_" + store.key + "_" + digits(i + 1, 6);
        item.seller_id = store.id;
        // Three neighbouring articles share a product: positions 0, 1 and 2 get product 000001,
        // and position 3 starts 000002.
        item.product_id = "prod_" + store.key + "_" + digits(i / 3 + 1, 6);
        item.currency_code = currency;
        item.sku = (spain ? "ES-" : "DZ-") + digits(i + 1, 6);
        // Prefix and number together must make the twelve digits ean13 needs: 2 + 10 for Spain, 3
        // + 9 for Algeria.
        item.ean = ean13((spain ? "84" : "613") + digits(i + 1, spain ? 10 : 9));
        // The first few positions hold one article of each special kind, so that
        // even a tiny catalogue has them; later they recur at fixed intervals.
        const bool tracked = i == kFirstTrackedPosition || (i > 10 && i % 97 == 0);
        const bool weighed = i == 2 || (i > 10 && i % 89 == 0);
        const bool noPrice = i == 3 || (i > 10 && i % 113 == 0);
        const bool promo = i == 4 || (i > 10 && i % 53 == 0);
        const bool service = i == 5 || (i > 10 && i % 71 == 0);
        // Drawn for every position before its kind is looked at, then reduced to the size of
        // whichever list applies.
        const std::int64_t pick = rng.below(1 << 30);
        // When intervals meet, the order of these branches decides: position 8633 is a multiple of
        // both 97 and 89 and becomes tracked, not weighed. The missing price and the promotion are
        // separate flags that can fall on any kind.
        if (tracked) {
            item.title = lang.tracked[static_cast<size_t>(pick) % lang.tracked.size()];
            item.tax_rate = spain ? 21 : 19;
            item.tracked = true;
        } else if (weighed) {
            const auto& w = lang.weighed[static_cast<size_t>(pick) % lang.weighed.size()];
            item.title = w.first;
            item.measure_unit = w.second;
            item.tax_rate = spain ? 10 : 9;
            item.weighed = true;
        } else if (service) {
            // Services lose the SKU set above and get no stock further down.
            item.title = lang.services[static_cast<size_t>(pick) % lang.services.size()];
            item.tax_rate = spain ? 21 : 19;
            item.service = true;
            item.sku.clear();
        } else {
            const Product& p = lang.products[static_cast<size_t>(pick) % lang.products.size()];
            // Goods at the general rate take a variant such as a colour or clothing size, and
            // those at a reduced rate take a weight or volume, so coffee is not sold in size L.
            const bool general = p.tax_rate == (spain ? 21 : 19);
            const auto& sizes = general ? lang.variants : lang.sizes;
            item.title = std::string(p.name) + " " + lang.brands[static_cast<size_t>(rng.below(1 << 20)) % lang.brands.size()] +
                         " " + sizes[static_cast<size_t>(rng.below(1 << 20)) % sizes.size()];
            item.tax_rate = p.tax_rate;
        }
        item.promo = promo;
        // Two articles of three have a picture, served by this server.
        if (i % 3 != 2) item.thumbnail = "/pictures/" + item.id + ".png";
        if (!noPrice) {
            // Spanish prices run from 50 to 9999 cents. Algerian ones are multiplied by 100 after
            // the draw, so they are whole dinars from 50 to 4999.
            std::int64_t cents = spain ? 50 + rng.below(9950) : (50 + rng.below(4950)) * 100;
            // Tracked articles replace the price just drawn with a higher one. The first draw
            // still counts in the sequence, so skipping it for them would change every article
            // that follows.
            if (tracked) cents = spain ? 19900 + rng.below(60000) : (30000 + rng.below(90000)) * 100;
            item.price = cents;
        }
        // The stock of a tracked article equals the number of serial rows written for it below;
        // others get 0 to 119.
        if (!service) item.stock = tracked ? kUnitsPerTrackedItem : rng.below(120);
        // The article goes in before its serials, which refer to it by id.
        insertItem(insert, item, i);
        if (tracked) {
            for (int u = 0; u < kUnitsPerTrackedItem; ++u) {
                const std::string value = unitSerial(store.key, i, u);
                serial.bind(store.id).bind(value).bind(item.id).bind(location).run();
            }
        }
    }
}

}  // namespace

// Writes the stores with their registers and catalogues first, then members, parcels and the
// remaining sets, so rows are written after the stores they name. Everything runs between opening
// the transaction and the commit at the end, and an exception on the way leaves before that commit
// is reached.
void writeSeed(Db& db, const SeedPlan& plan, int catalogSize) {
    Transaction tx(db);
    int position = 0;
    for (const auto& store : plan.stores) {
        auto s = db.prepare("INSERT INTO stores(id, position, name, status, country, profile, rules) VALUES(?,?,?,?,?,?,?)");
        s.bind(store.id).bind(position++).bind(store.name).bind("active").bind(store.country).bind(store.profile.dump())
            .bind(store.rules.dump()).run();
        int r = 0;
        for (const auto& reg : store.registers) {
            const std::string seriesId = "ser_" + reg.id;
            // Every register gets a series of its own, written first because the register row
            // holds its id. The counter starts at 0, so the first number drawn is 1.
            auto ser = db.prepare("INSERT INTO series(id, code, reset_yearly, last_number) VALUES(?,?,?,0)");
            ser.bind(seriesId).bind(reg.series_code).bind(reg.reset_yearly).run();
            auto rs = db.prepare("INSERT INTO registers(id, seller_id, position, name, is_active, series_id) VALUES(?,?,?,?,?,?)");
            rs.bind(reg.id).bind(store.id).bind(r++).bind(reg.name).bind(reg.is_active).bind(seriesId).run();
        }
        writeCatalogue(db, store, catalogSize);
    }
    for (const auto& account : plan.accounts) {
        const HashedSecret secret = hashSecret(account.password);
        auto a = db.prepare("INSERT INTO accounts(id, email, salt, hash, iterations) VALUES(?,?,?,?,?)");
        a.bind(account.id).bind(account.email).bind(secret.salt).bind(secret.hash).bind(secret.iterations).run();
        for (const auto& storeId : account.stores) {
            // Reads the two characters after the four of "sel_", so "sel_es_madrid" gives "es". A
            // store id of another shape would give a wrong key and, through it, wrong member ids
            // and levels.
            const std::string key = storeId.substr(4, 2);  // "es" or "dz"
            // One account becomes one member per store, so an owner of both gets mem_es_owner and
            // mem_dz_owner. Other accounts share a single id per store, which leaves room for just
            // one of them in each.
            const std::string memberId = "mem_" + key + (account.owner ? "_owner" : "_account");
            const Json levels = account.owner ? allManage()
                                : key == "dz" ? Json{{"tpv", "manage"}, {"pedidos", "edit"}, {"productos", "view"}}
                                              : Json{{"tpv", "edit"}, {"productos", "view"}};
            auto m = db.prepare(
                "INSERT INTO members(id, seller_id, account_id, name, is_owner, max_discount, levels) VALUES(?,?,?,?,?,?,?)");
            // The owner may give discounts up to 100 percent and other accounts up to 5.
            m.bind(memberId).bind(storeId).bind(account.id).bind(account.name).bind(account.owner)
                .bind(account.owner ? 100.0 : 5.0).bind(levels.dump()).run();
        }
    }
    // Employees are members without an account: account_id is NULL, is_owner is 0, and the PIN
    // digest is stored on the member row itself.
    for (const auto& e : plan.employees) {
        const HashedSecret pin = hashSecret(e.pin);
        auto m = db.prepare(
            "INSERT INTO members(id, seller_id, account_id, name, is_owner, max_discount, levels, pin_salt, pin_hash, "
            "pin_iterations) VALUES(?,?,NULL,?,0,?,?,?,?,?)");
        m.bind(e.member_id).bind(e.store_id).bind(e.name).bind(e.max_discount).bind(e.levels.dump()).bind(pin.salt)
            .bind(pin.hash).bind(pin.iterations).run();
    }
    // Runs on across stores, so the parcels of the second store continue the positions of the
    // first.
    int p = 0;
    for (const auto& parcel : plan.parcels) {
        auto stmt = db.prepare(
            "INSERT INTO parcels(id, seller_id, position, order_number, customer_name, shop_name, status, deadline_at, "
            "cash_amount, currency_code, code_hash, cash_state) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)");
        // Only received and expired parcels have a deadline; the others store null. The two are
        // fixed, one far in the future and one in the past, so they agree with the status whenever
        // the seed is written.
        std::optional<std::string> deadline;
        if (parcel.status == "received") deadline = "2099-12-31T18:00:00.000Z";
        if (parcel.status == "expired") deadline = "2024-01-15T18:00:00.000Z";
        // The code is hashed together with the parcel id, so equal codes on two parcels give
        // different digests, and whoever checks a code must build the same "id:code" text. A
        // negative cash value becomes null here.
        stmt.bind(parcel.id).bind(parcel.store_id).bind(p++).bind(parcel.order_number).bind(parcel.customer_name)
            .bind(parcel.shop_name).bind(parcel.status).bind(deadline)
            .bind(parcel.cash_cents >= 0 ? std::optional<std::int64_t>(parcel.cash_cents) : std::nullopt)
            .bind(parcel.currency_code).bind(sha256Hex(parcel.id + ":" + parcel.code))
            .bind(parcel.cash_unrecorded ? std::optional<std::string>("unrecorded") : std::nullopt).run();
    }
    // These run inside the same transaction, after the stores, members and parcels of the plan
    // have been inserted.
    writeBackofficeSeed(db, plan);
    writeCustomersSeed(db, plan);
    writeDocumentsSeed(db, plan);
    tx.commit();
}

}  // namespace demo
