#pragma once
// Message lookup: every text the till shows comes from one table per language
// (es, fr, ar, en), keyed by dotted names, with {name} placeholders.

#include <QString>
#include <QVariantMap>

namespace i18n {

// The text of `key` in `lang` (Spanish when that table has none, the key itself
// when Spanish has none either), with every {name} replaced in one pass by the
// parameter of that name, or by nothing when it is not given.
QString translate(const QString& lang, const QString& key, const QVariantMap& params = {});

// The same in the current interface language.
QString t(const QString& key, const QVariantMap& params = {});

void setCurrentLanguage(const QString& lang);
QString currentLanguage();

}  // namespace i18n
