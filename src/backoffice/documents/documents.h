#pragma once
// The sales documents' rules that need no screen: the request a filter
// makes, the amount a document shows, the issued total above the list, the
// day a date text stands for, and the PDF saved from its Base64 answer
// under a name that cannot leave the downloads folder.

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>

#include "base/json.h"
#include "i18n/i18n.h"

namespace documents {

inline constexpr int kPage = 30;

struct Filter {
    QString tab = QStringLiteral("all");     // "all", "invoice", "simplified", "credit_note", "quote"
    QString state;                           // empty, "draft" or "issued"
    QString period = QStringLiteral("year");  // "month", "year" or "all"
    QString search;
    bool operator==(const Filter&) const = default;
};

// `kind` = the tab unless "all"; `status` = the state unless empty; `q` = the
// search trimmed unless empty; `from` = the first day of this month or year
// (local `today`), left out for "all" and for drafts; with `limit`.
Json requestFilter(const Filter& filter, const QDate& today, int limit = kPage, int offset = 0);
// The drafts count's request: the tab's kind, "draft", limit 1.
Json draftsFilter(const Filter& filter);

// `amount_due`, or `total` when that is 0 or absent.
double shownAmount(const Json& document);

// The issued total above the list: "—" on the quote tab and until every
// counted document is loaded; otherwise the issued documents' totals, less
// those an issued document of the list replaces, summed per currency and
// joined by " · " (0 in `storeCurrency` when there is none). `noteKey` is the
// message under it.
struct IssuedTotal {
    QString value;
    QString noteKey;
};
IssuedTotal issuedTotal(const Json& list, long long count, const QString& tab, const std::string& storeCurrency);

// The day of a date text's first ten characters (at noon, so that no time
// zone moves it), in `lang` (the list of documents takes the year in two
// digits); "—" when missing.
QString documentDate(const QString& text, const QString& lang, i18n::Year year = i18n::Year::Full);

// The file name a PDF answer is saved under: `filename` made a bare name
// (no folders), ending in ".pdf".
QString pdfFileName(const Json& answer);
// Decodes the answer's Base64 `data` off the main thread and writes it into
// `folder` under pdfFileName() (never over a file already there); gives the
// path. Throws std::runtime_error when the data or the file fails.
QCoro::Task<QString> savePdf(Json answer, QString folder);

}  // namespace documents
