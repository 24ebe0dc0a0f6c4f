#pragma once
// The products view's rules that need no screen: the stock state of an item,
// how a quantity reads, the counters over the whole catalogue copy, and which
// rows the list shows for a search text and a filter.

#include <QString>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "base/json.h"

class CatalogIndex;

namespace products {

inline constexpr long long kLowStock = 5;  // "low" at this many or fewer
inline constexpr std::size_t kPage = 100;  // rows shown at first and added by "more"

enum class StockState { Service, Out, Low, Ok };

// "service" when `service` is set; "out" when `available` is 0 or less;
// "low" for an item without a unit of measure and `available` at most five;
// "ok" otherwise.
StockState stockState(const Json& item);

// A quantity of `item`: thousandths of its unit written with at most three
// decimals, a space and the unit when it has a `measure_unit`; otherwise the
// plain whole number.
QString quantityText(const Json& item, long long quantity);

// `sku`, else `ean`, else "—".
QString codeOf(const Json& item);
// "—" without a price, else the price in its currency.
QString priceText(const Json& item);

struct Counters {
    std::size_t items = 0;
    std::size_t out = 0;
    std::size_t low = 0;
    std::map<std::string, double> value;  // stock at selling price, by currency
    // The positions of the items out of stock and low in stock, in catalogue
    // order: the rows of the filters, which then read no item.
    std::vector<std::size_t> outRows, lowRows;
};
Counters countersOf(const CatalogIndex& catalog);
// The value sums joined by " · ", or "—" when there is none.
QString valueText(const Counters& counters);

enum class Filter { All, Out, Low };
// Pressing the filter `pressed` while `active` is on.
Filter pressFilter(Filter active, Filter pressed);

// The catalogue positions of the rows: every match of a non-blank search
// (in the search's order), else every item in catalogue order; with the
// filter "out" or "low", only the rows in that state, as `counters` (those
// of `catalog`) list them.
std::vector<std::size_t> rowsFor(const CatalogIndex& catalog, const QString& search, Filter filter,
                                 const Counters& counters);

}  // namespace products
