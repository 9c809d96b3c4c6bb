#pragma once
// Reads back what a headless run wrote through VORN_AUDIO_OUT: 16-bit stereo
// WAVE at the mixer's rate.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/TempDir.h"

// The left channel of a 16-bit stereo WAVE as floats in [-1, 1); empty when
// the file is not one.
inline std::vector<float> Wave_ReadLeft(const std::string& path) {
    const std::string bytes = TempDir::Read(path);
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return {};
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, "data") == 0) {
            std::vector<float> left;
            for (size_t i = at + 8; i + 4 <= bytes.size() && i + 4 <= at + 8 + size; i += 4) {
                int16_t s = 0;
                std::memcpy(&s, bytes.data() + i, 2);
                left.push_back(s / 32768.0f);
            }
            return left;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}
