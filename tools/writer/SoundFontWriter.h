#pragma once
#include <cstdint>
#include <string>
#include <vector>

// SoundFont 2 files made in code for tests: one preset (bank 0, program 0)
// whose one instrument plays sample 0 at its own pitch for key 60, looped.
// The sample chunk holds `tone` at its start and zeros up to `sampleBytes`,
// left as a hole in the file, so a font of hundreds of megabytes costs its
// maker a few kilobytes of disk.

struct SoundFontSample {
    uint32_t start = 0;  // frames of the sample chunk, end exclusive
    uint32_t end = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    uint16_t type = 1;  // 1 mono; 0x10 added: compressed (SoundFont 3)
};

struct SoundFontPlan {
    std::vector<int16_t> tone;   // at 48 kHz, key 60
    uint64_t sampleBytes = 0;    // the sample chunk's size; at least the tone's bytes
    bool with24Bit = false;      // an "sm24" chunk of half the sample chunk
    // Sample headers after sample 0 (the tone, looped over its middle).
    std::vector<SoundFontSample> extraSamples;
};

// Writes the file at `path`; false when it cannot be written.
bool Writer_WriteSoundFont(const std::string& path, const SoundFontPlan& plan);

// A square wave of `period` frames (even), `frames` long, at amplitude `amp`.
std::vector<int16_t> SoundFontWriter_Square(int frames, int period, int16_t amp = 12000);
