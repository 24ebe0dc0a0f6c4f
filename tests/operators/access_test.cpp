// The one place that says who may reach each view and each action of the
// back office, case by case.

#include <gtest/gtest.h>

#include "operators/access.h"

namespace {

// A table of permission cases: each row becomes an OperatorRights through fromMember, and
// permission::may must give the row's answer for its action. Rights that were never read are
// checked after the table, because they follow a different rule. The second test covers
// permission::keepsWatching, which takes the same rights plus two flags and decides whether a
// running watcher may go on.
TEST(AccessRules, EachActionFollowsItsLevel) {
    // Takes levels by value, so the move empties only the copy and the row can still be dumped in
    // a failure message.
    const auto rights = [](Json levels, bool owner = false) {
        return OperatorRights::fromMember(Json{{"levels", std::move(levels)}, {"is_owner", owner}});
    };
    using A = permission::Action;
    struct Case {
        // A braced pair such as {{"pedidos", "view"}} becomes the object {"pedidos":"view"}. Rows
        // without levels use Json::object(), since plain {} would give null.
        Json levels;
        bool owner;
        A action;
        bool allowed;
    } cases[] = {
        {{{"pedidos", "view"}}, false, A::PrepareOrders, false},
        {{{"pedidos", "edit"}}, false, A::PrepareOrders, true},
        {{{"pedidos", "edit"}}, false, A::ManageAutoCarrier, false},
        {{{"pedidos", "manage"}}, false, A::ManageAutoCarrier, true},
        {{{"mensajes", "view"}}, false, A::ReadMessages, true},
        {{{"mensajes", "view"}}, false, A::ReplyMessages, false},
        {{{"mensajes", "edit"}}, false, A::ReplyMessages, true},
        {{{"tpv", "manage"}}, false, A::Wallet, false},
        {Json::object(), true, A::Wallet, true},
        {{{"tpv", "view"}}, false, A::NewSale, false},
        {{{"tpv", "edit"}}, false, A::NewSale, true},
        {{{"informes", "view"}}, false, A::SeeReports, true},
        {Json::object(), false, A::SeeReports, false},
        {{{"banco", "manage"}, {"facturas", "view"}}, false, A::TreasuryForecast, false},
        {{{"facturas", "view"}, {"compras", "view"}}, false, A::TreasuryForecast, true},
        {{{"banco", "view"}}, false, A::ReconcileBank, false},
        {{{"banco", "edit"}}, false, A::ReconcileBank, true},
        {Json::object(), true, A::ReconcileBank, true},
        {{{"tpv", "view"}, {"equipo", "manage"}}, false, A::ClockTeam, false},
        {{{"tpv", "edit"}}, false, A::ClockTeam, true},
        {{{"tpv", "manage"}}, false, A::ManageTeamPanel, false},
        {{{"equipo", "view"}}, false, A::ManageTeamPanel, true},
        {{{"compras", "view"}}, false, A::EditPurchases, false},
        {{{"compras", "edit"}}, false, A::EditPurchases, true},
        {{{"compras", "manage"}}, false, A::EditPurchases, true},
        {{{"facturas", "manage"}}, false, A::EditPurchases, false},
        {Json::object(), true, A::EditPurchases, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(permission::may(c.action, rights(c.levels, c.owner)), c.allowed)
            << c.levels.dump() << " action " << static_cast<int>(c.action);
    }
    // Rights not read yet grant nothing but a sale.
    EXPECT_TRUE(permission::may(A::NewSale, OperatorRights()));
    // Unread rights are not the same as low ones: the row with tpv at "view" refuses NewSale,
    // while a default OperatorRights allows it.
    EXPECT_FALSE(permission::may(A::PrepareOrders, OperatorRights()));
}

TEST(AccessRules, WatchersKeepRunningWhileTheSamePersonsRightsAreReadAgain) {
    using A = permission::Action;
    // Default-constructed, so it stands for rights not read yet, unlike the two below, which come
    // from a member.
    const OperatorRights unknown;
    const OperatorRights allowed = OperatorRights::fromMember({{"levels", {{"pedidos", "edit"}}}});
    const OperatorRights denied = OperatorRights::fromMember({{"levels", {{"pedidos", "view"}}}});
    // Known rights decide alone: allowed passes with both flags false, and denied fails with both
    // true.
    EXPECT_TRUE(permission::keepsWatching(A::PrepareOrders, allowed, false, false));
    EXPECT_FALSE(permission::keepsWatching(A::PrepareOrders, denied, true, true));
    // With unknown rights both flags must be true: already running, and the same person.
    EXPECT_TRUE(permission::keepsWatching(A::PrepareOrders, unknown, true, true));    // offline, same person
    EXPECT_FALSE(permission::keepsWatching(A::PrepareOrders, unknown, true, false));  // another person
    EXPECT_FALSE(permission::keepsWatching(A::PrepareOrders, unknown, false, true));  // never started
}

}  // namespace
