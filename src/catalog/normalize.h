#pragma once
// The form in which the catalogue compares codes and texts: canonical
// decomposition, combining marks U+0300..U+036F removed, lower case,
// surrounding white space removed (inner white space is kept).
// "  Café Niño " and "cafe nino" agree.

#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace catalog {

std::string normalize(std::string_view utf8);
QString normalize(const QString& text);

// The same rule done entirely with Qt's text services, one step after another.
// normalize() takes a faster road for Latin-1 text and must always agree.
QString normalizeSlow(const QString& text);

// Appends the normalised form of `in` to `out`, so that the index can build
// its search texts back to back without a copy of each.
void appendNormalized(std::string_view in, std::string& out);

// The words of a normalised text, split at white space.
std::vector<std::string_view> splitWords(std::string_view text);

}  // namespace catalog
