#pragma once
// The purchase documents and the supplier book of a seeded store, made in
// code from the day's date: supplier invoices and expenses of every
// category and state (over a year back, so that some overdue ones are of last
// year), purchase orders, delivery notes and returns, and some sixty
// suppliers in the Spanish store. The supplier payments of the treasury's
// forecast are among the invoices to pay.

#include <string>

#include <nlohmann/json.hpp>

namespace demo {

using Json = nlohmann::ordered_json;

// {documents, suppliers, next} for the store `sellerId` ("sel_es_…" is the
// Spanish one), with dates counted from `today` (YYYY-MM-DD).
Json seedPurchases(const std::string& sellerId, const std::string& today);

// The document as a list answer carries it (without its lines and notes),
// with `overdue` worked out for `today`.
Json purchaseEntry(Json document, const std::string& today);
// The whole document with `overdue` worked out for `today`.
Json purchaseWithOverdue(Json document, const std::string& today);

}  // namespace demo
