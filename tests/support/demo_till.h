/*
 * Starts a demo server on a temporary folder, talks to it over real HTTP and turns a sign-in plus
 * a device registration into the local records of a till. Requests block by spinning a local event
 * loop, so a Qt application object must exist before the first one. Registration runs in a fixed
 * order: the sign-in yields the token the later calls send, and the device answer supplies the id,
 * sequence and series written to the records. Those records have the same map type as FakeStore's
 * data, so they can serve as a store's content.
 */
#pragma once
// A till registered on the demo server for tests that drive the engine against
// it: the demo server on a loopback port it takes itself, blocking admin and
// account calls, and the local records (configuration, account, store, fiscal
// profile, register, device book, operator) a real registration leaves behind.

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QTimer>
#include <map>
#include <stdexcept>
#include <string>

#include "base/json.h"
#include "tool_process.h"

namespace test {

struct DemoAnswer {
    int status = 0;  // 0: no HTTP answer
    Json body;
};

// The temporary folder is deleted with this object, and the base URL written into a till's records
// points at its process, so keep it alive for as long as an engine uses those records.
class DemoServer {
public:
    // `extra` goes on the server's command line after the usual options.
    explicit DemoServer(const QString& seed = QStringLiteral("es"), int catalogSize = 50,
                        const QStringList& extra = {})
        : m_process(QStringList{QStringLiteral("--data"), m_dir.path() + QStringLiteral("/server"),
                                QStringLiteral("--seed"), seed, QStringLiteral("--catalog-size"),
                                QString::number(catalogSize)} +
                    extra) {}

    quint16 port() const { return m_process.port(); }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port()); }

    // One blocking call; `token` and `seller` go as the till sends them.
    DemoAnswer call(const QByteArray& method, const QString& path, const Json& body = nullptr,
                    const std::string& token = {}, const std::string& seller = {}) {
        QNetworkRequest request(QUrl(QString::fromStdString(baseUrl()) + path));
        if (!token.empty()) request.setRawHeader("authorization", "Bearer " + QByteArray::fromStdString(token));
        if (!seller.empty()) request.setRawHeader("x-seller-id", QByteArray::fromStdString(seller));
        QByteArray data;
        // A null body means no payload and no content type, as the GET calls here need; an empty
        // object would still be sent, as "{}".
        if (!body.is_null()) {
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            data = QByteArray::fromStdString(body.dump());
        }
        QNetworkReply* reply = m_network.sendCustomRequest(request, method, data);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The loop is also the timer's context object, so a timer still pending when the call
        // returns is dropped with the loop.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        // A quit() that comes before exec() is lost, so waiting on a reply that has already
        // finished would last the full 30 seconds.
        if (!reply->isFinished()) loop.exec();
        DemoAnswer answer;
        // Without an HTTP status the attribute is an invalid QVariant, which toInt() turns into 0.
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray raw = reply->readAll();
        // An empty answer becomes null. The last argument turns off parse exceptions, so an answer
        // that is not JSON gives a discarded value and the caller still gets its status.
        answer.body = raw.isEmpty() ? Json() : Json::parse(raw.toStdString(), nullptr, false);
        reply->deleteLater();
        return answer;
    }

    // The whole state of the server (sales, events, sessions …).
    Json state() { return call("GET", QStringLiteral("/__admin/state")).body; }
    // Throws on any status but 200, so a test cannot go on believing its faults are in place.
    void setFaults(const Json& rules) {
        if (call("POST", QStringLiteral("/__admin/faults"), Json{{"rules", rules}}).status != 200) {
            throw std::runtime_error("fault switch refused");
        }
    }

private:
    QTemporaryDir m_dir;  // before the process, which keeps its data there
    DemoServerProcess m_process;
    QNetworkAccessManager m_network;
};

// The records of a till signed in with `email`, store `seller`, registered for
// `registerId`, with the account itself as the operator.
struct DemoTill {
    // Store key, such as "app:auth", to the record's JSON as text.
    std::map<std::string, std::string> records;
    std::string token;
    std::string seller;
    std::string deviceId;
};

// Makes five blocking calls and throws std::runtime_error unless the sign-in answers 200 and the
// device registration 201.
inline DemoTill registerDemoTill(DemoServer& server, const std::string& email,
                                 const std::string& password,
                                 const std::string& seller = "sel_es_madrid",
                                 const std::string& registerId = "reg_es_1") {
    DemoTill till;
    till.seller = seller;
    const DemoAnswer login = server.call("POST", QStringLiteral("/auth/member/emailpass"),
                                         Json{{"email", email}, {"password", password}});
    if (login.status != 200) throw std::runtime_error("demo sign-in refused: " + login.body.dump());
    till.token = login.body["token"].get<std::string>();
    const Json me = server.call("GET", QStringLiteral("/vendor/equipo/me"), nullptr, till.token, seller).body["me"];
    const Json fiscal = server.call("GET", QStringLiteral("/vendor/invoicing/profile"), nullptr, till.token, seller).body;
    const DemoAnswer device =
        server.call("POST", QStringLiteral("/vendor/pos/devices"),
                    Json{{"register_id", registerId}, {"name", "Mostrador"}, {"platform", "linux"}},
                    till.token, seller);
    if (device.status != 201) throw std::runtime_error("demo registration refused: " + device.body.dump());
    const Json d = device.body["device"];
    till.deviceId = d["id"].get<std::string>();

    // The id stands in for the name when the register is not listed or its entry has no name.
    std::string registerName = registerId;
    const Json registers = server.call("GET", QStringLiteral("/vendor/pos/registers"), nullptr, till.token, seller).body;
    for (const Json& r : registers.value("registers", Json::array())) {
        if (r.value("id", std::string()) == registerId) registerName = r.value("name", registerId);
    }
    // The country selects the rules stored below: "ES" takes countries["ES"], and a profile that
    // names no country counts as "ES".
    const std::string country = fiscal["profile"].value("country", std::string("ES"));
    Json series = d["series"];
    // The sequence and the series come from the server's answer rather than starting at zero, so
    // local numbering goes on from what the server holds for this device.
    Json book{{"device_id", till.deviceId},
              {"register_id", registerId},
              {"last_sequence", d["last_sequence"]},
              {"series", series},
              {"revoked", false}};
    auto put = [&](const std::string& key, const Json& value) { till.records[key] = value.dump(); };
    put("app:config", Json{{"backend_url", server.baseUrl()}, {"lang", "es"}});
    put("app:auth", Json{{"token", till.token},
                         {"email", email},
                         {"seller_id", seller},
                         {"seller_name", seller},
                         {"account", me}});
    put("app:fiscal", Json{{"profile", fiscal["profile"]}, {"rules", fiscal["countries"][country]}});
    put("app:register", Json{{"id", registerId}, {"name", registerName}});
    put("device:book", book);
    // The account acts as operator, so there is no operator token or expiry of its own; without an
    // is_owner field it is not a manager.
    put("app:operator", Json{{"member_id", me["member_id"]},
                             {"name", email},
                             {"max_discount", me["max_discount"]},
                             {"manager", me.value("is_owner", false)},
                             {"token", nullptr},
                             {"expires_at", nullptr}});
    return till;
}

}  // namespace test
