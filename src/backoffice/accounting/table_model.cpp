/*
 * Builds the rows of the accounting lists from the server's JSON and answers a Qt view's questions
 * about them. Each list has its own builder, which reads the records leniently, skips those its
 * search or filter rejects, and stores finished text in the cells. The model then only looks cells
 * up by row, column and role, and formats no date or amount while the view draws. A cell's place
 * in its row is its column, so a builder must give all its rows the same order. Amounts stay in
 * cents until `moneyText` writes them.
 */
#include "backoffice/accounting/table_model.h"

#include <QDate>
#include <algorithm>

#include "backoffice/accounting/accounting.h"
#include "i18n/i18n.h"
#include "selling/money.h"

namespace accounting {

namespace {

std::string text(const Json& value, const char* member) {
    if (!value.is_object()) return {};
    const auto found = value.find(member);
    return found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
}

long long cents(const Json& value, const char* member) {
    if (!value.is_object()) return 0;
    const auto found = value.find(member);
    return found != value.end() && found->is_number() ? selling::toCents(found->get<double>()) : 0;
}

QString qtext(const Json& value, const char* member) {
    return QString::fromStdString(text(value, member));
}

// The cell is marked as an amount even when `blankZero` leaves its text empty. `headerData` relies
// on that mark, so a first line with an empty debit still puts the debit title over its column.
// Zero itself is never red.
Cell amount(long long value, const std::string& currency, bool blankZero = false, bool redBelowZero = false) {
    return {moneyText(value, currency, blankZero), redBelowZero && value < 0, true, {}};
}

}  // namespace

// Ten characters are enough for the day, so a full timestamp such as "2024-03-05T10:00:00Z" is
// read as 2024-03-05. Text that is no date is shown unchanged, and an empty date stays empty.
QString dateText(const std::string& date, const QString& lang) {
    const QDate day = QDate::fromString(QString::fromStdString(date.substr(0, 10)), Qt::ISODate);
    if (!day.isValid()) return QString::fromStdString(date);
    // The calendar day as written (the date of its local noon is that same
    // day); going through a local time would ask the system's zone each time.
    return i18n::shortDate(day, lang);
}

// The division happens here, after all the adding is done in integers: 12345 cents become 123.45.
QString moneyText(long long value, const std::string& currency, bool blankZero) {
    if (blankZero && value == 0) return QString();
    return selling::formatMoney(static_cast<double>(value) / 100.0, currency);
}

std::vector<Row> entryRows(const Json& entries, const QString& lang, const std::string& storeCurrency) {
    std::vector<Row> rows;
    if (!entries.is_array()) return rows;
    rows.reserve(entries.size());
    for (const Json& e : entries) {
        // Kept as Json because the number may come as a number or as a string; null, an empty
        // string or a missing member leaves the dash.
        const Json number = e.is_object() ? e.value("number", Json(nullptr)) : Json(nullptr);
        QString numberText = QStringLiteral("—");
        if (number.is_number()) numberText = QString::number(number.get<long long>());
        else if (number.is_string() && !number.get<std::string>().empty()) numberText = QString::fromStdString(number.get<std::string>());
        QString what = qtext(e, "description");
        // An entry without a description is named by its source, so the concept column is not left
        // blank.
        if (what.isEmpty()) what = i18n::t(sourceKey(text(e, "source")));
        const Pill pill = pillOf(e);
        rows.push_back({{{dateText(text(e, "date"), lang)},
                         {numberText},
                         {journalLabel(text(e, "journal"), lang)},
                         {what},
                         {i18n::t(pill.key), false, false, pill.tone},
                         amount(cents(e, "total"), currencyOf(e, storeCurrency))},
                        qtext(e, "id")});
    }
    return rows;
}

std::vector<Row> lineRows(const Json& entry, const std::string& storeCurrency) {
    std::vector<Row> rows;
    const Json lines = entry.is_object() ? entry.value("lines", Json::array()) : Json::array();
    if (!lines.is_array()) return rows;
    // The currency belongs to the entry, so it is worked out once and used for all its lines.
    const std::string currency = currencyOf(entry, storeCurrency);
    for (const Json& l : lines) {
        QString what = qtext(l, "description");
        const QString partner = qtext(l, "partner_name");
        // The separator is added only between two texts: "Rent" with a partner reads "Rent ·
        // partner", while a partner without a description stands alone.
        if (!partner.isEmpty()) what += (what.isEmpty() ? QString() : QStringLiteral(" · ")) + partner;
        const QString code = qtext(l, "account_code");
        rows.push_back({{{code}, {what}, amount(cents(l, "debit"), currency, true), amount(cents(l, "credit"), currency, true)},
                        code});
    }
    return rows;
}

// Zeros are written out here, unlike in an entry's lines, and only the closing balance turns red;
// an opening balance below zero keeps the normal colour.
std::vector<Row> balanceRows(const Json& balance, const QString& search, const std::string& currency) {
    std::vector<Row> rows;
    const Json list = balance.is_object() ? balance.value("rows", Json::array()) : Json::array();
    if (!list.is_array()) return rows;
    for (const Json& r : list) {
        const QString code = qtext(r, "code");
        const QString name = qtext(r, "name");
        if (!accountMatches(code, name, search)) continue;
        rows.push_back({{{code}, {name}, amount(cents(r, "opening"), currency), amount(cents(r, "debit"), currency),
                         amount(cents(r, "credit"), currency), amount(cents(r, "closing"), currency, false, true)},
                        code});
    }
    return rows;
}

std::vector<Row> ledgerRows(const Json& ledger, const QString& account, const QString& lang, const std::string& currency) {
    std::vector<Row> rows;
    // Read in place: a long ledger is not copied.
    const auto found = ledger.is_object() ? ledger.find("movements") : ledger.end();
    // The object test must come before the others: for anything else `found` is only an end
    // iterator and may not be read.
    if (!ledger.is_object() || found == ledger.end() || !found->is_array()) return rows;
    const Json& list = *found;
    rows.reserve(list.size());
    // The server's running balance; where a movement lacks it, the one
    // worked out from the opening balance.
    long long running = cents(ledger, "opening");
    for (const Json& m : list) {
        // Added up for every movement, even where the server gives a balance, so that a later
        // movement without one has a figure ready. From an opening of 100.00, a debit of 50.00
        // gives 15000 cents and a credit of 20.00 then gives 13000. A given balance is shown on
        // its own row but does not restart this sum.
        running += cents(m, "debit") - cents(m, "credit");
        const auto given = m.is_object() ? m.find("balance") : m.end();
        const long long balance = m.is_object() && given != m.end() && given->is_number() ? cents(m, "balance") : running;
        QString numberText = QStringLiteral("—");
        const auto number = m.is_object() ? m.find("entry_number") : m.end();
        if (m.is_object() && number != m.end()) {
            if (number->is_number()) numberText = QString::number(number->get<long long>());
            else if (number->is_string() && !number->get_ref<const std::string&>().empty())
                numberText = QString::fromStdString(number->get<std::string>());
        }
        // With neither a differing account nor a partner the list stays empty, the join gives an
        // empty detail, and the cell has no second line.
        QStringList below;
        const QString code = qtext(m, "account_code");
        if (!code.isEmpty() && code != account) below << code;
        if (!qtext(m, "partner_name").isEmpty()) below << qtext(m, "partner_name");
        // The key names the entry, not the movement, so two movements of one entry give two rows
        // with the same key.
        rows.push_back({{{dateText(text(m, "date"), lang)},
                         {numberText, false, false, {}, journalLabel(text(m, "journal"), lang)},
                         {qtext(m, "description"), false, false, {}, below.join(QStringLiteral(" · "))},
                         amount(cents(m, "debit"), currency, true),
                         amount(cents(m, "credit"), currency, true),
                         amount(balance, currency, false, true)},
                        qtext(m, "entry_id")});
    }
    return rows;
}

std::vector<Row> accountRows(const Json& chart, const QString& search, bool onlyOwn) {
    std::vector<Row> rows;
    const Json list = chart.is_object() ? chart.value("accounts", Json::array()) : Json::array();
    if (!list.is_array()) return rows;
    for (const Json& a : list) {
        const bool own = isOwnAccount(a);
        if (onlyOwn && !own) continue;
        const QString code = qtext(a, "code");
        const QString name = qtext(a, "name");
        if (!accountMatches(code, name, search)) continue;
        // As with `standard`, only an explicit false counts: an account that does not say is
        // active.
        const bool active = !a.is_object() || a.value("active", Json(true)) != Json(false);
        // Both pill cells are present even when empty, so every row has four cells and
        // "acc.inactive" never slides into the column of "acc.own".
        rows.push_back({{{code},
                         {name},
                         own ? Cell(i18n::t("acc.own"), false, false, "info") : Cell(),
                         active ? Cell() : Cell(i18n::t("acc.inactive"), false, false, "grey")},
                        code,
                        !active});
    }
    return rows;
}

// The key and the dimming belong to the whole row, so they are answered before the column is
// looked at and are the same in any column.
QVariant TableModel::data(const QModelIndex& index, int role) const {
    const Row* row = rowAt(index);
    if (!row) return {};
    if (role == KeyRole) return row->key;
    if (role == DimRole) return row->dim;
    // A negative column turns into a huge number in the cast, so this one test refuses both ends
    // of the range.
    if (static_cast<std::size_t>(index.column()) >= row->cells.size()) return {};
    const Cell& cell = row->cells[static_cast<std::size_t>(index.column())];
    switch (role) {
        case Qt::DisplayRole: return cell.text;
        case NegativeRole: return cell.negative;
        case AmountRole: return cell.amount;
        case PillRole: return QString::fromStdString(cell.pill);
        case DetailRole: return cell.detail;
        default: return {};
    }
}

// The first row stands for the whole column, which holds because each builder puts its amounts in
// the same places. An empty list has no row to ask, and its titles keep the base class's
// alignment. The section is checked for being negative before it is cast to an index.
QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // A column of amounts has its title over the amounts, at the end side.
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole && section >= 0 && section < columnCount() &&
        !rows().empty() && static_cast<std::size_t>(section) < rows().front().cells.size() &&
        rows().front().cells[static_cast<std::size_t>(section)].amount)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignTrailing | Qt::AlignVCenter));
    return TableRows::headerData(section, orientation, role);
}

}  // namespace accounting
