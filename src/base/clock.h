#pragma once
// Time as the engine sees it: an injectable clock, so that tests can move time
// (PIN locks, record expiry, operator tokens) without waiting, and the ISO 8601
// texts in UTC that every stored record and the server use.

#include <QDateTime>
#include <QTimeZone>
#include <functional>
#include <optional>
#include <string>

using Clock = std::function<QDateTime()>;

// The computer's own time, in UTC.
inline Clock systemClock() {
    return [] { return QDateTime::currentDateTimeUtc(); };
}

// "2024-05-01T09:30:00.000Z": UTC with milliseconds.
inline std::string isoText(const QDateTime& moment) {
    return moment.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

// The moment written in an ISO 8601 text (with or without milliseconds, with
// "Z" or an offset), or nullopt when the text is not one.
inline std::optional<QDateTime> parseIsoTime(const std::string& text) {
    const QString qtext = QString::fromStdString(text);
    QDateTime moment = QDateTime::fromString(qtext, Qt::ISODateWithMs);
    if (!moment.isValid()) moment = QDateTime::fromString(qtext, Qt::ISODate);
    if (!moment.isValid()) return std::nullopt;
    return moment.toUTC();
}
