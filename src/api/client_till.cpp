/*
 * Turns method arguments into requests to the server and hands back the part of the JSON answer
 * that the caller needs. A typical call builds its Options with post() or get(), adds account() or
 * timeout() where needed, awaits request() and reads the answer through field(), which throws on a
 * body that is not an object and gives null for a missing member. catalogPage() differs: it uses
 * send() and does the parsing and the status check itself. Strings and Json arguments are taken by
 * value, so a coroutine still owns them after it has been suspended.
 */
#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include "api/catalog_search.h"
#include "api/client.h"
#include "api/request_helpers.h"

namespace api {

using namespace requests;

// The calls of the till: account, registers and sessions, selling, operators,
// the device, its catalogue and its outbox.

QCoro::Task<std::string> Client::login(std::string email, std::string password) {
    // The password goes exactly as typed, since spaces may belong to it; only the email is
    // trimmed.
    Options options = post({{"email", trimmed(email)}, {"password", password}});
    // The token is set explicitly to an empty one, in the place where sellers() puts the caller's
    // token.
    options.token = std::optional<std::string>();
    options.seller = false;
    Json body = co_await request("/auth/member/emailpass", std::move(options));
    Json token = field(body, "token");
    // A missing token arrives here as null, so the type check has to come before get_ref, which
    // throws on anything but a string.
    if (!token.is_string() || token.get_ref<const std::string&>().empty()) {
        throw std::runtime_error("Respuesta no válida de Quelvo");
    }
    co_return token.get<std::string>();
}

// Asks once for at most 50 memberships and follows no further page. An answer object without the
// list gives an empty vector, not an error.
QCoro::Task<std::vector<Json>> Client::sellers(std::string token) {
    Options options = get({{"limit", 50}});
    options.seller = false;
    options.token = std::optional<std::string>(token);
    Json body = co_await request("/vendor/sellers", std::move(options));
    Json members = field(body, "seller_members");
    std::vector<Json> result;
    if (members.is_array()) {
        for (const Json& member : members) {
            if (!member.is_object()) continue;
            auto seller = member.find("seller");
            if (seller == member.end() || !seller->is_object()) continue;
            auto status = seller->find("status");
            // Only the exact text "terminated" drops a seller; one without a status, or with a
            // status that is not text, is kept.
            if (status != seller->end() && status->is_string() && *status == "terminated") continue;
            result.push_back(*seller);
        }
    }
    co_return result;
}

QCoro::Task<Json> Client::me(bool asAccount) {
    Options options = get();
    options.asAccount = asAccount;
    Json body = co_await request("/vendor/equipo/me", std::move(options));
    co_return field(body, "me");
}

// Pairs the profile with the rules of its own country: with country "es", rules becomes
// countries["es"]. The key must match exactly. rules stays null when the country is missing or is
// not text, or when countries has no such entry.
QCoro::Task<Json> Client::fiscal() {
    Json body = co_await request("/vendor/invoicing/profile");
    Json profile = field(body, "profile");
    Json countries = field(body, "countries");
    Json rules = nullptr;
    if (profile.is_object() && countries.is_object()) {
        auto country = profile.find("country");
        if (country != profile.end() && country->is_string()) {
            auto entry = countries.find(country->get<std::string>());
            if (entry != countries.end()) rules = *entry;
        }
    }
    co_return Json{{"profile", profile}, {"rules", rules}};
}

// Gives null, not an empty array, when the answer has no registers member.
QCoro::Task<Json> Client::registers() {
    Json body = co_await request("/vendor/pos/registers");
    co_return field(body, "registers");
}

QCoro::Task<Json> Client::openRegister(std::string registerId, double openingCash) {
    Options options_ = post({{"opening_cash", openingCash}});
    Json body = co_await request("/vendor/pos/registers/" + segment(registerId) + "/open",
                                 std::move(options_));
    co_return field(body, "session");
}

QCoro::Task<Json> Client::session(std::string sessionId) {
    Json body = co_await request("/vendor/pos/sessions/" + segment(sessionId));
    co_return field(body, "session");
}

QCoro::Task<Json> Client::closeSession(std::string sessionId, double countedCash,
                                       std::string notes) {
    // Notes made only of spaces trim to an empty text and are sent as null.
    Options options_ =
        post({{"counted_cash", countedCash}, {"notes", nullWhenEmpty(trimmed(notes))}});
    Json body = co_await request("/vendor/pos/sessions/" + segment(sessionId) + "/close",
                                 std::move(options_));
    co_return field(body, "session");
}

QCoro::Task<void> Client::cashMovement(std::string sessionId, std::string type, double amount,
                                       std::string reason) {
    // An empty reason is sent as an empty text, unlike the notes of closeSession(), which become
    // null.
    Options options_ = post({{"type", type}, {"amount", amount}, {"reason", trimmed(reason)}});
    // The body of the answer is not passed to field(), so its shape is not checked here.
    co_await request("/vendor/pos/sessions/" + segment(sessionId) + "/cash", std::move(options_));
}

// Not a coroutine itself: it returns the task of searchCatalog(), whose frame takes over the moved
// strings. Passing nullopt leaves timeoutMs at its default.
QCoro::Task<Json> Client::search(std::string registerId, std::string text, int limit) {
    return searchCatalog(*this, std::move(registerId), std::move(text), limit, std::nullopt);
}

// The client is held by reference across the wait, so it must outlive the task. timeoutMs lets a
// caller set its own time limit for the search.
QCoro::Task<Json> searchCatalog(Client& client, std::string registerId, std::string text, int limit,
                                std::optional<int> timeoutMs) {
    Options options_ = get({{"q", trimmed(text)}, {"limit", limit}});
    if (timeoutMs) options_ = timeout(std::move(options_), *timeoutMs);
    Json body = co_await client.request("/vendor/pos/registers/" + segment(registerId) + "/catalog",
                                        std::move(options_));
    co_return field(body, "items");
}

QCoro::Task<Json> Client::createSale(Json sale) {
    Json body = co_await request("/vendor/pos/sales", post(std::move(sale)));
    co_return field(body, "sale");
}

// Sends a reduced copy of the lines: members not named here stay behind, and missing ones go as
// null, except the discount. Each line must be an object, as value() throws on other kinds. When
// lines is not an array, an empty list is sent.
QCoro::Task<Json> Client::posPromotions(std::string registerId, Json lines) {
    Json sent = Json::array();
    if (lines.is_array()) {
        for (const Json& line : lines) {
            Json out = Json::object();
            out["inventory_item_id"] = line.value("inventory_item_id", Json(nullptr));
            out["quantity"] = line.value("quantity", Json(nullptr));
            out["unit_price"] = line.value("unit_price", Json(nullptr));
            auto discount = line.find("discount_percent");
            // A discount of 0 is treated like none at all: 0 sends no discount_percent, while 12.5
            // is sent as 12.5.
            if (discount != line.end() && discount->is_number() && discount->get<double>() != 0.0) {
                out["discount_percent"] = *discount;
            }
            out["tax_rate"] = line.value("tax_rate", Json(nullptr));
            sent.push_back(std::move(out));
        }
    }
    Options options_ = post({{"lines", sent}});
    Json body = co_await request("/vendor/pos/registers/" + segment(registerId) + "/promotions",
                                 std::move(options_));
    co_return field(body, "line_discounts");
}

// The ticket travels as base64 text inside the JSON answer and is returned as the decoded bytes.
QCoro::Task<QByteArray> Client::saleTicket(std::string saleId, int columns) {
    Options options_ = get({{"format", "escpos"}, {"columns", columns}, {"code_page", 19}});
    Json body =
        co_await request("/vendor/pos/sales/" + segment(saleId) + "/ticket", std::move(options_));
    Json data = field(body, "data");
    if (!data.is_string()) {
        throw std::runtime_error("Respuesta no válida de Quelvo");
    }
    // Without AbortOnBase64DecodingErrors Qt skips invalid characters, and a damaged ticket would
    // come out as different bytes instead of failing below.
    auto decoded =
        QByteArray::fromBase64Encoding(QByteArray::fromStdString(data.get<std::string>()),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        throw std::runtime_error("Respuesta no válida de Quelvo");
    }
    co_return *decoded;
}

// Looks a sale up by its key in the sales list, cut to one entry; null means that the answer held
// no sale.
QCoro::Task<Json> Client::saleByKey(std::string idempotencyKey) {
    Options options_ = get({{"idempotency_key", idempotencyKey}, {"limit", 1}});
    Json body = co_await request("/vendor/pos/sales", std::move(options_));
    Json sales = field(body, "sales");
    if (sales.is_array() && !sales.empty()) co_return sales.front();
    co_return Json(nullptr);
}

// The sale is named by its session and idempotency key, so the caller needs no sale id.
QCoro::Task<Json> Client::cancelSale(std::string sessionId, std::string idempotencyKey) {
    Options options_ = post({{"session_id", sessionId}, {"idempotency_key", idempotencyKey}});
    Json body = co_await request("/vendor/pos/sales/cancel", std::move(options_));
    co_return field(body, "sale");
}

QCoro::Task<Json> Client::operators(std::string registerId) {
    Options options_ = account(get({{"register_id", registerId}}));
    Json body = co_await request("/vendor/equipo/operadores", std::move(options_));
    co_return field(body, "operators");
}

// Returns the whole body, not just the token. An object without a token passes too, so the caller
// has to look for it.
QCoro::Task<Json> Client::operatorLogin(std::string memberId, std::string pin,
                                        std::string registerId) {
    Options options_ =
        account(post({{"member_id", memberId}, {"pin", pin}, {"register_id", registerId}}));
    Json body = co_await request("/vendor/equipo/operador", std::move(options_));
    field(body, "token");  // the answer must be an object
    co_return body;
}

// Unlike operatorLogin(), this request is not marked with account(), so asAccount keeps its
// default.
QCoro::Task<Json> Client::authorizeDiscount(std::string memberId, std::string pin,
                                            std::string registerId, double percent) {
    Options options_ = post({{"member_id", memberId},
                             {"pin", pin},
                             {"register_id", registerId},
                             {"discount_percent", percent}});
    Json body = co_await request("/vendor/equipo/autorizar-descuento", std::move(options_));
    // Called only for its check that the body is an object; the value is dropped, and a missing
    // token does not throw.
    field(body, "token");
    co_return body;
}

// Only these three members of the device are sent, a missing one as null. device must be an
// object, or value() throws.
QCoro::Task<Json> Client::registerDevice(Json device) {
    Json sent = {{"register_id", device.value("register_id", Json(nullptr))},
                 {"name", device.value("name", Json(nullptr))},
                 {"platform", device.value("platform", Json(nullptr))}};
    Json body = co_await request("/vendor/pos/devices", account(post(std::move(sent))));
    co_return field(body, "device");
}

// send() gives the status and the unparsed bytes, which is what lets the parsing be placed
// elsewhere. The time limit is 60 seconds.
QCoro::Task<Json> Client::catalogPage(std::string deviceId, int offset, int limit) {
    Options options_ = timeout(account(get({{"offset", offset}, {"limit", limit}})), 60000);
    RawAnswer answer = co_await send("/vendor/pos/devices/" + segment(deviceId) + "/catalog",
                                     std::move(options_));
    // A page is a few hundred kilobytes of JSON, several milliseconds to
    // read: that happens on a worker, so that the screens keep painting
    // through a download.
    QFuture<Json> parsing = QtConcurrent::run([bytes = std::move(answer.body)] { return parseBody(bytes); });
    // The body is parsed before the status is judged because apiError() takes the parsed JSON of a
    // failed answer. Only answer.body was moved from, so answer.status still holds its value.
    Json body = co_await parsing;
    if (answer.status < 200 || answer.status > 299) throw apiError(answer.status, std::move(body));
    field(body, "items");
    co_return body;
}

// Events keep their order and are cut down to five members, with null for a missing one. As with
// the lines of posPromotions(), each must be an object.
QCoro::Task<Json> Client::syncDevice(std::string deviceId, Json events) {
    // Starting from an array makes an empty batch go out as [] and not as null.
    Json sent = Json::array();
    if (events.is_array()) {
        for (const Json& event : events) {
            sent.push_back({{"client_id", event.value("client_id", Json(nullptr))},
                            {"sequence", event.value("sequence", Json(nullptr))},
                            {"type", event.value("type", Json(nullptr))},
                            {"occurred_at", event.value("occurred_at", Json(nullptr))},
                            {"payload", event.value("payload", Json(nullptr))}});
        }
    }
    // Two minutes, twice the limit of catalogPage().
    Options options_ = timeout(account(post({{"events", sent}})), 120000);
    Json body =
        co_await request("/vendor/pos/devices/" + segment(deviceId) + "/sync", std::move(options_));
    field(body, "events");
    co_return body;
}

}  // namespace api
