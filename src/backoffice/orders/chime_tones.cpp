/*
 * Adds the tones into one floating-point buffer and turns it into 16-bit samples only at the end,
 * so tones that overlapped would sum before being limited. A sample rate of zero or less gives no
 * samples.
 */
#include "backoffice/orders/chime_tones.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orders {

std::vector<std::int16_t> chimeSamples(int sampleRate) {
    if (sampleRate <= 0) return {};
    double end = 0;
    for (const ChimeTone& tone : kChimeTones) end = std::max(end, tone.startSeconds + kChimeToneSeconds);
    // The latest tone ends at 0.25 + 0.2 = 0.45 s, about 19,845 samples at 44,100 Hz.
    const auto count = static_cast<std::size_t>(std::ceil(end * sampleRate));
    std::vector<double> mix(count, 0.0);
    // ln(0.001 / 0.25) / 0.2 is about -27.6 per second, which brings 0.25 down to 0.001 after 0.2
    // s.
    const double fall = std::log(kChimeEndVolume / kChimeStartVolume) / kChimeToneSeconds;
    for (const ChimeTone& tone : kChimeTones) {
        const auto first = static_cast<std::size_t>(std::llround(tone.startSeconds * sampleRate));
        const auto length = static_cast<std::size_t>(std::llround(kChimeToneSeconds * sampleRate));
        // Start and length are rounded separately, so the second test keeps the last tone inside
        // the buffer.
        for (std::size_t i = 0; i < length && first + i < count; ++i) {
            const double t = static_cast<double>(i) / sampleRate;
            mix[first + i] += kChimeStartVolume * std::exp(fall * t) *
                              std::sin(2 * std::numbers::pi * tone.frequencyHz * t);
        }
    }
    std::vector<std::int16_t> out(count);
    std::transform(mix.begin(), mix.end(), out.begin(), [](double v) {
        return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
    });
    return out;
}

}  // namespace orders
