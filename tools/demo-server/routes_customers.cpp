// The store's customer records: the list with its search and pages, one
// record, creating and changing the basic details (checked as the platform
// checks them), and what a customer owes from sales on credit at the till.

#include <algorithm>
#include <cstdlib>

#include "app.h"
#include "levels.h"
#include "routes.h"

namespace demo {

namespace {

// Together with `kind`, these are the fields a request can change. Others in the body, such as id,
// code or discount_percent, are ignored without an error.
const char* const kTextFields[] = {"name",   "tax_id", "phone",    "email",   "address_line",
                                   "postal_code", "city", "province", "notes"};

// Sorted here by lowered name, so capitals do not split the list. Equal names keep the order in
// which the database gave them, thanks to the stable sort. Each record's name must be text,
// because value() throws on a null; applyBody makes sure of that before a save.
Json customersOf(Db& db, const std::string& sellerId) {
    auto stmt = db.prepare("SELECT json FROM bo_customers WHERE seller_id = ?");
    stmt.bind(sellerId);
    Json list = Json::array();
    while (stmt.step()) list.push_back(Json::parse(stmt.text(0)));
    std::stable_sort(list.begin(), list.end(), [](const Json& a, const Json& b) {
        return lowered(a.value("name", std::string())) < lowered(b.value("name", std::string()));
    });
    return list;
}

// A customer of another store gives the same 404 as one that does not exist.
Json readCustomer(Db& db, const Caller& caller, const std::string& id) {
    auto stmt = db.prepare("SELECT json FROM bo_customers WHERE id = ? AND seller_id = ?");
    stmt.bind(id).bind(caller.seller_id);
    if (!stmt.step()) throw HttpError(404, "Ese cliente no existe", "CUSTOMER_NOT_FOUND");
    return Json::parse(stmt.text(0));
}

// Many fields of a record are null, and value() with a text default would throw on them. Here a
// missing, null or non-text field reads as empty.
std::string textOf(const Json& c, const char* field) {
    const auto found = c.find(field);
    return found != c.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The caller must pass `q` already lowered, since only the record's side is lowered here. A match
// anywhere inside one field is enough, and an empty `q` would match every record.
bool matches(const Json& c, const std::string& q) {
    for (const char* field : {"name", "tax_id", "email", "phone", "code"}) {
        if (lowered(textOf(c, field)).find(q) != std::string::npos) return true;
    }
    return false;
}

// Applies the fields of `body` to `record`, refusing what the platform refuses.
void applyBody(Json& record, const Json& body) {
    if (!body.is_object()) throw HttpError(400, "Datos no válidos", "VALIDATION");
    // A missing kind keeps the one in the record; a null is refused, unlike in the text fields
    // below.
    if (body.contains("kind")) {
        const Json& kind = body["kind"];
        if (!kind.is_string() || (kind != "individual" && kind != "company"))
            throw HttpError(400, "El tipo de cliente no es válido", "VALIDATION");
        record["kind"] = kind;
    }
    for (const char* field : kTextFields) {
        // A field left out keeps its value, while null or blanks clear it to null. That difference
        // is what lets a client send only what changed.
        if (!body.contains(field)) continue;
        const Json& value = body[field];
        if (!value.is_null() && !value.is_string()) throw HttpError(400, std::string("Campo no válido: ") + field, "VALIDATION");
        const std::string text = value.is_string() ? trimmed(value.get<std::string>()) : std::string();
        // Notes may have 2000 characters and the other fields 300, counted after trimming.
        const size_t most = std::string(field) == "notes" ? 2000 : 300;
        // Characters, not bytes: count the UTF-8 lead bytes.
        const size_t length = static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char ch) {
            // Bytes of the form 10xxxxxx continue a character and are skipped. For "ñ", the bytes
            // C3 B1, the mask gives C0 and 80, so only the first is counted and the length is 1.
            return (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
        }));
        if (length > most) throw HttpError(400, std::string("Demasiado largo: ") + field, "VALIDATION");
        record[field] = text.empty() ? Json(nullptr) : Json(text);
    }
    // Checked after the merge, so an update without a name passes on the stored one, while a new
    // record without a name, or an update that blanks it, fails. The callers save only after this
    // returns, so a refused body stores nothing.
    if (!record["name"].is_string() || record["name"].get<std::string>().empty())
        throw HttpError(400, "El nombre es obligatorio", "VALIDATION");
}

void saveCustomer(Db& db, const std::string& sellerId, const Json& record, bool isNew) {
    // Only a new customer gets a credit value, with nothing owed and no entries. The update below
    // does not write that column, so editing the details leaves the debt as it was.
    if (isNew) {
        auto stmt = db.prepare("INSERT INTO bo_customers(id, seller_id, json, credit) VALUES(?,?,?,?)");
        stmt.bind(record["id"].get<std::string>()).bind(sellerId).bind(record.dump())
            .bind(Json{{"owed", 0}, {"entries", Json::array()}}.dump()).run();
        return;
    }
    auto stmt = db.prepare("UPDATE bo_customers SET json = ? WHERE id = ? AND seller_id = ?");
    stmt.bind(record.dump()).bind(record["id"].get<std::string>()).bind(sellerId).run();
}

}  // namespace

void addCustomerRoutes(Router& router, App& app) {
    router.add("GET", "/vendor/store-customers", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "clientes", "view");
        const std::string q = lowered(trimmed(req.queryValue("q").value_or("")));
        // Paging follows the same rules as the conversation list: an unreadable or negative offset
        // becomes 0, and the limit stays between 1 and 100, with 30 when left out.
        const auto offset = std::max<std::int64_t>(0, std::atoll(req.queryValue("offset").value_or("0").c_str()));
        const auto limit = std::clamp<std::int64_t>(std::atoll(req.queryValue("limit").value_or("30").c_str()), 1, 100);
        Json matching = Json::array();
        for (const Json& c : customersOf(app.db(), caller.seller_id)) {
            if (q.empty() || matches(c, q)) matching.push_back(c);
        }
        Json page = Json::array();
        for (std::int64_t i = offset; i < static_cast<std::int64_t>(matching.size()) && i < offset + limit; ++i)
            page.push_back(matching[static_cast<size_t>(i)]);
        // `count` is the number of matches before paging, not the size of this page.
        return Reply{200, Json{{"store_customers", page}, {"count", matching.size()}}, {}};
    });

    router.add("GET", "/vendor/store-customers/{}", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "clientes", "view");
        return Reply{200, Json{{"store_customer", readCustomer(app.db(), caller, req.params[0])}}, {}};
    });

    router.add("POST", "/vendor/store-customers", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "clientes", "edit");
        // Starts with each key present, mostly null, so a reader of the record finds them all. The
        // name begins as null and has to come from the body, or applyBody refuses the record.
        Json record{{"id", newId("cus_")}, {"kind", "individual"}, {"name", nullptr}, {"code", nullptr},
                    {"tax_id", nullptr},   {"email", nullptr},     {"phone", nullptr}, {"address_line", nullptr},
                    {"postal_code", nullptr}, {"city", nullptr},   {"province", nullptr}, {"notes", nullptr},
                    {"is_active", true},   {"customer_id", nullptr}, {"discount_percent", 0},
                    {"tax_regime", "general"}, {"extra", Json::object()}};
        applyBody(record, req.json());
        saveCustomer(app.db(), caller.seller_id, record, true);
        return Reply{201, Json{{"store_customer", record}}, {}};
    });

    router.add("POST", "/vendor/store-customers/{}", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "clientes", "edit");
        // The body is applied over the stored record, which keeps the fields it does not mention
        // and those it cannot change.
        Json record = readCustomer(app.db(), caller, req.params[0]);
        applyBody(record, req.json());
        saveCustomer(app.db(), caller.seller_id, record, false);
        return Reply{200, Json{{"store_customer", record}}, {}};
    });

    router.add("GET", "/vendor/pos/credit/{}", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        // Asks for the "tpv" level and not "clientes", so someone at the till can see a debt
        // without access to the customer records.
        requireLevel(app, caller, "tpv", "view");
        readCustomer(app.db(), caller, req.params[0]);
        auto stmt = app.db().prepare("SELECT credit FROM bo_customers WHERE id = ? AND seller_id = ?");
        stmt.bind(req.params[0]).bind(caller.seller_id);
        if (!stmt.step()) throw HttpError(404, "Ese cliente no existe", "CUSTOMER_NOT_FOUND");
        // The stored credit is the whole body of the reply, with no key around it, unlike the
        // other customer calls.
        return Reply{200, Json::parse(stmt.text(0)), {}};
    });
}

}  // namespace demo
