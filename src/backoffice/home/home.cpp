/*
 * Prepares what the home view shows: greeting, day's figures, sales chart, summary line, to-do
 * list and rows of recent sales. Each function takes server data or a Waiting state and returns
 * finished values, holding no state between calls. Figures and bars read the same list of days and
 * match the current one by its date text, so `today` must be written in the same form as the
 * records' dates. Missing or mistyped members fall back to zero, empty text or a dash.
 */
#include "backoffice/home/home.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>

#include "backoffice/fields.h"
#include "backoffice/orders/orders.h"
#include "i18n/i18n.h"
#include "selling/money.h"

namespace home {

namespace {

using backoffice::numberOf;
using backoffice::textOf;

// The pointer leads into `days`, so it is valid only while that list lives unchanged. It is null
// when no day matches or the list isn't an array.
const Json* dayOf(const Json& days, const QString& date) {
    if (!days.is_array()) return nullptr;
    for (const Json& day : days) {
        if (textOf(day, "date") == date) return &day;
    }
    return nullptr;
}

QString n(long long value) {
    return QString::number(value);
}

}  // namespace

// Hours 6 to 12 are morning and 13 to 20 afternoon; 21 to 23 and 0 to 5 both give the night
// greeting.
QString greetingKey(int hour) {
    if (hour < 6) return QStringLiteral("home.good_night");
    if (hour < 13) return QStringLiteral("home.good_morning");
    if (hour < 21) return QStringLiteral("home.good_afternoon");
    return QStringLiteral("home.good_night");
}

ReportRange reportRange(const QDate& today) {
    // Both ends count, so six days back makes seven days: on the 10th, the range runs from the 4th
    // to the 10th.
    return {today.addDays(-6).toString(Qt::ISODate), today.toString(Qt::ISODate)};
}

Figures figures(const Json& days, const QString& today, const Json& summary) {
    Figures out;
    if (const Json* day = dayOf(days, today)) {
        out.total = numberOf(*day, "total");
        out.count = static_cast<long long>(numberOf(*day, "orders"));
    } else {
        // The summary stands in only when today has no entry in the list; an entry with zero sales
        // is still used.
        out.total = numberOf(summary, "sales_total");
        out.count = static_cast<long long>(numberOf(summary, "sales_count"));
    }
    // Sales of 120 over 4 orders average 30; without orders the average is 0 rather than a
    // division by zero.
    out.average = out.count > 0 ? out.total / static_cast<double>(out.count) : 0;
    return out;
}

std::vector<Bar> bars(const Json& days, const QString& today, const QString& lang,
                      const std::string& currency) {
    std::vector<Bar> out;
    if (!days.is_array()) return out;
    // Starting at 1 keeps the division below valid when every total is 0. It also means that a
    // best day of 0.50 fills half the height, not all of it.
    double scale = 1;
    for (const Json& day : days) scale = std::max(scale, numberOf(day, "total"));
    const QLocale locale(lang);
    const double slot = days.empty() ? 0 : kChartWidth / static_cast<double>(days.size());
    for (const Json& day : days) {
        Bar bar;
        bar.date = textOf(day, "date");
        bar.total = numberOf(day, "total");
        // With a best day of 200, a day of 50 gets 25 percent, unless kLowestBarPercent is higher.
        // That minimum gives days without sales a bar as well.
        bar.heightPercent = std::max(kLowestBarPercent, bar.total / scale * 100.0);
        const double height = bar.heightPercent / 100.0 * kChartHeight;
        // out.size() is this bar's position, because the bar is added only at the end of the loop.
        // Each bar fills the middle 60 percent of its slot with 20 percent free on both sides, and
        // its top is measured down from the chart's upper edge.
        bar.rect = QRectF(slot * static_cast<double>(out.size()) + slot * 0.2, kChartHeight - height, slot * 0.6, height);
        bar.today = bar.date == today;
        const QDate date = QDate::fromString(bar.date, Qt::ISODate);
        // The weekday of that date at noon, so no time zone moves it to another day.
        bar.weekday = date.isValid()
                          ? locale.dayName(QDateTime(date, QTime(12, 0)).date().dayOfWeek(),
                                           QLocale::ShortFormat)
                          : QString();
        bar.tooltip = bar.date + QStringLiteral(": ") + selling::formatMoney(bar.total, currency);
        out.push_back(bar);
    }
    return out;
}

// Orders and messages are mentioned only to users with the matching permission, while unsent sales
// are shown to everyone.
QString summaryLine(const Waiting& w, const QString& lang) {
    QStringList items;
    if (w.mayPrepare && w.attentionOrders > 0)
        items << i18n::translate(lang, "home.sum_orders", {{"n", n(w.attentionOrders)}});
    if (w.mayMessages && w.unreadConversations > 0)
        items << i18n::translate(lang, "home.sum_messages", {{"n", n(w.unreadConversations)}});
    if (w.unsent > 0) items << i18n::translate(lang, "home.sum_unsent", {{"n", n(w.unsent)}});
    if (items.isEmpty()) return i18n::translate(lang, "home.all_done");
    return i18n::translate(lang, "home.today_you_have", {{"list", items.join(QStringLiteral(" · "))}});
}

std::vector<Todo> todoList(const Waiting& w, const std::vector<Json>& attention, const QString& lang) {
    std::vector<Todo> out;
    const auto t = [&lang](const char* key, const QVariantMap& params = {}) {
        return i18n::translate(lang, QString::fromLatin1(key), params);
    };
    // Records whether any task was added, which decides on the closing "nothing to do" row.
    bool waiting = false;
    if (w.mayPrepare) {
        // At most four orders get a row, the first ones in the given order, while summaryLine
        // reports the full attentionOrders count.
        for (std::size_t i = 0; i < attention.size() && i < 4; ++i) {
            // An order with lines left to prepare asks for that; otherwise the row says to call
            // the carrier.
            const bool prepare = orders::hasLinesToPrepare(attention[i]);
            const QVariantMap id{{"n", textOf(attention[i], "display_id")}};
            out.push_back({t(prepare ? "home.prepare_order" : "home.call_carrier", id),
                           t(prepare ? "home.pill_prepare" : "home.pill_ready"), "warning",
                           QStringLiteral("pedidos")});
            waiting = true;
        }
    }
    if (w.mayMessages && w.unreadConversations > 0) {
        out.push_back({t("home.answer_messages", {{"n", n(w.unreadConversations)}}),
                       t("home.pill_waiting"), "error", QStringLiteral("mensajes")});
        waiting = true;
    }
    if (w.unsent > 0) {
        out.push_back({t("home.unsent_sales", {{"n", n(w.unsent)}}),
                       w.online ? t("home.pill_sending") : t("offline"), "grey", QString()});
        waiting = true;
    }
    // A closed register always adds its row, even after other tasks. The "nothing to do" row
    // therefore needs both an open session and no task above.
    if (!w.sessionOpen) {
        out.push_back({t("home.open_register"), t("home.pill_register"), "info", QStringLiteral("vender")});
    } else if (!waiting) {
        out.push_back({t("home.nothing_to_do"), QString(), "", QString(), true});
    }
    return out;
}

SaleRow saleRow(const Json& sale, const QString& lang, const std::string& currency) {
    SaleRow row;
    const QString invoice = sale.is_object() ? textOf(sale.value("invoice", Json()), "number") : QString();
    row.ticket = invoice.isEmpty() ? QStringLiteral("—") : invoice;
    QString at = textOf(sale, "sold_at");
    // A sale without sold_at takes its creation time; if neither parses, the time stays empty.
    if (at.isEmpty()) at = textOf(sale, "created_at");
    const QDateTime when = QDateTime::fromString(at, Qt::ISODateWithMs);
    row.time = when.isValid() ? i18n::localeOf(lang).toString(when.toLocalTime().time(), QStringLiteral("HH:mm"))
                              : QString();
    const Json payments = sale.is_object() ? sale.value("payments", Json::array()) : Json::array();
    // "other" stays in place when there are no payments or the first one names no method.
    QString method = QStringLiteral("other");
    if (payments.is_array() && !payments.empty()) {
        const QString first = textOf(payments[0], "method");
        if (!first.isEmpty()) method = first;
    }
    // Two or more payments read as mixed, even when they used the same method.
    row.payment = payments.is_array() && payments.size() > 1
                      ? i18n::translate(lang, "home.pay.mixed")
                      : i18n::translate(lang, QStringLiteral("home.pay.") + method);
    row.amount = selling::formatMoney(numberOf(sale, "total"), currency);
    const QString status = textOf(sale, "status");
    row.status = i18n::translate(lang, QStringLiteral("home.sale.") + status);
    // Every status besides these two, including a missing one, takes the error tone.
    row.tone = status == QLatin1String("completed") ? "ok" : status == QLatin1String("pending") ? "warning" : "error";
    return row;
}

}  // namespace home
