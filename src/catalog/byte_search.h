#pragma once
// The byte search behind the catalogue's word search: where a word first
// occurs in the search texts, with the candidate positions filtered many at a
// time on the processors that can.

#include <string_view>

namespace catalog {

// The first occurrence of `needle` in [hay, end), or null.
const char* findBytes(const char* hay, const char* end, std::string_view needle);

}  // namespace catalog
