#pragma once
// The named periods the back-office views offer, as the local calendar days
// they span, counted back from today.

#include <QDate>
#include <QString>

namespace backoffice {

struct Period {
    QString from;  // YYYY-MM-DD, local calendar days
    QString to;
};

// The days of `choice` up to `today`: "today", "7d", "30d", "week" (from
// Monday), "month", "last_month", "quarter", "year", "last_year". A name not
// among them counts as `fallback`, which must be one of them.
Period periodOf(const QString& choice, const QDate& today, const QString& fallback);

}  // namespace backoffice
