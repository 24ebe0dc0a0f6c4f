/*
 * Feeds a list view from positions in a shared catalogue, reading an item when the view asks for
 * its row. setRows stores the catalogue, the positions and the ids of the rows side by side, so
 * one row number indexes both vectors. data() answers from those ids where it can and otherwise
 * reads the item and formats it through the products rules. setCurrent marks one id, which
 * survives a change of rows because it is kept apart from them.
 */
#include "backoffice/products/product_model.h"

#include <algorithm>

#include "backoffice/fields.h"
#include "backoffice/products/products.h"
#include "catalog/catalog_index.h"
#include "i18n/i18n.h"

namespace products {

ProductModel::ProductModel(QObject* parent) : QAbstractListModel(parent) {}

int ProductModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_positions.size());
}

QString stockPillText(const Json& item) {
    // A quantity with its unit reads left to right in every language.
    const QString available =
        i18n::leftToRightRun(quantityText(item, static_cast<long long>(backoffice::numberOf(item, "available"))));
    switch (stockState(item)) {
        case StockState::Service:
            return i18n::t("prod.service");
        case StockState::Out:
            return i18n::t("prod.pill_out", {{"n", available}});
        case StockState::Low:
            return i18n::t("prod.pill_low", {{"n", available}});
        // Plenty in stock needs no wording: the bare quantity is returned below.
        case StockState::Ok:
            break;
    }
    return available;
}

QVariant ProductModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || !m_catalog) return {};
    const std::size_t row = static_cast<std::size_t>(index.row());
    // The id and current roles come from m_ids, so they are answered before the item is read from
    // the catalogue.
    if (role == IdRole) return QString::fromStdString(m_ids[row]);
    if (role == CurrentRole) return !m_current.empty() && m_ids[row] == m_current;
    const Json item = m_catalog->item(m_positions[row]);
    switch (role) {
        case Qt::DisplayRole:
        case TitleRole:
            return backoffice::textOf(item, "title");
        case CodeRole:
            return codeOf(item);
        case PriceRole:
            return priceText(item);
        case StockTextRole:
            return stockPillText(item);
        case StockStateRole:
            return static_cast<int>(stockState(item));
        case ThumbnailRole:
            return backoffice::textOf(item, "thumbnail");
        default:
            return {};
    }
}

// The ids are read up front because they decide how the view is told: nothing for the same rows,
// an insertion when the old rows are a prefix of the new, a reset for the rest.
void ProductModel::setRows(std::shared_ptr<const CatalogIndex> catalog, std::vector<std::size_t> positions) {
    std::vector<std::string> ids;
    ids.reserve(positions.size());
    for (std::size_t position : positions)
        ids.push_back(backoffice::textOf(catalog->item(position), "inventory_item_id").toStdString());
    if (catalog == m_catalog && ids == m_ids) return;
    // With rows a, b shown, a, b, c is an insertion, while a, c, b is a reset. A different
    // catalogue object resets even when the ids agree, since the items behind them may differ.
    const bool appended = catalog == m_catalog && ids.size() > m_ids.size() &&
                          std::equal(m_ids.begin(), m_ids.end(), ids.begin());
    if (appended) {
        // The last row is inclusive: growing from 100 rows to 200 announces 100 to 199. The
        // members must change between the begin and end calls.
        beginInsertRows({}, static_cast<int>(m_ids.size()), static_cast<int>(ids.size()) - 1);
        m_catalog = std::move(catalog);
        m_positions = std::move(positions);
        m_ids = std::move(ids);
        endInsertRows();
        return;
    }
    beginResetModel();
    m_catalog = std::move(catalog);
    m_positions = std::move(positions);
    m_ids = std::move(ids);
    endResetModel();
}

void ProductModel::setCurrent(const std::string& id) {
    if (id == m_current) return;
    // The old row has to be found before m_current is overwritten; either row may be -1 when its
    // id is not listed.
    const int before = rowOf(m_current);
    m_current = id;
    const int after = rowOf(id);
    for (int row : {before, after})
        if (row >= 0) emit dataChanged(index(row), index(row), {CurrentRole});
}

int ProductModel::rowOf(const std::string& id) const {
    if (id.empty()) return -1;
    for (std::size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == id) return static_cast<int>(i);
    return -1;
}

Json ProductModel::itemAt(int row) const {
    if (row < 0 || row >= rowCount() || !m_catalog) return nullptr;
    return m_catalog->item(m_positions[static_cast<std::size_t>(row)]);
}

}  // namespace products
