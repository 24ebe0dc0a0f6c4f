// The orders' rules without a screen: which orders need attention, the
// platform's QUELVO_ messages, the chime's sound, the rows of the list and
// the watcher against a loopback fake of the platform.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <cmath>

#include "backoffice/orders/chime_tones.h"
#include "backoffice/orders/order_rows.h"
#include "backoffice/orders/order_watcher.h"
#include "backoffice/orders/orders.h"
#include "base/errors.h"
#include "direct_link.h"
#include "http_fake.h"
#include "i18n/i18n.h"
#include "run_task.h"

namespace {

// Builds an order with the given number of lines to prepare, each with its own id: order "1" with
// two lines has "1-l0" and "1-l1", and shows as "101". Packages already prepared go under "ready".
Json order(const std::string& id, const std::string& carrier, int toPrepare, Json packages = Json::array()) {
    Json lines = Json::array();
    for (int i = 0; i < toPrepare; ++i) lines.push_back({{"id", id + "-l" + std::to_string(i)}, {"quantity", 1}, {"title", "Café"}});
    return {{"id", id}, {"display_id", "10" + id}, {"customer", "Marta"}, {"city", "Madrid"},
            {"created_at", "2027-01-02T10:00:00Z"}, {"carrier", carrier}, {"to_prepare", lines},
            {"ready", packages}};
}

// A prepared package. The requested flag says whether the carrier was already called for it, and
// the state decides which note its card shows.
Json package(const std::string& id, bool requested, const std::string& state = "") {
    return {{"id", id}, {"items", Json::array({{{"quantity", 2}, {"title", "Té"}}})},
            {"carrier_requested", requested}, {"carrier_state", state}};
}

// An order needs attention if it has lines to prepare, or if it has a carrier and at least one
// ready package for which that carrier was not requested. With carrier "ninguno" a waiting package
// does not count, since there is nobody to call.
TEST(OrdersRules, AttentionFollowsLinesAndPackagesWithoutCarrier) {
    struct Case {
        const char* name;
        Json order;
        bool attention;
    } cases[] = {
        {"lines to prepare", order("1", "ninguno", 2), true},
        {"sendcloud package requested", order("2", "sendcloud", 0, Json::array({package("p", true)})), false},
        {"sendcloud package waiting", order("3", "sendcloud", 0, Json::array({package("p", false, "ready")})), true},
        {"no carrier, package waiting", order("4", "ninguno", 0, Json::array({package("p", false)})), false},
        {"one of two packages waiting", order("5", "transporte", 0, Json::array({package("a", true), package("b", false)})), true},
        {"nothing", order("6", "mensajeria", 0), false},
    };
    Json list = Json::array();
    long long expected = 0;
    // The expected total is added up from the table, so a new case needs no other number changed.
    // Here three of the six need attention.
    for (const Case& c : cases) {
        EXPECT_EQ(orders::needsAttention(c.order), c.attention) << c.name;
        list.push_back(c.order);
        expected += c.attention ? 1 : 0;
    }
    EXPECT_EQ(orders::attentionCount(list), expected);
    EXPECT_EQ(orders::attentionOrders(list).size(), static_cast<size_t>(expected));
}

TEST(OrdersRules, PlatformCodesPickTheirTextValueAndDetail) {
    const QString es = QStringLiteral("es");
    // The code before the parenthesis picks the text and what is inside fills its value, here
    // 18:30.
    EXPECT_EQ(*orders::platformText(es, "QUELVO_PEDIDO_CANCELABLE(18:30)"),
              i18n::translate(es, "orders.error.QUELVO_PEDIDO_CANCELABLE", {{"value", "18:30"}}));
    // Comparing with translate alone would also pass if the translation had no place for the
    // value, so the time itself is looked for.
    EXPECT_TRUE(orders::platformText(es, "QUELVO_PEDIDO_CANCELABLE(18:30)")->contains("18:30"));
    // An unknown carrier code falls back to the carriers' general text.
    EXPECT_EQ(*orders::platformText(es, "QUELVO_TRANSPORTE_NUEVO_FALLO"),
              i18n::translate(es, "orders.error.QUELVO_TRANSPORTE_FALLO"));
    // An unknown shipping code gets the temporary failure text, and the detail after the colon is
    // left out.
    EXPECT_EQ(*orders::platformText(es, "QUELVO_ENVIOS_OTRA_COSA: la API dijo no"),
              i18n::translate(es, "orders.error.QUELVO_ENVIOS_TEMPORAL"));
    // For this code the detail after the colon is shown at the end of the text, because it says
    // which data is missing.
    const QString data = *orders::platformText(es, "QUELVO_ENVIOS_DATOS: falta el teléfono");
    EXPECT_TRUE(data.endsWith("Detalle: falta el teléfono")) << data.toStdString();
    // With both a value and a detail, this text uses only the value.
    EXPECT_EQ(*orders::platformText(es, "QUELVO_MENSAJERIA_SIN_RESPUESTA(502): tarde"),
              i18n::translate(es, "orders.error.QUELVO_MENSAJERIA_SIN_RESPUESTA", {{"value", "502"}}));
    // Not a platform code, or an unknown one outside the two families: the shared rule.
    EXPECT_FALSE(orders::platformText(es, "QUELVO_PEDIDO_DESCONOCIDO"));
    // The code must open the message and be in capitals; one in the middle of a sentence or in
    // lower case is not recognised and gives no text.
    EXPECT_FALSE(orders::platformText(es, "Algo falló: QUELVO_PEDIDO_SEPA"));
    EXPECT_FALSE(orders::platformText(es, "quelvo_pedido_sepa"));

    // Wraps a message as the server's 409 refusal, in the exception_ptr form that errorText takes.
    const auto refused = [](const char* message) {
        return std::make_exception_ptr(ApiError(409, message, std::nullopt, nullptr));
    };
    EXPECT_EQ(orders::errorText(es, refused("QUELVO_PEDIDO_SEPA")),
              i18n::translate(es, "orders.error.QUELVO_PEDIDO_SEPA"));
    // A refusal without a platform code is shown in the server's own words.
    EXPECT_EQ(orders::errorText(es, refused("Pedido bloqueado")), "Pedido bloqueado");
    EXPECT_EQ(orders::errorText(es, std::make_exception_ptr(NetworkError())),
              i18n::translate(es, "error.network"));
}

TEST(OrdersChime, TwoTonesThatStartAtTheirTimesAndFadeOut) {
    const int rate = 8000;
    const auto samples = orders::chimeSamples(rate);
    // The sound lasts 0.45 s: at 8000 samples per second that is 3600 samples.
    ASSERT_EQ(samples.size(), static_cast<size_t>(std::ceil(0.45 * rate)));
    // Loudest sample between two times, as a fraction of the 16-bit full scale. The size check
    // keeps a window that ends at the sound's last moment inside the samples.
    const auto peak = [&](double from, double to) {
        int best = 0;
        for (auto i = static_cast<size_t>(from * rate); i < static_cast<size_t>(to * rate) && i < samples.size(); ++i)
            best = std::max(best, std::abs(static_cast<int>(samples[i])));
        return best / 32767.0;
    };
    // Counts sign changes between neighbouring samples. It starts one sample late because it looks
    // at the one before, and it has no size check, so the window must lie within the sound.
    const auto crossings = [&](double from, double to) {
        int n = 0;
        for (auto i = static_cast<size_t>(from * rate) + 1; i < static_cast<size_t>(to * rate); ++i)
            n += (samples[i - 1] < 0) != (samples[i] < 0);
        return n;
    };
    // Each tone starts at about a quarter of full scale, and the fade is still small in the first
    // 10 ms.
    EXPECT_NEAR(peak(0, 0.01), 0.25, 0.02);
    EXPECT_LT(peak(0.19, 0.2), 0.01);     // the first tone has died down
    EXPECT_EQ(peak(0.205, 0.245), 0.0);   // silence between the tones
    EXPECT_NEAR(peak(0.25, 0.26), 0.25, 0.02);
    // 880 Hz and 1175 Hz: two zero crossings per period over the first 0.05 s of each.
    EXPECT_NEAR(crossings(0, 0.05), 2 * 880 * 0.05, 3);
    // 880 Hz gives 88 crossings in 0.05 s and 1175 Hz gives 117.5. The margin of 3 covers windows
    // that start or end in the middle of a period.
    EXPECT_NEAR(crossings(0.25, 0.30), 2 * 1175 * 0.05, 3);
}

TEST(OrdersRows, ACardPerOrderAndAnEqualListTouchesNoRow) {
    orders::OrderRowsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // One order with lines and a waiting package, one without a carrier and one already requested,
    // so that the cards differ in their buttons and notes.
    Json list = Json::array({order("1", "sendcloud", 2, Json::array({package("p1", false, "ready")})),
                             order("2", "ninguno", 0, Json::array({package("p2", false)})),
                             order("3", "sendcloud", 0, Json::array({package("p3", true, "office")}))});
    model.setOrders(list);
    std::vector<orders::RowKind> kinds;
    QStringList texts;
    // The model is one flat list, so the cards follow each other and a row's number depends on the
    // cards before it.
    for (int i = 0; i < model.rowCount(); ++i) {
        kinds.push_back(model.row(i).kind);
        texts << model.row(i).text;
    }
    using K = orders::RowKind;
    // The first card takes rows 0 to 8, the second 9 to 12 and the third 13 to 16. The row numbers
    // below rest on this. Only the first card has buttons: one for its lines, in row 4, and one to
    // call the carrier, in row 8.
    const std::vector<K> expected = {K::Head, K::Heading, K::Line, K::Line, K::Button, K::Heading, K::Line, K::Note, K::Button,
                                     K::Head, K::Heading, K::Line, K::Note,
                                     K::Head, K::Heading, K::Line, K::Note};
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(texts[2], "1 × Café");
    EXPECT_EQ(texts[7], i18n::translate("es", "orders.label_no_pickup"));
    EXPECT_EQ(texts[8], i18n::translate("es", "orders.call_carrier"));
    EXPECT_EQ(texts[12], i18n::translate("es", "orders.no_carrier"));
    EXPECT_EQ(texts[16], i18n::translate("es", "orders.office"));
    EXPECT_EQ(model.row(8).packageId, "p1");
    // A button is found by its action and order, so callers need not know the layout of the card.
    EXPECT_EQ(model.buttonRow(orders::RowAction::Ready, "1"), 4);
    // The first and last flags mark the ends of a card, not of the whole list: row 8 is last
    // although more cards follow.
    EXPECT_TRUE(model.row(0).first);
    EXPECT_TRUE(model.row(8).last);
    // The head's tone follows attention: the first order still needs work, while the third has its
    // carrier requested.
    EXPECT_EQ(model.row(0).tone, orders::Tone::Warning);
    EXPECT_EQ(model.row(13).tone, orders::Tone::Good);

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // A separate copy with equal content, so the model has to compare values to stay silent.
    model.setOrders(Json(list));
    EXPECT_EQ(reset.count() + changed.count(), 0);
    // A change inside one card tells that row only.
    list[2]["customer"] = "Rocío";
    model.setOrders(list);
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    // Row 13 is the head of the third card, the row affected by the customer's name.
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 13);
    // Disabling the buttons tells the button rows only.
    changed.clear();
    model.setActionsEnabled(false);
    // The buttons in rows 4 and 8 are not neighbours, so each gets its own signal.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(model.data(model.index(4), orders::OrderRowsModel::EnabledRole).toBool());
    EXPECT_TRUE(model.data(model.index(3), orders::OrderRowsModel::EnabledRole).toBool());
}

class WatcherTest : public ::testing::Test {
protected:
    // The watcher talks to the loopback fake through a real client, and its chime callback only
    // counts. Nothing is requested yet: each test enables the watcher and sets it online itself.
    WatcherTest()
        : client(&network, api::Settings{[this] { return fake.baseUrl().toStdString(); },
                                          [] { return std::optional<std::string>("tok"); },
                                          [] { return std::optional<std::string>("sel"); },
                                          [] { return std::optional<std::string>(); }}),
          link(client),
          watcher(link, [this] { ++chimes; }) {
        fake.setHandler([this](const test::FakeRequest& request) {
            test::FakeResponse response;
            // Must come before the general "/preparar" branch, which would also match this path
            // and answer with success.
            if (request.target.startsWith("/vendor/zereraz/pedidos/o9/preparar")) {
                response.status = 409;
                response.body = R"x({"message":"QUELVO_PEDIDO_CANCELABLE(18:30)"})x";
                return response;
            }
            if (request.target.endsWith("/preparar")) {
                // The answer is built from the first order whatever id was asked for, so tests
                // should prepare only order "1". The list itself is not changed, and a later read
                // brings that order back unprepared.
                Json prepared = list[0];
                prepared["to_prepare"] = Json::array();
                // As the fake has it, the new package counts as requested exactly when the
                // automatic carrier is on.
                prepared["ready"] = Json::array({package("np", autoCarrier)});
                response.body = QByteArray::fromStdString(Json{{"order", prepared}}.dump());
                return response;
            }
            if (request.target.endsWith("/ajustes")) {
                // The fake remembers the flag, so later lists and prepared packages carry it too.
                autoCarrier = Json::parse(request.body.toStdString())["auto_carrier"].get<bool>();
                response.body = QByteArray::fromStdString(Json{{"auto_carrier", autoCarrier}}.dump());
                return response;
            }
            // Any other request is answered as a read of the list. It uses the list as it is at
            // that moment, so a test adds an order by pushing to it.
            ++listReads;
            response.body = QByteArray::fromStdString(Json{{"orders", list}, {"auto_carrier", autoCarrier}}.dump());
            return response;
        });
        list = Json::array({order("1", "sendcloud", 1), order("2", "ninguno", 1), order("3", "transporte", 2)});
    }

    // The watcher is declared last and so destroyed first, while the link it uses and the counter
    // its callback raises still exist.
    QNetworkAccessManager network;
    test::HttpFake fake;
    api::Client client;
    test::DirectLink link;
    int chimes = 0;
    int listReads = 0;
    bool autoCarrier = false;
    Json list;
    orders::OrderWatcher watcher;
};

TEST_F(WatcherTest, TheFirstListNeverChimesANewOrderToPrepareChimesOnce) {
    // A short beat, so that several reads fit into a fast test.
    watcher.setIntervalMs(50);
    watcher.setEnabled(true);
    EXPECT_FALSE(watcher.polling());  // not before the till is online
    watcher.setOnline(true);
    // All three orders have lines to prepare, yet the first list only records what is there.
    ASSERT_TRUE(test::waitUntil([&] { return watcher.orders().size() == 3; }));
    EXPECT_EQ(chimes, 0);

    list.push_back(order("4", "sendcloud", 1));
    ASSERT_TRUE(test::waitUntil([&] { return watcher.orders().size() == 4; }));
    const int reads = listReads;
    // Three more reads with order 4 still to prepare give a repeated chime the chance to show
    // itself.
    ASSERT_TRUE(test::waitUntil([&] { return listReads >= reads + 3; }));
    EXPECT_EQ(chimes, 1);  // once, not at every later beat

    // An order that arrives already prepared does not chime.
    list.push_back(order("5", "sendcloud", 0, Json::array({package("p5", false)})));
    // Order 5 does need attention, as its package waits for a carrier, but it has no lines to
    // prepare. The chime follows the lines, not the attention rule.
    ASSERT_TRUE(test::waitUntil([&] { return watcher.orders().size() == 5; }));
    EXPECT_EQ(chimes, 1);
}

TEST_F(WatcherTest, OfflineKeepsTheListDisablingEmptiesItAndForgetsWhatWasSeen) {
    watcher.setIntervalMs(50);
    watcher.setEnabled(true);
    watcher.setOnline(true);
    ASSERT_TRUE(test::waitUntil([&] { return watcher.orders().size() == 3; }));
    watcher.setOnline(false);
    EXPECT_FALSE(watcher.polling());
    list.push_back(order("4", "sendcloud", 1));
    // Going offline leaves the last known orders in place.
    EXPECT_EQ(watcher.orders().size(), 3u);
    // Back online: an immediate refresh, which chimes for the new order.
    watcher.setOnline(true);
    ASSERT_TRUE(test::waitUntil([&] { return watcher.orders().size() == 4; }));
    // What was seen before going offline is remembered, so only order 4 is new; otherwise this
    // would count as a first list and stay silent.
    EXPECT_EQ(chimes, 1);

    QSignalSpy changed(&watcher, &orders::OrderWatcher::changed);
    watcher.setEnabled(false);
    EXPECT_TRUE(watcher.orders().empty());
    // Emptying the list is announced, so that whoever shows it can clear its rows.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(watcher.polling());
    // Enabled again, the first list is a first list: no chime for anything in it.
    list.push_back(order("5", "sendcloud", 1));
    watcher.setEnabled(true);
    ASSERT_TRUE(test::waitUntil([&] { return watcher.orders().size() == 5; }));
    // Still the one chime from before, although order 5 was never seen: disabling made the watcher
    // forget, and the next list is recorded in silence.
    EXPECT_EQ(chimes, 1);
}

TEST_F(WatcherTest, ARefreshThatChangesNothingSaysNothing) {
    watcher.setEnabled(true);
    watcher.setOnline(true);
    ASSERT_TRUE(test::waitUntil([&] { return watcher.orders().size() == 3; }));
    QSignalSpy changed(&watcher, &orders::OrderWatcher::changed);
    // The refresh hands the answer to its caller even when the watcher has nothing to announce.
    const Json answer = test::runTask(watcher.refresh());
    EXPECT_EQ(answer["orders"].size(), 3u);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(WatcherTest, ActionsReplaceTheOrderAndTheAutomaticFlagIsTheServers) {
    // Shortens the wait between a successful prepare and the extra reading of the list.
    watcher.setRefreshAfterReadyMs(20);
    watcher.setEnabled(true);
    watcher.setOnline(true);
    ASSERT_TRUE(test::waitUntil([&] { return watcher.orders().size() == 3; }));
    // The flag is taken from the answer; here the fake returns what it was sent.
    test::runTask(watcher.setAutoCarrier(true));
    EXPECT_TRUE(watcher.autoCarrier());
    const int reads = listReads;
    test::runTask(watcher.prepare("1"));
    // The prepared order replaces the old one straight from the answer, before the list is read
    // again.
    EXPECT_TRUE(watcher.orders()[0]["to_prepare"].empty());
    EXPECT_EQ(watcher.orders()[0]["ready"][0]["id"], "np");
    // With the automatic carrier, the whole list is read again a moment later.
    ASSERT_TRUE(test::waitUntil([&] { return listReads > reads; }));

    // A copy to compare with after the refusal, which must leave the orders as they were.
    const Json before = watcher.orders();
    try {
        test::runTask(watcher.prepare("o9"));
        // Without this line the test would also pass if the watcher swallowed the error.
        FAIL() << "a refusal must pass on";
    } catch (const ApiError& refused) {
        // The watcher passes on the raw platform code; turning it into text is left to errorText.
        EXPECT_EQ(refused.message(), "QUELVO_PEDIDO_CANCELABLE(18:30)");
    }
    EXPECT_EQ(watcher.orders(), before);
}

TEST_F(WatcherTest, AnAnswerThatArrivesAfterDisablingIsDropped) {
    // Enabled but not online, so no polling gets in the way and the only request is the one made
    // by hand below.
    watcher.setEnabled(true);
    // The new handler waits 300 ms before answering, which leaves time to disable the watcher
    // while the request is under way.
    fake.setHandler([this](const test::FakeRequest&) {
        test::FakeResponse slow;
        slow.headerDelayMs = 300;
        slow.body = QByteArray::fromStdString(Json{{"orders", list}, {"auto_carrier", false}}.dump());
        return slow;
    });
    auto late = watcher.refresh();
    watcher.setEnabled(false);
    // Runs the refresh to its end, so the check below happens after the three orders arrived and
    // were dropped.
    test::runTask(std::move(late));
    EXPECT_TRUE(watcher.orders().empty());
}

}  // namespace
