#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/KitSound.h"
#include "platform/audio/SoundVoice.h"

// Internal to platform/audio: the table of voices and the mixer. The main thread
// changes voices under `lock`; the audio device (or the clock pull) mixes under
// the same lock. Mixing never allocates; decoding a whole sound happens before
// the lock is taken.
struct Snd_Mixer {
    std::mutex lock;
    std::map<int, std::unique_ptr<Snd_Voice>> voices;  // by handle
    int nextId = 1;                                    // never handed out twice
    int curve = 0;
    KitSound_SourceFn extra = nullptr;
    void* extraUser = nullptr;
    int64_t mixedFrames = 0;  // frames mixed since the start

    // Overwrites out with `frames` stereo frames of every playing voice, summed
    // and clipped to -1..1. The caller holds `lock`.
    void Render(float* out, int frames);
};

constexpr int SND_MIX_RATE = 48000;

Snd_Mixer& Snd_TheMixer();

// A streamed sound that keeps no loop area, made without touching the creation
// settings (a movie's sound track), and a gain given directly (0..1) in place of
// the volume curve. Both answer -1 as the public calls do.
int Plat_SoundLoadStream(const uint8_t* image, size_t size);
int Plat_SoundLoadStream(std::vector<uint8_t>&& image);
int Plat_SoundSetLinearGain(int handle, float gain);

// A sound track that the main thread decodes as it plays and pushes in (a
// movie's): a ring of frames of a fixed size, made once, read by the voice
// that plays it, so neither side allocates and the track costs the ring
// whatever its length. Every frame has its place in the track: the voice
// reads from frame `wanted` on, frames before it are dropped, and frames not
// pushed yet play as silence (a main thread late by more than the ring loses
// that much sound, never the sound's time). Guarded by the mixer's lock.
struct Snd_Feed {
    Snd_Feed(int channelCount, int capacityFrames)
        : channels(channelCount), capacity(capacityFrames),
          ring(static_cast<size_t>(capacityFrames) * static_cast<size_t>(channelCount)) {}
    const int channels;  // 1 or 2
    const int capacity;  // frames
    std::vector<int16_t> ring;
    int head = 0;        // ring frame of the oldest frame held
    int count = 0;       // frames held
    int64_t first = 0;   // the track frame at head
    int64_t wanted = 0;  // the frame the voice reads next
    bool ended = false;  // the track ends after the frames held

    int64_t Next() const { return first + count; }
    // Adds frames [start, start + n) (interleaved), dropping those before
    // `wanted`; frames that do not follow the ones held replace them. Returns
    // how many of the n were used (dropped ones count), fewer when the ring is full.
    int Push(int64_t start, const int16_t* frames, int n);
    // Up to n frames from `wanted` on into out, silence for those not pushed;
    // 0 only at the end of the track.
    int Read(int16_t* out, int n);
};

// A stopped voice playing `feed` at `rate` Hz; -1 when no handle is left.
// Its length and position are in track frames, the track's length unknown.
int Plat_SoundOpenFeed(std::shared_ptr<Snd_Feed> feed, int rate);
// Moves a fed voice to track frame `frame`: its feed gives frames from there
// on (what it holds before is dropped; the producer empties it when the place
// lies behind).
int Plat_SoundFeedSeek(int handle, int64_t frame);

// Device and clock (SoundDevice.cpp). Start and end go with the kit; the
// catch-up runs the clock pull when no device mixes.
void Plat_SoundStart();
void Plat_SoundEnd();
void Plat_SoundCatchUp();
