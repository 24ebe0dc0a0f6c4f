#include "api/client.h"

#include <QCoro/QCoroNetworkReply>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <memory>

namespace api {

namespace {

// Characters that a URI component keeps as they are.
bool isComponentSafe(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' || c == '(' ||
           c == ')';
}

// Characters that a form-encoded query keeps as they are.
bool isFormSafe(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '*';
}

void appendEscaped(std::string& out, unsigned char c) {
    static const char* hex = "0123456789ABCDEF";
    out += '%';
    out += hex[c >> 4];
    out += hex[c & 0x0F];
}

std::string formEncode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (isFormSafe(c)) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            appendEscaped(out, c);
        }
    }
    return out;
}

// A query value as text; nullopt when the entry is dropped (null or "").
std::optional<std::string> queryText(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text.empty()) return std::nullopt;
        return text;
    }
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    return value.dump();
}

std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

// A field of an answer that must be a JSON object. A body that is not one
// (empty or not JSON on a success status) fails with an ordinary error.
Json field(const Json& body, const char* name) {
    if (!body.is_object()) {
        throw std::runtime_error("Respuesta no válida de Quelvo");
    }
    auto found = body.find(name);
    return found == body.end() ? Json(nullptr) : *found;
}

bool truthy(const Json& value) {
    if (value.is_null()) return false;
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0.0;
    if (value.is_string()) return !value.get_ref<const std::string&>().empty();
    return true;
}

// Query values of a filter object, each only when the filter has it.
Json pickQuery(const Json& filter, std::initializer_list<const char*> names) {
    Json query = Json::object();
    if (!filter.is_object()) return query;
    for (const char* name : names) {
        auto found = filter.find(name);
        if (found != filter.end()) query[name] = *found;
    }
    return query;
}

// A filter member as trimmed text; other kinds of value are left as they are.
void trimMember(Json& query, const char* name) {
    auto found = query.find(name);
    if (found != query.end() && found->is_string()) {
        *found = trimmed(found->get<std::string>());
    }
}

void defaultMember(Json& query, const char* name, Json value) {
    if (!query.contains(name) || query[name].is_null()) query[name] = std::move(value);
}

void dropZero(Json& query, const char* name) {
    auto found = query.find(name);
    if (found != query.end() && found->is_number() && found->get<double>() == 0.0) {
        query.erase(found);
    }
}

Json nullWhenEmpty(const std::string& text) {
    return text.empty() ? Json(nullptr) : Json(text);
}

bool isTransportFailure(QNetworkReply::NetworkError error) {
    // 1..199: connection, socket, TLS and proxy failures; 301 and 399: the
    // answer could not be understood. The remaining codes mirror HTTP statuses.
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
           error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

// The body of a request that changes something on the server. The network
// layer re-sends a request by itself when the connection closes after the
// request went out but before any answer came; for a sale, a cash movement or
// a session that could apply it twice. This device can be read only once:
// rewinding it for a second sending fails, so the request ends with a network
// error (an uncertain outcome, which the callers handle) instead of a repeat.
class SendOnceBody : public QIODevice {
public:
    explicit SendOnceBody(QByteArray data, QObject* parent)
        : QIODevice(parent), m_data(std::move(data)) {
        open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return m_data.size(); }
    bool reset() override { return !m_started && QIODevice::reset(); }
    bool seek(qint64 position) override {
        if (m_started && position != pos()) return false;
        return QIODevice::seek(position);
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 count = std::min<qint64>(maxSize, m_data.size() - pos());
        if (count <= 0) return 0;
        m_started = true;
        std::memcpy(data, m_data.constData() + pos(), static_cast<size_t>(count));
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    bool m_started = false;
};

Options post(Json body) {
    Options options;
    options.method = "POST";
    options.body = std::move(body);
    return options;
}

Options get(Json query = nullptr) {
    Options options;
    options.query = std::move(query);
    return options;
}

Options account(Options options) {
    options.asAccount = true;
    return options;
}

Options timeout(Options options, int ms) {
    options.timeoutMs = ms;
    return options;
}

}  // namespace

bool isAllowedUrl(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https") return true;
    if (scheme == u"http") {
        const QString host = url.host().toLower();
        return host == u"localhost" || host == u"127.0.0.1";
    }
    return false;
}

UrlScopeError::UrlScopeError(const QString& url)
    : std::runtime_error(
          QStringLiteral("Dirección de servidor no permitida (%1): solo se admite https:// o "
                         "http://localhost / http://127.0.0.1")
              .arg(url)
              .toStdString()) {}

std::string segment(const std::string& id) {
    std::string out;
    out.reserve(id.size());
    for (unsigned char c : id) {
        if (isComponentSafe(c)) {
            out += static_cast<char>(c);
        } else {
            appendEscaped(out, c);
        }
    }
    return out;
}

QString buildUrl(const std::string& base, const std::string& path, const Json& query) {
    std::string url = base;
    while (!url.empty() && url.back() == '/') url.pop_back();
    url += path;
    std::string encoded;
    if (query.is_object()) {
        for (const auto& [name, value] : query.items()) {
            auto text = queryText(value);
            if (!text) continue;
            if (!encoded.empty()) encoded += '&';
            encoded += formEncode(name) + '=' + formEncode(*text);
        }
    }
    if (!encoded.empty()) url += '?' + encoded;
    return QString::fromStdString(url);
}

QString panelUrl(const std::string& base, const std::string& section) {
    return buildUrl(base, "/seller/" + section, nullptr);
}

Json parseBody(const QByteArray& body) {
    if (body.isEmpty()) return nullptr;
    Json parsed = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    return parsed.is_discarded() ? Json(nullptr) : parsed;
}

ApiError apiError(int status, Json body) {
    std::string message = "HTTP " + std::to_string(status);
    std::optional<std::string> code;
    if (body.is_object()) {
        auto m = body.find("message");
        if (m != body.end() && m->is_string() && !m->get_ref<const std::string&>().empty()) {
            message = m->get<std::string>();
        }
        auto c = body.find("code");
        if (c != body.end() && c->is_string()) code = c->get<std::string>();
    }
    return ApiError(status, std::move(message), std::move(code), std::move(body));
}

Client::Client(QNetworkAccessManager* network, Settings settings)
    : m_network(network), m_settings(std::move(settings)) {}

QCoro::Task<RawAnswer> Client::send(std::string path, Options options) {
    // Settings are read now, for this request only.
    const std::string base =
        m_settings.backendUrl ? m_settings.backendUrl() : std::string(kDefaultBackendUrl);
    const QString address = buildUrl(base, path, options.query);
    const QUrl url(address, QUrl::StrictMode);
    if (!isAllowedUrl(url)) {
        throw UrlScopeError(address);
    }

    QNetworkRequest request(url);
    std::optional<std::string> token;
    if (options.token) {
        token = *options.token;
    } else if (m_settings.getToken) {
        token = m_settings.getToken();
    }
    if (token && !token->empty()) {
        request.setRawHeader("authorization", QByteArray::fromStdString("Bearer " + *token));
    }
    if (options.seller && m_settings.getSellerId) {
        if (auto seller = m_settings.getSellerId(); seller && !seller->empty()) {
            request.setRawHeader("x-seller-id", QByteArray::fromStdString(*seller));
        }
    }
    if (!options.asAccount && m_settings.getOperatorToken) {
        if (auto op = m_settings.getOperatorToken(); op && !op->empty()) {
            request.setRawHeader("x-quelvo-operador", QByteArray::fromStdString(*op));
        }
    }
    const bool hasBody = options.body.has_value() && options.method != "GET";
    QByteArray payload;
    if (hasBody) {
        request.setRawHeader("content-type", "application/json");
        payload = QByteArray::fromStdString(options.body->dump());
    }
    // Redirects are followed only to addresses inside the same scope.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);

    QNetworkReply* reply = nullptr;
    const QByteArray method = QByteArray::fromStdString(options.method);
    if (method == "GET") {
        reply = m_network->get(request);
    } else {
        // Sent at most once (see SendOnceBody); the device lives as long as the reply.
        request.setHeader(QNetworkRequest::ContentLengthHeader, payload.size());
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto* body = new SendOnceBody(payload, nullptr);
        reply = method == "POST" ? m_network->post(request, body)
                                 : m_network->sendCustomRequest(request, method, body);
        body->setParent(reply);
    }
    // Released from the event loop whatever happens below.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> release(
        reply, [](QNetworkReply* r) { r->deleteLater(); });

    struct Flags {
        bool timedOut = false;
        std::optional<QUrl> refusedRedirect;
    };
    auto flags = std::make_shared<Flags>();
    QPointer<QNetworkReply> guard(reply);

    // The time-out covers the wait for the status and headers, not the body.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [flags, guard] {
        flags->timedOut = true;
        if (guard) guard->abort();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::readyRead, timer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::redirected, reply, [flags, guard](const QUrl& target) {
        if (!guard) return;
        if (isAllowedUrl(target)) {
            emit guard->redirectAllowed();
        } else {
            flags->refusedRedirect = target;
            guard->abort();
        }
    });
    timer->start(options.timeoutMs.value_or(m_settings.timeoutMs));

    if (!reply->isFinished()) {
        co_await reply;
    }
    timer->stop();

    if (flags->refusedRedirect) {
        throw UrlScopeError(flags->refusedRedirect->toString());
    }
    const auto error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (flags->timedOut || isTransportFailure(error) || !status.isValid()) {
        throw NetworkError();
    }
    RawAnswer answer;
    answer.status = status.toInt();
    answer.body = reply->readAll();
    co_return answer;
}

QCoro::Task<Json> Client::request(std::string path, Options options) {
    RawAnswer answer = co_await send(std::move(path), std::move(options));
    Json body = parseBody(answer.body);
    if (answer.status < 200 || answer.status > 299) {
        throw apiError(answer.status, std::move(body));
    }
    co_return body;
}

// ---- till engine and selling screens ----

QCoro::Task<std::string> Client::login(std::string email, std::string password) {
    Options options = post({{"email", trimmed(email)}, {"password", password}});
    options.token = std::optional<std::string>();
    options.seller = false;
    Json body = co_await request("/auth/member/emailpass", std::move(options));
    Json token = field(body, "token");
    if (!token.is_string() || token.get_ref<const std::string&>().empty()) {
        throw std::runtime_error("Respuesta no válida de Quelvo");
    }
    co_return token.get<std::string>();
}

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
    Options options_ =
        post({{"counted_cash", countedCash}, {"notes", nullWhenEmpty(trimmed(notes))}});
    Json body = co_await request("/vendor/pos/sessions/" + segment(sessionId) + "/close",
                                 std::move(options_));
    co_return field(body, "session");
}

QCoro::Task<void> Client::cashMovement(std::string sessionId, std::string type, double amount,
                                       std::string reason) {
    Options options_ = post({{"type", type}, {"amount", amount}, {"reason", trimmed(reason)}});
    co_await request("/vendor/pos/sessions/" + segment(sessionId) + "/cash", std::move(options_));
}

QCoro::Task<Json> Client::search(std::string registerId, std::string text, int limit) {
    Options options_ = get({{"q", trimmed(text)}, {"limit", limit}});
    Json body = co_await request("/vendor/pos/registers/" + segment(registerId) + "/catalog",
                                 std::move(options_));
    co_return field(body, "items");
}

QCoro::Task<Json> Client::createSale(Json sale) {
    Json body = co_await request("/vendor/pos/sales", post(std::move(sale)));
    co_return field(body, "sale");
}

QCoro::Task<Json> Client::posPromotions(std::string registerId, Json lines) {
    Json sent = Json::array();
    if (lines.is_array()) {
        for (const Json& line : lines) {
            Json out = Json::object();
            out["inventory_item_id"] = line.value("inventory_item_id", Json(nullptr));
            out["quantity"] = line.value("quantity", Json(nullptr));
            out["unit_price"] = line.value("unit_price", Json(nullptr));
            auto discount = line.find("discount_percent");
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

QCoro::Task<QByteArray> Client::saleTicket(std::string saleId, int columns) {
    Options options_ = get({{"format", "escpos"}, {"columns", columns}, {"code_page", 19}});
    Json body =
        co_await request("/vendor/pos/sales/" + segment(saleId) + "/ticket", std::move(options_));
    Json data = field(body, "data");
    if (!data.is_string()) {
        throw std::runtime_error("Respuesta no válida de Quelvo");
    }
    auto decoded =
        QByteArray::fromBase64Encoding(QByteArray::fromStdString(data.get<std::string>()),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        throw std::runtime_error("Respuesta no válida de Quelvo");
    }
    co_return *decoded;
}

QCoro::Task<Json> Client::saleByKey(std::string idempotencyKey) {
    Options options_ = get({{"idempotency_key", idempotencyKey}, {"limit", 1}});
    Json body = co_await request("/vendor/pos/sales", std::move(options_));
    Json sales = field(body, "sales");
    if (sales.is_array() && !sales.empty()) co_return sales.front();
    co_return Json(nullptr);
}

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

QCoro::Task<Json> Client::operatorLogin(std::string memberId, std::string pin,
                                        std::string registerId) {
    Options options_ =
        account(post({{"member_id", memberId}, {"pin", pin}, {"register_id", registerId}}));
    Json body = co_await request("/vendor/equipo/operador", std::move(options_));
    field(body, "token");  // the answer must be an object
    co_return body;
}

QCoro::Task<Json> Client::authorizeDiscount(std::string memberId, std::string pin,
                                            std::string registerId, double percent) {
    Options options_ = post({{"member_id", memberId},
                             {"pin", pin},
                             {"register_id", registerId},
                             {"discount_percent", percent}});
    Json body = co_await request("/vendor/equipo/autorizar-descuento", std::move(options_));
    field(body, "token");
    co_return body;
}

QCoro::Task<Json> Client::registerDevice(Json device) {
    Json sent = {{"register_id", device.value("register_id", Json(nullptr))},
                 {"name", device.value("name", Json(nullptr))},
                 {"platform", device.value("platform", Json(nullptr))}};
    Json body = co_await request("/vendor/pos/devices", account(post(std::move(sent))));
    co_return field(body, "device");
}

QCoro::Task<Json> Client::catalogPage(std::string deviceId, int offset, int limit) {
    Options options_ = timeout(account(get({{"offset", offset}, {"limit", limit}})), 60000);
    Json body = co_await request("/vendor/pos/devices/" + segment(deviceId) + "/catalog",
                                 std::move(options_));
    field(body, "items");
    co_return body;
}

QCoro::Task<Json> Client::syncDevice(std::string deviceId, Json events) {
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
    Options options_ = timeout(account(post({{"events", sent}})), 120000);
    Json body =
        co_await request("/vendor/pos/devices/" + segment(deviceId) + "/sync", std::move(options_));
    field(body, "events");
    co_return body;
}

// ---- back-office views and the pickup point ----

QCoro::Task<Json> Client::orders() {
    co_return co_await request("/vendor/zereraz/pedidos");
}

QCoro::Task<Json> Client::prepareOrder(std::string id) {
    Json body = co_await request("/vendor/zereraz/pedidos/" + segment(id) + "/preparar",
                                 timeout(post(Json::object()), 60000));
    co_return field(body, "order");
}

QCoro::Task<Json> Client::requestCarrier(std::string id, std::string fulfillmentId) {
    Options options_ = timeout(post({{"fulfillment_id", fulfillmentId}}), 60000);
    Json body = co_await request("/vendor/zereraz/pedidos/" + segment(id) + "/transportista",
                                 std::move(options_));
    co_return field(body, "order");
}

QCoro::Task<Json> Client::setAutoCarrier(bool flag) {
    Options options_ = post({{"auto_carrier", flag}});
    Json body = co_await request("/vendor/zereraz/pedidos/ajustes", std::move(options_));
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
    Json query = pickQuery(filter, {"kind", "status", "payment", "approval", "supplier_id", "q",
                                    "from", "limit", "offset"});
    trimMember(query, "q");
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
    Json query = pickQuery(filter, {"q", "unread", "offset", "limit"});
    if (query.contains("unread")) {
        if (truthy(query["unread"])) {
            query["unread"] = "true";
        } else {
            query.erase("unread");
        }
    }
    dropZero(query, "offset");
    defaultMember(query, "limit", 50);
    Json body = co_await request("/vendor/mensajes", get(std::move(query)));
    Json list = field(body, "conversations");
    if (!list.is_array()) list = Json::array();
    Json count = field(body, "count");
    if (!count.is_number()) count = list.size();
    co_return Json{{"conversations", list}, {"count", count}};
}

QCoro::Task<Json> Client::unreadMessages() {
    Json body = co_await request("/vendor/mensajes/no-leidos");
    co_return field(body, "conversations");
}

QCoro::Task<Json> Client::conversation(std::string id) {
    Json body = co_await request("/vendor/mensajes/" + segment(id));
    Json hasMore = field(body, "has_more");
    body["has_more"] = truthy(hasMore);
    co_return body;
}

QCoro::Task<Json> Client::olderMessages(std::string id, std::string before) {
    Options options_ = get({{"antes", before}});
    Json body =
        co_await request("/vendor/mensajes/" + segment(id) + "/anteriores", std::move(options_));
    co_return Json{{"messages", field(body, "messages")},
                   {"has_more", truthy(field(body, "has_more"))}};
}

QCoro::Task<QByteArray> Client::messageAttachment(std::string id, std::string attachmentId) {
    Options options;
    options.timeoutMs = 60000;
    RawAnswer answer =
        co_await send("/vendor/mensajes/" + segment(id) + "/adjuntos/" + segment(attachmentId),
                      std::move(options));
    if (answer.status < 200 || answer.status > 299) {
        throw apiError(answer.status, parseBody(answer.body));
    }
    co_return answer.body;
}

QCoro::Task<Json> Client::markConversationRead(std::string id) {
    co_return co_await request("/vendor/mensajes/" + segment(id) + "/leido", post(Json::object()));
}

QCoro::Task<Json> Client::sendMessage(std::string id, std::string text) {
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
    co_return Json{{"invoices", field(body, "invoices")}, {"count", field(body, "count")}};
}

QCoro::Task<Json> Client::invoice(std::string id) {
    Json body = co_await request("/vendor/invoices/" + segment(id));
    co_return field(body, "invoice");
}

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
    Json sent = {{"member_id", entry.value("member_id", Json(nullptr))},
                 {"pin", entry.value("pin", Json(nullptr))},
                 {"action", entry.value("action", Json(nullptr))}};
    Json registerId = entry.value("register_id", Json(nullptr));
    if (registerId.is_string() && !registerId.get_ref<const std::string&>().empty()) {
        sent["register_id"] = registerId;
    }
    co_return co_await request("/vendor/pos/fichar", post(std::move(sent)));
}

QCoro::Task<Json> Client::timeEntries(Json filter) {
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
    query.update(pickQuery(filter, {"account_id", "direction", "status", "q", "limit", "offset"}));
    trimMember(query, "q");
    defaultMember(query, "limit", 50);
    defaultMember(query, "offset", 0);
    co_return co_await request("/vendor/bank-lines", get(std::move(query)));
}

}  // namespace api
