#pragma once
// The customer records of the seeded stores (hundreds in the Spanish one,
// made here from lists of names), each with what it owes from sales on credit
// at the till. Kept as JSON records in their own table.

#include <string>

#include <nlohmann/json.hpp>

namespace demo {

using Json = nlohmann::ordered_json;

class Db;
struct SeedPlan;

void createCustomersSchema(Db& db);
void dropCustomersSchema(Db& db);
void writeCustomersSeed(Db& db, const SeedPlan& plan);

// The seeded number of customers of a store.
int seededCustomerCount(const std::string& storeKey);

}  // namespace demo
