/*
 * Turns a JSON array of customer records into rows and serves them to a view by role. setCustomers
 * does the shaping once, so data only looks up ready values; the current mark alone is worked out
 * on each read.
 */
#include "backoffice/customers/customer_model.h"

#include "backoffice/customers/customers.h"

namespace customers {

CustomerModel::CustomerModel(QObject* parent) : ListRows(CurrentRole, parent) {}

QVariant CustomerModel::data(const QModelIndex& index, int role) const {
    const CustomerEntry* entry = entryAt(index);
    if (!entry) return {};
    const CustomerEntry& e = *entry;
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
            return isCurrent(e);
        default:
            return {};
    }
}

void CustomerModel::setCustomers(const Json& list) {
    std::vector<CustomerEntry> rows;
    if (list.is_array()) {
        rows.reserve(list.size());
        for (const Json& c : list) {
            // The values follow CustomerEntry's field order, and the five texts share a type, so a
            // swap would still compile. A record without is_active counts as active; the code may
            // stay empty, with no dash.
            rows.push_back({textOf(c, "id").toStdString(), textOf(c, "name"), textOf(c, "code").trimmed(),
                            orDash(textOf(c, "tax_id").trimmed()), contact(c), orDash(textOf(c, "city").trimmed()),
                            c.is_object() && c.value("is_active", true) == false});
        }
    }
    setEntries(std::move(rows));
}

}  // namespace customers
