#include "update/version.h"

#include <array>
#include <cstdint>

#include "base/json.h"

namespace update {

namespace {

// Parts that do not fit are clamped rather than wrapped, so a huge number
// still compares as huge.
std::array<std::uint64_t, 3> parts(std::string_view text) {
    std::array<std::uint64_t, 3> out{0, 0, 0};
    std::size_t index = 0;
    std::size_t at = 0;
    while (index < out.size()) {
        std::uint64_t value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            const std::uint64_t digit = static_cast<std::uint64_t>(text[at] - '0');
            value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
            ++at;
        }
        out[index++] = value;
        // The rest of this part (after its leading digits) does not count.
        while (at < text.size() && text[at] != '.' && text[at] != '-') ++at;
        if (at >= text.size()) break;
        ++at;  // the separator
    }
    return out;
}

}  // namespace

bool isNewer(std::string_view a, std::string_view b) {
    const auto left = parts(a);
    const auto right = parts(b);
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (left[i] != right[i]) return left[i] > right[i];
    }
    return false;
}

std::optional<std::string> newerManifestVersion(bool success, std::string_view body,
                                                std::string_view running) {
    if (!success) return std::nullopt;
    const Json manifest = Json::parse(body, nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object()) return std::nullopt;
    const auto found = manifest.find("version");
    if (found == manifest.end() || !found->is_string()) return std::nullopt;
    std::string version = found->get<std::string>();
    if (!isNewer(version, running)) return std::nullopt;
    return version;
}

}  // namespace update
