/*
 * Turns each back-office or pickup action into one HTTP request and hands back the part of the
 * JSON answer its caller needs. Filters are cut down by pickQuery, then trimmed and given
 * defaults, before get makes them the query; bodies go through post. field both checks and unwraps
 * an answer: an absent member comes back as null, not as an error. Methods that return the answer
 * of request directly make no such check. Arguments are taken by value, so they stay alive while a
 * coroutine waits, but the Client is not copied and must outlive its running tasks.
 */
#include "api/client.h"
#include "api/request_helpers.h"

namespace api {

using namespace requests;

// The calls of the back-office views and the pickup point.

QCoro::Task<Json> Client::orders() {
    co_return co_await request("/vendor/zereraz/pedidos");
}

// Posts an empty object, since the id in the path is all the call has to say, with a limit of
// 60000 ms, one minute. A timeout does not prove that the server did nothing, so read the order
// again before repeating the call.
QCoro::Task<Json> Client::prepareOrder(std::string id) {
    Json body = co_await request("/vendor/zereraz/pedidos/" + segment(id) + "/preparar",
                                 timeout(post(Json::object()), 60000));
    co_return field(body, "order");
}

QCoro::Task<Json> Client::requestCarrier(std::string id, std::string fulfillmentId) {
    // timeout takes the finished options and changes timeoutMs alone, so the method and body set
    // by post survive the wrapping.
    Options options_ = timeout(post({{"fulfillment_id", fulfillmentId}}), 60000);
    Json body = co_await request("/vendor/zereraz/pedidos/" + segment(id) + "/transportista",
                                 std::move(options_));
    co_return field(body, "order");
}

QCoro::Task<Json> Client::setAutoCarrier(bool flag) {
    Options options_ = post({{"auto_carrier", flag}});
    Json body = co_await request("/vendor/zereraz/pedidos/ajustes", std::move(options_));
    // Returns the setting as the answer states it, not the flag that was sent; it is null when the
    // answer leaves it out.
    co_return field(body, "auto_carrier");
}

QCoro::Task<Json> Client::pickupStatus() {
    co_return co_await request("/vendor/pos/punto-recogida");
}

QCoro::Task<Json> Client::pickupScan(std::string code) {
    Options options_ = post({{"code", code}});
    Json body = co_await request("/vendor/pos/punto-recogida/escanear", std::move(options_));
    co_return field(body, "parcels");
}

QCoro::Task<Json> Client::pickupReceive(std::string parcelId) {
    Json body =
        co_await request("/vendor/pos/punto-recogida/paquetes/" + segment(parcelId) + "/recibir",
                         post(Json::object()));
    co_return field(body, "parcel");
}

// The body goes out as the caller built it. The whole answer comes back without passing through
// field, so the caller must check its shape before reading members.
QCoro::Task<Json> Client::pickupDeliver(std::string parcelId, Json body) {
    co_return co_await request(
        "/vendor/pos/punto-recogida/paquetes/" + segment(parcelId) + "/entregar",
        post(std::move(body)));
}

QCoro::Task<Json> Client::pickupSettleCash(std::string parcelId, Json body) {
    co_return co_await request(
        "/vendor/pos/punto-recogida/paquetes/" + segment(parcelId) + "/efectivo",
        post(std::move(body)));
}

QCoro::Task<Json> Client::salesReport(std::string from, std::string to) {
    // The same path as salesReportFull, with the limit fixed at 1. A caller that needs a longer
    // list must use that method instead.
    Options options_ = get({{"from", from}, {"to", to}, {"limit", 1}});
    co_return co_await request("/vendor/informes/ventas", std::move(options_));
}

QCoro::Task<Json> Client::recentSales(std::string sessionId, int limit) {
    Options options_ = get({{"session_id", sessionId}, {"limit", limit}});
    Json body = co_await request("/vendor/pos/sales", std::move(options_));
    co_return field(body, "sales");
}

QCoro::Task<Json> Client::salesReportFull(std::string from, std::string to, int limit) {
    Options options_ = get({{"from", from}, {"to", to}, {"limit", limit}});
    co_return co_await request("/vendor/informes/ventas", std::move(options_));
}

QCoro::Task<Json> Client::purchases(Json filter) {
    // Names outside this list are dropped without an error, so a new filter needs its name added
    // here. For example {"q": " abc ", "foo": 1} becomes {"q": "abc", "limit": 30, "offset": 0}.
    Json query = pickQuery(filter, {"kind", "status", "payment", "approval", "supplier_id", "q",
                                    "from", "limit", "offset"});
    trimMember(query, "q");
    // A default fills a member that is missing or null, so a limit of 0 set by the caller is kept.
    defaultMember(query, "limit", 30);
    defaultMember(query, "offset", 0);
    co_return co_await request("/vendor/purchase-invoices", get(std::move(query)));
}

QCoro::Task<Json> Client::purchase(std::string id) {
    Json body = co_await request("/vendor/purchase-invoices/" + segment(id));
    co_return field(body, "purchase_invoice");
}

QCoro::Task<Json> Client::createPurchase(std::string kind) {
    Options options_ = post({{"kind", kind}});
    Json body = co_await request("/vendor/purchase-invoices", std::move(options_));
    co_return field(body, "purchase_invoice");
}

QCoro::Task<Json> Client::payPurchase(std::string id, Json body) {
    Json answer = co_await request("/vendor/purchase-invoices/" + segment(id) + "/payment",
                                   post(std::move(body)));
    co_return field(answer, "purchase_invoice");
}

QCoro::Task<Json> Client::suppliers(Json filter) {
    Json query = pickQuery(filter, {"q", "limit", "offset"});
    trimMember(query, "q");
    defaultMember(query, "limit", 50);
    defaultMember(query, "offset", 0);
    co_return co_await request("/vendor/suppliers", get(std::move(query)));
}

QCoro::Task<Json> Client::ledgerEntries(Json filter) {
    Json query =
        pickQuery(filter, {"from", "to", "status", "journal", "account", "limit", "offset"});
    // Trimming does not remove the member: an account of two spaces stays in the query as an empty
    // string.
    trimMember(query, "account");
    defaultMember(query, "limit", 50);
    defaultMember(query, "offset", 0);
    co_return co_await request("/vendor/contabilidad/asientos", get(std::move(query)));
}

QCoro::Task<Json> Client::ledgerEntry(std::string id) {
    Json body = co_await request("/vendor/contabilidad/asientos/" + segment(id));
    co_return field(body, "entry");
}

QCoro::Task<Json> Client::validateEntries(Json ids) {
    // The ids are moved in unchecked, so an empty array or null is posted too. The caller decides
    // whether there is anything to validate.
    Options options_ = post({{"ids", std::move(ids)}});
    co_return co_await request("/vendor/contabilidad/validar", std::move(options_));
}

QCoro::Task<Json> Client::proposeEntries(std::string from, std::string to) {
    Options options_ = post({{"from", from}, {"to", to}});
    co_return co_await request("/vendor/contabilidad/proponer", std::move(options_));
}

QCoro::Task<Json> Client::trialBalance(std::string from, std::string to) {
    Options options_ = get({{"from", from}, {"to", to}});
    co_return co_await request("/vendor/contabilidad/balance", std::move(options_));
}

QCoro::Task<Json> Client::generalLedger(std::string account, std::string from, std::string to) {
    Options options_ = get({{"account", account}, {"from", from}, {"to", to}});
    co_return co_await request("/vendor/contabilidad/mayor", std::move(options_));
}

QCoro::Task<Json> Client::ledgerAccounts() {
    co_return co_await request("/vendor/contabilidad/cuentas");
}

QCoro::Task<Json> Client::wallet() {
    Json body = co_await request("/vendor/cartera");
    co_return field(body, "wallet");
}

QCoro::Task<Json> Client::conversations(Json filter) {
    // The filter's unread is a switch, while the query carries it as the text "true" or not at
    // all. Thus true, 1 and any non-empty string become "true", and false, 0, null and an empty
    // string remove it. The string "false" is not empty, so it counts as on.
    Json query = pickQuery(filter, {"q", "unread", "offset", "limit"});
    if (query.contains("unread")) {
        if (truthy(query["unread"])) {
            query["unread"] = "true";
        } else {
            query.erase("unread");
        }
    }
    // An offset of 0 is left out of the query here, where purchases and suppliers send it; no
    // default puts it back.
    dropZero(query, "offset");
    defaultMember(query, "limit", 50);
    Json body = co_await request("/vendor/mensajes", get(std::move(query)));
    Json list = field(body, "conversations");
    // Callers can loop over the list without a check: a missing or null list becomes an empty
    // array.
    if (!list.is_array()) list = Json::array();
    Json count = field(body, "count");
    // The fallback counts this page, not all matches: with 50 conversations returned out of 200
    // and no count in the answer, it gives 50. It must follow the array check, so that a missing
    // list counts as 0.
    if (!count.is_number()) count = list.size();
    co_return Json{{"conversations", list}, {"count", count}};
}

QCoro::Task<Json> Client::unreadMessages() {
    Json body = co_await request("/vendor/mensajes/no-leidos");
    // There is no array fallback here, unlike in conversations(), so the result is null when the
    // member is absent.
    co_return field(body, "conversations");
}

QCoro::Task<Json> Client::conversation(std::string id) {
    Json body = co_await request("/vendor/mensajes/" + segment(id));
    // field runs first for its check: writing a member into a body that is null would quietly turn
    // it into an object, and the failed answer would look like a conversation.
    Json hasMore = field(body, "has_more");
    // Makes the member a real boolean for the caller: absent, null or 0 becomes false, 1 becomes
    // true. The rest of the body is left as it came.
    body["has_more"] = truthy(hasMore);
    co_return body;
}

QCoro::Task<Json> Client::olderMessages(std::string id, std::string before) {
    Options options_ = get({{"antes", before}});
    Json body =
        co_await request("/vendor/mensajes/" + segment(id) + "/anteriores", std::move(options_));
    // Builds a new object with these two members alone, so anything else in the answer is lost,
    // whereas conversation() keeps the whole body.
    co_return Json{{"messages", field(body, "messages")},
                   {"has_more", truthy(field(body, "has_more"))}};
}

// Uses send instead of request because the result is the file's bytes, not JSON. That leaves the
// status check to this method.
QCoro::Task<QByteArray> Client::messageAttachment(std::string id, std::string attachmentId) {
    Options options;
    options.timeoutMs = 60000;
    RawAnswer answer =
        co_await send("/vendor/mensajes/" + segment(id) + "/adjuntos/" + segment(attachmentId),
                      std::move(options));
    // Without this test an error answer would be returned as if it were the attachment. 200 to 299
    // pass; 199, 302 and 404 throw. The body is parsed as JSON on failure only, to build the
    // error.
    if (answer.status < 200 || answer.status > 299) {
        throw apiError(answer.status, parseBody(answer.body));
    }
    co_return answer.body;
}

QCoro::Task<Json> Client::markConversationRead(std::string id) {
    co_return co_await request("/vendor/mensajes/" + segment(id) + "/leido", post(Json::object()));
}

QCoro::Task<Json> Client::sendMessage(std::string id, std::string text) {
    // The text is sent as typed, neither trimmed nor checked for being empty.
    Options options_ = post({{"body", text}});
    Json body =
        co_await request("/vendor/mensajes/" + segment(id) + "/mensajes", std::move(options_));
    co_return field(body, "message");
}

QCoro::Task<Json> Client::invoices(Json filter) {
    Json query = pickQuery(filter, {"kind", "status", "q", "from", "to", "offset", "limit"});
    dropZero(query, "offset");
    defaultMember(query, "limit", 30);
    Json body = co_await request("/vendor/invoices", get(std::move(query)));
    // Both members are always present, but either is null if the answer lacks it; count has no
    // fallback to the list's size, unlike in conversations().
    co_return Json{{"invoices", field(body, "invoices")}, {"count", field(body, "count")}};
}

QCoro::Task<Json> Client::invoice(std::string id) {
    Json body = co_await request("/vendor/invoices/" + segment(id));
    co_return field(body, "invoice");
}

// Gives the whole JSON answer, not bytes as messageAttachment does, so the caller has to take the
// document out of it. It has the same one-minute limit.
QCoro::Task<Json> Client::invoicePdf(std::string id) {
    Options options;
    options.timeoutMs = 60000;
    co_return co_await request("/vendor/invoices/" + segment(id) + "/pdf", std::move(options));
}

QCoro::Task<Json> Client::issueInvoice(std::string id) {
    Json body =
        co_await request("/vendor/invoices/" + segment(id) + "/issue", post(Json::object()));
    co_return field(body, "invoice");
}

// The id is the quote's, although the path is that of invoices. Read the id of the result from the
// returned invoice rather than assuming it is unchanged.
QCoro::Task<Json> Client::convertQuote(std::string id) {
    Json body =
        co_await request("/vendor/invoices/" + segment(id) + "/convert", post(Json::object()));
    co_return field(body, "invoice");
}

QCoro::Task<Json> Client::emailInvoice(std::string id) {
    co_return co_await request("/vendor/invoices/" + segment(id) + "/email",
                               timeout(post(Json::object()), 60000));
}

QCoro::Task<Json> Client::customers(Json filter) {
    Json query = pickQuery(filter, {"q", "offset", "limit"});
    dropZero(query, "offset");
    defaultMember(query, "limit", 30);
    Json body = co_await request("/vendor/store-customers", get(std::move(query)));
    // The server's store_customers is renamed to customers here; the views depend on the new name,
    // so a change on either side has to be matched in this line.
    co_return Json{{"customers", field(body, "store_customers")}, {"count", field(body, "count")}};
}

QCoro::Task<Json> Client::customer(std::string id) {
    Json body = co_await request("/vendor/store-customers/" + segment(id));
    co_return field(body, "store_customer");
}

QCoro::Task<Json> Client::createCustomer(Json body) {
    Json answer = co_await request("/vendor/store-customers", post(std::move(body)));
    co_return field(answer, "store_customer");
}

QCoro::Task<Json> Client::updateCustomer(std::string id, Json body) {
    // An update is a POST like a creation, and the id in the path is what tells them apart.
    Json answer = co_await request("/vendor/store-customers/" + segment(id), post(std::move(body)));
    co_return field(answer, "store_customer");
}

QCoro::Task<Json> Client::customerCredit(std::string id) {
    Json body = co_await request("/vendor/pos/credit/" + segment(id));
    co_return Json{{"owed", field(body, "owed")}, {"entries", field(body, "entries")}};
}

QCoro::Task<Json> Client::clockStatus() {
    Json body = co_await request("/vendor/pos/fichar");
    co_return field(body, "people");
}

QCoro::Task<Json> Client::clock(Json entry) {
    // Copies the three members by name, so others in entry never reach the server. A missing one
    // is sent as null; an entry that is not an object makes value throw before any request is
    // made.
    Json sent = {{"member_id", entry.value("member_id", Json(nullptr))},
                 {"pin", entry.value("pin", Json(nullptr))},
                 {"action", entry.value("action", Json(nullptr))}};
    Json registerId = entry.value("register_id", Json(nullptr));
    // register_id is optional and is left out altogether when it is missing, empty or not a
    // string, rather than sent as null. is_string must come first, since get_ref throws on another
    // type.
    if (registerId.is_string() && !registerId.get_ref<const std::string&>().empty()) {
        sent["register_id"] = registerId;
    }
    co_return co_await request("/vendor/pos/fichar", post(std::move(sent)));
}

QCoro::Task<Json> Client::timeEntries(Json filter) {
    // No defaults are added: an empty filter gives an empty query object, and the range is then up
    // to the server.
    Options options_ = get(pickQuery(filter, {"from", "to", "member_id"}));
    co_return co_await request("/vendor/pos/fichajes", std::move(options_));
}

QCoro::Task<Json> Client::absences(int year) {
    Options options_ = get({{"year", year}});
    co_return co_await request("/vendor/pos/ausencias", std::move(options_));
}

QCoro::Task<Json> Client::requestAbsence(Json body) {
    Json answer = co_await request("/vendor/pos/ausencias", post(std::move(body)));
    co_return field(answer, "ausencia");
}

QCoro::Task<Json> Client::decideAbsence(std::string id, std::string action, std::string reason) {
    // An empty reason is sent as null. It is not trimmed first, so a reason of one space goes out
    // as text.
    Options options_ = post({{"accion", action}, {"motivo", nullWhenEmpty(reason)}});
    Json answer = co_await request("/vendor/pos/ausencias/" + segment(id), std::move(options_));
    co_return field(answer, "ausencia");
}

QCoro::Task<Json> Client::treasury(bool estimates) {
    Options options_ = get({{"estimates", estimates}});
    Json body = co_await request("/vendor/tesoreria", std::move(options_));
    co_return field(body, "forecast");
}

QCoro::Task<Json> Client::bankAccounts() {
    Json body = co_await request("/vendor/bank-accounts");
    co_return field(body, "bank_accounts");
}

QCoro::Task<Json> Client::bankLines(Json filter) {
    Json query = {{"sugzererazs", "0"}};
    // update merges the picked members into the object begun above; a plain assignment would
    // replace it.
    query.update(pickQuery(filter, {"account_id", "direction", "status", "q", "limit", "offset"}));
    trimMember(query, "q");
    defaultMember(query, "limit", 50);
    defaultMember(query, "offset", 0);
    co_return co_await request("/vendor/bank-lines", get(std::move(query)));
}

}  // namespace api
