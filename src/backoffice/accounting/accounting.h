#pragma once
// The accounting view's rules that need no screen: the period's dates, the
// account fields' rule, the sums of debit and credit added in cents (an
// entry's lines, a ledger's movements, the trial balance's totals), an
// entry's pill, the labels of sources, warnings and skip reasons, the drafts
// sent at once for validation, and the account search of the balance and
// the chart, the chart's own accounts and names, and a ledger's figures.

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "backoffice/periods.h"

namespace accounting {

// The period choices in the order they are offered; "year" is the default.
const QStringList& periodChoices();
inline const QString kDefaultPeriod = QStringLiteral("year");

using Period = backoffice::Period;
// The dates of `choice` counted from `today`; an unknown choice counts as "year".
Period periodOf(const QString& choice, const QDate& today);

// The entries' account filter: the trimmed text when it is 1 to 12 digits.
std::optional<QString> accountFilter(const QString& text);
// The ledger's account: the first word of the trimmed text when it is 1 to 12 digits.
std::optional<QString> ledgerAccount(const QString& text);

// Debit and credit added in whole cents (each value × 100, rounded).
struct Sums {
    long long debit = 0;
    long long credit = 0;
    bool balanced() const { return debit == credit; }
};
// Over `rows` (an entry's `lines`, a ledger's `movements`), reading `debit` and `credit`.
Sums sums(const Json& rows);
// The trial balance's `totals`.
Sums totals(const Json& balance);

// The most drafts validated at once.
inline constexpr std::size_t kMaxValidated = 500;
// The ids of the drafts among `entries`, the first kMaxValidated of them.
std::vector<std::string> draftIds(const Json& entries);

// An entry's pill: its message key and tone ("warning", "grey", "info", "ok").
struct Pill {
    QString key;
    std::string tone;
};
Pill pillOf(const Json& entry);

// "acc.source." + source for a known source, else "acc.source.other".
QString sourceKey(const std::string& source);
// "acc.warn." + code for a known warning, else "acc.warn.other".
QString warningKey(const std::string& code);
// The journal's label: "acc.journal." + code for the five journals, else the code as it is.
QString journalLabel(const std::string& code, const QString& lang);
// A skipped document: its label, ": " and the reason's text (with {month}).
QString skippedText(const Json& skipped, const QString& lang);

// The balance's and the chart's search: the code begins with the lower-cased
// text, or the name in lower case contains it; an empty search keeps all.
bool accountMatches(const QString& code, const QString& name, const QString& search);

// A store's sub-account of the chart (`standard` false), not the chart's own.
bool isOwnAccount(const Json& account);
// The name the chart gives `code`, empty when it has none.
QString accountName(const Json& chart, const QString& code);
// The ledger field's suggestions: "code name" for each account of the chart.
QStringList accountSuggestions(const Json& chart);

// A ledger's figures in cents: the server's opening and closing balances,
// and the sums of its movements' debit and credit.
struct LedgerFigures {
    long long opening = 0;
    long long debit = 0;
    long long credit = 0;
    long long closing = 0;
};
LedgerFigures ledgerFigures(const Json& ledger);

// The entry's currency, else the store's, else euros.
std::string currencyOf(const Json& entry, const std::string& storeCurrency);

}  // namespace accounting
