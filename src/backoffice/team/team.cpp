#include "backoffice/team/team.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "i18n/i18n.h"

namespace team {

QString durationText(double minutes) {
    const long long whole = std::isfinite(minutes) ? std::max(0LL, std::llround(minutes)) : 0;
    return QString::number(whole / 60) + QStringLiteral(" h ") + QStringLiteral("%1").arg(whole % 60, 2, 10, QLatin1Char('0')) +
           QStringLiteral(" min");
}

QString durationOrDash(double minutes) {
    return minutes == 0 ? QStringLiteral("—") : durationText(minutes);
}

Period period(const QString& name, const QDate& today) {
    if (name == QLatin1String("month")) return {QDate(today.year(), today.month(), 1).toString(Qt::ISODate), today.toString(Qt::ISODate)};
    if (name == QLatin1String("last_month")) {
        const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
        return {first.toString(Qt::ISODate), first.addDays(first.daysInMonth() - 1).toString(Qt::ISODate)};
    }
    return {today.addDays(1 - today.dayOfWeek()).toString(Qt::ISODate), today.toString(Qt::ISODate)};
}

Today today(const Json& people) {
    Today out;
    if (!people.is_array()) return out;
    for (const Json& person : people) {
        if (!person.is_object()) continue;
        ++out.people;
        if (person.value("state", Json("out")) != Json("out")) ++out.working;
        const Json minutes = person.value("worked_minutes", Json(0));
        if (minutes.is_number()) out.minutes += minutes.get<double>();
    }
    return out;
}

std::optional<ClockRefusal> clockRefusal(const std::exception_ptr& error, bool hasPin, const QString& lang) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiError& e) {
        const std::string code = e.code().value_or("");
        if (code == "ALREADY_IN" || code == "NOT_IN" || code == "ON_BREAK" || code == "NOT_ON_BREAK")
            return ClockRefusal{i18n::translate(lang, QStringLiteral("team.err.") + QString::fromStdString(code)), true};
        if (code == "PIN_WRONG") {
            if (!hasPin) return ClockRefusal{i18n::translate(lang, QStringLiteral("team.err.PIN_NONE")), false};
            const Json remaining = e.body().is_object() ? e.body().value("remaining", Json()) : Json();
            const QString n = remaining.is_number() ? QString::number(remaining.get<double>()) : QStringLiteral("—");
            return ClockRefusal{i18n::translate(lang, QStringLiteral("team.err.PIN_WRONG"), {{"n", n}}), false};
        }
        if (code == "PIN_LOCKED") return ClockRefusal{i18n::translate(lang, QStringLiteral("team.err.PIN_LOCKED")), false};
        if (e.status() == 403) return ClockRefusal{i18n::translate(lang, QStringLiteral("team.err.NOT_ALLOWED")), false};
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<AbsenceRefusal> absenceRefusal(const std::exception_ptr& error, bool decision) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiError& e) {
        QString message = QString::fromStdString(e.message()).trimmed();
        if (message.endsWith(QLatin1Char('.'))) message.chop(1);
        static const std::pair<const char*, const char*> kMessages[] = {
            {"Ya hay una ausencia en esas fechas", "team.err.absence_overlap"},
            {"Las fechas no son válidas", "team.err.absence_dates"},
            {"La fecha de fin es anterior a la de inicio", "team.err.absence_order"},
            {"Una ausencia no puede durar más de un año", "team.err.absence_long"},
            {"La ausencia ya no se puede cambiar así: vuelve a cargarla", "team.err.absence_stale"},
        };
        QString key;
        for (const auto& [text, found] : kMessages) {
            if (message == QString::fromUtf8(text)) key = QString::fromLatin1(found);
        }
        if (key.isEmpty() && e.status() == 404) key = QStringLiteral("team.err.absence_gone");
        if (key.isEmpty() && (e.status() == 401 || e.status() == 403)) key = QStringLiteral("team.err.absence_forbidden");
        if (key.isEmpty()) return std::nullopt;
        const bool reload = decision && (key == QLatin1String("team.err.absence_stale") || key == QLatin1String("team.err.absence_gone"));
        return AbsenceRefusal{key, reload};
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace team
