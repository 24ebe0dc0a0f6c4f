#pragma once
// Base64 with the standard alphabet and padding, as the local store writes it.
// Decoding is strict: a wrong length, a character outside the alphabet, or
// padding anywhere but at the end is refused, so a value edited by hand is
// caught here rather than half-read.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base64 {

std::string encode(const unsigned char* data, std::size_t size);
inline std::string encode(const std::vector<unsigned char>& data) {
    return encode(data.data(), data.size());
}

// The bytes, or nullopt when `text` is not well-formed Base64.
std::optional<std::vector<unsigned char>> decode(std::string_view text);
// The same bytes in a string, for callers that keep them as text.
std::optional<std::string> decodeToString(std::string_view text);

// The number of bytes `text` decodes to, or nullopt when its length or padding
// cannot be an encoder's.
std::optional<std::size_t> decodedSize(std::string_view text);
// Decodes into `out`, which must hold decodedSize(text) bytes: for callers
// that place the bytes themselves. False when `text` is not well-formed.
bool decodeInto(std::string_view text, unsigned char* out);

}  // namespace base64
