/*
 * Turns a report's JSON into what the reports view shows: the headline figures, the geometry of a
 * stacked day chart, and table rows for channels, payment methods and products. The functions keep
 * no state between calls and can be called in any order. They read through text, member and
 * numberOf, so that absent parts end in defaults, dashes or empty lists. Money is written by one
 * helper in the report's currency, while signs, zeros and sorting are mostly judged in cents
 * through selling::toCents.
 */
#include "backoffice/reports/reports.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <set>

#include "backoffice/fields.h"
#include "i18n/i18n.h"
#include "selling/money.h"

namespace reports {

namespace {

using backoffice::numberOf;

// A missing member or one that is not a string gives an empty string, so callers need no type
// checks of their own.
std::string text(const Json& value, const char* member) {
    if (!value.is_object()) return {};
    const auto found = value.find(member);
    return found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Returns a shared null when the name is missing, which lets lookups be chained, as in
// member(member(report, "summary"), "total"). Otherwise the reference points into `value`, which
// must outlive it; do not pass a temporary.
const Json& member(const Json& value, const char* name) {
    static const Json kNull;
    if (!value.is_object()) return kNull;
    const auto found = value.find(name);
    return found != value.end() ? *found : kNull;
}

// Rounds to the nearest whole number, halves away from zero, and groups digits as the language
// does.
QString count(double value, const QString& lang) {
    return localeOf(lang).toString(static_cast<qlonglong>(std::llround(value)));
}

QString money(double amount, const std::string& currency) {
    return selling::formatMoney(amount, currency);
}

// The margin total, or null when the report has none or its costs are missing.
const Json& marginTotal(const Json& report) {
    return member(member(report, "margin"), "total");
}

// True when `revenue` is 0 in cents while `revenue_without_cost` is above 0, for example 0 and
// 12.50. With 5.00 and 12.50 it is false, and the margin is shown.
bool costsMissing(const Json& total) {
    return total.is_object() && selling::toCents(numberOf(total, "revenue")) == 0 &&
           selling::toCents(numberOf(total, "revenue_without_cost")) > 0;
}

}  // namespace

QLocale localeOf(const QString& lang) {
    return i18n::localeOf(lang);
}

const QStringList& periodChoices() {
    static const QStringList kChoices = {"today", "7d", "30d", "month", "last_month", "quarter", "year"};
    return kChoices;
}

Period periodOf(const QString& choice, const QDate& today) {
    return backoffice::periodOf(choice, today, QStringLiteral("30d"));
}

// The fallback keeps the money helper from being given an empty code.
std::string currencyOf(const Json& report) {
    const std::string code = text(report, "currency_code");
    return code.empty() ? std::string("eur") : code;
}

QString percentText(const Json& percent, const QString& lang) {
    if (!percent.is_number()) return QStringLiteral("—");
    // Rounded to tenths first, so the test for a whole number sees the value that will be shown:
    // 12.04 becomes 120 tenths and reads "12 %", 12.34 becomes 123 and reads "12" and "3" with the
    // language's decimal mark.
    const double tenths = std::round(percent.get<double>() * 10);
    const QLocale locale = localeOf(lang);
    const QString digits = std::fmod(tenths, 10) == 0 ? locale.toString(static_cast<qlonglong>(tenths / 10))
                                                      : locale.toString(tenths / 10, 'f', 1);
    return digits + QStringLiteral(" %");
}

QString methodName(const std::string& channel, const std::string& method, const QString& lang) {
    // Comes before the general lookup because "wallet" has its own name on the web channel; on
    // other channels it takes the "rep.m.wallet" text.
    if (channel == "web" && method == "wallet") return i18n::translate(lang, "rep.m.apple_google");
    // Codes translated through a "rep.m." key. A code added here needs its message too; one left
    // out is shown as it came with underscores turned to spaces, so "gift_card" would read "gift
    // card".
    static const std::set<std::string> kKnown = {
        "cash",   "card",   "transfer", "cheque", "stripe",  "wallet",      "bizum",      "paypal",
        "sepa",   "klarna", "cod",      "pago_30", "voucher", "credit",     "other",      "redsys",
        "revolut_pay", "amazon_pay", "cib_edahabia", "visa_mastercard", "manual", "unpaid"};
    // Folded into "transfer" before the lookup, so both spellings share one name.
    const std::string name = method == "transferencia" ? std::string("transfer") : method;
    if (kKnown.count(name)) return i18n::translate(lang, "rep.m." + QString::fromStdString(name));
    return QString::fromStdString(name).replace(QLatin1Char('_'), QLatin1Char(' '));
}

// Fills in four figures with a note under each, from the summary's total and the margin's total.
Figures figures(const Json& report, const QString& lang) {
    Figures out;
    const QString dash = QStringLiteral("—");
    // Dashes go in first, so a report that is no object returns at once with four dashes and no
    // notes.
    out.netSales.figure = out.orders.figure = out.average.figure = out.margin.figure = dash;
    if (!report.is_object()) return out;
    const std::string currency = currencyOf(report);
    const Json& total = member(member(report, "summary"), "total");
    const auto t = [&lang](const char* key, const QVariantMap& params = {}) {
        return i18n::translate(lang, QString::fromLatin1(key), params);
    };
    out.netSales.figure = money(numberOf(total, "net_sales"), currency);
    out.netSales.note = t("rep.excl_tax", {{"amount", money(numberOf(total, "net_sales_excl_tax"), currency)}});
    out.orders.figure = count(numberOf(total, "orders"), lang);
    out.orders.note = t("rep.units", {{"n", count(numberOf(total, "units"), lang)}});
    out.average.figure = money(numberOf(total, "average_order"), currency);
    const double returns = numberOf(total, "returns_count");
    out.average.note = returns > 0 ? t("rep.returns", {{"n", count(returns, lang)},
                                                       {"amount", money(numberOf(total, "returns"), currency)}})
                                   : t("rep.no_returns");
    const Json& margin = marginTotal(report);
    // Three outcomes: missing costs keep the dash and explain it, a margin total replaces the
    // dash, and a report without one keeps the dash with no note.
    if (costsMissing(margin)) {
        out.margin.note = t("rep.margin_no_costs");
    } else if (margin.is_object()) {
        out.margin.figure = money(numberOf(margin, "margin"), currency);
        out.margin.note = t("rep.margin_note", {{"pct", percentText(member(margin, "margin_percent"), lang)}});
    }
    return out;
}

// Divides by eight rounding up, so a chart gets at most eight labels: 30 days give (30 + 7) / 8 =
// 4, labelling days 0, 4 and so on to 28. Zero or fewer days count as one, so the step can safely
// divide.
int labelStep(int days) {
    return std::max(1, (std::max(1, days) + 7) / 8);
}

// Works in two passes: the first finds the tallest stack on either side of zero, which fixes the
// scale, and the second places the blocks. Tooltips and labels get one entry per day, so they
// share the index of `days`.
DayChart dayChart(const Json& days, const QString& lang, const std::string& currency) {
    DayChart chart;
    if (!days.is_array()) return chart;
    chart.days = static_cast<int>(days.size());
    // Heights are added in cents, so that a day whose channels cancel out is exactly zero.
    std::int64_t up = 0, down = 0;
    for (const Json& d : days) {
        // Gains and losses are summed apart, since they stack in opposite directions and must not
        // cancel each other out.
        std::int64_t positive = 0, negative = 0;
        for (const char* channel : kChannels) {
            const std::int64_t cents = selling::toCents(numberOf(d, channel));
            (cents > 0 ? positive : negative) += std::llabs(cents);
        }
        up = std::max(up, positive);
        down = std::max(down, negative);
    }
    // With no amounts at all the range is 1, which avoids dividing by zero.
    const double range = up + down == 0 ? 1 : static_cast<double>(up + down);
    // The zero level splits the height in proportion: with 300 cents up and 100 down, it lies at
    // three quarters of kChartHeight from the top, and a block of 200 cents takes half the height.
    chart.zeroY = static_cast<double>(up) / range * kChartHeight;
    chart.zeroLine = down > 0;
    const double slot = kChartWidth / std::max(1, chart.days);
    const int step = labelStep(chart.days);
    const QLocale locale = localeOf(lang);
    for (int i = 0; i < chart.days; ++i) {
        const Json& d = days[static_cast<std::size_t>(i)];
        // Two running edges that both start at zero: y grows downwards, so gains move `above`
        // towards 0 and losses move `below` the other way.
        double above = chart.zeroY, below = chart.zeroY;
        QString tooltip = QString::fromStdString(text(d, "date")) + QStringLiteral(": ") +
                          money(numberOf(d, "total"), currency);
        for (int c = 0; c < 3; ++c) {
            const double amount = numberOf(d, kChannels[c]);
            // Added before the zero test, so the tooltip names a channel even when it has no
            // block.
            tooltip += QStringLiteral(" · ") +
                       i18n::translate(lang, QStringLiteral("rep.ch.") + QLatin1String(kChannels[c])) +
                       QLatin1Char(' ') + money(amount, currency);
            const std::int64_t cents = selling::toCents(amount);
            if (cents == 0) continue;
            const double height = static_cast<double>(std::llabs(cents)) / range * kChartHeight;
            Block block{i, c, cents < 0, {}};
            if (cents > 0) {
                above -= height;
                // The block fills the middle 76% of the day's slot, leaving 12% free on either
                // side.
                block.rect = QRectF(i * slot + slot * 0.12, above, slot * 0.76, height);
            } else {
                block.rect = QRectF(i * slot + slot * 0.12, below, slot * 0.76, height);
                below += height;
            }
            chart.blocks.push_back(block);
        }
        chart.tooltips.push_back(tooltip);
        const QDate date = QDate::fromString(QString::fromStdString(text(d, "date")), Qt::ISODate);
        // Skipped days and unreadable dates still add an empty label, which keeps the labels in
        // step with the days.
        chart.labels.push_back(i % step == 0 && date.isValid() ? locale.toString(date, QStringLiteral("d MMM"))
                                                               : QString());
    }
    return chart;
}

// One row per channel in the order of kChannels, even for a channel the summary lacks; only a
// report that is no object gives no rows.
std::vector<Row> channelRows(const Json& report, const QString& lang) {
    std::vector<Row> rows;
    if (!report.is_object()) return rows;
    const std::string currency = currencyOf(report);
    const Json& summary = member(report, "summary");
    for (int c = 0; c < 3; ++c) {
        const Json& channel = member(summary, kChannels[c]);
        const double returns = numberOf(channel, "returns");
        Row row(4);
        row[0] = {i18n::translate(lang, QStringLiteral("rep.ch.") + QLatin1String(kChannels[c]))};
        // The mark is the channel's index, the same number dayChart puts in its blocks. Flags are
        // set after the braces, which replace the whole cell.
        row[0].mark = c;
        row[1] = {count(numberOf(channel, "orders"), lang)};
        row[1].amount = true;
        // Returns are shown with their sign turned, so 12.50 appears as -12.50; the test in cents
        // keeps a zero from being written as a negative amount.
        row[2] = {selling::toCents(returns) == 0 ? QStringLiteral("—") : money(-returns, currency)};
        row[2].amount = true;
        row[3] = {money(numberOf(channel, "net_sales"), currency), true};
        row[3].amount = true;
        rows.push_back(row);
    }
    return rows;
}

std::vector<Row> methodRows(const Json& report, const QString& lang) {
    std::vector<Row> rows;
    const Json& payments = member(report, "payments");
    if (!payments.is_array()) return rows;
    const std::string currency = currencyOf(report);
    // Pointers into `report` let the payments be sorted without copying them or changing the
    // report.
    std::vector<const Json*> sorted;
    for (const Json& p : payments) sorted.push_back(&p);
    // Largest net first. The sort is stable and compares cents, so payments of equal net keep the
    // report's order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Json* a, const Json* b) {
        return selling::toCents(numberOf(*a, "net")) > selling::toCents(numberOf(*b, "net"));
    });
    for (const Json* p : sorted) {
        const std::string channel = text(*p, "channel");
        Row row(3);
        row[0] = {methodName(channel, text(*p, "method"), lang)};
        row[1] = {i18n::translate(lang, QStringLiteral("rep.ch.") + QString::fromStdString(channel))};
        row[1].pill = true;
        row[2] = {money(numberOf(*p, "net"), currency)};
        row[2].amount = true;
        row[2].negative = numberOf(*p, "net") < 0;
        rows.push_back(row);
    }
    return rows;
}

// Also decides in productRows whether there is a fifth column, for all rows alike, so the table
// keeps an even width.
bool hasMargin(const Json& report) {
    return member(report, "margin").is_object();
}

// Rows keep the report's order and have four cells, or five when the report has a margin object.
std::vector<Row> productRows(const Json& report, const QString& lang) {
    std::vector<Row> rows;
    const Json& products = member(report, "products");
    if (!products.is_array()) return rows;
    const std::string currency = currencyOf(report);
    const bool margins = hasMargin(report);
    for (const Json& p : products) {
        Row row(margins ? 5 : 4);
        row[0] = {QString::fromStdString(text(p, "title")), true};
        const std::string sku = text(p, "sku");
        row[1] = {sku.empty() ? QStringLiteral("—") : QString::fromStdString(sku)};
        row[2] = {count(numberOf(p, "units"), lang)};
        row[2].amount = true;
        row[3] = {money(numberOf(p, "net_sales"), currency)};
        row[3].amount = true;
        if (margins) {
            const Json& margin = member(p, "margin");
            // A product without a numeric margin gets a dash, which sets it apart from a margin of
            // 0.
            if (!margin.is_number()) {
                row[4] = {QStringLiteral("—")};
            } else {
                row[4] = {money(margin.get<double>(), currency) + QStringLiteral(" · ") +
                          percentText(member(p, "margin_percent"), lang)};
                row[4].negative = margin.get<double>() < 0;
            }
            row[4].amount = true;
        }
        rows.push_back(row);
    }
    return rows;
}

// Empty when the list already holds all products. With a `products_count` of 120 and 50 listed,
// the note is given 50, the number listed rather than the number left out.
QString moreProductsNote(const Json& report, const QString& lang) {
    const Json& products = member(report, "products");
    const double listed = products.is_array() ? static_cast<double>(products.size()) : 0;
    if (numberOf(report, "products_count") <= listed) return {};
    return i18n::translate(lang, "rep.more_panel", {{"n", count(listed, lang)}});
}

}  // namespace reports
