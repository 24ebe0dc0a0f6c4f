/*
 * Derives what the products view shows from loosely typed JSON items, treating a missing or
 * wrongly typed member as absent. stockState is the one rule for the state of an item, and
 * countersOf applies it in a single pass over the catalogue, keeping the rows of each filter along
 * with the totals. rowsFor then reuses those rows, so the counters passed to it must come from the
 * same catalogue. Quantities of items with a unit are thousandths, which affects their text, their
 * value and the low-stock rule.
 */
#include "backoffice/products/products.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <numeric>

#include "backoffice/fields.h"
#include "catalog/catalog_index.h"
#include "i18n/i18n.h"
#include "selling/money.h"

namespace products {

namespace {

bool flag(const Json& item, const char* member) {
    if (!item.is_object()) return false;
    const auto found = item.find(member);
    return found != item.end() && found->is_boolean() && found->get<bool>();
}

// The cast drops the fraction, so 0.9 reads as 0 and stockState calls such an item out of stock.
long long wholeOf(const Json& item, const char* member) {
    if (!item.is_object()) return 0;
    const auto found = item.find(member);
    return found != item.end() && found->is_number() ? static_cast<long long>(found->get<double>()) : 0;
}

bool hasNumber(const Json& item, const char* member) {
    if (!item.is_object()) return false;
    const auto found = item.find(member);
    return found != item.end() && found->is_number();
}

QString unitOf(const Json& item) {
    return backoffice::textOf(item, "measure_unit").trimmed();
}

}  // namespace

StockState stockState(const Json& item) {
    // A service is settled first, so its quantity cannot make it out or low.
    if (flag(item, "service")) return StockState::Service;
    const long long available = wholeOf(item, "available");
    if (available <= 0) return StockState::Out;
    // The threshold counts whole pieces. For an item in kg, 5 would mean 0.005 kg, so measured
    // items go from Ok straight to Out.
    if (unitOf(item).isEmpty() && available <= kLowStock) return StockState::Low;
    return StockState::Ok;
}

QString quantityText(const Json& item, long long quantity) {
    const QString unit = unitOf(item);
    if (unit.isEmpty()) return QString::number(quantity);
    // Measured items are counted in thousandths of their unit, written as
    // the till's language writes numbers.
    return i18n::interfaceLocale().toString(static_cast<double>(quantity) / 1000.0, 'f', QLocale::FloatingPointShortest) +
           QLatin1Char(' ') + unit;
}

QString codeOf(const Json& item) {
    const QString sku = backoffice::textOf(item, "sku").trimmed();
    if (!sku.isEmpty()) return sku;
    const QString ean = backoffice::textOf(item, "ean").trimmed();
    return ean.isEmpty() ? QStringLiteral("—") : ean;
}

QString priceText(const Json& item) {
    if (!hasNumber(item, "price")) return QStringLiteral("—");
    return selling::formatMoney(item["price"].get<double>(), backoffice::textOf(item, "currency_code").toStdString());
}

Counters countersOf(const CatalogIndex& catalog) {
    Counters counters;
    counters.items = catalog.size();
    for (std::size_t i = 0; i < catalog.size(); ++i) {
        const Json item = catalog.item(i);
        const StockState state = stockState(item);
        if (state == StockState::Out) counters.outRows.push_back(i);
        if (state == StockState::Low) counters.lowRows.push_back(i);
        // The filter rows are gathered before this line, so an item without a price still counts
        // as out or low and is left out of the value alone.
        if (state == StockState::Service || !hasNumber(item, "price") || !hasNumber(item, "stock")) continue;
        const double stock = item["stock"].get<double>();
        if (stock <= 0) continue;
        // The price is per whole unit: 1500 thousandths at a price of 4 add 1.5 * 4 = 6.
        const double units = unitOf(item).isEmpty() ? stock : stock / 1000.0;
        // Each currency has its own sum, as amounts in different currencies cannot be added.
        counters.value[backoffice::textOf(item, "currency_code").toStdString()] += item["price"].get<double>() * units;
    }
    counters.out = counters.outRows.size();
    counters.low = counters.lowRows.size();
    return counters;
}

QString valueText(const Counters& counters) {
    QStringList sums;
    for (const auto& [currency, sum] : counters.value) sums << selling::formatMoney(sum, currency);
    return sums.isEmpty() ? QStringLiteral("—") : sums.join(QStringLiteral(" · "));
}

Filter pressFilter(Filter active, Filter pressed) {
    // Pressing the active filter again turns it off.
    return pressed == active ? Filter::All : pressed;
}

std::vector<std::size_t> rowsFor(const CatalogIndex& catalog, const QString& search, Filter filter,
                                 const Counters& counters) {
    const QString text = search.trimmed();
    if (filter != Filter::All) {
        const std::vector<std::size_t>& inState = filter == Filter::Out ? counters.outRows : counters.lowRows;
        if (text.isEmpty()) return inState;
        // The limit is the whole catalogue, because a shorter one could cut off matches before the
        // filter has picked its own.
        std::vector<std::size_t> rows = catalog.searchPositions(text, catalog.size());
        std::erase_if(rows, [&](std::size_t position) {
            // Binary search needs ascending positions, which countersOf guarantees by walking the
            // catalogue from 0. The matches keep the order of the search.
            return !std::binary_search(inState.begin(), inState.end(), position);
        });
        return rows;
    }
    if (!text.isEmpty()) return catalog.searchPositions(text, catalog.size());
    std::vector<std::size_t> rows(catalog.size());
    std::iota(rows.begin(), rows.end(), std::size_t{0});
    return rows;
}

}  // namespace products
