// The back office the till shows: the web shop's orders to prepare and hand to
// carriers, the customer conversations and the store
// wallet; and the loopback-only calls that add an order or a customer message
// so that a demo or a test can see the chime and the unread badge move.

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app.h"
#include "backoffice_data.h"
#include "levels.h"
#include "clock.h"
#include "money.h"
#include "routes.h"
#include "storage.h"

namespace demo {

namespace {

// Reads the flag from members on each call, so a change of owner counts from the next request. The
// member must also belong to the caller's seller; no row and a zero flag both end in the same 403.
// The wallet uses this in place of requireLevel.
void requireOwner(App& app, const Caller& caller) {
    auto stmt = app.db().prepare("SELECT is_owner FROM members WHERE id = ? AND seller_id = ?");
    stmt.bind(caller.member()).bind(caller.seller_id);
    if (!stmt.step() || stmt.i64(0) == 0) throw HttpError(403, "Solo el dueño ve la cartera", "FORBIDDEN");
}

// Off unless the seller's row in meta holds exactly "1", so a store that has not set it gets no
// automatic requests. The settings route below writes the same key, the prefix followed by the
// seller id.
bool autoCarrier(Db& db, const std::string& sellerId) {
    auto stmt = db.prepare("SELECT value FROM meta WHERE key = ?");
    stmt.bind("auto_carrier:" + sellerId);
    return stmt.step() && stmt.text(0) == "1";
}

// The refusals come from columns of their own, not from the order's JSON. That keeps them out of
// what the till receives, and saveOrder, which writes the JSON alone, leaves them in place.
struct StoredOrder {
    Json order;
    std::optional<std::string> refusePrepare, refuseCarrier;
};

// The seller is part of the search, so an order of another store gives the same 404 as one that
// does not exist. The result is a copy: changes to it last only if saveOrder is called.
StoredOrder readOrder(Db& db, const Caller& caller, const std::string& id) {
    auto stmt = db.prepare("SELECT json, refuse_prepare, refuse_carrier FROM web_orders WHERE id = ? AND seller_id = ?");
    stmt.bind(id).bind(caller.seller_id);
    if (!stmt.step()) throw HttpError(404, "Ese pedido no existe", "ORDER_NOT_FOUND");
    return {Json::parse(stmt.text(0)), stmt.optText(1), stmt.optText(2)};
}

// Replaces the whole JSON and finds the row by id alone, so the order passed in must come from
// readOrder, which has already checked the seller.
void saveOrder(Db& db, const Json& order) {
    auto stmt = db.prepare("UPDATE web_orders SET json = ? WHERE id = ?");
    stmt.bind(order.dump()).bind(order["id"].get<std::string>()).run();
}

// Asking for the carrier of a package: the label is made; the store's own
// courier and the platform's service pick up, a home-delivery label is made
// and its pickup asked for.
void requestCarrierFor(Json& package) {
    package["carrier_requested"] = true;
    // A package in the "office" state keeps it and only gets the flag; any other state, "ready"
    // and empty included, becomes "requested".
    if (package.value("carrier_state", std::string()) != "office") package["carrier_state"] = "requested";
}

// Newest activity first, with the id to settle equal times so that pages do not shuffle between
// requests. The order comes from the last_at column, not from the JSON, so whoever changes the
// last message must write both.
Json conversationsOf(Db& db, const std::string& sellerId) {
    auto stmt = db.prepare("SELECT json FROM bo_conversations WHERE seller_id = ? ORDER BY last_at DESC, id");
    stmt.bind(sellerId);
    Json list = Json::array();
    while (stmt.step()) list.push_back(Json::parse(stmt.text(0)));
    return list;
}

// Besides reading, this is the check that a conversation belongs to the caller's store. Some
// routes call it for that alone and drop the result, because bo_messages is searched without a
// seller.
Json readConversation(Db& db, const Caller& caller, const std::string& id) {
    auto stmt = db.prepare("SELECT json FROM bo_conversations WHERE id = ? AND seller_id = ?");
    stmt.bind(id).bind(caller.seller_id);
    if (!stmt.step()) throw HttpError(404, "Esa conversación no existe", "CONVERSATION_NOT_FOUND");
    return Json::parse(stmt.text(0));
}

// The messages of a thread before `beforeSeq` (all when 0), the newest
// `limit` of them oldest first, and whether older ones exist.
std::pair<Json, bool> messagesBefore(Db& db, const std::string& conversationId, std::int64_t beforeSeq, int limit) {
    // beforeSeq is bound twice, once to switch the filter off when it is 0 and once as the limit
    // itself, which is exclusive.
    auto stmt = db.prepare(
        "SELECT json FROM bo_messages WHERE conversation_id = ? AND (? = 0 OR seq < ?) ORDER BY seq DESC LIMIT ?");
    // One row more than asked for is read, to learn whether older messages exist without a second
    // count. With 25 messages and a limit of 20, 21 rows come back and `more` is true; with
    // exactly 20 messages, 20 come back and it is false.
    stmt.bind(conversationId).bind(beforeSeq).bind(beforeSeq).bind(limit + 1);
    std::vector<Json> newestFirst;
    while (stmt.step()) newestFirst.push_back(Json::parse(stmt.text(0)));
    const bool more = static_cast<int>(newestFirst.size()) > limit;
    // Rows run from newest to oldest, so the last one is the extra, and it must go before the list
    // is turned round. It will be the newest message of the next page.
    if (more) newestFirst.pop_back();
    Json out = Json::array();
    for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) out.push_back(*it);
    return {out, more};
}

// Shared by the opening of a thread and by its older pages.
constexpr int kThreadPage = 20;

}  // namespace

void addBackofficeRoutes(Router& router, App& app) {
    router.add("GET", "/vendor/zereraz/pedidos", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "pedidos", "edit");
        Db& db = app.db();
        auto stmt = db.prepare("SELECT json FROM web_orders WHERE seller_id = ? ORDER BY position");
        stmt.bind(caller.seller_id);
        Json orders = Json::array();
        while (stmt.step()) orders.push_back(Json::parse(stmt.text(0)));
        return Reply{200, Json{{"orders", orders}, {"auto_carrier", autoCarrier(db, caller.seller_id)}}, {}};
    });

    router.add("POST", "/vendor/zereraz/pedidos/{}/preparar", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "pedidos", "edit");
        Db& db = app.db();
        StoredOrder stored = readOrder(db, caller, req.params[0]);
        // A stored refusal wins over every check on the content of the order, and its text goes
        // out as the message of the 409.
        if (stored.refusePrepare) throw HttpError(409, *stored.refusePrepare);
        Json& order = stored.order;
        // Preparing empties this list, so a repeated call ends here and does not make a second
        // package from the same lines.
        if (order["to_prepare"].empty()) throw HttpError(409, "QUELVO_PEDIDO_SIN_ENVIO");
        Json items = Json::array();
        for (const Json& line : order["to_prepare"]) items.push_back({{"quantity", line["quantity"]}, {"title", line["title"]}});
        const std::string carrier = order.value("carrier", std::string("ninguno"));
        // The number follows the packages already in `ready`: an order o1 with two of them gets
        // o1_f3.
        Json package{{"id", order["id"].get<std::string>() + "_f" + std::to_string(order["ready"].size() + 1)},
                     {"items", items},
                     {"carrier_requested", false},
                     {"carrier_state", carrier == "sendcloud" ? "ready" : ""}};
        // Runs after the package has its first state, so with the setting on a sendcloud package
        // goes straight from "ready" to "requested". An order with carrier "ninguno" is left alone
        // even then.
        if (carrier != "ninguno" && autoCarrier(db, caller.seller_id)) requestCarrierFor(package);
        // Everything pending goes into one package. Emptying this list and adding to `ready` are
        // saved in a single write, so the lines are not seen in both places or in neither.
        order["to_prepare"] = Json::array();
        order["ready"].push_back(package);
        saveOrder(db, order);
        return Reply{200, Json{{"order", order}}, {}};
    });

    router.add("POST", "/vendor/zereraz/pedidos/{}/transportista", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "pedidos", "edit");
        Db& db = app.db();
        StoredOrder stored = readOrder(db, caller, req.params[0]);
        if (stored.refuseCarrier) throw HttpError(409, *stored.refuseCarrier);
        Json& order = stored.order;
        if (order.value("carrier", std::string()) == "ninguno") throw HttpError(409, "QUELVO_PEDIDO_SIN_TRANSPORTISTA");
        const std::string packageId = requireText(req.json(), "fulfillment_id");
        bool found = false;
        // Taken by reference, so that the change lands inside the order that is saved below; a
        // copy would be lost.
        for (Json& package : order["ready"]) {
            if (package.value("id", std::string()) != packageId) continue;
            // A package whose carrier was already asked for is refused with the same code as an
            // unknown one, so the request is made once.
            if (package.value("carrier_requested", false)) throw HttpError(409, "QUELVO_PEDIDO_SIN_ENVIO");
            requestCarrierFor(package);
            found = true;
        }
        // Thrown before the save, so an unknown package id leaves the stored order as it was.
        if (!found) throw HttpError(409, "QUELVO_PEDIDO_SIN_ENVIO");
        saveOrder(db, order);
        return Reply{200, Json{{"order", order}}, {}};
    });

    router.add("POST", "/vendor/zereraz/pedidos/ajustes", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        // Changing the setting takes the "manage" level, while working with the orders takes
        // "edit".
        requireLevel(app, caller, "pedidos", "manage", "QUELVO_PEDIDOS_SOLO_ENCARGADO");
        const Json body = req.json();
        // Only a real JSON boolean will do; 1 or "true" gives a 400.
        if (!body.contains("auto_carrier") || !body["auto_carrier"].is_boolean()) throw HttpError(400, "auto_carrier must be true or false");
        setMeta(app.db(), "auto_carrier:" + caller.seller_id, body["auto_carrier"].get<bool>() ? "1" : "0");
        // The value is read back from the database, so the reply shows what was stored.
        return Reply{200, Json{{"auto_carrier", autoCarrier(app.db(), caller.seller_id)}}, {}};
    });

    router.add("GET", "/vendor/mensajes/no-leidos", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "mensajes", "view");
        std::int64_t unread = 0;
        // Counts conversations, not messages: unread values of 3, 0 and 1 give 2.
        for (const Json& c : conversationsOf(app.db(), caller.seller_id)) unread += c.value("unread", 0) > 0 ? 1 : 0;
        return Reply{200, Json{{"conversations", unread}}, {}};
    });

    router.add("GET", "/vendor/mensajes", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "mensajes", "view");
        // Trimmed and lowered to match the lowered text it is compared with. A search of blanks
        // alone becomes empty and filters nothing.
        const std::string q = lowered(trimmed(req.queryValue("q").value_or("")));
        const bool unreadOnly = req.queryValue("unread").value_or("") == "true";
        // Text that is not a number reads as 0, and a negative offset is raised to 0.
        const auto offset = std::max<std::int64_t>(0, std::atoll(req.queryValue("offset").value_or("0").c_str()));
        // Kept between 1 and 100, and 50 when left out: limit=500 gives 100, and limit=abc reads
        // as 0 and gives 1.
        const auto limit = std::clamp<std::int64_t>(std::atoll(req.queryValue("limit").value_or("50").c_str()), 1, 100);
        Json matching = Json::array();
        for (const Json& c : conversationsOf(app.db(), caller.seller_id)) {
            if (unreadOnly && c.value("unread", 0) <= 0) continue;
            if (!q.empty()) {
                // The name may be null, hence the check of its type, but the key must exist in
                // each stored conversation, since a const JSON object may not be read at a missing
                // key.
                const std::string hay = lowered((c["customer_name"].is_string() ? c["customer_name"].get<std::string>() : "") + " " +
                                                c.value("last_message_preview", std::string()));
                if (hay.find(q) == std::string::npos) continue;
            }
            matching.push_back(c);
        }
        Json page = Json::array();
        // An offset past the end gives an empty page, not an error. With 70 matches, offset 50 and
        // limit 50, items 50 to 69 go out, while `count` still says 70 so the till can tell how
        // many there are.
        for (std::int64_t i = offset; i < static_cast<std::int64_t>(matching.size()) && i < offset + limit; ++i) page.push_back(matching[static_cast<size_t>(i)]);
        return Reply{200, Json{{"conversations", page}, {"count", matching.size()}}, {}};
    });

    router.add("GET", "/vendor/mensajes/{}", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "mensajes", "view");
        const Json conversation = readConversation(app.db(), caller, req.params[0]);
        // A beforeSeq of 0 asks for the newest page. Opening the thread does not change its unread
        // count; the /leido call does that.
        auto [messages, more] = messagesBefore(app.db(), req.params[0], 0, kThreadPage);
        return Reply{200, Json{{"conversation", conversation}, {"messages", messages}, {"has_more", more}}, {}};
    });

    router.add("GET", "/vendor/mensajes/{}/anteriores", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "mensajes", "view");
        // Called only for its 404 when the conversation is not of this store.
        readConversation(app.db(), caller, req.params[0]);
        const std::string before = req.queryValue("antes").value_or("");
        // Turns the message id the till holds into its seq. The conversation is part of the
        // search, so an id from another thread is refused and cannot set the starting point here.
        auto seq = app.db().prepare("SELECT seq FROM bo_messages WHERE id = ? AND conversation_id = ?");
        seq.bind(before).bind(req.params[0]);
        if (!seq.step()) throw HttpError(404, "Ese mensaje no es de esta conversación", "MESSAGE_NOT_FOUND");
        const std::int64_t at = seq.i64(0);
        // The value is already copied into `at`, so the statement can be released before the next
        // query.
        seq.reset();
        auto [messages, more] = messagesBefore(app.db(), req.params[0], at, kThreadPage);
        return Reply{200, Json{{"messages", messages}, {"has_more", more}}, {}};
    });

    router.add("POST", "/vendor/mensajes/{}/leido", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "mensajes", "view");
        Json conversation = readConversation(app.db(), caller, req.params[0]);
        // The count lives in the conversation, so it is cleared for the whole store and not just
        // for this member. last_at is not written, so the thread keeps its place in the list.
        conversation["unread"] = 0;
        auto stmt = app.db().prepare("UPDATE bo_conversations SET json = ? WHERE id = ?");
        stmt.bind(conversation.dump()).bind(req.params[0]).run();
        return Reply{200, Json{{"ok", true}}, {}};
    });

    router.add("POST", "/vendor/mensajes/{}/mensajes", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "mensajes", "edit");
        Db& db = app.db();
        Json conversation = readConversation(db, caller, req.params[0]);
        const std::string body = trimmed(requireText(req.json(), "body"));
        // size() counts bytes, and a UTF-8 character takes at most four, so 4000 characters of any
        // kind fit in the 16000 bytes; plain ASCII text can therefore run to 16000 characters. The
        // empty check comes after trimming, so a message of blanks is refused too.
        if (body.empty() || body.size() > 4 * 4000) throw HttpError(422, "El mensaje está vacío o es demasiado largo", "BODY");
        const int seq = nextMessageSeq(db, req.params[0]);
        auto who = db.prepare("SELECT name FROM members WHERE id = ?");
        who.bind(caller.member());
        // A member without a row gives an empty name and the message is still stored.
        const std::string name = who.step() ? who.text(0) : std::string();
        who.reset();
        // The id joins the conversation, the seq and the clock's milliseconds modulo 100000: for
        // conversation c1, seq 7 and a clock of 1700000012345 it is c1_r7_12345.
        const Json message{{"id", req.params[0] + "_r" + std::to_string(seq) + "_" + std::to_string(nowMs() % 100000)},
                           {"author", caller.member()},
                           {"author_name", name},
                           {"body", body},
                           {"system_code", nullptr},
                           {"created_at", isoUtc(nowMs())},
                           {"attachments", Json::array()}};
        storeMessage(db, req.params[0], seq, message);
        conversation["last_message_preview"] = body;
        // The same time goes into the JSON here and into last_at below, which moves the thread to
        // the top of the list. The unread count is left alone, as this message comes from the
        // store.
        conversation["last_message_at"] = message["created_at"];
        auto update = db.prepare("UPDATE bo_conversations SET json = ?, last_at = ? WHERE id = ?");
        update.bind(conversation.dump()).bind(message["created_at"].get<std::string>()).bind(req.params[0]).run();
        return Reply{201, Json{{"message", message}}, {}};
    });

    router.add("GET", "/vendor/mensajes/{}/adjuntos/{}", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireLevel(app, caller, "mensajes", "view");
        readConversation(app.db(), caller, req.params[0]);
        const std::string& id = req.params[1];
        // An attachment id must start with the conversation id and an underscore. This ties it to
        // the thread checked above, so an id from another conversation gets a 404.
        if (id.rfind(req.params[0] + "_", 0) != 0) throw HttpError(404, "Ese adjunto no existe", "ATTACHMENT_NOT_FOUND");
        // The last three characters of the id choose the content, and anything but these two kinds
        // is a 404.
        const std::string kind = id.substr(id.size() - 3);
        if (kind != "png" && kind != "pdf") throw HttpError(404, "Ese adjunto no existe", "ATTACHMENT_NOT_FOUND");
        Reply reply;
        reply.raw = attachmentBytes(kind);
        reply.body = {{"content_type", kind == "png" ? "image/png" : "application/pdf"}};
        return reply;
    });

    router.add("GET", "/vendor/cartera", [&app](const Request& req) {
        const Caller caller = app.caller(req);
        requireOwner(app, caller);
        auto stmt = app.db().prepare("SELECT json FROM bo_wallets WHERE seller_id = ?");
        stmt.bind(caller.seller_id);
        // A store without a wallet row gets a 200 with `enabled` false, not an error.
        const Json wallet = stmt.step() ? Json::parse(stmt.text(0)) : Json{{"enabled", false}};
        return Reply{200, Json{{"wallet", wallet}}, {}};
    });

    router.add("POST", "/__admin/add-order", [&app](const Request& req) {
        requireLoopback(req);
        const Json body = req.json();
        const std::string seller = body.value("seller_id", std::string("sel_es_madrid"));
        const int lines = body.value("lines", 1);
        // Both ends are allowed, and one line is the default.
        if (lines < 0 || lines > 20) throw HttpError(400, "lines must be 0 to 20");
        return Reply{200, Json{{"order", addWebOrder(app.db(), seller, lines)}}, {}};
    });

    router.add("POST", "/__admin/add-message", [&app](const Request& req) {
        requireLoopback(req);
        const Json body = req.json();
        const std::string seller = body.value("seller_id", std::string("sel_es_madrid"));
        const Json added = addCustomerMessage(app.db(), seller, body.value("conversation_id", std::string()),
                                              body.value("body", std::string("¿Hay novedades de mi pedido?")));
        // A null from addCustomerMessage is answered as an unknown conversation; any other result
        // goes out as it is.
        if (added.is_null()) throw HttpError(404, "Esa conversación no existe", "CONVERSATION_NOT_FOUND");
        return Reply{200, added, {}};
    });
}

}  // namespace demo
