#pragma once
// The catalogue's code table: every item's normalised `ean` and `sku` in an
// open-addressed hash table, so that a scanned code finds its item in
// constant time. The codes' bytes live in the index's search texts; the table
// keeps where, and a copy of the first few.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace catalog {

// The hash of a normalised code.
std::uint32_t hashCode(std::string_view code);

class CodeTable {
public:
    // One code of the table. Its bytes live in the index's text; the first
    // ones are copied here too, so that a lookup of a usual code (an EAN-13, a
    // short SKU) reads a single slot and nothing else.
    struct Slot {
        static constexpr std::size_t kHead = 14;
        std::uint32_t item;  // kNoItem when the slot is free
        std::uint32_t offset;
        std::uint16_t length;
        char head[kHead];
    };
    // Longer codes stay out of the table (nobody scans or types them); their
    // items are still found by words.
    static constexpr std::size_t kLongestCode = 0xffff;

    // Fills the table from `entries` (item, offset and length in `text`; the
    // head is copied here), whose codes' hashCode() are `hashes`. A later
    // entry with the same code wins.
    void build(const std::vector<Slot>& entries, const std::vector<std::uint32_t>& hashes,
               std::string_view text);
    // The item of a normalised code; `text` is the one the table was built on.
    std::optional<std::size_t> find(std::string_view code, std::string_view text) const;

    std::size_t memoryBytes() const { return m_slots.capacity() * sizeof(Slot); }

private:
    static constexpr std::uint32_t kNoItem = 0xffffffffu;

    bool holds(const Slot& slot, std::string_view code, std::string_view text) const;
    std::size_t slotOf(std::uint32_t hash) const;

    std::vector<Slot> m_slots;
};

}  // namespace catalog
