#pragma once
// The document list as a model for a list view with uniform item sizes and
// one painting delegate. An equal list sends no signal; a page of "more" is
// inserted at the end.

#include <QAbstractListModel>
#include <QString>
#include <string>
#include <vector>

#include "base/json.h"

namespace documents {

class DocumentModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, NumberRole, DateRole, CustomerRole, KindRole, DraftRole, StateRole, AmountRole, CurrentRole };

    explicit DocumentModel(QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The texts are made in `lang`.
    void setDocuments(const Json& list, const QString& lang);
    void setCurrent(const std::string& id);
    int rowOf(const std::string& id) const;
    std::string idAt(int row) const;

private:
    struct Entry {
        std::string id;
        QString number, date, customer, kind, state, amount;
        bool draft = false;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> m_rows;
    std::string m_current;
};

}  // namespace documents
