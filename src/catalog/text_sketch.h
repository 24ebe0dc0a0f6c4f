#pragma once
// A small fixed-size sketch of the byte pairs and byte triples in a text, for
// passing over most search texts without reading them: a text that contains
// a word has every bit of that word's sketch, so an item whose sketch lacks a
// bit of the query's cannot match (the converse does not hold: a sketch that
// covers the query's still has to be confirmed in the text).

#include <cstdint>
#include <string_view>

namespace catalog {

struct TextSketch {
    std::uint64_t bits[4] = {0, 0, 0, 0};

    bool empty() const { return (bits[0] | bits[1] | bits[2] | bits[3]) == 0; }
    // Whether every bit of `query` is set here.
    bool covers(const TextSketch& query) const {
        return ((bits[0] & query.bits[0]) == query.bits[0]) &
               ((bits[1] & query.bits[1]) == query.bits[1]) &
               ((bits[2] & query.bits[2]) == query.bits[2]) &
               ((bits[3] & query.bits[3]) == query.bits[3]);
    }
};

// Adds the pairs and triples of consecutive bytes of `text` (none for a text
// shorter than two bytes).
void addToSketch(std::string_view text, TextSketch& sketch);

}  // namespace catalog
