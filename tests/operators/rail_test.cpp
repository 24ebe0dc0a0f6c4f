// The rail's rules: which views each person reaches, which view must be left,
// and the badge and initials texts.

#include <gtest/gtest.h>

#include "operators/rail.h"

namespace {

// Builds a RailContext for each kind of person and checks the views listed for it, whether a given
// view may stay open, and the short texts shown on the rail. withLevels passes a made-up member
// record through OperatorRights::fromMember and marks the context online. It leaves the products
// level and the pickup flags at their defaults, so a test that needs them sets them afterwards.
// The listing and viewAllowed are tested separately but have to agree, for example that "view" on
// pedidos does not open the orders view.
RailContext withLevels(Json levels, bool owner = false) {
    RailContext context;
    context.rights = OperatorRights::fromMember(
        Json{{"member_id", "m1"}, {"is_owner", owner}, {"levels", std::move(levels)}});
    context.online = true;
    return context;
}

// Copies the views into strings so that they compare with, and print like, the expected lists.
std::vector<std::string> names(const std::vector<std::string_view>& views) {
    return {views.begin(), views.end()};
}

TEST(Rail, ViewsFollowEachPersonsAccess) {
    struct Case {
        const char* who;
        RailContext context;
        std::vector<std::string> views;
        bool separator;
    };
    RailContext owner = withLevels(Json::object(), true);
    // The products view follows this field, not the rights: the unknown context below has no
    // rights and still reaches productos through its remembered level.
    owner.productsLevel = AccessLevel::Manage;
    owner.pickupShown = owner.pickupKnown = true;
    RailContext cashier = withLevels({{"pedidos", "view"}, {"mensajes", "view"}, {"tpv", "edit"}});
    RailContext orders = withLevels({{"pedidos", "edit"}, {"facturas", "view"}, {"banco", "none"}});
    RailContext unknown;                        // rights not read yet (always so offline)
    unknown.productsLevel = AccessLevel::View;  // remembered from earlier
    // The lists are compared in order. "inicio" and "vender" need no right and appear in each row;
    // the separator is expected as soon as something follows them. "view" on facturas brings
    // presupuestos along, and "none" on banco adds nothing.
    const Case cases[] = {
        {"owner",
         owner,
         {"inicio", "vender", "pedidos", "punto", "mensajes", "cartera", "facturas", "presupuestos",
          "productos", "clientes", "equipo", "compras", "tesoreria", "informes", "contabilidad"},
         true},
        // viewing orders is not enough for the orders button; the till gives the team view
        {"cashier", cashier, {"inicio", "vender", "mensajes", "equipo"}, true},
        {"orders", orders, {"inicio", "vender", "pedidos", "facturas", "presupuestos"}, true},
        {"unknown", unknown, {"inicio", "vender", "productos"}, true},
        {"nothing", RailContext{}, {"inicio", "vender"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names(railViews(c.context)), c.views) << c.who;
        EXPECT_EQ(railHasSeparator(c.context), c.separator) << c.who;
    }
}

TEST(Rail, AViewNoLongerAllowedIsLeft) {
    RailContext owner = withLevels(Json::object(), true);
    owner.productsLevel = AccessLevel::Manage;
    RailContext cashier = withLevels({{"pedidos", "view"}, {"facturas", "view"}});
    // "punto" is left out of this loop because it depends on the pickup flags, which are tried one
    // by one below.
    for (std::string_view view : allViews()) {
        EXPECT_TRUE(view == "punto" || viewAllowed(view, owner)) << view;
    }
    EXPECT_FALSE(viewAllowed("pedidos", cashier));
    EXPECT_FALSE(viewAllowed("cartera", cashier));
    EXPECT_TRUE(viewAllowed("presupuestos", cashier));
    EXPECT_FALSE(viewAllowed("productos", cashier));
    EXPECT_TRUE(viewAllowed("vender", RailContext{}));

    // The pickup desk: left offline, and once the status says it is not shown.
    RailContext desk = owner;
    // While the pickup status is unknown the desk stays allowed, so an open desk is not closed
    // before the answer arrives.
    desk.pickupKnown = false;
    EXPECT_TRUE(viewAllowed("punto", desk));
    desk.pickupKnown = true;
    desk.pickupShown = false;
    EXPECT_FALSE(viewAllowed("punto", desk));
    desk.pickupShown = true;
    EXPECT_TRUE(viewAllowed("punto", desk));
    // Being offline outweighs a status that says the desk is shown.
    desk.online = false;
    EXPECT_FALSE(viewAllowed("punto", desk));
}

TEST(Rail, BadgesAndInitials) {
    // Zero and negative counts give no badge, and 99 is the last number written in full.
    const std::pair<long long, std::string> badges[] = {{-3, ""},   {0, ""},      {1, "1"},
                                                        {99, "99"}, {100, "99+"}, {12345, "99+"}};
    for (const auto& [count, text] : badges) EXPECT_EQ(badgeText(count), text) << count;

    // Initials are the first letters of the first two words, in upper case: "  núria   gómez
    // lópez " gives "NG", ignoring the extra spaces and the third word. Blank names give "?". The
    // last letter takes four bytes in UTF-8 and must be kept whole; its expected text is split in
    // two literals because "B" would otherwise be read as part of the hex escape.
    const std::pair<std::string, std::string> people[] = {
        {"Lucía Fernández", "LF"},
        {"  núria   gómez  lópez ", "NG"},
        {"Karim", "K"},
        {"", "?"},
        {"   ", "?"},
        {"élodie \xC3\xA9tienne", "ÉÉ"},
        {"أمينة حداد", "أح"},
        {"\xF0\x9D\x90\x80lpha beta",
         "\xF0\x9D\x90\x80"
         "B"},  // a letter outside the basic plane
    };
    for (const auto& [name, initials] : people) EXPECT_EQ(personInitials(name), initials) << name;
}

}  // namespace
