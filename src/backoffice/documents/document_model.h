#pragma once
// The document list as a model for a list view with uniform item sizes and
// one painting delegate.

#include <QString>
#include <string>

#include "backoffice/list_rows.h"
#include "base/json.h"

namespace documents {

struct DocumentEntry {
    std::string id;
    QString number, date, customer, kind, state, amount;
    bool draft = false;
    bool operator==(const DocumentEntry&) const = default;
};

class DocumentModel : public backoffice::ListRows<documents::DocumentEntry> {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, NumberRole, DateRole, CustomerRole, KindRole, DraftRole, StateRole, AmountRole, CurrentRole };

    explicit DocumentModel(QObject* parent = nullptr);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The texts are made in `lang`.
    void setDocuments(const Json& list, const QString& lang);
};

}  // namespace documents
