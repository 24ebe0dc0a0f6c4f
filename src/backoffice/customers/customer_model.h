#pragma once
// The customer list as a model for a list view with uniform item sizes and
// one painting delegate: five hundred records cost one row each, not a
// widget each.

#include <QString>
#include <string>

#include "backoffice/list_rows.h"
#include "base/json.h"

namespace customers {

struct CustomerEntry {
    std::string id;
    QString name, code, taxId, contact, city;
    bool inactive = false;
    bool operator==(const CustomerEntry&) const = default;
};

class CustomerModel : public backoffice::ListRows<customers::CustomerEntry> {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        CodeRole,
        InactiveRole,
        TaxIdRole,
        ContactRole,
        CityRole,
        CurrentRole,
    };

    explicit CustomerModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void setCustomers(const Json& list);
};

}  // namespace customers
