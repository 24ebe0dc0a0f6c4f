// Access levels of the person at the till, the remembered products level, and
// the test that sends an expired operator back to the lock screen.

#include <gtest/gtest.h>

#include "base/clock.h"
#include "operators/operator_rights.h"

namespace {

// Turns small member records into rights through OperatorRights::fromMember and compares the
// answers with tables of expected results. kCashier is shared by four of the tests, so changing
// one of its levels changes what they expect; its missing "equipo" and its unknown level text are
// there on purpose. ProductsLevelMemory is the one object here that carries state from call to
// call, so the order of calls in its test matters. The expiry test passes its own fixed time, so
// no result depends on the real clock.
const Json kCashier = Json::parse(R"({
  "member_id": "m-2", "max_discount": 5, "is_owner": false,
  "levels": {"tpv": "edit", "pedidos": "edit", "mensajes": "view", "productos": "view",
             "clientes": "manage", "facturas": "bogus"}
})");

TEST(OperatorRights, LevelsAndCanFollowTheMemberRecord) {
    struct Case {
        std::string area;
        AccessLevel asked;
        bool granted;
    };
    const auto rights = OperatorRights::fromMember(kCashier);
    // Levels are ordered, and a higher one includes those below it: "edit" on tpv grants View and
    // Edit but refuses Manage, while "manage" on clientes grants Manage.
    const Case cases[] = {
        {"tpv", AccessLevel::View, true},       {"tpv", AccessLevel::Edit, true},
        {"tpv", AccessLevel::Manage, false},    {"clientes", AccessLevel::Manage, true},
        {"productos", AccessLevel::View, true}, {"productos", AccessLevel::Edit, false},
        {"equipo", AccessLevel::View, false},    // missing area: none
        {"facturas", AccessLevel::View, false},  // unknown level text: none
        {"equipo", AccessLevel::None, true},     // asking for nothing is always granted
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rights.can(c.area, c.asked), c.granted)
            << c.area << " " << accessLevelName(c.asked);
    }
    // The default level asked is "view".
    EXPECT_TRUE(rights.can("mensajes"));
    EXPECT_FALSE(rights.can("banco"));
}

TEST(OperatorRights, DerivedRights) {
    struct Case {
        const char* name;
        Json member;
        bool prepare, manage, wallet;
        std::string_view messages;
    };
    // Preparing orders needs "edit" on pedidos and managing them needs "manage", so the cashier
    // gets only the first. For messages, "view" gives "read" and "edit" gives "reply". The owner
    // row has no levels at all, so is_owner alone must grant everything, and the manager row shows
    // that managing orders does not open the wallet.
    const Case cases[] = {
        {"cashier", kCashier, true, false, false, "read"},
        {"owner without levels", Json{{"is_owner", true}}, true, true, true, "reply"},
        {"manager", Json{{"levels", {{"pedidos", "manage"}, {"mensajes", "edit"}}}}, true, true,
         false, "reply"},
        {"viewer", Json{{"levels", {{"pedidos", "view"}}}}, false, false, false, "none"},
        {"unknown (no member record)", Json(nullptr), false, false, false, "none"},
    };
    for (const auto& c : cases) {
        const auto rights = OperatorRights::fromMember(c.member);
        EXPECT_EQ(rights.canPrepareOrders(), c.prepare) << c.name;
        EXPECT_EQ(rights.canManageOrders(), c.manage) << c.name;
        EXPECT_EQ(rights.wallet(), c.wallet) << c.name;
        EXPECT_EQ(rights.messages(), c.messages) << c.name;
    }
}

// Default-constructed rights stand for a record not read yet: known() tells that state apart, and
// the areas tried here answer None instead of failing.
TEST(OperatorRights, UnknownRightsGrantNothingEvenForViewing) {
    const OperatorRights unknown;
    EXPECT_FALSE(unknown.known());
    for (auto area : {areas::kTill, areas::kOrders, areas::kProducts, areas::kAccounting}) {
        EXPECT_EQ(unknown.level(area), AccessLevel::None) << area;
    }
}

// One memory object serves the whole test, and each expectation relies on what the earlier calls
// left in it, so these lines cannot be reordered.
TEST(OperatorRights, ProductsLevelIsRememberedForTheSameMemberOnly) {
    ProductsLevelMemory memory;
    const OperatorRights unknown;
    EXPECT_EQ(memory.levelFor("m-2", unknown), AccessLevel::None);
    // Known rights give the answer themselves, here "view" on productos, and leave it behind for
    // the next call with unknown rights.
    EXPECT_EQ(memory.levelFor("m-2", OperatorRights::fromMember(kCashier)), AccessLevel::View);
    // Reloading or offline: the last known level stays.
    EXPECT_EQ(memory.levelFor("m-2", unknown), AccessLevel::View);
    // Someone else at the till does not inherit it.
    EXPECT_EQ(memory.levelFor("m-9", unknown), AccessLevel::None);
    // A fresh answer replaces it, even a lower one.
    EXPECT_EQ(memory.levelFor(
                  "m-9", OperatorRights::fromMember(Json{{"levels", {{"productos", "manage"}}}})),
              AccessLevel::Manage);
    // After the calls for m-9, the "view" that m-2 had is gone: coming back with unknown rights
    // starts from None again.
    EXPECT_EQ(memory.levelFor("m-2", unknown), AccessLevel::None);
}

// managesTill takes the raw member record. The cashier's "edit" on tpv falls one level short, and
// null levels or a null record read as no right instead of throwing.
TEST(OperatorRights, ManagesTillOnlyWithManageOnTpv) {
    EXPECT_TRUE(managesTill(Json{{"levels", {{"tpv", "manage"}}}}));
    EXPECT_FALSE(managesTill(kCashier));
    EXPECT_FALSE(managesTill(Json{{"levels", nullptr}}));
    EXPECT_FALSE(managesTill(Json(nullptr)));
}

TEST(OperatorExpiry, TableOfOperators) {
    const QDateTime now(QDate(2024, 3, 10), QTime(9, 0), QTimeZone::utc());
    const std::string account = "m-acc";
    // Only the id, token and expiry vary between rows; the name, discount and manager flag are
    // fixed because the expected results do not turn on them.
    auto op = [](std::string id, std::optional<std::string> token,
                 std::optional<std::string> expires) {
        return std::optional<OperatorRecord>(
            OperatorRecord{std::move(id), "X", 0, false, std::move(token), std::move(expires)});
    };
    struct Case {
        const char* name;
        std::optional<OperatorRecord> op;
        bool expired;
    };
    // An absent operator, an empty id and the account's own id do not expire, even without a
    // token. Anyone else needs a token and a readable expiry later than now; an expiry equal to
    // now has already passed. The offset row must be compared as an instant: 09:30+01:00 is 08:30
    // UTC, before 09:00, although its clock text looks later.
    const Case cases[] = {
        {"nobody", std::nullopt, false},
        {"account without member id", op("", std::nullopt, std::nullopt), false},
        {"account itself", op("m-acc", std::nullopt, std::nullopt), false},
        {"offline sign-in", op("m-1", std::nullopt, std::nullopt), true},
        {"token without expiry", op("m-1", "tok", std::nullopt), true},
        {"expiry in the future", op("m-1", "tok", "2024-03-10T09:00:01.000Z"), false},
        {"expiry now", op("m-1", "tok", "2024-03-10T09:00:00.000Z"), true},
        {"expiry with an offset, past", op("m-1", "tok", "2024-03-10T09:30:00+01:00"), true},
        {"expiry unreadable", op("m-1", "tok", "soon"), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(operatorExpired(c.op, account, now), c.expired) << c.name;
    }
}

// Missing tokens are written as explicit nulls, not left out, and the exact text also fixes the
// order of the members.
TEST(OperatorRecord, RoundTripsWithNullsForMissingTokens) {
    const OperatorRecord offline{"m-1", "Ana", 12.5, true, std::nullopt, std::nullopt};
    const Json json = offline;
    EXPECT_EQ(
        json.dump(),
        R"({"member_id":"m-1","name":"Ana","max_discount":12.5,"manager":true,"token":null,"expires_at":null})");
    EXPECT_EQ(json.get<OperatorRecord>(), offline);
    const OperatorRecord online{"m-1", "Ana", 0, false, "tok", "2024-03-10T09:00:00.000Z"};
    EXPECT_EQ(Json(online).get<OperatorRecord>(), online);
}

}  // namespace
