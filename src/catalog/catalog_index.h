#pragma once
// The in-memory catalogue of the till: every downloaded item in catalogue order,
// a code table for scanned barcodes and SKUs, and a word search over precomputed
// normalised texts.
//
// Items are kept as compact records of the values the server sent (their keys
// once per shape of item, see item_records.h); an item becomes a Json value
// only when someone asks for it. A tree of JSON objects per item would cost
// several times the catalogue's size in memory and most of the start-up time,
// while a till only ever looks at a few dozen items at once.

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "catalog/code_table.h"
#include "catalog/item_records.h"
#include "catalog/text_sketch.h"
#include "catalog/normalize.h"
#include "catalog/page_reader.h"  // CatalogPageError

namespace catalog {

// Items given for an empty search and the default cut of every search.
inline constexpr std::size_t kDefaultSearchLimit = 60;

}  // namespace catalog

class CatalogIndex {
public:
    // An empty index: no items, every lookup finds nothing.
    CatalogIndex();
    ~CatalogIndex();
    CatalogIndex(CatalogIndex&&) noexcept;
    CatalogIndex& operator=(CatalogIndex&&) noexcept;
    CatalogIndex(const CatalogIndex&) = delete;
    CatalogIndex& operator=(const CatalogIndex&) = delete;

    // Builds the index from saved pages, in page order; each page is the JSON
    // text of an array of items. Throws CatalogPageError when a page is not
    // such an array. Heavy: run it off the main thread.
    static CatalogIndex fromPages(std::vector<std::string> pages);

    // Builds the index while its pages are still arriving: each page handed to
    // add() is read, in the order given, on a thread of the builder's own, and
    // finish() gives the index once the last one is read, or throws as
    // fromPages() does. Meant to be fed as the pages come off the disk.
    class Builder {
    public:
        Builder();
        ~Builder();  // a builder never finished drops what it was given
        Builder(const Builder&) = delete;
        Builder& operator=(const Builder&) = delete;

        void add(std::string_view page);
        // Blocks until every page given is read: call it off the main thread.
        CatalogIndex finish();

    private:
        struct Reading;
        std::unique_ptr<Reading> m_reading;
    };

    std::size_t size() const { return m_records.size(); }
    bool empty() const { return m_records.size() == 0; }

    // The item at `position` in catalogue order, as received.
    Json item(std::size_t position) const;
    // Its text, as received without the blanks between its members.
    std::string itemText(std::size_t position) const;
    // Its normalised search text: title, a blank, sku, a blank, ean.
    std::string_view searchText(std::size_t position) const;

    // The position of the item whose normalised `ean` or `sku` equals the
    // normalised `code`, or nothing. Constant time.
    std::optional<std::size_t> findCode(std::string_view code) const;
    std::optional<std::size_t> findCode(const QString& code) const;
    std::optional<std::size_t> findCode(const char* code) const { return findCode(std::string_view(code)); }
    // The item itself.
    std::optional<Json> byBarcode(std::string_view code) const;
    std::optional<Json> byBarcode(const QString& code) const;
    std::optional<Json> byBarcode(const char* code) const { return byBarcode(std::string_view(code)); }

    // Positions of the items matching `text`: the first `limit` items when the
    // normalised text is empty; otherwise the exact code match first (when
    // there is one), then every other item whose search text contains each
    // word of the text, in catalogue order, cut to `limit`.
    std::vector<std::size_t> searchPositions(std::string_view text,
                                             std::size_t limit = catalog::kDefaultSearchLimit) const;
    std::vector<std::size_t> searchPositions(const QString& text,
                                             std::size_t limit = catalog::kDefaultSearchLimit) const;
    std::vector<std::size_t> searchPositions(const char* text,
                                             std::size_t limit = catalog::kDefaultSearchLimit) const {
        return searchPositions(std::string_view(text), limit);
    }
    // The same items.
    std::vector<Json> search(std::string_view text,
                             std::size_t limit = catalog::kDefaultSearchLimit) const;
    std::vector<Json> search(const QString& text,
                             std::size_t limit = catalog::kDefaultSearchLimit) const;
    std::vector<Json> search(const char* text, std::size_t limit = catalog::kDefaultSearchLimit) const {
        return search(std::string_view(text), limit);
    }

    // Bytes held by the index (item texts, search texts, tables), for the
    // memory figures of the benchmarks.
    std::size_t memoryBytes() const;

private:
    struct Part;
    static void readPage(Part& part, std::string_view page, std::size_t k);
    static Part readPages(const std::vector<std::string>& pages, std::size_t from, std::size_t to);
    void join(std::vector<Part>& parts);
    std::optional<std::size_t> findNormalizedCode(std::string_view code) const;
    std::vector<std::size_t> searchNormalized(std::string_view normalized, std::size_t limit) const;

    catalog::ItemRecords m_records;
    // Search texts back to back, each followed by '\n', then any code bytes
    // not already present in them. m_textStart[i] is where item i's text
    // begins; m_textStart[size()] is one past the last text's separator.
    std::string m_text;
    std::vector<std::uint32_t> m_textStart;
    // One sketch per search text: a word search reads only the texts whose
    // sketch covers the query's.
    std::vector<catalog::TextSketch> m_sketches;
    catalog::CodeTable m_codes;
};
