/*
 * Converts between epoch milliseconds, ISO 8601 UTC text and a store's local time with Qt's date
 * classes; the two functions that take a zone share one conversion helper.
 */
#include "clock.h"

#include <QDateTime>
#include <QTimeZone>

namespace demo {

namespace {
QDateTime inZone(const std::string& timeZone, std::int64_t ms) {
    const QTimeZone zone(QByteArray::fromStdString(timeZone));
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
    // A zone name Qt does not know falls back to UTC, so callers still get a date.
    return zone.isValid() ? utc.toTimeZone(zone) : utc;
}
}  // namespace

std::int64_t nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

std::string isoUtc(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))
        .toStdString();
}

std::int64_t parseIso(const std::string& text) {
    const QDateTime parsed = QDateTime::fromString(QString::fromStdString(text), Qt::ISODateWithMs);
    return parsed.isValid() ? parsed.toMSecsSinceEpoch() : -1;
}

std::string storeDay(const std::string& timeZone, std::int64_t ms) {
    // At 23:30 UTC on 31 January, Europe/Madrid already gives 1 February.
    return inZone(timeZone, ms).date().toString(Qt::ISODate).toStdString();
}

std::string localStamp(const std::string& timeZone, std::int64_t ms) {
    return inZone(timeZone, ms).toString(QStringLiteral("dd/MM/yyyy HH:mm")).toStdString();
}

}  // namespace demo
