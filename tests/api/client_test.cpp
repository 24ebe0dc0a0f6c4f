/*
 * Exercises the HTTP client against a fake server, checking both the requests that go out and what
 * is made of the answers. The fixture holds the fake, the values the settings read and the client;
 * a test changes those values or installs a handler, runs a coroutine to its end with runTask, and
 * then inspects fake.last() or the result. The ApiUrl tests need no server, since they only call
 * the address helpers. The long table further down pins what the operations send, and the tests
 * after it cover how answers are unpacked.
 */
#include <gtest/gtest.h>
#include <QNetworkAccessManager>

#include "api/client.h"
#include "http_fake.h"
#include "run_task.h"
#include "tool_process.h"

namespace {

using test::FakeRequest;
using test::FakeResponse;

class ApiTest : public ::testing::Test {
protected:
    // base is filled only after client has been built. That works because the settings hold
    // lambdas that read the field when they are called, not a copy of its value.
    ApiTest() : client(&network, settings()) { base = fake.baseUrl().toStdString(); }

    // The callbacks capture this, so a test changes what the client sends simply by assigning to a
    // field of the fixture, before or between requests.
    api::Settings settings() {
        return api::Settings{[this] { return base; }, [this] { return token; },
                             [this] { return seller; }, [this] { return operatorToken; }, 2000};
    }

    // The handler keeps its own copy of the response. Changing the local variable afterwards has
    // no effect until answer is called again, which is why tests that try several bodies repeat
    // the call.
    void answer(FakeResponse response) {
        fake.setHandler([response](const FakeRequest&) { return response; });
    }

    QNetworkAccessManager network;
    test::HttpFake fake;
    std::string base;
    // An empty optional means that the value is not set, and the matching header is then expected
    // to be absent. Tests use reset() to get there.
    std::optional<std::string> token = "acct-token";
    std::optional<std::string> seller = "seller-1";
    std::optional<std::string> operatorToken = "op-token";
    // Declared last so that the network manager and the values read by the callbacks are built
    // before the client and destroyed after it.
    api::Client client;
};

TEST(ApiUrl, BuildsTheAddressFromBasePathAndQuery) {
    struct Case {
        std::string base;
        std::string path;
        Json query;
        QString url;
    };
    // A nullptr query stands for no query at all, and a query whose fields all drop out must not
    // leave a lone question mark behind. In the last row é is two bytes in UTF-8 and becomes
    // %C3%A9, while a literal plus has to become %2B because a bare plus already means a space.
    // There q also comes before limit, so the order in which the fields were written has to
    // survive.
    const Case cases[] = {
        {"https://q.test", "/vendor/x", nullptr, "https://q.test/vendor/x"},
        {"https://q.test/", "/vendor/x", nullptr, "https://q.test/vendor/x"},
        {"https://q.test///", "/vendor/x", nullptr, "https://q.test/vendor/x"},
        {"https://q.test/api//", "/vendor/x", nullptr, "https://q.test/api/vendor/x"},
        // null and "" never appear; 0 and false do
        {"https://q.test", "/v", Json{{"a", nullptr}, {"b", ""}, {"c", 0}, {"d", false}},
         "https://q.test/v?c=0&d=false"},
        {"https://q.test", "/v", Json{{"a", nullptr}, {"b", ""}}, "https://q.test/v"},
        // form encoding: space as "+", reserved characters escaped
        {"https://q.test", "/v", Json{{"q", "café & té=1+2"}, {"limit", 50}},
         "https://q.test/v?q=caf%C3%A9+%26+t%C3%A9%3D1%2B2&limit=50"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(api::buildUrl(c.base, c.path, c.query), c.url) << c.base << c.path << c.query;
    }
}

// An identifier put into a path must not be able to end its segment: a slash becomes %2F and a
// question mark %3F, so neither starts a new segment or a query. A space is %20 here and not the
// plus used in queries, since a plus inside a path is just a plus. The characters - _ . ~ are
// unreserved in addresses and stay as they are.
TEST(ApiUrl, IdsAreEncodedAsOneSegment) {
    EXPECT_EQ(api::segment("abc-1_2.x~"), "abc-1_2.x~");
    EXPECT_EQ(api::segment("a/b c?d#e&é"), "a%2Fb%20c%3Fd%23e%26%C3%A9");
}

// The decision rests on the parsed scheme and host, not on how the text begins: a name that merely
// starts with localhost is another host and is refused. Plain http passes for localhost in upper
// or lower case and for the usual loopback number, but not for its neighbour ending in 2. With
// https a private address and a port are fine, yet a missing host is not.
TEST(ApiUrl, OnlyHttpsOrLoopbackHttpIsAllowed) {
    const std::pair<const char*, bool> cases[] = {
        {"https://api.quelvo.com/vendor/x", true},
        {"https://10.0.0.5:8443/x", true},
        {"http://localhost:8080/x", true},
        {"http://127.0.0.1:9/x", true},
        {"http://LOCALHOST/x", true},
        {"http://api.quelvo.com/x", false},
        {"http://127.0.0.2/x", false},
        {"http://localhost.evil.test/x", false},
        {"ftp://127.0.0.1/x", false},
        {"file:///etc/passwd", false},
        {"https:///nohost", false},
        {"not a url", false},
    };
    for (const auto& [url, allowed] : cases) {
        EXPECT_EQ(api::isAllowedUrl(QUrl(QString::fromUtf8(url))), allowed) << url;
    }
}

// The second argument names the page below the seller area; without it the address leads to pos.
TEST(ApiUrl, PanelAddressDropsTrailingSlashes) {
    EXPECT_EQ(api::panelUrl("https://q.test//"), "https://q.test/seller/pos");
    EXPECT_EQ(api::panelUrl("https://q.test", "orders"), "https://q.test/seller/orders");
}

// The base changes after the client was built, so this also relies on the settings being read at
// request time. Slashes left on the base would show up at the front of the target the server
// receives.
TEST_F(ApiTest, TrailingSlashesOnTheBaseGiveTheSameRequest) {
    base += "///";
    test::runTask(client.request("/vendor/equipo/me"));
    EXPECT_EQ(fake.last().target, "/vendor/equipo/me");
}

// Two requests go through the same client to show that options act on a single call. The first
// takes everything from the settings, the second overrides the method, the body and the identity.
TEST_F(ApiTest, SendsEachHeaderOnlyWhenItApplies) {
    test::runTask(client.request("/vendor/a"));
    {
        // The block ends the life of r before the next request is recorded, so the later checks
        // cannot look at the older request by mistake.
        const FakeRequest& r = fake.last();
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.header("authorization"), "Bearer acct-token");
        EXPECT_EQ(r.header("x-seller-id"), "seller-1");
        EXPECT_EQ(r.header("x-quelvo-operador"), "op-token");
        EXPECT_FALSE(r.has("content-type")) << "no body, no content type";
        EXPECT_TRUE(r.body.isEmpty());
    }

    api::Options options;
    options.method = "POST";
    options.body = Json{{"x", 1}, {"y", "é"}};
    // With seller off and asAccount on, neither the seller header nor the operator header may
    // appear, although the settings still hold both values. The explicit token takes the place of
    // acct-token.
    options.seller = false;
    options.asAccount = true;
    options.token = std::optional<std::string>("explicit");
    test::runTask(client.request("/vendor/b", options));
    {
        const FakeRequest& r = fake.last();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.header("authorization"), "Bearer explicit");
        EXPECT_FALSE(r.has("x-seller-id"));
        EXPECT_FALSE(r.has("x-quelvo-operador"));
        EXPECT_EQ(r.header("content-type"), "application/json");
        // The body is parsed before it is compared, so spacing and the way é is escaped do not
        // matter, only the content.
        EXPECT_EQ(Json::parse(r.body.toStdString()), (Json{{"x", 1}, {"y", "é"}}));
    }
}

TEST_F(ApiTest, AnExplicitNullTokenSendsNoAuthorisationWhileSignedIn) {
    api::Options options;
    // This is an optional inside an optional. Left unset, the outer one means that the token comes
    // from the settings; set to an empty inner one, as here, it means that no Authorization header
    // is sent. Assigning std::nullopt instead would clear the outer layer and bring the settings'
    // token back.
    options.token = std::optional<std::string>();
    test::runTask(client.request("/vendor/a", options));
    EXPECT_FALSE(fake.last().has("authorization"));
    EXPECT_TRUE(fake.last().has("x-seller-id")) << "only the token is affected";
}

// Values that are not set are no error: the request still goes out, and the headers are left off
// rather than sent empty.
TEST_F(ApiTest, MissingSettingsSendNoHeaders) {
    token.reset();
    seller.reset();
    operatorToken.reset();
    test::runTask(client.request("/vendor/a"));
    EXPECT_FALSE(fake.last().has("authorization"));
    EXPECT_FALSE(fake.last().has("x-seller-id"));
    EXPECT_FALSE(fake.last().has("x-quelvo-operador"));
}

TEST_F(ApiTest, SettingsAreReadAgainForEveryRequest) {
    test::runTask(client.request("/vendor/a"));
    EXPECT_EQ(fake.last().header("x-seller-id"), "seller-1");
    seller = "seller-2";
    operatorToken = "op-2";
    // A second server shows that the address is read anew as well. The first fake already holds
    // one request, so only an arrival at other proves the switch.
    test::HttpFake other;
    base = other.baseUrl().toStdString();
    test::runTask(client.request("/vendor/a"));
    // An ASSERT and not an EXPECT, because the lines below read the last request of other and need
    // one to be there.
    ASSERT_EQ(other.requests().size(), 1u) << "the new server address is used at once";
    EXPECT_EQ(other.last().header("x-seller-id"), "seller-2");
    EXPECT_EQ(other.last().header("x-quelvo-operador"), "op-2");
}

TEST_F(ApiTest, SellersRightAfterLoginCarryTheNewToken) {
    // Logging in and listing the sellers both run while the settings hold no token. The fresh one
    // therefore has to be handed on explicitly, and the header check after the second call shows
    // that it was used.
    token.reset();  // nobody signed in yet
    fake.setHandler([](const FakeRequest& r) {
        FakeResponse response;
        if (r.target.startsWith("/auth/member/emailpass")) {
            response.body = R"({"token":"fresh"})";
        } else {
            // Of these four members two must survive. The seller s2 is terminated and the orphan
            // has no seller object at all, while s3 has no status and still counts, so a missing
            // status must not be read as inactive.
            response.body = R"({"seller_members":[
                {"seller":{"id":"s1","name":"Uno","status":"active"}},
                {"seller":{"id":"s2","name":"Dos","status":"terminated"}},
                {"role":"orphan"},
                {"seller":{"id":"s3","name":"Tres"}}]})";
        }
        return response;
    });
    // The blanks around the address are there on purpose: the body checked below holds it trimmed.
    const std::string fresh = test::runTask(client.login("  ana@tienda.es ", "pw"));
    ASSERT_EQ(fresh, "fresh");
    const FakeRequest login = fake.last();
    EXPECT_EQ(login.method, "POST");
    EXPECT_EQ(Json::parse(login.body.toStdString()),
              (Json{{"email", "ana@tienda.es"}, {"password", "pw"}}));
    EXPECT_FALSE(login.has("authorization"));
    EXPECT_FALSE(login.has("x-seller-id"));

    const auto sellers = test::runTask(client.sellers(fresh));
    EXPECT_EQ(fake.last().target, "/vendor/sellers?limit=50");
    EXPECT_EQ(fake.last().header("authorization"), "Bearer fresh");
    EXPECT_FALSE(fake.last().has("x-seller-id"));
    ASSERT_EQ(sellers.size(), 2u);
    EXPECT_EQ(sellers[0]["id"], "s1");
    EXPECT_EQ(sellers[1]["id"], "s3");
}

TEST_F(ApiTest, ErrorStatusesBecomeApiErrors) {
    struct Case {
        int status;
        QByteArray body;
        std::string message;
        std::optional<std::string> code;
        Json parsed;
    };
    // The message falls back to HTTP and the status when the body is empty, is not JSON, or has a
    // message that is empty or not a text. Code and body are kept independently of that: the 401
    // row falls back to "HTTP 401" and still reports OPERATOR_EXPIRED, and the 404 row keeps the
    // number 42 in its parsed body.
    const Case cases[] = {
        {500, "", "HTTP 500", std::nullopt, nullptr},
        {502, "<html>bad gateway</html>", "HTTP 502", std::nullopt, nullptr},
        {422, R"({"message":"PIN incorrecto","code":"PIN_WRONG"})", "PIN incorrecto", "PIN_WRONG",
         Json{{"message", "PIN incorrecto"}, {"code", "PIN_WRONG"}}},
        {401, R"({"message":"","code":"OPERATOR_EXPIRED"})", "HTTP 401", "OPERATOR_EXPIRED",
         Json{{"message", ""}, {"code", "OPERATOR_EXPIRED"}}},
        {404, R"({"message":42})", "HTTP 404", std::nullopt, Json{{"message", 42}}},
    };
    for (const auto& c : cases) {
        FakeResponse response;
        response.status = c.status;
        response.body = c.body;
        answer(response);
        try {
            test::runTask(client.request("/vendor/a"));
            // Reached only when nothing was thrown. Without this line a call that wrongly succeeds
            // would go unnoticed, because the checks sit in the handler.
            ADD_FAILURE() << c.status << " did not fail";
        } catch (const ApiError& error) {
            EXPECT_EQ(error.status(), c.status);
            EXPECT_EQ(error.message(), c.message);
            EXPECT_EQ(error.code(), c.code);
            EXPECT_EQ(error.body(), c.parsed);
        }
    }
}

TEST_F(ApiTest, ASuccessBodyThatIsNotJsonGivesNullAndFieldReadsFailPlainly) {
    FakeResponse response;
    response.body = "not json";
    answer(response);
    EXPECT_TRUE(test::runTask(client.request("/vendor/a")).is_null());
    response.body = "";
    answer(response);
    EXPECT_TRUE(test::runTask(client.request("/vendor/a")).is_null());

    // registers() looks for a field in a body that came out as null. The failure must be neither
    // of the client's two error types, since the server answered and with a success. Handlers are
    // tried in order, so the specific ones have to stand before std::exception.
    try {
        test::runTask(client.registers());
        ADD_FAILURE() << "reading a field of a null body must fail";
    } catch (const ApiError&) {
        ADD_FAILURE() << "the server did not refuse anything";
    } catch (const NetworkError&) {
        ADD_FAILURE() << "the server did answer";
    } catch (const std::exception& error) {
        EXPECT_STRNE(error.what(), "");
    }
}

TEST_F(ApiTest, ASlowAnswerIsANetworkErrorNotAnApiError) {
    FakeResponse response;
    response.status = 500;
    // The server would send its 500 after 1500 ms, but the request gives up after 200 ms, so no
    // status is ever seen. An ApiError here would mean that the client had waited for the late
    // answer.
    response.headerDelayMs = 1500;
    answer(response);
    api::Options options;
    options.timeoutMs = 200;
    EXPECT_THROW(test::runTask(client.request("/vendor/a", options)), NetworkError);
}

TEST_F(ApiTest, TheTimeOutDoesNotCoverTheBody) {
    FakeResponse response;
    response.body = R"({"ok":true})";
    // The headers come without this delay and the body 600 ms later, three times the limit, yet
    // the call must succeed. The limit therefore covers only the wait for the answer to begin, and
    // a long download is not cut off by it.
    response.bodyDelayMs = 600;
    answer(response);
    api::Options options;
    options.timeoutMs = 200;
    EXPECT_EQ(test::runTask(client.request("/vendor/a", options)), (Json{{"ok", true}}));
}

TEST_F(ApiTest, NoAnswerIsANetworkError) {
    FakeResponse response;
    // Here the server is reached and closes the connection without answering. The second half of
    // the test covers a server that cannot be reached at all, and both have to end in the same
    // error type.
    response.hangUp = true;
    answer(response);
    EXPECT_THROW(test::runTask(client.request("/vendor/a")), NetworkError);

    // nobody listening on the port
    const test::RefusingPort closed;
    base = QStringLiteral("http://127.0.0.1:%1").arg(closed.port()).toStdString();
    try {
        test::runTask(client.request("/vendor/a"));
        ADD_FAILURE() << "no server, no answer";
    } catch (const NetworkError& error) {
        // The wording is pinned exactly, so changing this message in the client means changing it
        // here too.
        EXPECT_STREQ(error.what(), "Sin conexión con Quelvo");
    }
}

TEST_F(ApiTest, AChangeIsNeverSentTwiceWhenTheServerHangsUpWithoutAnswering) {
    // The server took the request and closed the connection without a word:
    // whether it applied it is unknown, so a second copy must not go out.
    FakeResponse response;
    response.hangUp = true;
    answer(response);
    const std::pair<const char*, const char*> changes[] = {{"POST", "/vendor/pos/sales"},
                                                           {"PATCH", "/vendor/pos/thing"}};
    for (const auto& [method, path] : changes) {
        // The fake keeps the requests of earlier rows, so the count is taken anew for each one.
        // The difference must be exactly one: zero would mean that the change never left, two that
        // it was repeated.
        const std::size_t before = fake.requests().size();
        api::Options options;
        options.method = method;
        options.body = Json{{"amount", 5}};
        EXPECT_THROW(test::runTask(client.request(path, options)), NetworkError) << method;
        EXPECT_EQ(fake.requests().size() - before, 1u) << method;
    }

    // A body still arrives whole when the server answers.
    answer(FakeResponse{});
    api::Options options;
    options.method = "POST";
    // At 300000 characters the text is far larger than a single network packet, so a body cut
    // short on its way would show in the length compared below.
    options.body = Json{{"text", std::string(300000, 'x')}};
    test::runTask(client.request("/vendor/pos/sales", options));
    EXPECT_EQ(
        Json::parse(fake.requests().back().body.toStdString())["text"].get<std::string>().size(),
        300000u);
}

TEST_F(ApiTest, AddressesOutsideTheScopeAreRefusedBeforeSending) {
    // Each base fails for its own reason: plain http to a host that is not loopback, ftp even
    // though the host is loopback, a scheme that names no server, and an empty text that gives no
    // address at all.
    for (std::string refused :
         {"http://192.0.2.1:9", "ftp://127.0.0.1", "javascript:alert(1)", ""}) {
        base = refused;
        try {
            test::runTask(client.request("/vendor/a"));
            ADD_FAILURE() << refused << " was allowed";
        } catch (const api::UrlScopeError& error) {
            EXPECT_NE(std::string(error.what()).find("https://"), std::string::npos)
                << "the message says what is allowed";
        }
    }
    EXPECT_TRUE(fake.requests().empty());
}

TEST_F(ApiTest, RedirectsAreFollowedOnlyInsideTheScope) {
    // The scope has to hold for each hop and not just for the first address. /inside points back
    // to this fake, where /landing falls through to the last branch and gives the body, while
    // /outside points to plain http on another host and must raise UrlScopeError. The handler
    // captures this because it needs the address of the fake.
    fake.setHandler([this](const FakeRequest& r) {
        FakeResponse response;
        if (r.target == "/inside") {
            response.status = 302;
            response.headers = {{"Location", fake.baseUrl().toUtf8() + "/landing"}};
        } else if (r.target == "/outside") {
            response.status = 302;
            response.headers = {{"Location", "http://192.0.2.1:9/stolen"}};
        } else {
            response.body = R"({"here":true})";
        }
        return response;
    });
    EXPECT_EQ(test::runTask(client.request("/inside")), (Json{{"here", true}}));
    EXPECT_THROW(test::runTask(client.request("/outside")), api::UrlScopeError);
}

// One row per operation: what it sends.
struct OperationCase {
    const char* name;
    std::function<QCoro::Task<void>(api::Client&)> call;
    const char* method;
    const char* target;
    Json body;  // null: no body
    // These two say whether x-seller-id and x-quelvo-operador are expected. A row leaves them out
    // when both headers must be there.
    bool seller = true;
    bool asOperator = true;
};

// Drops the result of an operation so that every row has the same shape.
template <typename T>
QCoro::Task<void> discard(QCoro::Task<T> task) {
    // The task is taken by value, so it lives in this coroutine's frame until the wait is over; a
    // reference could outlive the temporary it was bound to. cashMovement is used without this
    // wrapper because it already gives a task without a result.
    co_await std::move(task);
}

// The target is compared as a whole, so the order of the parameters and the defaults count too.
// Operations differ in how they treat a zero or a false: conversations, invoices and customers
// leave out an offset of 0, while purchases, ledgerEntries, bankLines and catalogPage send
// offset=0. In the same way conversations drops an unread that is false, but treasury sends
// estimates=false.
TEST_F(ApiTest, EveryOperationSendsItsMethodPathQueryAndBody) {
    // Some operations read a field of the answer and would fail without it, so their targets get a
    // minimal body that holds it: a token, an empty list or valid base64. The remaining ones work
    // with the default response.
    fake.setHandler([](const FakeRequest& r) {
        FakeResponse response;
        if (r.target.contains("/ticket")) response.body = R"({"data":"AAE="})";
        if (r.target.startsWith("/auth/")) response.body = R"({"token":"t"})";
        if (r.target.startsWith("/vendor/equipo/operador") ||
            r.target.startsWith("/vendor/equipo/autorizar")) {
            response.body = R"({"token":"t"})";
        }
        if (r.target.contains("/catalog?")) response.body = R"({"items":[]})";
        if (r.target.endsWith("/sync")) response.body = R"({"events":[]})";
        return response;
    });
    // An empty object and a null body are different expectations. Rows with empty demand that {}
    // is sent with the POST, rows with nullptr demand that there is no body at all.
    const Json empty = Json::object();
    // The inputs are picked to make conversions visible. The identifiers "r/1" and "s 1" must be
    // encoded as path segments, " cambio " and " agua " must arrive trimmed, and blank text
    // becomes null in the notes of closeSession but disappears from the query of search. Limits
    // that the call does not give are filled in by the operation, such as 30 for search and 50 for
    // suppliers. In clock an empty register_id is left out of the body, while decideAbsence turns
    // an empty reason into null.
    const std::vector<OperationCase> cases = {
        {"me", [](api::Client& c) { return discard(c.me(true)); }, "GET", "/vendor/equipo/me", nullptr, true, false},
        {"fiscal", [](api::Client& c) { return discard(c.fiscal()); }, "GET", "/vendor/invoicing/profile", nullptr},
        {"registers", [](api::Client& c) { return discard(c.registers()); }, "GET", "/vendor/pos/registers", nullptr},
        {"openRegister", [](api::Client& c) { return discard(c.openRegister("r/1", 50.5)); }, "POST",
         "/vendor/pos/registers/r%2F1/open", Json{{"opening_cash", 50.5}}},
        {"session", [](api::Client& c) { return discard(c.session("s 1")); }, "GET", "/vendor/pos/sessions/s%201", nullptr},
        {"closeSession", [](api::Client& c) { return discard(c.closeSession("s1", 10, "   ")); }, "POST",
         "/vendor/pos/sessions/s1/close", Json{{"counted_cash", 10.0}, {"notes", nullptr}}},
        {"cashMovement", [](api::Client& c) { return c.cashMovement("s1", "out", 5, " cambio "); }, "POST",
         "/vendor/pos/sessions/s1/cash", Json{{"type", "out"}, {"amount", 5.0}, {"reason", "cambio"}}},
        {"search", [](api::Client& c) { return discard(c.search("r1", "  ")); }, "GET",
         "/vendor/pos/registers/r1/catalog?limit=30", nullptr},
        {"search text", [](api::Client& c) { return discard(c.search("r1", " agua ", 5)); }, "GET",
         "/vendor/pos/registers/r1/catalog?q=agua&limit=5", nullptr},
        {"createSale", [](api::Client& c) { return discard(c.createSale(Json{{"k", 1}})); }, "POST",
         "/vendor/pos/sales", Json{{"k", 1}}},
        {"posPromotions",
         [](api::Client& c) {
             // The two lines show what is filtered: name is not passed on, and a discount_percent
             // of 0 is left out while one of 10 is kept.
             return discard(c.posPromotions("r1", Json::array({Json{{"inventory_item_id", "i1"}, {"quantity", 2},
                                                                    {"unit_price", 1.5}, {"discount_percent", 0},
                                                                    {"tax_rate", 21}, {"name", "x"}},
                                                               Json{{"inventory_item_id", "i2"}, {"quantity", 1},
                                                                    {"unit_price", 3}, {"discount_percent", 10},
                                                                    {"tax_rate", 10}}})));
         },
         "POST", "/vendor/pos/registers/r1/promotions",
         Json{{"lines", Json::array({Json{{"inventory_item_id", "i1"}, {"quantity", 2}, {"unit_price", 1.5}, {"tax_rate", 21}},
                                     Json{{"inventory_item_id", "i2"}, {"quantity", 1}, {"unit_price", 3},
                                          {"discount_percent", 10}, {"tax_rate", 10}}})}}},
        {"saleTicket", [](api::Client& c) { return discard(c.saleTicket("v1", 48)); }, "GET",
         "/vendor/pos/sales/v1/ticket?format=escpos&columns=48&code_page=19", nullptr},
        {"saleByKey", [](api::Client& c) { return discard(c.saleByKey("k-1")); }, "GET",
         "/vendor/pos/sales?idempotency_key=k-1&limit=1", nullptr},
        {"cancelSale", [](api::Client& c) { return discard(c.cancelSale("s1", "k-1")); }, "POST",
         "/vendor/pos/sales/cancel", Json{{"session_id", "s1"}, {"idempotency_key", "k-1"}}},
        {"operators", [](api::Client& c) { return discard(c.operators("r1")); }, "GET",
         "/vendor/equipo/operadores?register_id=r1", nullptr, true, false},
        {"operatorLogin", [](api::Client& c) { return discard(c.operatorLogin("m1", "1234", "r1")); }, "POST",
         "/vendor/equipo/operador", Json{{"member_id", "m1"}, {"pin", "1234"}, {"register_id", "r1"}}, true, false},
        {"authorizeDiscount", [](api::Client& c) { return discard(c.authorizeDiscount("m1", "1234", "r1", 30)); },
         "POST", "/vendor/equipo/autorizar-descuento",
         Json{{"member_id", "m1"}, {"pin", "1234"}, {"register_id", "r1"}, {"discount_percent", 30.0}}},
        {"registerDevice",
         [](api::Client& c) {
             // The closing flags of this row, shared by catalogPage and syncDevice, ask for the
             // seller header without the operator's, so these calls look the same whoever is
             // working at the till.
             return discard(c.registerDevice(Json{{"register_id", "r1"}, {"name", "Caja 1"}, {"platform", "linux"}}));
         },
         "POST", "/vendor/pos/devices", Json{{"register_id", "r1"}, {"name", "Caja 1"}, {"platform", "linux"}}, true, false},
        {"catalogPage", [](api::Client& c) { return discard(c.catalogPage("d1", 0)); }, "GET",
         "/vendor/pos/devices/d1/catalog?offset=0&limit=500", nullptr, true, false},
        {"syncDevice",
         [](api::Client& c) {
             // The event goes in with a status and must come out without it. Only client_id,
             // sequence, type, occurred_at and payload belong in what the server receives.
             return discard(c.syncDevice("d1", Json::array({Json{{"client_id", "c"}, {"sequence", 1}, {"type", "sale"},
                                                                 {"occurred_at", "2024"}, {"payload", Json::object()},
                                                                 {"status", "queued"}}})));
         },
         "POST", "/vendor/pos/devices/d1/sync",
         Json{{"events", Json::array({Json{{"client_id", "c"}, {"sequence", 1}, {"type", "sale"},
                                           {"occurred_at", "2024"}, {"payload", Json::object()}}})}},
         true, false},
        {"orders", [](api::Client& c) { return discard(c.orders()); }, "GET", "/vendor/zereraz/pedidos", nullptr},
        {"prepareOrder", [](api::Client& c) { return discard(c.prepareOrder("o1")); }, "POST",
         "/vendor/zereraz/pedidos/o1/preparar", empty},
        {"requestCarrier", [](api::Client& c) { return discard(c.requestCarrier("o1", "f1")); }, "POST",
         "/vendor/zereraz/pedidos/o1/transportista", Json{{"fulfillment_id", "f1"}}},
        {"setAutoCarrier", [](api::Client& c) { return discard(c.setAutoCarrier(true)); }, "POST",
         "/vendor/zereraz/pedidos/ajustes", Json{{"auto_carrier", true}}},
        {"pickupStatus", [](api::Client& c) { return discard(c.pickupStatus()); }, "GET", "/vendor/pos/punto-recogida", nullptr},
        {"pickupScan", [](api::Client& c) { return discard(c.pickupScan("ABC")); }, "POST",
         "/vendor/pos/punto-recogida/escanear", Json{{"code", "ABC"}}},
        {"pickupReceive", [](api::Client& c) { return discard(c.pickupReceive("p1")); }, "POST",
         "/vendor/pos/punto-recogida/paquetes/p1/recibir", empty},
        {"pickupDeliver", [](api::Client& c) { return discard(c.pickupDeliver("p1", Json{{"code", "1"}})); }, "POST",
         "/vendor/pos/punto-recogida/paquetes/p1/entregar", Json{{"code", "1"}}},
        {"pickupSettleCash", [](api::Client& c) { return discard(c.pickupSettleCash("p1", Json{{"a", 1}})); }, "POST",
         "/vendor/pos/punto-recogida/paquetes/p1/efectivo", Json{{"a", 1}}},
        {"salesReport", [](api::Client& c) { return discard(c.salesReport("2024-01-01", "2024-01-31")); }, "GET",
         "/vendor/informes/ventas?from=2024-01-01&to=2024-01-31&limit=1", nullptr},
        {"recentSales", [](api::Client& c) { return discard(c.recentSales("s1")); }, "GET",
         "/vendor/pos/sales?session_id=s1&limit=6", nullptr},
        {"salesReportFull", [](api::Client& c) { return discard(c.salesReportFull("a", "b")); }, "GET",
         "/vendor/informes/ventas?from=a&to=b&limit=50", nullptr},
        {"purchases", [](api::Client& c) { return discard(c.purchases(Json{{"kind", "invoice"}, {"q", "  luz "}, {"status", ""}})); },
         "GET", "/vendor/purchase-invoices?kind=invoice&q=luz&limit=30&offset=0", nullptr},
        {"purchase", [](api::Client& c) { return discard(c.purchase("pi1")); }, "GET", "/vendor/purchase-invoices/pi1", nullptr},
        {"createPurchase", [](api::Client& c) { return discard(c.createPurchase("order")); }, "POST",
         "/vendor/purchase-invoices", Json{{"kind", "order"}}},
        {"payPurchase", [](api::Client& c) { return discard(c.payPurchase("pi1", Json{{"method", "cash"}})); }, "POST",
         "/vendor/purchase-invoices/pi1/payment", Json{{"method", "cash"}}},
        {"suppliers", [](api::Client& c) { return discard(c.suppliers(Json{{"offset", 50}})); }, "GET",
         "/vendor/suppliers?offset=50&limit=50", nullptr},
        {"ledgerEntries", [](api::Client& c) { return discard(c.ledgerEntries(Json{{"account", " 430 "}})); }, "GET",
         "/vendor/contabilidad/asientos?account=430&limit=50&offset=0", nullptr},
        {"ledgerEntry", [](api::Client& c) { return discard(c.ledgerEntry("e1")); }, "GET", "/vendor/contabilidad/asientos/e1", nullptr},
        {"validateEntries", [](api::Client& c) { return discard(c.validateEntries(Json::array({"e1", "e2"}))); }, "POST",
         "/vendor/contabilidad/validar", Json{{"ids", Json::array({"e1", "e2"})}}},
        {"proposeEntries", [](api::Client& c) { return discard(c.proposeEntries("a", "b")); }, "POST",
         "/vendor/contabilidad/proponer", Json{{"from", "a"}, {"to", "b"}}},
        {"trialBalance", [](api::Client& c) { return discard(c.trialBalance("a", "b")); }, "GET",
         "/vendor/contabilidad/balance?from=a&to=b", nullptr},
        {"generalLedger", [](api::Client& c) { return discard(c.generalLedger("570", "a", "b")); }, "GET",
         "/vendor/contabilidad/mayor?account=570&from=a&to=b", nullptr},
        {"ledgerAccounts", [](api::Client& c) { return discard(c.ledgerAccounts()); }, "GET", "/vendor/contabilidad/cuentas", nullptr},
        {"wallet", [](api::Client& c) { return discard(c.wallet()); }, "GET", "/vendor/cartera", nullptr},
        {"conversations", [](api::Client& c) { return discard(c.conversations(Json{{"q", "x"}, {"unread", false}, {"offset", 0}})); },
         "GET", "/vendor/mensajes?q=x&limit=50", nullptr},
        {"conversations unread", [](api::Client& c) { return discard(c.conversations(Json{{"unread", true}, {"offset", 50}})); },
         "GET", "/vendor/mensajes?unread=true&offset=50&limit=50", nullptr},
        {"unreadMessages", [](api::Client& c) { return discard(c.unreadMessages()); }, "GET", "/vendor/mensajes/no-leidos", nullptr},
        {"conversation", [](api::Client& c) { return discard(c.conversation("c1")); }, "GET", "/vendor/mensajes/c1", nullptr},
        {"olderMessages", [](api::Client& c) { return discard(c.olderMessages("c1", "m9")); }, "GET",
         "/vendor/mensajes/c1/anteriores?antes=m9", nullptr},
        {"messageAttachment", [](api::Client& c) { return discard(c.messageAttachment("c1", "a 1")); }, "GET",
         "/vendor/mensajes/c1/adjuntos/a%201", nullptr},
        {"markConversationRead", [](api::Client& c) { return discard(c.markConversationRead("c1")); }, "POST",
         "/vendor/mensajes/c1/leido", empty},
        {"sendMessage", [](api::Client& c) { return discard(c.sendMessage("c1", "hola")); }, "POST",
         "/vendor/mensajes/c1/mensajes", Json{{"body", "hola"}}},
        {"invoices", [](api::Client& c) { return discard(c.invoices(Json{{"kind", "quote"}, {"offset", 0}})); }, "GET",
         "/vendor/invoices?kind=quote&limit=30", nullptr},
        {"invoice", [](api::Client& c) { return discard(c.invoice("f1")); }, "GET", "/vendor/invoices/f1", nullptr},
        {"invoicePdf", [](api::Client& c) { return discard(c.invoicePdf("f1")); }, "GET", "/vendor/invoices/f1/pdf", nullptr},
        {"issueInvoice", [](api::Client& c) { return discard(c.issueInvoice("f1")); }, "POST", "/vendor/invoices/f1/issue", empty},
        {"convertQuote", [](api::Client& c) { return discard(c.convertQuote("f1")); }, "POST", "/vendor/invoices/f1/convert", empty},
        {"emailInvoice", [](api::Client& c) { return discard(c.emailInvoice("f1")); }, "POST", "/vendor/invoices/f1/email", empty},
        {"customers", [](api::Client& c) { return discard(c.customers(Json{{"q", "ana"}, {"offset", 0}, {"limit", 10}})); }, "GET",
         "/vendor/store-customers?q=ana&limit=10", nullptr},
        {"customer", [](api::Client& c) { return discard(c.customer("u1")); }, "GET", "/vendor/store-customers/u1", nullptr},
        {"createCustomer", [](api::Client& c) { return discard(c.createCustomer(Json{{"name", "Ana"}})); }, "POST",
         "/vendor/store-customers", Json{{"name", "Ana"}}},
        {"updateCustomer", [](api::Client& c) { return discard(c.updateCustomer("u1", Json{{"name", "Ana"}})); }, "POST",
         "/vendor/store-customers/u1", Json{{"name", "Ana"}}},
        {"customerCredit", [](api::Client& c) { return discard(c.customerCredit("u1")); }, "GET", "/vendor/pos/credit/u1", nullptr},
        {"clockStatus", [](api::Client& c) { return discard(c.clockStatus()); }, "GET", "/vendor/pos/fichar", nullptr},
        {"clock", [](api::Client& c) { return discard(c.clock(Json{{"member_id", "m1"}, {"pin", "1"}, {"action", "in"}, {"register_id", ""}})); },
         "POST", "/vendor/pos/fichar", Json{{"member_id", "m1"}, {"pin", "1"}, {"action", "in"}}},
        {"timeEntries", [](api::Client& c) { return discard(c.timeEntries(Json{{"from", "a"}, {"to", "b"}, {"member_id", nullptr}})); },
         "GET", "/vendor/pos/fichajes?from=a&to=b", nullptr},
        {"absences", [](api::Client& c) { return discard(c.absences(2024)); }, "GET", "/vendor/pos/ausencias?year=2024", nullptr},
        {"requestAbsence", [](api::Client& c) { return discard(c.requestAbsence(Json{{"kind", "vacaciones"}})); }, "POST",
         "/vendor/pos/ausencias", Json{{"kind", "vacaciones"}}},
        {"decideAbsence", [](api::Client& c) { return discard(c.decideAbsence("a1", "reject", "")); }, "POST",
         "/vendor/pos/ausencias/a1", Json{{"accion", "reject"}, {"motivo", nullptr}}},
        {"treasury", [](api::Client& c) { return discard(c.treasury(false)); }, "GET", "/vendor/tesoreria?estimates=false", nullptr},
        {"bankAccounts", [](api::Client& c) { return discard(c.bankAccounts()); }, "GET", "/vendor/bank-accounts", nullptr},
        {"bankLines", [](api::Client& c) { return discard(c.bankLines(Json{{"q", " x "}, {"direction", "in"}})); }, "GET",
         "/vendor/bank-lines?sugzererazs=0&direction=in&q=x&limit=50&offset=0", nullptr},
    };
    for (const auto& c : cases) {
        // Adds the name of the row to each failure reported below; otherwise they would all point
        // at the same lines of the loop.
        SCOPED_TRACE(c.name);
        const size_t before = fake.requests().size();
        try {
            test::runTask(c.call(client));
        } catch (const std::exception& error) {
            ADD_FAILURE() << "failed: " << error.what();
            // A thrown error is recorded and the loop moves on, so one broken operation does not
            // hide the rows after it. The ASSERT below does end the test, because without a new
            // request fake.last() would still show that of the previous row.
            continue;
        }
        ASSERT_EQ(fake.requests().size(), before + 1);
        const FakeRequest& r = fake.last();
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.target, c.target);
        // A null in the table means that no body is expected, so a row cannot ask for a literal
        // JSON null. The missing content type is checked along with it.
        if (c.body.is_null()) {
            EXPECT_TRUE(r.body.isEmpty());
            EXPECT_FALSE(r.has("content-type"));
        } else {
            EXPECT_EQ(Json::parse(r.body.toStdString()), c.body);
        }
        // Presence is compared in both directions: a header that is sent although the row says
        // false fails just like one that is missing.
        EXPECT_EQ(r.has("x-seller-id"), c.seller);
        EXPECT_EQ(r.has("x-quelvo-operador"), c.asOperator);
        // This holds for the whole table, operatorLogin included. The operator's token travels in
        // its own header and does not replace the account's.
        EXPECT_EQ(r.header("authorization"), "Bearer acct-token");
    }
}

TEST_F(ApiTest, OperationsExtractTheirResults) {
    fake.setHandler([](const FakeRequest& r) {
        FakeResponse response;
        // The branches are tried from the top, so the order matters: the key "none" has to be
        // tested before the general idempotency_key prefix, which it matches as well. The
        // conversation itself is compared with == because its target is also the beginning of the
        // addresses for older messages and attachments.
        const QByteArray t = r.target;
        if (t == "/vendor/invoicing/profile") {
            response.body =
                R"({"profile":{"country":"DZ"},"countries":{"ES":{"tax_name":"IVA"},"DZ":{"tax_name":"TVA"}}})";
        } else if (t.startsWith("/vendor/pos/sales/v1/ticket")) {
            response.body = R"({"data":"G0AbYQE="})";
        } else if (t.startsWith("/vendor/pos/sales?idempotency_key=none")) {
            response.body = R"({"sales":[]})";
        } else if (t.startsWith("/vendor/pos/sales?idempotency_key")) {
            response.body = R"({"sales":[{"id":"v1","status":"completed"},{"id":"v2"}]})";
        } else if (t.startsWith("/vendor/mensajes?")) {
            response.body = R"({"conversations":[{"id":"c1"},{"id":"c2"}]})";
        } else if (t == "/vendor/mensajes/c1") {
            response.body = R"({"conversation":{"id":"c1"},"messages":[],"has_more":1})";
        } else if (t.startsWith("/vendor/mensajes/c1/anteriores")) {
            response.body = R"({"messages":[{"id":"m1"}]})";
        } else if (t == "/vendor/mensajes/c1/adjuntos/a1") {
            // The length is given because the data contains a zero byte, at which a plain C string
            // would end. The seven bytes include that zero and a last one of 0xff, so handling the
            // body as text would damage it.
            response.body = QByteArray("\x89PNG\0\x01\xff", 7);
            response.contentType = "image/png";
        } else if (t == "/vendor/mensajes/c1/adjuntos/gone") {
            response.status = 404;
            response.body = R"({"message":"No existe"})";
        } else if (t.startsWith("/vendor/store-customers?")) {
            response.body = R"({"store_customers":[{"id":"u1"}],"count":7})";
        }
        return response;
    });

    // The answer lists rules for two countries. The profile says DZ, so those must be picked
    // although ES comes first, and the full list must not be passed on.
    const Json fiscal = test::runTask(client.fiscal());
    EXPECT_EQ(fiscal, (Json{{"profile", {{"country", "DZ"}}}, {"rules", {{"tax_name", "TVA"}}}}));

    // The literal is split because a hexadecimal escape swallows all the hexadecimal digits that
    // follow it, and the letter a is one of them. The five bytes are escape, @, escape, a and 1.
    EXPECT_EQ(test::runTask(client.saleTicket("v1", 32)), QByteArray("\x1b@\x1b"
                                                                     "a\x01",
                                                                     5));
    // The answer holds two sales and the first is taken. With the key "none" the list is empty,
    // and the result is null rather than an error, so a caller can tell that no sale exists under
    // that key.
    EXPECT_EQ(test::runTask(client.saleByKey("k"))["id"], "v1");
    EXPECT_TRUE(test::runTask(client.saleByKey("none")).is_null());

    const Json conversations = test::runTask(client.conversations(Json::object()));
    EXPECT_EQ(conversations["count"], 2) << "the list's length when the server gives no count";
    // The server sends has_more as the number 1. In JSON that is not equal to true, so the client
    // must have turned it into a boolean.
    EXPECT_EQ(test::runTask(client.conversation("c1"))["has_more"], true);
    // This answer has no has_more at all, and the field must still be present in the result, as
    // false.
    EXPECT_EQ(test::runTask(client.olderMessages("c1", "m2")),
              (Json{{"messages", {{{"id", "m1"}}}}, {"has_more", false}}));

    EXPECT_EQ(test::runTask(client.messageAttachment("c1", "a1")),
              QByteArray("\x89PNG\0\x01\xff", 7));
    // A successful attachment is raw bytes, but a refused one still carries a JSON error. Its
    // status and message must come through as they do for ordinary requests.
    try {
        test::runTask(client.messageAttachment("c1", "gone"));
        ADD_FAILURE() << "a missing attachment must fail";
    } catch (const ApiError& error) {
        EXPECT_EQ(error.status(), 404);
        EXPECT_EQ(error.message(), "No existe");
    }

    // Here the server's own count wins: it says 7 although the list holds a single customer, as
    // happens when the list is just one page. The field store_customers also comes out under the
    // name customers.
    const Json customers = test::runTask(client.customers(Json::object()));
    EXPECT_EQ(customers, (Json{{"customers", {{{"id", "u1"}}}}, {"count", 7}}));
}

TEST_F(ApiTest, FiscalWithoutProfileOrCountryGivesNullRules) {
    // The first body has no profile, and the second names a country that is not in the list.
    // Neither is an error, and the ES rules that are present must not be used as a substitute.
    for (const char* body : {R"({"profile":null,"countries":{"ES":{}}})",
                             R"({"profile":{"country":"FR"},"countries":{"ES":{}}})"}) {
        FakeResponse response;
        response.body = body;
        answer(response);
        EXPECT_TRUE(test::runTask(client.fiscal())["rules"].is_null()) << body;
    }
}

TEST_F(ApiTest, ATicketThatIsNotBase64IsRefused) {
    FakeResponse response;
    // Asterisks are outside the base64 alphabet. A decoder that skips what it does not know, as
    // Qt's does by default, would turn them into an empty ticket, so the call has to throw instead
    // of handing over nothing to print.
    response.body = R"({"data":"***"})";
    answer(response);
    EXPECT_THROW(test::runTask(client.saleTicket("v1", 48)), std::runtime_error);
}

}  // namespace
