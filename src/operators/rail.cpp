/*
 * Decides which views the person at the till can see and stay on, and formats the rail's small
 * texts. railViews walks allViews in order and asks one of two rule sets, chosen by isBackOffice;
 * viewAllowed uses the same rules except for "punto". Nothing about the person is kept between
 * calls: the answer depends on the RailContext passed in, and unknown view names are refused.
 */
#include "operators/rail.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>

namespace {

using namespace std::string_view_literals;

bool canView(const RailContext& c, std::string_view area) {
    return c.rights.can(area);
}

// The back-office views and the rule of each; the front views have their own.
bool backOfficeShown(std::string_view view, const RailContext& c) {
    if (view == "facturas"sv || view == "presupuestos"sv) return canView(c, areas::kInvoices);
    if (view == "productos"sv) return c.productsLevel > AccessLevel::None;
    if (view == "clientes"sv) return canView(c, areas::kCustomers);
    // Either right is enough: someone with only the till area still gets this view.
    if (view == "equipo"sv) return canView(c, areas::kTill) || canView(c, areas::kTeam);
    if (view == "compras"sv) return canView(c, areas::kPurchases);
    if (view == "tesoreria"sv) return canView(c, areas::kBank);
    if (view == "informes"sv) return canView(c, areas::kReports);
    if (view == "contabilidad"sv) return canView(c, areas::kAccounting);
    return false;
}

// Chooses the rule set, so a new back-office view belongs here, in allViews and in
// backOfficeShown; left out here, it would reach frontShown and be refused.
bool isBackOffice(std::string_view view) {
    static const std::string_view kViews[] = {"facturas",  "presupuestos", "productos",
                                              "clientes",  "equipo",       "compras",
                                              "tesoreria", "informes",     "contabilidad"};
    return std::find(std::begin(kViews), std::end(kViews), view) != std::end(kViews);
}

bool frontShown(std::string_view view, const RailContext& c) {
    if (view == "inicio"sv || view == "vender"sv) return true;
    // Asks for Edit explicitly, where canView leaves the level to the default of can.
    if (view == "pedidos"sv) return c.rights.can(areas::kOrders, AccessLevel::Edit);
    if (view == "punto"sv) return c.pickupShown;
    if (view == "mensajes"sv) return canView(c, areas::kMessages);
    if (view == "cartera"sv) return c.rights.known() && c.rights.isOwner();
    return false;
}

}  // namespace

const std::vector<std::string_view>& allViews() {
    static const std::vector<std::string_view> kViews = {
        "inicio",  "vender",   "pedidos",      "punto",     "mensajes",
        "cartera", "facturas", "presupuestos", "productos", "clientes",
        "equipo",  "compras",  "tesoreria",    "informes",  "contabilidad"};
    return kViews;
}

std::vector<std::string_view> railViews(const RailContext& context) {
    std::vector<std::string_view> shown;
    for (std::string_view view : allViews()) {
        const bool visible =
            isBackOffice(view) ? backOfficeShown(view, context) : frontShown(view, context);
        if (visible) shown.push_back(view);
    }
    return shown;
}

bool railHasSeparator(const RailContext& context) {
    return std::any_of(allViews().begin(), allViews().end(), [&](std::string_view view) {
        return isBackOffice(view) && backOfficeShown(view, context);
    });
}

bool viewAllowed(std::string_view view, const RailContext& context) {
    // The rail hides this button while pickupShown is false, but a person already on the view is
    // not sent away online before the status is known.
    if (view == "punto"sv) {
        // Offline the desk cannot work; an unknown status keeps it for now.
        if (!context.online) return false;
        return !context.pickupKnown || context.pickupShown;
    }
    if (isBackOffice(view)) return backOfficeShown(view, context);
    return frontShown(view, context);
}

std::string badgeText(long long count) {
    if (count <= 0) return {};
    // 99 gives "99" and 100 gives "99+".
    if (count > 99) return "99+";
    return std::to_string(count);
}

std::string personInitials(const std::string& name) {
    // Dropping empty parts leaves no empty word, so word.at(0) below is valid even for a name with
    // leading spaces; "  front desk two" gives "FD".
    const QStringList words = QString::fromStdString(name).split(
        QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QString initials;
    for (const QString& word : words.mid(0, 2)) {
        // A letter outside the basic plane is two UTF-16 units: keep it whole.
        const int length = word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
        initials += word.left(length).toUpper();
    }
    if (initials.isEmpty()) return "?";
    return initials.toStdString();
}
