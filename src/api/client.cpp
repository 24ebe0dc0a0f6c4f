/*
 * Turns a path and options into one HTTP exchange and sorts its outcome. Client::request calls
 * Client::send, which builds the URL, checks its scope, adds headers from the settings callbacks,
 * starts the reply and suspends until it finishes. Signal handlers report a time-out or a refused
 * redirect back to the suspended coroutine through shared flags, and these are looked at before
 * the reply's own error. send returns whatever HTTP status arrived; request then parses the body
 * and throws for a status outside 200..299.
 */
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
    // "/", "?", "#" and "%" are not in this set, so they are escaped and cannot change the
    // structure of a path.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' || c == '(' ||
           c == ')';
}

// Characters that a form-encoded query keeps as they are.
bool isFormSafe(unsigned char c) {
    // Narrower than isComponentSafe: "!", "~", "'", "(" and ")" are escaped here.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '*';
}

// Writes the high four bits, then the low four: 0xC3 gives indexes 12 and 3, so "%C3" is appended.
void appendEscaped(std::string& out, unsigned char c) {
    static const char* hex = "0123456789ABCDEF";
    out += '%';
    out += hex[c >> 4];
    out += hex[c & 0x0F];
}

std::string formEncode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Bytes are read as unsigned so that those above 0x7F give valid digit indexes; "é" in UTF-8
    // is two bytes and becomes "%C3%A9".
    for (unsigned char c : text) {
        if (isFormSafe(c)) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            // No ambiguity arises, because a literal "+" in the text is not form-safe and goes out
            // as "%2B".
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
    // Numbers become their JSON text, 30 giving "30"; an array or object would go out as
    // serialized JSON.
    return value.dump();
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
    // Rewinding works until readData has handed out its first bytes, and is refused from then on.
    bool reset() override { return !m_started && QIODevice::reset(); }
    bool seek(qint64 position) override {
        // A seek to the current position moves nothing, so it is still let through after reading
        // has begun.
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
    // QIODevice requires this override; -1 reports an error, as the device is read-only.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    bool m_started = false;
};

}  // namespace

// Applied to the first address and again to each redirect target. The host is compared whole, so a
// longer name that merely starts with "localhost" is refused over http, while https accepts any
// non-empty host.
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

// A "/" inside an id becomes "%2F", so the id stays one segment. A space becomes "%20" here, not
// the "+" of formEncode.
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

// The path is appended as given, so ids in it must already have gone through segment(). Query
// {"q": "a b", "x": null} adds "?q=a+b", and a query whose entries are all dropped adds no "?".
QString buildUrl(const std::string& base, const std::string& path, const Json& query) {
    std::string url = base;
    while (!url.empty() && url.back() == '/') url.pop_back();
    // The base has lost its trailing slashes by now, so the path must start with "/" or it would
    // run into the host name.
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
    // The last two arguments are no callback and no exceptions: malformed text yields a discarded
    // value, which the next line turns into null.
    Json parsed = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    return parsed.is_discarded() ? Json(nullptr) : parsed;
}

// Message and code are copied out before the body is moved into the error. An empty message falls
// back to "HTTP 404" for status 404, but an empty code is kept as it is.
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

// The arguments are taken by value because the coroutine can still be suspended when the caller's
// own objects are gone. An error status such as 500 is returned, not thrown.
QCoro::Task<RawAnswer> Client::send(std::string path, Options options) {
    // Settings are read now, for this request only.
    const std::string base =
        m_settings.backendUrl ? m_settings.backendUrl() : std::string(kDefaultBackendUrl);
    const QString address = buildUrl(base, path, options.query);
    // Strict parsing makes a malformed address invalid instead of repairing it, and isAllowedUrl
    // then refuses it.
    const QUrl url(address, QUrl::StrictMode);
    if (!isAllowedUrl(url)) {
        throw UrlScopeError(address);
    }

    QNetworkRequest request(url);
    std::optional<std::string> token;
    // The outer optional decides: when it is set, getToken is not asked, even if the inner value
    // is nullopt.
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
    // A body given with GET is ignored.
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
        // Keeps the network layer from buffering the upload, so its reads go to the device that
        // refuses to rewind.
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        // Created without a parent because the reply that will own it comes only from the next
        // call.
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
    // Shared with the handlers below, which are tied to the reply; the reply is deleted from the
    // event loop and can outlive this coroutine's frame.
    auto flags = std::make_shared<Flags>();
    QPointer<QNetworkReply> guard(reply);

    // The time-out covers the wait for the status and headers, not the body.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [flags, guard] {
        // Set before abort(), since aborting finishes the reply and can resume the coroutine,
        // which reads the flag.
        flags->timedOut = true;
        if (guard) guard->abort();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::readyRead, timer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::redirected, reply, [flags, guard](const QUrl& target) {
        if (!guard) return;
        if (isAllowedUrl(target)) {
            // Under the user-verified policy a redirect is followed only once this signal has been
            // emitted.
            emit guard->redirectAllowed();
        } else {
            flags->refusedRedirect = target;
            guard->abort();
        }
    });
    // A time-out in the options wins over the one in the settings.
    timer->start(options.timeoutMs.value_or(m_settings.timeoutMs));

    if (!reply->isFinished()) {
        co_await reply;
    }
    // A refused connection finishes without headers, so the timer may still be running here.
    timer->stop();

    // Must come before the transport check: the abort of a refused redirect also looks like a
    // transport failure and would end as a NetworkError.
    if (flags->refusedRedirect) {
        throw UrlScopeError(flags->refusedRedirect->toString());
    }
    const auto error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A 404 also sets a reply error, but not a transport one, so it passes as an answer. A
    // connection lost midway through the body of a 200 is a NetworkError although the status is
    // known.
    if (flags->timedOut || isTransportFailure(error) || !status.isValid()) {
        throw NetworkError();
    }
    RawAnswer answer;
    answer.status = status.toInt();
    answer.body = reply->readAll();
    co_return answer;
}

// A 204 with no body gives null. A 500 with an HTML page also parses to null, so its error carries
// just "HTTP 500" and no code.
QCoro::Task<Json> Client::request(std::string path, Options options) {
    RawAnswer answer = co_await send(std::move(path), std::move(options));
    Json body = parseBody(answer.body);
    if (answer.status < 200 || answer.status > 299) {
        throw apiError(answer.status, std::move(body));
    }
    co_return body;
}

}  // namespace api
