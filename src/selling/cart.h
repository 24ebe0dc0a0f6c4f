#pragma once
// The cart (the lines of the ticket being sold), the sale lines derived from it,
// and the payment plan of the pay dialog. Every operation is pure: it returns a
// new cart or plan and changes nothing else; a line is replaced, never edited.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/json_record.h"
#include "selling/money.h"

namespace selling {

inline constexpr int kMaxQuantity = 100000;

// One unit of an article that has an IMEI or serial number, and where it is.
struct SerialUnit {
    std::string value;
    std::string location_id;
};

struct CartLine {
    std::string key;  // "i:" + inventory_item_id, or "s:" + serial value on a unit line
    Json item;        // the catalogue item as it was when added
    int quantity = 1;  // 1 to kMaxQuantity; always 1 on a unit line
    double unit_price = 0;
    double discount_percent = 0;  // 0 to 100, up to 4 decimals
    double tax_rate = 0;
    std::optional<SerialUnit> serial;  // the unit sold, on a unit line
};

using Cart = std::vector<CartLine>;

struct AddResult {
    Cart lines;                        // the new cart, or the old one when refused
    std::optional<std::string> error;  // "no_price", "weighed", "serial_needed", "mixes_serial",
                                       // "serial_repeated"; shown as "cart." + code
};

// The unit a server search result carries in its "serial" field, if any.
std::optional<SerialUnit> serialOf(const Json& item);

// Adds one unit of a catalogue item. An ordinary article grows its line by one
// (up to kMaxQuantity); a unit gets a line of its own.
// An article's price, a number or a numeric text as answers may write it;
// none when it has no usable price. The tiles and the cart read it here, so
// that a tile offers exactly the articles the cart takes.
std::optional<double> itemPrice(const Json& item);

AddResult addToCart(const Cart& cart, const Json& item, const std::optional<SerialUnit>& unit = std::nullopt);

// Quantity above 0: its whole part (at least 1, at most kMaxQuantity; always 1
// on a unit line). 0 or less: the line goes. An unknown key changes nothing.
Cart setLineQuantity(const Cart& cart, std::string_view key, double quantity);

// The percent rounded to 4 decimals and held between 0 and 100 (not a number: 0).
Cart setLineDiscount(const Cart& cart, std::string_view key, double percent);

// The largest discount_percent of the lines; 0 for an empty cart.
double maxLineDiscount(const Cart& cart);

// ---- Sale lines ------------------------------------------------------------------

struct Pick {
    std::string location_id;
    int quantity = 1;
    std::vector<std::string> serial_numbers;
};

// The line sent to the server, stored in the outbox and printed. JSON fields in
// this order; discount_percent only when not 0, picks only on a unit line.
struct SaleLine {
    std::string inventory_item_id;
    std::string description;
    std::optional<std::string> sku;
    int quantity = 1;
    double unit_price = 0;
    double discount_percent = 0;
    double tax_rate = 0;
    std::vector<Pick> picks;
};

std::vector<SaleLine> saleLines(const Cart& cart);

// ---- Payment plan ------------------------------------------------------------------

// What is typed and chosen in the pay dialog.
struct PayEntry {
    std::string mode = "cash";        // one of kPaymentModes
    std::optional<double> card;       // the card part of a "mixed" payment
    std::optional<double> tendered;   // the cash the customer hands over
};

struct PaymentPlan {
    std::optional<SaleAmounts> amounts;  // none with the errors "empty", "card_over_total", "invalid"
    std::vector<PaymentRequest> requested;
    std::optional<double> cash_tendered;  // none when no cash is involved
    std::optional<std::string> error;     // "empty", "card_over_total", "invalid", "not_enough_cash";
                                          // shown as "pay." + code
};

// Recomputed on every change in the pay dialog. Cash with nothing typed as
// tendered takes the exact cash due.
PaymentPlan paymentPlan(const Cart& cart, const PayEntry& entry, bool stampDuty);

// ---- JSON --------------------------------------------------------------------------

QUELVO_JSON_RECORD_DECLARE(SerialUnit)
QUELVO_JSON_RECORD_DECLARE(CartLine)
QUELVO_JSON_RECORD_DECLARE(Pick)
QUELVO_JSON_RECORD_DECLARE(SaleLine)
QUELVO_JSON_RECORD_DECLARE(PaymentPlan)

}  // namespace selling
