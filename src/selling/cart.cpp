/*
 * Builds and changes the ticket's lines, turns them into the lines of a sale, and works out how
 * the sale is paid. A catalogue item enters through addToCart, which copies its price and tax rate
 * into a CartLine; the quantity and discount functions then find that line by its key and return a
 * changed copy of the cart. saleLines and paymentPlan both start from the finished cart, the
 * latter leaving the arithmetic to saleTotals and saleAmounts. The JSON part at the end adjusts
 * how single fields are read and written, and has to come before the record definitions that use
 * it.
 */
#include "selling/cart.h"

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "base/json_fields.h"

namespace selling {

using json_fields::flagAt;
using json_fields::numberAt;
using json_fields::optionalTextAt;
using json_fields::textAt;

namespace {

std::string itemIdOf(const Json& item) {
    return textAt(item, "inventory_item_id");
}

}  // namespace

// A unit without a value counts as no unit, since the value is what identifies its cart line.
std::optional<SerialUnit> serialOf(const Json& item) {
    if (!item.is_object()) return std::nullopt;
    const auto found = item.find("serial");
    if (found == item.end() || !found->is_object()) return std::nullopt;
    SerialUnit unit = found->get<SerialUnit>();
    if (unit.value.empty()) return std::nullopt;
    return unit;
}

std::optional<double> itemPrice(const Json& item) {
    return numberAt(item, "price");
}

// The order of the checks decides which code is given when several apply: a weighed article
// without a price gives "no_price". Every refusal returns the cart as it came.
AddResult addToCart(const Cart& cart, const Json& item, const std::optional<SerialUnit>& unit) {
    const std::optional<double> price = itemPrice(item);
    if (!price) return {cart, "no_price"};
    if (flagAt(item, "weighed")) return {cart, "weighed"};
    if (flagAt(item, "tracked") && !unit) return {cart, "serial_needed"};

    const std::string id = itemIdOf(item);
    const bool withUnit = unit.has_value();
    for (const auto& line : cart) {
        // Unit lines and ordinary lines of one article never mix.
        if (line.serial.has_value() != withUnit && itemIdOf(line.item) == id) return {cart, "mixes_serial"};
    }

    // Price and tax rate are fixed on the line now; saleLines later reads these copies, not the
    // item.
    CartLine added;
    added.item = item;
    added.quantity = 1;
    added.unit_price = *price;
    added.discount_percent = 0;
    added.tax_rate = numberAt(item, "tax_rate").value_or(0);

    if (withUnit) {
        for (const auto& line : cart) {
            // Compared by value alone, across all articles and locations, because the key is built
            // from the value: a repeat would give two lines the same key, and changing one would
            // change both.
            if (line.serial && line.serial->value == unit->value) return {cart, "serial_repeated"};
        }
        added.key = "s:" + unit->value;
        added.serial = unit;
        Cart lines = cart;
        lines.push_back(std::move(added));
        return {std::move(lines), std::nullopt};
    }

    added.key = "i:" + id;
    Cart lines = cart;
    for (auto& line : lines) {
        if (!line.serial && line.key == added.key) {
            CartLine grown = line;
            // The existing line keeps its own price, discount and item; what was prepared in
            // `added` is dropped. At the limit the quantity stays at 100000 and no error is given.
            grown.quantity = std::min(line.quantity + 1, kMaxQuantity);
            line = std::move(grown);
            return {std::move(lines), std::nullopt};
        }
    }
    lines.push_back(std::move(added));
    return {std::move(lines), std::nullopt};
}

Cart setLineQuantity(const Cart& cart, std::string_view key, double quantity) {
    // NaN would pass the `quantity <= 0` test and reach the conversion to int, which is undefined
    // for it.
    if (std::isnan(quantity)) return cart;
    Cart lines;
    lines.reserve(cart.size());
    for (const auto& line : cart) {
        if (line.key != key) {
            lines.push_back(line);
            continue;
        }
        if (quantity <= 0) continue;  // the line goes
        // The limits are applied while the value is still a double, so 2.9 becomes 2 and 1e12
        // becomes 100000 without overflowing the int.
        CartLine changed = line;
        // A fraction below one would leave a line of 0 units: it keeps 1 instead.
        changed.quantity = line.serial ? 1 : static_cast<int>(std::clamp(std::floor(quantity), 1.0, double(kMaxQuantity)));
        lines.push_back(std::move(changed));
    }
    return lines;
}

Cart setLineDiscount(const Cart& cart, std::string_view key, double percent) {
    // This has to come before the clamp, whose comparisons are all false for NaN and would let it
    // through.
    if (std::isnan(percent)) percent = 0;
    // Scaling by 10000 keeps four decimals: 12.34567 becomes 123456.7, then 123457, then 12.3457.
    const double rounded = std::clamp(roundToWhole(percent * 10000) / 10000, 0.0, 100.0);
    Cart lines = cart;
    for (auto& line : lines) {
        if (line.key == key) {
            CartLine changed = line;
            changed.discount_percent = rounded;
            line = std::move(changed);
        }
    }
    return lines;
}

double maxLineDiscount(const Cart& cart) {
    double largest = 0;
    for (const auto& line : cart) largest = std::max(largest, line.discount_percent);
    return largest;
}

std::vector<SaleLine> saleLines(const Cart& cart) {
    std::vector<SaleLine> lines;
    lines.reserve(cart.size());
    for (const auto& line : cart) {
        SaleLine sale;
        sale.inventory_item_id = itemIdOf(line.item);
        sale.description = textAt(line.item, "title");
        sale.sku = optionalTextAt(line.item, "sku");
        sale.quantity = line.quantity;
        sale.unit_price = line.unit_price;
        sale.discount_percent = line.discount_percent;
        sale.tax_rate = line.tax_rate;
        // A unit line has quantity 1, so its single pick names one serial number at the unit's
        // location.
        if (line.serial) sale.picks.push_back({line.serial->location_id, 1, {line.serial->value}});
        lines.push_back(std::move(sale));
    }
    return lines;
}

PaymentPlan paymentPlan(const Cart& cart, const PayEntry& entry, bool stampDuty) {
    PaymentPlan plan;
    if (cart.empty()) {
        plan.error = "empty";
        return plan;
    }
    Totals totals = saleTotals(cart);
    // Amounts are compared as Cents, so that binary fractions in the doubles cannot tip an
    // equality or limit test.
    const Cents total = toCents(totals.total);

    if (entry.mode == kMixed) {
        const Cents card = toCents(entry.card.value_or(0));
        if (card < 0 || card > total) {
            plan.error = "card_over_total";
            return plan;
        }
        // A mixed payment with nothing or everything on the card becomes a single request.
        // Otherwise, with a total of 50.00 and 20.00 on the card, the card request carries 20.00
        // and the cash request has no amount. With a total of 0 this branch wins, giving cash.
        if (card == 0) {
            plan.requested = {{std::string(kCash), std::nullopt}};
        } else if (card == total) {
            plan.requested = {{std::string(kCard), std::nullopt}};
        } else {
            plan.requested = {{std::string(kCard), fromCents(card)}, {std::string(kCash), std::nullopt}};
        }
    } else {
        plan.requested = {{entry.mode, std::nullopt}};
    }

    const bool withCash = std::any_of(plan.requested.begin(), plan.requested.end(),
                                      [](const PaymentRequest& r) { return r.method == kCash; });
    try {
        // The first calculation runs without tendered cash, because its cash_due is needed both as
        // the default for the tendered amount and as the minimum to check against. When cash is
        // involved, the second one repeats it with the tendered amount, reusing the totals moved
        // out of the first result.
        SaleAmounts amounts = saleAmounts(std::move(totals), plan.requested, {stampDuty, std::nullopt});
        if (!withCash || total == 0) {
            plan.amounts = std::move(amounts);
            return plan;
        }
        const double tendered = entry.tendered.value_or(amounts.cash_due);
        const Cents cashDue = toCents(amounts.cash_due);
        plan.amounts = saleAmounts(std::move(amounts.totals), plan.requested, {stampDuty, tendered});
        plan.cash_tendered = tendered;
        // Unlike the other errors, this one leaves the amounts and the tendered cash in the plan:
        // 15.00 against 17.30 due gives a complete plan plus the code.
        if (toCents(tendered) < cashDue) plan.error = "not_enough_cash";
    } catch (const CodeError&) {
        // Only CodeError becomes "invalid"; other exceptions go on to the caller. The requested
        // payments stay in the plan.
        plan.amounts.reset();
        plan.cash_tendered.reset();
        plan.error = "invalid";
    }
    return plan;
}

}  // namespace selling

// ---- JSON --------------------------------------------------------------------------

namespace {

// A count read back from a record, held to what a line can hold; one unit
// when it is missing or not a number.
void readCount(const Json& j, const char* name, int& out) {
    const double count = json_fields::numberAt(j, name).value_or(1);
    // Clamping comes before the cast, since converting an out-of-range double to int is undefined:
    // 3.7 reads as 3 and 250000 as 100000.
    out = static_cast<int>(std::clamp(std::floor(count), 0.0, double(selling::kMaxQuantity)));
}

}  // namespace

// These specialisations are chosen by member pointer, so each affects one field only. They must be
// declared before anything instantiates the general template for that field, and in a namespace
// enclosing json_record, hence outside selling.
template <>
void json_record::readField<&selling::CartLine::quantity>(const Json& j, const char* name, int& out,
                                                          Format) {
    readCount(j, name, out);
}
template <>
void json_record::readField<&selling::Pick::quantity>(const Json& j, const char* name, int& out,
                                                      Format) {
    readCount(j, name, out);
}
template <>
void json_record::readField<&selling::SaleLine::quantity>(const Json& j, const char* name, int& out,
                                                          Format) {
    readCount(j, name, out);
}

// The catalogue item as it was stored, whatever it holds; an empty one when
// the line has none.
template <>
void json_record::readField<&selling::CartLine::item>(const Json& j, const char* name, Json& out,
                                                      Format) {
    const auto found = j.find(name);
    out = found != j.end() ? *found : Json::object();
}

// The server's sale lines leave out what says nothing: no discount, no picks.
template <>
void json_record::writeField<&selling::SaleLine::discount_percent>(Json& j, const char* name,
                                                                   const double& value,
                                                                   Format format) {
    // The test is for exactly 0, so even a discount of 0.0001 is written.
    if (value != 0) write(j, name, value, format);
}
template <>
void json_record::writeField<&selling::SaleLine::picks>(Json& j, const char* name,
                                                        const std::vector<selling::Pick>& value,
                                                        Format format) {
    if (!value.empty()) write(j, name, value, format);
}

namespace selling {

using json_record::kSaleRecord;

// Keep SaleLine's fields in this order, which the header promises for its JSON.
QUELVO_JSON_RECORD(SerialUnit, "serial", kSaleRecord, value, location_id)
QUELVO_JSON_RECORD(CartLine, "cart line", kSaleRecord, key, item, quantity, unit_price,
                   discount_percent, tax_rate, serial)
QUELVO_JSON_RECORD(Pick, "pick", kSaleRecord, location_id, quantity, serial_numbers)
QUELVO_JSON_RECORD(SaleLine, "sale line", kSaleRecord, inventory_item_id, description, sku,
                   quantity, unit_price, discount_percent, tax_rate, picks)
QUELVO_JSON_RECORD(PaymentPlan, "payment plan", kSaleRecord, amounts, requested, cash_tendered,
                   error)

}  // namespace selling
