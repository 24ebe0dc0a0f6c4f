#pragma once
// The demo server's state and the checks every call shares: options, the
// database (one connection, one lock: calls run one at a time), the caller's
// account, store and operator, and the route table.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "db.h"
#include "faults.h"
#include "http_types.h"

namespace demo {

struct Options {
    std::string bind = "127.0.0.1";
    int port = 0;
    std::string dataDir;
    std::string seed = "both";
    int catalogSize = 2000;
    std::int64_t operatorTtlSeconds = 8 * 3600;
    int pendingReads = 0;
    bool printSeed = false;
};

// Who is calling: the account of the bearer token, the store of "x-seller-id" and,
// when "x-quelvo-operador" is sent, the employee at the till.
struct Caller {
    std::string account_id;
    std::string seller_id;
    std::string account_member_id;
    std::string operator_member_id;
    const std::string& member() const { return operator_member_id.empty() ? account_member_id : operator_member_id; }
};

class App {
public:
    explicit App(Options options);
    ~App();

    // Runs the matching route under the server's lock and turns failures into answers.
    Reply handle(Request& request);
    Faults& faults() { return m_faults; }
    const Options& options() const { return m_options; }

    // For the routes, which run with the lock held.
    Db& db() { return *m_db; }
    Caller caller(const Request& request, bool needStore = true);
    // The store's register, or 404; `active` also refuses an inactive one.
    void requireRegister(const Caller& caller, const std::string& registerId, bool active = false);
    Json storeRules(const std::string& sellerId);
    Json storeProfile(const std::string& sellerId);
    std::int64_t operatorTtlMs();
    int pendingReads();
    // The error a pending sale fails with when its reads run out; empty: it completes.
    std::string pendingFailure();
    void setOperatorTtlSeconds(std::int64_t seconds);
    void setPendingReads(int reads);
    void setPendingFailure(const std::string& error);
    // Drops every record and seeds again from the start-up options.
    void reset();

private:
    void openAndSeed();
    Options m_options;
    std::unique_ptr<Db> m_db;
    std::mutex m_mutex;
    Faults m_faults;
    Router m_router;
};

std::string newId(const std::string& prefix);

// Field readers for request bodies; each refuses a missing or mistyped field with 400.
std::string requireText(const Json& body, const char* field);
std::optional<std::string> optionalText(const Json& body, const char* field);
double requireNumber(const Json& body, const char* field);
std::string trimmed(const std::string& text);

}  // namespace demo
