#pragma once
// A till registered against the demo server for charge tests: the demo server
// runs as the real program, a test signs in, registers a device, opens the
// register and hands the engine a store holding those records, as the till
// keeps them after its own start-up.

#include <QByteArray>
#include <QDir>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "demo_till.h"
#include "api/client.h"
#include "engine/engine.h"
#include "base/json.h"
#include "store/store.h"
#include "run_task.h"
#include "tool_process.h"

namespace test {

inline constexpr const char* kDemoEmail = "duena@demo.quelvo.test";
inline constexpr const char* kDemoPassword = "Demo-duena-2026";
inline constexpr const char* kDemoStore = "sel_es_madrid";
inline constexpr const char* kDemoRegister = "reg_es_1";

// The demo server of the charge tests (60 articles), with blocking admin calls.
class ChargeDemoServer {
public:
    explicit ChargeDemoServer(const QStringList& extra = {})
        : m_server(QStringLiteral("es"), 60, extra) {}
    QString baseUrl() const { return QString::fromStdString(m_server.baseUrl()); }
    // An admin or till call; gives the parsed body (status 0 when no answer).
    Json call(const QByteArray& method, const QString& path, const Json& body = nullptr,
              int* status = nullptr) {
        const DemoAnswer answer = m_server.call(method, path, body);
        if (status) *status = answer.status;
        return answer.body;
    }
    void reset() { call("POST", "/__admin/reset", Json::object()); }
    void faults(const Json& rules) { call("POST", "/__admin/faults", rules); }
    void pendingReads(int reads) { call("POST", "/__admin/config", Json{{"pending_reads", reads}}); }
    Json state() { return call("GET", "/__admin/state"); }

private:
    DemoServer m_server;
};

// What a registered till holds, read from the server.
struct TillRecords {
    std::string token;
    Json fiscal;   // {profile, rules}
    Json device;   // the server's device record
    Json session;  // the open register session
    std::vector<Json> items;  // sellable articles: priced, not tracked, not weighed
};

// Signs in, registers a new device on the demo register and opens the
// register (or takes the session already open). The calls go on connections
// of their own, closed when it returns: the server lets an idle connection go
// after 2 s, and a POST written on a kept one just as the server closes it
// ends with no answer, which the till's client does not send again.
TillRecords registerTill(const QString& baseUrl);

// The store records of a registered till: config (with `printer`), auth,
// fiscal, register, device book and session.
std::vector<KvRecord> tillRecords(const TillRecords& till, const QString& baseUrl,
                                  const PrinterSetting& printer);

}  // namespace test
