// The checks before a charge: the promotions question and the confirm steps of
// the pay dialog.
#include <gtest/gtest.h>

#include <stdexcept>

#include "base/errors.h"
#include "selling/pay_confirm.h"
#include "selling/promotions_check.h"

using namespace selling;

// ---- Promotions check ----------------------------------------------------------

TEST(PromotionsCheck, OfflineOrWithoutRegisterIsNoneAtOnce) {
    PromotionsCheck check;
    // The argument says whether the till is online at the moment of the charge. A new check has no
    // result, so it blocks in both situations.
    EXPECT_FALSE(check.allowsCharge(true));  // nothing asked yet
    EXPECT_FALSE(check.allowsCharge(false));

    // The arguments are whether the till is online and whether it has a register. An empty return
    // means there is no question to send: the result is settled at once and no answer will follow.
    EXPECT_EQ(check.start(false, true), std::nullopt);
    EXPECT_EQ(check.status(), PromotionsStatus::None);
    EXPECT_TRUE(check.allowsCharge(false));
    EXPECT_FALSE(check.allowsCharge(true));  // the connection came back: ask again

    EXPECT_EQ(check.start(true, false), std::nullopt);
    EXPECT_EQ(check.status(), PromotionsStatus::None);
    // This result was obtained while online, so it holds for an online charge even though nothing
    // was asked.
    EXPECT_TRUE(check.allowsCharge(true));
}

TEST(PromotionsCheck, AnswersDecideTheResult) {
    struct Case {
        const char* body;
        PromotionsStatus status;
    };
    // One discount above zero is enough for Some. Amounts may arrive as numbers or as text, so
    // "0.00" counts as zero and "2.5" as a discount. An empty list or a negative value means no
    // promotion.
    const Case cases[] = {
        {R"({"line_discounts":[0,0,0]})", PromotionsStatus::None},
        {R"({"line_discounts":[]})", PromotionsStatus::None},
        {R"({"line_discounts":[0,"0.00",0]})", PromotionsStatus::None},
        {R"({"line_discounts":[0,5,0]})", PromotionsStatus::Some},
        {R"({"line_discounts":["2.5"]})", PromotionsStatus::Some},
        {R"({"line_discounts":[-1]})", PromotionsStatus::None},
    };
    for (const auto& c : cases) {
        // Each body gets its own check, so a result left by the previous case cannot hide a wrong
        // one.
        PromotionsCheck check;
        const auto question = check.start(true, true);
        ASSERT_TRUE(question);
        EXPECT_EQ(check.status(), PromotionsStatus::Checking);
        EXPECT_FALSE(check.allowsCharge(true));
        EXPECT_TRUE(check.answer(*question, Json::parse(c.body)));
        EXPECT_EQ(check.status(), c.status) << c.body;
        // Only None lets the charge through. Some blocks it, because the amounts on screen do not
        // yet include the promotion.
        EXPECT_EQ(check.allowsCharge(true), c.status == PromotionsStatus::None) << c.body;
        EXPECT_FALSE(check.allowsCharge(false)) << c.body;  // obtained online, not valid offline
    }
}

TEST(PromotionsCheck, OnlyTheLatestQuestionCounts) {
    PromotionsCheck check;
    const auto first = check.start(true, true);
    const auto second = check.start(true, true);
    ASSERT_TRUE(first && second);
    // The number returned by start is what ties an answer to its question, so two questions must
    // never share one.
    EXPECT_NE(*first, *second);

    // The first question's late answer would have allowed the charge: ignored.
    EXPECT_FALSE(check.answer(*first, Json::parse(R"({"line_discounts":[0]})")));
    EXPECT_EQ(check.status(), PromotionsStatus::Checking);
    // A late failure is as stale as a late answer. Accepting it would set Failed while the second
    // question is still open.
    EXPECT_FALSE(check.fail(*first, std::make_exception_ptr(NetworkError())));
    EXPECT_EQ(check.status(), PromotionsStatus::Checking);

    EXPECT_TRUE(check.answer(*second, Json::parse(R"({"line_discounts":[3]})")));
    EXPECT_EQ(check.status(), PromotionsStatus::Some);
    // A second answer to the same question changes nothing either.
    EXPECT_FALSE(check.answer(*second, Json::parse(R"({"line_discounts":[0]})")));
    EXPECT_EQ(check.status(), PromotionsStatus::Some);

    // Going offline while a question is out: the answer arriving later is stale.
    const auto third = check.start(true, true);
    // Starting offline sends nothing but must still retire the open question. Otherwise the late
    // discount of 7 would replace None with Some and block the offline charge.
    EXPECT_EQ(check.start(false, true), std::nullopt);
    EXPECT_FALSE(check.answer(*third, Json::parse(R"({"line_discounts":[7]})")));
    EXPECT_TRUE(check.allowsCharge(false));
}

TEST(PromotionsCheck, FailureKeepsTheErrorUntilAskedAgain) {
    PromotionsCheck check;
    const auto question = check.start(true, true);
    EXPECT_TRUE(check.fail(*question, std::make_exception_ptr(ApiError(500, "Error interno", std::nullopt, {}))));
    EXPECT_EQ(check.status(), PromotionsStatus::Failed);
    EXPECT_FALSE(check.allowsCharge(true));
    // The failure is kept as an exception pointer, so rethrowing it gives back the original type
    // and the caller can tell an ApiError from a NetworkError.
    EXPECT_THROW(std::rethrow_exception(check.error()), ApiError);

    const auto retry = check.start(true, true);
    // Asking again clears the old error at once, before any answer arrives, so a retry does not
    // run with the previous failure still showing.
    EXPECT_EQ(check.error(), nullptr);
    EXPECT_TRUE(check.answer(*retry, Json::parse(R"({"line_discounts":[0]})")));
    EXPECT_TRUE(check.allowsCharge(true));
}

TEST(PromotionsCheck, RequestLinesLeaveOutTexts) {
    // addToCart hands back the new cart in its result, so each step has to store it before the
    // next one builds on it.
    Cart cart = addToCart({}, Json{{"inventory_item_id", "a"}, {"title", "Café"}, {"sku", "C1"}, {"price", 2}, {"tax_rate", 10}}).lines;
    cart = addToCart(cart, Json{{"inventory_item_id", "p"}, {"title", "Teléfono"}, {"sku", nullptr}, {"price", 99},
                                {"tax_rate", 21}, {"tracked", true}},
                     SerialUnit{"IMEI1", "loc"})
               .lines;
    // The line is addressed by its key, here "i:" followed by the item id, and not by its
    // position.
    cart = setLineDiscount(cart, "i:a", 10);
    // Title, sku, tracking flag and serial unit stay out of the request. The discount is written
    // only for the line that has one, so the second line carries no discount_percent.
    EXPECT_EQ(promotionsRequestLines(cart).dump(),
              R"([{"inventory_item_id":"a","quantity":1,"unit_price":2,"discount_percent":10,"tax_rate":10},)"
              R"({"inventory_item_id":"p","quantity":1,"unit_price":99,"tax_rate":21}])");
}

// ---- Confirm steps ---------------------------------------------------------------

namespace {

// One unit without discount, with tax already in the price, makes the sale total equal to the
// given price.
Cart cartOf(double price) {
    return addToCart({}, Json{{"inventory_item_id", "a"}, {"title", "A"}, {"price", price}, {"tax_rate", 21}}).lines;
}

ConfirmState ready() {
    // This is the state in which nothing stands in the way of a charge. Each case changes only the
    // fields it is about, so a different outcome comes from those fields.
    ConfirmState state;
    state.promotions_allow = true;
    state.promotions_online = true;
    return state;
}

}  // namespace

TEST(ConfirmSequence, StepsInOrder) {
    const Cart cart = cartOf(100);
    // The braces hold the method, the card part of a mixed payment and the cash handed over. The
    // last three plans are wrong on purpose: 50 in cash for 100, an empty cart, and a card part of
    // 150 over a total of 100.
    const PaymentPlan cash = paymentPlan(cart, {"cash", std::nullopt, std::nullopt}, false);
    const PaymentPlan card = paymentPlan(cart, {"card", std::nullopt, std::nullopt}, false);
    const PaymentPlan mixed = paymentPlan(cart, {"mixed", 40, std::nullopt}, false);
    const PaymentPlan shortCash = paymentPlan(cart, {"cash", std::nullopt, 50}, false);
    const PaymentPlan empty = paymentPlan({}, {"cash", std::nullopt, std::nullopt}, false);
    const PaymentPlan overCard = paymentPlan(cart, {"mixed", 150, std::nullopt}, false);

    struct Case {
        const char* name;
        // A reference is enough because the plans are locals of this test and outlive the table.
        const PaymentPlan& plan;
        ConfirmState state;
        ConfirmAction action;
        std::string message;
    };
    auto with = [](auto change) {
        ConfirmState state = ready();
        change(state);
        return state;
    };
    // Several cases set two obstacles at once to fix which one wins. The order is busy,
    // promotions, plan errors, discount authorisation, then the terminal's checks. Limits are
    // inclusive: 10 against a limit of 10 charges, while 20 with only 15 authorised asks again.
    // Uncleared promotions are ignored on a first press but become an error after authorisation. A
    // prepaid amount must equal the card part, which is 0 for a cash sale, and a matching one is
    // not sent to the terminal again.
    const Case cases[] = {
        {"plain cash charge", cash, ready(), ConfirmAction::Charge, ""},
        {"charge in flight", cash, with([](auto& s) { s.busy = true; }), ConfirmAction::Ignore, ""},
        {"promotions not cleared", cash, with([](auto& s) { s.promotions_allow = false; }), ConfirmAction::Ignore, ""},
        {"busy wins over errors", shortCash, with([](auto& s) { s.busy = true; }), ConfirmAction::Ignore, ""},
        {"promotions before plan errors", shortCash, with([](auto& s) { s.promotions_allow = false; }),
         ConfirmAction::Ignore, ""},
        {"not enough cash", shortCash, ready(), ConfirmAction::ShowError, "pay.not_enough_cash"},
        {"empty", empty, ready(), ConfirmAction::ShowError, "pay.empty"},
        {"card over total", overCard, ready(), ConfirmAction::ShowError, "pay.card_over_total"},
        {"plan error before authorisation", shortCash, with([](auto& s) { s.max_discount = 20; }),
         ConfirmAction::ShowError, "pay.not_enough_cash"},
        {"discount above limit", cash, with([](auto& s) { s.max_discount = 20; s.seller_limit = 10; }),
         ConfirmAction::AskAuthorization, ""},
        {"discount at the limit", cash, with([](auto& s) { s.max_discount = 10; s.seller_limit = 10; }),
         ConfirmAction::Charge, ""},
        {"authorisation before the terminal's checks", cash,
         with([](auto& s) { s.max_discount = 20; s.tpe_attempt_unresolved = true; }),
         ConfirmAction::AskAuthorization, ""},
        {"authorised already", cash, with([](auto& s) { s.max_discount = 20; s.authorized_percent = 20; }),
         ConfirmAction::Charge, ""},
        {"authorised for less", cash, with([](auto& s) { s.max_discount = 20; s.authorized_percent = 15; }),
         ConfirmAction::AskAuthorization, ""},
        {"after authorisation, promotions lapsed", cash,
         with([](auto& s) { s.after_authorization = true; s.promotions_allow = false; s.max_discount = 20; }),
         ConfirmAction::ShowError, "pay.promotions_panel"},
        {"after authorisation", cash, with([](auto& s) { s.after_authorization = true; s.max_discount = 20; }),
         ConfirmAction::Charge, ""},
        {"unresolved terminal attempt", card, with([](auto& s) { s.tpe_attempt_unresolved = true; }),
         ConfirmAction::ShowError, "error.tpe_attempt"},
        {"prepaid differs from card part", mixed, with([](auto& s) { s.prepaid_cents = 5000; }),
         ConfirmAction::ShowError, "tpe.prepaid_mismatch"},
        {"prepaid on a cash sale", cash, with([](auto& s) { s.prepaid_cents = 5000; }), ConfirmAction::ShowError,
         "tpe.prepaid_mismatch"},
        {"card on a cable goes to the terminal", card, with([](auto& s) { s.terminal_on_cable = true; }),
         ConfirmAction::SendToTerminal, ""},
        {"card keyed in by hand", card, with([](auto& s) { s.terminal_on_cable = true; s.manual_card = true; }),
         ConfirmAction::Charge, ""},
        {"cash with a terminal", cash, with([](auto& s) { s.terminal_on_cable = true; }), ConfirmAction::Charge, ""},
        {"card without a terminal on a cable", card, ready(), ConfirmAction::Charge, ""},
        {"card already prepaid", card, with([](auto& s) { s.terminal_on_cable = true; s.prepaid_cents = 10000; }),
         ConfirmAction::Charge, ""},
    };
    for (const auto& c : cases) {
        // The step is worked out from the plan and the state alone, so no dialog or terminal is
        // needed to test the order.
        const ConfirmStep step = nextConfirmStep(c.plan, c.state);
        EXPECT_EQ(step.action, c.action) << c.name;
        EXPECT_EQ(step.message, c.message) << c.name;
    }
}

TEST(ConfirmSequence, TerminalAndBankCents) {
    const Cart cart = cartOf(100);
    const PaymentPlan mixed = paymentPlan(cart, {"mixed", 40, std::nullopt}, false);

    ConfirmState state = ready();
    state.terminal_on_cable = true;
    ConfirmStep step = nextConfirmStep(mixed, state);
    // The card amount and the recheck flag belong to this action, so the test stops here if
    // another one was chosen.
    ASSERT_EQ(step.action, ConfirmAction::SendToTerminal);
    EXPECT_EQ(step.card_cents, 4000);
    EXPECT_TRUE(step.recheck_promotions);  // online: promotions are asked once more

    state.promotions_online = false;
    // Offline there is nobody to ask, so the promotions result already held has to do.
    EXPECT_FALSE(nextConfirmStep(mixed, state).recheck_promotions);

    // Once the terminal accepted the card part, the charge carries it as bank cents.
    state.prepaid_cents = 4000;
    // 4000 equals the card part of 40.00, so the mismatch check passes. The terminal is still on
    // the cable, but the paid card part must not be sent to it a second time.
    step = nextConfirmStep(mixed, state);
    ASSERT_EQ(step.action, ConfirmAction::Charge);
    EXPECT_EQ(step.bank_cents, 4000);

    // Without a prepaid amount there are no bank cents.
    EXPECT_EQ(nextConfirmStep(mixed, ready()).bank_cents, std::nullopt);
}
