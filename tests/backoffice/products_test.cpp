// The products view's rules over a catalogue copy: the stock state of an item,
// how a quantity reads, the counters and the stock's value by currency, the
// filter buttons, the rows a search and a filter keep, and the list model.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QLocale>

#include "backoffice/products/product_model.h"
#include "backoffice/products/products.h"
#include "catalog/catalog_index.h"
#include "i18n/i18n.h"

namespace {

using products::Filter;
using products::StockState;

// Builds one catalogue item as JSON. The defaults describe a counted, priced, non-service item
// with 10 available, and the id also shapes the product id, title and SKU. Each key in `extra`
// then replaces its default, so a null passed there stays in the item as an explicit null and does
// not remove the key.
Json item(const std::string& id, Json extra = Json::object()) {
    Json j{{"inventory_item_id", id}, {"product_id", "prod_" + id}, {"title", "Artículo " + id},
           {"sku", "SKU-" + id}, {"ean", nullptr}, {"price", 2.5}, {"currency_code", "eur"},
           {"tax_rate", 21}, {"stock", 10}, {"available", 10}, {"service", false},
           {"measure_unit", nullptr}, {"weighed", false}, {"tracked", false}};
    for (auto& [key, value] : extra.items()) j[key] = value;
    return j;
}

// Writes the items out as one page of JSON text and lets the index parse it. The tests below count
// on an item's position in the index being its place in this vector, starting from zero.
CatalogIndex catalogOf(const std::vector<Json>& items) {
    return CatalogIndex::fromPages({Json(items).dump()});
}

// Two pieces of global state decide how numbers are written here: Qt's default locale and the
// current language. Both are set before each test, so a test may change the language without
// putting it back.
class ProductsRules : public ::testing::Test {
protected:
    // The old locale has to be read before the new one is set, otherwise TearDown would restore
    // the American one.
    void SetUp() override {
        // The system's own format must not leak into the till's texts.
        m_locale = QLocale();
        // American English writes 1.5 where Spanish writes 1,5. A text formatted through Qt's
        // default locale instead of the till's language therefore fails its comparison.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        i18n::setCurrentLanguage(QStringLiteral("es"));
    }
    void TearDown() override { QLocale::setDefault(m_locale); }
    QLocale m_locale;
};

TEST_F(ProductsRules, TheStockStateOfAnItem) {
    struct Case {
        const char* what;
        Json extra;
        StockState expected;
    };
    // Five is still low and six is not. Weighed stock is held in thousandths: 200 is 0.2 kg, and
    // the limit of five is not held against that 0.2. A missing figure counts as out, but being a
    // service is decided before any figure is looked at.
    const Case cases[] = {
        {"five left, counted", {{"available", 5}}, StockState::Low},
        {"six left, counted", {{"available", 6}}, StockState::Ok},
        {"one left", {{"available", 1}}, StockState::Low},
        {"none left", {{"available", 0}}, StockState::Out},
        {"less than none", {{"available", -3}}, StockState::Out},
        {"no figure at all", {{"available", nullptr}}, StockState::Out},
        {"weighed, 0.2 of its unit", {{"available", 200}, {"measure_unit", "kg"}, {"weighed", true}}, StockState::Ok},
        {"weighed, nothing left", {{"available", 0}, {"measure_unit", "kg"}}, StockState::Out},
        {"a service with no stock", {{"service", true}, {"available", nullptr}, {"stock", nullptr}}, StockState::Service},
        {"a service before out", {{"service", true}, {"available", 0}}, StockState::Service},
    };
    for (const Case& c : cases) {
        // The cases share one assertion, so the trace is what tells which of them failed.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(products::stockState(item("1", c.extra)), c.expected);
    }
}

// With a measure unit the quantity is in thousandths and trailing zeros are dropped: 1500 / 1000
// reads "1,5 kg" and 3000 reads "3 kg". Without a unit the same 1500 is 1500 pieces, written with
// no thousands separator.
TEST_F(ProductsRules, QuantitiesReadInTheirUnitOrAsWholeNumbers) {
    const Json kilos = item("1", {{"measure_unit", "kg"}});
    const Json counted = item("2");
    EXPECT_EQ(products::quantityText(kilos, 1500), "1,5 kg");
    EXPECT_EQ(products::quantityText(kilos, 200), "0,2 kg");
    EXPECT_EQ(products::quantityText(kilos, 1234), "1,234 kg");
    EXPECT_EQ(products::quantityText(kilos, 3000), "3 kg");
    EXPECT_EQ(products::quantityText(item("3", {{"measure_unit", "m"}}), 2750), "2,75 m");
    EXPECT_EQ(products::quantityText(counted, 1500), "1500");
    EXPECT_EQ(products::quantityText(counted, -2), "-2");
}

TEST_F(ProductsRules, MeasuredQuantitiesAreWrittenAsTheTillsLanguageWritesNumbers) {
    const Json kilos = item("1", {{"measure_unit", "kg"}});
    // 78 thousandths need all three decimals, and the zero after the separator must survive. Only
    // the separator differs between languages; Arabic is expected with a comma and Western digits.
    const struct {
        const char* lang;
        long long quantity;
        const char* expected;
    } cases[] = {
        {"es", 78, "0,078 kg"}, {"es", 1500, "1,5 kg"}, {"fr", 78, "0,078 kg"},
        {"en", 78, "0.078 kg"}, {"en", 1500, "1.5 kg"}, {"ar", 1500, "1,5 kg"},
    };
    for (const auto& c : cases) {
        i18n::setCurrentLanguage(QString::fromLatin1(c.lang));
        EXPECT_EQ(products::quantityText(kilos, c.quantity), QString::fromUtf8(c.expected)) << c.lang << " " << c.quantity;
    }
    // The loop leaves Arabic as the current language, so this also shows that a counted quantity
    // is untouched by it.
    EXPECT_EQ(products::quantityText(item("2"), 1500), "1500") << "counted items have no decimals in any language";
}

// A code is the SKU, then the EAN, then a dash. A SKU of blanks counts as missing, so it does not
// hide the fallback. A null price also reads as a dash, which keeps it apart from a price of zero.
TEST_F(ProductsRules, CodesAndPrices) {
    EXPECT_EQ(products::codeOf(item("1")), "SKU-1");
    EXPECT_EQ(products::codeOf(item("1", {{"sku", nullptr}, {"ean", "8400000000017"}})), "8400000000017");
    EXPECT_EQ(products::codeOf(item("1", {{"sku", " "}, {"ean", nullptr}})), "—");
    EXPECT_EQ(products::priceText(item("1", {{"price", nullptr}})), "—");
    EXPECT_EQ(products::priceText(item("1", {{"price", 12.3}})), "12,30 €");
    EXPECT_EQ(products::priceText(item("1", {{"price", 1200}, {"currency_code", "dzd"}})), "1200,00 DA");
}

TEST_F(ProductsRules, CountersAndTheValueOfTheStockByCurrency) {
    // Worked values: 10 × 2.00 is 20 €, and 1500 thousandths × 4.00 is 6 €, giving 26 €. Counting
    // the negative stock of item 5 would take 18 € away, and counting the service would add 400 €.
    const CatalogIndex catalog = catalogOf({
        item("1", {{"price", 2.0}, {"stock", 10}, {"available", 10}}),                                   // 20 €
        item("2", {{"price", 4.0}, {"stock", 1500}, {"available", 1500}, {"measure_unit", "kg"}}),       // 6 €
        item("3", {{"price", 100.0}, {"stock", 3}, {"available", 3}, {"currency_code", "dzd"}}),         // 300 DA
        item("4", {{"price", 9.0}, {"stock", 0}, {"available", 0}}),                                     // out
        item("5", {{"price", 9.0}, {"stock", -2}, {"available", -2}}),                                   // out, nothing added
        item("6", {{"price", nullptr}, {"stock", 4}, {"available", 4}}),                                 // low, no price
        item("7", {{"price", 50.0}, {"service", true}, {"stock", 8}, {"available", nullptr}}),           // service
    });
    const products::Counters counters = products::countersOf(catalog);
    EXPECT_EQ(counters.items, 7u);
    EXPECT_EQ(counters.out, 2u);
    // Positions start at zero, so items "4" and "5" are rows 3 and 4, and the low items "3" and
    // "6" are rows 2 and 5.
    EXPECT_EQ(counters.low, 2u);  // the dinar item with 3 and the unpriced one with 4
    // Their positions, for the filters.
    EXPECT_EQ(counters.outRows, (std::vector<std::size_t>{3, 4}));
    EXPECT_EQ(counters.lowRows, (std::vector<std::size_t>{2, 5}));
    ASSERT_EQ(counters.value.size(), 2u);
    EXPECT_DOUBLE_EQ(counters.value.at("eur"), 26.0);
    EXPECT_DOUBLE_EQ(counters.value.at("dzd"), 300.0);
    EXPECT_EQ(products::valueText(counters), "300,00 DA · 26,00 €");

    // With nothing to value the text is a dash, not a zero amount in some currency.
    const CatalogIndex services = catalogOf({item("1", {{"service", true}}), item("2", {{"service", true}})});
    EXPECT_EQ(products::valueText(products::countersOf(services)), "—");
    EXPECT_EQ(products::valueText(products::countersOf(CatalogIndex())), "—");
}

// The first argument is the active filter and the second the one pressed. Pressing another filter
// moves straight to it, and pressing All while it is active changes nothing.
TEST_F(ProductsRules, PressingTheActiveCounterGoesBackToAll) {
    EXPECT_EQ(products::pressFilter(Filter::All, Filter::Out), Filter::Out);
    EXPECT_EQ(products::pressFilter(Filter::Out, Filter::Out), Filter::All);
    EXPECT_EQ(products::pressFilter(Filter::Out, Filter::Low), Filter::Low);
    EXPECT_EQ(products::pressFilter(Filter::Low, Filter::All), Filter::All);
    EXPECT_EQ(products::pressFilter(Filter::All, Filter::All), Filter::All);
}

TEST_F(ProductsRules, RowsForASearchAndAFilter) {
    std::vector<Json> items;
    for (int i = 0; i < 300; ++i) {
        const std::string id = std::to_string(i);
        // Every third item is a "tornillo", every tenth is out, every seventh low.
        Json extra{{"title", (i % 3 == 0 ? "Tornillo " : "Tuerca ") + id},
                   {"available", i % 10 == 0 ? 0 : (i % 7 == 0 ? 2 : 40)}};
        items.push_back(item(id, extra));
    }
    const CatalogIndex catalog = catalogOf(items);
    const products::Counters counters = products::countersOf(catalog);
    // The counters hold positions in this catalogue, so both must always be passed as a pair built
    // from the same items.
    const auto rows = [&](const QString& search, Filter filter) { return products::rowsFor(catalog, search, filter, counters); };
    EXPECT_EQ(rows(QString(), Filter::All).size(), 300u);
    EXPECT_EQ(rows(QStringLiteral("   "), Filter::All).size(), 300u);
    const auto screws = rows(QStringLiteral(" tornillo "), Filter::All);
    ASSERT_EQ(screws.size(), 100u);  // every match, not a search's default cut
    EXPECT_EQ(screws.front(), 0u);
    EXPECT_EQ(screws.back(), 297u);
    const auto out = rows(QString(), Filter::Out);
    EXPECT_EQ(out.size(), 30u);
    for (std::size_t position : out) EXPECT_EQ(position % 10, 0u);
    const auto lowScrews = rows(QStringLiteral("tornillo"), Filter::Low);
    for (std::size_t position : lowScrews) {
        EXPECT_EQ(position % 3, 0u);
        EXPECT_EQ(products::stockState(catalog.item(position)), StockState::Low);
    }
    // Every low screw: those of the search, in the state of the counters.
    std::size_t lowScrewCount = 0;
    // Adds one for each multiple of 21 that is not a multiple of ten: fifteen multiples below 300,
    // less 0 and 210, gives 13.
    for (std::size_t i = 0; i < 300; i += 3) lowScrewCount += i % 10 != 0 && i % 7 == 0;
    EXPECT_EQ(lowScrews.size(), lowScrewCount);
    // A code finds its item first, with a filter too; a filter of another state keeps nothing of it.
    EXPECT_EQ(rows(QStringLiteral("SKU-150"), Filter::All).front(), 150u);
    EXPECT_EQ(rows(QStringLiteral("SKU-150"), Filter::Out).front(), 150u);
    // This loop also holds for an empty result; what matters is that item 150, which is out, is
    // not offered as low.
    for (std::size_t position : rows(QStringLiteral("SKU-150"), Filter::Low)) EXPECT_NE(position, 150u);
    EXPECT_TRUE(rows(QStringLiteral("nada"), Filter::All).empty());
    EXPECT_TRUE(rows(QStringLiteral("nada"), Filter::Out).empty());
}

TEST_F(ProductsRules, TheModelShowsItsRowsAndMarksTheCurrentOne) {
    auto catalog = std::make_shared<const CatalogIndex>(catalogOf({
        item("1", {{"available", 3}}),
        item("2", {{"available", 0}}),
        item("3", {{"service", true}}),
        item("4", {{"price", nullptr}, {"available", 1500}, {"measure_unit", "kg"}}),
    }));
    products::ProductModel model;
    // The tester listens to the model's signals and aborts on the first inconsistent one, so it
    // has to be attached before the first rows are set.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows(catalog, {0, 1});
    ASSERT_EQ(model.rowCount(), 2);
    model.setRows(catalog, {0, 1, 2, 3});  // more appended
    ASSERT_EQ(model.rowCount(), 4);
    using M = products::ProductModel;
    auto at = [&](int row, int role) { return model.data(model.index(row), role); };
    EXPECT_EQ(at(0, M::TitleRole).toString(), "Artículo 1");
    EXPECT_EQ(at(0, M::StockTextRole).toString(), i18n::t("prod.pill_low", {{"n", i18n::leftToRightRun("3")}}));
    EXPECT_EQ(at(1, M::StockTextRole).toString(), i18n::t("prod.pill_out", {{"n", i18n::leftToRightRun("0")}}));
    EXPECT_EQ(at(2, M::StockTextRole).toString(), i18n::t("prod.service"));
    EXPECT_EQ(at(3, M::StockTextRole).toString(), i18n::leftToRightRun("1,5 kg"));
    EXPECT_EQ(at(3, M::PriceRole).toString(), "—");
    EXPECT_EQ(at(1, M::StockStateRole).toInt(), static_cast<int>(StockState::Out));
    // The current item is named by its id, not its row: id "3" sits in row 2.
    model.setCurrent("3");
    EXPECT_TRUE(at(2, M::CurrentRole).toBool());
    EXPECT_FALSE(at(0, M::CurrentRole).toBool());
    EXPECT_EQ(model.rowOf("4"), 3);
    EXPECT_EQ(model.rowOf("9"), -1);
    // A shorter list replaces the rows. Row 0 now points at catalogue position 3, and asking for a
    // row past the end gives a null item.
    model.setRows(catalog, {3});
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.itemAt(0)["inventory_item_id"], "4");
    EXPECT_TRUE(model.itemAt(1).is_null());
}

}  // namespace
