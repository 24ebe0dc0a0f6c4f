#include "catalog/code_table.h"

#include <algorithm>
#include <cstring>

namespace catalog {

std::uint32_t hashCode(std::string_view code) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (char c : code) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    // FNV-1a alone leaves codes that differ in their last digits (EANs, SKUs
    // numbered in sequence) in neighbouring slots; the final mix spreads them.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

bool CodeTable::holds(const Slot& slot, std::string_view code, std::string_view text) const {
    if (slot.length != code.size()) return false;
    const std::size_t head = std::min(code.size(), Slot::kHead);
    if (std::memcmp(slot.head, code.data(), head) != 0) return false;
    return head == code.size() || std::memcmp(text.data() + slot.offset + head, code.data() + head, code.size() - head) == 0;
}

std::size_t CodeTable::slotOf(std::uint32_t hash) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * m_slots.size()) >> 32);
}

void CodeTable::build(const std::vector<Slot>& entries, const std::vector<std::uint32_t>& hashes,
                      std::string_view text) {
    m_slots.clear();
    if (entries.empty()) return;
    // At most two thirds full, so that probes stay short.
    m_slots.assign(entries.size() * 3 / 2 + 8, Slot{kNoItem, 0, 0, {}});
    // Every home slot is known before the first entry is placed, so that the
    // slots a few entries ahead can be fetched into the cache while this one
    // is placed: the table is megabytes and each entry lands anywhere in it.
    std::vector<std::uint32_t> home(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        home[i] = static_cast<std::uint32_t>(slotOf(hashes[i]));
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i + kAhead < entries.size()) __builtin_prefetch(&m_slots[home[i + kAhead]], 1);
        Slot entry = entries[i];
        const std::string_view code(text.data() + entry.offset, entry.length);
        std::memcpy(entry.head, code.data(), std::min(code.size(), Slot::kHead));
        for (std::size_t slot = home[i];;) {
            Slot& s = m_slots[slot];
            if (s.item == kNoItem) {
                s = entry;
                break;
            }
            if (holds(s, code, text)) {
                s.item = entry.item;  // a later entry with the same code wins
                break;
            }
            if (++slot == m_slots.size()) slot = 0;
        }
    }
}

std::optional<std::size_t> CodeTable::find(std::string_view code, std::string_view text) const {
    if (m_slots.empty() || code.empty() || code.size() > kLongestCode) return std::nullopt;
    for (std::size_t slot = slotOf(hashCode(code));;) {
        const Slot& s = m_slots[slot];
        if (s.item == kNoItem) return std::nullopt;
        if (holds(s, code, text)) return s.item;
        if (++slot == m_slots.size()) slot = 0;
    }
}

}  // namespace catalog
