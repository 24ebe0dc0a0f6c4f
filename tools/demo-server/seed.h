#pragma once
// The demo's seeded world, deterministic for a given seed choice: stores, their
// accounts and employees with their logins, registers with ticket series,
// pickup-point parcels and a catalogue of any size.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace demo {

using Json = nlohmann::ordered_json;

class Db;

struct SeedRegister {
    std::string id, name, series_code;
    bool is_active = true;
    bool reset_yearly = true;
};

struct SeedStore {
    std::string key;  // "es" or "dz"
    std::string id, name, country;
    Json profile, rules;
    std::vector<SeedRegister> registers;
};

struct SeedAccount {
    std::string id, email, password;
    std::vector<std::string> stores;
    bool owner = false;
    std::string name;  // the person's name in the store's team
};

struct SeedEmployee {
    std::string member_id, name, pin, store_id;
    double max_discount = 0;
    bool manager = false;
    Json levels;
};

struct SeedParcel {
    std::string id, store_id, order_number, customer_name, shop_name, status, code, currency_code;
    std::int64_t cash_cents = -1;  // -1: no cash on delivery
    bool cash_unrecorded = false;
};

struct SeedPlan {
    std::vector<SeedStore> stores;
    std::vector<SeedAccount> accounts;
    std::vector<SeedEmployee> employees;
    std::vector<SeedParcel> parcels;
};

// `which` is "es", "dz" or "both"; throws std::invalid_argument otherwise.
SeedPlan seedPlan(const std::string& which);
// The logins of the plan, for a newcomer (and for the tests).
Json seedLogins(const SeedPlan& plan);
// Rules of every country the server knows, keyed by country code.
Json countryRules();
// Writes the whole plan, with `catalogSize` items per store, into an empty database.
void writeSeed(Db& db, const SeedPlan& plan, int catalogSize);

}  // namespace demo
