#pragma once
// The new-order chime as sound samples: two sine tones, 880 Hz at once and
// 1175 Hz a quarter of a second later, each 0.2 s long with its volume
// falling exponentially from 0.25 to 0.001. The screens play them.

#include <cstdint>
#include <vector>

namespace orders {

struct ChimeTone {
    double frequencyHz;
    double startSeconds;
};
inline constexpr ChimeTone kChimeTones[] = {{880.0, 0.0}, {1175.0, 0.25}};
inline constexpr double kChimeToneSeconds = 0.2;
inline constexpr double kChimeStartVolume = 0.25;
inline constexpr double kChimeEndVolume = 0.001;
// The sound output is let go this long after the chime starts.
inline constexpr int kChimeReleaseMs = 1000;

// Mono signed 16-bit samples of the whole chime at `sampleRate`.
std::vector<std::int16_t> chimeSamples(int sampleRate);

}  // namespace orders
