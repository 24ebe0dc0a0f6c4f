// Reading the sale records back from the store and the outbox: what an older
// version, a hand-edited file or a damaged value gives. Numbers may be texts,
// texts may be numbers, a counted quantity stays within its bounds, and a
// part of the wrong kind reads as missing instead of losing the whole record.

#include <gtest/gtest.h>

#include "selling/cart.h"
#include "selling/charge.h"
#include "selling/money.h"

using namespace selling;

namespace {

CartLine lineFrom(const char* text) {
    return Json::parse(text).get<CartLine>();
}

}  // namespace

TEST(SaleRecordsJson, QuantitiesAreCountedWithinBounds) {
    const struct {
        const char* quantity;
        int expected;
    } cases[] = {
        {"2", 2},    {"\"3\"", 3},    {"2.7", 2},  {"-4", 0}, {"1e12", kMaxQuantity},
        {"null", 1}, {"\"many\"", 1}, {"true", 1}, {"[]", 1},
    };
    for (const auto& c : cases) {
        const std::string text = std::string(R"({"key":"i:1","quantity":)") + c.quantity + "}";
        EXPECT_EQ(lineFrom(text.c_str()).quantity, c.expected) << c.quantity;
        EXPECT_EQ(Json::parse(text).get<SaleLine>().quantity, c.expected) << c.quantity;
        EXPECT_EQ(Json::parse(text).get<Pick>().quantity, c.expected) << c.quantity;
    }
    EXPECT_EQ(lineFrom("{}").quantity, 1);  // missing: one unit
}

TEST(SaleRecordsJson, NumbersAndTextsOfEitherKind) {
    const CartLine line =
        lineFrom(R"({"key":42,"unit_price":"3.50","discount_percent":" 5 ","tax_rate":"abc",)"
                 R"("serial":{"value":"IMEI-1","location_id":7}})");
    EXPECT_EQ(line.key, "42");
    EXPECT_EQ(line.unit_price, 3.5);
    EXPECT_EQ(line.discount_percent, 5);
    EXPECT_EQ(line.tax_rate, 0);  // not a number: as if missing
    ASSERT_TRUE(line.serial);
    EXPECT_EQ(line.serial->location_id, "7");
    EXPECT_TRUE(line.item.is_object());  // no item: an empty one, never null

    const SaleLine sale = Json::parse(R"({"sku":12,"picks":{"not":"a list"},)"
                                      R"("description":null})")
                              .get<SaleLine>();
    EXPECT_EQ(sale.sku, "12");
    EXPECT_TRUE(sale.picks.empty());
    EXPECT_EQ(sale.description, "");

    const Pick pick = Json::parse(R"({"serial_numbers":["A",7,null]})").get<Pick>();
    EXPECT_EQ(pick.serial_numbers, (std::vector<std::string>{"A", "7", ""}));

    const Totals totals = Json::parse(R"({"line_amounts":[1.5,"2.25","x"],"total":"3.75",)"
                                      R"("tax_breakdown":"none"})")
                              .get<Totals>();
    EXPECT_EQ(totals.line_amounts, (std::vector<double>{1.5, 2.25, 0}));
    EXPECT_EQ(totals.total, 3.75);
    EXPECT_TRUE(totals.tax_breakdown.empty());
}

TEST(SaleRecordsJson, OptionalPartsOfTheWrongKindReadAsNone) {
    const PaymentPlan plan = Json::parse(R"({"amounts":[1],"requested":{"method":"cash"},)"
                                         R"("cash_tendered":"lots","error":5})")
                                 .get<PaymentPlan>();
    EXPECT_EQ(plan.amounts, std::nullopt);
    EXPECT_TRUE(plan.requested.empty());
    EXPECT_EQ(plan.cash_tendered, std::nullopt);
    EXPECT_EQ(plan.error, "5");

    const ChargeResult result =
        Json::parse(
            R"({"number":"T-1","offline":1,"printed":"yes","sale_id":null,"change":"0.50"})")
            .get<ChargeResult>();
    EXPECT_TRUE(result.offline);
    EXPECT_FALSE(result.printed);
    EXPECT_EQ(result.sale_id, std::nullopt);
    EXPECT_EQ(result.change, 0.5);

    // A damaged element of a list reads as an empty record; the list survives.
    const auto lines =
        Json::parse(R"([{"inventory_item_id":"a"},"junk"])").get<std::vector<SaleLine>>();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].inventory_item_id, "a");
    EXPECT_EQ(lines[1].inventory_item_id, "");
}

TEST(SaleRecordsJson, PendingChargeKeepsItsOwnRules) {
    PendingCharge pending = Json::parse(R"({"key":"k","sent":0,"bank_cents":"1250",)"
                                        R"("request":"junk","pay":{"cash_tendered":5}})")
                                .get<PendingCharge>();
    // Read back, a pending charge always counts as sent: its fate is unknown.
    EXPECT_EQ(pending.sent, 1);
    EXPECT_EQ(pending.bank_cents, 1250);
    EXPECT_EQ(pending.request.idempotency_key, "");
    EXPECT_EQ(pending.pay.cash_tendered, 5);

    for (const char* cents : {"0", "-3", "null", "\"x\""}) {
        const std::string text = std::string(R"({"key":"k","bank_cents":)") + cents + "}";
        EXPECT_EQ(Json::parse(text).get<PendingCharge>().bank_cents, std::nullopt) << cents;
    }

    pending.bank_cents.reset();
    const Json written = pending;
    EXPECT_TRUE(written["bank_cents"].is_null());
    EXPECT_EQ(written["sent"], 1);
}
