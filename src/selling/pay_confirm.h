#pragma once
// What pressing "Cobrar" in the pay dialog does next, decided from the dialog's
// state alone. The dialog calls nextConfirmStep on each press, again after the
// authorisation dialog succeeds (with after_authorization set), and again after
// the card terminal accepted the card part (with prepaid_cents set).

#include <optional>
#include <string>

#include "selling/cart.h"
#include "selling/money.h"

namespace selling {

struct ConfirmState {
    bool busy = false;                   // a charge is in flight, or the sale is already charged
    bool promotions_allow = false;       // PromotionsCheck::allowsCharge for the connection state now
    bool promotions_online = false;      // the connection state that check was made in
    bool after_authorization = false;    // continuing once the authorisation dialog succeeded
    double max_discount = 0;             // maxLineDiscount of the cart
    double seller_limit = 0;             // max_discount of the operator at the till (0 when none)
    std::optional<double> authorized_percent;  // discount covered by an authorisation already given
    bool tpe_attempt_unresolved = false;       // a card terminal attempt still awaits its answer
    std::optional<Cents> prepaid_cents;        // card amount the terminal already accepted
    bool terminal_on_cable = false;            // a card terminal is set up on a cable
    bool manual_card = false;                  // the cashier keys the card in on the terminal
};

enum class ConfirmAction {
    Ignore,            // the button does nothing (disabled, or a charge is running or done)
    ShowError,         // show the message `message`
    AskAuthorization,  // open the discount authorisation dialog
    SendToTerminal,    // send `card_cents` to the card terminal first
    Charge,            // call charge with `bank_cents`
};

struct ConfirmStep {
    ConfirmAction action = ConfirmAction::Ignore;
    std::string message;              // ShowError: a message key ("pay.not_enough_cash", ...)
    Cents card_cents = 0;             // SendToTerminal: the card part
    bool recheck_promotions = false;  // SendToTerminal: ask the server for promotions once more first
    std::optional<Cents> bank_cents;  // Charge: the card part when the terminal already took it
};

ConfirmStep nextConfirmStep(const PaymentPlan& plan, const ConfirmState& state);

}  // namespace selling
