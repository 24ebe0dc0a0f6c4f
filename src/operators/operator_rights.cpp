/*
 * Reads a member's JSON record into rights and answers every permission question by comparing an
 * area's level with a minimum. Missing or malformed data lowers the answer to no access and does
 * not throw. The products level can outlive the rights it came from, and a separate test decides
 * when an operator's session has ended.
 */
#include "operators/operator_rights.h"

#include "base/clock.h"

std::optional<AccessLevel> parseAccessLevel(std::string_view text) {
    if (text == "none") return AccessLevel::None;
    if (text == "view") return AccessLevel::View;
    if (text == "edit") return AccessLevel::Edit;
    if (text == "manage") return AccessLevel::Manage;
    return std::nullopt;
}

// A value outside the enum also ends as "none", the lowest level.
std::string_view accessLevelName(AccessLevel level) {
    switch (level) {
        case AccessLevel::View:
            return "view";
        case AccessLevel::Edit:
            return "edit";
        case AccessLevel::Manage:
            return "manage";
        case AccessLevel::None:
            break;
    }
    return "none";
}

OperatorRights OperatorRights::fromMember(const Json& member) {
    OperatorRights rights;
    if (!member.is_object()) return rights;
    // Any JSON object counts as known, even an empty one, which then grants nothing. Known is thus
    // different from having access.
    rights.m_known = true;
    const auto owner = member.find("is_owner");
    rights.m_owner = owner != member.end() && owner->is_boolean() && owner->get<bool>();
    const auto id = member.find("member_id");
    if (id != member.end() && id->is_string()) rights.m_memberId = id->get<std::string>();
    const auto levels = member.find("levels");
    if (levels != member.end() && levels->is_object()) rights.m_levels = *levels;
    return rights;
}

// Ownership is tested before the levels, so an owner gets Manage even for an area the record does
// not list.
AccessLevel OperatorRights::level(std::string_view area) const {
    if (!m_known) return AccessLevel::None;
    if (m_owner) return AccessLevel::Manage;
    const auto it = m_levels.find(std::string(area));
    if (it == m_levels.end() || !it->is_string()) return AccessLevel::None;
    return parseAccessLevel(it->get_ref<const std::string&>()).value_or(AccessLevel::None);
}

bool OperatorRights::can(std::string_view area, AccessLevel atLeast) const {
    // Relies on the enum's values rising from None to Manage: Edit (2) satisfies View (1) but not
    // Manage (3). A minimum of None is met by everyone.
    return level(area) >= atLeast;
}

bool OperatorRights::canPrepareOrders() const {
    return can(areas::kOrders, AccessLevel::Edit);
}

bool OperatorRights::canManageOrders() const {
    return can(areas::kOrders, AccessLevel::Manage);
}

std::string_view OperatorRights::messages() const {
    // The higher level is tested first, because whoever may edit also passes the View test.
    if (can(areas::kMessages, AccessLevel::Edit)) return "reply";
    if (can(areas::kMessages, AccessLevel::View)) return "read";
    return "none";
}

bool OperatorRights::wallet() const {
    return m_known && m_owner;
}

// Keeps one member at a time. After known rights give member A Edit, unknown rights for A still
// give Edit, while unknown rights for B give None and leave A's entry in place. The caller must
// pass rights that belong to `memberId`, as the two are not compared.
AccessLevel ProductsLevelMemory::levelFor(const std::string& memberId,
                                          const OperatorRights& rights) {
    if (rights.known()) {
        m_memberId = memberId;
        m_level = rights.level(areas::kProducts);
        return m_level;
    }
    if (m_memberId && *m_memberId == memberId) return m_level;
    return AccessLevel::None;
}

// Reads the record directly and looks only at the stored level; `is_owner` plays no part here,
// unlike in level().
bool managesTill(const Json& member) {
    if (!member.is_object()) return false;
    const auto levels = member.find("levels");
    if (levels == member.end() || !levels->is_object()) return false;
    const auto till = levels->find(std::string(areas::kTill));
    return till != levels->end() && till->is_string() &&
           till->get_ref<const std::string&>() == "manage";
}

bool operatorExpired(const std::optional<OperatorRecord>& op, const std::string& accountMemberId,
                     const QDateTime& now) {
    if (!op || op->member_id.empty() || op->member_id == accountMemberId) return false;
    if (!op->token || !op->expires_at) return true;
    const auto expiry = parseIsoTime(*op->expires_at);
    // An expiry that cannot be parsed counts as expired, and so does one exactly equal to `now`.
    return !expiry || *expiry <= now;
}
