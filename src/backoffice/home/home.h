#pragma once
// The home view's rules that need no screen: the greeting by the hour, the
// day's or the shift's figures, the seven-day chart's bars, the summary
// line, the to-do list and the rows of the latest sales. Every text is read
// in the language given, so the same rules serve every interface language.

#include <QDate>
#include <QRectF>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace home {

// "home.good_night" before 6, "home.good_morning" before 13,
// "home.good_afternoon" before 21, "home.good_night" after.
QString greetingKey(int hour);

// The report's range: the local day six days before `today`, and `today`.
struct ReportRange {
    QString from;
    QString to;
};
ReportRange reportRange(const QDate& today);

// The figures of the day (from the report's day equal to today) or, without
// that day, of the shift (the session summary's `sales_total` and
// `sales_count`, 0 when absent).
struct Figures {
    double total = 0;
    long long count = 0;
    double average = 0;  // total / count, 0 without a count
};
// `days` is the report's `days` (null without a report); `summary` the
// session's `summary` (null without one).
Figures figures(const Json& days, const QString& today, const Json& summary);

// One bar of the chart: its height in percent of the chart (at least 3, the
// best day 100), today's marked, the weekday's short name in the interface
// language (of that date at noon) and the tooltip "date: amount". The chart
// is drawn in a box of 100 × 100 units: each day's slot 100 / n wide, its
// bar 20 % into the slot and 60 % of it wide, standing on the bottom.
inline constexpr double kChartWidth = 100;
inline constexpr double kChartHeight = 100;
struct Bar {
    QString date;
    double total = 0;
    double heightPercent = 0;
    QRectF rect;  // in chart units, y downward from the top
    bool today = false;
    QString weekday;
    QString tooltip;
};
inline constexpr double kLowestBarPercent = 3;
std::vector<Bar> bars(const Json& days, const QString& today, const QString& lang,
                      const std::string& currency);

// What the person at the till may see and what is waiting, for the summary
// line and the to-do list.
struct Waiting {
    bool mayPrepare = false;
    bool mayMessages = false;
    long long attentionOrders = 0;
    long long unreadConversations = 0;
    long long unsent = 0;
    bool online = false;
    bool sessionOpen = false;
};
// "home.today_you_have" with the waiting items joined by " · ", or "home.all_done".
QString summaryLine(const Waiting& waiting, const QString& lang);

// A line of the to-do list: a text, a pill, and the view it opens (empty: a
// plain line).
struct Todo {
    QString text;
    QString pill;
    std::string tone;  // "warning", "error", "grey", "info" or "" (no pill)
    QString view;
    bool muted = false;
};
// `attention` is the watcher's orders that need attention, in order.
std::vector<Todo> todoList(const Waiting& waiting, const std::vector<Json>& attention,
                           const QString& lang);

// One row of the latest sales.
struct SaleRow {
    QString ticket;
    QString time;
    QString payment;
    QString amount;
    QString status;
    std::string tone;  // "ok", "warning" or "error"
};
SaleRow saleRow(const Json& sale, const QString& lang, const std::string& currency);

}  // namespace home
