#include "backoffice/reports/rows_model.h"

#include "i18n/i18n.h"

namespace reports {

namespace {

bool sameCell(const Cell& a, const Cell& b) {
    return a.text == b.text && a.bold == b.bold && a.negative == b.negative && a.amount == b.amount &&
           a.mark == b.mark && a.pill == b.pill;
}

bool sameRows(const std::vector<Row>& a, const std::vector<Row>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Row& x, const Row& y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end(), sameCell);
    });
}

}  // namespace

RowsModel::RowsModel(QObject* parent) : QAbstractTableModel(parent) {}

void RowsModel::setRows(std::vector<Row> rows, const QStringList& keys, const QString& lang) {
    QStringList headers;
    for (const QString& key : keys) headers << i18n::translate(lang, key);
    if (headers == m_headers && sameRows(rows, m_rows)) return;
    beginResetModel();
    m_rows = std::move(rows);
    m_headers = headers;
    endResetModel();
}

int RowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int RowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
}

QVariant RowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    if (index.column() >= static_cast<int>(row.size())) return {};
    const Cell& cell = row[static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole: return cell.text;
    case BoldRole: return cell.bold;
    case NegativeRole: return cell.negative;
    case AmountRole: return cell.amount;
    case MarkRole: return cell.mark;
    case PillRole: return cell.pill;
    default: return {};
    }
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= m_headers.size()) return {};
    return m_headers[section];
}

}  // namespace reports
