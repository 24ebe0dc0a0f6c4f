/*
 * Derives each store's customers by arithmetic on a running number, so a store key and number give
 * the same record on every run. writeCustomersSeed walks the plan's stores, takes record n from
 * customerRecord and its credit account from creditOf, and stores both as JSON texts in one row.
 * The key "es" selects Spanish names, formats and amounts; any other key gets the Algerian set.
 * The table must exist first, and an id already in it makes the seeding throw.
 */
#include "customers_data.h"

#include <cstdio>
#include <vector>

#include "db.h"
#include "seed.h"

namespace demo {

namespace {

// The width is a minimum filled with zeros: ("C", 4, 5) gives "C00004", and a longer number is
// kept whole. A text past 31 characters would be cut.
std::string numbered(const char* prefix, int n, int width) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%0*d", prefix, width, n);
    return buffer;
}

struct Names {
    // cities and provinces are read with one index, so an entry added to one needs its partner in
    // the other.
    std::vector<const char*> first, last, companies, cities, provinces;
};

Names namesOf(bool spain) {
    if (spain)
        return {{"Marta", "Íñigo", "Carmen", "Álvaro", "Rocío", "Tomás", "Elena", "Pablo", "Lucía", "Sergio", "Nerea",
                 "Jorge", "Ainhoa", "Raúl", "Begoña", "Óscar", "Pilar", "Hugo", "Irene", "Diego", "Sara", "Iván",
                 "Noelia"},
                {"López", "Sáez", "Ruiz", "Peña", "Díaz", "Herrero", "Castaño", "Ibáñez", "Moreno", "Gil", "Navarro",
                 "Serrano", "Molina", "Ortega", "Delgado", "Vidal", "Campos", "Prieto"},
                {"Bar El Rincón", "Talleres Vallecas", "Frutas Hermanos Gil", "Papelería Atocha", "Hostal Lavapiés",
                 "Farmacia Embajadores", "Construcciones Tajo", "Peluquería Rizos"},
                {"Madrid", "Getafe", "Alcorcón", "Leganés", "Móstoles", "Toledo"},
                {"Madrid", "Madrid", "Madrid", "Madrid", "Madrid", "Toledo"}};
    return {{"Samira", "Rachid", "Lynda", "Nadir", "Feriel", "Omar", "Inès", "Hakim", "Yasmine", "Sofiane", "Meriem"},
            {"Belkacem", "Ouali", "Meziane", "Saâdi", "Amrani", "Cherif", "Bouzid", "Rahmani", "Kaci"},
            {"SARL Atlas Négoce", "Boulangerie El Feth", "Pharmacie Didouche", "Café Tlemcen"},
            {"Alger", "Blida", "Boumerdès", "Tipaza"},
            {"Alger", "Blida", "Boumerdès", "Tipaza"}};
}

// Record `n` (from 1) of a store: every few a company, an inactive one, one
// without e-mail, a web-shop account, a discount or another tax regime.
Json customerRecord(const SeedStore& store, int n) {
    const bool spain = store.key == "es";
    const Names names = namesOf(spain);
    const bool company = n % 9 == 0;
    const size_t i = static_cast<size_t>(n);
    // The indexes advance at different speeds, so names keep varying after the first names wrap: n
    // = 21 in the Spanish store takes first name 21 and surnames 7 and 3. A company carries n in
    // its name, which tells repeats apart.
    const std::string name =
        company ? std::string(names.companies[i % names.companies.size()]) + " " + std::to_string(n)
                : std::string(names.first[i % names.first.size()]) + " " + names.last[(i / 3) % names.last.size()] +
                      " " + names.last[(i / 7) % names.last.size()];
    const size_t place = (i / 5) % names.cities.size();
    // Each field tests its own remainder of n. Every ninth record is a company, and 9 being a
    // multiple of 3, each company has a tax_id: n = 9 gives "B10000063" in Spain, the individual n
    // = 3 gives "10000021T". In tax_regime 23 is tested before 19, so n = 437 is exempt.
    Json c{{"id", numbered(spain ? "cus_es_" : "cus_dz_", n, 4)},
           {"kind", company ? "company" : "individual"},
           {"name", name},
           {"code", n % 4 == 0 ? Json(numbered("C", n, 5)) : Json(nullptr)},
           {"tax_id", n % 3 == 0 ? Json(numbered(spain ? (company ? "B" : "") : "", 10000000 + n * 7, 8) +
                                        (spain && !company ? "T" : ""))
                                 : Json(nullptr)},
           {"email", n % 5 == 2 ? Json(nullptr) : Json(numbered("cliente", n, 4) + "@correo.demo.quelvo.test")},
           {"phone", n % 2 == 0 ? Json((spain ? "+34 6" : "+213 5") + numbered("", 10000000 + n * 13, 8))
                                : Json(nullptr)},
           {"address_line", n % 6 == 1 ? Json(nullptr) : Json((spain ? "Calle Mayor " : "Rue Larbi Ben M'hidi ") + std::to_string(n % 90 + 1))},
           {"postal_code", spain ? Json(numbered("280", static_cast<int>(n % 50 + 1), 2)) : Json("16000")},
           {"city", names.cities[place]},
           {"province", n % 6 == 1 ? Json(nullptr) : Json(names.provinces[place])},
           {"notes", n % 11 == 0 ? Json("Prefiere factura en papel.") : Json(nullptr)},
           {"is_active", n % 17 != 0},
           {"customer_id", n % 8 == 3 ? Json(numbered("cust_web_", n, 4)) : Json(nullptr)},
           {"discount_percent", n % 10 == 0 ? 5 : 0},
           {"tax_regime", n % 23 == 0 ? "exempt" : n % 19 == 0 ? "surcharge" : "general"},
           {"extra", spain ? Json::object()
                           : Json{{"rc", numbered("16/00-", 100000 + n, 7) + "B21"}, {"nis", numbered("", 190000 + n, 9)}}}};
    // The record the address rule is read on: a postal code and a town only.
    if (n == 2) {
        // The rules above give n = 2 a street and a province, since 2 % 6 is not 1, so both are
        // cleared here.
        c["address_line"] = nullptr;
        c["province"] = nullptr;
        c["postal_code"] = spain ? "28001" : "16000";
        c["city"] = spain ? "Madrid" : "Alger";
    }
    return c;
}

// Some customers buy on credit at the till: sales, a return, payments.
Json creditOf(const SeedStore& store, int n) {
    Json entries = Json::array();
    // Only n = 1, 8, 15 and so on have entries; the others still get an object, with 0 owed and an
    // empty list.
    if (n % 7 != 1) return Json{{"owed", 0}, {"entries", entries}};
    const bool spain = store.key == "es";
    const double unit = spain ? 12.5 : 1500;
    double owed = 0;
    const int count = 3 + n % 9;  // some have more than eight
    for (int k = 0; k < count; ++k) {
        // For n = 1 in the Spanish store four entries come out: sales of 12.5, 25 and 37.5, then a
        // payment of 50, which leaves 25 owed.
        const char* kind = k % 4 == 3 ? "payment" : k % 5 == 4 ? "return" : "sale";
        const double amount = unit * (k + 1);
        owed += std::string(kind) == "sale" ? amount : -amount;
        char at[32];
        // k stays below 11, so the days run back from 28 to 18 and the newest entry comes first.
        std::snprintf(at, sizeof at, "2026-12-%02dT%02d:15:00Z", 28 - k % 27, 9 + k % 9);
        entries.push_back({{"id", numbered("cre_", n * 100 + k, 6)}, {"created_at", at}, {"kind", kind}, {"amount", amount}});
    }
    // Returns and payments can outweigh the sales: the five entries of n = 29 sum to -37.5 in the
    // Spanish store, and 0 is written.
    return Json{{"owed", owed > 0 ? owed : 0}, {"entries", entries}};
}

}  // namespace

int seededCustomerCount(const std::string& storeKey) {
    return storeKey == "es" ? 520 : 64;
}

void createCustomersSchema(Db& db) {
    db.exec(R"SQL(
CREATE TABLE IF NOT EXISTS bo_customers(id TEXT PRIMARY KEY, seller_id TEXT NOT NULL, json TEXT NOT NULL,
  credit TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS bo_customers_store ON bo_customers(seller_id);
)SQL");
}

void dropCustomersSchema(Db& db) {
    db.exec("DROP TABLE IF EXISTS bo_customers;");
}

void writeCustomersSeed(Db& db, const SeedPlan& plan) {
    for (const SeedStore& store : plan.stores) {
        auto stmt = db.prepare("INSERT INTO bo_customers(id, seller_id, json, credit) VALUES(?,?,?,?)");
        for (int n = 1; n <= seededCustomerCount(store.key); ++n) {
            const Json c = customerRecord(store, n);
            stmt.bind(c["id"].get<std::string>()).bind(store.id).bind(c.dump()).bind(creditOf(store, n).dump()).run();
        }
    }
}

}  // namespace demo
