#pragma once
// Message lookup: every text the till shows comes from one table per language
// (es, fr, ar, en), keyed by dotted names, with {name} placeholders. The tables
// are JSON files compiled into the program (":/i18n/<code>.json").
//
// Lookups read tables that are loaded once and never change afterwards, so
// translate() may be called from any thread; the current language belongs to
// the user interface thread.

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariantMap>

namespace i18n {

// The text of `key` in `lang` (Spanish when that table has none, the key itself
// when Spanish has none either), with every {name} replaced in one pass by the
// parameter of that name, or by nothing when it is not given. A language code
// outside the four known ones reads the Spanish table.
QString translate(const QString& lang, const QString& key, const QVariantMap& params = {});

// The same in the current interface language.
QString t(const QString& key, const QVariantMap& params = {});

// Whether `lang`'s table or, failing that, the Spanish table holds `key`.
bool hasText(const QString& lang, const QString& key);

// Sets the interface language; an unknown code becomes "es".
void setCurrentLanguage(const QString& lang);
QString currentLanguage();
// Numbers and dates as the language `lang` writes them; Arabic as written in
// Algeria, with Latin digits. interfaceLocale() is that of the interface.
QLocale localeOf(const QString& lang);
QLocale interfaceLocale();

// A calendar day in the short date format of `lang` (7/3/26, 07/03/2026,
// 3/7/26, 7/3/2026), with the digits of localeOf and without the direction
// marks the Arabic format puts after the day and the month: those would turn
// the date around inside a left-to-right run. Empty for an invalid day.
// A list short of room takes the year in two digits (07/03/26, 7/3/26).
enum class Year { Full, TwoDigits };
QString shortDate(const QDate& day, const QString& lang, Year year = Year::Full);
// The local date and time of `moment`: that short date, a space, the short
// time. Arabic writes the hour on the 24-hour clock, so no Arabic letter of a
// morning or evening mark sits among the digits. Empty for an invalid moment.
QString shortDateTime(const QDateTime& moment, const QString& lang);

// The {name} placeholders of `text`, in order of appearance and without repeats.
QStringList placeholders(const QString& text);

// `text` as a left-to-right run inside a sentence of either direction (an
// amount, a code): Unicode's left-to-right isolate around it. Placeholders
// filled with amounts take it, so "25,00 €" stays whole in an Arabic sentence.
QString leftToRightRun(const QString& text);
// `text` laid out by its own first strong character, whatever surrounds it
// (a name that may be Latin or Arabic): Unicode's first-strong isolate, so
// ".Bar S.L" never happens to "Bar S.L." in an Arabic line.
QString ownDirectionRun(const QString& text);

}  // namespace i18n
