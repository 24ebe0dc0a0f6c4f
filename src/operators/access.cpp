/*
 * Answers each permission question from its arguments alone, keeping no state between calls. may()
 * decides actions and mayOpen() decides views by name, handing orders, messages and the wallet to
 * may() so that view and action agree. keepsWatching() adds what held before to may() for the
 * moments when rights are unknown.
 */
#include "operators/access.h"

#include <algorithm>
#include <iterator>

namespace permission {

namespace {

using namespace std::string_view_literals;

// Relies on can()'s default minimum, AccessLevel::View.
bool canView(const OperatorRights& rights, std::string_view area) {
    return rights.can(area);
}

}  // namespace

// The switch has no default, so a compiler can warn when a new Action lacks a case; a value
// outside the enum falls through to a refusal.
bool may(Action action, const OperatorRights& rights) {
    switch (action) {
        case Action::PrepareOrders:
            return rights.canPrepareOrders();
        case Action::ManageAutoCarrier:
            return rights.canManageOrders();
        case Action::ReadMessages:
            return rights.messages() != "none"sv;
        case Action::ReplyMessages:
            return rights.messages() == "reply"sv;
        case Action::Wallet:
            return rights.wallet();
        case Action::NewSale:
            // Until the rights are read the till must still be able to sell.
            return !rights.known() || rights.can(areas::kTill, AccessLevel::Edit);
        case Action::SeeReports:
            return canView(rights, areas::kReports);
        case Action::TreasuryForecast:
            // The forecast needs both areas: seeing invoices without purchases is not enough.
            return canView(rights, areas::kInvoices) && canView(rights, areas::kPurchases);
        case Action::ReconcileBank:
            return rights.can(areas::kBank, AccessLevel::Edit);
        case Action::ClockTeam:
            return rights.can(areas::kTill, AccessLevel::Edit);
        case Action::ManageTeamPanel:
            return canView(rights, areas::kTeam);
        case Action::EditCustomers:
            return rights.can(areas::kCustomers, AccessLevel::Edit);
        case Action::SeeCustomerCredit:
            return canView(rights, areas::kTill);
        case Action::EditInvoices:
            return rights.can(areas::kInvoices, AccessLevel::Edit);
        case Action::EditAccounting:
            return rights.can(areas::kAccounting, AccessLevel::Edit);
        case Action::ManageAccounting:
            return rights.can(areas::kAccounting, AccessLevel::Manage);
        case Action::EditPurchases:
            return rights.can(areas::kPurchases, AccessLevel::Edit);
    }
    return false;
}

// Known rights override `watching` both ways, so a known refusal stops a running watcher and a
// known grant starts one. While they are unknown, a watcher can only carry on, never start:
// watching = true with samePerson = false gives false.
bool keepsWatching(Action action, const OperatorRights& rights, bool watching, bool samePerson) {
    if (rights.known()) return may(action, rights);
    return watching && samePerson;
}

// Only groups views and grants nothing: a name added here also needs its own branch in mayOpen(),
// or it stays closed.
bool isBackOffice(std::string_view view) {
    static const std::string_view kViews[] = {"facturas",  "presupuestos", "productos",
                                              "clientes",  "equipo",       "compras",
                                              "tesoreria", "informes",     "contabilidad"};
    return std::find(std::begin(kViews), std::end(kViews), view) != std::end(kViews);
}

// Depends on the numeric order of AccessLevel: View (1) fails, Edit (2) and Manage (3) pass.
bool mayEditProducts(AccessLevel productsLevel) {
    return productsLevel >= AccessLevel::Edit;
}

// Names are compared exactly, and one that matches no branch is refused.
bool mayOpen(std::string_view view, const OperatorRights& rights, AccessLevel productsLevel,
             bool pickupShown) {
    // These two open whatever the rights, even unknown ones.
    if (view == "inicio"sv || view == "vender"sv) return true;
    if (view == "pedidos"sv) return may(Action::PrepareOrders, rights);
    if (view == "punto"sv) return pickupShown;
    if (view == "mensajes"sv) return may(Action::ReadMessages, rights);
    if (view == "cartera"sv) return may(Action::Wallet, rights);
    if (view == "facturas"sv || view == "presupuestos"sv) return canView(rights, areas::kInvoices);
    // Uses the level passed in, not `rights`, so a remembered View still opens products while the
    // rights are unknown.
    if (view == "productos"sv) return productsLevel > AccessLevel::None;
    if (view == "clientes"sv) return canView(rights, areas::kCustomers);
    // Either area is enough, as the view serves both: ClockTeam asks for the till, ManageTeamPanel
    // for the team.
    if (view == "equipo"sv) return canView(rights, areas::kTill) || canView(rights, areas::kTeam);
    if (view == "compras"sv) return canView(rights, areas::kPurchases);
    // Bank access opens the view but not its forecast, which may() checks separately against
    // invoices and purchases.
    if (view == "tesoreria"sv) return canView(rights, areas::kBank);
    if (view == "informes"sv) return canView(rights, areas::kReports);
    if (view == "contabilidad"sv) return canView(rights, areas::kAccounting);
    return false;
}

}  // namespace permission
