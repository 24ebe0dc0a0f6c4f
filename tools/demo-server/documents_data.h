#pragma once
// The sales documents of the seeded stores: invoices, simplified invoices,
// credit notes and quotes, drafts and issued, made here in code (over three
// hundred in the Spanish store), with their lines and totals.

#include <string>

#include <nlohmann/json.hpp>

namespace demo {

using Json = nlohmann::ordered_json;

class Db;
struct SeedPlan;

void createDocumentsSchema(Db& db);
void dropDocumentsSchema(Db& db);
void writeDocumentsSeed(Db& db, const SeedPlan& plan);

// The seeded number of documents of a store.
int seededDocumentCount(const std::string& storeKey);

// The next number of `kind`'s series in `sellerId` ("F2027-0012", …).
std::string nextDocumentNumber(Db& db, const std::string& sellerId, const std::string& kind, const std::string& year);

// Today as YYYY-MM-DD (UTC).
std::string documentToday();

}  // namespace demo
