#include "i18n/i18n.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "base/platform.h"
#include "i18n/languages.h"

namespace i18n {

namespace {

QString g_language = QStringLiteral("es");

using Table = QHash<QString, QString>;

Table loadTable(const QString& lang) {
    Table entries;
    QFile file(QStringLiteral(":/i18n/%1.json").arg(lang));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("i18n: no message table for \"%s\"", qPrintable(lang));
        return entries;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning("i18n: message table \"%s\" is not a JSON object: %s", qPrintable(lang),
                 qPrintable(error.errorString()));
        return entries;
    }
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Only real texts count: anything else falls back like a missing key.
        if (it.value().isString() && !it.value().toString().isEmpty()) {
            entries.insert(it.key(), it.value().toString());
        }
    }
    return entries;
}

struct Tables {
    Table es = loadTable(QStringLiteral("es"));
    Table fr = loadTable(QStringLiteral("fr"));
    Table ar = loadTable(QStringLiteral("ar"));
    Table en = loadTable(QStringLiteral("en"));

    const Table& of(const QString& lang) const {
        if (lang == u"fr") return fr;
        if (lang == u"ar") return ar;
        if (lang == u"en") return en;
        return es;
    }
};

// Loaded on first use; a function-local static is initialised once even when
// several threads ask at the same time.
const Tables& tables() {
    static const Tables all;
    return all;
}

bool isNameChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
           u == u'_';
}

// Length of the placeholder name starting just after the '{' at `open`, or 0
// when the brace does not open a placeholder.
qsizetype nameLength(const QString& text, qsizetype open) {
    qsizetype j = open + 1;
    while (j < text.size() && isNameChar(text.at(j))) ++j;
    if (j == open + 1 || j >= text.size() || text.at(j) != u'}') return 0;
    return j - open - 1;
}

// A sign that belongs to the number beside it: percent, per mille, a currency.
bool isFigureSign(QChar c) {
    return c == u'%' || c == u'\u2030' || c.category() == QChar::Symbol_Currency;
}

bool isGap(QChar c) {
    return c == u' ' || c == u'\u00A0' || c == u'\u202F';
}

// A value that is a number followed by its own sign ("25 %", "12,50 €",
// "-3,00 DA"): in a right-to-left sentence the sign would otherwise be moved
// to the other side of the digits.
bool isFigureWithSign(const QString& value) {
    static const QRegularExpression figure(QStringLiteral(
        "^[-+\u2212]?\\d(?:[\\d.,' \u00A0\u202F]*\\d)?[ \u00A0\u202F]?(?:[%\u2030]|\\p{Sc}|[A-Z]{2,3})$"));
    return figure.match(value).hasMatch();
}

// One pass over the text: replaced values are never scanned again, so braces
// inside a value stay as they are. A value that ends with an abbreviation's
// full stop ("25 janv.") also ends the sentence after it: the text's own full
// stop is left out rather than doubled.
//
// In a right-to-left language a number and its sign read as one left-to-right
// run, whether the text or the value holds the sign: "{n} %" with its sign,
// and "{amount}" filled with "25,00 €", take Unicode's left-to-right isolate
// around both, so they never read "% 25" or "€ 25,00".
QString fill(const QString& text, const QVariantMap& params, bool rightToLeft) {
    if (!text.contains(u'{')) return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) == u'{') {
            if (const qsizetype n = nameLength(text, i)) {
                QString value = params.value(text.mid(i + 1, n)).toString();
                i += n + 2;
                if (rightToLeft && !value.isEmpty()) {
                    bool withSign = false;
                    // The sign the text writes after the placeholder ("{n} %").
                    qsizetype after = i;
                    if (after < text.size() && isGap(text.at(after))) ++after;
                    if (after < text.size() && isFigureSign(text.at(after))) {
                        value += text.mid(i, after - i + 1);
                        i = after + 1;
                        withSign = true;
                    }
                    if (withSign || isFigureWithSign(value)) value = leftToRightRun(value);
                }
                out += value;
                const bool stopFollows = i < text.size() && text.at(i) == u'.' &&
                                         (i + 1 == text.size() || text.at(i + 1) != u'.');
                if (value.endsWith(u'.') && stopFollows) ++i;
                continue;
            }
        }
        out += text.at(i);
        ++i;
    }
    return out;
}

// The text of `key` in `lang`'s table, else in the Spanish one; null when neither has it.
const QString* lookup(const QString& lang, const QString& key) {
    const Table& own = tables().of(lang);
    if (auto text = own.constFind(key); text != own.constEnd()) return &*text;
    const Table& spanish = tables().es;
    if (auto text = spanish.constFind(key); text != spanish.constEnd()) return &*text;
    return nullptr;
}

// The tables' texts that name Windows (the printer installed there, its
// clock, its user) have a twin under this suffix that names the system
// instead, read wherever the till runs on another one.
constexpr QLatin1String kOtherSystem(".other_os");

}  // namespace

QString translate(const QString& lang, const QString& key, const QVariantMap& params) {
    static const bool onWindows = platformName() == "windows";
    const bool rightToLeft = direction(lang) == Qt::RightToLeft;
    if (!onWindows) {
        if (const QString* text = lookup(lang, key + kOtherSystem)) return fill(*text, params, rightToLeft);
    }
    if (const QString* text = lookup(lang, key)) return fill(*text, params, rightToLeft);
    return key;
}

QString t(const QString& key, const QVariantMap& params) {
    return translate(g_language, key, params);
}

bool hasText(const QString& lang, const QString& key) {
    return tables().of(lang).contains(key) || tables().es.contains(key);
}

void setCurrentLanguage(const QString& lang) {
    g_language = isKnownLanguage(lang) ? lang : QStringLiteral("es");
}

QString currentLanguage() {
    return g_language;
}

QLocale localeOf(const QString& lang) {
    if (lang == QLatin1String("ar")) return QLocale(QLocale::Arabic, QLocale::Algeria);
    return QLocale(lang);
}

QLocale interfaceLocale() {
    return localeOf(g_language);
}

namespace {

// The date and time formats of one language, read once per thread: a long
// ledger writes thousands of dates and a locale is not made for nothing.
struct ShortFormats {
    QString lang;
    QLocale locale;
    QString date;
    QString compactDate;  // the same with a year of two digits
    QString time;
};

QString withoutDirectionMarks(QString format) {
    return format.remove(QChar(0x200E)).remove(QChar(0x200F)).remove(QChar(0x061C));
}

const ShortFormats& shortFormats(const QString& lang) {
    thread_local ShortFormats cached;
    thread_local bool made = false;
    if (!made || cached.lang != lang) {
        cached.lang = lang;
        cached.locale = localeOf(lang);
        cached.date = withoutDirectionMarks(cached.locale.dateFormat(QLocale::ShortFormat));
        cached.compactDate = QString(cached.date).replace(QStringLiteral("yyyy"), QStringLiteral("yy"));
        cached.time = direction(lang) == Qt::RightToLeft
                          ? QStringLiteral("HH:mm")
                          : withoutDirectionMarks(cached.locale.timeFormat(QLocale::ShortFormat));
        made = true;
    }
    return cached;
}

}  // namespace

QString shortDate(const QDate& day, const QString& lang, Year year) {
    if (!day.isValid()) return {};
    const ShortFormats& formats = shortFormats(lang);
    return formats.locale.toString(day, year == Year::Full ? formats.date : formats.compactDate);
}

QString shortDateTime(const QDateTime& moment, const QString& lang) {
    if (!moment.isValid()) return {};
    const QDateTime local = moment.toLocalTime();
    const ShortFormats& formats = shortFormats(lang);
    return formats.locale.toString(local.date(), formats.date) + QLatin1Char(' ') +
           formats.locale.toString(local.time(), formats.time);
}

QStringList placeholders(const QString& text) {
    QStringList names;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'{') continue;
        if (const qsizetype n = nameLength(text, i)) {
            const QString name = text.mid(i + 1, n);
            if (!names.contains(name)) names.append(name);
            i += n + 1;
        }
    }
    return names;
}

QString leftToRightRun(const QString& text) {
    return QChar(0x2066) + text + QChar(0x2069);
}

QString ownDirectionRun(const QString& text) {
    return QChar(0x2068) + text + QChar(0x2069);
}

}  // namespace i18n
