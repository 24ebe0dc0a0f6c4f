#include "backoffice/accounting/table_model.h"

#include <QDate>
#include <QLocale>

#include "backoffice/accounting/accounting.h"
#include "backoffice/locale.h"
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

Cell amount(long long value, const std::string& currency, bool blankZero = false, bool redBelowZero = false) {
    return {moneyText(value, currency, blankZero), redBelowZero && value < 0, true, {}};
}

}  // namespace

QString dateText(const std::string& date, const QString& lang) {
    const QDate day = QDate::fromString(QString::fromStdString(date.substr(0, 10)), Qt::ISODate);
    if (!day.isValid()) return QString::fromStdString(date);
    const QLocale locale = backoffice::localeOf(lang);
    QString shown = locale.toString(QDateTime(day, QTime(12, 0)).date(), QLocale::ShortFormat);
    // Direction marks of Arabic formats would turn the date around inside its run.
    shown.remove(QChar(0x200F)).remove(QChar(0x200E)).remove(QChar(0x061C));
    return shown;
}

QString moneyText(long long value, const std::string& currency, bool blankZero) {
    if (blankZero && value == 0) return QString();
    return selling::formatMoney(static_cast<double>(value) / 100.0, currency);
}

std::vector<Row> entryRows(const Json& entries, const QString& lang, const std::string& storeCurrency) {
    std::vector<Row> rows;
    if (!entries.is_array()) return rows;
    rows.reserve(entries.size());
    for (const Json& e : entries) {
        const Json number = e.is_object() ? e.value("number", Json(nullptr)) : Json(nullptr);
        QString numberText = QStringLiteral("—");
        if (number.is_number()) numberText = QString::number(number.get<long long>());
        else if (number.is_string() && !number.get<std::string>().empty()) numberText = QString::fromStdString(number.get<std::string>());
        QString what = qtext(e, "description");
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
    const std::string currency = currencyOf(entry, storeCurrency);
    for (const Json& l : lines) {
        QString what = qtext(l, "description");
        const QString partner = qtext(l, "partner_name");
        if (!partner.isEmpty()) what += (what.isEmpty() ? QString() : QStringLiteral(" · ")) + partner;
        const QString code = qtext(l, "account_code");
        rows.push_back({{{code}, {what}, amount(cents(l, "debit"), currency, true), amount(cents(l, "credit"), currency, true)},
                        code});
    }
    return rows;
}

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

TableModel::TableModel(QObject* parent) : QAbstractTableModel(parent) {}

void TableModel::setRows(std::vector<Row> rows, const QStringList& headers) {
    beginResetModel();
    m_rows = std::move(rows);
    m_headers = headers;
    endResetModel();
}

int TableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    if (role == KeyRole) return row.key;
    if (static_cast<std::size_t>(index.column()) >= row.cells.size()) return {};
    const Cell& cell = row.cells[static_cast<std::size_t>(index.column())];
    switch (role) {
        case Qt::DisplayRole: return cell.text;
        case NegativeRole: return cell.negative;
        case AmountRole: return cell.amount;
        case PillRole: return QString::fromStdString(cell.pill);
        default: return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_headers.size()) return {};
    return i18n::t(m_headers[section]);
}

}  // namespace accounting
