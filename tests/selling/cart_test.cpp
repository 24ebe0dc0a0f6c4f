// The cart, its sale lines and the payment plan of the pay dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "selling/cart.h"

using namespace selling;

namespace {

// The price is a Json value, so a test can pass null or a text as well as a number. With the other
// defaults, not tracked and not weighed, addToCart takes the item as an ordinary line; tests then
// change single members to provoke one refusal at a time.
Json article(const std::string& id, Json price, double taxRate = 21) {
    return Json{{"inventory_item_id", id}, {"title", "Article " + id}, {"sku", "SKU-" + id}, {"ean", nullptr},
                {"price", std::move(price)}, {"tax_rate", taxRate}, {"stock", 4}, {"tracked", false},
                {"weighed", false}, {"thumbnail", nullptr}};
}

// Being tracked, this item is added only together with a SerialUnit; without one addToCart answers
// "serial_needed".
Json phone(const std::string& id, double price = 199) {
    Json item = article(id, price);
    item["tracked"] = true;
    return item;
}

// Adds and expects success.
Cart added(const Cart& cart, const Json& item, std::optional<SerialUnit> unit = std::nullopt) {
    // The check is an EXPECT because gtest's ASSERT macros return without a value and so can't
    // stand in a function that returns a Cart. After an unexpected refusal the test goes on with
    // the lines that came back.
    AddResult result = addToCart(cart, item, unit);
    EXPECT_EQ(result.error, std::nullopt) << item.dump();
    return result.lines;
}

// A key names both the kind of line and its identity: "i:" plus the item id for an ordinary line,
// "s:" plus the serial value for a unit. Comparing the keys therefore checks at once which lines
// exist, of which kind, and in what order.
std::vector<std::string> keys(const Cart& cart) {
    std::vector<std::string> out;
    for (const auto& line : cart) out.push_back(line.key);
    return out;
}

}  // namespace

// ---- Adding --------------------------------------------------------------------

TEST(AddToCart, SameArticleTwiceGrowsOneLine) {
    // Article a1 goes in before and after b2. The second a1 must find its own line and raise it to
    // 2; the list of two keys shows that it was neither appended nor moved behind b2.
    Cart cart = added({}, article("a1", 2.5));
    cart = added(cart, article("b2", 1, 10));
    cart = added(cart, article("a1", 2.5));
    ASSERT_EQ(keys(cart), (std::vector<std::string>{"i:a1", "i:b2"}));
    EXPECT_EQ(cart[0].quantity, 2);
    EXPECT_EQ(cart[0].unit_price, 2.5);
    EXPECT_EQ(cart[0].tax_rate, 21);
    EXPECT_EQ(cart[0].discount_percent, 0);
    EXPECT_EQ(cart[1].tax_rate, 10);
    EXPECT_EQ(cart[0].item["title"], "Article a1");  // the item is kept as received
}

TEST(AddToCart, QuantityStopsAtTheLimit) {
    // The line is put at the limit directly, then one more is added. The helper expects no error,
    // so reaching the limit is not a refusal: the add succeeds and the quantity stays where it
    // was.
    Cart cart = setLineQuantity(added({}, article("a1", 1)), "i:a1", kMaxQuantity);
    cart = added(cart, article("a1", 1));
    EXPECT_EQ(cart[0].quantity, kMaxQuantity);
}

TEST(AddToCart, UnitsGetALineEachAndNeverRepeat) {
    // Both units belong to article p1, so the item id can't tell them apart. The serial value in
    // the key does, which keeps each unit on a line of its own with quantity 1.
    Cart cart = added({}, phone("p1"), SerialUnit{"356938035643809", "loc-1"});
    cart = added(cart, phone("p1"), SerialUnit{"356938035643817", "loc-2"});
    ASSERT_EQ(keys(cart), (std::vector<std::string>{"s:356938035643809", "s:356938035643817"}));
    EXPECT_EQ(cart[1].quantity, 1);
    EXPECT_EQ(cart[1].serial->location_id, "loc-2");

    // A refusal carries the unchanged lines beside the error, so a caller may take over the
    // returned lines without losing the cart.
    const AddResult again = addToCart(cart, phone("p1"), SerialUnit{"356938035643809", "loc-1"});
    EXPECT_EQ(again.error, "serial_repeated");
    EXPECT_EQ(keys(again.lines), keys(cart));
}

TEST(AddToCart, UnitFromAServerSearchResult) {
    Json found = phone("p1");
    // The location arrives here as the number 12 and is read as the text "12", the form in which a
    // SerialUnit holds it.
    found["serial"] = Json{{"value", "356938035643809"}, {"location_id", 12}};
    const auto unit = serialOf(found);
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->value, "356938035643809");
    EXPECT_EQ(unit->location_id, "12");
    EXPECT_EQ(added({}, found, unit)[0].key, "s:356938035643809");

    // A missing serial member and one that is null mean the same: no unit. Either way the caller
    // gets nullopt and can pass it straight on to addToCart.
    EXPECT_EQ(serialOf(phone("p1")), std::nullopt);
    found["serial"] = nullptr;
    EXPECT_EQ(serialOf(found), std::nullopt);
}

TEST(AddToCart, RefusalsInOrderLeaveTheCartAlone) {
    // The cart needs both kinds of line: "plain" as an ordinary one, so that a unit of it is
    // refused, and S1 as a unit, so that the same serial can be offered again.
    const Cart cart = added(added({}, article("plain", 3)), phone("p1"), SerialUnit{"S1", "loc"});
    Json weighedWithoutPrice = article("w", nullptr);
    weighedWithoutPrice["weighed"] = true;
    Json weighed = article("w", 3);
    weighed["weighed"] = true;
    // This article fails two checks, as it is weighed and also tracked without a unit. The error
    // it gets shows which check comes first.
    Json trackedWeighed = phone("tw");
    trackedWeighed["weighed"] = true;

    struct Case {
        const char* name;
        Json item;
        std::optional<SerialUnit> unit;
        const char* error;
    };
    // The order is price, then weight, then serial number. The last case offers S1 for article p2
    // although the cart holds it under p1: a serial value may occur once in the whole cart, not
    // once per article.
    const Case cases[] = {
        {"null price", article("n", nullptr), std::nullopt, "no_price"},
        {"absent price", Json{{"inventory_item_id", "x"}, {"tax_rate", 21}}, std::nullopt, "no_price"},
        {"price before weight", weighedWithoutPrice, std::nullopt, "no_price"},
        {"weighed", weighed, std::nullopt, "weighed"},
        {"weighed before serial", trackedWeighed, std::nullopt, "weighed"},
        {"tracked without unit", phone("p1"), std::nullopt, "serial_needed"},
        {"unit on an ordinary line's article", article("plain", 3), SerialUnit{"S2", "loc"}, "mixes_serial"},
        {"same unit again", phone("p2"), SerialUnit{"S1", "loc"}, "serial_repeated"},
    };
    // Every case starts from the same const cart, so no case depends on the one before it.
    for (const auto& c : cases) {
        const AddResult result = addToCart(cart, c.item, c.unit);
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_EQ(keys(result.lines), keys(cart)) << c.name;
    }

    // An article sold as units refuses an ordinary line, even if it is not tracked now.
    Json untracked = phone("p1");
    untracked["tracked"] = false;
    EXPECT_EQ(addToCart(cart, untracked).error, "mixes_serial");
}

TEST(AddToCart, PricesAndRatesAsTexts) {
    Json item = article("t", "12.50");
    item["tax_rate"] = "10";
    const Cart cart = added({}, item);
    EXPECT_EQ(cart[0].unit_price, 12.5);
    EXPECT_EQ(cart[0].tax_rate, 10);
    // A text that is no number counts like a missing price, so it gives "no_price" rather than an
    // article sold for 0.
    EXPECT_EQ(addToCart({}, article("bad", "gratis")).error, "no_price");
}

// ---- Quantity and discount -------------------------------------------------------

TEST(SetLineQuantity, SetsRemovesAndKeepsUnitsAtOne) {
    Cart cart = added(added({}, article("a", 1)), phone("p"), SerialUnit{"S", "loc"});
    struct Case {
        const char* key;
        double quantity;
        std::vector<std::string> keys;
        // The value -1 means there is nothing to check: the ordinary line is gone then, and the
        // first line left is the unit.
        int quantityOfFirst;
    };
    // Fractions are cut off, so 2.9 becomes 2, but anything above 0 leaves at least 1. Zero and
    // negative values remove the line, 250000 is held at kMaxQuantity, and NaN leaves 1 instead of
    // removing the line. An unknown key changes nothing. A unit line can be removed with 0 like
    // any other.
    const Case cases[] = {
        {"i:a", 3, {"i:a", "s:S"}, 3},
        {"i:a", 2.9, {"i:a", "s:S"}, 2},
        {"i:a", 0.5, {"i:a", "s:S"}, 1},  // a fraction never leaves a line of 0 units
        {"i:a", 250000, {"i:a", "s:S"}, kMaxQuantity},
        {"i:a", 0, {"s:S"}, -1},
        {"i:a", -2, {"s:S"}, -1},
        {"i:a", std::nan(""), {"i:a", "s:S"}, 1},
        {"i:missing", 5, {"i:a", "s:S"}, 1},
        {"s:S", 0, {"i:a"}, 1},
    };
    for (const auto& c : cases) {
        const Cart result = setLineQuantity(cart, c.key, c.quantity);
        EXPECT_EQ(keys(result), c.keys) << c.key << " " << c.quantity;
        if (c.quantityOfFirst > 0) {
            EXPECT_EQ(result[0].quantity, c.quantityOfFirst) << c.key << " " << c.quantity;
        }
    }
    // "+" on a unit line does nothing.
    EXPECT_EQ(setLineQuantity(cart, "s:S", 2)[1].quantity, 1);
    // The original cart is never changed.
    EXPECT_EQ(cart[0].quantity, 1);
}

TEST(SetLineDiscount, RoundsAndHolds) {
    const Cart cart = added({}, article("a", 10));
    struct Case {
        double percent;
        double expected;
    };
    // The percentage is rounded to four decimals, with a half in the fifth going up (33.33335
    // gives 33.3334), and held between 0 and 100. NaN becomes 0, so a bad entry gives no discount.
    const Case cases[] = {{10, 10}, {12.345678, 12.3457}, {-5, 0}, {150, 100}, {std::nan(""), 0}, {33.33335, 33.3334}};
    for (const auto& c : cases) {
        EXPECT_EQ(setLineDiscount(cart, "i:a", c.percent)[0].discount_percent, c.expected) << c.percent;
    }
    EXPECT_EQ(cart[0].discount_percent, 0);
}

TEST(MaxLineDiscount, LargestOfTheLines) {
    // An empty cart gives 0, so callers need no special case for it.
    EXPECT_EQ(maxLineDiscount({}), 0);
    // The largest discount is put on the middle line, between one without discount and one with 7,
    // so code that looked just at the first or the last line would fail.
    Cart cart = added(added(added({}, article("a", 1)), article("b", 1)), article("c", 1));
    cart = setLineDiscount(cart, "i:b", 15.5);
    cart = setLineDiscount(cart, "i:c", 7);
    EXPECT_EQ(maxLineDiscount(cart), 15.5);
}

// ---- Sale lines ------------------------------------------------------------------

TEST(SaleLines, FieldsInOrderWithOptionalParts) {
    // The three lines differ in their optional parts: a plain line with a quantity, a unit with a
    // discount, and an article without a SKU.
    Cart cart = added({}, article("a1", 2.5));
    cart = setLineQuantity(cart, "i:a1", 2);
    cart = added(cart, phone("p1", 199.99), SerialUnit{"IMEI-9", "loc-3"});
    cart = setLineDiscount(cart, "s:IMEI-9", 5);
    Json noSku = article("n", 1, 10);
    noSku["sku"] = nullptr;
    cart = added(cart, noSku);

    const Json json = saleLines(cart);
    // Comparing the text pins the order of the members and the way numbers are written. The
    // discount and the picks appear just on the line that has them, while a null SKU is written as
    // null and not left out.
    EXPECT_EQ(json.dump(),
              R"([{"inventory_item_id":"a1","description":"Article a1","sku":"SKU-a1","quantity":2,"unit_price":2.5,"tax_rate":21},)"
              R"({"inventory_item_id":"p1","description":"Article p1","sku":"SKU-p1","quantity":1,"unit_price":199.99,"discount_percent":5,"tax_rate":21,)"
              R"("picks":[{"location_id":"loc-3","quantity":1,"serial_numbers":["IMEI-9"]}]},)"
              R"({"inventory_item_id":"n","description":"Article n","sku":null,"quantity":1,"unit_price":1,"tax_rate":10}])");

    // Read back, they are the same lines and give the same totals.
    const auto back = json.get<std::vector<SaleLine>>();
    EXPECT_EQ(Json(back), json);
    // Worked through: 2 × 2.50 is 5.00, 199.99 less 5 % is 189.9905 and so 189.99, and the last
    // line is 1.00, which makes 195.99 both from the cart and from the lines read back.
    EXPECT_EQ(saleTotals(back).total, saleTotals(cart).total);
}

// ---- Payment plan ------------------------------------------------------------------

namespace {

Cart cartOf(double price, int quantity = 1) {
    return setLineQuantity(added({}, article("a", price)), "i:a", quantity);
}

// An empty card amount in a mix is read as nothing on the card, and an empty tendered amount as
// exactly the cash due.
PayEntry entry(std::string mode, std::optional<double> card = std::nullopt,
               std::optional<double> tendered = std::nullopt) {
    return {std::move(mode), card, tendered};
}

}  // namespace

TEST(PaymentPlan, RequestsPerMode) {
    const Cart cart = cartOf(17.10);
    struct Case {
        PayEntry entry;
        std::vector<PaymentRequest> requests;
    };
    // A request without an amount is open and takes what the others leave: with 10 on the card,
    // the open cash request stands for 7.10. The card amount is rounded to cents first, so 10.004
    // counts as 10. Parts that would come to zero are dropped, which turns a mix into a single
    // payment.
    const Case cases[] = {
        {entry("cash"), {{"cash", std::nullopt}}},
        {entry("card"), {{"card", std::nullopt}}},
        {entry("transfer"), {{"transfer", std::nullopt}}},
        {entry("cheque"), {{"cheque", std::nullopt}}},
        {entry("other"), {{"other", std::nullopt}}},
        {entry("mixed", 10), {{"card", 10}, {"cash", std::nullopt}}},
        {entry("mixed", 10.004), {{"card", 10}, {"cash", std::nullopt}}},
        {entry("mixed", 17.10), {{"card", std::nullopt}}},  // the whole total: one card payment
        {entry("mixed", 0), {{"cash", std::nullopt}}},      // nothing on the card: cash only
        {entry("mixed"), {{"cash", std::nullopt}}},
    };
    for (const auto& c : cases) {
        const PaymentPlan plan = paymentPlan(cart, c.entry, false);
        EXPECT_EQ(plan.error, std::nullopt) << Json(c.entry.mode);
        EXPECT_EQ(Json(plan.requested), Json(c.requests)) << c.entry.mode << " " << c.entry.card.value_or(-1);
        // This has to be an ASSERT, as the next line reads through the optional.
        ASSERT_TRUE(plan.amounts);
        EXPECT_EQ(plan.amounts->totals.total, 17.10);
    }
}

TEST(PaymentPlan, Errors) {
    const Cart cart = cartOf(17.10);
    struct Case {
        const char* name;
        Cart cart;
        PayEntry entry;
        const char* error;
        // Amounts and requests show how far the plan got. A bad cart or card amount stops it
        // before anything is worked out; too little cash is found afterwards, so the sums are
        // still there beside the error.
        bool hasAmounts;
        std::size_t requests;
    };
    // The values sit right at the edges: 17.11 is one cent over the total and 17.09 one cent
    // short. In the mix, 10 on the card leaves 7.10 in cash, which 7 doesn't cover.
    const Case cases[] = {
        {"empty cart", {}, entry("cash"), "empty", false, 0},
        {"card above total", cart, entry("mixed", 17.11), "card_over_total", false, 0},
        {"negative card", cart, entry("mixed", -1), "card_over_total", false, 0},
        {"not enough cash", cart, entry("cash", std::nullopt, 17.09), "not_enough_cash", true, 1},
        {"not enough cash in a mix", cart, entry("mixed", 10, 7), "not_enough_cash", true, 2},
    };
    for (const auto& c : cases) {
        const PaymentPlan plan = paymentPlan(c.cart, c.entry, false);
        EXPECT_EQ(plan.error, c.error) << c.name;
        EXPECT_EQ(plan.amounts.has_value(), c.hasAmounts) << c.name;
        EXPECT_EQ(plan.requested.size(), c.requests) << c.name;
    }
}

TEST(PaymentPlan, NegativeAndZeroTotals) {
    // A return paid back in cash: the cash due is negative and taken exactly.
    const Cart refund = added({}, article("ret", -20));
    // The price of -20 was accepted by addToCart above, so a negative price is not the same as a
    // missing one.
    PaymentPlan plan = paymentPlan(refund, entry("cash"), false);
    EXPECT_EQ(plan.error, std::nullopt);
    EXPECT_EQ(plan.amounts->payments[0].amount, -20);
    EXPECT_EQ(plan.cash_tendered, -20);
    EXPECT_EQ(plan.amounts->change_due, 0);
    // No card part can lie between 0 and a negative total.
    EXPECT_EQ(paymentPlan(refund, entry("mixed", 0), false).error, "card_over_total");

    // A total of 0 takes no tendered cash, whatever was typed.
    plan = paymentPlan(cartOf(0), entry("cash", std::nullopt, 5), false);
    // The 5 typed is neither an error nor turned into change: with no cash due, the plan reports
    // no tendered cash at all instead of 0.
    EXPECT_EQ(plan.error, std::nullopt);
    EXPECT_EQ(plan.cash_tendered, std::nullopt);
    EXPECT_EQ(plan.amounts->amount_due, 0);
}

TEST(PaymentPlan, CashTenderedAndChange) {
    const Cart cart = cartOf(17.10);
    // Nothing typed: exactly the cash due, no change.
    PaymentPlan plan = paymentPlan(cart, entry("cash"), false);
    EXPECT_EQ(plan.cash_tendered, 17.10);
    EXPECT_EQ(plan.amounts->change_due, 0);

    plan = paymentPlan(cart, entry("cash", std::nullopt, 20), false);
    EXPECT_EQ(plan.cash_tendered, 20);
    // In plain doubles 20 - 17.10 is slightly less than 2.90, so this exact comparison holds only
    // if the change is brought to whole cents.
    EXPECT_EQ(plan.amounts->change_due, 2.90);

    plan = paymentPlan(cart, entry("mixed", 10, 10), false);
    EXPECT_EQ(plan.amounts->cash_due, 7.10);
    EXPECT_EQ(plan.amounts->change_due, 2.90);

    // No cash at all: no tendered cash, even if something was typed.
    plan = paymentPlan(cart, entry("card", std::nullopt, 50), false);
    EXPECT_EQ(plan.error, std::nullopt);
    EXPECT_EQ(plan.cash_tendered, std::nullopt);
    EXPECT_EQ(plan.amounts->change_due, 0);
}

TEST(PaymentPlan, StampDutyOnCash) {
    const Cart cart = cartOf(1250);
    PaymentPlan plan = paymentPlan(cart, entry("cash"), true);
    // The stamp comes on top of the total and is part of the cash due: 1250 + 13 = 1263.
    EXPECT_EQ(plan.amounts->stamp, 13);
    EXPECT_EQ(plan.amounts->amount_due, 1263);
    EXPECT_EQ(plan.cash_tendered, 1263);  // the exact cash due, stamp included

    plan = paymentPlan(cart, entry("cash", std::nullopt, 1250), true);
    EXPECT_EQ(plan.error, "not_enough_cash");  // the stamp is owed too

    // The stamp flag is still on here, but without a cash part there is no stamp to pay.
    plan = paymentPlan(cart, entry("card"), true);
    EXPECT_EQ(plan.amounts->stamp, 0);
    EXPECT_EQ(plan.amounts->amount_due, 1250);
}

TEST(PaymentPlan, JsonRoundTrip) {
    // A mix covers both forms of a request, one with an amount and an open one whose amount member
    // is left out.
    const PaymentPlan plan = paymentPlan(cartOf(17.10), entry("mixed", 10, 10), true);
    const Json json = plan;
    EXPECT_EQ(json["requested"].dump(), R"([{"method":"card","amount":10},{"method":"cash"}])");
    EXPECT_EQ(json["cash_tendered"], 10);
    // The error member is written as null even when the plan is fine. Reading a member through a
    // const Json requires that it exists.
    EXPECT_TRUE(json["error"].is_null());
    EXPECT_EQ(Json(json.get<PaymentPlan>()), json);
}
