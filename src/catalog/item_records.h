#pragma once
// The catalogue's items in a compact form. The items of a catalogue nearly all
// have the same members in the same order, so an item's keys are kept once per
// distinct list of keys (its shape) and the item itself only as the JSON text
// of its values, `[v0,v1,...]`, each value exactly as received. That is about
// half the item's JSON; the records sit back to back in chunks of a
// megabyte, so that neither their growth nor the joining of runs read side by
// side copies them. An item that is not an object is kept as its own text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/json.h"
#include "catalog/page_reader.h"

namespace catalog {

class ItemRecords {
public:
    // Adds the next item: `members` as the page reader took them out of
    // `text`, the item's whole JSON text.
    void add(const PageReader::Members& members, std::string_view text);
    // Takes `later`'s items after these ones, without copying their records.
    void append(ItemRecords&& later);
    // Gives back the room reserved beyond the last record.
    void shrink();

    // An empty chunk whose memory has been touched already. A thread that
    // fills records while another hands it the pages can have that one make
    // its chunks: the first touch of fresh memory is the dearest part of
    // filling them.
    static std::string preparedChunk();
    // Keeps a prepared chunk for the next records (shrink() drops those unused).
    void spareChunk(std::string chunk);
    bool hasSpareChunk() const { return !m_spares.empty(); }

    std::size_t size() const { return m_at.size(); }
    // The item at `position`, as a JSON value equal to the one its text parses to.
    Json item(std::size_t position) const;
    // Its JSON text: the text as received without the blanks between its members.
    std::string text(std::size_t position) const;

    std::size_t memoryBytes() const;

private:
    static constexpr unsigned kChunkBits = 20;
    static constexpr std::size_t kChunkBytes = std::size_t(1) << kChunkBits;
    static constexpr std::uint16_t kWholeText = 0xffff;  // the record is the item's text
    struct Shape {
        std::vector<std::string> rawKeys;  // as in the page, quoted
        std::vector<std::string> keys;     // decoded
    };

    std::string_view record(std::size_t position) const;
    std::uint16_t shapeOf(const PageReader::Members& members);
    std::uint16_t shapeOfJoined(const std::string& joined, const std::vector<std::string_view>& rawKeys);
    std::string& roomFor(std::size_t bytes);

    std::vector<std::string> m_chunks;
    std::vector<std::string> m_spares;
    std::vector<std::uint32_t> m_at;  // chunk << kChunkBits | offset in it
    std::vector<std::uint16_t> m_shape;
    std::vector<Shape> m_shapes;
    std::unordered_map<std::string, std::uint16_t> m_shapeIds;  // keyed by the raw keys joined
    std::uint16_t m_lastShape = kWholeText;
    // Scratch space of add(), kept from item to item.
    std::string m_joined;
    std::vector<std::string_view> m_rawKeys;
};

}  // namespace catalog
