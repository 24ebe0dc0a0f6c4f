#pragma once
// What the back office's record lists (customers, documents) have in common
// as models for a list view with uniform item sizes and one painting
// delegate: the entries, each with the id of its record, and the one shown
// beside the list marked under the model's current role. The list is given
// whole each time: an equal one sends no signal, a page of "more" is
// inserted at the end, anything else resets the model.

#include <QAbstractListModel>
#include <algorithm>
#include <string>
#include <vector>

namespace backoffice {

template <class Entry>
class ListRows : public QAbstractListModel {
public:
    ListRows(int currentRole, QObject* parent) : QAbstractListModel(parent), m_currentRole(currentRole) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }

    void setCurrent(const std::string& id) {
        if (id == m_current) return;
        const int before = rowOf(m_current);
        m_current = id;
        for (int row : {before, rowOf(id)})
            if (row >= 0) emit dataChanged(index(row), index(row), {m_currentRole});
    }

    int rowOf(const std::string& id) const {
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].id == id) return static_cast<int>(i);
        return -1;
    }

    std::string idAt(int row) const {
        return row >= 0 && row < rowCount() ? m_rows[static_cast<std::size_t>(row)].id : std::string();
    }

protected:
    void setEntries(std::vector<Entry> rows) {
        if (rows == m_rows) return;
        if (rows.size() > m_rows.size() && std::equal(m_rows.begin(), m_rows.end(), rows.begin())) {
            beginInsertRows({}, static_cast<int>(m_rows.size()), static_cast<int>(rows.size()) - 1);
            m_rows = std::move(rows);
            endInsertRows();
            return;
        }
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }

    // The entry of `index` when it is one of the list's, else null.
    const Entry* entryAt(const QModelIndex& index) const {
        if (!index.isValid() || index.row() >= rowCount()) return nullptr;
        return &m_rows[static_cast<std::size_t>(index.row())];
    }

    bool isCurrent(const Entry& entry) const { return !m_current.empty() && entry.id == m_current; }

private:
    int m_currentRole;
    std::vector<Entry> m_rows;
    std::string m_current;
};

}  // namespace backoffice
