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

// A count read back from a record, held to what a line can hold.
int countAt(const Json& json, std::string_view key) {
    const double count = numberAt(json, key).value_or(1);
    return static_cast<int>(std::clamp(std::floor(count), 0.0, double(kMaxQuantity)));
}

}  // namespace

std::optional<SerialUnit> serialOf(const Json& item) {
    if (!item.is_object()) return std::nullopt;
    const auto found = item.find("serial");
    if (found == item.end() || !found->is_object()) return std::nullopt;
    SerialUnit unit = found->get<SerialUnit>();
    if (unit.value.empty()) return std::nullopt;
    return unit;
}

AddResult addToCart(const Cart& cart, const Json& item, const std::optional<SerialUnit>& unit) {
    const std::optional<double> price = numberAt(item, "price");
    if (!price) return {cart, "no_price"};
    if (flagAt(item, "weighed")) return {cart, "weighed"};
    if (flagAt(item, "tracked") && !unit) return {cart, "serial_needed"};

    const std::string id = itemIdOf(item);
    const bool withUnit = unit.has_value();
    for (const auto& line : cart) {
        // Unit lines and ordinary lines of one article never mix.
        if (line.serial.has_value() != withUnit && itemIdOf(line.item) == id) return {cart, "mixes_serial"};
    }

    CartLine added;
    added.item = item;
    added.quantity = 1;
    added.unit_price = *price;
    added.discount_percent = 0;
    added.tax_rate = numberAt(item, "tax_rate").value_or(0);

    if (withUnit) {
        for (const auto& line : cart) {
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
            grown.quantity = std::min(line.quantity + 1, kMaxQuantity);
            line = std::move(grown);
            return {std::move(lines), std::nullopt};
        }
    }
    lines.push_back(std::move(added));
    return {std::move(lines), std::nullopt};
}

Cart setLineQuantity(const Cart& cart, std::string_view key, double quantity) {
    if (std::isnan(quantity)) return cart;
    Cart lines;
    lines.reserve(cart.size());
    for (const auto& line : cart) {
        if (line.key != key) {
            lines.push_back(line);
            continue;
        }
        if (quantity <= 0) continue;  // the line goes
        CartLine changed = line;
        // A fraction below one would leave a line of 0 units: it keeps 1 instead.
        changed.quantity = line.serial ? 1 : static_cast<int>(std::clamp(std::floor(quantity), 1.0, double(kMaxQuantity)));
        lines.push_back(std::move(changed));
    }
    return lines;
}

Cart setLineDiscount(const Cart& cart, std::string_view key, double percent) {
    if (std::isnan(percent)) percent = 0;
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
    const Cents total = toCents(totals.total);

    if (entry.mode == kMixed) {
        const Cents card = toCents(entry.card.value_or(0));
        if (card < 0 || card > total) {
            plan.error = "card_over_total";
            return plan;
        }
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
        SaleAmounts amounts = saleAmounts(std::move(totals), plan.requested, {stampDuty, std::nullopt});
        if (!withCash || total == 0) {
            plan.amounts = std::move(amounts);
            return plan;
        }
        const double tendered = entry.tendered.value_or(amounts.cash_due);
        const Cents cashDue = toCents(amounts.cash_due);
        plan.amounts = saleAmounts(std::move(amounts.totals), plan.requested, {stampDuty, tendered});
        plan.cash_tendered = tendered;
        if (toCents(tendered) < cashDue) plan.error = "not_enough_cash";
    } catch (const CodeError&) {
        plan.amounts.reset();
        plan.cash_tendered.reset();
        plan.error = "invalid";
    }
    return plan;
}

// ---- JSON --------------------------------------------------------------------------

void to_json(Json& json, const SerialUnit& unit) {
    json = Json::object();
    json["value"] = unit.value;
    json["location_id"] = unit.location_id;
}

void from_json(const Json& json, SerialUnit& unit) {
    unit.value = textAt(json, "value");
    unit.location_id = textAt(json, "location_id");
}

void to_json(Json& json, const CartLine& line) {
    json = Json::object();
    json["key"] = line.key;
    json["item"] = line.item;
    json["quantity"] = line.quantity;
    json["unit_price"] = numberJson(line.unit_price);
    json["discount_percent"] = numberJson(line.discount_percent);
    json["tax_rate"] = numberJson(line.tax_rate);
    json["serial"] = line.serial ? Json(*line.serial) : Json(nullptr);
}

void from_json(const Json& json, CartLine& line) {
    line.key = textAt(json, "key");
    line.item = json.contains("item") ? json.at("item") : Json::object();
    line.quantity = countAt(json, "quantity");
    line.unit_price = numberAt(json, "unit_price").value_or(0);
    line.discount_percent = numberAt(json, "discount_percent").value_or(0);
    line.tax_rate = numberAt(json, "tax_rate").value_or(0);
    if (const auto found = json.find("serial"); found != json.end() && found->is_object()) {
        line.serial = found->get<SerialUnit>();
    } else {
        line.serial.reset();
    }
}

void to_json(Json& json, const Pick& pick) {
    json = Json::object();
    json["location_id"] = pick.location_id;
    json["quantity"] = pick.quantity;
    json["serial_numbers"] = pick.serial_numbers;
}

void from_json(const Json& json, Pick& pick) {
    pick.location_id = textAt(json, "location_id");
    pick.quantity = countAt(json, "quantity");
    pick.serial_numbers.clear();
    if (const auto found = json.find("serial_numbers"); found != json.end() && found->is_array()) {
        for (const auto& serial : *found) pick.serial_numbers.push_back(json_fields::textOf(serial));
    }
}

void to_json(Json& json, const SaleLine& line) {
    json = Json::object();
    json["inventory_item_id"] = line.inventory_item_id;
    json["description"] = line.description;
    json["sku"] = line.sku ? Json(*line.sku) : Json(nullptr);
    json["quantity"] = line.quantity;
    json["unit_price"] = numberJson(line.unit_price);
    if (line.discount_percent != 0) json["discount_percent"] = numberJson(line.discount_percent);
    json["tax_rate"] = numberJson(line.tax_rate);
    if (!line.picks.empty()) json["picks"] = line.picks;
}

void from_json(const Json& json, SaleLine& line) {
    line.inventory_item_id = textAt(json, "inventory_item_id");
    line.description = textAt(json, "description");
    line.sku = optionalTextAt(json, "sku");
    line.quantity = countAt(json, "quantity");
    line.unit_price = numberAt(json, "unit_price").value_or(0);
    line.discount_percent = numberAt(json, "discount_percent").value_or(0);
    line.tax_rate = numberAt(json, "tax_rate").value_or(0);
    line.picks.clear();
    if (const auto found = json.find("picks"); found != json.end() && found->is_array()) {
        line.picks = found->get<std::vector<Pick>>();
    }
}

void to_json(Json& json, const PaymentPlan& plan) {
    json = Json::object();
    json["amounts"] = plan.amounts ? Json(*plan.amounts) : Json(nullptr);
    json["requested"] = plan.requested;
    json["cash_tendered"] = plan.cash_tendered ? numberJson(*plan.cash_tendered) : Json(nullptr);
    json["error"] = plan.error ? Json(*plan.error) : Json(nullptr);
}

void from_json(const Json& json, PaymentPlan& plan) {
    plan = PaymentPlan();
    if (const auto found = json.find("amounts"); found != json.end() && found->is_object()) {
        plan.amounts = found->get<SaleAmounts>();
    }
    if (const auto found = json.find("requested"); found != json.end() && found->is_array()) {
        plan.requested = found->get<std::vector<PaymentRequest>>();
    }
    plan.cash_tendered = numberAt(json, "cash_tendered");
    plan.error = optionalTextAt(json, "error");
}

}  // namespace selling
