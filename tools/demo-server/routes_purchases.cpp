// The store's purchases: supplier invoices and expenses, purchase orders,
// delivery notes and returns with their filters (payment, approval, supplier,
// search, period) and pages, one document with its lines, a new empty
// document, marking an invoice paid or unpaid, and the supplier book. Kept as
// one JSON record per store, written on first use; reading needs "view" on
// "compras", every change "edit".

#include <QDate>
#include <algorithm>
#include <cstdlib>
#include <set>

#include "app.h"
#include "levels.h"
#include "purchases_data.h"
#include "routes.h"
#include "storage.h"

namespace demo {

namespace {

// The kinds accepted both as a list filter and for a new document; any other is answered with 400.
const std::set<std::string> kKinds = {"invoice", "order", "delivery_note", "return"};
// The payment methods accepted when an invoice is marked as paid.
const std::set<std::string> kMethods = {"transfer", "card", "cash", "cash_on_delivery", "other", "cheque"};

// The date where the server runs, not the UTC date, written YYYY-MM-DD so that it can be compared
// as text with the stored dates.
std::string today() {
    return QDate::currentDate().toString(Qt::ISODate).toStdString();
}

// Missing, null and non-string fields all read as an empty text, and so does any field of a value
// that is not an object, such as the null supplier of a new draft.
std::string textOf(const Json& value, const char* field) {
    const auto found = value.is_object() ? value.find(field) : value.end();
    return value.is_object() && found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The first call for a store creates its book from the seed and saves it at once, so even a
// reading route may write. Later calls parse the stored text and do not seed again.
Json readBook(App& app, const Caller& caller) {
    const std::string key = "purchases:" + caller.seller_id;
    if (const auto stored = metaValue(app.db(), key)) return Json::parse(*stored);
    Json book = seedPurchases(caller.seller_id, today());
    setMeta(app.db(), key, book.dump());
    return book;
}

// Replaces the store's whole record, so it has to be given the complete book that readBook
// returned, under the same key.
void saveBook(App& app, const Caller& caller, const Json& book) {
    setMeta(app.db(), "purchases:" + caller.seller_id, book.dump());
}

// Returns a reference into the book and not a copy: a change made through it is stored once the
// book is saved. It holds as long as the book lives and no document is added to it.
Json& findDocument(Json& book, const std::string& id) {
    for (Json& doc : book["documents"])
        if (textOf(doc, "id") == id) return doc;
    throw HttpError(404, "Esa compra no existe", "PURCHASE_NOT_FOUND");
}

// A missing or empty parameter gives the fallback. A number outside the range is moved to the
// nearest end, while text that is not a whole number is an error.
std::int64_t numberParam(const Request& req, const char* name, std::int64_t fallback, std::int64_t low, std::int64_t high) {
    const auto value = req.queryValue(name);
    if (!value || value->empty()) return fallback;
    char* end = nullptr;
    const long long parsed = std::strtoll(value->c_str(), &end, 10);
    // For "abc" nothing is read and end stays at the start; for "12abc" it stops at the "a". Both
    // are refused, whereas a limit of "500" is clamped to 100.
    if (end == value->c_str() || *end != '\0') throw HttpError(400, std::string("Valor no válido: ") + name, "INVALID_QUERY");
    return std::clamp<std::int64_t>(parsed, low, high);
}

// Expects q already in lower case, as the list route prepares it, because just the document's
// texts are lowered here. One hit in the number, register number, supplier name, notes or a line's
// description is enough.
bool matches(const Json& doc, const std::string& q) {
    if (q.empty()) return true;
    for (const std::string& text : {textOf(doc, "number"), textOf(doc, "register_number"), textOf(doc["supplier"], "name"),
                                    textOf(doc, "notes")})
        if (lowered(text).find(q) != std::string::npos) return true;
    for (const Json& line : doc.value("lines", Json::array()))
        if (lowered(textOf(line, "description")).find(q) != std::string::npos) return true;
    return false;
}

// A document without an issue date counts under the day it was created, both in the period filter
// and in the sort.
std::string dayOf(const Json& doc) {
    const std::string issued = textOf(doc, "issue_date");
    return issued.empty() ? textOf(doc, "created_at").substr(0, 10) : issued;
}

// A day the calendar knows, written YYYY-MM-DD.
bool isDay(const std::string& text) {
    // The length test turns away a date followed by a time, and the calendar test turns away a day
    // such as 2026-02-30.
    return text.size() == 10 && QDate::fromString(QString::fromStdString(text), Qt::ISODate).isValid();
}

}  // namespace

void addPurchaseRoutes(Router& router, App& app) {
    // Applies the filters to the store's book, sorts what is left with the newest first and
    // answers one page. The count is that of all the matches.
    router.add("GET", "/vendor/purchase-invoices", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "compras", "view");
        const std::string kind = req.queryValue("kind").value_or("");
        if (!kind.empty() && !kKinds.count(kind)) throw HttpError(400, "Tipo de compra no válido", "PURCHASE_KIND_INVALID");
        const std::string status = req.queryValue("status").value_or("");
        const std::string payment = req.queryValue("payment").value_or("");
        const std::string approval = req.queryValue("approval").value_or("");
        const std::string supplier = req.queryValue("supplier_id").value_or("");
        const std::string q = lowered(trimmed(req.queryValue("q").value_or("")));
        const std::string from = req.queryValue("from").value_or("");
        if (!from.empty() && !isDay(from)) throw HttpError(400, "Fecha no válida", "INVALID_QUERY");
        const auto offset = numberParam(req, "offset", 0, 0, 1000000);
        const auto limit = numberParam(req, "limit", 30, 1, 100);
        const std::string day = today();
        const Json book = readBook(app, caller);
        std::vector<Json> matching;
        for (const Json& stored : book["documents"]) {
            // Whether a document is overdue depends on today's date, so it is worked out at each
            // reading. It has to come before the filters, because the payment filter reads the
            // "overdue" field.
            const Json doc = purchaseWithOverdue(stored, day);
            if (!kind.empty() && textOf(doc, "kind") != kind) continue;
            if (!status.empty() && textOf(doc, "status") != status) continue;
            // Pending means a registered invoice that is not yet paid. A new draft invoice also
            // has payment_status "pending", and the test on status keeps it out.
            if (payment == "pending" && !(textOf(doc, "kind") == "invoice" && textOf(doc, "status") == "registered" &&
                                          textOf(doc, "payment_status") != "paid"))
                continue;
            if (payment == "paid" && textOf(doc, "payment_status") != "paid") continue;
            // A payment value other than pending, paid or overdue matches none of these tests and
            // so filters nothing.
            if (payment == "overdue" && !doc["overdue"].get<bool>()) continue;
            if (!approval.empty() && textOf(doc, "approval_status") != approval) continue;
            if (!supplier.empty() && textOf(doc["supplier"], "id") != supplier) continue;
            if (!from.empty() && dayOf(doc) < from) continue;
            if (!matches(doc, q)) continue;
            matching.push_back(doc);
        }
        // Documents of the same day are ordered by id, so pages stay consistent from one request
        // to the next.
        std::stable_sort(matching.begin(), matching.end(), [](const Json& a, const Json& b) {
            const std::string da = dayOf(a), db_ = dayOf(b);
            return da != db_ ? da > db_ : textOf(a, "id") > textOf(b, "id");
        });
        Json page = Json::array();
        // Documents are reduced to list entries after paging, so that work is done for the page
        // alone.
        for (std::int64_t i = offset; i < static_cast<std::int64_t>(matching.size()) && i < offset + limit; ++i)
            page.push_back(purchaseEntry(matching[static_cast<size_t>(i)], day));
        return Reply{200, Json{{"purchase_invoices", page}, {"count", matching.size()}}, {}};
    });

    router.add("GET", "/vendor/purchase-invoices/{}", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "compras", "view");
        // Not const because findDocument hands out a reference that can be changed. This route
        // changes nothing and does not save the book.
        Json book = readBook(app, caller);
        return Reply{200, Json{{"purchase_invoice", purchaseWithOverdue(findDocument(book, req.params[0]), today())}}, {}};
    });

    // Adds an empty draft of the given kind to the book, with no supplier, number or lines and
    // with all amounts at 0.
    router.add("POST", "/vendor/purchase-invoices", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "compras", "edit");
        const std::string kind = requireText(req.json(), "kind");
        if (!kKinds.count(kind)) throw HttpError(400, "Tipo de compra no válido", "PURCHASE_KIND_INVALID");
        Json book = readBook(app, caller);
        // The counter lives in the book and starts at 1 when absent. It is saved in the same write
        // as the document, so the next request gets another number.
        const int n = book.value("next", 1);
        book["next"] = n + 1;
        // The store's id decides both the prefix and the currency: one that contains "_es_" gets
        // "pur_es_n7" for n = 7 and euros, any other gets "pur_dz_n7" and dinars.
        const bool spain = caller.seller_id.find("_es_") != std::string::npos;
        const std::string day = today();
        // Only an invoice starts with a category and a payment status. For the other kinds both
        // are null, as they are not paid through this book.
        const Json doc = {{"id", (spain ? "pur_es_n" : "pur_dz_n") + std::to_string(n)},
                          {"kind", kind}, {"number", nullptr}, {"register_number", nullptr},
                          {"issue_date", nullptr}, {"created_at", day + "T12:00:00Z"}, {"due_date", nullptr},
                          {"supplier", nullptr}, {"category", kind == "invoice" ? Json("other") : Json(nullptr)},
                          {"status", "draft"}, {"approval_status", nullptr},
                          {"payment_status", kind == "invoice" ? Json("pending") : Json(nullptr)}, {"overdue", false},
                          {"paid_at", nullptr}, {"payment_method", nullptr}, {"stock_status", nullptr},
                          {"currency_code", spain ? "eur" : "dzd"}, {"subtotal", 0}, {"tax_total", 0}, {"stamp_duty", 0},
                          {"withholding_percent", 0}, {"withholding_amount", 0}, {"total", 0}, {"amount_due", 0},
                          {"notes", nullptr}, {"lines", Json::array()}};
        book["documents"].push_back(doc);
        saveBook(app, caller, book);
        return Reply{201, Json{{"purchase_invoice", doc}}, {}};
    });

    // Marks a registered invoice as paid or takes that mark back. The body is checked before the
    // book is read, and the book is saved after the last check, so a refused request changes
    // nothing.
    router.add("POST", "/vendor/purchase-invoices/{}/payment", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "compras", "edit");
        const Json body = req.json();
        if (!body.contains("paid") || !body["paid"].is_boolean()) throw HttpError(400, "Falta si está pagada", "INVALID_BODY");
        const bool paid = body["paid"].get<bool>();
        std::string paidAt, method;
        const std::string day = today();
        // The date and method are required only when marking as paid; when the mark is taken back,
        // they are ignored even if sent.
        if (paid) {
            paidAt = requireText(body, "paid_at");
            method = requireText(body, "payment_method");
            if (!isDay(paidAt)) throw HttpError(400, "Fecha de pago no válida", "INVALID_BODY");
            if (!kMethods.count(method)) throw HttpError(400, "Forma de pago no válida", "PURCHASE_METHOD_INVALID");
            // Both are valid YYYY-MM-DD texts by now, so comparing them as text compares the days.
            // Today itself is allowed.
            if (paidAt > day) throw HttpError(422, "La fecha de pago no puede ser futura", "PURCHASE_PAID_IN_FUTURE");
        }
        Json book = readBook(app, caller);
        // A reference into the book, so the assignments below change what saveBook writes.
        Json& doc = findDocument(book, req.params[0]);
        if (textOf(doc, "kind") != "invoice") throw HttpError(409, "Solo se pagan facturas", "PURCHASE_NOT_INVOICE");
        if (textOf(doc, "status") != "registered")
            throw HttpError(409, "Registra la factura antes de apuntar su pago", "PURCHASE_NOT_REGISTERED");
        // Asking for the state the invoice already has is a conflict in both directions, so a
        // repeated request gets a 409 and does not overwrite the recorded date and method.
        const bool wasPaid = textOf(doc, "payment_status") == "paid";
        if (paid && wasPaid) throw HttpError(409, "Esa factura ya está pagada", "PURCHASE_ALREADY_PAID");
        if (!paid && !wasPaid) throw HttpError(409, "Esa factura no está pagada", "PURCHASE_NOT_PAID");
        doc["payment_status"] = paid ? "paid" : "pending";
        doc["paid_at"] = paid ? Json(paidAt) : Json(nullptr);
        doc["payment_method"] = paid ? Json(method) : Json(nullptr);
        // A paid invoice owes 0. Taking the mark back makes the whole total due again.
        doc["amount_due"] = paid ? Json(0) : doc["total"];
        const Json answer = purchaseEntry(doc, day);  // as the platform answers it: without its lines
        saveBook(app, caller, book);
        return Reply{200, Json{{"purchase_invoice", answer}}, {}};
    });

    // Searches the supplier book of the same stored record. The search text may appear in the
    // name, trade name, tax id or city.
    router.add("GET", "/vendor/suppliers", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "compras", "view");
        const std::string q = lowered(trimmed(req.queryValue("q").value_or("")));
        const auto offset = numberParam(req, "offset", 0, 0, 1000000);
        const auto limit = numberParam(req, "limit", 50, 1, 100);
        const Json book = readBook(app, caller);
        std::vector<Json> matching;
        for (const Json& s : book["suppliers"]) {
            // Without a search text each supplier is found at once and the fields are not looked
            // at.
            bool found = q.empty();
            for (const char* field : {"name", "trade_name", "tax_id", "city"})
                found = found || lowered(textOf(s, field)).find(q) != std::string::npos;
            if (found) matching.push_back(s);
        }
        // The order ignores case, and suppliers with equal names keep the order they have in the
        // book.
        std::stable_sort(matching.begin(), matching.end(),
                         [](const Json& a, const Json& b) { return lowered(textOf(a, "name")) < lowered(textOf(b, "name")); });
        Json page = Json::array();
        for (std::int64_t i = offset; i < static_cast<std::int64_t>(matching.size()) && i < offset + limit; ++i)
            page.push_back(matching[static_cast<size_t>(i)]);
        return Reply{200, Json{{"suppliers", page}, {"count", matching.size()}}, {}};
    });
}

}  // namespace demo
