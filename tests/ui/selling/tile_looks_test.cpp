// A result tile shows the article it holds now: refilled from an article with
// a price to one without and back, its price line, its look and whether it
// can be touched follow.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>

#include "catalog/catalog_index.h"
#include "engine/engine.h"
#include "fake_store.h"
#include "find_widget.h"
#include "i18n/i18n.h"
#include "run_task.h"
#include "ui/kit/language.h"
#include "ui/kit/theme.h"
#include "ui/selling/selling_page.h"

namespace {

// Checks that one result tile, refilled in place, drops everything the previous article left on
// it. Three made-up articles become a catalogue that is patched into the engine's state, with no
// server involved. Each search then narrows the page to one result, so the first tile holds a
// different article at every step, and its title, price line, stock line and enabled state are
// compared with what that article calls for.
Json article(const std::string& id, const std::string& title, const Json& price, int stock) {
    return Json{{"inventory_item_id", id}, {"title", title},     {"sku", id},
                {"ean", nullptr},          {"price", price},     {"tax_rate", 21},
                {"stock", stock},          {"tracked", false},   {"weighed", false},
                {"thumbnail", nullptr}};
}

TEST(TileLooks, ARefilledTileTakesThePriceLookAndStateOfItsNewArticle) {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) theme::apply(*app);
    ui::applyLanguage(QStringLiteral("es"));
    QNetworkAccessManager network;
    auto store = std::make_shared<test::FakeStore>();
    Engine engine([store] { return test::openFake(store); }, &network);
    engine.start();
    ASSERT_TRUE(test::waitUntil([&] { return engine.state().ready; }));
    // The three articles keep price and stock apart: the first has both, the second neither, the
    // third a price but no stock.
    const Json items = Json::array({article("i1", "Leche entera", 1.25, 4),
                                    article("i2", "Sal marina", nullptr, 0),
                                    article("i3", "Pan de pueblo", 2.1, 0)});
    auto index = std::make_shared<CatalogIndex>(CatalogIndex::fromPages({items.dump()}));
    // The catalogue is in place before the page is built, so the page finds it from the start.
    engine.patch([&](EngineState& s) { s.catalog = index; });
    SellingPage page(engine);
    page.resize(1280, 760);
    page.show();

    auto* field = test::child<QLineEdit>(page, "search");
    // The tile and its labels are looked up once and used in every step, so the page must refill
    // them and not replace them.
    auto* tile = test::child<QPushButton>(page, "tile0");
    auto* price = test::child<QLabel>(*tile, "price");
    auto* stock = test::child<QLabel>(*tile, "stock");
    // The style sheets are compared as whole strings, so these must match the page's own text
    // exactly, spacing and order included.
    const QString priced =
        theme::sheet(QStringLiteral("font-size: @fontControl; font-weight: 800; color: @figure;"));
    const QString unpriced =
        theme::sheet(QStringLiteral("font-size: @fontBody; font-weight: 600; color: @faint;"));
    const QString inStock = theme::sheet(QStringLiteral("color: @hint;"));
    const QString noStock = theme::sheet(QStringLiteral("color: @error; font-weight: 600;"));

    struct Step {
        const char* typed;
        const char* title;
        bool hasPrice;
        bool hasStock;
    };
    // The first article comes back last, to show that the faint price and the red stock line are
    // undone as well as applied.
    for (const Step& step : {Step{"leche", "Leche entera", true, true},
                             Step{"sal", "Sal marina", false, false},
                             Step{"pan", "Pan de pueblo", true, false},
                             Step{"leche", "Leche entera", true, true}}) {
        SCOPED_TRACE(step.typed);
        field->setText(QString::fromUtf8(step.typed));
        ASSERT_EQ(page.results().size(), 1u);
        EXPECT_EQ(test::child<QLabel>(*tile, "title")->text(), QString::fromUtf8(step.title));
        // Only the price decides whether the tile can be touched: "Pan de pueblo" has stock 0 and
        // stays enabled.
        EXPECT_EQ(tile->isEnabled(), step.hasPrice);
        EXPECT_EQ(price->styleSheet(), step.hasPrice ? priced : unpriced);
        if (!step.hasPrice) {
            EXPECT_EQ(price->text(), i18n::t(QStringLiteral("search.no_price")));
        }
        EXPECT_EQ(stock->styleSheet(), step.hasStock ? inStock : noStock);
    }
}

}  // namespace
