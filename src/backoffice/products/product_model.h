#pragma once
// The rows of the products list as a model for a list view with uniform item
// sizes and one painting delegate: a catalogue of thousands of items costs
// one row each, and only the rows shown are ever read from the copy.

#include <QAbstractListModel>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "base/json.h"

class CatalogIndex;

namespace products {

class ProductModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        CodeRole,
        PriceRole,
        StockTextRole,
        StockStateRole,  // int of StockState
        ThumbnailRole,
        CurrentRole,
    };

    explicit ProductModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Shows the items of `catalog` at `positions`, in that order.
    void setRows(std::shared_ptr<const CatalogIndex> catalog, std::vector<std::size_t> positions);
    void setCurrent(const std::string& id);
    int rowOf(const std::string& id) const;
    Json itemAt(int row) const;

private:
    std::shared_ptr<const CatalogIndex> m_catalog;
    std::vector<std::size_t> m_positions;
    std::vector<std::string> m_ids;
    std::string m_current;
};

// The pill text of an item's stock: the service label, "sold out (n)",
// "n left", or the quantity available.
QString stockPillText(const Json& item);

}  // namespace products
