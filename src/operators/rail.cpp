#include "operators/rail.h"

#include "operators/access.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>

namespace {

using namespace std::string_view_literals;

// The views' rules are the access module's; the rail adds only what it
// remembers (the products level) and what it has read (the pickup point).
bool shownOnRail(std::string_view view, const RailContext& c) {
    return permission::mayOpen(view, c.rights, c.productsLevel, c.pickupShown);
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
        if (shownOnRail(view, context)) shown.push_back(view);
    }
    return shown;
}

bool railHasSeparator(const RailContext& context) {
    return std::any_of(allViews().begin(), allViews().end(), [&](std::string_view view) {
        return permission::isBackOffice(view) && shownOnRail(view, context);
    });
}

bool viewAllowed(std::string_view view, const RailContext& context) {
    if (view == "punto"sv) {
        // Offline the desk cannot work; an unknown status keeps it for now.
        if (!context.online) return false;
        return !context.pickupKnown || context.pickupShown;
    }
    return shownOnRail(view, context);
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
