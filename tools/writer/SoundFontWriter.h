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
    // SoundFont 3: when not empty, the sample chunk holds these Ogg Vorbis
    // streams one after the other instead of the tone (tone and sampleBytes
    // are then not used). Sample 0, the preset's, is the first stream,
    // `vorbisFrames` long once decoded and looped over its middle; each
    // further stream has a header of its own that no preset names, and
    // extraSamples (their start and end in bytes of the chunk) follow those.
    std::vector<std::vector<uint8_t>> vorbisStreams;
    uint32_t vorbisFrames = 0;
};

// Writes the file at `path`; false when it cannot be written.
bool Writer_WriteSoundFont(const std::string& path, const SoundFontPlan& plan);

// A mono Ogg Vorbis stream of the headers libvorbisenc makes at 48 kHz and
// then `packets` audio packets of one byte each: long blocks whose floors are
// unused, 1,024 frames of silence apiece once decoded. Its granule positions
// count `claimedPerPacket` frames for each packet after the first (1,024:
// what they decode).
std::vector<uint8_t> SoundFontWriter_OneBytePackets(uint32_t packets, int64_t claimedPerPacket = 1024);

// A square wave of `period` frames (even), `frames` long, at amplitude `amp`.
std::vector<int16_t> SoundFontWriter_Square(int frames, int period, int16_t amp = 12000);
