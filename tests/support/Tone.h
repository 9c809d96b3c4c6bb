#pragma once
// Sound made in a test: a tone where the test wants one and silence elsewhere,
// so a run's recorded sound shows which stretch of a track was played.
#include <cmath>
#include <cstddef>
#include <vector>

// `seconds` of mono sound at `rate`: a 440 Hz tone of amplitude 0.5 where
// toneAt(t) holds, silence elsewhere.
template <typename ToneAt>
std::vector<float> ToneWhere(int rate, int seconds, ToneAt toneAt) {
    std::vector<float> samples(static_cast<size_t>(rate) * static_cast<size_t>(seconds));
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        samples[i] = toneAt(t) ? static_cast<float>(0.5 * std::sin(2 * M_PI * 440.0 * t)) : 0.0f;
    }
    return samples;
}
