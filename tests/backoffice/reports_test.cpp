// The reports view's rules: the period's dates around month, quarter and
// year ends, the percent text, the payment methods' names, the margin card
// without costs, the day chart's geometry (stacks above and below the zero
// line, the zero line only with a negative part, every k-th day labelled),
// and the rows of the channel, method and product tables.

#include <gtest/gtest.h>

#include "backoffice/reports/reports.h"
#include "i18n/i18n.h"

namespace {

// The language of nearly all the checks here. The expected texts depend on it: a decimal comma,
// and the currency or percent sign after the figure with a space between.
const QString es = QStringLiteral("es");

// Both ends of a period are included, so a choice of n days starts n - 1 days before today: 7d on
// 2 March 2026 goes back 6 days to 24 February. Periods that are still running end today, while
// last_month ends on that month's own last day.
TEST(ReportRules, PeriodsCountFromToday) {
    struct Case {
        const char* choice;
        QDate today;
        const char* from;
        const char* to;
    };
    // The days sit where the arithmetic can slip. From 31 March the previous month has no day 31,
    // so its end must come from its own length, 28 or 29; from January it lies in the year before.
    // A name that isn't known gives the same dates as 30d.
    const Case cases[] = {
        {"quarter", QDate(2026, 5, 15), "2026-04-01", "2026-05-15"},
        {"last_month", QDate(2026, 3, 31), "2026-02-01", "2026-02-28"},
        {"last_month", QDate(2028, 3, 31), "2028-02-01", "2028-02-29"},
        {"last_month", QDate(2027, 1, 10), "2026-12-01", "2026-12-31"},
        {"30d", QDate(2026, 1, 30), "2026-01-01", "2026-01-30"},
        {"7d", QDate(2026, 3, 2), "2026-02-24", "2026-03-02"},
        {"today", QDate(2026, 3, 2), "2026-03-02", "2026-03-02"},
        {"month", QDate(2026, 3, 2), "2026-03-01", "2026-03-02"},
        {"year", QDate(2026, 3, 2), "2026-01-01", "2026-03-02"},
        {"quarter", QDate(2026, 12, 31), "2026-10-01", "2026-12-31"},
        {"unknown", QDate(2026, 1, 30), "2026-01-01", "2026-01-30"},
    };
    for (const Case& c : cases) {
        const reports::Period p = reports::periodOf(QString::fromLatin1(c.choice), c.today);
        // The message adds the day because last_month and quarter each have several rows, and the
        // name alone would not tell which one failed.
        EXPECT_EQ(p.from, c.from) << c.choice << " " << c.today.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(p.to, c.to) << c.choice;
    }
    // The table above uses seven known names and one unknown one. A new choice changes this count
    // and needs its own row there.
    EXPECT_EQ(reports::periodChoices().size(), 7);
    // The default has to be one of the offered names, or a list of choices could not show it as
    // selected.
    EXPECT_TRUE(reports::periodChoices().contains(reports::kDefaultPeriod));
}

TEST(ReportRules, PercentTextAndMethodNames) {
    EXPECT_EQ(reports::percentText(12.345, es), "12,3 %");
    EXPECT_EQ(reports::percentText(40, es), "40 %");
    EXPECT_EQ(reports::percentText(-3.96, es), "-4 %");
    EXPECT_EQ(reports::percentText(nullptr, es), "—");
    EXPECT_EQ(reports::percentText(12.345, "en"), "12.3 %");

    // The name depends on the channel as well as on the method: wallet has one text for web and
    // another for pos. A method with no text of its own, such as gift_card, is shown with its
    // underscores turned into spaces.
    EXPECT_EQ(reports::methodName("pos", "transferencia", es), i18n::translate(es, "rep.m.transfer"));
    EXPECT_EQ(reports::methodName("web", "gift_card", es), "gift card");
    EXPECT_EQ(reports::methodName("web", "wallet", es), i18n::translate(es, "rep.m.apple_google"));
    EXPECT_EQ(reports::methodName("pos", "wallet", es), i18n::translate(es, "rep.m.wallet"));
    EXPECT_EQ(reports::methodName("b2b", "pago_30", es), "Pago a 30 días");
}

// Three different situations end in a dash for the margin: no report yet, a report whose sales
// have no costs, and a report without a margin part. Only the second one explains itself with a
// note.
TEST(ReportRules, FiguresBeforeAnAnswerAndWithMissingCosts) {
    const reports::Figures none = reports::figures(nullptr, es);
    EXPECT_EQ(none.netSales.figure, "—");
    EXPECT_TRUE(none.netSales.note.isEmpty());
    EXPECT_EQ(none.margin.figure, "—");

    // Here the margin covers a revenue of 0 while 1200 was sold without a cost. The currency code
    // comes in lower case and must still give the € sign.
    Json report = {{"currency_code", "eur"},
                   {"summary",
                    {{"total",
                      {{"net_sales", 1234.5}, {"net_sales_excl_tax", 1020.25}, {"orders", 1234},
                       {"units", 2000}, {"average_order", 1}, {"returns_count", 2}, {"returns", 30}}}}},
                   {"margin", {{"total", {{"margin", 0}, {"margin_percent", nullptr}, {"revenue", 0},
                                          {"revenue_without_cost", 1200}}}}}};
    reports::Figures f = reports::figures(report, es);
    // Spanish puts no thousands separator in a four-digit number, hence 1234,50 and not 1.234,50.
    // The orders figure below is compared with QLocale itself, so it follows the same grouping
    // rule.
    EXPECT_EQ(f.netSales.figure, "1234,50 €");
    EXPECT_EQ(f.netSales.note, "1020,25 € sin impuestos");
    EXPECT_EQ(f.orders.figure, QLocale(es).toString(1234));
    EXPECT_EQ(f.average.note, "2 devoluciones: 30,00 €");
    // The margin in the report is 0, but with no revenue that has a cost this says nothing about
    // profit, so 0,00 € would mislead. The dash and the note take its place.
    EXPECT_EQ(f.margin.figure, "—");
    EXPECT_EQ(f.margin.note, i18n::translate(es, "rep.margin_no_costs"));

    // Now all the revenue has a cost, so the amount appears and the note gives the percentage,
    // 25.04 rounded to 25.
    report["margin"] = {{"total", {{"margin", 300}, {"margin_percent", 25.04}, {"revenue", 1200},
                                   {"revenue_without_cost", 0}}}};
    report["summary"]["total"]["returns_count"] = 0;
    f = reports::figures(report, es);
    EXPECT_EQ(f.margin.figure, "300,00 €");
    EXPECT_EQ(f.margin.note, "25 % de las ventas con coste");
    EXPECT_EQ(f.average.note, i18n::translate(es, "rep.no_returns"));

    // With margin null the card shows the dash without the note about costs, since nothing is
    // known about them.
    report["margin"] = nullptr;
    f = reports::figures(report, es);
    EXPECT_EQ(f.margin.figure, "—");
    EXPECT_TRUE(f.margin.note.isEmpty());
}

// The heights share one scale, 180 for the sum of the tallest positive stack and the deepest
// negative one, even when the two belong to different days, as they do here.
TEST(ReportChart, StacksAboveAndBelowTheZeroLine) {
    // Day 1: web 100, till -30, businesses 0. Day 2: web 50, till 50, businesses 20.
    const Json days = Json::array({{{"date", "2026-05-01"}, {"total", 70}, {"web", 100}, {"pos", -30}, {"b2b", 0}},
                                   {{"date", "2026-05-02"}, {"total", 120}, {"web", 50}, {"pos", 50}, {"b2b", 20}}});
    const reports::DayChart chart = reports::dayChart(days, es, "eur");
    // up = 120, down = 30, range = 150: the zero line at 120 / 150 × 180 = 144.
    ASSERT_TRUE(chart.zeroLine);
    EXPECT_DOUBLE_EQ(chart.zeroY, 144);
    // Two blocks for the first day and three for the second. A part of 0 gives no block, so an
    // index into blocks can't be worked out from the day and the channel alone.
    ASSERT_EQ(chart.blocks.size(), 5u);  // no businesses block on the first day
    const reports::Block& web = chart.blocks[0];
    EXPECT_EQ(web.channel, 0);
    EXPECT_FALSE(web.negative);
    EXPECT_DOUBLE_EQ(web.rect.bottom(), 144);
    // 100 / 150 × 180 = 120, standing on the zero line, so this block goes from 24 to 144.
    EXPECT_DOUBLE_EQ(web.rect.height(), 120);
    // With two days each has a slot 50 wide. The bar leaves 12 % free on either side and fills the
    // 76 % between.
    EXPECT_DOUBLE_EQ(web.rect.left(), 50 * 0.12);
    EXPECT_DOUBLE_EQ(web.rect.width(), 50 * 0.76);
    const reports::Block& till = chart.blocks[1];
    EXPECT_EQ(till.channel, 1);
    EXPECT_TRUE(till.negative);
    EXPECT_DOUBLE_EQ(till.rect.top(), 144);
    // 30 / 150 × 180 = 36, which from the zero line at 144 reaches exactly the bottom, 180.
    EXPECT_DOUBLE_EQ(till.rect.height(), 36);
    // The second day stacks web, then the till on top of it, then businesses.
    EXPECT_DOUBLE_EQ(chart.blocks[2].rect.bottom(), 144);
    // The three heights are 60, 60 and 24. Together they make 144, so the tallest stack ends
    // exactly at the top of the chart, 0.
    EXPECT_DOUBLE_EQ(chart.blocks[3].rect.bottom(), chart.blocks[2].rect.top());
    EXPECT_DOUBLE_EQ(chart.blocks[4].rect.bottom(), chart.blocks[3].rect.top());
    EXPECT_DOUBLE_EQ(chart.blocks[4].rect.top(), 0);
    EXPECT_DOUBLE_EQ(chart.blocks[2].rect.left(), 50 + 50 * 0.12);
    // The tooltip begins with the day's total and names the channels after it, including the one
    // at 0 that has no block.
    EXPECT_EQ(chart.tooltips[0], "2026-05-01: 70,00 € · Web 100,00 € · Caja -30,00 € · Empresas 0,00 €");

    // Two negative channels stack downward, one under the other.
    const Json returns = Json::array({{{"date", "2026-05-03"}, {"total", -30}, {"web", -10}, {"pos", -20}, {"b2b", 0}}});
    // With nothing positive the zero line moves to the very top. The blocks are 60 and 120 high,
    // 10 and 20 out of 30, and together fill the whole 180.
    const reports::DayChart down = reports::dayChart(returns, es, "eur");
    EXPECT_DOUBLE_EQ(down.zeroY, 0);
    ASSERT_EQ(down.blocks.size(), 2u);
    EXPECT_DOUBLE_EQ(down.blocks[1].rect.top(), down.blocks[0].rect.bottom());
    EXPECT_DOUBLE_EQ(down.blocks[1].rect.bottom(), 180);
}

TEST(ReportChart, TheZeroLineOnlyWithANegativePartAndEmptyDays) {
    const Json days = Json::array({{{"date", "2026-05-01"}, {"total", 10}, {"web", 10}, {"pos", 0}, {"b2b", 0}}});
    const reports::DayChart chart = reports::dayChart(days, es, "eur");
    EXPECT_FALSE(chart.zeroLine);
    // Without negative parts the base is the bottom of the chart, and a separate zero line would
    // add nothing.
    EXPECT_DOUBLE_EQ(chart.zeroY, 180);
    // Nothing sold at all: no block, no division by zero.
    const Json empty = Json::array({{{"date", "2026-05-01"}, {"total", 0}, {"web", 0}, {"pos", 0}, {"b2b", 0}}});
    const reports::DayChart flat = reports::dayChart(empty, es, "eur");
    EXPECT_TRUE(flat.blocks.empty());
    EXPECT_FALSE(flat.zeroLine);
    // An answer without days is valid too and gives a chart of 0 days.
    EXPECT_EQ(reports::dayChart(Json::array(), es, "eur").days, 0);
}

// The step is the number of days divided by 8 and rounded up, so there are at most 8 labels: 9
// days give 2, and 365 / 8 = 45.6 gives 46.
TEST(ReportChart, EveryKthDayIsLabelled) {
    EXPECT_EQ(reports::labelStep(1), 1);
    EXPECT_EQ(reports::labelStep(8), 1);
    EXPECT_EQ(reports::labelStep(9), 2);
    EXPECT_EQ(reports::labelStep(40), 5);
    EXPECT_EQ(reports::labelStep(365), 46);
    Json days = Json::array();
    QDate date(2026, 1, 1);
    // These days have no web or b2b key at all, so a channel that is absent must count as 0.
    for (int i = 0; i < 40; ++i, date = date.addDays(1))
        days.push_back({{"date", date.toString(Qt::ISODate).toStdString()}, {"total", 1}, {"pos", 1}});
    const reports::DayChart chart = reports::dayChart(days, es, "eur");
    ASSERT_EQ(chart.labels.size(), 40u);
    // There is one label per day, empty for the days skipped, so labels and days share their
    // index. With 40 days the step is 5, and indices 0, 5, 10 and so on carry text.
    for (int i = 0; i < 40; ++i) EXPECT_EQ(chart.labels[i].isEmpty(), i % 5 != 0) << i;
    EXPECT_EQ(chart.labels[5], QLocale(es).toString(QDate(2026, 1, 6), "d MMM"));
}

TEST(ReportTables, ChannelsMethodsAndProducts) {
    // A braced list of key and value pairs becomes an object, so real lists are written with
    // Json::array. The payments are deliberately out of order, and one product has no SKU and the
    // other no margin.
    Json report = {
        {"currency_code", "dzd"},
        {"summary", {{"web", {{"orders", 3}, {"returns", 0}, {"net_sales", 300}}},
                     {"pos", {{"orders", 5}, {"returns", 25.5}, {"net_sales", 400}}},
                     {"b2b", {{"orders", 1}, {"returns", 0}, {"net_sales", 900}}}}},
        {"payments", Json::array({{{"channel", "pos"}, {"method", "cash"}, {"net", 100}},
                                  {{"channel", "b2b"}, {"method", "transferencia"}, {"net", 900}},
                                  {{"channel", "web"}, {"method", "wallet"}, {"net", 300}}})},
        {"margin", {{"total", {{"margin", 10}, {"revenue", 100}, {"revenue_without_cost", 0}}}}},
        {"products", Json::array({{{"title", "Funda"}, {"sku", ""}, {"units", 3}, {"net_sales", 30},
                                   {"margin", -2}, {"margin_percent", -6.66}},
                                  {{"title", "Cable"}, {"sku", "CB-1"}, {"units", 1}, {"net_sales", 9},
                                   {"margin", nullptr}, {"margin_percent", nullptr}}})},
        {"products_count", 120}};
    // The rows come in a fixed order, web, pos, b2b, and not by sales: b2b sold the most and is
    // still last.
    const auto channels = reports::channelRows(report, es);
    ASSERT_EQ(channels.size(), 3u);
    EXPECT_EQ(channels[0][0].text, "Web");
    EXPECT_EQ(channels[0][2].text, "—");
    // The report gives returns as a positive amount and the table shows them as money going out,
    // with a minus. Returns of 0 become a dash.
    EXPECT_EQ(channels[1][2].text, "-25,50 DA");
    EXPECT_EQ(channels[2][3].text, "900,00 DA");
    EXPECT_TRUE(channels[2][3].bold);

    // The methods are sorted by net amount, largest first: the report lists 100, 900, 300 and the
    // rows read 900, 300, 100.
    const auto methods = reports::methodRows(report, es);
    ASSERT_EQ(methods.size(), 3u);
    EXPECT_EQ(methods[0][0].text, i18n::translate(es, "rep.m.transfer"));
    EXPECT_EQ(methods[1][0].text, i18n::translate(es, "rep.m.apple_google"));
    EXPECT_EQ(methods[2][0].text, i18n::translate(es, "rep.m.cash"));
    EXPECT_TRUE(methods[0][1].pill);

    ASSERT_TRUE(reports::hasMargin(report));
    const auto products = reports::productRows(report, es);
    ASSERT_EQ(products.size(), 2u);
    // An empty SKU shows a dash, so the cell isn't blank.
    EXPECT_EQ(products[0][1].text, "—");
    EXPECT_EQ(products[0][4].text, "-2,00 DA · -6,7 %");
    EXPECT_TRUE(products[0][4].negative);
    EXPECT_EQ(products[1][4].text, "—");
    // The report counts 120 products but carries only 2, so a note is needed, and its number is
    // the 2 that are listed. Once the count equals the rows, there is nothing more to announce and
    // the note is empty.
    EXPECT_EQ(reports::moreProductsNote(report, es), i18n::translate(es, "rep.more_panel", {{"n", "2"}}));
    report["products_count"] = 2;
    EXPECT_TRUE(reports::moreProductsNote(report, es).isEmpty());
    report["margin"] = nullptr;
    // Without margin data the margin column disappears and each row has 4 cells in place of 5.
    // Code that reads cell 4 must ask hasMargin first.
    EXPECT_EQ(reports::productRows(report, es)[0].size(), 4u);
}

}  // namespace
