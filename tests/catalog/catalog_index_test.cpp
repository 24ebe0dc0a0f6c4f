// The catalogue index: normalisation, the code table, word search and reading
// the saved pages.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <string>
#include <vector>

#include "catalog/catalog_index.h"

namespace {

Json item(const std::string& id, const std::string& title, const Json& sku, const Json& ean) {
    Json j;
    j["inventory_item_id"] = id;
    j["title"] = title;
    if (!sku.is_null()) j["sku"] = sku;
    if (!ean.is_null()) j["ean"] = ean;
    j["price"] = 1.5;
    return j;
}

// Pages as the download saves them: the JSON text of each page's items.
CatalogIndex indexOf(const std::vector<std::vector<Json>>& pages) {
    std::vector<std::string> texts;
    for (const auto& page : pages) texts.push_back(Json(page).dump());
    return CatalogIndex::fromPages(std::move(texts));
}

std::vector<std::string> ids(const std::vector<Json>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i["inventory_item_id"].get<std::string>());
    return out;
}

TEST(CatalogNormalize, FoldsAccentsCaseAndSurroundingSpace) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"  Café Niño ", "cafe nino"},
        {"CAFE NINO", "cafe nino"},
        {"Cafe\xcc\x81", "cafe"},  // e followed by a combining acute accent
        {"ÀÁÂÃÄÅ ÇÈÉÊË ÌÍÎÏ ÑÒÓÔÕÖ ÙÚÛÜ Ý", "aaaaaa ceeee iiii nooooo uuuu y"},
        {"Straße ÆØÞ", "straße æøþ"},  // no decomposition: only lower case
        {"leche\t  entera", "leche\t  entera"},  // inner white space stays as it is
        {"\xc2\xa0\xc2\x85 x \xc2\xa0", "x"},      // no-break space and NEL are white space
        {"Ἀθῆναι", "αθηναι"},                       // Greek: marks in U+0300..U+036F go
        {"Ǆ ǅ", "ǆ ǆ"},
        {"   ", ""},
        {"", ""},
    };
    for (const auto& [in, expected] : cases) {
        EXPECT_EQ(catalog::normalize(in), expected) << in;
        EXPECT_EQ(catalog::normalize(QString::fromStdString(in)).toStdString(), expected) << in;
    }
}

// The Latin-1 road must give exactly what Qt's own steps give: every pair of
// characters below U+0180 (so both roads are taken), and random strings mixing
// Latin-1, combining marks, spaces and other scripts.
TEST(CatalogNormalize, FastRoadAgreesWithQt) {
    for (char16_t a = 1; a < 0x180; ++a) {
        for (char16_t b : {u' ', u'A', u'\u00e9', u'\u00a0', u'\u0301', u'\u0130', a}) {
            const QString text = QString(QChar(a)) + QChar(b) + QChar(a);
            ASSERT_EQ(catalog::normalize(text.toStdString()), catalog::normalizeSlow(text).toStdString())
                << std::hex << int(a) << " " << int(b);
        }
    }
    const std::vector<char16_t> alphabet{u'a', u'Z', u' ', u'\t', u'\u00c9', u'\u00f1', u'\u00a0', u'\u0301', u'\u0327',
                                         u'\u03a9', u'\u0645', u'\u2003', u'\u00df', u'\u0085', u'0'};
    QRandomGenerator random(42);
    for (int round = 0; round < 2000; ++round) {
        QString text;
        const int length = static_cast<int>(random.bounded(8));
        for (int i = 0; i < length; ++i) text.append(QChar(alphabet[random.bounded(static_cast<quint32>(alphabet.size()))]));
        ASSERT_EQ(catalog::normalize(text.toStdString()), catalog::normalizeSlow(text).toStdString()) << text.toStdString();
    }
}

class CatalogSearch : public ::testing::Test {
protected:
    // Two pages; the digits of t4's barcode also appear in t3's title, and
    // t5 and t6 share one SKU.
    CatalogIndex index = indexOf({
        {item("t1", "Café con leche", "CAF-1", "8410000000017"), item("t2", "Leche entera", "LEC-2", "8410000000024"),
         item("t3", "Pack 8410000000031 promoción", "PCK-3", nullptr)},
        {item("t4", "Té verde con menta", nullptr, "8410000000031"), item("t5", "Agua mineral", "DUP", nullptr),
         item("t6", "Agua con gas", "dup", "8410000000062")},
    });
};

TEST_F(CatalogSearch, WordsCodesAndOrder) {
    struct Case {
        std::string query;
        std::size_t limit;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"cafe", 60, {"t1"}},
        {"CAFÉ", 60, {"t1"}},
        {"leche cafe", 60, {"t1"}},
        {"  con   leche ", 60, {"t1"}},
        {"leche", 60, {"t1", "t2"}},
        {"con", 60, {"t1", "t4", "t6"}},
        {"con", 2, {"t1", "t4"}},
        {"on", 60, {"t1", "t3", "t4", "t6"}},  // a word may sit inside another: promoción
        // An exact barcode comes first even though an earlier title holds its digits.
        {"8410000000031", 60, {"t4", "t3"}},
        {"8410000000031", 1, {"t4"}},
        // A code found exactly is not given twice.
        {"8410000000017", 60, {"t1"}},
        {"caf-1", 60, {"t1"}},
        // Two items with one SKU: the code table holds the later one, the
        // other still matches by its words.
        {"dup", 60, {"t6", "t5"}},
        {"agua mineral dup", 60, {"t5"}},
        {"verde agua", 60, {}},
        {"xyz", 60, {}},
        {"leche", 0, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ids(index.search(c.query, c.limit)), c.expected) << "query '" << c.query << "' limit " << c.limit;
        EXPECT_EQ(ids(index.search(QString::fromStdString(c.query), c.limit)), c.expected) << c.query;
    }
}

TEST_F(CatalogSearch, BarcodeLookup) {
    EXPECT_EQ(index.byBarcode("8410000000024")->at("inventory_item_id"), "t2");
    EXPECT_EQ(index.byBarcode(" lec-2 ")->at("inventory_item_id"), "t2");
    EXPECT_EQ(index.byBarcode(QStringLiteral("DUP"))->at("inventory_item_id"), "t6");
    EXPECT_EQ(index.findCode("8410000000031"), std::optional<std::size_t>(3));
    EXPECT_FALSE(index.byBarcode("841000000003").has_value());  // a prefix is not a code
    EXPECT_FALSE(index.byBarcode("Té verde").has_value());      // titles are not codes
    EXPECT_FALSE(index.byBarcode("").has_value());
    EXPECT_FALSE(index.byBarcode("   ").has_value());
    EXPECT_FALSE(CatalogIndex().byBarcode("8410000000024").has_value());
}

// The code table takes, for each item in order, its ean and then its sku, and a
// later entry with the same code replaces the earlier one.
TEST(CatalogCodes, LaterEntryWins) {
    const CatalogIndex index = indexOf({{
        item("a", "A", "X1", "E1"),    // ean E1, sku X1
        item("b", "B", "E1", nullptr),  // sku E1 replaces a's ean
        item("c", "C", "S3", "x1"),    // ean x1 replaces a's sku (codes are normalised)
        item("d", "D", "D4", "D4"),    // its own ean and sku agree
        item("e", "E", "D4", "Q5"),    // a later sku replaces d
    }});
    const std::vector<std::pair<std::string, std::string>> expected{
        {"E1", "b"}, {"x1", "c"}, {"X1", "c"}, {"S3", "c"}, {"D4", "e"}, {"Q5", "e"}};
    for (const auto& [code, id] : expected) {
        const auto found = index.byBarcode(code);
        ASSERT_TRUE(found.has_value()) << code;
        EXPECT_EQ((*found)["inventory_item_id"], id) << code;
    }
}

TEST(CatalogPages, ItemsStayAsReceivedInCatalogueOrder) {
    // Escapes, unknown members, nested values, numbers as codes, a repeated
    // member and items that are not objects all come through.
    const std::string page0 =
        R"( [ {"inventory_item_id":"p1","title":"Caf\u00e9 \"Ni\u00f1o\" \ud83d\ude00","ean":8410000000017,"extra":{"a":[1,2,{"b":null}]},"price":null} ,)"
        R"({"inventory_item_id":"p2","title":"first","title":"Segundo título","sku":null,"tracked":true} ] )";
    const std::string page1 = "[]";
    const std::string page2 =
        R"([{"title":"Último","sku":"ZZ-9","stock":-1.5e2}, 7,)"
        R"({"title":"Una descripción bastante larga con \"comillas\" y\tun tabulador","sku":"LARGO-1"}])";
    const CatalogIndex index = CatalogIndex::fromPages({page0, page1, page2});
    ASSERT_EQ(index.size(), 5u);
    EXPECT_EQ(index.item(0)["title"], "Café \"Niño\" \U0001F600");
    EXPECT_EQ(index.item(0)["extra"], Json::parse(R"({"a":[1,2,{"b":null}]})"));
    EXPECT_EQ(index.itemText(1), R"({"inventory_item_id":"p2","title":"first","title":"Segundo título","sku":null,"tracked":true})");
    EXPECT_EQ(index.item(3), Json(7));
    EXPECT_EQ(index.searchText(4),
              "una descripcion bastante larga con \"comillas\" y\tun tabulador largo-1");
    EXPECT_EQ(index.findCode("largo-1"), std::optional<std::size_t>(4));
    EXPECT_EQ(index.searchText(0), "cafe \"nino\" \U0001F600  8410000000017");
    EXPECT_EQ(index.searchText(1), "segundo titulo");
    EXPECT_EQ(index.searchText(2), "ultimo zz-9");
    EXPECT_EQ(index.findCode("8410000000017"), std::optional<std::size_t>(0));
    EXPECT_EQ(ids(index.search("nino")), std::vector<std::string>{"p1"});
    EXPECT_EQ(index.search("zz-9").at(0)["title"], "Último");
    // Keys keep the order in which the server sent them.
    EXPECT_EQ(index.item(0).begin().key(), "inventory_item_id");
}

TEST(CatalogPages, EmptySearchGivesTheFirstItems) {
    std::vector<Json> page;
    for (int i = 0; i < 100; ++i) page.push_back(item("i" + std::to_string(i), "Artículo " + std::to_string(i), nullptr, nullptr));
    const CatalogIndex index = indexOf({page});
    const auto first = index.search("");
    ASSERT_EQ(first.size(), 60u);
    EXPECT_EQ(first.front()["inventory_item_id"], "i0");
    EXPECT_EQ(first.back()["inventory_item_id"], "i59");
    EXPECT_EQ(index.search("  ", 5).size(), 5u);
    EXPECT_EQ(CatalogIndex().search("").size(), 0u);
    EXPECT_EQ(CatalogIndex().search("a").size(), 0u);
}

// Large catalogues are read in runs of pages side by side, or page by page as
// they arrive from the store: either way the result must be the same as one
// reading in page order.
CatalogIndex fedPageByPage(const std::vector<std::string>& texts) {
    CatalogIndex::Builder builder;
    for (const auto& text : texts) builder.add(text);
    return builder.finish();
}

TEST(CatalogPages, ManyPagesKeepOrderAndLaterCodes) {
    std::vector<std::vector<Json>> pages;
    for (int k = 0; k < 40; ++k) {
        std::vector<Json> page;
        for (int i = 0; i < 3; ++i) {
            const std::string id = std::to_string(k) + "-" + std::to_string(i);
            const bool shared = (k == 2 || k == 37) && i == 1;
            page.push_back(item("i" + id, "Artículo " + id + (k == 30 ? " Ñandú" : ""), shared ? Json("SHARED") : Json("S" + id),
                                k == 21 && i == 0 ? Json("E-21") : Json(nullptr)));
        }
        pages.push_back(page);
    }
    std::vector<std::string> texts;
    for (const auto& page : pages) texts.push_back(Json(page).dump());

    for (const bool fed : {false, true}) {
        SCOPED_TRACE(fed ? "fed page by page" : "from all pages");
        const CatalogIndex index = fed ? fedPageByPage(texts) : CatalogIndex::fromPages(texts);
        ASSERT_EQ(index.size(), 120u);
        for (std::size_t i = 0; i < index.size(); ++i) {
            const std::string id = std::to_string(i / 3) + "-" + std::to_string(i % 3);
            ASSERT_EQ(index.item(i)["inventory_item_id"], "i" + id);
            const bool shared = (i / 3 == 2 || i / 3 == 37) && i % 3 == 1;
            ASSERT_EQ(index.findCode("s" + id),
                      shared ? std::nullopt : std::optional<std::size_t>(i));
        }
        EXPECT_EQ(index.byBarcode("shared")->at("inventory_item_id"), "i37-1");
        EXPECT_EQ(index.byBarcode("e-21")->at("inventory_item_id"), "i21-0");
        EXPECT_EQ(ids(index.search("nandu 30-2")), std::vector<std::string>{"i30-2"});
        EXPECT_EQ(ids(index.search("shared")), (std::vector<std::string>{"i37-1", "i2-1"}));

        std::vector<std::string> broken = texts;
        broken[33] = "[{]";
        broken[35] = "[";
        try {
            if (fed) {
                fedPageByPage(broken);
            } else {
                CatalogIndex::fromPages(broken);
            }
            ADD_FAILURE() << "a broken page was accepted";
        } catch (const CatalogPageError& error) {
            EXPECT_EQ(error.page(), 33u);
        }
    }
}

TEST(CatalogPages, BrokenPageIsNamed) {
    const std::vector<std::string> broken{
        "", "{}", "[", "[{]", R"([{"title":"a"}] x)", R"([{"title":"a}])", R"([{"title":"a"},])",
        R"([{"title":01}])", R"([{"title":"\x"}])", "[tru]", std::string("[\"a\x01\"]"),
        // The same faults far into a long string.
        std::string("[{\"title\":\"") + std::string(40, 'a') + "\x01\"}]",
        std::string("[{\"title\":\"") + std::string(40, 'a') + "\\q\"}]",
        std::string("[{\"title\":\"") + std::string(40, 'a'),
        std::string(300, '[') + std::string(300, ']')};
    for (const auto& text : broken) {
        try {
            CatalogIndex::fromPages({"[]", text});
            ADD_FAILURE() << "accepted: " << text.substr(0, 40);
        } catch (const CatalogPageError& error) {
            EXPECT_EQ(error.page(), 1u) << text.substr(0, 40);
        }
    }
}

}  // namespace

// Word search against the plain rule it must follow: the exact code first,
// then, in catalogue order, every other item whose search text holds every
// word. Many short and long words, codes, single letters, words in no text,
// on a catalogue read in several runs and page by page.
TEST(CatalogWordSearch, FindsExactlyTheTextsThatHoldEveryWord) {
    const char* const words[] = {"café", "leche", "Ñandú", "aceite", "oliva", "azul", "de", "con",
                                 "1 l", "pack", "x", "zz9", "Sol", "sal", "salsa", "té"};
    QRandomGenerator random(11);
    std::vector<std::string> texts;
    std::vector<Json> page;
    for (int i = 0; i < 3000; ++i) {
        std::string title;
        const int n = 1 + static_cast<int>(random.bounded(4));
        for (int w = 0; w < n; ++w) title += std::string(w ? " " : "") + words[random.bounded(16)];
        const std::string id = std::to_string(i);
        page.push_back(item("i" + id, title, Json("SKU-" + id),
                            i % 7 ? Json("84" + std::to_string(1000000 + i * 37)) : Json(nullptr)));
        if (page.size() == 50) {
            texts.push_back(Json(page).dump());
            page.clear();
        }
    }
    const std::vector<std::string> queries = {
        "cafe", "leche cafe", "nandu", "a", "e l", "x", "zz9", "sal", "salsa sol", "de con de",
        "1 l", "pack azul oliva", "sku-1", "sku-2999", "841000037", "37", "841000074",
        "tea", "qq", "cafe zzz", "olivas", "te", "t", "ñ", "  Aceite  ", "9"};
    for (const bool fed : {false, true}) {
        SCOPED_TRACE(fed ? "fed page by page" : "from all pages");
        const CatalogIndex index = fed ? fedPageByPage(texts) : CatalogIndex::fromPages(texts);
        ASSERT_EQ(index.size(), 3000u);
        for (const std::string& query : queries) {
            SCOPED_TRACE(query);
            const std::optional<std::size_t> exact = index.findCode(query);
            const std::string normalized = catalog::normalize(query);
            const std::vector<std::string_view> split = catalog::splitWords(normalized);
            std::vector<std::size_t> expected;
            if (exact) expected.push_back(*exact);
            for (std::size_t i = 0; i < index.size(); ++i) {
                if (exact && i == *exact) continue;
                const std::string_view text = index.searchText(i);
                bool all = !split.empty();
                for (const std::string_view word : split) all = all && text.find(word) != std::string_view::npos;
                if (all) expected.push_back(i);
            }
            EXPECT_EQ(index.searchPositions(std::string_view(query), 100000), expected);
            expected.resize(std::min<std::size_t>(expected.size(), 60));
            EXPECT_EQ(index.searchPositions(std::string_view(query)), expected);
        }
    }
}
