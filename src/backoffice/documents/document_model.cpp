#include "backoffice/documents/document_model.h"

#include <algorithm>

#include "backoffice/documents/documents.h"
#include "backoffice/fields.h"
#include "i18n/i18n.h"
#include "selling/money.h"

namespace documents {

using backoffice::textOf;

DocumentModel::DocumentModel(QObject* parent) : QAbstractListModel(parent) {}

int DocumentModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant DocumentModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Entry& e = m_rows[static_cast<size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case NumberRole: return e.number;
        case IdRole: return QString::fromStdString(e.id);
        case DateRole: return e.date;
        case CustomerRole: return e.customer;
        case KindRole: return e.kind;
        case DraftRole: return e.draft;
        case StateRole: return e.state;
        case AmountRole: return e.amount;
        case CurrentRole: return !m_current.empty() && e.id == m_current;
        default: return {};
    }
}

void DocumentModel::setDocuments(const Json& list, const QString& lang) {
    std::vector<Entry> rows;
    for (const Json& d : list.is_array() ? list : Json::array()) {
        const QString number = textOf(d, "number");
        const QString issued = textOf(d, "issue_date");
        const QString customer = d.is_object() && d.value("customer", Json()).is_object() ? textOf(d["customer"], "name") : QString();
        const bool draft = textOf(d, "status") == QLatin1String("draft");
        const QString currency = textOf(d, "currency_code");
        rows.push_back({textOf(d, "id").toStdString(),
                        number.isEmpty() ? i18n::translate(lang, "inv.no_number") : number,
                        documentDate(issued.isEmpty() ? textOf(d, "created_at") : issued, lang, i18n::Year::TwoDigits),
                        customer.isEmpty() ? i18n::translate(lang, "inv.no_customer") : customer,
                        i18n::translate(lang, QStringLiteral("inv.kind.") + textOf(d, "kind")),
                        i18n::translate(lang, draft ? "inv.status.draft" : "inv.status.issued"),
                        selling::formatMoney(shownAmount(d), currency.isEmpty() ? "eur" : currency.toStdString()),
                        draft});
    }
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

void DocumentModel::setCurrent(const std::string& id) {
    if (id == m_current) return;
    const int before = rowOf(m_current);
    m_current = id;
    for (int row : {before, rowOf(id)})
        if (row >= 0) emit dataChanged(index(row), index(row), {CurrentRole});
}

int DocumentModel::rowOf(const std::string& id) const {
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id) return static_cast<int>(i);
    return -1;
}

std::string DocumentModel::idAt(int row) const {
    return row >= 0 && row < rowCount() ? m_rows[static_cast<size_t>(row)].id : std::string();
}

}  // namespace documents
