// The compact records of the catalogue's items: whatever shapes the items have,
// however many chunks their records fill and however the runs read side by
// side are joined, every item comes back equal to its received text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/item_records.h"

namespace {

// Reads `page` (a JSON array of items) into `records`; gives the items' texts.
std::vector<std::string> addPage(catalog::ItemRecords& records, const std::string& page) {
    std::vector<std::string> texts;
    catalog::PageReader reader(page, 0);
    catalog::PageReader::Fields fields;
    catalog::PageReader::Members members;
    reader.arrayStart();
    for (bool first = true; reader.nextItem(first); first = false) {
        const std::size_t start = reader.offset();
        reader.item(fields, &members);
        texts.push_back(page.substr(start, reader.offset() - start));
        records.add(members, texts.back());
    }
    return texts;
}

void expectSame(const catalog::ItemRecords& records, const std::vector<std::string>& texts) {
    ASSERT_EQ(records.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(records.item(i), Json::parse(texts[i])) << "item " << i;
        EXPECT_EQ(records.item(i).dump(), Json::parse(texts[i]).dump()) << "item " << i << ": order of the keys";
        EXPECT_EQ(records.text(i), texts[i]) << "item " << i;
    }
}

// Items of three shapes, without blanks between members (so that each text
// comes back byte for byte), taking turns, with a long text now and then so that
// records end close to and across a chunk's end.
std::string mixedPage(int from, int count) {
    std::string page = "[";
    for (int i = from; i < from + count; ++i) {
        if (i > from) page += ',';
        const std::string n = std::to_string(i);
        switch (i % 3) {
            case 0:
                page += R"({"inventory_item_id":"inv_)" + n + R"(","title":"Café )" + n + R"(","price":1.50,"stock":)" + n +
                        R"(,"unit":null})";
                break;
            case 1:
                page += R"({"title":"Té )" + n + R"(","inventory_item_id":"inv_)" + n +
                        R"(","codes":{"ean":"841)" + n + R"(","alt":[1,2.5e3,true]},"notes":")" +
                        std::string(static_cast<std::size_t>(i % 97) * 40, 'x') + R"("})";
                break;
            default:
                page += R"({"inventory_item_id":"inv_)" + n + R"(","thumbnail":"https:\/\/cdn\/p\/)" + n + R"(.jpg"})";
        }
    }
    return page + "]";
}

TEST(ItemRecords, ItemsOfEveryShapeComeBackAsReceivedAcrossChunks) {
    catalog::ItemRecords records;
    // About 3 MB of records: several chunks, with items ending at every place.
    const std::vector<std::string> texts = addPage(records, mixedPage(0, 6000));
    expectSame(records, texts);
    // Far smaller than the texts: the keys are kept once per shape.
    std::size_t bytes = 0;
    for (const auto& t : texts) bytes += t.size();
    EXPECT_LT(records.memoryBytes(), bytes);
}

TEST(ItemRecords, OddItemsAndOneLargerThanAChunk) {
    const std::string huge(3 << 20, 'h');
    const std::string page = R"([ 7, "a", null, [1,{"b":2}], {}, { "k" : [ 1 , 2 ] , "k" : "last" , "z" : {"y" : 1} },)"
                             R"({"title":")" + huge + R"("}, {"title":"after"}, {"": "", "\u00e9": "\"q\""} ])";
    catalog::ItemRecords records;
    const std::vector<std::string> texts = addPage(records, page);
    ASSERT_EQ(texts.size(), 9u);
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(records.item(i), Json::parse(texts[i])) << "item " << i;
    EXPECT_EQ(records.text(0), "7");
    EXPECT_EQ(records.text(3), "[1,{\"b\":2}]");
    EXPECT_EQ(records.text(4), "{}");
    // A repeated key keeps its first place and its last value; blanks between
    // members go, those inside a value stay.
    EXPECT_EQ(records.item(5).begin().value(), "last");
    EXPECT_EQ(records.text(5), R"({"k":[ 1 , 2 ],"k":"last","z":{"y" : 1}})");
    EXPECT_EQ(records.item(6)["title"].get<std::string>().size(), huge.size());
    EXPECT_EQ(records.item(7)["title"], "after");
    EXPECT_EQ(records.text(8), R"({"":"","\u00e9":"\"q\""})");
}

TEST(ItemRecords, RunsJoinedInOrderWithTheirShapesRenumbered) {
    // The second run meets its shapes in another order than the first.
    catalog::ItemRecords first, second, third;
    std::vector<std::string> texts = addPage(first, mixedPage(0, 2500));
    const std::vector<std::string> later = addPage(second, mixedPage(2501, 2500));
    const std::vector<std::string> last = addPage(third, R"([{"only":"here"},5])");
    first.append(std::move(second));
    first.append(catalog::ItemRecords{});
    first.append(std::move(third));
    first.shrink();
    texts.insert(texts.end(), later.begin(), later.end());
    texts.insert(texts.end(), last.begin(), last.end());
    expectSame(first, texts);
    // Items added after a join follow the runs taken over.
    const std::vector<std::string> more = addPage(first, mixedPage(9000, 10));
    texts.insert(texts.end(), more.begin(), more.end());
    expectSame(first, texts);
}

TEST(ItemRecords, TheIndexGivesTheSameItemsReadInRunsOrAsThePagesArrive) {
    std::vector<std::string> pages;
    std::vector<Json> expected;
    for (int p = 0; p < 40; ++p) {
        pages.push_back(mixedPage(p * 150, 150));
        for (const auto& item : Json::parse(pages.back())) expected.push_back(item);
    }
    const CatalogIndex inRuns = CatalogIndex::fromPages(pages);
    CatalogIndex::Builder builder;
    for (const auto& page : pages) builder.add(page);
    const CatalogIndex arriving = builder.finish();
    for (const CatalogIndex* index : {&inRuns, &arriving}) {
        ASSERT_EQ(index->size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(index->item(i), expected[i]) << "item " << i;
        EXPECT_EQ(index->search("cafe 5997").at(0)["inventory_item_id"], "inv_5997");
    }
}

}  // namespace
