#pragma once
// The reports view's rules that need no screen: the period's dates, the
// figures of the four cards, the day chart stacked by channel (its geometry
// in chart units, its tooltips and which days carry a label), the names of
// payment methods, and the rows of the channel, method and product tables.
// Every text is read in the language given.

#include <QDate>
#include <QLocale>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "base/json.h"
#include "backoffice/periods.h"

namespace reports {

// The period choices in the order they are offered; "30d" is the default.
const QStringList& periodChoices();
inline const QString kDefaultPeriod = QStringLiteral("30d");

using Period = backoffice::Period;
// The dates of `choice` counted from `today`; an unknown choice counts as "30d".
Period periodOf(const QString& choice, const QDate& today);

// Numbers and dates in the interface language; Arabic as written in Algeria,
// with Latin digits like the amounts beside them.
QLocale localeOf(const QString& lang);

// The report's currency, "eur" when absent.
std::string currencyOf(const Json& report);

// "—" for null (or no number), else the percent with at most one decimal in
// the language's number format, then " %".
QString percentText(const Json& percent, const QString& lang);

// The name of a payment `method` taken on `channel`.
QString methodName(const std::string& channel, const std::string& method, const QString& lang);

// The four cards: figure and note each ("—" and no note without a report).
struct Card {
    QString figure;
    QString note;
};
struct Figures {
    Card netSales, orders, average, margin;
};
Figures figures(const Json& report, const QString& lang);

// The channels, always in this order.
inline const char* const kChannels[] = {"web", "pos", "b2b"};

// The day chart, laid out in a drawing 100 units wide and 180 high that the
// widget stretches to its box.
inline constexpr double kChartWidth = 100;
inline constexpr double kChartHeight = 180;
struct Block {
    int day = 0;
    int channel = 0;  // index in kChannels
    bool negative = false;
    QRectF rect;      // in chart units, y downward from the top
};
struct DayChart {
    int days = 0;
    std::vector<Block> blocks;
    bool zeroLine = false;  // drawn only when some day has a negative part
    double zeroY = 0;
    std::vector<QString> tooltips;  // one per day
    std::vector<QString> labels;    // one per day; empty for a day not labelled
};
// Every k-th day is labelled, k = ceil(n / 8), starting with the first.
int labelStep(int days);
DayChart dayChart(const Json& days, const QString& lang, const std::string& currency);

// A table's cell as the view paints it.
struct Cell {
    QString text;
    bool bold = false;
    bool negative = false;   // in red
    bool amount = false;     // reads left to right
    int mark = -1;           // the channel's legend mark before the text
    bool pill = false;       // a grey pill
    bool operator==(const Cell&) const = default;
};
using Row = std::vector<Cell>;
// One row per channel: name, orders, returns (negated, "—" when 0), net sales.
std::vector<Row> channelRows(const Json& report, const QString& lang);
// The payments, largest net first: method, channel (pill), net.
std::vector<Row> methodRows(const Json& report, const QString& lang);
// The best sellers: name, code, units, net sales and, when the report has a
// margin, the product's margin.
std::vector<Row> productRows(const Json& report, const QString& lang);
// Whether the report has a margin (the product table's last column).
bool hasMargin(const Json& report);
// "rep.more_panel" when more products sold than are listed, else empty.
QString moreProductsNote(const Json& report, const QString& lang);

}  // namespace reports
