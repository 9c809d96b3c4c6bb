#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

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

// Device and clock (SoundDevice.cpp). Start and end go with the kit; the
// catch-up runs the clock pull when no device mixes.
void Plat_SoundStart();
void Plat_SoundEnd();
void Plat_SoundCatchUp();
