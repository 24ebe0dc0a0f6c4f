/*
 * Turns the server's accounting JSON into sums, labels, message keys and filters, in free
 * functions that keep no state beyond constant lookup tables. Strings and amounts are read by two
 * small helpers that answer empty or 0 when a member is missing or of another type, so a malformed
 * record gives blanks instead of an exception. Amounts become whole cents as they are read and are
 * added only as integers. Codes are checked against fixed sets before they become message keys.
 */
#include "backoffice/accounting/accounting.h"

#include <QRegularExpression>
#include <set>

#include "i18n/i18n.h"
#include "selling/money.h"

namespace accounting {

namespace {

std::string text(const Json& value, const char* member) {
    if (!value.is_object()) return {};
    const auto found = value.find(member);
    return found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Each value is rounded on its own before any adding: 0.1 and 0.2 become 10 and 20, which make
// exactly 30, with no binary fraction left to upset a comparison.
long long cents(const Json& value, const char* member) {
    if (!value.is_object()) return 0;
    const auto found = value.find(member);
    return found != value.end() && found->is_number() ? selling::toCents(found->get<double>()) : 0;
}

// Expects trimmed text: `$` also matches just before a final newline, so the callers' trimming is
// part of the rule.
bool accountDigits(const QString& text) {
    static const QRegularExpression kDigits(QStringLiteral("^[0-9]{1,12}$"));
    return kDigits.match(text).hasMatch();
}

}  // namespace

const QStringList& periodChoices() {
    static const QStringList kChoices = {"month", "last_month", "quarter", "year", "last_year"};
    return kChoices;
}

Period periodOf(const QString& choice, const QDate& today) {
    return backoffice::periodOf(choice, today, kDefaultPeriod);
}

std::optional<QString> accountFilter(const QString& value) {
    const QString trimmed = value.trimmed();
    if (!accountDigits(trimmed)) return std::nullopt;
    return trimmed;
}

// Takes a picked suggestion as well as a bare code: "401 Suppliers" gives "401". The trimming
// comes first because a leading space would make the first section empty.
std::optional<QString> ledgerAccount(const QString& value) {
    const QString first = value.trimmed().section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
    if (!accountDigits(first)) return std::nullopt;
    return first;
}

// Anything but an array gives 0 and 0, which `balanced()` counts as balanced.
Sums sums(const Json& rows) {
    Sums out;
    if (!rows.is_array()) return out;
    for (const Json& row : rows) {
        out.debit += cents(row, "debit");
        out.credit += cents(row, "credit");
    }
    return out;
}

Sums totals(const Json& balance) {
    const Json t = balance.is_object() ? balance.value("totals", Json()) : Json();
    return {cents(t, "debit"), cents(t, "credit")};
}

std::vector<std::string> draftIds(const Json& entries) {
    std::vector<std::string> ids;
    if (!entries.is_array()) return ids;
    for (const Json& entry : entries) {
        // The limit counts the ids kept, not the entries looked at: validated entries and drafts
        // without an id take up no place.
        if (ids.size() >= kMaxValidated) break;
        if (text(entry, "status") == "draft" && !text(entry, "id").empty()) ids.push_back(text(entry, "id"));
    }
    return ids;
}

// The draft test comes first, so a draft that reverses another entry still shows as a draft. Any
// other status, even a missing one, ends as a reversal or as validated.
Pill pillOf(const Json& entry) {
    if (text(entry, "status") == "draft") {
        const Json warnings = entry.value("warnings", Json::array());
        return {QStringLiteral("inv.status.draft"), warnings.is_array() && !warnings.empty() ? "warning" : "grey"};
    }
    const auto reversal = entry.is_object() ? entry.find("reversal_of") : entry.end();
    // A `reversal_of` that is present but null means no reversal.
    if (entry.is_object() && reversal != entry.end() && !reversal->is_null())
        return {QStringLiteral("acc.st.reversal"), "info"};
    return {QStringLiteral("acc.st.validated"), "ok"};
}

QString sourceKey(const std::string& source) {
    static const std::set<std::string> kSources = {
        "manual",      "sale_invoice", "sale_collection", "purchase_invoice", "purchase_payment",
        "depreciation", "asset_disposal", "year_result",   "year_close",       "year_open",
        "reversal",    "bank_line",    "payroll"};
    return QStringLiteral("acc.source.") + QString::fromStdString(kSources.count(source) ? source : "other");
}

QString warningKey(const std::string& code) {
    static const std::set<std::string> kWarnings = {"unbalanced",    "rounding",    "missing_years",
                                                    "disposal_tax",  "ai_proposed", "tva_cash_not_deductible"};
    return QStringLiteral("acc.warn.") + QString::fromStdString(kWarnings.count(code) ? code : "other");
}

// Returns finished text, unlike the two functions above, whose keys the caller still has to
// translate.
QString journalLabel(const std::string& code, const QString& lang) {
    static const std::set<std::string> kJournals = {"VT", "AC", "CA", "BQ", "OD"};
    if (!kJournals.count(code)) return QString::fromStdString(code);
    return i18n::translate(lang, QStringLiteral("acc.journal.") + QString::fromStdString(code));
}

QString skippedText(const Json& skipped, const QString& lang) {
    static const std::set<std::string> kReasons = {"month_closed", "empty", "currency", "collection_undone"};
    const std::string reason = text(skipped, "reason");
    const QString key = QStringLiteral("acc.skip.") + QString::fromStdString(kReasons.count(reason) ? reason : "other");
    return QString::fromStdString(text(skipped, "label")) + QStringLiteral(": ") +
           i18n::translate(lang, key, {{"month", QString::fromStdString(text(skipped, "month"))}});
}

// The code matches from its start only: "40" keeps 401 but drops 640, unless that account's name
// contains "40".
bool accountMatches(const QString& code, const QString& name, const QString& search) {
    const QString wanted = search.trimmed().toLower();
    if (wanted.isEmpty()) return true;
    return code.startsWith(wanted) || name.toLower().contains(wanted);
}

// Only an explicit false counts; an account without the member belongs to the chart. Comparing as
// Json keeps a null or a string from throwing, which a read as bool would do.
bool isOwnAccount(const Json& account) {
    return account.is_object() && account.value("standard", Json(true)) == Json(false);
}

// Walks the accounts from the start at each call, and the first one with the code wins.
QString accountName(const Json& chart, const QString& code) {
    const Json list = chart.is_object() ? chart.value("accounts", Json::array()) : Json::array();
    if (!list.is_array() || code.isEmpty()) return {};
    const std::string wanted = code.toStdString();
    for (const Json& a : list)
        if (text(a, "code") == wanted) return QString::fromStdString(text(a, "name"));
    return {};
}

// The code must stay first and be followed by a space, since `ledgerAccount` reads it back from
// the chosen text.
QStringList accountSuggestions(const Json& chart) {
    QStringList out;
    const Json list = chart.is_object() ? chart.value("accounts", Json::array()) : Json::array();
    if (!list.is_array()) return out;
    for (const Json& a : list) {
        const QString code = QString::fromStdString(text(a, "code"));
        if (code.isEmpty()) continue;
        const QString name = QString::fromStdString(text(a, "name"));
        out << (name.isEmpty() ? code : code + QLatin1Char(' ') + name);
    }
    return out;
}

// The closing balance is not recomputed: with an opening of 100.00, a debit of 50.00 and a credit
// of 20.00, the figure shown is the server's, even if it differs from 130.00.
LedgerFigures ledgerFigures(const Json& ledger) {
    const auto found = ledger.is_object() ? ledger.find("movements") : ledger.end();
    const Sums moved = ledger.is_object() && found != ledger.end() ? sums(*found) : Sums();
    return {cents(ledger, "opening"), moved.debit, moved.credit, cents(ledger, "closing")};
}

std::string currencyOf(const Json& entry, const std::string& storeCurrency) {
    const std::string own = text(entry, "currency_code");
    if (!own.empty()) return own;
    return storeCurrency.empty() ? std::string("eur") : storeCurrency;
}

}  // namespace accounting
