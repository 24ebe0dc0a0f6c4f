#include "backoffice/customers/customer_model.h"

#include <algorithm>

#include "backoffice/customers/customers.h"

namespace customers {

CustomerModel::CustomerModel(QObject* parent) : QAbstractListModel(parent) {}

int CustomerModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant CustomerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Entry& e = m_rows[static_cast<size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case NameRole:
            return e.name;
        case IdRole:
            return QString::fromStdString(e.id);
        case CodeRole:
            return e.code;
        case InactiveRole:
            return e.inactive;
        case TaxIdRole:
            return e.taxId;
        case ContactRole:
            return e.contact;
        case CityRole:
            return e.city;
        case CurrentRole:
            return !m_current.empty() && e.id == m_current;
        default:
            return {};
    }
}

void CustomerModel::setCustomers(const Json& list) {
    std::vector<Entry> rows;
    if (list.is_array()) {
        rows.reserve(list.size());
        for (const Json& c : list) {
            rows.push_back({textOf(c, "id").toStdString(), textOf(c, "name"), textOf(c, "code").trimmed(),
                            orDash(textOf(c, "tax_id").trimmed()), contact(c), orDash(textOf(c, "city").trimmed()),
                            c.is_object() && c.value("is_active", true) == false});
        }
    }
    if (rows == m_rows) return;
    const bool appended = rows.size() > m_rows.size() && std::equal(m_rows.begin(), m_rows.end(), rows.begin());
    if (appended) {
        beginInsertRows({}, static_cast<int>(m_rows.size()), static_cast<int>(rows.size()) - 1);
        m_rows = std::move(rows);
        endInsertRows();
        return;
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void CustomerModel::setCurrent(const std::string& id) {
    if (id == m_current) return;
    const int before = rowOf(m_current);
    m_current = id;
    const int after = rowOf(id);
    for (int row : {before, after})
        if (row >= 0) emit dataChanged(index(row), index(row), {CurrentRole});
}

int CustomerModel::rowOf(const std::string& id) const {
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id) return static_cast<int>(i);
    return -1;
}

std::string CustomerModel::idAt(int row) const {
    return row >= 0 && row < rowCount() ? m_rows[static_cast<size_t>(row)].id : std::string();
}

}  // namespace customers
