#pragma once
// The locale the back-office views write numbers and dates in: the interface
// language's, and Arabic as written in Algeria, with Latin digits like the
// amounts beside them.

#include <QLocale>
#include <QString>

namespace backoffice {

inline QLocale localeOf(const QString& lang) {
    if (lang == QLatin1String("ar")) return QLocale(QLocale::Arabic, QLocale::Algeria);
    return QLocale(lang);
}

}  // namespace backoffice
