#pragma once
// The interface languages, in the order the language buttons show them, each
// labelled in its own language.

#include <QList>
#include <QString>
#include <Qt>

namespace i18n {

struct Language {
    QString code;                   // "es", "fr", "ar", "en"
    QString label;                  // the language's name in that language
    Qt::LayoutDirection direction;  // Arabic reads right to left
};

const QList<Language>& languages();

// Whether `code` is one of the interface languages.
bool isKnownLanguage(const QString& code);

// The writing direction of `code` (left to right for an unknown code, which is
// shown in Spanish).
Qt::LayoutDirection direction(const QString& code);

}  // namespace i18n
