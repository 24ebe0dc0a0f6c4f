/*
 * Converts between milliseconds since the Unix epoch, in UTC, and the text forms of dates and
 * times. isoUtc() writes stamps and parseIso() reads them back; storeDay() and localStamp() first
 * move the instant into a store's time zone through inZone(). dayAdd() works on calendar days
 * alone, without any zone.
 */
#include "clock.h"

#include <QDateTime>
#include <QTimeZone>
#include <chrono>
#include <cstdio>

namespace demo {

namespace {
// An unknown zone name falls back to UTC instead of failing.
QDateTime inZone(const std::string& timeZone, std::int64_t ms) {
    const QTimeZone zone(QByteArray::fromStdString(timeZone));
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
    return zone.isValid() ? utc.toTimeZone(zone) : utc;
}
}  // namespace

std::int64_t nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

std::string isoUtc(std::int64_t ms) {
    // Every stored event and sale takes a stamp, so the usual years are
    // written by hand (days to a civil date in the proleptic Gregorian
    // calendar) rather than through a QDateTime and a format string.
    constexpr std::int64_t kMsPerDay = 86400000;
    std::int64_t days = ms / kMsPerDay;
    std::int64_t rest = ms % kMsPerDay;
    // Division truncates toward zero, so times before 1970 need a step back: -1 ms becomes day -1
    // with 86,399,999 ms left, the last millisecond of 1969.
    if (rest < 0) {
        rest += kMsPerDay;
        --days;
    }
    // Counts days from 1 March of year 0, which puts the leap day at the end of a year. For ms =
    // 0: era 4, year 369 of the era, day 306, month index 10, hence January, and 369 + 1600 + 1 =
    // 1970.
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 1 || year > 9999) {
        return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
            .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))
            .toStdString();
    }
    char out[32];
    std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", static_cast<int>(year), static_cast<int>(month),
                  static_cast<int>(day), static_cast<int>(rest / 3600000), static_cast<int>(rest / 60000 % 60),
                  static_cast<int>(rest / 1000 % 60), static_cast<int>(rest % 1000));
    return out;
}

// Gives -1 for text Qt cannot read.
std::int64_t parseIso(const std::string& text) {
    const QDateTime parsed = QDateTime::fromString(QString::fromStdString(text), Qt::ISODateWithMs);
    return parsed.isValid() ? parsed.toMSecsSinceEpoch() : -1;
}

// The day depends on the zone: 23:30 UTC is already the next day in Madrid.
std::string storeDay(const std::string& timeZone, std::int64_t ms) {
    return inZone(timeZone, ms).date().toString(Qt::ISODate).toStdString();
}

std::string localStamp(const std::string& timeZone, std::int64_t ms) {
    return inZone(timeZone, ms).toString(QStringLiteral("dd/MM/yyyy HH:mm")).toStdString();
}

// Text that is not three numbers comes back unchanged. Going through sys_days handles month ends
// and leap years: 2024-02-28 plus 2 is 2024-03-01.
std::string dayAdd(const std::string& day, int days) {
    int y = 0;
    unsigned m = 0, d = 0;
    if (std::sscanf(day.c_str(), "%d-%u-%u", &y, &m, &d) != 3) return day;
    using namespace std::chrono;
    const year_month_day moved{sys_days{year{y} / month{m} / std::chrono::day{d}} + std::chrono::days{days}};
    char out[16];
    std::snprintf(out, sizeof out, "%04d-%02u-%02u", static_cast<int>(moved.year()), static_cast<unsigned>(moved.month()),
                  static_cast<unsigned>(moved.day()));
    return out;
}

}  // namespace demo
