// The store's sales documents: the list with its filters and pages, one
// document with its lines, its PDF (made here for each answer), issuing a
// draft, turning a quote into an invoice and e-mailing an issued document.

#include <QByteArray>
#include <algorithm>
#include <cstdlib>

#include "app.h"
#include "backoffice_data.h"
#include "documents_data.h"
#include "levels.h"
#include "routes.h"

namespace demo {

namespace {

// Gives an empty text for a missing field, a null or other non-string value, and a value that is
// not an object. Callers can therefore pass a null customer directly and need not tell "missing"
// from "empty".
std::string textOf(const Json& value, const char* field) {
    const auto found = value.is_object() ? value.find(field) : value.end();
    return value.is_object() && found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A draft has no issue date, so the day it was created stands in: "2026-03-05T12:00:00Z" gives
// "2026-03-05". Dates in this form sort correctly as plain text, which the period filter uses.
std::string dateOf(const Json& doc) {
    const std::string issued = textOf(doc, "issue_date");
    return issued.empty() ? textOf(doc, "created_at").substr(0, 10) : issued;
}

// Loads and parses each of the store's documents, as the filters work on the JSON and not in SQL.
// The newest come first.
Json documentsOf(Db& db, const std::string& sellerId) {
    auto stmt = db.prepare("SELECT json FROM bo_documents WHERE seller_id = ?");
    stmt.bind(sellerId);
    Json list = Json::array();
    while (stmt.step()) list.push_back(Json::parse(stmt.text(0)));
    // Documents created at the same moment are ordered by id, so the order does not change between
    // two requests and a page neither repeats nor skips one.
    std::stable_sort(list.begin(), list.end(), [](const Json& a, const Json& b) {
        const std::string da = textOf(a, "created_at"), db_ = textOf(b, "created_at");
        return da != db_ ? da > db_ : textOf(a, "id") > textOf(b, "id");
    });
    return list;
}

// Looks for the id within the caller's store, so a document of another store gives the same 404 as
// an unknown one.
Json readDocument(Db& db, const Caller& caller, const std::string& id) {
    auto stmt = db.prepare("SELECT json FROM bo_documents WHERE id = ? AND seller_id = ?");
    stmt.bind(id).bind(caller.seller_id);
    if (!stmt.step()) throw HttpError(404, "Ese documento no existe", "INVOICE_NOT_FOUND");
    return Json::parse(stmt.text(0));
}

// Adds a new document or replaces the one with the same id. The whole JSON is overwritten, so the
// caller has to pass the complete document and not just the changed fields.
void saveDocument(Db& db, const std::string& sellerId, const Json& doc) {
    auto stmt = db.prepare("INSERT OR REPLACE INTO bo_documents(id, seller_id, json) VALUES(?,?,?)");
    stmt.bind(doc["id"].get<std::string>()).bind(sellerId).bind(doc.dump()).run();
}

// What the list carries: the document without its lines and totals.
Json entryOf(Json doc) {
    // The parameter is a copy, so the caller's document keeps these fields. Erasing one that is
    // absent does nothing.
    for (const char* field : {"lines", "subtotal", "tax_total", "surcharge_total", "stamp_duty", "notes"}) doc.erase(field);
    return doc;
}

// Any other kind, an empty one included, is named as a plain invoice.
std::string kindName(const std::string& kind) {
    if (kind == "simplified") return "Factura simplificada";
    if (kind == "credit_note") return "Factura rectificativa";
    if (kind == "quote") return "Presupuesto";
    return "Factura";
}

}  // namespace

void addDocumentRoutes(Router& router, App& app) {
    // A document must pass each filter that is given; an empty or absent parameter filters
    // nothing. The count covers all the matches and not just the page, so the client can tell how
    // many pages there are.
    router.add("GET", "/vendor/invoices", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "facturas", "view");
        const std::string kind = req.queryValue("kind").value_or("");
        const std::string status = req.queryValue("status").value_or("");
        const std::string q = lowered(trimmed(req.queryValue("q").value_or("")));
        const std::string from = req.queryValue("from").value_or("");
        const std::string to = req.queryValue("to").value_or("");
        // An unreadable offset becomes 0 and an unreadable limit becomes 1, since atoll gives 0
        // for both. Without a limit the page holds 30, and more than 100 is cut to 100.
        const auto offset = std::max<std::int64_t>(0, std::atoll(req.queryValue("offset").value_or("0").c_str()));
        const auto limit = std::clamp<std::int64_t>(std::atoll(req.queryValue("limit").value_or("30").c_str()), 1, 100);
        Json matching = Json::array();
        for (const Json& doc : documentsOf(app.db(), caller.seller_id)) {
            if (!kind.empty() && textOf(doc, "kind") != kind) continue;
            if (!status.empty() && textOf(doc, "status") != status) continue;
            // Both ends of the period are included: a document dated on the day of "from" or "to"
            // stays in the list.
            if (!from.empty() && dateOf(doc) < from) continue;
            if (!to.empty() && dateOf(doc) > to) continue;
            // The search looks at the number alone, ignoring case. A draft has no number yet, so
            // any search text leaves it out.
            if (!q.empty() && lowered(textOf(doc, "number")).find(q) == std::string::npos) continue;
            matching.push_back(entryOf(doc));
        }
        Json page = Json::array();
        // With 65 matches, offset 60 and limit 30, the page holds indexes 60 to 64. An offset past
        // the end gives an empty page with the same count.
        for (std::int64_t i = offset; i < static_cast<std::int64_t>(matching.size()) && i < offset + limit; ++i)
            page.push_back(matching[static_cast<size_t>(i)]);
        return Reply{200, Json{{"invoices", page}, {"count", matching.size()}}, {}};
    });

    router.add("GET", "/vendor/invoices/{}", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "facturas", "view");
        return Reply{200, Json{{"invoice", readDocument(app.db(), caller, req.params[0])}}, {}};
    });

    // Builds the PDF from the stored document on each request and keeps no copy of it.
    router.add("GET", "/vendor/invoices/{}/pdf", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "facturas", "view");
        const Json doc = readDocument(app.db(), caller, req.params[0]);
        // A draft has no number, so the word "borrador" takes its place in both the text and the
        // file name.
        const std::string number = textOf(doc, "number").empty() ? "borrador" : textOf(doc, "number");
        const Json& customer = doc["customer"];
        // A document without a customer shows a dash. The total is printed as JSON writes the
        // number, with no currency formatting.
        const std::string pdf = pdfWithText({kindName(textOf(doc, "kind")) + " " + number, "Fecha: " + dateOf(doc),
                                             "Cliente: " + (customer.is_object() ? textOf(customer, "name") : "-"),
                                             "Total: " + doc["total"].dump() + " " + textOf(doc, "currency_code")});
        // One seeded document answers a file name with folders in it, as a
        // careless or hostile server might; the till must keep it in Downloads.
        const std::string filename = textOf(doc, "id") == "doc_es_005" ? "../../x.pdf" : kindName(textOf(doc, "kind")) + " " + number + ".pdf";
        // A JSON string cannot carry arbitrary bytes, so the PDF goes out in base64.
        const QByteArray data = QByteArray::fromStdString(pdf).toBase64();
        return Reply{200, Json{{"data", data.toStdString()}, {"content_type", "application/pdf"}, {"filename", filename}}, {}};
    });

    // Turns a draft into an issued document. This is where it gets its date and its number, so
    // drafts do not use up numbers.
    router.add("POST", "/vendor/invoices/{}/issue", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "facturas", "edit");
        Json doc = readDocument(app.db(), caller, req.params[0]);
        // Any status other than draft is refused, so an issued document cannot be given a second
        // number.
        if (textOf(doc, "status") != "draft") throw HttpError(409, "Ese documento ya está emitido", "INVOICE_ALREADY_ISSUED");
        // Only the full invoice needs a customer; a simplified invoice or a quote can be issued
        // without one.
        if (textOf(doc, "kind") == "invoice" && !doc["customer"].is_object())
            throw HttpError(422, "Una factura necesita un cliente", "INVOICE_CUSTOMER_REQUIRED");
        const std::string today = documentToday();
        doc["status"] = "issued";
        doc["issue_date"] = today;
        // Asked for after the checks, so a refused request does not take a number. The kind and
        // the year of today's date are passed along.
        doc["number"] = nextDocumentNumber(app.db(), caller.seller_id, textOf(doc, "kind"), today.substr(0, 4));
        saveDocument(app.db(), caller.seller_id, doc);
        return Reply{200, Json{{"invoice", doc}}, {}};
    });

    // Makes a new draft invoice from a quote, with the customer, lines and amounts copied. The
    // quote itself stays stored as it was.
    router.add("POST", "/vendor/invoices/{}/convert", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "facturas", "edit");
        const Json quote = readDocument(app.db(), caller, req.params[0]);
        if (textOf(quote, "kind") != "quote") throw HttpError(409, "Solo un presupuesto se convierte en factura", "INVOICE_NOT_QUOTE");
        Json doc = quote;
        // The new id has to be set before saving: under the old one saveDocument would replace the
        // quote.
        doc["id"] = newId("doc_");
        doc["kind"] = "invoice";
        doc["status"] = "draft";
        // The number and issue date of the quote are cleared, and the issue route fills them in
        // later as for any other draft.
        doc["number"] = nullptr;
        doc["issue_date"] = nullptr;
        // The time is always noon, so drafts converted on one day tie on created_at and the list
        // orders them by id.
        doc["created_at"] = documentToday() + "T12:00:00Z";
        doc["due_date"] = nullptr;
        doc["source"] = "quote";
        saveDocument(app.db(), caller.seller_id, doc);
        return Reply{200, Json{{"invoice", doc}}, {}};
    });

    // Checks that the document could be sent and answers with the address. Nothing in this handler
    // sends mail or changes the document.
    router.add("POST", "/vendor/invoices/{}/email", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "facturas", "edit");
        const Json doc = readDocument(app.db(), caller, req.params[0]);
        if (textOf(doc, "status") != "issued") throw HttpError(409, "Solo se envía un documento emitido", "INVOICE_NOT_ISSUED");
        // A null customer gives an empty address here, so it ends in the same 422 as a customer
        // without one.
        const std::string email = textOf(doc["customer"], "email");
        if (email.empty()) throw HttpError(422, "El cliente no tiene correo", "INVOICE_NO_EMAIL");
        return Reply{200, Json{{"email", email}}, {}};
    });
}

}  // namespace demo
