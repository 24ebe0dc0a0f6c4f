/*
 * Turns a period's name into its first and last day, both included, by calendar arithmetic on the
 * `today` passed in; the clock is not read.
 */
#include "backoffice/periods.h"

namespace backoffice {

namespace {

QString day(const QDate& date) {
    return date.toString(Qt::ISODate);
}

}  // namespace

Period periodOf(const QString& choice, const QDate& today, const QString& fallback) {
    const QDate monthStart(today.year(), today.month(), 1);
    if (choice == QLatin1String("today")) return {day(today), day(today)};
    // Both ends count, so six days back make seven: 10 March gives 4 to 10 March.
    if (choice == QLatin1String("7d")) return {day(today.addDays(-6)), day(today)};
    if (choice == QLatin1String("30d")) return {day(today.addDays(-29)), day(today)};
    if (choice == QLatin1String("week")) return {day(today.addDays(1 - today.dayOfWeek())), day(today)};
    if (choice == QLatin1String("month")) return {day(monthStart), day(today)};
    if (choice == QLatin1String("last_month")) return {day(monthStart.addMonths(-1)), day(monthStart.addDays(-1))};
    // Integer division finds the quarter's first month: May gives (5 - 1) / 3 * 3 + 1 = 4, April.
    if (choice == QLatin1String("quarter"))
        return {day(QDate(today.year(), (today.month() - 1) / 3 * 3 + 1, 1)), day(today)};
    if (choice == QLatin1String("year")) return {day(QDate(today.year(), 1, 1)), day(today)};
    if (choice == QLatin1String("last_year"))
        return {day(QDate(today.year() - 1, 1, 1)), day(QDate(today.year() - 1, 12, 31))};
    // An unknown fallback arrives here equal to itself and gives empty days, which ends the
    // recursion.
    return choice == fallback ? Period{} : periodOf(fallback, today, fallback);
}

}  // namespace backoffice
