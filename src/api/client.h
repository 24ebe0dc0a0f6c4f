#pragma once
// The client of the store platform's server: one function that frames every
// request (base address, query, headers, time-out, body) and sorts every
// failure into ApiError (the server answered with an error status) or
// NetworkError (no usable answer), and one named operation per endpoint.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/json.h"

class QNetworkAccessManager;

namespace api {

// Base address used until the configuration names another one.
inline constexpr const char* kDefaultBackendUrl = "https://api.quelvo.com";
inline constexpr int kDefaultTimeoutMs = 20000;

// Only https:// addresses, or plain http:// to this machine (localhost or
// 127.0.0.1) for development servers, may be requested.
bool isAllowedUrl(const QUrl& url);

// An address outside the allowed scope: refused before anything is sent.
class UrlScopeError : public std::runtime_error {
public:
    explicit UrlScopeError(const QString& url);
};

// Read afresh for every request, so that a change of server, account, store
// or operator applies to the next request.
struct Settings {
    std::function<std::string()> backendUrl;
    std::function<std::optional<std::string>()> getToken;
    std::function<std::optional<std::string>()> getSellerId;
    std::function<std::optional<std::string>()> getOperatorToken;
    int timeoutMs = kDefaultTimeoutMs;
};

// How one request is made. `token` unset means the account token; set to
// nullopt it sends no authorisation at all.
struct Options {
    std::string method = "GET";
    Json query = nullptr;  // object of query parameters, or null
    std::optional<Json> body;
    std::optional<std::optional<std::string>> token;
    bool seller = true;      // false: no store header
    bool asAccount = false;  // true: no operator header
    std::optional<int> timeoutMs;
};

// What came back from the server before any interpretation of the body.
struct RawAnswer {
    int status = 0;
    QByteArray body;
};

// The URL a request goes to: trailing "/" of the base removed, then the path,
// then the query when it is not empty. Exposed for the panel window and tests.
QString buildUrl(const std::string& base, const std::string& path, const Json& query);

// An id as one path segment, percent-encoded as a URI component.
std::string segment(const std::string& id);

// The parsed JSON of a body; null when empty or not JSON.
Json parseBody(const QByteArray& body);

// The error for an answer with `status` outside 200..299 and its parsed body:
// the body's non-empty `message` or "HTTP " and the status, its `code` or none.
ApiError apiError(int status, Json body);

// The web panel of the store at `section` ("pos" unless a view names another).
QString panelUrl(const std::string& base, const std::string& section = "pos");

class Client {
public:
    // `network` must outlive every request started through this client.
    Client(QNetworkAccessManager* network, Settings settings);

    const Settings& settings() const { return m_settings; }

    // The parsed body of a 2xx answer (null when empty or not JSON).
    QCoro::Task<Json> request(std::string path, Options options);
    QCoro::Task<Json> request(std::string path) { return request(std::move(path), Options{}); }
    // The answer as received (any status); failures without an answer raise NetworkError.
    QCoro::Task<RawAnswer> send(std::string path, Options options);

    // Till engine and selling screens.
    QCoro::Task<std::string> login(std::string email, std::string password);
    QCoro::Task<std::vector<Json>> sellers(std::string token);
    QCoro::Task<Json> me(bool asAccount = false);
    // {profile, rules}: rules are the profile country's entry of `countries`, or null.
    QCoro::Task<Json> fiscal();
    QCoro::Task<Json> registers();
    QCoro::Task<Json> openRegister(std::string registerId, double openingCash);
    QCoro::Task<Json> session(std::string sessionId);
    QCoro::Task<Json> closeSession(std::string sessionId, double countedCash, std::string notes);
    QCoro::Task<void> cashMovement(std::string sessionId, std::string type, double amount,
                                   std::string reason);
    QCoro::Task<Json> search(std::string registerId, std::string text, int limit = 30);
    QCoro::Task<Json> createSale(Json sale);
    QCoro::Task<Json> posPromotions(std::string registerId, Json lines);
    QCoro::Task<QByteArray> saleTicket(std::string saleId, int columns);
    QCoro::Task<Json> saleByKey(std::string idempotencyKey);
    QCoro::Task<Json> cancelSale(std::string sessionId, std::string idempotencyKey);
    QCoro::Task<Json> operators(std::string registerId);
    // The whole answer: `token`, `expires_at`, `operator`.`name`.
    QCoro::Task<Json> operatorLogin(std::string memberId, std::string pin, std::string registerId);
    // The whole answer: `token`, `authorized_by`.`name`.
    QCoro::Task<Json> authorizeDiscount(std::string memberId, std::string pin,
                                        std::string registerId, double percent);
    // `device` is {register_id, name, platform}; gives the device record.
    QCoro::Task<Json> registerDevice(Json device);
    QCoro::Task<Json> catalogPage(std::string deviceId, int offset, int limit = 500);
    QCoro::Task<Json> syncDevice(std::string deviceId, Json events);

    // Back-office views and the pickup point. Filters are JSON objects whose
    // members are the query parameters named for each operation.
    QCoro::Task<Json> orders();
    QCoro::Task<Json> prepareOrder(std::string id);
    QCoro::Task<Json> requestCarrier(std::string id, std::string fulfillmentId);
    QCoro::Task<Json> setAutoCarrier(bool flag);
    QCoro::Task<Json> pickupStatus();
    QCoro::Task<Json> pickupScan(std::string code);
    QCoro::Task<Json> pickupReceive(std::string parcelId);
    QCoro::Task<Json> pickupDeliver(std::string parcelId, Json body);
    QCoro::Task<Json> pickupSettleCash(std::string parcelId, Json body);
    QCoro::Task<Json> salesReport(std::string from, std::string to);
    QCoro::Task<Json> recentSales(std::string sessionId, int limit = 6);
    QCoro::Task<Json> salesReportFull(std::string from, std::string to, int limit = 50);
    QCoro::Task<Json> purchases(Json filter);
    QCoro::Task<Json> purchase(std::string id);
    QCoro::Task<Json> createPurchase(std::string kind);
    QCoro::Task<Json> payPurchase(std::string id, Json body);
    QCoro::Task<Json> suppliers(Json filter);
    QCoro::Task<Json> ledgerEntries(Json filter);
    QCoro::Task<Json> ledgerEntry(std::string id);
    QCoro::Task<Json> validateEntries(Json ids);
    QCoro::Task<Json> proposeEntries(std::string from, std::string to);
    QCoro::Task<Json> trialBalance(std::string from, std::string to);
    QCoro::Task<Json> generalLedger(std::string account, std::string from, std::string to);
    QCoro::Task<Json> ledgerAccounts();
    QCoro::Task<Json> wallet();
    // {conversations, count}; filter: q, unread (bool), offset, limit.
    QCoro::Task<Json> conversations(Json filter);
    QCoro::Task<Json> unreadMessages();
    QCoro::Task<Json> conversation(std::string id);
    // {messages, has_more}
    QCoro::Task<Json> olderMessages(std::string id, std::string before);
    QCoro::Task<QByteArray> messageAttachment(std::string id, std::string attachmentId);
    QCoro::Task<Json> markConversationRead(std::string id);
    QCoro::Task<Json> sendMessage(std::string id, std::string text);
    // {invoices, count}; filter: kind, status, q, from, to, offset, limit.
    QCoro::Task<Json> invoices(Json filter);
    QCoro::Task<Json> invoice(std::string id);
    QCoro::Task<Json> invoicePdf(std::string id);
    QCoro::Task<Json> issueInvoice(std::string id);
    QCoro::Task<Json> convertQuote(std::string id);
    QCoro::Task<Json> emailInvoice(std::string id);
    // {customers, count}; filter: q, offset, limit.
    QCoro::Task<Json> customers(Json filter);
    QCoro::Task<Json> customer(std::string id);
    QCoro::Task<Json> createCustomer(Json body);
    QCoro::Task<Json> updateCustomer(std::string id, Json body);
    // {owed, entries}
    QCoro::Task<Json> customerCredit(std::string id);
    QCoro::Task<Json> clockStatus();
    // entry: member_id, pin, action, register_id.
    QCoro::Task<Json> clock(Json entry);
    QCoro::Task<Json> timeEntries(Json filter);
    QCoro::Task<Json> absences(int year);
    QCoro::Task<Json> requestAbsence(Json body);
    QCoro::Task<Json> decideAbsence(std::string id, std::string action, std::string reason);
    QCoro::Task<Json> treasury(bool estimates);
    QCoro::Task<Json> bankAccounts();
    QCoro::Task<Json> bankLines(Json filter);

private:
    QNetworkAccessManager* m_network;
    Settings m_settings;
};

}  // namespace api
