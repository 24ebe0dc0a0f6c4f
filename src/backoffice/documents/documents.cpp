/*
 * Builds the list requests from a filter, works out the amounts and dates shown for documents, and
 * stores a PDF answer on disk. The request, amount and date functions depend only on their
 * arguments, with the current day passed in by the caller. savePdf is the one that touches the
 * file system, and it does so on a worker thread, reporting back through its return value.
 */
#include "backoffice/documents/documents.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <map>
#include <set>
#include <stdexcept>

#include "backoffice/fields.h"
#include "i18n/i18n.h"
#include "backoffice/messages/messages.h"
#include "selling/money.h"

namespace documents {

using backoffice::numberOf;
using backoffice::textOf;

Json requestFilter(const Filter& filter, const QDate& today, int limit, int offset) {
    Json out{{"limit", limit}};
    // The first page leaves the offset out.
    if (offset > 0) out["offset"] = offset;
    if (filter.tab != QLatin1String("all") && !filter.tab.isEmpty()) out["kind"] = filter.tab.toStdString();
    if (!filter.state.isEmpty()) out["status"] = filter.state.toStdString();
    const QString q = filter.search.trimmed();
    if (!q.isEmpty()) out["q"] = q.toStdString();
    // Drafts have no issue date yet: a period would hide old ones.
    if (filter.state != QLatin1String("draft")) {
        // On 17 May, "month" starts from 1 May and "year" from 1 January. Any other period adds no
        // lower bound.
        if (filter.period == QLatin1String("month"))
            out["from"] = QDate(today.year(), today.month(), 1).toString(Qt::ISODate).toStdString();
        else if (filter.period == QLatin1String("year"))
            out["from"] = QDate(today.year(), 1, 1).toString(Qt::ISODate).toStdString();
    }
    return out;
}

// State, period and search are ignored, so the drafts count stays the same while those change. One
// row is enough because DocumentBook reads only the answer's count.
Json draftsFilter(const Filter& filter) {
    Json out{{"status", "draft"}, {"limit", 1}};
    if (filter.tab != QLatin1String("all") && !filter.tab.isEmpty()) out["kind"] = filter.tab.toStdString();
    return out;
}

double shownAmount(const Json& document) {
    const double due = numberOf(document, "amount_due");
    // With a total of 121, an amount due of 40 shows 40 and an amount due of 0 shows 121.
    return due != 0 ? due : numberOf(document, "total");
}

IssuedTotal issuedTotal(const Json& list, long long count, const QString& tab, const std::string& storeCurrency) {
    if (tab == QLatin1String("quote")) return {QStringLiteral("—"), QStringLiteral("inv.quotes_no_total")};
    const long long loaded = list.is_array() ? static_cast<long long>(list.size()) : 0;
    // A sum over part of the list would look final, so the note asks for the rest to be loaded
    // instead.
    if (loaded < count) return {QStringLiteral("—"), QStringLiteral("inv.load_all")};
    // The replaced ids are gathered in a pass of their own because a replacement may stand before
    // or after the document it replaces. If issued B (120) replaces A (100), the total is 120;
    // while B is a draft, A still counts.
    std::set<std::string> replaced;
    for (const Json& doc : list.is_array() ? list : Json::array()) {
        if (textOf(doc, "status") == QLatin1String("issued") && !textOf(doc, "replaced_invoice_id").isEmpty())
            replaced.insert(textOf(doc, "replaced_invoice_id").toStdString());
    }
    std::map<std::string, double> sums;
    std::vector<std::string> order;
    for (const Json& doc : list.is_array() ? list : Json::array()) {
        if (textOf(doc, "status") != QLatin1String("issued")) continue;
        if (replaced.count(textOf(doc, "id").toStdString())) continue;
        const std::string currency = textOf(doc, "currency_code").isEmpty() ? storeCurrency
                                                                            : textOf(doc, "currency_code").toStdString();
        // This test must come before the sum, since sums[currency] creates the entry. The order
        // list keeps currencies as they first appear, where the map would sort them by code.
        if (!sums.count(currency)) order.push_back(currency);
        // A quote adds 0 but still registers its currency, so a list holding only issued quotes
        // shows a zero in that currency.
        sums[currency] += textOf(doc, "kind") == QLatin1String("quote") ? 0 : numberOf(doc, "total");
    }
    QStringList parts;
    for (const std::string& currency : order) parts << selling::formatMoney(sums[currency], currency);
    if (parts.isEmpty()) parts << selling::formatMoney(0, storeCurrency.empty() ? "eur" : storeCurrency);
    return {parts.join(QStringLiteral(" · ")), QStringLiteral("inv.issued_note")};
}

QString documentDate(const QString& text, const QString& lang, i18n::Year year) {
    // Only the day part is parsed, so any time or zone after it has no effect.
    const QDate day = QDate::fromString(text.left(10), Qt::ISODate);
    if (!day.isValid()) return QStringLiteral("—");
    const QDateTime noon(day, QTime(12, 0));
    return i18n::shortDate(noon.date(), lang, year);
}

QString pdfFileName(const Json& answer) {
    QString name = messages::safeFileName(textOf(answer, "filename"));
    if (!name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) name += QStringLiteral(".pdf");
    return name;
}

// The arguments are taken by value because the coroutine can outlive the caller's own copies.
QCoro::Task<QString> savePdf(Json answer, QString folder) {
    const QByteArray encoded = QByteArray::fromStdString(textOf(answer, "data").toStdString());
    const QString name = pdfFileName(answer);
    // A large file's decoding and writing stay off the main thread.
    QFuture<QString> work = QtConcurrent::run([encoded, name, folder]() -> QString {
        // Strict decoding rejects damaged data as a whole; Qt's default would skip the invalid
        // characters and yield a broken file.
        const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.isEmpty()) return QString();
        QDir().mkpath(folder);
        const QString path = messages::freePath(folder, name);
        QFile file(path);
        // A short write counts as a failure too. The worker signals each failure with an empty
        // path, which becomes the exception after the wait.
        if (!file.open(QIODevice::WriteOnly) || file.write(decoded.decoded) != decoded.decoded.size()) return QString();
        return path;
    });
    const QString path = co_await work;
    if (path.isEmpty()) throw std::runtime_error("the PDF could not be saved");
    co_return path;
}

}  // namespace documents
