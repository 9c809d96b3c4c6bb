#pragma once
#include <cstdint>
#include <vector>

#include "platform/audio/KitSound.h"
#include "writer/SoundWriter.h"

// A mono ramp whose every sample tells its own frame: frame i holds (i % 2048) x 16,
// so a wrong position or a wrong loop jump shows as a wrong value.
inline int16_t RampSample(int64_t i) { return static_cast<int16_t>((i % 2048) * 16); }

inline std::vector<int16_t> Ramp(int frames) {
    std::vector<int16_t> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) s[static_cast<size_t>(i)] = RampSample(i);
    return s;
}

inline float RampValue(int64_t i) { return RampSample(i) / 32768.0f; }

// A sound made from bytes under given creation settings.
inline int LoadSound(const std::vector<uint8_t>& bytes, int option = 0, int dataType = 0) {
    KitSound_SetCreateOption(option);
    KitSound_SetCreateDataType(dataType);
    return KitSound_LoadFromMemory(bytes.data(), bytes.size());
}

// Mixes `frames` frames and returns the left channel.
inline std::vector<float> PullLeft(int frames) {
    std::vector<float> mix(static_cast<size_t>(frames) * 2);
    Plat_SoundPull(mix.data(), frames);
    std::vector<float> left(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) left[static_cast<size_t>(i)] = mix[static_cast<size_t>(i) * 2];
    return left;
}

// Every test starts and ends without sounds.
struct SoundReset {
    SoundReset() {
        KitSound_DeleteAll();
        KitSound_SetVolumeCurve(0);
    }
    ~SoundReset() { KitSound_DeleteAll(); }
};
