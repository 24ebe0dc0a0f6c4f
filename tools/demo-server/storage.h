#pragma once
// The server's SQLite schema and the few record helpers shared by the seed and
// the routes. Amounts are kept in whole cents.

#include <cstdint>
#include <optional>
#include <string>

#include "db.h"

namespace demo {

void createSchema(Db& db);
// Drops every table (used by the admin reset before seeding again).
void dropSchema(Db& db);

std::optional<std::string> metaValue(Db& db, const std::string& key);
void setMeta(Db& db, const std::string& key, const std::string& value);

struct ItemRow {
    std::string id, seller_id, product_id, title, sku, ean, currency_code, measure_unit;
    std::optional<std::int64_t> price;  // cents
    std::optional<std::int64_t> stock;  // none for services
    double tax_rate = 0;
    bool tracked = false, weighed = false, service = false, promo = false;
    // The article's picture as a path on this server ("/pictures/….png"), or
    // empty for none. Stored so; every answer makes it a full address.
    std::string thumbnail;
};

// The catalogue item as the till receives it, as JSON text.
std::string itemJson(const ItemRow& item);
Stmt prepareItemInsert(Db& db);
void insertItem(Stmt& insert, const ItemRow& item, std::int64_t position);
// Moves an item's stock by `delta` units and rewrites its stored JSON.
void adjustStock(Db& db, const std::string& itemId, std::int64_t delta);

// Item JSON texts as stored keep their picture as a path; `withOrigin` turns
// those into addresses on `origin` (such as "http://127.0.0.1:8787"), the
// server as the till reached it.
std::string withOrigin(std::string itemJsonText, const std::string& origin);
// The origin for pictures in answers to a request whose Host header is
// `host`: that host when it is a plain host[:port] name, else this machine.
std::string pictureOrigin(const std::string& host);

// Text for searching: accents removed and lower case, so "Café" finds "cafe".
std::string searchText(const std::string& utf8);

}  // namespace demo
