#pragma once
// The customer list as a model for a list view with uniform item sizes and
// one painting delegate: five hundred records cost one row each, not a
// widget each. An equal list sends no signal; a page of "more" is inserted
// at the end.

#include <QAbstractListModel>
#include <QString>
#include <string>
#include <vector>

#include "base/json.h"

namespace customers {

class CustomerModel : public QAbstractListModel {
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

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void setCustomers(const Json& list);
    void setCurrent(const std::string& id);
    int rowOf(const std::string& id) const;
    std::string idAt(int row) const;

private:
    struct Entry {
        std::string id;
        QString name, code, taxId, contact, city;
        bool inactive = false;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> m_rows;
    std::string m_current;
};

}  // namespace customers
