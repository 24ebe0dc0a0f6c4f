// An article's price and the store's stamp duty, as the tiles and the pay
// dialog read them: the same forms the cart and the sale record accept.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <memory>

#include "catalog/catalog_index.h"
#include "engine/engine.h"
#include "fake_store.h"
#include "find_widget.h"
#include "run_task.h"
#include "text_room.h"
#include "selling/cart.h"
#include "ui/kit/language.h"
#include "ui/kit/theme.h"
#include "ui/selling/pay_dialog.h"
#include "ui/selling/selling_page.h"

namespace {

// A catalogue record in which only the id and the price vary. The price is taken as Json so that a
// test can pass a number, a text or null exactly as the catalogue might hold it.
Json article(const std::string& id, const Json& price) {
    return Json{{"inventory_item_id", id},
                {"title", "Artículo " + id},
                {"sku", id},
                {"ean", nullptr},
                {"price", price},
                {"tax_rate", 19},
                {"stock", 4},
                {"tracked", false},
                {"weighed", false},
                {"thumbnail", nullptr}};
}

// Runs an engine on an empty in-memory store with no server behind it. The tests put the catalogue
// or the fiscal record they need straight into the engine's state with patch(), and then build the
// widget that reads it.
class PricesAndStampTest : public ::testing::Test {
protected:
    PricesAndStampTest() {
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
            theme::apply(*app);
        ui::applyLanguage(QStringLiteral("es"));
        // The members declared below already exist when the constructor's body runs, so the store
        // can be captured here.
        engine = std::make_unique<Engine>([s = store] { return test::openFake(s); }, &network);
        engine->start();
        EXPECT_TRUE(test::waitUntil([this] { return engine->state().ready; }));
        // Fixes the state at offline, so that the widgets do not depend on a connection the test
        // does not have.
        engine->patch([](EngineState& s) { s.online = false; });
    }

    // Declared before the engine, which holds a pointer to it, and so destroyed after it.
    QNetworkAccessManager network;
    std::shared_ptr<test::FakeStore> store = std::make_shared<test::FakeStore>();
    std::unique_ptr<Engine> engine;
};

// Gives the same price to the tile and to the cart and expects one verdict. A number, a numeric
// text and a text with spaces around it can be sold; null and a word cannot.
TEST_F(PricesAndStampTest, ATileOffersTheArticlesTheCartTakes) {
    const struct {
        Json price;
        bool offered;
        const char* shown;
    } cases[] = {
        {2.5, true, "2,50 €"},          {"2.50", true, "2,50 €"},        {" 3 ", true, "3,00 €"},
        {nullptr, false, "Sin precio"}, {"gratis", false, "Sin precio"},
    };
    Json items = Json::array();
    // The ids run from i0 to i4 in the order of the cases, so a tile's position leads back to its
    // case.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        items.push_back(article("i" + std::to_string(i), cases[i].price));
    auto index = std::make_shared<CatalogIndex>(CatalogIndex::fromPages({items.dump()}));
    engine->patch([&](EngineState& s) { s.catalog = index; });
    SellingPage page(*engine);
    page.show();
    // Articles without a usable price are still listed; they are shown disabled and not left out.
    ASSERT_EQ(page.results().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto* tile = test::child<QPushButton>(page, QStringLiteral("tile%1").arg(i));
        EXPECT_EQ(tile->isEnabled(), cases[i].offered) << cases[i].price.dump();
        QString price = test::child<QLabel>(*tile, "price")->text();
        // Removes the invisible Unicode marks that isolate the amount's direction, which would
        // make the comparison fail.
        price.remove(QChar(0x2066)).remove(QChar(0x2069));
        EXPECT_EQ(price, QString::fromUtf8(cases[i].shown)) << cases[i].price.dump();
        EXPECT_EQ(selling::addToCart({}, page.results()[i]).error.has_value(), !cases[i].offered)
            << "the cart takes what the tile offers: " << cases[i].price.dump();
    }
}

// The flag may come as a boolean, a number or null: true and 1 ask for the duty, while false, 0
// and null do not.
TEST_F(PricesAndStampTest, ThePayDialogAsksTheStampDutyTheSaleRecordCharges) {
    const selling::Cart cart = selling::addToCart({}, article("i1", 1000)).lines;
    const struct {
        Json flag;
        bool owed;
    } cases[] = {{true, true}, {1, true}, {false, false}, {0, false}, {nullptr, false}};
    for (const auto& c : cases) {
        // Set before the dialog is built, and a new dialog is made for each form, so none carries
        // over what an earlier flag showed.
        engine->patch([&](EngineState& s) {
            s.fiscal = FiscalRecord{Json::object(),
                                    Json{{"currency_code", "dzd"}, {"stamp_duty", c.flag}}};
        });
        PayDialog dialog(*engine, cart);
        dialog.show();
        // The stamp line is empty when no duty is owed, so any text in it counts as asking for it.
        EXPECT_EQ(!test::shownText(dialog, "stamp").isEmpty(), c.owed) << c.flag.dump();
    }
}

TEST_F(PricesAndStampTest, QuickAmountsInDinarsAreShownWhole) {
    // 1 008,40 DA due gives five quick amounts of up to seven digits: none may
    // lose its first digits to a button too narrow for it.
    const selling::Cart cart = selling::addToCart({}, article("i1", 998.40)).lines;
    engine->patch([&](EngineState& s) {
        s.fiscal = FiscalRecord{Json::object(),
                                Json{{"currency_code", "dzd"}, {"stamp_duty", true}}};
    });
    for (const QString& lang : {QStringLiteral("fr"), QStringLiteral("ar")}) {
        ui::applyLanguage(lang);
        PayDialog dialog(*engine, cart);
        // A small window, where the five buttons have the least room.
        dialog.resize(1024, 640);
        dialog.show();
        QStringList texts;
        for (int i = 0; i < 5; ++i) {
            auto* quick = test::child<QPushButton>(dialog, QStringLiteral("quick%1").arg(i));
            ASSERT_TRUE(quick->isVisibleTo(&dialog)) << i;
            // text() returns a copy, so stripping the direction marks leaves the button as it is.
            texts << quick->text().remove(QChar(0x2066)).remove(QChar(0x2069));
            // A button narrower than its size hint would cut its text.
            EXPECT_GE(quick->width(), quick->sizeHint().width()) << texts.back().toStdString();
        }
        // The exact amount due comes first, followed by rounder sums above it. The text is the
        // same in French and Arabic once the direction marks are gone.
        EXPECT_EQ(texts.join(QLatin1Char('|')),
                  QStringLiteral("1008,40 DA|1100,00 DA|1200,00 DA|1500,00 DA|2000,00 DA"));
        // Looks at the whole entry area and lists the texts that lack room, so a failure names
        // them.
        const QStringList faults = test::textRoomFaults(*test::child<QWidget>(dialog, "payEntry"));
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
    // The language outlasts the test, so it is set back for whatever runs next.
    ui::applyLanguage(QStringLiteral("es"));
}

}  // namespace
