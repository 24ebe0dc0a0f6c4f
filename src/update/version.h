#pragma once
// Program versions as the download location and the running program write
// them ("1.0.13", "1.0.12-beta"), and the one comparison updates rely on.

#include <optional>
#include <string>
#include <string_view>

namespace update {

// Whether `a` is a newer version than `b`: the first three parts split at
// "." or "-", each read as a whole number (a part not starting with a digit,
// or a missing one, counts as 0), compared from the first. Equal is not newer,
// so "1.0.12-beta" is not newer than "1.0.12".
bool isNewer(std::string_view a, std::string_view b);

// The manifest's `version` when the answer was a success, it is a JSON object
// whose `version` is a text, and that text is newer than `running`; nothing
// otherwise (an answer that is not JSON included).
std::optional<std::string> newerManifestVersion(bool success, std::string_view body,
                                                std::string_view running);

}  // namespace update
