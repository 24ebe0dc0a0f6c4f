// The home view's rules: the greeting's hours, the figures of the day or of
// the shift, the chart's bars, the summary line, the to-do list and a row of
// the latest sales; and the home view's two loads against a loopback fake,
// each read again only when what it depends on changes.

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <algorithm>

#include "backoffice/home/home.h"
#include "backoffice/home/home_loader.h"
#include "direct_link.h"
#include "http_fake.h"
#include "run_task.h"
#include "i18n/i18n.h"

namespace {

const QString es = QStringLiteral("es");

// Each change of greeting is tested with the last hour before it and the first hour of it, so a
// limit that is off by one fails.
TEST(HomeRules, TheGreetingChangesAtSixThirteenAndTwentyOne) {
    const std::pair<int, const char*> cases[] = {{0, "home.good_night"},     {5, "home.good_night"},
                                                 {6, "home.good_morning"},   {12, "home.good_morning"},
                                                 {13, "home.good_afternoon"}, {20, "home.good_afternoon"},
                                                 {21, "home.good_night"},    {23, "home.good_night"}};
    for (const auto& [hour, key] : cases) EXPECT_EQ(home::greetingKey(hour), key) << hour;
    const home::ReportRange range = home::reportRange(QDate(2027, 1, 2));
    // The range is seven days with both ends included: six days back from 2 January is 27
    // December, across the year's end.
    EXPECT_EQ(range.from, "2026-12-27");
    EXPECT_EQ(range.to, "2027-01-02");
}

TEST(HomeRules, FiguresFromTodaysDayOrElseFromTheShift) {
    const Json days = Json::array({{{"date", "2027-01-01"}, {"total", 80}, {"orders", 4}},
                                   {{"date", "2027-01-02"}, {"total", 100.5}, {"orders", 3}}});
    const Json summary = {{"sales_total", 42}, {"sales_count", 6}};
    // The day is found by its date, not by its place in the list. The average is the total over
    // the count, 100.5 / 3 = 33.5.
    home::Figures f = home::figures(days, "2027-01-02", summary);
    EXPECT_DOUBLE_EQ(f.total, 100.5);
    EXPECT_EQ(f.count, 3);
    EXPECT_DOUBLE_EQ(f.average, 33.5);
    // The server's day boundary differs: no day for today, the shift's figures.
    f = home::figures(days, "2027-01-03", summary);
    EXPECT_DOUBLE_EQ(f.total, 42);
    EXPECT_EQ(f.count, 6);
    // With neither a report nor a summary the figures are zero. The average must be 0 too, since
    // dividing by a count of zero gives no usable number.
    f = home::figures(nullptr, "2027-01-03", nullptr);
    EXPECT_EQ(f.count, 0);
    EXPECT_EQ(f.average, 0);
}

TEST(HomeRules, BarsStandOnTheBestDayWithThreePercentAtLeast) {
    const Json days = Json::array({{{"date", "2026-12-27"}, {"total", 0}},
                                   {{"date", "2026-12-28"}, {"total", 50}},
                                   {{"date", "2026-12-29"}, {"total", 200}},
                                   {{"date", "2026-12-30"}, {"total", 4}}});
    // Heights are percentages of the best day, 200: 50 gives 25, while 4 gives 2 and is raised to
    // 3, as is the day without sales, so that each day keeps a visible bar.
    const auto bars = home::bars(days, "2026-12-29", es, "eur");
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_DOUBLE_EQ(bars[0].heightPercent, 3);
    EXPECT_DOUBLE_EQ(bars[1].heightPercent, 25);
    EXPECT_DOUBLE_EQ(bars[2].heightPercent, 100);
    EXPECT_DOUBLE_EQ(bars[3].heightPercent, 3);  // 2 % is drawn as 3 %
    // Placed in the 100 × 100 drawing: four slots of 25, each bar 60 % of its
    // slot, centred in it and standing on the bottom.
    EXPECT_EQ(bars[0].rect, QRectF(5, 97, 15, 3));
    // The third slot starts at 50, and the margin of 5 puts the bar at 55.
    EXPECT_EQ(bars[2].rect, QRectF(55, 0, 15, 100));
    for (std::size_t i = 0; i < bars.size(); ++i) {
        EXPECT_DOUBLE_EQ(bars[i].rect.bottom(), home::kChartHeight) << i;
        EXPECT_NEAR(bars[i].rect.center().x(), 25.0 * static_cast<double>(i) + 12.5, 1e-9) << i;
    }
    EXPECT_TRUE(bars[2].today);
    EXPECT_FALSE(bars[1].today);
    EXPECT_EQ(bars[0].weekday, QLocale(es).dayName(7, QLocale::ShortFormat));  // a Sunday
    // Qt numbers the days from 1 for Monday to 7 for Sunday, and 28 December 2026 is a Monday. A
    // today of "x" matches no day and does no harm.
    EXPECT_EQ(home::bars(days, "x", "fr", "eur")[1].weekday, QLocale("fr").dayName(1, QLocale::ShortFormat));
    EXPECT_EQ(bars[1].tooltip, "2026-12-28: 50,00 €");
    // A week without sales: the scale is 1, every bar 3 %.
    const auto empty = home::bars(Json::array({{{"date", "2026-12-27"}, {"total", 0}}}), "", es, "eur");
    // With a best day of 0 the heights would be divided by zero; a scale of 1 avoids that.
    EXPECT_DOUBLE_EQ(empty[0].heightPercent, 3);
    EXPECT_EQ(empty[0].rect, QRectF(20, 97, 60, 3));  // a single day has the whole width
}

TEST(HomeRules, SummaryAndToDoListFollowWhatIsWaitingAndWhatThePersonMaySee) {
    // The person starts without rights and with nothing waiting; the test then adds conditions to
    // this same object step by step, so the order of the blocks matters.
    home::Waiting w;
    w.sessionOpen = true;
    w.online = true;
    EXPECT_EQ(home::summaryLine(w, es), i18n::translate(es, "home.all_done"));
    auto todo = home::todoList(w, {}, es);
    // The list is never left empty here: when nothing waits, one row says so.
    ASSERT_EQ(todo.size(), 1u);
    EXPECT_EQ(todo[0].text, i18n::translate(es, "home.nothing_to_do"));

    w.sessionOpen = false;
    todo = home::todoList(w, {}, es);
    ASSERT_EQ(todo.size(), 1u);
    EXPECT_EQ(todo[0].text, i18n::translate(es, "home.open_register"));
    // The view is where a row leads when it is chosen; a closed register leads to the selling
    // view.
    EXPECT_EQ(todo[0].view, "vender");

    w.mayPrepare = true;
    w.mayMessages = true;
    w.attentionOrders = 5;
    w.unreadConversations = 3;
    w.unsent = 2;
    w.online = false;
    EXPECT_EQ(home::summaryLine(w, es), "Hoy tienes 5 pedidos por preparar · 3 conversaciones sin leer · 2 ventas por enviar.");
    std::vector<Json> attention;
    // Five orders, of which the second has nothing left to prepare, so the same list gives both
    // kinds of order row.
    for (int i = 0; i < 5; ++i)
        attention.push_back({{"display_id", std::to_string(100 + i)},
                             {"to_prepare", i == 1 ? Json::array() : Json::array({{{"id", "l"}}})}});
    todo = home::todoList(w, attention, es);
    // 4 + 1 + 1 + 1 = 7. The fifth order gets no row, although the summary line above counts all
    // five.
    ASSERT_EQ(todo.size(), 7u);  // four orders, the messages, the unsent sales, the register
    EXPECT_EQ(todo[0].text, "Preparar el pedido #100");
    // With an empty to_prepare the order is ready, so its row asks for a carrier instead of for
    // preparation.
    EXPECT_EQ(todo[1].text, "Pedir transportista para el #101");
    EXPECT_EQ(todo[1].pill, i18n::translate(es, "home.pill_ready"));
    EXPECT_EQ(todo[4].view, "mensajes");
    EXPECT_EQ(todo[4].tone, "error");
    EXPECT_EQ(todo[5].pill, i18n::translate(es, "offline"));
    // Unsent sales have no view to go to, so the row is there to inform.
    EXPECT_TRUE(todo[5].view.isEmpty());
    EXPECT_EQ(todo[6].view, "vender");

    // Without the rights, orders and messages are neither counted nor listed.
    w.mayPrepare = false;
    w.mayMessages = false;
    EXPECT_EQ(home::summaryLine(w, es), "Hoy tienes 2 ventas por enviar.");
    // The unsent sales and the closed register need neither right, so these two rows remain.
    EXPECT_EQ(home::todoList(w, attention, es).size(), 2u);
}

TEST(HomeRules, ARowOfTheLatestSales) {
    const Json mixed = {{"id", "v1"}, {"invoice", {{"number", "A-12"}}}, {"sold_at", "2027-01-02T09:05:00Z"},
                        {"payments", Json::array({{{"method", "cash"}}, {{"method", "card"}}})},
                        {"total", 12.5}, {"status", "completed"}};
    // Two payments with different methods are shown as one mixed payment, not as the first of
    // them.
    home::SaleRow row = home::saleRow(mixed, es, "eur");
    EXPECT_EQ(row.ticket, "A-12");
    EXPECT_EQ(row.payment, i18n::translate(es, "home.pay.mixed"));
    EXPECT_EQ(row.amount, "12,50 €");
    EXPECT_EQ(row.tone, "ok");
    // The row shows local time. The expected text is converted in the same way, so the test holds
    // in any time zone.
    EXPECT_EQ(row.time, QDateTime::fromString("2027-01-02T09:05:00Z", Qt::ISODate).toLocalTime().toString("HH:mm"));
    // There is no invoice, the date cannot be read and no payment is listed: the row still comes
    // out, with a dash for the ticket and "other" for the payment.
    row = home::saleRow({{"created_at", "bad"}, {"payments", Json::array()}, {"total", 3}, {"status", "pending"}}, es, "dzd");
    EXPECT_EQ(row.ticket, "—");
    EXPECT_EQ(row.payment, i18n::translate(es, "home.pay.other"));
    EXPECT_EQ(row.amount, "3,00 DA");
    EXPECT_EQ(row.tone, "warning");
    EXPECT_EQ(home::saleRow({{"status", "failed"}}, es, "eur").tone, "error");
    EXPECT_EQ(home::saleRow({{"payments", Json::array({{{"method", "wallet"}}})}}, es, "eur").payment, "QuelvoPay");
}

}  // namespace


namespace {

// A loopback fake replaces the server so that the requests themselves can be counted and read. The
// loader's clock stands still at 2 January 2027, which fixes the report's range.
class HomeLoaderTest : public ::testing::Test {
protected:
    HomeLoaderTest()
        : client(&network, api::Settings{[this] { return fake.baseUrl().toStdString(); },
                                          [] { return std::optional<std::string>("tok"); },
                                          [] { return std::optional<std::string>("sel"); },
                                          [] { return std::optional<std::string>(); }}),
          link(client),
          loader(link, [] { return QDateTime(QDate(2027, 1, 2), QTime(10, 0)); }) {
        // The sales report is recognised by its path, and any other request gets the latest sales,
        // so one handler serves both loads.
        fake.setHandler([](const test::FakeRequest& request) {
            test::FakeResponse response;
            response.body = request.target.startsWith("/vendor/informes/ventas")
                                ? R"({"days":[{"date":"2027-01-02","total":10,"orders":1}]})"
                                : R"({"sales":[{"id":"v1","total":3,"status":"completed"}]})";
            return response;
        });
    }
    // Targets are compared by their start because the query, with its dates or its session,
    // follows the path.
    long reads(const char* path) const {
        return std::count_if(fake.requests().begin(), fake.requests().end(),
                             [path](const test::FakeRequest& r) { return r.target.startsWith(path); });
    }

    QNetworkAccessManager network;
    test::HttpFake fake;
    api::Client client;
    test::DirectLink link;
    home::HomeLoader loader;
};

TEST_F(HomeLoaderTest, EachPartIsReadAgainOnlyWhenWhatItDependsOnChanges) {
    home::LoadInputs in{true, true, "m1", "ses-1", 0};
    loader.update(in);
    // The two parts load separately, so the wait lasts until both have arrived.
    ASSERT_TRUE(test::waitUntil([&] { return loader.days().is_array() && !loader.recent().empty(); }));
    EXPECT_TRUE(fake.lastTo("/vendor/informes/ventas").target.contains("from=2026-12-27&to=2027-01-02"));
    // The latest sales are those of the open session, which is why a change of session matters to
    // this part.
    EXPECT_TRUE(fake.lastTo("/vendor/pos/sales").target.contains("session_id=ses-1"));

    loader.update(in);  // nothing changed: nothing read
    in.unsent = 1;      // a sale waits: the latest sales again, not the report
    loader.update(in);
    ASSERT_TRUE(test::waitUntil([&] { return reads("/vendor/pos/sales") == 2; }));
    // The report does not depend on the unsent sales. One read in all also shows that the repeated
    // update with equal inputs asked for nothing.
    EXPECT_EQ(reads("/vendor/informes/ventas"), 1);

    in.mayReports = false;  // no reports right: the report goes and is not asked for
    loader.update(in);
    // The days are cleared within update() itself, with no wait, so figures the person may no
    // longer see go at once.
    EXPECT_TRUE(loader.days().is_null());
    in.online = false;      // offline: both parts empty, nothing asked
    loader.update(in);
    EXPECT_TRUE(loader.recent().empty());
    const long before = static_cast<long>(fake.requests().size());
    in.sessionId.clear();
    // The reports right is still off and the session is empty, so neither part has anything to ask
    // for and the number of requests stays the same.
    in.online = true;       // back online without a session: no latest sales
    loader.update(in);
    EXPECT_EQ(static_cast<long>(fake.requests().size()), before);
}

}  // namespace
