#pragma once
// What the pay dialog shows for what is typed and chosen in it: the payment
// plan and every amount written as text. The dialog calls payFigures on every
// key press, mode change and quick amount, so it is kept apart from the
// widgets (and measured on a long ticket in bench_pay).

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "selling/cart.h"
#include "selling/money.h"

namespace selling {

// The entries of the pay dialog as typed on its keypads.
struct PayInputs {
    std::string mode = "cash";  // one of kPaymentModes
    QString tendered;           // the tendered keypad's text ("" when nothing typed)
    QString card;               // the card part keypad's text (mode "mixed")
};

struct PayFigures {
    PaymentPlan plan;
    double total = 0;             // sum of the line amounts
    double amountDue = 0;         // what the confirm button names: total plus stamp duty
    double stamp = 0;             // stamp duty on the cash part (0 when none)
    bool cashInvolved = false;    // the plan has a cash payment: cash due and change show
    double cashDue = 0;
    double change = 0;
    Cents cardCents = 0;          // the card part of the plan, in cents
    double maxDiscount = 0;       // largest line discount of the cart
    bool needsAuthorization = false;  // above the seller's limit
    std::vector<double> quickTenders;  // mode "cash" only

    // The amounts as the dialog writes them (money text of the store's currency).
    QString totalText;
    QString amountDueText;
    QString stampText;
    QString cashDueText;
    QString changeText;
    QStringList quickTenderTexts;  // button labels, one per quick tender
};

// Recomputes everything the dialog shows. `sellerLimit` is the max_discount of
// the operator at the till (0 when none).
PayFigures payFigures(const Cart& cart, const PayInputs& inputs, bool stampDuty,
                      double sellerLimit, std::string_view currencyCode);

// The text a quick amount puts in the tendered keypad: the amount with a
// decimal comma, without decimals when it is whole ("20", "12,50").
QString tenderEntryText(double amount);

}  // namespace selling
