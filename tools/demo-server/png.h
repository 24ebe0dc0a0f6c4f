#pragma once
// PNG pictures drawn in code, so that the server serves pictures without any
// file of its own: a message attachment and the catalogue's article pictures.

#include <array>
#include <functional>
#include <string>

namespace demo {

using Rgb = std::array<unsigned char, 3>;

// A `width` × `height` RGB picture whose pixel (x, y) is `pixel(x, y)`,
// stored without compression (zlib "stored" blocks) with its checksums.
std::string encodePng(int width, int height, const std::function<Rgb(int x, int y)>& pixel);

// A 64 × 48 parcel in two colours.
std::string parcelPng();

// The picture of an article: a tile of the colour `name` picks, with a
// lighter band, 96 × 96. The same name always gives the same bytes.
std::string articlePng(const std::string& name);

}  // namespace demo
