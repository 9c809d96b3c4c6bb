#pragma once
#include <cstdint>
#include <memory>

#include "platform/audio/SoundData.h"

// Internal to platform/audio: one playing instance of a sound (a handle). The
// reader walks the file's frames in playing order (jumping from the loop end to
// the loop start on looped plays); the resampler between two read frames turns
// them into output frames at the playing frequency by linear interpolation.
struct Snd_Voice {
    std::shared_ptr<const Snd_Data> data;
    std::unique_ptr<Snd_Decoder> decoder;  // streamed sounds only

    // Settings.
    int volume = 255;
    float gain = 1.0f;
    float linearGain = -1.0f;  // a gain set directly (movie sound), the volume curve aside
    int frequency = 0;
    int64_t loopStart = 0;   // as set; clamped when used
    int64_t loopEnd = -1;    // -1: the end of the sound
    bool playing = false;
    bool looping = false;

    // Reader: the file frame the next read gives.
    int64_t readPos = 0;
    // Streamed sounds: a window of decoded frames [chunkStart, chunkStart + chunkLen).
    static constexpr int CHUNK = 1024;
    int16_t chunk[CHUNK * 2] = {};
    int64_t chunkStart = 0;
    int chunkLen = 0;
    int64_t decoderPos = 0;  // the frame the decoder reads next; -1 unknown

    // Resampler: the frames around the playing point and how far between them.
    bool primed = false;
    float s0[2] = {0, 0}, s1[2] = {0, 0};
    int64_t idx0 = 0, idx1 = 0;
    bool s1AtEnd = false;
    double frac = 0.0;
    int64_t position = 0;  // the position while not primed

    // The loop area in use: [start, end), the whole sound when the set one is empty.
    void LoopArea(int64_t& start, int64_t& end) const;
    // The current file frame (the one sounding, or the set position).
    int64_t Position() const { return primed ? idx0 : position; }
    // Moves to a frame (clamped to 0..length); the next mix reads from there.
    void SetPosition(int64_t frame);
    // Adds `frames` output frames at `outRate`, scaled by gain, into out (stereo).
    void Mix(float* out, int frames, int outRate);

private:
    bool NextFrame(float* s, int64_t& idx, int64_t ls, int64_t le);
    void MixDecoded(float* out, int frames, double step, int64_t ls, int64_t le);
    bool FetchFrame(int64_t at, float* s);
};
