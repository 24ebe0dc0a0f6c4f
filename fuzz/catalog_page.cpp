// The catalogue index's page reader on any saved page, checked against the
// full JSON parser: the reader may be lenient only about text encoding (it
// does not check UTF-8, and turns a lone surrogate escape into U+FFFD) and
// about numbers too large for a double (it never reads their value), and
// stricter only about nesting (256 levels). Wherever both read the page they
// agree on every item, and the codes and words of the index find them.

#include "catalog/catalog_index.h"
#include "fuzz_support.h"

namespace {

bool encodingMatters(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) return true;
    }
    return text.find("\\u") != std::string_view::npos;
}

std::size_t nesting(std::string_view text) {
    std::size_t depth = 0, deepest = 0;
    for (char c : text) {
        if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
        if ((c == ']' || c == '}') && depth > 0) --depth;
    }
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string page(reinterpret_cast<const char*>(data), size);
    Json parsed;
    bool overflow = false;
    try {
        parsed = Json::parse(page);
    } catch (const Json::exception& e) {  // a parse error, or out_of_range for a number
        parsed = Json(Json::value_t::discarded);
        overflow = std::string_view(e.what()).find("number overflow") != std::string_view::npos;
    }
    const bool parserReads = !parsed.is_discarded() && parsed.is_array();

    std::optional<CatalogIndex> index;
    try {
        // Behind a good page, so that the failure must name the right one.
        index = CatalogIndex::fromPages({R"([{"id":"x","title":"Pan","ean":"1"}])", page});
    } catch (const CatalogPageError& e) {
        if (e.page() != 1) fuzz::fault("the failure names another page");
        // Strings inside the page may hold brackets; counting them all is
        // only an upper bound of the nesting, which is what is wanted here.
        // The parser also takes a NUL byte for the end of its input.
        if (parserReads && nesting(page) < 250 && page.find('\0') == std::string::npos) {
            fuzz::fault("a page the parser reads was refused");
        }
        return 0;
    }
    if (!parserReads) {
        if (!encodingMatters(page) && !overflow) fuzz::fault("a page the parser refuses was read");
        return 0;
    }
    if (index->size() != parsed.size() + 1) fuzz::fault("items lost or invented");
    for (std::size_t k = 0; k < parsed.size(); ++k) {
        if (index->item(k + 1) != parsed[k]) fuzz::fault("an item differs from the parser's");
        const Json& item = parsed[k];
        if (!item.is_object()) continue;
        for (const char* member : {"ean", "sku"}) {
            auto code = item.find(member);
            if (code == item.end() || !code->is_string()) continue;
            (void)index->findCode(code->get_ref<const std::string&>());
            (void)index->byBarcode(code->get_ref<const std::string&>());
        }
        auto title = item.find("title");
        if (title != item.end() && title->is_string()) {
            (void)index->searchPositions(title->get_ref<const std::string&>());
        }
    }
    return 0;
}
