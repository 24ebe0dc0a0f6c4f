/*
 * Builds web-shop orders, conversations and wallets for the demo stores and keeps them as JSON
 * text, with a few columns beside it for lookup and ordering. Seeding walks the plan's stores and
 * picks names, goods and quantities by taking a running index modulo the list sizes, so a store
 * gets the same content each time apart from its time stamps. Orders and messages added later go
 * through the same helpers as the seed. The tables must exist first, and must be empty before
 * seeding, because the seeded ids are fixed. Attachments are stored as id, name and type alone;
 * their bytes are made on request.
 */
#include "backoffice_data.h"

#include <array>
#include <vector>

#include "clock.h"
#include "db.h"
#include "png.h"
#include "seed.h"

namespace demo {

namespace {

// Pads on the left and does not cut: digits(7, 3) gives "007", digits(1234, 3) gives "1234".
std::string digits(int value, int width) {
    std::string text = std::to_string(value);
    while (static_cast<int>(text.size()) < width) text.insert(text.begin(), '0');
    return text;
}

// Fractions count: 0.75 hours is 2,700,000 ms. The clock is read on each call, so ages are
// relative to the moment of seeding.
std::string hoursAgo(double hours) {
    return isoUtc(nowMs() - static_cast<std::int64_t>(hours * 3600.0 * 1000.0));
}

// No list may be empty, because the users index with a remainder by size(), and that would divide
// by zero.
struct Words {
    std::vector<const char*> customers, cities, items, messages, replies, products;
};

// Any store that is not Spanish gets the second set. Both are function statics, so the returned
// reference stays valid for the life of the program. The sets differ in length, which is why
// callers take the remainder by the list's own size.
const Words& wordsFor(bool spain) {
    static const Words es{
        {"Marta López", "Íñigo Sáez", "Carmen Ruiz", "Álvaro Peña", "Rocío Díaz", "Tomás Herrero", "Elena Castaño",
         "Pablo Ibáñez", "Lucía Prieto", "Sergio Vidal"},
        {"Madrid", "Alcalá de Henares", "Getafe", "Toledo", "Segovia", ""},
        {"Café molido natural 500 g", "Aceite de oliva virgen extra 1 l", "Turrón de almendra", "Miel de azahar",
         "Taza de cerámica", "Vela aromática", "Queso manchego curado"},
        {"Hola, ¿cuándo llega mi pedido?", "¿Tenéis el turrón en tamaño grande?", "El paquete llegó roto, os mando foto.",
         "¿Puedo recogerlo en la tienda mañana?", "Gracias, todo perfecto.", "¿Me hacéis factura a nombre de la empresa?"},
        {"Hola, sale hoy mismo.", "Sí, te lo guardamos.", "Lo sentimos mucho, te enviamos otro."},
        {"Turrón de almendra", "Aceite de oliva virgen extra", "Queso manchego curado"}};
    static const Words dz{
        {"Samira Belkacem", "Rachid Ouali", "Lynda Meziane", "Nadir Saâdi", "Feriel Amrani", "Omar Cherif",
         "Inès Bouzid", "Hakim Rahmani"},
        {"Alger", "Blida", "Oran", "Tizi Ouzou", ""},
        {"Café moulu 250 g", "Dattes Deglet Nour 1 kg", "Huile d'olive vierge extra", "Thé vert à la menthe",
         "Tasse en céramique"},
        {"Bonjour, quand arrive ma commande ?", "Avez-vous des dattes en 5 kg ?", "Le colis est arrivé abîmé.",
         "Je peux passer le chercher demain ?", "Merci beaucoup !"},
        {"Bonjour, elle part aujourd'hui.", "Oui, nous vous la gardons.", "Désolés, nous vous en renvoyons une."},
        {"Dattes Deglet Nour", "Huile d'olive vierge extra"}};
    return spain ? es : dz;
}

// The shape of one order. The plans used here have either lines to prepare or one package, not
// both. The two refusal texts stay out of the order's JSON and go to columns of their own.
struct OrderPlan {
    const char* carrier;
    int lines;              // lines still to prepare
    int packages;           // prepared packages
    bool requested;         // their carrier was asked for
    const char* state;      // their carrier_state
    const char* refusePrepare;
    const char* refuseCarrier;
};

void insertOrder(Db& db, const std::string& sellerId, int position, const Json& order, const std::string& refusePrepare,
                 const std::string& refuseCarrier) {
    auto stmt = db.prepare(
        "INSERT INTO web_orders(id, seller_id, position, json, refuse_prepare, refuse_carrier) VALUES(?,?,?,?,?,?)");
    // An empty refusal text is bound as an empty optional instead of a zero-length string; these
    // are the two nullable columns of the table.
    stmt.bind(order["id"].get<std::string>()).bind(sellerId).bind(position).bind(order.dump())
        .bind(refusePrepare.empty() ? std::optional<std::string>() : refusePrepare)
        .bind(refuseCarrier.empty() ? std::optional<std::string>() : refuseCarrier).run();
}

// n picks the goods, customer and city, and each list wraps round on its own. For n = 0 with two
// lines the quantities are 1 and 2 and the titles are the first two items.
Json makeOrder(const std::string& id, const std::string& displayId, const Words& w, int n, const OrderPlan& plan,
               double hours) {
    Json lines = Json::array();
    for (int i = 0; i < plan.lines; ++i) {
        lines.push_back({{"id", id + "_l" + std::to_string(i + 1)},
                         {"quantity", 1 + (n + i) % 3},
                         {"title", w.items[static_cast<size_t>(n + i) % w.items.size()]}});
    }
    Json packages = Json::array();
    for (int p = 0; p < plan.packages; ++p) {
        packages.push_back({{"id", id + "_f" + std::to_string(p + 1)},
                            {"items", Json::array({{{"quantity", 1 + p}, {"title", w.items[static_cast<size_t>(n + p + 2) % w.items.size()]}}})},
                            {"carrier_requested", plan.requested},
                            {"carrier_state", plan.state}});
    }
    // Both city lists end in an empty name, which becomes null in the record. With the seeded
    // numbers that is order 1006 in the Spanish store and 2005 in the other.
    const std::string city = w.cities[static_cast<size_t>(n) % w.cities.size()];
    return {{"id", id},
            {"display_id", displayId},
            {"customer", w.customers[static_cast<size_t>(n) % w.customers.size()]},
            {"city", city.empty() ? Json(nullptr) : Json(city)},
            {"created_at", hoursAgo(hours)},
            {"carrier", plan.carrier},
            {"to_prepare", lines},
            {"ready", packages}};
}

void seedOrders(Db& db, const SeedStore& store) {
    const bool spain = store.key == "es";
    const Words& w = wordsFor(spain);
    // The place in this list becomes the order's position, number and age, so inserting an entry
    // in the middle renumbers those after it. seedWallet() refers to orders 1004 and 2003 by
    // number.
    const std::vector<OrderPlan> plans = spain
        ? std::vector<OrderPlan>{
              {"sendcloud", 2, 0, false, "", "", ""},
              {"transporte", 1, 0, false, "", "", ""},
              {"mensajeria", 0, 1, false, "", "", ""},
              {"sendcloud", 0, 1, false, "ready", "", ""},
              {"sendcloud", 0, 1, true, "office", "", ""},
              {"ninguno", 1, 0, false, "", "", ""},
              {"ninguno", 0, 1, false, "", "", ""},
              {"transporte", 0, 1, true, "", "", ""},
              {"sendcloud", 1, 0, false, "", "QUELVO_PEDIDO_CANCELABLE(18:30)", ""},
              {"mensajeria", 0, 1, false, "", "", "QUELVO_ENVIOS_DATOS: el teléfono del cliente no es válido"}}
        : std::vector<OrderPlan>{
              {"mensajeria", 2, 0, false, "", "", ""},
              {"transporte", 1, 0, false, "", "", "QUELVO_TRANSPORTE_SIN_PAIS(DZ)"},
              {"mensajeria", 0, 1, false, "", "", "QUELVO_MENSAJERIA_FALTAN_CLAVES(api_key)"},
              {"ninguno", 1, 0, false, "", "", ""},
              {"ninguno", 0, 1, false, "", "", ""},
              {"mensajeria", 0, 1, true, "", "", ""}};
    const int base = spain ? 1001 : 2001;
    for (size_t i = 0; i < plans.size(); ++i) {
        const int n = static_cast<int>(i);
        const std::string id = "ord_" + store.key + "_" + std::to_string(base + n);
        // Orders get five hours older at each step: the first is 2 hours old, the tenth 47.
        const Json order = makeOrder(id, std::to_string(base + n), w, n, plans[i], 2.0 + 5.0 * n);
        insertOrder(db, store.id, n, order, plans[i].refusePrepare, plans[i].refuseCarrier);
    }
}

// The message must carry a string "id", which is also the primary key. Its place in the thread is
// kept in the seq column and not in the JSON.
void insertMessage(Db& db, const std::string& conversationId, int seq, const Json& message) {
    auto stmt = db.prepare("INSERT INTO bo_messages(id, conversation_id, seq, json) VALUES(?,?,?,?)");
    stmt.bind(message["id"].get<std::string>()).bind(conversationId).bind(seq).bind(message.dump()).run();
}

// Inserts a new conversation or refreshes a stored one; on a refresh the seller_id column stays as
// first written. last_at is copied from the record, so last_message_at must be set before the
// call. Stamps from isoUtc() have a fixed layout, so for four-digit years they sort as text in
// time order.
void saveConversation(Db& db, const std::string& sellerId, const Json& conversation) {
    auto stmt = db.prepare(
        "INSERT INTO bo_conversations(id, seller_id, last_at, json) VALUES(?,?,?,?) "
        "ON CONFLICT(id) DO UPDATE SET last_at = excluded.last_at, json = excluded.json");
    stmt.bind(conversation["id"].get<std::string>()).bind(sellerId)
        .bind(conversation["last_message_at"].get<std::string>()).bind(conversation.dump()).run();
}

void seedConversations(Db& db, const SeedStore& store) {
    const bool spain = store.key == "es";
    const Words& w = wordsFor(spain);
    const int count = spain ? 160 : 30;
    for (int c = 0; c < count; ++c) {
        const std::string id = "conv_" + store.key + "_" + digits(c + 1, 4);
        // Gives 2 to 5 messages, and 42 for c = 0. No conversation has fewer than two, which the
        // system message below relies on.
        const int messages = 2 + c % 4 + (c == 0 ? 40 : 0);  // the first one has a long history
        const double lastHours = 0.5 + c * 3.0;
        // Different remainders mix the cases: by c % 3 a conversation has an order, a product or
        // neither, never both. Unread counts appear at every fifth one, such as 1 for c = 0 and 3
        // for c = 5. The customer's name is null at c = 5, 22 and so on.
        Json conversation{{"id", id},
                          {"customer_name", c % 17 == 5 ? Json(nullptr) : Json(w.customers[static_cast<size_t>(c) % w.customers.size()])},
                          {"order", c % 3 == 0 ? Json{{"display_id", std::to_string((spain ? 900 : 1900) + c)}} : Json(nullptr)},
                          {"product", c % 3 == 1 ? Json{{"title", w.products[static_cast<size_t>(c) % w.products.size()]}} : Json(nullptr)},
                          {"last_message_preview", ""},
                          {"last_message_at", ""},
                          {"unread", c % 5 == 0 ? 1 + c % 3 : 0},
                          {"quelvo", c % 11 == 3}};
        for (int m = 0; m < messages; ++m) {
            const bool customer = m % 2 == 0;
            // The last message is exactly lastHours old and each earlier one 45 minutes older. In
            // the long first thread the opening message is 0.5 + 41 * 0.75 = 31.25 hours old.
            const double hours = lastHours + (messages - 1 - m) * 0.75;
            // The customer writes the even messages and so opens each thread. A reply has the
            // owner's member id as author but shows the store's name. A null customer name becomes
            // an empty author_name.
            Json message{{"id", id + "_m" + digits(m + 1, 3)},
                         {"author", customer ? "customer" : "mem_" + store.key + "_owner"},
                         {"author_name", customer ? (conversation["customer_name"].is_string() ? conversation["customer_name"] : Json("")) : Json(store.name)},
                         {"body", customer ? w.messages[static_cast<size_t>(c + m) % w.messages.size()] : w.replies[static_cast<size_t>(c + m) % w.replies.size()]},
                         {"system_code", nullptr},
                         {"created_at", hoursAgo(hours)},
                         {"attachments", Json::array()}};
            // The remainders by 7 and by 9 meet at c = 58, whose first message therefore carries
            // both the picture and the PDF.
            if (customer && c % 7 == 2 && m == 0) {
                message["attachments"].push_back({{"id", id + "_png"}, {"name", "foto-paquete.png"}, {"mime", "image/png"}});
            }
            if (customer && c % 9 == 4 && m == 0) {
                message["attachments"].push_back({{"id", id + "_pdf"}, {"name", "factura proveedor.pdf"}, {"mime", "application/pdf"}});
            }
            // Replaces the second message but keeps its id and time, so the thread has no gap.
            // When the conversation has just two messages, as for c = 36, this text also becomes
            // the preview.
            if (conversation["quelvo"] == true && m == 1) {
                message = {{"id", id + "_m" + digits(m + 1, 3)}, {"author", "system"}, {"author_name", "Quelvo"},
                           {"body", "Quelvo atiende esta conversación."}, {"system_code", "quelvo_requested"},
                           {"created_at", hoursAgo(hours)}, {"attachments", Json::array()}};
            }
            // seq starts at 1, matching what nextMessageSeq() gives for an empty thread. The
            // preview and time are overwritten each round and end up describing the last message.
            insertMessage(db, id, m + 1, message);
            conversation["last_message_preview"] = message["body"];
            conversation["last_message_at"] = message["created_at"];
        }
        // Saved after its messages, once the preview and time are known. This order works because
        // bo_messages declares no foreign key.
        saveConversation(db, store.id, conversation);
    }
}

void seedWallet(Db& db, const SeedStore& store) {
    const bool spain = store.key == "es";
    Json movements = Json::array();
    struct Mv {
        const char* type;
        bool cash;
        bool order;
        double amount;
    };
    const std::vector<Mv> list = {{"topup", true, false, 50},     {"topup", false, false, 100}, {"redeem", false, true, -12.5},
                                  {"redeem", false, false, -7.9}, {"refund", false, false, 3.2}, {"adjust", false, false, -1},
                                  {"cancel", false, false, 12.5}, {"expire", false, false, -5},  {"bono_fidelidad", false, false, 2}};
    int n = 0;
    for (const Mv& mv : list) {
        // The amounts in the list are in euros; the other store shows them times 100, so -12.5
        // becomes -1250.
        const double scale = spain ? 1 : 100;
        // Braced lists are evaluated left to right, so the date sees n already raised by the id:
        // movement 001 is 30 hours old and 009 is 270.
        movements.push_back({{"id", "mv_" + store.key + "_" + digits(++n, 3)},
                             {"created_at", hoursAgo(n * 30.0)},
                             {"type", mv.type},
                             {"cash", mv.cash},
                             {"order", mv.order ? Json{{"display_id", spain ? "1004" : "2003"}} : Json(nullptr)},
                             {"amount", mv.amount * scale}});
    }
    // These totals are fixed figures, not sums of the movements. available equals balance plus
    // sales_available, 121.1 + 16.2 = 137.3, so change them together.
    Json wallet{{"enabled", true},
                {"currency_code", spain ? "eur" : "dzd"},
                {"available", spain ? 137.3 : 13730},
                {"number_formatted", spain ? "QW 4821 0093 17" : "QW 2130 5561 02"},
                {"balance", spain ? 121.1 : 12110},
                {"status", spain ? "active" : "blocked"},
                {"sales_available", spain ? 16.2 : 1620},
                {"movements", movements}};
    auto stmt = db.prepare("INSERT INTO bo_wallets(seller_id, json) VALUES(?,?)");
    stmt.bind(store.id).bind(wallet.dump()).run();
}

std::string makePdf() {
    return pdfWithText({"Factura de proveedor - demo"});
}

}  // namespace

std::string pdfWithText(const std::vector<std::string>& lines) {
    std::string content = "BT /F1 18 Tf 72 720 Td 22 TL";
    for (const std::string& line : lines) {
        std::string escaped;
        for (char c : line) {
            // Parentheses delimit a string in PDF and the backslash escapes, so "a(b" has to be
            // written as "a\(b"; an unbalanced one would swallow the operators after it.
            if (c == '(' || c == ')' || c == '\\') escaped += '\\';
            escaped += c;
        }
        content += " (" + escaped + ") Tj T*";
    }
    content += " ET";
    // An object's number is its index plus one, and references such as "4 0 R" depend on that, so
    // a new object belongs at the end. Length counts the content alone, without the line break
    // before endstream.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points at the object's first byte. The first
        // offset is 9, the length of the header line.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        std::string line = std::to_string(offset);
        while (line.size() < 10) line.insert(line.begin(), '0');
        // A table entry must be exactly 20 bytes: ten digits, a space, five digits, a space, the
        // letter, a space and the line break. The space before the break is part of that count.
        pdf += line + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}


// Can run over a filled database and keeps its rows, which also means that a changed column
// definition does not reach a table that already exists. The index serves both reading a thread in
// order and finding its highest seq.
void createBackofficeSchema(Db& db) {
    db.exec(R"SQL(
CREATE TABLE IF NOT EXISTS web_orders(id TEXT PRIMARY KEY, seller_id TEXT NOT NULL, position INTEGER NOT NULL,
  json TEXT NOT NULL, refuse_prepare TEXT, refuse_carrier TEXT);
CREATE TABLE IF NOT EXISTS bo_conversations(id TEXT PRIMARY KEY, seller_id TEXT NOT NULL, last_at TEXT NOT NULL,
  json TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS bo_messages(id TEXT PRIMARY KEY, conversation_id TEXT NOT NULL, seq INTEGER NOT NULL,
  json TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS bo_messages_thread ON bo_messages(conversation_id, seq);
CREATE TABLE IF NOT EXISTS bo_wallets(seller_id TEXT PRIMARY KEY, json TEXT NOT NULL);
)SQL");
}

// Has to list every table created above. One left out would keep its rows, and the seed's plain
// INSERTs would then fail on ids already present.
void dropBackofficeSchema(Db& db) {
    db.exec(R"SQL(
DROP TABLE IF EXISTS web_orders; DROP TABLE IF EXISTS bo_conversations; DROP TABLE IF EXISTS bo_messages;
DROP TABLE IF EXISTS bo_wallets;
)SQL");
}

void writeBackofficeSeed(Db& db, const SeedPlan& plan) {
    for (const SeedStore& store : plan.stores) {
        seedOrders(db, store);
        seedConversations(db, store);
        seedWallet(db, store);
    }
}

Json addWebOrder(Db& db, const std::string& sellerId, int lines) {
    // A store without orders yields -1 and so starts at position 0. With the ten seeded Spanish
    // orders, n is 10, the position 10 and the number 5011.
    auto count = db.prepare("SELECT COUNT(*), COALESCE(MAX(position), -1) FROM web_orders WHERE seller_id = ?");
    count.bind(sellerId);
    count.step();
    const int n = static_cast<int>(count.i64(0));
    const int position = static_cast<int>(count.i64(1)) + 1;
    // Ends the read before the same table is written below.
    count.reset();
    // Only the store's id is at hand here, not its SeedStore key, so the language is told from the
    // "_es_" inside it.
    const bool spain = sellerId.find("_es_") != std::string::npos;
    const int number = (spain ? 5001 : 6001) + n;
    const std::string id = "ord_new_" + std::to_string(number) + "_" + std::to_string(nowMs() % 100000);
    const OrderPlan plan{"sendcloud", lines, lines > 0 ? 0 : 1, false, lines > 0 ? "" : "ready", "", ""};
    const Json order = makeOrder(id, std::to_string(number), wordsFor(spain), n, plan, 0);
    insertOrder(db, sellerId, position, order, "", "");
    return order;
}

Json addCustomerMessage(Db& db, const std::string& sellerId, const std::string& conversationId,
                        const std::string& body) {
    const bool spain = sellerId.find("_es_") != std::string::npos;
    Json conversation;
    std::string id = conversationId;
    if (!id.empty()) {
        auto read = db.prepare("SELECT json FROM bo_conversations WHERE id = ? AND seller_id = ?");
        read.bind(id).bind(sellerId);
        // An id that is unknown or belongs to another store gives a null Json, and nothing has
        // been written by then.
        if (!read.step()) return nullptr;
        conversation = Json::parse(read.text(0));
    } else {
        id = "conv_new_" + std::to_string(nowMs());
        const Words& w = wordsFor(spain);
        conversation = {{"id", id}, {"customer_name", w.customers[0]}, {"order", nullptr}, {"product", nullptr},
                        {"last_message_preview", ""}, {"last_message_at", ""}, {"unread", 0}, {"quelvo", false}};
    }
    const int seq = nextMessageSeq(db, id);
    const Json message{{"id", id + "_m" + digits(seq, 3) + "_" + std::to_string(nowMs() % 100000)},
                       {"author", "customer"},
                       {"author_name", conversation["customer_name"].is_string() ? conversation["customer_name"] : Json("")},
                       {"body", body},
                       {"system_code", nullptr},
                       {"created_at", isoUtc(nowMs())},
                       {"attachments", Json::array()}};
    insertMessage(db, id, seq, message);
    conversation["last_message_preview"] = body;
    conversation["last_message_at"] = message["created_at"];
    // A new conversation starts from 0 and so is stored with 1 unread message; a record lacking
    // the field counts as 0.
    conversation["unread"] = conversation.value("unread", 0) + 1;
    saveConversation(db, sellerId, conversation);
    return {{"conversation_id", id}, {"message", message}};
}

// An empty thread gives 1. The number is not reserved, so the insert must follow before another
// message is stored in the same conversation; the server's lock ensures that for a route doing
// both.
int nextMessageSeq(Db& db, const std::string& conversationId) {
    auto last = db.prepare("SELECT COALESCE(MAX(seq), 0) FROM bo_messages WHERE conversation_id = ?");
    last.bind(conversationId);
    last.step();
    const int seq = static_cast<int>(last.i64(0)) + 1;
    last.reset();
    return seq;
}

// Writes the message alone. The conversation's preview, time and unread count stay as they were.
void storeMessage(Db& db, const std::string& conversationId, int seq, const Json& message) {
    insertMessage(db, conversationId, seq, message);
}

// Any kind other than "png" gives the PDF; there is no error for an unknown one.
std::string attachmentBytes(const std::string& kind) {
    return kind == "png" ? parcelPng() : makePdf();
}

}  // namespace demo
