#pragma once
// Who may reach what: every view of the frame and every action of a
// back-office view, decided here from the rights of the person at the till.
// The rail, the views and their buttons all ask this one place, so that a
// button is never shown for an action the view itself would refuse.

#include <string_view>

#include "operators/operator_rights.h"

namespace permission {

// What a back-office view offers beyond being shown.
enum class Action {
    PrepareOrders,      // mark an order ready, ask for its carrier; also the watcher
    ManageAutoCarrier,  // the store-wide automatic carrier switch
    ReadMessages,       // the inbox, its badge and its counter
    ReplyMessages,      // writing to a customer
    Wallet,             // the wallet view and its top-up
    NewSale,            // the home view's new sale button
    SeeReports,         // the home view's seven-day chart
    TreasuryForecast,   // the treasury's forecast tab (invoices and purchases)
    ReconcileBank,      // reconciling the bank in the panel
    ClockTeam,          // the team's clocking tab: clocking people in and out
    ManageTeamPanel,    // the team view's link to people and roles in the panel
    EditCustomers,      // creating and changing customer records
    SeeCustomerCredit,  // what a customer owes from sales on credit at the till
    EditInvoices,       // issuing, converting, e-mailing sales documents, and a new one
    EditAccounting,     // bringing documents into the books, validating drafts, entries in the panel
    ManageAccounting,   // creating sub-accounts in the panel
    EditPurchases,      // new purchase documents and suppliers, marking invoices paid or unpaid
};

bool may(Action action, const OperatorRights& rights);

// Whether the person may create and change products (through the web panel),
// from the products level the rail uses (the remembered one included):
// "edit" or "manage".
bool mayEditProducts(AccessLevel productsLevel);

// Whether a watcher of the back office (orders, unread messages) runs: known
// rights decide; rights that are unknown for a moment (read again after a
// reconnection, or offline) keep what held for the same person, so the last
// list stays; another person starts from nothing.
bool keepsWatching(Action action, const OperatorRights& rights, bool watching, bool samePerson);

// Whether the rail shows `view` and the frame may stay on it, the pickup
// point's and the products' remembered levels aside (the caller passes them).
bool mayOpen(std::string_view view, const OperatorRights& rights, AccessLevel productsLevel,
             bool pickupShown);

// The views whose buttons come after the rail's separator.
bool isBackOffice(std::string_view view);

}  // namespace permission
