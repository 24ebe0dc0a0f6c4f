#pragma once
// The till's navigation: which views the person at the till may reach, the
// order of the rail's view buttons, and the small texts the rail shows
// (count badges, the person's initials).

#include <string>
#include <string_view>
#include <vector>

#include "operators/operator_rights.h"

// What the rail's rules depend on.
struct RailContext {
    OperatorRights rights;                          // unknown rights grant nothing
    AccessLevel productsLevel = AccessLevel::None;  // remembered for the same person
    bool online = false;
    bool pickupKnown = false;  // the pickup status has been read
    bool pickupShown = false;  // the point is enabled and this person handles it
};

// Every view of the frame, in rail order ("inicio" and "vender" first).
const std::vector<std::string_view>& allViews();

// The view buttons shown on the rail, in order. "inicio" and "vender" are
// always there; the back-office buttons follow their own access rules.
std::vector<std::string_view> railViews(const RailContext& context);

// Whether a separator goes between the front views and the back-office ones.
bool railHasSeparator(const RailContext& context);

// Whether the frame may stay on `view`; a view that is no longer allowed is
// replaced by "inicio".
bool viewAllowed(std::string_view view, const RailContext& context);

// A count badge: nothing at 0 or below, "99+" above 99.
std::string badgeText(long long count);

// The first letter of each of the first two words of `name`, in capitals;
// "?" when there is no name.
std::string personInitials(const std::string& name);
