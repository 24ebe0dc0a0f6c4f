/*
 * Builds and drops the demo server's SQLite tables, reads and writes the key/value pairs in meta,
 * and turns catalogue items into rows. An item is stored twice in its row, once as columns for
 * lookups and once as finished JSON, so whatever changes a column that the JSON repeats has to
 * write the JSON again. insertItem writes both forms, and adjustStock rebuilds the JSON through
 * the same itemJson. Pictures stay relative paths in that JSON; pictureOrigin picks an address for
 * a request and withOrigin splices it into the text. searchText produces the norm column, so a
 * search term has to go through it too before the two are compared.
 */
#include "storage.h"

#include "backoffice_data.h"
#include "customers_data.h"
#include "documents_data.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include <nlohmann/json.hpp>

namespace demo {

using Json = nlohmann::ordered_json;

// Can run again on a database that already has the tables, since every statement says IF NOT
// EXISTS. For the same reason it never alters an existing table: a changed column only appears
// after dropSchema.
void createSchema(Db& db) {
    // SQLite treats NULLs as distinct in UNIQUE constraints, so a store can hold many sales with
    // no idempotency_key or no number, while a repeated non-null one is refused. No foreign keys
    // are declared, so ids such as series_id or session_id are kept consistent by the code that
    // writes them.
    db.exec(R"SQL(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS accounts(id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE,
  salt TEXT NOT NULL, hash TEXT NOT NULL, iterations INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS stores(id TEXT PRIMARY KEY, position INTEGER NOT NULL, name TEXT NOT NULL,
  status TEXT NOT NULL, country TEXT NOT NULL, profile TEXT NOT NULL, rules TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS members(id TEXT PRIMARY KEY, seller_id TEXT NOT NULL, account_id TEXT,
  name TEXT NOT NULL, is_owner INTEGER NOT NULL, max_discount REAL NOT NULL, levels TEXT NOT NULL,
  pin_salt TEXT, pin_hash TEXT, pin_iterations INTEGER, pin_failures INTEGER NOT NULL DEFAULT 0,
  pin_locked_until INTEGER);
CREATE INDEX IF NOT EXISTS members_account ON members(account_id, seller_id);
CREATE TABLE IF NOT EXISTS tokens(hash TEXT PRIMARY KEY, kind TEXT NOT NULL, account_id TEXT,
  seller_id TEXT, member_id TEXT, register_id TEXT, percent REAL, expires_at INTEGER,
  used INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS series(id TEXT PRIMARY KEY, code TEXT NOT NULL, reset_yearly INTEGER NOT NULL,
  last_number INTEGER NOT NULL, last_year INTEGER, last_issue_date TEXT);
CREATE TABLE IF NOT EXISTS registers(id TEXT PRIMARY KEY, seller_id TEXT NOT NULL, position INTEGER NOT NULL,
  name TEXT NOT NULL, is_active INTEGER NOT NULL, series_id TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS sessions(id TEXT PRIMARY KEY, seller_id TEXT NOT NULL, register_id TEXT NOT NULL,
  status TEXT NOT NULL, opening_cash INTEGER NOT NULL, opened_at TEXT NOT NULL, opened_by TEXT,
  closed_at TEXT, closed_by TEXT, counted_cash INTEGER, expected_cash INTEGER, difference INTEGER, notes TEXT);
CREATE TABLE IF NOT EXISTS cash_movements(id TEXT PRIMARY KEY, session_id TEXT NOT NULL, type TEXT NOT NULL,
  amount INTEGER NOT NULL, reason TEXT NOT NULL, member_id TEXT, created_at TEXT NOT NULL, source TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS items(id TEXT PRIMARY KEY, seller_id TEXT NOT NULL, position INTEGER NOT NULL,
  product_id TEXT NOT NULL, title TEXT NOT NULL, sku TEXT, ean TEXT, norm TEXT NOT NULL, currency_code TEXT NOT NULL,
  measure_unit TEXT, price INTEGER, tax_rate REAL NOT NULL, stock INTEGER, tracked INTEGER NOT NULL,
  weighed INTEGER NOT NULL, service INTEGER NOT NULL, promo INTEGER NOT NULL, json TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS items_page ON items(seller_id, position);
CREATE INDEX IF NOT EXISTS items_ean ON items(seller_id, ean);
CREATE INDEX IF NOT EXISTS items_sku ON items(seller_id, sku);
CREATE TABLE IF NOT EXISTS serials(seller_id TEXT NOT NULL, value TEXT NOT NULL, item_id TEXT NOT NULL,
  location_id TEXT NOT NULL, sold INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(seller_id, value));
CREATE TABLE IF NOT EXISTS sales(id TEXT PRIMARY KEY, seller_id TEXT NOT NULL, session_id TEXT,
  register_id TEXT, idempotency_key TEXT, status TEXT NOT NULL, error TEXT, number TEXT,
  reads_left INTEGER NOT NULL DEFAULT 0, amount_due INTEGER NOT NULL DEFAULT 0, cash_due INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL, device_id TEXT, client_id TEXT, body TEXT NOT NULL,
  UNIQUE(seller_id, idempotency_key));
CREATE INDEX IF NOT EXISTS sales_session ON sales(session_id, status);
CREATE UNIQUE INDEX IF NOT EXISTS sales_number ON sales(seller_id, number);
CREATE TABLE IF NOT EXISTS devices(id TEXT PRIMARY KEY, seller_id TEXT NOT NULL, register_id TEXT NOT NULL,
  name TEXT NOT NULL, platform TEXT NOT NULL, status TEXT NOT NULL, last_sequence INTEGER NOT NULL,
  series_id TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS events(device_id TEXT NOT NULL, client_id TEXT NOT NULL, sequence INTEGER NOT NULL,
  type TEXT NOT NULL, status TEXT NOT NULL, result_id TEXT, error TEXT, payload TEXT NOT NULL,
  occurred_at TEXT, received_at TEXT NOT NULL, PRIMARY KEY(device_id, client_id));
CREATE UNIQUE INDEX IF NOT EXISTS events_sequence ON events(device_id, sequence);
CREATE TABLE IF NOT EXISTS parcels(id TEXT PRIMARY KEY, seller_id TEXT NOT NULL, position INTEGER NOT NULL,
  order_number TEXT NOT NULL, customer_name TEXT NOT NULL, shop_name TEXT NOT NULL, status TEXT NOT NULL,
  deadline_at TEXT, cash_amount INTEGER, currency_code TEXT NOT NULL, code_hash TEXT NOT NULL,
  cash_state TEXT, collector_name TEXT, id_checked INTEGER, delivered_at TEXT);
)SQL");
    createBackofficeSchema(db);
    createCustomersSchema(db);
    createDocumentsSchema(db);
}

// Has to mirror createSchema: a table added there but not here would keep its old rows through a
// reset, because IF NOT EXISTS would then leave it alone. Indexes need no statement of their own,
// as SQLite drops them with their table.
void dropSchema(Db& db) {
    db.clearCache();
    db.exec(R"SQL(
DROP TABLE IF EXISTS meta; DROP TABLE IF EXISTS accounts; DROP TABLE IF EXISTS stores;
DROP TABLE IF EXISTS members; DROP TABLE IF EXISTS tokens; DROP TABLE IF EXISTS series;
DROP TABLE IF EXISTS registers; DROP TABLE IF EXISTS sessions; DROP TABLE IF EXISTS cash_movements;
DROP TABLE IF EXISTS items; DROP TABLE IF EXISTS serials; DROP TABLE IF EXISTS sales;
DROP TABLE IF EXISTS devices; DROP TABLE IF EXISTS events; DROP TABLE IF EXISTS parcels;
)SQL");
    dropBackofficeSchema(db);
    dropCustomersSchema(db);
    dropDocumentsSchema(db);
}

// An absent key gives nullopt, which stays distinct from a key stored with an empty value.
std::optional<std::string> metaValue(Db& db, const std::string& key) {
    auto stmt = db.prepare("SELECT value FROM meta WHERE key = ?");
    stmt.bind(key);
    if (!stmt.step()) return std::nullopt;
    return stmt.text(0);
}

// Inserts or overwrites in one statement, so a key never has two rows; excluded.value is the value
// the refused insert carried.
void setMeta(Db& db, const std::string& key, const std::string& value) {
    auto stmt = db.prepare("INSERT INTO meta(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    stmt.bind(key).bind(value).run();
}

namespace {
// Cents become a decimal amount, so 1250 gives 12.5. Zero stays 0.0; only a missing amount becomes
// null.
Json amountOrNull(const std::optional<std::int64_t>& cents) {
    if (!cents) return nullptr;
    return static_cast<double>(*cents) / 100.0;
}
Json textOrNull(const std::string& text) {
    if (text.empty()) return nullptr;
    return text;
}
}  // namespace

// The text goes into items.json as it is, and withOrigin later searches it, so both the compact
// dump() and the thumbnail key matter beyond this function. The ordered Json type keeps the fields
// in the order they are assigned here.
std::string itemJson(const ItemRow& item) {
    Json j;
    j["inventory_item_id"] = item.id;
    j["product_id"] = item.product_id;
    j["title"] = item.title;
    j["sku"] = textOrNull(item.sku);
    j["ean"] = textOrNull(item.ean);
    // An item without a price gets null in all three price fields. The list price is 110 % of the
    // price, rounded to the cent in integers: 1999 gives (21989 + 5) / 10 = 2199, sent as 21.99.
    j["price"] = amountOrNull(item.price);
    // The list price is the catalogue's reference; the store price what this shop asks.
    j["list_price"] = amountOrNull(item.price ? std::optional<std::int64_t>((*item.price * 11 + 5) / 10) : std::nullopt);
    j["store_price"] = amountOrNull(item.price);
    j["currency_code"] = item.currency_code;
    j["tax_rate"] = item.tax_rate;
    // Null means that no stock is kept, which differs from 0. Stock may go below zero, and then
    // only available is held at 0: a stock of -2 is sent as stock -2 and available 0.
    j["stock"] = item.stock ? Json(*item.stock) : Json(nullptr);
    j["available"] = item.stock ? Json(std::max<std::int64_t>(0, *item.stock)) : Json(nullptr);
    j["tracked"] = item.tracked;
    j["weighed"] = item.weighed;
    j["service"] = item.service;
    j["measure_unit"] = textOrNull(item.measure_unit);
    j["thumbnail"] = textOrNull(item.thumbnail);
    return j.dump();
}

namespace {
// Matches what dump() writes: no space after the colon, and a value starting with a slash. A null
// thumbnail or a full address does not match. Neither does the same wording inside a title,
// because its quotes are escaped there.
constexpr std::string_view kStoredPicture = "\"thumbnail\":\"/";
}  // namespace

std::string withOrigin(std::string text, const std::string& origin) {
    const std::string full = "\"thumbnail\":\"" + origin + "/";
    for (size_t at = text.find(kStoredPicture); at != std::string::npos;
         at = text.find(kStoredPicture, at + full.size())) {
        text.replace(at, kStoredPicture.size(), full);
    }
    return text;
}

std::string pictureOrigin(const std::string& host) {
    // The header is the client's text: only letters, digits, dots, dashes,
    // brackets and one port go into the JSON answer.
    const bool plain = !host.empty() && host.size() < 256 && std::all_of(host.begin(), host.end(), [](char c) {
        // The cast is needed because isalnum is undefined for negative char values, which bytes
        // above 127 can be. Colons and brackets are let through for ports and IPv6 hosts such as
        // [::1]:8787.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    });
    return "http://" + (plain ? host : std::string("127.0.0.1"));
}

// The column order here is the contract with insertItem, which binds its 18 values by position. A
// new column needs a name, a placeholder and a bind at the same place.
Stmt prepareItemInsert(Db& db) {
    return db.prepare(
        "INSERT INTO items(id, seller_id, position, product_id, title, sku, ean, norm, currency_code, measure_unit, "
        "price, tax_rate, stock, tracked, weighed, service, promo, json) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
}

// Empty sku, ean and measure_unit are stored as NULL rather than as empty text. The search text
// joins title, sku and ean, so "Café" with sku "AB-1" and no ean is stored as "cafe ab-1". The
// thumbnail has no column and lives only in the JSON. An id already present violates the primary
// key.
void insertItem(Stmt& stmt, const ItemRow& item, std::int64_t position) {
    stmt.bind(item.id)
        .bind(item.seller_id)
        .bind(position)
        .bind(item.product_id)
        .bind(item.title)
        .bind(item.sku.empty() ? std::optional<std::string>() : item.sku)
        .bind(item.ean.empty() ? std::optional<std::string>() : item.ean)
        .bind(searchText(item.title + " " + item.sku + " " + item.ean))
        .bind(item.currency_code)
        .bind(item.measure_unit.empty() ? std::optional<std::string>() : item.measure_unit)
        .bind(item.price)
        .bind(item.tax_rate)
        .bind(item.stock)
        .bind(item.tracked)
        .bind(item.weighed)
        .bind(item.service)
        .bind(item.promo)
        .bind(itemJson(item))
        .run();
}

// Reads the entire item back because the JSON is regenerated from an ItemRow, not patched. A field
// added to itemJson must also be loaded here, or the first stock movement would reset it to its
// default. An unknown id or an item without stock is left untouched. The result is not clamped:
// stock 1 with delta -3 is stored as -2.
void adjustStock(Db& db, const std::string& itemId, std::int64_t delta) {
    // The read indexes below follow this column list, which places stock before tax_rate, unlike
    // the insert.
    auto read = db.prepare(
        "SELECT id, seller_id, product_id, title, sku, ean, currency_code, measure_unit, price, stock, tax_rate, "
        "tracked, weighed, service, promo, json FROM items WHERE id = ?");
    read.bind(itemId);
    if (!read.step()) return;
    ItemRow item;
    item.id = read.text(0);
    item.seller_id = read.text(1);
    item.product_id = read.text(2);
    item.title = read.text(3);
    item.sku = read.text(4);
    item.ean = read.text(5);
    item.currency_code = read.text(6);
    item.measure_unit = read.text(7);
    item.price = read.optI64(8);
    item.stock = read.optI64(9);
    item.tax_rate = read.real(10);
    item.tracked = read.i64(11) != 0;
    item.weighed = read.i64(12) != 0;
    item.service = read.i64(13) != 0;
    item.promo = read.i64(14) != 0;
    // The old JSON is the only source of the picture path. A null thumbnail leaves the field
    // empty, which itemJson writes as null again.
    const Json stored = Json::parse(read.text(15));
    if (stored.contains("thumbnail") && stored["thumbnail"].is_string()) item.thumbnail = stored["thumbnail"].get<std::string>();
    if (!item.stock) return;  // services have no stock
    *item.stock += delta;
    // One UPDATE sets both column and JSON, so they cannot disagree about the stock.
    auto write = db.prepare("UPDATE items SET stock = ?, json = ? WHERE id = ?");
    write.bind(*item.stock).bind(itemJson(item)).bind(itemId).run();
}

// Folds text one character at a time, then trims it: "  CAFÉ Olé " becomes "cafe ole". Only ASCII
// capitals and the listed letters change; other characters, such as "ß" or "€", pass through as
// they are.
std::string searchText(const std::string& utf8) {
    // Latin letters with accents, as UTF-8 two-byte sequences, and their plain letter.
    static const char* const pairs[][2] = {
        {"á", "a"}, {"à", "a"}, {"â", "a"}, {"ä", "a"}, {"ã", "a"}, {"å", "a"}, {"é", "e"}, {"è", "e"}, {"ê", "e"},
        {"ë", "e"}, {"í", "i"}, {"ì", "i"}, {"î", "i"}, {"ï", "i"}, {"ó", "o"}, {"ò", "o"}, {"ô", "o"}, {"ö", "o"},
        {"õ", "o"}, {"ú", "u"}, {"ù", "u"}, {"û", "u"}, {"ü", "u"}, {"ñ", "n"}, {"ç", "c"}, {"ý", "y"}, {"ÿ", "y"},
        {"Á", "a"}, {"À", "a"}, {"Â", "a"}, {"Ä", "a"}, {"Ã", "a"}, {"Å", "a"}, {"É", "e"}, {"È", "e"}, {"Ê", "e"},
        {"Ë", "e"}, {"Í", "i"}, {"Ì", "i"}, {"Î", "i"}, {"Ï", "i"}, {"Ó", "o"}, {"Ò", "o"}, {"Ô", "o"}, {"Ö", "o"},
        {"Õ", "o"}, {"Ú", "u"}, {"Ù", "u"}, {"Û", "u"}, {"Ü", "u"}, {"Ñ", "n"}, {"Ç", "c"}, {"Ý", "y"}};
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // ASCII is lowered by arithmetic, so the result does not depend on the locale.
        if (c < 0x80) {
            out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
            ++i;
            continue;
        }
        bool replaced = false;
        // A listed letter takes two bytes, so a lone lead byte at the end of the text is not
        // looked up but copied below.
        if (i + 1 < utf8.size()) {
            for (const auto& pair : pairs) {
                if (utf8[i] == pair[0][0] && utf8[i + 1] == pair[0][1]) {
                    out += pair[1];
                    i += 2;
                    replaced = true;
                    break;
                }
            }
        }
        // Copies a single byte and moves on, so a longer sequence comes out whole over several
        // rounds. Its later bytes cannot match a pair by accident, since UTF-8 continuation bytes
        // never equal a lead byte.
        if (!replaced) {
            out.push_back(utf8[i]);
            ++i;
        }
    }
    // Trim surrounding white space; inner spaces stay as they are.
    const auto first = out.find_first_not_of(" \t\r\n");
    // Empty or all-blank text has no first character to keep and gives an empty string.
    if (first == std::string::npos) return {};
    const auto last = out.find_last_not_of(" \t\r\n");
    return out.substr(first, last - first + 1);
}

}  // namespace demo
