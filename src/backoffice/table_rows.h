#pragma once
// What the back office's table models have in common: a list of rows of one
// kind under column titles given as message keys. A view hands the whole
// list again each time anything may have changed, so only a real change
// reaches the table: the same rows and titles send nothing, and a view keeps
// its scroll position and the row it shows chosen; the same rows in another
// language change the titles alone; rows that only add to the end of the list
// are inserted; anything else resets the model. A long list can be handed out
// a page at a time as the view scrolls (fetchMore). Each model says what its
// cells show under which roles (data()).

#include <QAbstractTableModel>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "i18n/i18n.h"

namespace backoffice {

template <class Row>
class TableRows : public QAbstractTableModel {
public:
    // `pageSize` 0 shows every row at once; otherwise the rows are handed
    // out that many at a time.
    explicit TableRows(QObject* parent = nullptr, int pageSize = 0)
        : QAbstractTableModel(parent), m_pageSize(std::max(0, pageSize)) {}

    // `headers` are message keys read in `lang` (an empty key is a column without a title).
    void setRows(std::vector<Row> rows, const QStringList& headers, const QString& lang = i18n::currentLanguage()) {
        QStringList titles;
        for (const QString& key : headers) titles << (key.isEmpty() ? QString() : i18n::translate(lang, key));
        const bool sameTitles = headers == m_headers && titles == m_titles;
        if (rows == m_rows && headers == m_headers) {
            if (!sameTitles) {
                m_titles = titles;
                if (!m_headers.isEmpty()) emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(m_headers.size()) - 1);
            }
            return;
        }
        m_titles = titles;
        // A list that was empty is reset, so that a view fits its columns to the first rows.
        const bool onlyAdded = m_pageSize == 0 && headers == m_headers && !m_rows.empty() &&
                               rows.size() > m_rows.size() && std::equal(m_rows.begin(), m_rows.end(), rows.begin());
        if (onlyAdded) {
            beginInsertRows(QModelIndex(), static_cast<int>(m_rows.size()), static_cast<int>(rows.size()) - 1);
            m_rows = std::move(rows);
            m_shown = m_rows.size();
            endInsertRows();
            if (!sameTitles) emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(m_headers.size()) - 1);
            return;
        }
        beginResetModel();
        m_rows = std::move(rows);
        m_headers = headers;
        m_shown = m_pageSize == 0 ? m_rows.size() : std::min(m_rows.size(), static_cast<std::size_t>(m_pageSize));
        endResetModel();
    }

    // Every row given, those not handed out yet included.
    const std::vector<Row>& rows() const { return m_rows; }

    bool canFetchMore(const QModelIndex& parent) const override { return !parent.isValid() && m_shown < m_rows.size(); }

    void fetchMore(const QModelIndex& parent) override {
        if (!canFetchMore(parent)) return;
        const std::size_t next = std::min(m_rows.size(), m_shown + static_cast<std::size_t>(std::max(1, m_pageSize)));
        beginInsertRows(QModelIndex(), static_cast<int>(m_shown), static_cast<int>(next) - 1);
        m_shown = next;
        endInsertRows();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_shown);
    }

    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_titles.size()) return {};
        return m_titles[section];
    }

protected:
    // The row of `index` when it is a cell of a row handed out, else null.
    const Row* rowAt(const QModelIndex& index) const {
        if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return nullptr;
        return &m_rows[static_cast<std::size_t>(index.row())];
    }

private:
    std::vector<Row> m_rows;
    QStringList m_headers;
    QStringList m_titles;  // the headers in the language they were last given in
    int m_pageSize = 0;
    std::size_t m_shown = 0;  // the rows handed out
};

}  // namespace backoffice
