/*
 * Picks one step per call from the plan and the dialog state, keeping nothing between calls. The
 * checks run in a fixed order and the first that applies returns, so each later one can rely on
 * the earlier ones. A call that continues after an authorisation skips the first block but still
 * goes through everything below it.
 */
#include "selling/pay_confirm.h"

namespace selling {

namespace {

ConfirmStep showError(std::string message) {
    ConfirmStep step;
    step.action = ConfirmAction::ShowError;
    step.message = std::move(message);
    return step;
}

}  // namespace

ConfirmStep nextConfirmStep(const PaymentPlan& plan, const ConfirmState& state) {
    // A double press must never charge twice.
    if (state.busy) return {};

    if (!state.after_authorization) {
        if (!state.promotions_allow) return {};  // the button is disabled
        if (plan.error) return showError("pay." + *plan.error);
        if (!plan.amounts) return showError("pay.invalid");
        const bool authorized = state.authorized_percent && *state.authorized_percent >= state.max_discount;
        // Strictly above the limit: with a limit of 10, a discount of 10 passes and 15 asks,
        // unless an authorisation for 15 or more was already given.
        if (state.max_discount > state.seller_limit && !authorized) {
            ConfirmStep step;
            step.action = ConfirmAction::AskAuthorization;
            return step;
        }
    }

    // The connection may have changed while the authorisation was asked for.
    if (!state.promotions_allow) return showError("pay.promotions_panel");
    if (state.tpe_attempt_unresolved) return showError("error.tpe_attempt");
    // Repeated because a call after an authorisation skipped the same test above, and the amounts
    // are dereferenced just below.
    if (plan.error || !plan.amounts) return showError("pay." + plan.error.value_or("invalid"));

    const Cents card = methodCents(plan.amounts->payments, kCard);
    if (state.prepaid_cents && *state.prepaid_cents != card) return showError("tpe.prepaid_mismatch");
    const bool prepaid = state.prepaid_cents && *state.prepaid_cents == card;

    // A sale without a card part goes straight to the charge, as does one whose card part is keyed
    // in by hand; neither sets bank_cents unless a prepaid amount matches.
    if (state.terminal_on_cable && card > 0 && !state.manual_card && !prepaid) {
        ConfirmStep step;
        step.action = ConfirmAction::SendToTerminal;
        step.card_cents = card;
        step.recheck_promotions = state.promotions_online;
        return step;
    }

    ConfirmStep step;
    step.action = ConfirmAction::Charge;
    if (prepaid) step.bank_cents = card;
    return step;
}

}  // namespace selling
