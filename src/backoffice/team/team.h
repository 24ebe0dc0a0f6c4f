#pragma once
// The team view's rules that need no screen: the duration text, the periods
// of the hours tab, the people clocked in and the hours of the day, and the
// texts of the server's refusals of a clock action or of an absence.

#include <QDate>
#include <QString>
#include <exception>
#include <optional>

#include "base/json.h"

namespace team {

// Minutes rounded to a whole number (at least 0) as "7 h 05 min".
QString durationText(double minutes);
// The duration text, or "—" for no time at all.
QString durationOrDash(double minutes);

// "week": this week's Monday to today; "month": the 1st to today;
// "last_month": the whole previous month. Dates YYYY-MM-DD.
struct Period {
    QString from;
    QString to;
};
Period period(const QString& name, const QDate& today);

// Of the clock status's people: those not "out", and the sum of their minutes today.
struct Today {
    long long working = 0;
    long long people = 0;
    double minutes = 0;
};
Today today(const Json& people);

// What a refused clock action shows: its text, and whether the form closes
// and the list is read again (the person's state changed elsewhere).
// `hasPin` is whether the person in the form has a PIN. Failures that are
// not the server's refusals give nullopt: the general error display.
struct ClockRefusal {
    QString text;
    bool reload = false;
};
std::optional<ClockRefusal> clockRefusal(const std::exception_ptr& error, bool hasPin, const QString& lang);

// What a refused absence request or decision shows: the key of its text,
// and whether the absences are read again (for a decision). nullopt: the
// general error display.
struct AbsenceRefusal {
    QString key;
    bool reload = false;
};
std::optional<AbsenceRefusal> absenceRefusal(const std::exception_ptr& error, bool decision);

}  // namespace team
