#pragma once
// What the person at the till may see and do, from their member record in the
// store (`me`): a level per area, owners managing everything. Until that record
// is known (while it loads, and always offline) nothing is granted.

#include <QDateTime>
#include <optional>
#include <string>
#include <string_view>

#include "operators/operators.h"
#include "base/json.h"

enum class AccessLevel { None = 0, View = 1, Edit = 2, Manage = 3 };

// "none", "view", "edit", "manage"; anything else is nullopt.
std::optional<AccessLevel> parseAccessLevel(std::string_view text);
std::string_view accessLevelName(AccessLevel level);

namespace areas {
inline constexpr std::string_view kTill = "tpv";
inline constexpr std::string_view kOrders = "pedidos";
inline constexpr std::string_view kMessages = "mensajes";
inline constexpr std::string_view kProducts = "productos";
inline constexpr std::string_view kCustomers = "clientes";
inline constexpr std::string_view kInvoices = "facturas";
inline constexpr std::string_view kTeam = "equipo";
inline constexpr std::string_view kBank = "banco";
inline constexpr std::string_view kReports = "informes";
inline constexpr std::string_view kPurchases = "compras";
inline constexpr std::string_view kAccounting = "contabilidad";
}  // namespace areas

class OperatorRights {
public:
    // Unknown rights: every area is "none".
    OperatorRights() = default;
    // From a member record: `levels` per area and `is_owner`.
    static OperatorRights fromMember(const Json& member);

    bool known() const { return m_known; }
    bool isOwner() const { return m_owner; }
    const std::string& memberId() const { return m_memberId; }

    AccessLevel level(std::string_view area) const;
    bool can(std::string_view area, AccessLevel atLeast = AccessLevel::View) const;

    bool canPrepareOrders() const;
    bool canManageOrders() const;
    // "reply", "read" or "none".
    std::string_view messages() const;
    bool wallet() const;

private:
    bool m_known = false;
    bool m_owner = false;
    std::string m_memberId;
    Json m_levels = Json::object();
};

// The products level last known for a member, kept so the products entry does
// not disappear while the rights are reloaded or offline. Another member's
// rights (or none known for this member yet) give "none".
class ProductsLevelMemory {
public:
    // The products level to use for `memberId` with the rights now in hand;
    // known rights of that member are remembered.
    AccessLevel levelFor(const std::string& memberId, const OperatorRights& rights);

private:
    std::optional<std::string> m_memberId;
    AccessLevel m_level = AccessLevel::None;
};

// The till's area level of a member record is "manage".
bool managesTill(const Json& member);

// Whether the operator must sign in again: never for no operator, nor for the
// account itself (empty member id, or the account's own member id); otherwise
// when there is no token, no expiry, or the expiry is now or past.
bool operatorExpired(const std::optional<OperatorRecord>& op, const std::string& accountMemberId,
                     const QDateTime& now);
