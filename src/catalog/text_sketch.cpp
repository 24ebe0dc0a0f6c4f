/*
 * Hashes each pair and triple of neighbouring bytes to one of 256 bits; different ones may share a
 * bit, and bits are only ever added.
 */
#include "catalog/text_sketch.h"

namespace catalog {

namespace {

void set(TextSketch& sketch, std::uint32_t hashed) {
    const std::uint32_t bit = hashed >> 24;  // the top 8 bits: 0 to 255
    // Bit 200 goes to word 3 (200 >> 6), position 8 (200 & 63).
    sketch.bits[bit >> 6] |= std::uint64_t(1) << (bit & 63);
}

}  // namespace

void addToSketch(std::string_view text, TextSketch& sketch) {
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const std::uint32_t pair = (std::uint32_t(b[i]) << 8) | b[i + 1];
        set(sketch, pair * 2654435761u);
        if (i + 2 < n) set(sketch, ((pair << 8) | b[i + 2]) * 2246822519u);
    }
}

}  // namespace catalog
