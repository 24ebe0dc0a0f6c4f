/*
 * Holds the one list of interface languages and answers lookups by scanning it in order. Codes are
 * compared exactly, so "ES" is unknown.
 */
#include "i18n/languages.h"

namespace i18n {

const QList<Language>& languages() {
    // Built on first call and shared afterwards, so the returned reference stays valid while the
    // program runs normally.
    static const QList<Language> list{
        {QStringLiteral("es"), QStringLiteral("Español"), Qt::LeftToRight},
        {QStringLiteral("fr"), QStringLiteral("Français"), Qt::LeftToRight},
        {QStringLiteral("ar"), QStringLiteral("العربية"), Qt::RightToLeft},
        {QStringLiteral("en"), QStringLiteral("English"), Qt::LeftToRight},
    };
    return list;
}

bool isKnownLanguage(const QString& code) {
    for (const Language& language : languages()) {
        if (language.code == code) return true;
    }
    return false;
}

Qt::LayoutDirection direction(const QString& code) {
    for (const Language& language : languages()) {
        if (language.code == code) return language.direction;
    }
    return Qt::LeftToRight;
}

}  // namespace i18n
