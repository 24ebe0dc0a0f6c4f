/*
 * Recomputes the pay dialog's figures from scratch: the typed texts are parsed, paymentPlan
 * settles them against the cart, and the resulting amounts are copied and then formatted. When the
 * plan has no amounts, the total comes from the cart alone. The tendered text of a quick amount is
 * written separately, in the decimal comma form that the parser reads.
 */
#include "selling/pay_figures.h"

#include <algorithm>

namespace selling {

namespace {

// Looks at the method only, so a cash request whose amount is still open counts too.
bool hasCashRequest(const std::vector<PaymentRequest>& requests) {
    return std::any_of(requests.begin(), requests.end(),
                       [](const PaymentRequest& request) { return request.method == kCash; });
}

}  // namespace

PayFigures payFigures(const Cart& cart, const PayInputs& inputs, bool stampDuty,
                      double sellerLimit, std::string_view currencyCode) {
    PayFigures figures;
    PayEntry entry;
    entry.mode = inputs.mode;
    // Nothing typed, or something unusable, counts as nothing typed: the plan
    // then takes the exact cash due, or a card part of 0.
    entry.tendered = parseAmountEntry(inputs.tendered);
    // In the other modes, text left in the card keypad is ignored and cannot affect the plan.
    if (inputs.mode == kMixed) entry.card = parseAmountEntry(inputs.card);
    figures.plan = paymentPlan(cart, entry, stampDuty);

    if (figures.plan.amounts) {
        const SaleAmounts& amounts = *figures.plan.amounts;
        figures.total = amounts.totals.total;
        figures.amountDue = amounts.amount_due;
        figures.stamp = amounts.stamp;
        figures.cashDue = amounts.cash_due;
        figures.change = amounts.change_due;
        figures.cardCents = methodCents(amounts.payments, kCard);
    } else {
        // An invalid plan still shows the price of the cart. Stamp, cash due, change and card part
        // keep their zeros, so the amount due is the bare total.
        figures.total = saleTotals(cart).total;
        figures.amountDue = figures.total;
    }
    figures.cashInvolved = figures.plan.amounts && hasCashRequest(figures.plan.requested);
    figures.maxDiscount = maxLineDiscount(cart);
    figures.needsAuthorization = figures.maxDiscount > sellerLimit;
    // Depends on the cash due set above, which already includes the stamp duty; in other modes the
    // list stays empty.
    if (inputs.mode == kCash) figures.quickTenders = quickTenders(figures.cashDue, currencyCode);

    figures.totalText = formatMoney(figures.total, currencyCode);
    figures.amountDueText = formatMoney(figures.amountDue, currencyCode);
    figures.stampText = formatMoney(figures.stamp, currencyCode);
    figures.cashDueText = formatMoney(figures.cashDue, currencyCode);
    figures.changeText = formatMoney(figures.change, currencyCode);
    figures.quickTenderTexts.reserve(static_cast<qsizetype>(figures.quickTenders.size()));
    // Same order as the amounts, so a label and its amount share one index.
    for (const double amount : figures.quickTenders) {
        figures.quickTenderTexts.append(formatMoney(amount, currencyCode));
    }
    return figures;
}

QString tenderEntryText(double amount) {
    const Cents cents = toCents(amount);
    QString text = QString::number(cents / 100);
    // Cents are padded to two digits: 12.05 is 1205 cents and gives "12,05", while 20 is 2000
    // cents and stays "20".
    if (cents % 100 != 0) {
        text += QLatin1Char(',');
        text += QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
    }
    return text;
}

}  // namespace selling
