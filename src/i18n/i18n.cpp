#include "i18n/i18n.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace i18n {

namespace {

QString g_language = QStringLiteral("es");

bool isKnownLanguage(const QString& lang) {
    return lang == u"es" || lang == u"fr" || lang == u"ar" || lang == u"en";
}

const QHash<QString, QString>& table(const QString& lang) {
    static QHash<QString, QHash<QString, QString>> tables;
    auto found = tables.find(lang);
    if (found != tables.end()) return *found;
    QHash<QString, QString> entries;
    QFile file(QStringLiteral(":/i18n/%1.json").arg(lang));
    if (file.open(QIODevice::ReadOnly)) {
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = object.begin(); it != object.end(); ++it) {
            entries.insert(it.key(), it.value().toString());
        }
    }
    return *tables.insert(lang, std::move(entries));
}

QString fill(const QString& text, const QVariantMap& params) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == u'{') {
            qsizetype j = i + 1;
            while (j < text.size() && (text.at(j).isLetterOrNumber() || text.at(j) == u'_') &&
                   text.at(j).unicode() < 128) {
                ++j;
            }
            if (j < text.size() && j > i + 1 && text.at(j) == u'}') {
                out += params.value(text.mid(i + 1, j - i - 1)).toString();
                i = j + 1;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

}  // namespace

QString translate(const QString& lang, const QString& key, const QVariantMap& params) {
    const QString code = isKnownLanguage(lang) ? lang : QStringLiteral("es");
    auto text = table(code).constFind(key);
    if (text == table(code).constEnd()) {
        text = table(QStringLiteral("es")).constFind(key);
        if (text == table(QStringLiteral("es")).constEnd()) return fill(key, params);
    }
    return fill(*text, params);
}

QString t(const QString& key, const QVariantMap& params) { return translate(g_language, key, params); }

void setCurrentLanguage(const QString& lang) {
    g_language = isKnownLanguage(lang) ? lang : QStringLiteral("es");
}

QString currentLanguage() { return g_language; }

}  // namespace i18n
