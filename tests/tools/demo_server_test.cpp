// The demo platform server started as the real program on a loopback port and
// spoken to over HTTP with the same network stack the till uses.

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "base/json.h"
#include "selling/cart.h"
#include "selling/money.h"
#include "selling/sale_ticket.h"
#include "run_task.h"
#include "tool_process.h"

namespace {

// Everything a test may ask about one call, copied out of the network reply so that it outlives
// it.
struct Answer {
    int status = 0;  // 0: no HTTP answer at all
    // Null when no bytes came, and a discarded value when the bytes are not JSON, as with a
    // picture.
    Json body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray bytes;  // the body as it came
    QString contentType;
};

// Without a body the request carries neither data nor a content type; a body holding a JSON null
// would still send the text "null".
struct Call {
    QByteArray method;
    QString path;  // with its query
    std::optional<Json> body;
};

// Blocking HTTP calls with the account token, store and operator headers the
// till would send.
class Client {
public:
    explicit Client(quint16 port) : m_base(QStringLiteral("http://127.0.0.1:%1").arg(port)) {}

    // These three are read anew for each request, so a test changes account, store or operator by
    // assigning them between calls. An empty one leaves its header out.
    QString token;
    QString seller;
    QString operatorToken;

    // Both shorthands send a list of one call; run() answers one entry per call, so front() exists
    // even when the call failed.
    Answer get(const QString& path) { return run({{"GET", path, std::nullopt}}).front(); }
    Answer post(const QString& path, const Json& body) { return run({{"POST", path, body}}).front(); }

    // Sends every call at once and waits for all the answers.
    std::vector<Answer> run(const std::vector<Call>& calls) {
        // The requests are all handed over before the wait starts, which lets one test post the
        // same sale several times at once.
        std::vector<QNetworkReply*> replies;
        for (const auto& call : calls) {
            QNetworkRequest request(QUrl(m_base + call.path));
            if (!token.isEmpty()) request.setRawHeader("authorization", "Bearer " + token.toUtf8());
            if (!seller.isEmpty()) request.setRawHeader("x-seller-id", seller.toUtf8());
            if (!operatorToken.isEmpty()) request.setRawHeader("x-quelvo-operador", operatorToken.toUtf8());
            QByteArray data;
            if (call.body) {
                request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
                data = QByteArray::fromStdString(call.body->dump());
            }
            replies.push_back(m_nam.sendCustomRequest(request, call.method, data));
        }
        // Replies finish through Qt's event loop, so it has to keep turning here; simply blocking
        // the thread would wait for answers that cannot arrive.
        const bool done = test::waitUntil(
            [&] { return std::all_of(replies.begin(), replies.end(), [](auto* r) { return r->isFinished(); }); }, 30000);
        // An EXPECT, because GoogleTest's ASSERT macros return without a value and do not compile
        // in a function that has to return one.
        EXPECT_TRUE(done) << "the server did not answer in time";
        std::vector<Answer> answers;
        for (auto* reply : replies) {
            Answer a;
            // A reply without an HTTP status has no such attribute, and an invalid QVariant
            // converts to 0. That is how a dropped or refused connection shows.
            a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            a.error = reply->error();
            const QByteArray raw = reply->readAll();
            // Parsing without exceptions keeps a body that is not JSON from ending the test; the
            // raw bytes stay available beside it.
            a.body = raw.isEmpty() ? Json() : Json::parse(raw.toStdString(), nullptr, false);
            a.bytes = raw;
            a.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
            answers.push_back(a);
            // The caller owns a reply and must free it. deleteLater waits for the event loop, and
            // by then all that is needed has been copied.
            reply->deleteLater();
        }
        return answers;
    }

private:
    QString m_base;
    QNetworkAccessManager m_nam;
};

// A folder below the temporary one, which the tests do not create; the server has to make it.
QString dataArg(const QTemporaryDir& dir) { return dir.path() + "/server"; }

// One server process serves the whole suite, since starting it for each test would be slow.
// Independence comes from SetUp instead: it resets the server's data, then signs in as the owner
// for the Madrid store. GoogleTest builds a new fixture object per test, so the client and the
// remembered device start empty, while the static members live as long as the suite.
class DemoServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<QTemporaryDir>();
        s_server = std::make_unique<test::DemoServerProcess>(
            QStringList{"--data", dataArg(*s_dir), "--seed", "both", "--catalog-size", "300"});
        s_port = s_server->port();
    }
    static void TearDownTestSuite() {
        // The server has to stop before its data folder is deleted, so the order is the reverse of
        // the set-up.
        s_server.reset();
        s_dir.reset();
    }

    void SetUp() override {
        // A new client carries no token or store, and the reset is accepted without them. Signing
        // in comes last, so that the token is given out by the freshly reset server.
        client = std::make_unique<Client>(s_port);
        ASSERT_EQ(client->post("/__admin/reset", Json::object()).status, 200);
        signIn("duena@demo.quelvo.test", "Demo-duena-2026", "sel_es_madrid");
    }

    // All three headers are cleared first, so the login goes out as nobody and an operator from
    // earlier in the test does not linger. An ASSERT returns from this helper alone: after a
    // failed login in SetUp GoogleTest skips the test body, but a body that calls this itself runs
    // on.
    void signIn(const QString& email, const QString& password, const QString& store) {
        client->token.clear();
        client->seller.clear();
        client->operatorToken.clear();
        Answer login = client->post("/auth/member/emailpass", {{"email", email.toStdString()}, {"password", password.toStdString()}});
        ASSERT_EQ(login.status, 200) << login.body.dump();
        client->token = QString::fromStdString(login.body["token"].get<std::string>());
        client->seller = store;
    }

    // Opens a register and answers the id of its session, which sales, cash movements and the
    // close refer to. The default opening cash of 100 is the base of the expected-cash figures
    // checked in later tests.
    std::string openSession(const std::string& registerId = "reg_es_1", double opening = 100) {
        Answer open = client->post(QString::fromStdString("/vendor/pos/registers/" + registerId + "/open"), {{"opening_cash", opening}});
        EXPECT_EQ(open.status, 201) << open.body.dump();
        return open.body["session"]["id"].get<std::string>();
    }

    // Fetches a catalogue page of a single article, so the position is simply the offset. It goes
    // through deviceId(), hence the first call in a test also registers a device.
    Json item(int position) {
        Answer page = client->get(QStringLiteral("/vendor/pos/devices/%1/catalog?offset=%2&limit=1").arg(deviceId()).arg(position));
        EXPECT_EQ(page.status, 200) << page.body.dump();
        return page.body["items"][0];
    }

    // Registers a device on first use and answers the same one for the rest of the test. That
    // first call has to come while the client is set to Madrid, the store that reg_es_1 belongs
    // to.
    QString deviceId() {
        if (m_device.isEmpty()) {
            Answer d = client->post("/vendor/pos/devices", {{"register_id", "reg_es_1"}, {"name", "Mostrador"}, {"platform", "linux"}});
            EXPECT_EQ(d.status, 201) << d.body.dump();
            m_device = QString::fromStdString(d.body["device"]["id"].get<std::string>());
        }
        return m_device;
    }

    // Turns a catalogue article into a sale line with the catalogue's own title, price and tax
    // rate. The discount is a percentage, and its field is left out altogether when it is 0.
    static Json saleLine(const Json& item, int quantity, double discount = 0) {
        Json line{{"inventory_item_id", item["inventory_item_id"]}, {"description", item["title"]}, {"sku", item["sku"]},
                  {"quantity", quantity}, {"unit_price", item["price"]}};
        if (discount != 0) line["discount_percent"] = discount;
        line["tax_rate"] = item["tax_rate"];
        return line;
    }

    // The braces of the default payment give [{"method":"cash"}], an array with one object. A
    // payment without an amount is an open one and takes what the others leave to pay. The key
    // names the sale: a test that wants a second sale must pass another key, or it gets the first
    // one back.
    static Json saleRequest(const std::string& session, const std::string& key, const Json& lines, const Json& payments = Json::array({{{"method", "cash"}}})) {
        return {{"session_id", session}, {"idempotency_key", key}, {"lines", lines}, {"payments", payments},
                {"cash_tendered", nullptr}, {"discount_authorization", nullptr}};
    }

    // The server's own record, for checking what was really stored and not just what a call
    // answered.
    Json state() { return client->get("/__admin/state").body; }

    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline std::unique_ptr<test::DemoServerProcess> s_server;
    static inline quint16 s_port = 0;
    std::unique_ptr<Client> client;
    // Filled by deviceId(). It must not outlive the test, because the next reset would leave it
    // naming a device of the old data.
    QString m_device;
};

// An ordinary item with a price at a known position of the seeded catalogue.
constexpr int kPlainItem = 0;
// Positions count from 0 in the order the catalogue is paged, so they hold only as long as the
// seed keeps that order.
constexpr int kTrackedItem = 1;
constexpr int kWeighedItem = 2;
constexpr int kNoPriceItem = 3;
constexpr int kPromoItem = 4;

// Tells the two refusals apart. 401 means the account is not known: wrong password, no token or a
// made-up one. 403 means a known account asks for a store it may not use: none named, one that
// does not exist, or one of somebody else.
TEST_F(DemoServerTest, CallsNeedTheAccountTokenAndOneOfItsStores) {
    Answer wrong = client->post("/auth/member/emailpass", {{"email", "duena@demo.quelvo.test"}, {"password", "nope"}});
    EXPECT_EQ(wrong.status, 401);
    EXPECT_FALSE(wrong.body.value("message", "").empty());

    // A second client, so that the signed-in one keeps its token for the rest of the test.
    Client anonymous(s_port);
    EXPECT_EQ(anonymous.get("/vendor/sellers").status, 401);
    anonymous.token = "not-a-token";
    EXPECT_EQ(anonymous.get("/vendor/sellers").status, 401);

    Answer sellers = client->get("/vendor/sellers?limit=50");
    ASSERT_EQ(sellers.status, 200);
    std::set<std::string> stores;
    for (const auto& m : sellers.body["seller_members"]) {
        stores.insert(m["seller"]["id"].get<std::string>());
        EXPECT_EQ(m["seller"]["status"], "active");
    }
    // Comparing whole sets also catches a store too many, which looking up the two ids would miss.
    EXPECT_EQ(stores, (std::set<std::string>{"sel_es_madrid", "sel_dz_alger"}));

    client->seller.clear();
    EXPECT_EQ(client->get("/vendor/pos/registers").status, 403);
    client->seller = "sel_nowhere";
    EXPECT_EQ(client->get("/vendor/pos/registers").status, 403);

    // The till account of Madrid belongs to that store only.
    signIn("caja.madrid@demo.quelvo.test", "Demo-caja-2026", "sel_dz_alger");
    EXPECT_EQ(client->get("/vendor/equipo/me").status, 403);
    client->seller = "sel_es_madrid";
    Answer me = client->get("/vendor/equipo/me");
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.body["me"]["is_owner"], false);
    EXPECT_EQ(me.body["me"]["levels"]["tpv"], "edit");
    EXPECT_TRUE(me.body["me"]["member_id"].is_string());
    EXPECT_TRUE(me.body["me"]["max_discount"].is_number());
}

TEST_F(DemoServerTest, ARefusalQuotingBytesThatAreNotTextIsStillJson) {
    // The 404 quotes the path, here decoded into a byte that is not UTF-8.
    Answer unknown = client->get("/vendor/caf%E9");
    EXPECT_EQ(unknown.status, 404);
    ASSERT_TRUE(unknown.body.is_object()) << "no JSON answer";
    // %E9 is é in Latin-1 but an incomplete sequence in UTF-8. The server puts the replacement
    // character U+FFFD in its place, whose UTF-8 bytes are EF BF BD, so the message is valid JSON
    // text again.
    EXPECT_EQ(unknown.body["message"], "No existe: GET /vendor/caf\xEF\xBF\xBD");
}

TEST_F(DemoServerTest, StoresCarryTheirCountryRulesRegistersAndCatalogue) {
    Answer fiscal = client->get("/vendor/invoicing/profile");
    ASSERT_EQ(fiscal.status, 200);
    EXPECT_EQ(fiscal.body["profile"]["country"], "ES");
    const Json es = fiscal.body["countries"]["ES"];
    EXPECT_EQ(es["currency_code"], "eur");
    EXPECT_EQ(es["time_zone"], "Europe/Madrid");
    EXPECT_EQ(es["simplified_max_total"], 3000);
    EXPECT_EQ(es["stamp_duty"], false);

    client->seller = "sel_dz_alger";
    Answer dz = client->get("/vendor/invoicing/profile");
    EXPECT_EQ(dz.body["profile"]["extra"]["rc"].is_string(), true);
    EXPECT_EQ(dz.body["countries"]["DZ"]["stamp_duty"], true);
    EXPECT_EQ(dz.body["countries"]["DZ"]["time_zone"], "Africa/Algiers");
    EXPECT_EQ(dz.body["countries"]["DZ"]["currency_code"], "dzd");
    // Back to Madrid before the registers are read and deviceId() registers its device there.
    client->seller = "sel_es_madrid";

    Answer registers = client->get("/vendor/pos/registers");
    ASSERT_EQ(registers.status, 200);
    int inactive = 0;
    for (const auto& r : registers.body["registers"]) {
        EXPECT_TRUE(r["open_session_id"].is_null());
        if (!r["is_active"].get<bool>()) ++inactive;
    }
    // The seed gives Madrid one register out of use, reg_es_old, which another test tries to open.
    EXPECT_EQ(inactive, 1);

    // The whole catalogue in pages: every item once, with the seeded kinds.
    std::set<std::string> ids;
    int tracked = 0, weighed = 0, noPrice = 0;
    // 300 articles in pages of 128 take the offsets 0, 128 and 256, and the last page holds 300 -
    // 256 = 44. The answer still repeats the limit asked for, not the number of articles sent.
    for (int offset = 0; offset < 300; offset += 128) {
        Answer page = client->get(QStringLiteral("/vendor/pos/devices/%1/catalog?offset=%2&limit=128").arg(deviceId()).arg(offset));
        ASSERT_EQ(page.status, 200);
        EXPECT_EQ(page.body["count"], 300);
        EXPECT_EQ(page.body["offset"], offset);
        EXPECT_EQ(page.body["limit"], 128);
        EXPECT_TRUE(page.body["generated_at"].is_string());
        for (const auto& i : page.body["items"]) {
            // An article that came on two pages would be kept once and leave the set short of 300,
            // so the size check below proves both that none is missing and that none is repeated.
            ids.insert(i["inventory_item_id"].get<std::string>());
            // A bool adds as 0 or 1, so these sums count the articles of each kind.
            tracked += i["tracked"].get<bool>();
            weighed += i["weighed"].get<bool>();
            noPrice += i["price"].is_null();
            EXPECT_EQ(i["ean"].get<std::string>().size(), 13u);
        }
    }
    EXPECT_EQ(ids.size(), 300u);
    EXPECT_GE(tracked, 1);
    EXPECT_GE(weighed, 1);
    EXPECT_GE(noPrice, 1);
}

TEST_F(DemoServerTest, TwoArticlesInThreeHaveAPictureOnTheAddressTheServerWasAskedAt) {
    Answer page = client->get(QStringLiteral("/vendor/pos/devices/%1/catalog?offset=0&limit=30").arg(deviceId()));
    ASSERT_EQ(page.status, 200);
    // The port was chosen by the server at its start, so the expected address is built from the
    // one the tests connect to.
    const QString origin = QStringLiteral("http://127.0.0.1:%1/pictures/").arg(s_port);
    std::vector<std::string> pictures;
    for (const auto& i : page.body["items"]) {
        const std::string id = i["inventory_item_id"].get<std::string>();
        if (i["thumbnail"].is_null()) continue;
        ASSERT_EQ(i["thumbnail"].get<std::string>(), origin.toStdString() + id + ".png");
        pictures.push_back(i["thumbnail"].get<std::string>());
    }
    // Two in three of the 30 articles on this page: 20 with a picture, 10 whose thumbnail is null.
    EXPECT_EQ(pictures.size(), 20u);
    // The search answers the same addresses.
    Answer found = client->get("/vendor/pos/registers/reg_es_1/catalog?q=ES-000001");
    ASSERT_FALSE(found.body["items"].empty());
    // The code searched for belongs to the first article of the page that has a picture, so its
    // address must equal the first one collected.
    EXPECT_EQ(found.body["items"][0]["thumbnail"].get<std::string>(), pictures.front());

    // Each is a PNG of its own colour, the same bytes every time, without a sign-in.
    client->token.clear();
    client->seller.clear();
    // The client puts its own base in front of a path, so the origin has to be cut off the address
    // first.
    const auto pathOf = [&](size_t n) { return QUrl(QString::fromStdString(pictures[n])).path(); };
    std::set<QRgb> colours;
    for (size_t n = 0; n < 6; ++n) {
        const QString path = pathOf(n);
        Answer picture = client->get(path);
        ASSERT_EQ(picture.status, 200) << path.toStdString();
        EXPECT_EQ(picture.contentType, "image/png");
        QImage image;
        ASSERT_TRUE(image.loadFromData(picture.bytes, "PNG")) << path.toStdString();
        EXPECT_EQ(image.size(), QSize(96, 96));
        // One pixel inside the 96 × 96 picture stands for its colour. Six pictures need to show
        // just two different ones, as articles may share a colour.
        colours.insert(image.pixel(30, 30));
    }
    EXPECT_GE(colours.size(), 2u);
    EXPECT_EQ(client->get(pathOf(0)).bytes, client->get(pathOf(0)).bytes);
    // A name with a quotation mark in it (%22), another file type and an empty name are all
    // answered as not found.
    for (const char* wrong : {"/pictures/a%22b.png", "/pictures/x.gif", "/pictures/.png"})
        EXPECT_EQ(client->get(QString::fromLatin1(wrong)).status, 404) << wrong;
}

// Runs the server program in the mode that prints its seed as JSON and exits, without touching the
// running server. The tests read serial numbers and parcel codes from it instead of repeating them
// here. Only standard output is parsed, so a message on stderr does not spoil the JSON.
Json printSeed(const QString& which) {
    QProcess print;
    print.start(test::binDir() + "/quelvo-demo-server", {"--print-seed", "--seed", which});
    EXPECT_TRUE(print.waitForFinished(10000));
    return Json::parse(print.readAllStandardOutput().toStdString());
}

TEST_F(DemoServerTest, SearchFindsWordsWithoutAccentsCodesAndSerialUnits) {
    Answer byWord = client->get("/vendor/pos/registers/reg_es_1/catalog?q=CAFE&limit=30");
    ASSERT_EQ(byWord.status, 200);
    ASSERT_FALSE(byWord.body["items"].empty());
    // The comparison stops at "Caf", as the letter after it may carry the accent that the search
    // leaves out of account.
    for (const auto& i : byWord.body["items"]) EXPECT_NE(i["title"].get<std::string>().find("Caf"), std::string::npos);

    const Json plain = item(kPlainItem);
    Answer byEan = client->get(QStringLiteral("/vendor/pos/registers/reg_es_1/catalog?q=%1").arg(QString::fromStdString(plain["ean"].get<std::string>())));
    ASSERT_FALSE(byEan.body["items"].empty());
    EXPECT_EQ(byEan.body["items"][0]["inventory_item_id"], plain["inventory_item_id"]);

    EXPECT_EQ(client->get("/vendor/pos/registers/reg_nowhere/catalog?q=x").status, 404);

    // A scanned IMEI finds its unit; once sold, the unit is gone.
    std::string serial;
    const Json seed = printSeed("both");
    // Without a break the last unit of Madrid wins; any of them would do, as long as there is one.
    for (const auto& u : seed["units"]) {
        if (u["store_id"] == "sel_es_madrid") serial = u["serial"].get<std::string>();
    }
    ASSERT_FALSE(serial.empty());
    const QString scan = QString::fromStdString("/vendor/pos/registers/reg_es_1/catalog?q=" + serial + "&limit=10");
    Answer unit = client->get(scan);
    ASSERT_FALSE(unit.body["items"].empty());
    const Json found = unit.body["items"][0];
    EXPECT_EQ(found["tracked"], true);
    EXPECT_EQ(found["serial"]["value"], serial);
    ASSERT_TRUE(found["serial"]["location_id"].is_string());
    Json line = saleLine(found, 1);
    // A tracked article is sold by naming the very unit: where it lies and its serial number. The
    // quantity of the pick agrees with the line's quantity of 1.
    line["picks"] = Json::array({{{"location_id", found["serial"]["location_id"]}, {"quantity", 1}, {"serial_numbers", {serial}}}});
    const std::string session = openSession();
    EXPECT_EQ(client->post("/vendor/pos/sales", saleRequest(session, "unit-1", Json::array({line}))).status, 201);
    Answer after = client->get(scan);
    // The article itself may still be found by other means, but then without the "serial" field
    // that offers a unit for sale.
    EXPECT_TRUE(after.body["items"].empty() || !after.body["items"][0].contains("serial"));
    // A new key on purpose: with "unit-1" the server would answer the first sale again and the
    // missing unit would not be noticed.
    Answer again = client->post("/vendor/pos/sales", saleRequest(session, "unit-2", Json::array({line})));
    EXPECT_EQ(again.status, 422);
    EXPECT_EQ(again.body["code"], "SERIAL_NOT_AVAILABLE");
}

// Follows one session from opening to close. Its figures build on each other, so a movement or
// sale added in between changes the expected cash checked further down.
TEST_F(DemoServerTest, ASessionKeepsItsFiguresAndAnswersTheDifferenceAtClose) {
    const std::string session = openSession("reg_es_1", 100);
    EXPECT_EQ(client->post("/vendor/pos/registers/reg_es_1/open", {{"opening_cash", 5}}).status, 409);
    EXPECT_EQ(client->post("/vendor/pos/registers/reg_es_old/open", {{"opening_cash", 5}}).status, 409) << "inactive register";

    const QString base = QString::fromStdString("/vendor/pos/sessions/" + session);
    EXPECT_EQ(client->post(base + "/cash", {{"type", "in"}, {"amount", 20}, {"reason", "Cambio"}}).status, 201);
    EXPECT_EQ(client->post(base + "/cash", {{"type", "out"}, {"amount", 7.5}, {"reason", " Compra de sellos "}}).status, 201);
    // An amount of 0 and a type other than in or out are refused and must leave no trace in the
    // expected cash.
    EXPECT_EQ(client->post(base + "/cash", {{"type", "out"}, {"amount", 0}, {"reason", "x"}}).status, 422);
    EXPECT_EQ(client->post(base + "/cash", {{"type", "sideways"}, {"amount", 1}, {"reason", "x"}}).status, 422);

    const Json plain = item(kPlainItem);
    // Half by card, the rest in cash, with change.
    const double price = plain["price"].get<double>();
    // The sale costs 2 × price. The card pays price, so the open cash payment takes the other
    // price.
    Json request = saleRequest(session, "session-sale", Json::array({saleLine(plain, 2)}),
                               Json::array({{{"method", "card"}, {"amount", price}}, {{"method", "cash"}}}));
    // Tendering 100 + price for a cash share of price makes the change exactly 100, whatever the
    // seeded price is.
    request["cash_tendered"] = 100 + price;
    Answer sale = client->post("/vendor/pos/sales", request);
    ASSERT_EQ(sale.status, 201) << sale.body.dump();
    EXPECT_EQ(sale.body["sale"]["status"], "completed");
    EXPECT_DOUBLE_EQ(sale.body["sale"]["amount_due"].get<double>(), 2 * price);
    EXPECT_DOUBLE_EQ(sale.body["sale"]["change_due"].get<double>(), 100);

    Answer read = client->get(base);
    ASSERT_EQ(read.status, 200);
    const Json summary = read.body["session"]["summary"];
    EXPECT_EQ(summary["sales_count"], 1);
    EXPECT_DOUBLE_EQ(summary["sales_total"].get<double>(), 2 * price);
    // Opening 100, 20 in and 7.5 out make 112.5, plus the cash share of the sale. The card half
    // does not reach the drawer, and the 100 given back as change does not count either.
    const double expected = 100 + 20 - 7.5 + price;
    EXPECT_NEAR(summary["expected_cash"].get<double>(), expected, 0.001);
    EXPECT_EQ(client->get("/vendor/pos/registers").body["registers"][0]["open_session_id"], session);

    // The difference is counted less expected, so a drawer short by 1.25 gives -1.25. Notes made
    // of blanks are stored as null.
    Answer closed = client->post(base + "/close", {{"counted_cash", expected - 1.25}, {"notes", "  "}});
    ASSERT_EQ(closed.status, 200) << closed.body.dump();
    EXPECT_EQ(closed.body["session"]["status"], "closed");
    EXPECT_NEAR(closed.body["session"]["difference"].get<double>(), -1.25, 0.001);
    EXPECT_TRUE(closed.body["session"]["notes"].is_null());
    // A closed session takes neither a second close nor a further movement; both are a conflict,
    // 409, not invalid input, 422.
    EXPECT_EQ(client->post(base + "/close", {{"counted_cash", 1}}).status, 409);
    EXPECT_EQ(client->post(base + "/cash", {{"type", "in"}, {"amount", 1}, {"reason", "x"}}).status, 409);
}

TEST_F(DemoServerTest, SalesAreRefusedForArticlesTheTillMayNotSell) {
    const std::string session = openSession();
    struct Case {
        int position;
        const char* code;
    };
    // An ordinary line of such an article is refused with a code that says why. The tracked one
    // fails because the line names no unit.
    for (const Case& c : {Case{kWeighedItem, "WEIGHED"}, Case{kTrackedItem, "SERIAL_NEEDED"}}) {
        Answer a = client->post("/vendor/pos/sales", saleRequest(session, std::string("refused-") + c.code,
                                                                       Json::array({saleLine(item(c.position), 1)})));
        EXPECT_EQ(a.status, 422) << c.code;
        EXPECT_EQ(a.body["code"], c.code);
    }
    Json noPrice = item(kNoPriceItem);
    // The catalogue's price is null. A made-up 1 gives the line a valid number, so the refusal
    // comes from the catalogue and not from a malformed request.
    noPrice["price"] = 1;
    EXPECT_EQ(client->post("/vendor/pos/sales", saleRequest(session, "refused-price", Json::array({saleLine(noPrice, 1)}))).body["code"], "NO_PRICE");
    // Two open payments cannot be settled.
    Answer twoOpen = client->post("/vendor/pos/sales", saleRequest(session, "refused-pay", Json::array({saleLine(item(kPlainItem), 1)}),
                                                                         Json::array({{{"method", "cash"}}, {{"method", "card"}}})));
    // Each open payment would take the rest, so with two of them there is no telling how the sum
    // is shared.
    EXPECT_EQ(twoOpen.status, 422);
    // None of the refused requests in this test may have left a sale behind.
    EXPECT_TRUE(state()["sales"].empty());
}

// The printed lines of a job, for reading a difference: commands left out.
QStringList ticketLines(const QByteArray& job) {
    QStringList lines;
    for (QByteArray line : job.split('\n')) {
        // Cuts commands by their length, counted from the ESC or GS byte: 5 bytes when a "p"
        // follows, 4 for a "V", otherwise 3. Both tickets are cut in the same way, so this decides
        // just how readable a difference is; the comparison of the raw bytes is the strict one.
        for (const char command : {'\x1b', '\x1d'}) {
            for (int at = line.indexOf(command); at >= 0; at = line.indexOf(command))
                line.remove(at, line.at(at + 1) == 'p' ? 5 : line.at(at + 1) == 'V' ? 4 : 3);
        }
        // Latin-1 maps every byte to one character, so no byte is lost or merged, whatever code
        // page the ticket uses.
        lines << QString::fromLatin1(line);
    }
    return lines;
}

// Sells the same cart twice over: once through the server, which answers its ticket, and once by
// laying out the till's own input with selling::buildSaleTicket. The two must agree to the byte in
// both stores and on both paper widths, so a change to one side's amounts, times or layout shows
// up here.
TEST_F(DemoServerTest, TheTicketOfAnOnlineSaleIsTheTillsLayoutOfThatSale) {
    const struct {
        const char* store;
        const char* registerId;
    } stores[] = {{"sel_es_madrid", "reg_es_1"}, {"sel_dz_alger", "reg_dz_1"}};
    for (const auto& store : stores) {
        SCOPED_TRACE(store.store);
        signIn("duena@demo.quelvo.test", "Demo-duena-2026", store.store);
        Answer device = client->post("/vendor/pos/devices", {{"register_id", store.registerId},
                                                            {"name", "Mostrador"}, {"platform", "linux"}});
        ASSERT_EQ(device.status, 201) << device.body.dump();
        Answer page = client->get(QStringLiteral("/vendor/pos/devices/%1/catalog?offset=0&limit=40")
                                      .arg(QString::fromStdString(device.body["device"]["id"].get<std::string>())));
        ASSERT_EQ(page.status, 200);
        // Two lines, one discounted, as the till's own cart makes them.
        selling::Cart cart;
        for (const Json& item : page.body["items"]) {
            if (cart.size() == 2) break;
            // Skips what the server refuses as an ordinary line: articles without a price, with
            // serial numbers or sold by weight.
            if (!item["price"].is_number() || item.value("tracked", false) || item.value("weighed", false))
                continue;
            cart = selling::addToCart(cart, item).lines;
        }
        ASSERT_EQ(cart.size(), 2u);
        // A quantity above 1 on the first line and a discount on the last bring the multiplied and
        // the reduced price into the layout. The check for two lines before this guarantees that
        // front and back are different ones.
        cart = selling::setLineQuantity(cart, cart.front().key, 3);
        cart = selling::setLineDiscount(cart, cart.back().key, 10);

        Answer fiscal = client->get("/vendor/invoicing/profile");
        ASSERT_EQ(fiscal.status, 200);
        const Json profile = fiscal.body["profile"];
        const Json rules = fiscal.body["countries"][profile["country"].get<std::string>()];
        selling::AmountsOptions options;
        // Read from the store's rules, as the till does, so one loop body serves the country with
        // the duty and the one without.
        options.stamp_duty = selling::stampDutyApplies(rules);
        options.cash_tendered = 100000;
        // One open cash payment, the same as the default that saleRequest() sends, so both sides
        // settle the sale alike.
        const std::vector<selling::PaymentRequest> requests{{"cash", std::nullopt}};
        const std::vector<selling::SaleLine> lines = selling::saleLines(cart);

        const std::string session = openSession(store.registerId, 100);
        Json request = saleRequest(session, std::string("layout-") + store.store, Json(lines));
        request["cash_tendered"] = *options.cash_tendered;
        Answer sold = client->post("/vendor/pos/sales", request);
        ASSERT_EQ(sold.status, 201) << sold.body.dump();
        const Json sale = sold.body["sale"];
        ASSERT_EQ(sale["status"], "completed");

        // The same sale as the till lays it out on its own.
        selling::SaleTicketInput till;
        till.profile = selling::ticketProfileFromJson(profile);
        till.rules = selling::ticketRulesFromJson(rules);
        till.number = sale["invoice"]["number"].get<std::string>();
        // The time is the server's own, milliseconds included. Taking the clock here would print
        // another minute now and then.
        till.sold_at = QDateTime::fromString(QString::fromStdString(sale["created_at"].get<std::string>()),
                                             Qt::ISODateWithMs);
        ASSERT_TRUE(till.sold_at.isValid());
        till.lines = lines;
        till.amounts = selling::saleAmounts(lines, requests, options);
        till.payments = till.amounts.payments;
        till.cash_tendered = options.cash_tendered;
        if (sale["served_by"].is_string()) till.served_by = sale["served_by"].get<std::string>();
        // The duty must be there for Algiers and absent for Madrid; the comparison of two truth
        // values checks both directions.
        EXPECT_EQ(till.amounts.stamp != 0, std::string(store.store) == "sel_dz_alger")
            << "cash in Algeria pays the stamp duty";

        for (const int columns : {48, 32}) {
            SCOPED_TRACE(columns);
            Answer ticket = client->get(QString::fromStdString("/vendor/pos/sales/" + sale["id"].get<std::string>() +
                                                               "/ticket?format=escpos&code_page=19&columns=") +
                                        QString::number(columns));
            ASSERT_EQ(ticket.status, 200);
            // The ticket is binary, so it travels as Base64 inside the JSON answer.
            const QByteArray server =
                QByteArray::fromBase64(QByteArray::fromStdString(ticket.body["data"].get<std::string>()));
            till.width = columns;
            const QByteArray own = selling::buildSaleTicket(till);
            // The text is compared before the raw bytes because a failure then prints lines a
            // person can read.
            EXPECT_EQ(ticketLines(server).join(QLatin1Char('\n')).toStdString(),
                      ticketLines(own).join(QLatin1Char('\n')).toStdString());
            EXPECT_EQ(server, own) << "the same bytes, commands included";
        }
    }
}

TEST_F(DemoServerTest, OnlineNumbersComeFromTheRegisterSeriesAndTheTicketIsEscPos) {
    const std::string session = openSession();
    std::vector<std::string> numbers;
    std::string saleId;
    for (int i = 0; i < 2; ++i) {
        // A new key for each round, or the second post would answer the first sale and no second
        // number would be drawn.
        Answer sale = client->post("/vendor/pos/sales", saleRequest(session, "numbered-" + std::to_string(i),
                                                                          Json::array({saleLine(item(kPlainItem), 1, 0)})));
        ASSERT_EQ(sale.status, 201) << sale.body.dump();
        numbers.push_back(sale.body["sale"]["invoice"]["number"].get<std::string>());
        saleId = sale.body["sale"]["id"].get<std::string>();
    }
    // A number is the series letter, the year, a dash and five digits: 11 characters. Skipping the
    // first 5, "A2026", leaves "-00001", so the checks hold in whatever year the test runs.
    ASSERT_EQ(numbers[0].size(), std::string("A2026-00001").size());
    EXPECT_EQ(numbers[0].substr(0, 1), "A");
    EXPECT_EQ(numbers[0].substr(5), "-00001");
    EXPECT_EQ(numbers[1].substr(5), "-00002");

    Answer ticket = client->get(QString::fromStdString("/vendor/pos/sales/" + saleId + "/ticket?format=escpos&columns=32&code_page=19"));
    ASSERT_EQ(ticket.status, 200);
    const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(ticket.body["data"].get<std::string>()));
    // ESC @ resets the printer and ESC t picks the character table; its parameter 0x13 is 19, the
    // code_page asked for.
    EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("1b401b7413")));
    EXPECT_TRUE(bytes.endsWith(QByteArray::fromHex("1d564200")));
    EXPECT_TRUE(bytes.contains(QByteArray("N\xa3m.")));  // "Núm." in code page 858
    EXPECT_TRUE(bytes.contains(QByteArray::fromStdString(numbers[1])));
    // In a single-byte code page a character is one byte, so the length in bytes is the width on
    // paper and must stay within the 32 columns asked for.
    for (const QByteArray& line : bytes.split('\n')) {
        QByteArray text = line;
        // Commands are not printed; only count the text after the last one.
        const int lastEsc = std::max(text.lastIndexOf('\x1b'), text.lastIndexOf('\x1d'));
        if (lastEsc >= 0) text = text.mid(lastEsc + 3);
        EXPECT_LE(text.size(), 32) << text.toStdString();
    }
    // A format or a code page that the server does not offer is a bad request, not a ticket in
    // some default form.
    EXPECT_EQ(client->get(QString::fromStdString("/vendor/pos/sales/" + saleId + "/ticket?format=pdf")).status, 400);
    EXPECT_EQ(client->get(QString::fromStdString("/vendor/pos/sales/" + saleId + "/ticket?code_page=16")).status, 400);
}

// A till that got no answer posts again, so repeats of one key must end in one sale even when they
// arrive together.
TEST_F(DemoServerTest, OneKeyMakesOneSaleEvenWhenPostedManyTimesAtOnce) {
    const std::string session = openSession();
    const Json request = saleRequest(session, "same-key", Json::array({saleLine(item(kPlainItem), 3)}));
    std::vector<Call> calls(8, Call{"POST", "/vendor/pos/sales", request});
    const auto answers = client->run(calls);
    std::set<std::string> ids;
    for (const auto& a : answers) {
        // The one that makes the sale and the repeats may answer 201 or 200, and which of the
        // eight comes first is open. What counts is that all of them name the same sale.
        ASSERT_TRUE(a.status == 200 || a.status == 201) << a.status << " " << a.body.dump();
        ids.insert(a.body["sale"]["id"].get<std::string>());
        EXPECT_EQ(a.body["sale"]["status"], "completed");
    }
    EXPECT_EQ(ids.size(), 1u);
    EXPECT_EQ(state()["sales"].size(), 1u);
    Answer byKey = client->get("/vendor/pos/sales?idempotency_key=same-key&limit=1");
    ASSERT_EQ(byKey.body["sales"].size(), 1u);
    EXPECT_EQ(byKey.body["sales"][0]["id"], *ids.begin());
    // The session's figures must count the sale once too, not once per request.
    EXPECT_EQ(client->get(QString::fromStdString("/vendor/pos/sessions/" + session)).body["session"]["summary"]["sales_count"], 1);
    EXPECT_TRUE(client->get("/vendor/pos/sales?idempotency_key=other-key&limit=1").body["sales"].empty());
}

TEST_F(DemoServerTest, ASaleStaysPendingForTheSetReadsAndCancelMakesAKeyFinal) {
    const std::string session = openSession();
    // From now on a new sale stays pending until it has been read by its key this many times.
    ASSERT_EQ(client->post("/__admin/config", {{"pending_reads", 3}}).status, 200);
    Answer created = client->post("/vendor/pos/sales", saleRequest(session, "slow", Json::array({saleLine(item(kPlainItem), 1)})));
    ASSERT_EQ(created.status, 201);
    EXPECT_EQ(created.body["sale"]["status"], "pending");
    EXPECT_TRUE(created.body["sale"]["invoice"].is_null());
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        seen.push_back(client->get("/vendor/pos/sales?idempotency_key=slow&limit=1").body["sales"][0]["status"].get<std::string>());
    }
    // The answer to the post does not count as a read. Of the three reads the first two still say
    // pending and the third completes the sale.
    EXPECT_EQ(seen, (std::vector<std::string>{"pending", "pending", "completed"}));
    EXPECT_EQ(client->post("/vendor/pos/sales/cancel", {{"session_id", session}, {"idempotency_key", "slow"}}).body["sale"]["status"], "completed")
        << "a completed sale stays completed";

    // Cancelling a pending sale stops it for good.
    Answer second = client->post("/vendor/pos/sales", saleRequest(session, "stopped", Json::array({saleLine(item(kPlainItem), 1)})));
    EXPECT_EQ(second.body["sale"]["status"], "pending");
    EXPECT_EQ(client->post("/vendor/pos/sales/cancel", {{"session_id", session}, {"idempotency_key", "stopped"}}).body["sale"]["status"], "cancelled");
    // Four reads are one more than the three that complete a sale, so a sale that was merely slow
    // would show as completed by the last one.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(client->get("/vendor/pos/sales?idempotency_key=stopped").body["sales"][0]["status"], "cancelled");

    // With a failure set, the last read ends the sale "failed" with that text.
    ASSERT_EQ(client->post("/__admin/config", {{"pending_reads", 2}, {"pending_failure", "Sin confirmar"}}).status, 200);
    Answer refused = client->post("/vendor/pos/sales", saleRequest(session, "refused", Json::array({saleLine(item(kPlainItem), 1)})));
    EXPECT_EQ(refused.body["sale"]["status"], "pending");
    // With two reads set, the first still says pending and the second ends the sale.
    EXPECT_EQ(client->get("/vendor/pos/sales?idempotency_key=refused").body["sales"][0]["status"], "pending");
    const Json failed = client->get("/vendor/pos/sales?idempotency_key=refused").body["sales"][0];
    EXPECT_EQ(failed["status"], "failed");
    EXPECT_EQ(failed["error"], "Sin confirmar");
    EXPECT_TRUE(failed["invoice"].is_null());
    // An empty text is refused; null is what takes the failure away again.
    EXPECT_EQ(client->post("/__admin/config", {{"pending_failure", ""}}).status, 400);
    ASSERT_EQ(client->post("/__admin/config", {{"pending_failure", nullptr}}).body["pending_failure"], nullptr);

    // A key cancelled before its sale arrived can no longer make one.
    ASSERT_EQ(client->post("/__admin/config", {{"pending_reads", 0}}).status, 200);
    // Cancelling a key the server has not seen yet leaves a cancelled record under it. The sale
    // that arrives afterwards finds that record and is answered with it instead of being made.
    Answer tomb = client->post("/vendor/pos/sales/cancel", {{"session_id", session}, {"idempotency_key", "late"}});
    EXPECT_EQ(tomb.body["sale"]["status"], "cancelled");
    Answer late = client->post("/vendor/pos/sales", saleRequest(session, "late", Json::array({saleLine(item(kPlainItem), 1)})));
    EXPECT_EQ(late.body["sale"]["status"], "cancelled");
    // Only "slow" was completed. The stopped, the failed and the late sale do not enter the
    // session's count.
    EXPECT_EQ(client->get(QString::fromStdString("/vendor/pos/sessions/" + session)).body["session"]["summary"]["sales_count"], 1);
}

TEST_F(DemoServerTest, DiscountsAboveTheSellersLimitNeedAnAuthorisation) {
    const std::string session = openSession();
    Answer op = client->post("/vendor/equipo/operador", {{"member_id", "mem_es_javier"}, {"pin", "2468"}, {"register_id", "reg_es_1"}});
    ASSERT_EQ(op.status, 200) << op.body.dump();
    EXPECT_EQ(op.body["operator"]["name"], "Javier Martín");
    // From here the calls go out in the name of the operator, so "me" answers that member and not
    // the account, and that member's discount limit applies.
    client->operatorToken = QString::fromStdString(op.body["token"].get<std::string>());
    EXPECT_EQ(client->get("/vendor/equipo/me").body["me"]["member_id"], "mem_es_javier");

    const Json lines = Json::array({saleLine(item(kPlainItem), 1, 20)});
    Answer refused = client->post("/vendor/pos/sales", saleRequest(session, "disc-1", lines));
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.body["code"], "DISCOUNT_NOT_AUTHORIZED");

    // This member gives the right PIN, but 20 % is above their own limit as well, so they cannot
    // authorise it.
    const Json ask = {{"member_id", "mem_es_nuria"}, {"pin", "1357"}, {"register_id", "reg_es_1"}, {"discount_percent", 20}};
    EXPECT_EQ(client->post("/vendor/equipo/autorizar-descuento", ask).body["code"], "DISCOUNT_LIMIT");
    Json byLucia = ask;
    byLucia["member_id"] = "mem_es_lucia";
    byLucia["pin"] = "1234";
    Answer auth = client->post("/vendor/equipo/autorizar-descuento", byLucia);
    ASSERT_EQ(auth.status, 200) << auth.body.dump();
    EXPECT_EQ(auth.body["authorized_by"]["name"], "Lucía Fernández");

    Json request = saleRequest(session, "disc-2", lines);
    // The token stands for the approval and goes with the sale request, while the operator who
    // sells stays the same.
    request["discount_authorization"] = auth.body["token"];
    EXPECT_EQ(client->post("/vendor/pos/sales", request).status, 201);
    // The key has to change, since a repeated one would answer the sale already made. With a new
    // key the spent authorisation is what gets refused.
    request["idempotency_key"] = "disc-3";
    EXPECT_EQ(client->post("/vendor/pos/sales", request).status, 403) << "an authorisation serves one sale";
}

TEST_F(DemoServerTest, WrongPinsCountDownAndLockThePin) {
    const Json attempt = {{"member_id", "mem_es_javier"}, {"pin", "0000"}, {"register_id", "reg_es_1"}};
    // Each wrong PIN answers how many tries are left: 4, 3, 2, 1. The fifth one answers the lock
    // instead of a remaining count of 0.
    for (int remaining = 4; remaining >= 1; --remaining) {
        Answer wrong = client->post("/vendor/equipo/operador", attempt);
        EXPECT_EQ(wrong.status, 403);
        EXPECT_EQ(wrong.body["code"], "PIN_WRONG");
        EXPECT_EQ(wrong.body["remaining"], remaining);
    }
    EXPECT_EQ(client->post("/vendor/equipo/operador", attempt).body["code"], "PIN_LOCKED");
    Json right = attempt;
    right["pin"] = "2468";
    EXPECT_EQ(client->post("/vendor/equipo/operador", right).body["code"], "PIN_LOCKED") << "the right PIN waits for the lock too";
}

TEST_F(DemoServerTest, OperatorTokensExpireAndEveryCallThenSaysSo) {
    Answer operators = client->get("/vendor/equipo/operadores?register_id=reg_es_1");
    ASSERT_EQ(operators.status, 200);
    EXPECT_EQ(operators.body["operators"].size(), 3u);

    // The lifetime is set before the operator signs in, so that the token is given out with one
    // second to live.
    ASSERT_EQ(client->post("/__admin/config", {{"operator_ttl_seconds", 1}}).status, 200);
    Answer op = client->post("/vendor/equipo/operador", {{"member_id", "mem_es_lucia"}, {"pin", "1234"}, {"register_id", "reg_es_1"}});
    ASSERT_EQ(op.status, 200);
    client->operatorToken = QString::fromStdString(op.body["token"].get<std::string>());
    EXPECT_EQ(client->get("/vendor/equipo/me").status, 200);
    // Asks again until the token has run out, for up to 5 seconds, so the test does not depend on
    // one exact pause.
    ASSERT_TRUE(test::waitUntil([&] { return client->get("/vendor/equipo/me").status == 401; }, 5000));
    // Checked on two unrelated paths, as any call of the till may be the first to notice. The code
    // separates this 401 from the one for a missing account token: the operator has to enter the
    // PIN again, not the store its password.
    for (const QString& path : {QString("/vendor/equipo/me"), QString("/vendor/pos/registers")}) {
        Answer expired = client->get(path);
        EXPECT_EQ(expired.status, 401);
        EXPECT_EQ(expired.body["code"], "OPERATOR_EXPIRED");
        EXPECT_FALSE(expired.body["message"].get<std::string>().empty());
    }

    // The admin switch ends every operator's token at once.
    ASSERT_EQ(client->post("/__admin/config", {{"operator_ttl_seconds", 3600}}).status, 200);
    client->operatorToken.clear();  // the sign-in goes as the account
    Answer again = client->post("/vendor/equipo/operador", {{"member_id", "mem_es_lucia"}, {"pin", "1234"}, {"register_id", "reg_es_1"}});
    client->operatorToken = QString::fromStdString(again.body["token"].get<std::string>());
    EXPECT_EQ(client->get("/vendor/equipo/me").status, 200);
    EXPECT_EQ(client->post("/__admin/expire-operators", Json::object()).status, 200);
    EXPECT_EQ(client->get("/vendor/equipo/me").body["code"], "OPERATOR_EXPIRED");
    client->operatorToken.clear();
    EXPECT_EQ(client->get("/vendor/equipo/me").status, 200) << "the account itself never expires";
}

// Adds what a device sends after working offline: numbered events posted in batches. The suite
// set-up is inherited and runs again under this name, so these tests have a server process of
// their own.
class SyncTest : public DemoServerTest {
protected:
    // Builds a sale as a device reports it, with its own ticket number and totals already worked
    // out. The sequence orders the events, and the client id tells a repeat from a new event.
    Json saleEvent(const std::string& clientId, int sequence, const std::string& session, int number, double quantity = 1) {
        const Json plain = item(kPlainItem);
        // The total must agree with the lines, which carry the quantity as a whole number; a
        // fraction would make the two differ and the event fail.
        const double amount = plain["price"].get<double>() * quantity;
        // Pads to five digits for numbers up to 99: 3 gives "AD12026-00003" and 12 gives
        // "AD12026-00012". AD1 is the series the server gives the test's device.
        const Json payload{{"session_id", session}, {"number", "AD1" + std::string("2026-") + (number < 10 ? "0000" : "000") + std::to_string(number)},
                           {"issue_date", "2026-06-01"}, {"lines", Json::array({saleLine(plain, static_cast<int>(quantity))})},
                           {"payments", Json::array({{{"method", "cash"}}})}, {"cash_tendered", nullptr},
                           {"total", amount}, {"amount_due", amount}, {"operator_id", "mem_es_javier"},
                           {"discount_authorized_by", nullptr}};
        return {{"client_id", clientId}, {"sequence", sequence}, {"type", "sale"}, {"occurred_at", "2026-06-01T10:00:00.000Z"}, {"payload", payload}};
    }
    Answer sync(const Json& events) {
        return client->post(QStringLiteral("/vendor/pos/devices/%1/sync").arg(deviceId()), {{"events", events}});
    }
    // Indexes the answers by client id, so the checks do not rely on the order in which the server
    // lists them.
    static std::map<std::string, Json> byClient(const Answer& a) {
        std::map<std::string, Json> out;
        for (const auto& e : a.body["events"]) out[e["client_id"].get<std::string>()] = e;
        return out;
    }
};

TEST_F(SyncTest, EventsApplyInSequenceOrderAndARepeatedClientIdOnlyOnce) {
    const std::string session = openSession();
    // An empty batch is valid and serves to ask for the device's state and its series.
    Answer empty = sync(Json::array());
    ASSERT_EQ(empty.status, 200);
    EXPECT_EQ(empty.body["device"]["status"], "active");
    EXPECT_EQ(empty.body["device"]["series"]["code"], "AD1");

    // 3 arrives before 2: 1 is applied, 3 waits for its predecessor.
    Answer first = sync(Json::array({saleEvent("c3", 3, session, 3), saleEvent("c1", 1, session, 1)}));
    ASSERT_EQ(first.status, 200) << first.body.dump();
    auto answers = byClient(first);
    EXPECT_EQ(answers["c1"]["status"], "applied");
    EXPECT_TRUE(answers["c1"]["result_id"].is_string());
    EXPECT_EQ(answers["c3"]["status"], "pending");
    // The last sequence applied without a gap: 3 has arrived, but with 2 missing it does not count
    // yet.
    EXPECT_EQ(first.body["device"]["last_sequence"], 1);
    const Json firstResult = answers["c1"]["result_id"];

    // Out of order within one batch is fine; the re-sent 1 is recognised.
    Answer second = sync(Json::array({saleEvent("c3", 3, session, 3), saleEvent("c1", 1, session, 1), saleEvent("c2", 2, session, 2)}));
    answers = byClient(second);
    EXPECT_EQ(answers["c1"]["status"], "applied");
    // The same result id shows that the repeated event was recognised and not turned into a second
    // sale.
    EXPECT_EQ(answers["c1"]["result_id"], firstResult);
    EXPECT_EQ(answers["c2"]["status"], "applied");
    EXPECT_EQ(answers["c3"]["status"], "applied");
    EXPECT_EQ(second.body["device"]["last_sequence"], 3);
    // The device's own numbers are kept, and its series moved forward to the last one.
    EXPECT_EQ(second.body["device"]["series"]["last_number"], 3);
    EXPECT_EQ(second.body["device"]["series"]["last_year"], 2026);
    EXPECT_EQ(second.body["device"]["series"]["last_issue_date"], "2026-06-01");

    const Json dump = state();
    EXPECT_EQ(dump["sales"].size(), 3u);
    std::set<std::string> numbers;
    for (const auto& s : dump["sales"]) numbers.insert(s["invoice"]["number"].get<std::string>());
    // The tickets were already printed with these numbers, so the server must keep them and not
    // draw new ones.
    EXPECT_EQ(numbers, (std::set<std::string>{"AD12026-00001", "AD12026-00002", "AD12026-00003"}));
    EXPECT_EQ(client->get(QString::fromStdString("/vendor/pos/sessions/" + session)).body["session"]["summary"]["sales_count"], 3);
}

TEST_F(SyncTest, AnInvalidEventIsAnErrorWithItsReasonAndDoesNotHoldBackTheRest) {
    const std::string session = openSession();
    Json wrongTotal = saleEvent("bad", 1, session, 1);
    wrongTotal["payload"]["total"] = 999999;
    Json foreignNumber = saleEvent("foreign", 2, session, 2);
    // A number from the register's own series, "A", where this device may only use AD1.
    foreignNumber["payload"]["number"] = "A2026-00002";
    Json cash{{"client_id", "cash"}, {"sequence", 3}, {"type", "cash_movement"}, {"occurred_at", "2026-06-01T11:00:00.000Z"},
              {"payload", {{"session_id", session}, {"type", "out"}, {"amount", 4.5}, {"reason", "Sellos"}, {"operator_id", nullptr}}}};
    // Copied from the valid movement, so the unknown session is the one thing wrong with it.
    Json unknownSession = cash;
    unknownSession["client_id"] = "lost";
    unknownSession["sequence"] = 4;
    unknownSession["payload"]["session_id"] = "pos_sess_nowhere";

    // The sequences 1 to 4 hold two errors in front of the valid movement. An event that failed
    // counts as dealt with; unlike a missing one, it does not make the later ones wait.
    Answer a = sync(Json::array({wrongTotal, foreignNumber, cash, unknownSession}));
    ASSERT_EQ(a.status, 200) << a.body.dump();
    auto answers = byClient(a);
    EXPECT_EQ(answers["bad"]["status"], "error");
    // Looks for the telling words of the Spanish reason, so the rest of the sentence may change.
    EXPECT_NE(answers["bad"]["error"].get<std::string>().find("no cuadra"), std::string::npos);
    EXPECT_EQ(answers["foreign"]["status"], "error");
    EXPECT_NE(answers["foreign"]["error"].get<std::string>().find("serie"), std::string::npos);
    EXPECT_EQ(answers["cash"]["status"], "applied");
    EXPECT_EQ(answers["lost"]["status"], "error");
    EXPECT_TRUE(state()["sales"].empty());
    // 100 - 4.5 = 95.5: the one valid movement has been taken off, and neither wrong sale has
    // added anything.
    EXPECT_NEAR(client->get(QString::fromStdString("/vendor/pos/sessions/" + session)).body["session"]["summary"]["expected_cash"].get<double>(),
                100 - 4.5, 0.001);

    // The same event sent again is decided again: still an error, and nothing was half applied.
    answers = byClient(sync(Json::array({wrongTotal})));
    EXPECT_EQ(answers["bad"]["status"], "error");
    // A sequence already used by another event is refused.
    Json reused = saleEvent("intruder", 3, session, 5);
    EXPECT_EQ(byClient(sync(Json::array({reused})))["intruder"]["status"], "error");
}

TEST_F(SyncTest, ARevokedDeviceIsToldSoAndNothingMoreIsApplied) {
    const std::string session = openSession();
    ASSERT_EQ(byClient(sync(Json::array({saleEvent("c1", 1, session, 1)})))["c1"]["status"], "applied");
    // Built before the device is revoked, because building it reads the catalogue, which the
    // server then refuses to that device with 403.
    const Json next = saleEvent("c2", 2, session, 2);
    ASSERT_EQ(client->post("/__admin/revoke-device", {{"device_id", deviceId().toStdString()}}).status, 200);
    Answer a = sync(Json::array({next}));
    // The call itself still succeeds, so that the device learns of its state from the answer
    // instead of from a bare refusal.
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.body["device"]["status"], "revoked");
    EXPECT_NE(byClient(a)["c2"]["status"], "applied");
    EXPECT_EQ(state()["sales"].size(), 1u);
    EXPECT_EQ(client->get(QStringLiteral("/vendor/pos/devices/%1/catalog?offset=0&limit=10").arg(deviceId())).status, 403);

    Answer unknown = client->post("/vendor/pos/devices/pos_dev_nowhere/sync", {{"events", Json::array()}});
    EXPECT_EQ(unknown.status, 404);
    EXPECT_NE(unknown.body["message"].get<std::string>().find("equipo de caja"), std::string::npos);
}

TEST_F(DemoServerTest, PromotionsAndThePickupPoint) {
    Answer promo = client->post("/vendor/pos/registers/reg_es_1/promotions",
                                      {{"lines", Json::array({saleLine(item(kPlainItem), 1), saleLine(item(kPromoItem), 2)})}});
    ASSERT_EQ(promo.status, 200);
    // The discounts come in the order of the lines sent: nothing for the ordinary article,
    // something for the one on promotion.
    EXPECT_EQ(promo.body["line_discounts"][0], 0);
    EXPECT_GT(promo.body["line_discounts"][1].get<double>(), 0);

    Answer status = client->get("/vendor/pos/punto-recogida");
    ASSERT_EQ(status.status, 200);
    EXPECT_EQ(status.body["enabled"], true);
    EXPECT_EQ(status.body["counts"]["expected"], 1);
    EXPECT_EQ(status.body["unrecorded_cash"].size(), 1u);

    // Codes come from the seed's logins, exactly as a newcomer reads them.
    const Json seed = printSeed("both");
    std::map<std::string, Json> parcels;
    for (const auto& p : seed["parcels"]) {
        // The key is the parcel's status, with "+cash" added when it is paid on delivery:
        // "expected" or "received+cash", for instance. Of several parcels with the same key the
        // last one stays.
        if (p["store_id"] == "sel_es_madrid") parcels[p["status"].get<std::string>() + (p["cash_on_delivery"].get<bool>() ? "+cash" : "")] = p;
    }
    const Json cod = parcels["received+cash"];
    Answer scan = client->post("/vendor/pos/punto-recogida/escanear", {{"code", cod["code"]}});
    ASSERT_EQ(scan.status, 200);
    ASSERT_EQ(scan.body["parcels"].size(), 1u);
    EXPECT_EQ(scan.body["parcels"][0]["matched_by"], "code");
    EXPECT_EQ(scan.body["parcels"][0]["status"], "received");
    const QString deliver = QString::fromStdString("/vendor/pos/punto-recogida/paquetes/" + cod["id"].get<std::string>() + "/entregar");
    std::string wrongCode = cod["code"].get<std::string>();
    // Changes the first digit into another one, 4 into 5 and 9 into 1, so the code keeps its
    // length and form but is sure to be wrong.
    wrongCode[0] = wrongCode[0] == '9' ? '1' : static_cast<char>(wrongCode[0] + 1);
    const Json handOver{{"code", cod["code"]}, {"session_id", nullptr}, {"id_checked", true}, {"collector_name", nullptr}};
    Json wrong = handOver;
    wrong["code"] = wrongCode;
    // rfind with position 0 looks at the start of the text alone, so 0 means that the message
    // begins with this marker.
    EXPECT_EQ(client->post(deliver, wrong).body["message"].get<std::string>().rfind("QUELVO_PUNTO_WRONG_CODE:", 0), 0u);
    // The code is right this time. The parcel is paid on delivery, so without a session there is
    // no drawer to take the money.
    EXPECT_EQ(client->post(deliver, handOver).body["message"].get<std::string>().rfind("QUELVO_PUNTO_OPEN_REGISTER:", 0), 0u);
    const std::string session = openSession();
    Json withSession = handOver;
    withSession["session_id"] = session;
    Answer delivered = client->post(deliver, withSession);
    ASSERT_EQ(delivered.status, 200) << delivered.body.dump();
    EXPECT_EQ(delivered.body["parcel"]["status"], "delivered");
    // The session was opened with 100 and has made no sale, so anything above it is the money for
    // the parcel.
    EXPECT_GT(client->get(QString::fromStdString("/vendor/pos/sessions/" + session)).body["session"]["summary"]["expected_cash"].get<double>(), 100);

    const QString receive = QString::fromStdString("/vendor/pos/punto-recogida/paquetes/" + parcels["expected"]["id"].get<std::string>() + "/recibir");
    EXPECT_EQ(client->post(receive, Json::object()).body["parcel"]["status"], "received");
    // Receiving works only from "expected"; by now the parcel is in the store, so the second call
    // is a conflict.
    EXPECT_EQ(client->post(receive, Json::object()).status, 409);
}

TEST_F(DemoServerTest, AResetMakesTheTeamAgainFromTheSeed) {
    // The team's records are made on first use; a reset must not leave them behind.
    const auto stateOf = [&](const std::string& member) {
        const Answer status = client->get("/vendor/pos/fichar");
        EXPECT_EQ(status.status, 200) << status.body.dump();
        for (const Json& p : status.body["people"])
            if (p["member_id"] == member) return p["state"].get<std::string>();
        // A member missing from the list gives an empty state, which equals neither "in" nor "out"
        // and so fails the check.
        return std::string();
    };
    // This first read makes the server build its team records, which is needed for the reset to
    // have something to clear.
    ASSERT_EQ(stateOf("mem_es_nuria"), "out");
    ASSERT_EQ(client->post("/vendor/pos/fichar", {{"member_id", "mem_es_nuria"}, {"pin", "1357"}, {"action", "in"}}).status, 200);
    ASSERT_EQ(stateOf("mem_es_nuria"), "in");
    // The dates lie in the running year, so the test does not go stale.
    const std::string year = std::to_string(QDate::currentDate().year());
    const Answer made = client->post("/vendor/pos/ausencias", {{"member_id", nullptr}, {"tipo", "vacaciones"},
                                                               {"desde", year + "-08-02"}, {"hasta", year + "-08-03"}, {"nota", nullptr}});
    ASSERT_EQ(made.status, 200) << made.body.dump();
    const Json id = made.body["ausencia"]["id"];

    ASSERT_EQ(client->post("/__admin/reset", Json::object()).status, 200);
    // Signs in anew, as in SetUp, rather than counting on a token from before the reset.
    signIn("duena@demo.quelvo.test", "Demo-duena-2026", "sel_es_madrid");
    EXPECT_EQ(stateOf("mem_es_nuria"), "out");
    const Answer absences = client->get(QString::fromStdString("/vendor/pos/ausencias?year=" + year));
    ASSERT_EQ(absences.status, 200);
    // The seed has absences of its own. An empty list would let the loop below pass without
    // checking anything.
    ASSERT_FALSE(absences.body["ausencias"].empty());
    for (const Json& a : absences.body["ausencias"]) EXPECT_NE(a["id"], id) << a.dump();
}

// The people who sign in with an account are in the team under their names,
// like everyone else: a list of the store's people shows no e-mail address.
TEST_F(DemoServerTest, TheTeamNamesEveryPersonNeverByAnEmail) {
    const Answer status = client->get("/vendor/pos/fichar");
    ASSERT_EQ(status.status, 200) << status.body.dump();
    std::map<std::string, std::string> names;
    for (const Json& p : status.body["people"]) names[p["member_id"].get<std::string>()] = p["name"].get<std::string>();
    // Looking up an id that is missing adds it with an empty name, so the comparison fails, and
    // the loop below reports it too.
    EXPECT_EQ(names["mem_es_owner"], "Pilar Moreno");
    EXPECT_EQ(names["mem_es_account"], "Sergio Ortega");
    for (const auto& [member, name] : names) {
        EXPECT_FALSE(name.empty()) << member;
        EXPECT_EQ(name.find('@'), std::string::npos) << member << ": " << name;
    }
}

TEST_F(DemoServerTest, FaultSwitchDelaysFailsDropsAndRefuses) {
    const std::string session = openSession();
    // A status once, then the path works again.
    ASSERT_EQ(client->post("/__admin/faults", {{"rules", {{{"path", "/vendor/pos/registers"}, {"status", 503}, {"times", 1}}}}}).status, 200);
    EXPECT_EQ(client->get("/vendor/pos/registers").status, 503);
    EXPECT_EQ(client->get("/vendor/pos/registers").status, 200);

    // The star at the end covers every path below /vendor/equipo/. With "empty" the status comes
    // without a body, which the client turns into a null.
    ASSERT_EQ(client->post("/__admin/faults", {{"rules", {{{"path", "/vendor/equipo/*"}, {"status", 500}, {"empty", true}}}}}).status, 200);
    Answer empty = client->get("/vendor/equipo/me");
    EXPECT_EQ(empty.status, 500);
    EXPECT_TRUE(empty.body.is_null());

    // Drop: the sale is made, the answer never comes.
    ASSERT_EQ(client->post("/__admin/faults", {{"rules", {{{"method", "POST"}, {"path", "/vendor/pos/sales"}, {"drop", true}}}}}).status, 200);
    Answer dropped = client->post("/vendor/pos/sales", saleRequest(session, "dropped", Json::array({saleLine(item(kPlainItem), 1)})));
    // Without an answer there is no status, just a network error. The till cannot tell this from a
    // sale that was not made, so it has to ask by the key, as the test does next.
    EXPECT_EQ(dropped.status, 0);
    EXPECT_NE(dropped.error, QNetworkReply::NoError);
    ASSERT_EQ(client->post("/__admin/faults", {{"rules", Json::array()}}).status, 200);
    Answer made = client->get("/vendor/pos/sales?idempotency_key=dropped&limit=1");
    ASSERT_EQ(made.body["sales"].size(), 1u);
    EXPECT_EQ(made.body["sales"][0]["status"], "completed");

    // Delay: the answer comes, late.
    ASSERT_EQ(client->post("/__admin/faults", {{"rules", {{{"path", "/vendor/pos/registers"}, {"delay_ms", 400}, {"times", 1}}}}}).status, 200);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(client->get("/vendor/pos/registers").status, 200);
    EXPECT_GE(clock.elapsed(), 400);

    // Refuse: nobody listens for a while, then the same port serves again with its data.
    Answer refusing = client->post("/__admin/faults", {{"refuse_seconds", 2}});
    // The request that starts the refusal is still answered; listening stops after that.
    ASSERT_EQ(refusing.status, 200);
    EXPECT_EQ(refusing.body["refusing_seconds"], 2);
    // A new client has no connection left open from earlier calls, so it must connect again and
    // meets the closed port.
    Client fresh(s_port);
    fresh.token = client->token;
    fresh.seller = client->seller;
    EXPECT_EQ(fresh.get("/vendor/pos/registers").error, QNetworkReply::ConnectionRefusedError);
    // Tries until the two seconds are over, with room up to 10 for a slow machine.
    ASSERT_TRUE(test::waitUntil([&] { return fresh.get("/vendor/pos/registers").status == 200; }, 10000));
    EXPECT_EQ(fresh.get("/vendor/pos/sales?idempotency_key=dropped&limit=1").body["sales"].size(), 1u);

    // A rule that would inject the status 200 is no fault, and the server rejects it.
    EXPECT_EQ(client->post("/__admin/faults", {{"rules", {{{"path", "/x"}, {"status", 200}}}}}).status, 400);
}

// Starts its own servers instead of using the fixture, since the data folder has to outlive a
// process. The first run opens a session, the second must still know it, and at the end the files
// themselves are searched.
TEST(DemoServer, DataSurvivesARestartAndSecretsAreNotStoredInTheClear) {
    QTemporaryDir dir;
    const QStringList args{"--data", dataArg(dir), "--seed", "es", "--catalog-size", "50"};
    std::string sessionId;
    {
        // The braces matter: the server is stopped at the end of the block, before the next one
        // opens the same folder.
        test::DemoServerProcess server(args);
        Client c(server.port());
        Answer login = c.post("/auth/member/emailpass", {{"email", " DUENA@demo.quelvo.test "}, {"password", "Demo-duena-2026"}});
        ASSERT_EQ(login.status, 200) << "e-mails are trimmed and compared without case";
        c.token = QString::fromStdString(login.body["token"].get<std::string>());
        c.seller = "sel_es_madrid";
        Answer open = c.post("/vendor/pos/registers/reg_es_2/open", {{"opening_cash", 42}});
        ASSERT_EQ(open.status, 201);
        sessionId = open.body["session"]["id"].get<std::string>();
        // Only Spain was seeded.
        c.seller = "sel_dz_alger";
        EXPECT_EQ(c.get("/vendor/pos/registers").status, 403);
    }
    {
        // The same arguments, seed included: data that is already there must win over seeding
        // afresh, or the open session would be gone.
        test::DemoServerProcess server(args);
        Client c(server.port());
        c.token = QString::fromStdString(c.post("/auth/member/emailpass", {{"email", "duena@demo.quelvo.test"}, {"password", "Demo-duena-2026"}}).body["token"].get<std::string>());
        c.seller = "sel_es_madrid";
        Answer registers = c.get("/vendor/pos/registers");
        // reg_es_2 is the second register in the list, hence index 1.
        EXPECT_EQ(registers.body["registers"][1]["open_session_id"], sessionId);
    }
    QByteArray stored;
    // Both servers have stopped by now, so the files are read in the state they were left in.
    for (const QString& name : QDir(dataArg(dir)).entryList(QDir::Files)) {
        QFile file(dataArg(dir) + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        stored += file.readAll();
    }
    // Keeps the search below from passing merely because nothing was stored.
    ASSERT_FALSE(stored.isEmpty());
    for (const char* secret : {"Demo-duena-2026", "Demo-caja-2026"}) EXPECT_FALSE(stored.contains(secret)) << secret;
}

TEST(DemoServer, PrintSeedListsTheLoginsOfTheChosenStores) {
    QProcess print;
    print.start(test::binDir() + "/quelvo-demo-server", {"--print-seed", "--seed", "dz"});
    ASSERT_TRUE(print.waitForFinished(10000));
    EXPECT_EQ(print.exitCode(), 0);
    const Json seed = Json::parse(print.readAllStandardOutput().toStdString());
    // Only the chosen store is listed, and the employees below must belong to it as well.
    ASSERT_EQ(seed["stores"].size(), 1u);
    EXPECT_EQ(seed["stores"][0]["country"], "DZ");
    EXPECT_EQ(seed["stores"][0]["registers"].size(), 2u);
    int managers = 0;
    std::set<double> limits;
    for (const auto& e : seed["employees"]) {
        EXPECT_EQ(e["store_id"], "sel_dz_alger");
        EXPECT_FALSE(e["pin"].get<std::string>().empty());
        managers += e["manager"].get<bool>();
        limits.insert(e["max_discount"].get<double>());
    }
    EXPECT_EQ(managers, 1);
    // At least two different limits are needed to have one person authorise a discount that
    // another may not give.
    EXPECT_GE(limits.size(), 2u);
    bool oneStoreOnly = false;
    // One account tied to a single store is enough, so the result is gathered with "or" over all
    // of them.
    for (const auto& a : seed["accounts"]) oneStoreOnly |= a["stores"].size() == 1u;
    EXPECT_TRUE(oneStoreOnly);

    QProcess bad;
    // A store that does not exist must end the program with an error code instead of printing an
    // empty seed.
    bad.start(test::binDir() + "/quelvo-demo-server", {"--print-seed", "--seed", "fr"});
    ASSERT_TRUE(bad.waitForFinished(10000));
    EXPECT_NE(bad.exitCode(), 0);
}

}  // namespace
