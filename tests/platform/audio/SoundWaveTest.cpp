/*
 * Exercises the kit's wave-file sounds end to end: loading wave images built in memory, reading
 * their rate, length, loop and position, and pulling mixed output to check playback order, pitch,
 * looping, volume, duplicates, handle lifetime, refusal of damaged files and the memory budget
 * shared with movies. Each test opens a SoundReset first so it starts from a fresh sound state.
 * Most sounds come from RampSound, whose frame n plays as RampValue(n), so each pulled sample can
 * be matched to the exact file frame it should come from. Plat_SoundPull fills interleaved stereo
 * frames, and PullLeft returns the left channel of the frames it pulls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "../PlatTestSupport.h"
#include "SoundTestSupport.h"
#include "platform/audio/MovieInternal.h"
#include "platform/audio/SoundData.h"
#include "platform/graphics/KitGraph.h"

namespace {

constexpr int RATE = 48000;  // the mix rate: one file frame per output frame at the file's own frequency

// Builds a mono 16-bit wave of a ramp with `frames` frames at `rate`, with an optional smpl loop,
// and loads it with the creation option; the result is the handle, or -1 when the load is refused.
int RampSound(int frames, int rate = RATE, WaveLoop loop = {}, int option = 0) {
    return LoadSound(SoundWriter_Wave(Ramp(frames), 1, rate, 16, loop), option);
}

TEST(KitSoundWave, ReportsRateLengthAndLayoutOfEachSampleFormat) {
    SoundReset reset;
    struct Case {
        int channels, rate, bits, frames;
        // Whole milliseconds, frames * 1000 / rate with the fraction dropped: 1000 frames at 48000
        // Hz is 20.83 ms, so 20.
        int64_t lengthMs;
    } cases[] = {
        {1, 8000, 8, 8000, 1000},
        {2, 44100, 16, 22050, 500},
        {1, 48000, 16, 1000, 20},  // 20.83 ms, truncated
        {2, 11025, 8, 11025 * 3, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " ch " << c.rate << " Hz " << c.bits << " bit");
        // Interleaved samples, frames * channels of them, all 1000; only the count matters here.
        std::vector<int16_t> s(static_cast<size_t>(c.frames) * static_cast<size_t>(c.channels), 1000);
        const int h = LoadSound(SoundWriter_Wave(s, c.channels, c.rate, c.bits));
        ASSERT_GT(h, 0);
        EXPECT_EQ(KitSound_GetFrequency(h), c.rate);
        EXPECT_EQ(KitSound_GetLengthSample(h), c.frames);
        EXPECT_EQ(KitSound_GetLengthTime(h), c.lengthMs);
        // A freshly loaded sound is stopped with its position at the start.
        EXPECT_EQ(KitSound_IsPlaying(h), 0);
        EXPECT_EQ(KitSound_GetPositionTime(h), 0);
    }
}

TEST(KitSoundWave, PlaysTheFileFramesInOrderOnBothChannels) {
    SoundReset reset;
    const int h = RampSound(1000);
    ASSERT_EQ(KitSound_Play(h, KITSOUND_PLAY_ONCE, 1), 0);
    // 200 stereo frames are 400 floats; the mono file is heard equally on the left and the right.
    std::vector<float> mix(200 * 2);
    Plat_SoundPull(mix.data(), 200);
    for (int i = 0; i < 200; ++i) {
        ASSERT_FLOAT_EQ(mix[2 * i], RampValue(i)) << i;
        ASSERT_FLOAT_EQ(mix[2 * i + 1], RampValue(i)) << i;
    }
    // The position advances one file frame for each output frame at the file's own rate.
    EXPECT_EQ(KitSound_GetPositionSample(h), 200);
}

TEST(KitSoundWave, FrequencyChangesPitchAndSpeedTogether) {
    SoundReset reset;
    // Twice the file's rate reads every second frame; half of it puts the mean of
    // two neighbours between them.
    int h = RampSound(1000);
    KitSound_SetFrequency(2 * RATE, h);
    KitSound_Play(h, KITSOUND_PLAY_ONCE);
    std::vector<float> fast = PullLeft(100);
    // Output i reads file frame 2i, so 100 outputs consume 200 frames.
    for (int i = 0; i < 100; ++i) ASSERT_FLOAT_EQ(fast[i], RampValue(2 * i)) << i;
    KitSound_Delete(h);

    h = RampSound(1000);
    KitSound_SetFrequency(RATE / 2, h);
    KitSound_Play(h, KITSOUND_PLAY_ONCE);
    std::vector<float> slow = PullLeft(100);
    for (int k = 0; k < 50; ++k) {
        ASSERT_FLOAT_EQ(slow[2 * k], RampValue(k)) << k;
        ASSERT_NEAR(slow[2 * k + 1], (RampValue(k) + RampValue(k + 1)) / 2, 1e-6) << k;
    }
    KitSound_Delete(h);

    // An 8000 Hz second lasts 48000 output frames; at 16000 Hz it lasts half that.
    struct Case {
        int frequency, frames;
    } cases[] = {{-1, 48000}, {16000, 24000}, {4000, 96000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        h = RampSound(8000, 8000);
        KitSound_SetFrequency(c.frequency, h);
        KitSound_Play(h, KITSOUND_PLAY_ONCE);
        // Ten frames before the expected end the sound still plays; ten frames after it, it has
        // stopped, which brackets the length from both sides.
        PullLeft(c.frames - 10);
        EXPECT_EQ(KitSound_IsPlaying(h), 1);
        PullLeft(20);
        EXPECT_EQ(KitSound_IsPlaying(h), 0);
        KitSound_Delete(h);
    }
}

TEST(KitSoundWave, FrequencyIsClampedAndMinusOneRestoresTheFileRate) {
    SoundReset reset;
    const int h = RampSound(100, 22050);
    struct Case {
        int set, expect;
    } cases[] = {{0, 100}, {-5, 100}, {50, 100}, {500000, 200000}, {30000, 30000}, {-1, 22050}};
    for (const Case& c : cases) {
        KitSound_SetFrequency(c.set, h);
        EXPECT_EQ(KitSound_GetFrequency(h), c.expect) << c.set;
    }
}

TEST(KitSoundWave, LoopedPlayRunsToTheLoopEndThenFromTheLoopStart) {
    SoundReset reset;
    const int h = RampSound(1000);
    KitSound_SetLoopStartSample(200, h);
    KitSound_SetLoopEndSample(600, h);
    KitSound_Play(h, KITSOUND_PLAY_LOOP);
    std::vector<float> out = PullLeft(2000);
    for (int i = 0; i < 2000; ++i) {
        // The first pass runs frames 0 .. 599, then the area 200 .. 599 repeats with a period of
        // 400: output 600 is frame 200, 999 is frame 599, 1000 is frame 200 again.
        const int64_t frame = i < 600 ? i : 200 + (i - 600) % 400;
        ASSERT_FLOAT_EQ(out[i], RampValue(frame)) << i;
    }
    EXPECT_EQ(KitSound_IsPlaying(h), 1);
    // The same sound played once ignores the loop and ends.
    KitSound_Play(h, KITSOUND_PLAY_ONCE, 1);
    out = PullLeft(1000);
    EXPECT_FLOAT_EQ(out[700], RampValue(700));
    EXPECT_EQ(KitSound_IsPlaying(h), 0);
}

TEST(KitSoundWave, LoopAreaRules) {
    SoundReset reset;
    struct Case {
        const char* name;
        // A value of -1 means that setter is not called for the case.
        int64_t startSample, startMs, endSample;
        int64_t expectStart, expectEnd;
    } cases[] = {
        {"start by time", -1, 5, -1, 240, 1000},  // 5 ms at 48 kHz
        {"end before start loops the whole sound", 700, -1, 600, 0, 1000},
        {"start at the end loops the whole sound", 600, -1, 600, 0, 1000},
        {"end past the length means the end", 100, -1, 5000, 100, 1000},
        {"start past the length loops the whole sound", 4000, -1, -1, 0, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int h = RampSound(1000);
        // The end is set before the start, so the start rules see the end already in place.
        if (c.endSample >= 0) KitSound_SetLoopEndSample(c.endSample, h);
        if (c.startSample >= 0) KitSound_SetLoopStartSample(c.startSample, h);
        if (c.startMs >= 0) KitSound_SetLoopStartTime(c.startMs, h);
        EXPECT_EQ(KitSound_GetLoopStartSample(h), c.expectStart);
        EXPECT_EQ(KitSound_GetLoopEndSample(h), c.expectEnd);
        KitSound_Play(h, KITSOUND_PLAY_LOOP);
        std::vector<float> out = PullLeft(1100);
        // The first pass runs up to the loop end and then resumes at the loop start, so output
        // 1000 is frame expectStart + (1000 - expectEnd); for "start by time" that is 240 + 0.
        EXPECT_FLOAT_EQ(out[1000], RampValue(c.expectStart + (1000 - c.expectEnd)));
        KitSound_Delete(h);
    }
    // Setting the start keeps the end that was set before.
    const int h = RampSound(1000);
    KitSound_SetLoopEndSample(600, h);
    KitSound_SetLoopStartSample(100, h);
    EXPECT_EQ(KitSound_GetLoopEndSample(h), 600);
}

TEST(KitSoundWave, SmplLoopIsAppliedOnlyWhenTheCreationOptionAsksForIt) {
    SoundReset reset;
    WaveLoop loop{true, 200, 599};  // the end sample is played: the area is 200 .. 600
    // With creation option 0 the file's smpl loop becomes the loop area; with option 1 it is
    // ignored and the area stays the whole sound, 0 .. 1000.
    const int kept = RampSound(1000, RATE, loop, 0);
    EXPECT_EQ(KitSound_GetLoopStartSample(kept), 200);
    EXPECT_EQ(KitSound_GetLoopEndSample(kept), 600);
    KitSound_Play(kept, KITSOUND_PLAY_LOOP);
    std::vector<float> out = PullLeft(700);
    // Frame 599 is the last one played before the wrap; output 600 goes back to frame 200.
    EXPECT_FLOAT_EQ(out[599], RampValue(599));
    EXPECT_FLOAT_EQ(out[600], RampValue(200));
    KitSound_Stop(kept);

    const int ignored = RampSound(1000, RATE, loop, 1);
    EXPECT_EQ(KitSound_GetLoopStartSample(ignored), 0);
    EXPECT_EQ(KitSound_GetLoopEndSample(ignored), 1000);

    // A loop whose end lies before its start loops the whole sound.
    const int backwards = RampSound(1000, RATE, WaveLoop{true, 800, 100}, 0);
    EXPECT_EQ(KitSound_GetLoopStartSample(backwards), 0);
    EXPECT_EQ(KitSound_GetLoopEndSample(backwards), 1000);
}

TEST(KitSoundWave, OneShotEndsStopKeepsThePositionAndPositionsPastTheEndAreClamped) {
    SoundReset reset;
    const int h = RampSound(1000);
    KitSound_Play(h, KITSOUND_PLAY_ONCE);
    // 999 of the 1000 frames leave the sound playing; the 1000th ends it.
    PullLeft(999);
    EXPECT_EQ(KitSound_IsPlaying(h), 1);
    PullLeft(1);
    EXPECT_EQ(KitSound_IsPlaying(h), 0);

    KitSound_Play(h, KITSOUND_PLAY_ONCE, 1);
    PullLeft(480);
    KitSound_Stop(h);
    // 480 frames at 48000 Hz are exactly 10 ms.
    EXPECT_EQ(KitSound_GetPositionTime(h), 10);
    // A stopped sound does not advance while the mix is pulled.
    PullLeft(100);
    EXPECT_EQ(KitSound_GetPositionSample(h), 480);
    // With 0 as the last argument play resumes from the kept position rather than from frame 0.
    KitSound_Play(h, KITSOUND_PLAY_ONCE, 0);
    EXPECT_FLOAT_EQ(PullLeft(1)[0], RampValue(480));

    KitSound_Stop(h);
    KitSound_SetPositionTime(5, h);
    // 5 ms at 48 kHz is 240 frames.
    EXPECT_EQ(KitSound_GetPositionSample(h), 240);
    KitSound_SetPositionTime(500000, h);
    // A position past the end is clamped to the length, so played once the sound outputs silence
    // and has ended after one frame.
    EXPECT_EQ(KitSound_GetPositionTime(h), KitSound_GetLengthTime(h));
    KitSound_Play(h, KITSOUND_PLAY_ONCE, 0);
    EXPECT_FLOAT_EQ(PullLeft(1)[0], 0.0f);
    EXPECT_EQ(KitSound_IsPlaying(h), 0);
    // Looped, a start past the end goes round to the loop start.
    KitSound_SetPositionTime(500000, h);
    KitSound_Play(h, KITSOUND_PLAY_LOOP, 0);
    // Looped, the clamped position wraps to the loop start, frame 0, and the sound keeps playing.
    EXPECT_FLOAT_EQ(PullLeft(1)[0], RampValue(0));
    EXPECT_EQ(KitSound_IsPlaying(h), 1);
}

TEST(KitSoundWave, DuplicatesShareTheDataAndKeepTheirOwnState) {
    SoundReset reset;
    const int h = RampSound(1000);
    KitSound_SetVolume(200, h);
    KitSound_SetFrequency(24000, h);
    // The duplicate copies volume and frequency but not the playing state, and it reports the
    // source's length from the shared samples.
    const int d = KitSound_Duplicate(h, 1);
    ASSERT_GT(d, 0);
    EXPECT_NE(d, h);
    EXPECT_EQ(KitSound_GetVolume(d), 200);
    EXPECT_EQ(KitSound_GetFrequency(d), 24000);
    EXPECT_EQ(KitSound_GetLengthSample(d), 1000);
    EXPECT_EQ(KitSound_IsPlaying(d), 0);

    KitSound_SetVolume(255, h);
    KitSound_SetFrequency(-1, h);
    KitSound_SetVolume(255, d);
    KitSound_SetFrequency(-1, d);
    KitSound_Play(h, KITSOUND_PLAY_ONCE);
    PullLeft(100);
    KitSound_Play(d, KITSOUND_PLAY_ONCE);  // overlapping: both sound at once
    std::vector<float> out = PullLeft(10);
    // Both voices are summed in the mix: h is 100 frames ahead of d, so output i is ramp(100 + i)
    // + ramp(i).
    for (int i = 0; i < 10; ++i) ASSERT_NEAR(out[i], RampValue(100 + i) + RampValue(i), 1e-6) << i;
    EXPECT_EQ(KitSound_GetPositionSample(h), 110);
    EXPECT_EQ(KitSound_GetPositionSample(d), 10);

    // Deleting the source leaves the duplicate's data alive.
    KitSound_Delete(h);
    // Only d is still sounding, now at its frame 10, so its samples outlive the deleted source.
    EXPECT_FLOAT_EQ(PullLeft(1)[0], RampValue(10));
    EXPECT_EQ(KitSound_Duplicate(h, 1), -1);
    EXPECT_EQ(KitSound_Duplicate(-1, 1), -1);
}

TEST(KitSoundWave, VolumeIsClampedAndFollowsTheCurve) {
    SoundReset reset;
    const int h = RampSound(1000);
    struct Case {
        int set, expect;
    } clamps[] = {{300, 255}, {-5, 0}, {128, 128}, {625, 255}};
    for (const Case& c : clamps) {
        KitSound_SetVolume(c.set, h);
        EXPECT_EQ(KitSound_GetVolume(h), c.expect) << c.set;
    }
    // Curve 0: 32 log10(v / 255) dB; curve 1: 10 log10(v / 255) dB.
    EXPECT_EQ(KitSound_VolumeToGain(0, 0), 0.0f);
    EXPECT_EQ(KitSound_VolumeToGain(255, 0), 1.0f);
    EXPECT_EQ(KitSound_VolumeToGain(999, 1), 1.0f);
    // 128/255 gives 32 * log10(0.502) = -9.58 dB, a gain of 10^(-9.58/20) = 0.332; curve 1 gives
    // -2.99 dB, a gain of 0.7085.
    EXPECT_NEAR(KitSound_VolumeToGain(128, 0), 0.33198, 1e-4);
    EXPECT_NEAR(KitSound_VolumeToGain(128, 1), 0.70849, 1e-4);
    // Strictly increasing over the whole range, so no two volumes share a gain on curve 0.
    for (int v = 1; v <= 255; ++v) ASSERT_GT(KitSound_VolumeToGain(v, 0), KitSound_VolumeToGain(v - 1, 0)) << v;

    KitSound_SetVolume(128, h);
    KitSound_Play(h, KITSOUND_PLAY_ONCE);
    std::vector<float> out = PullLeft(50);
    EXPECT_NEAR(out[40], RampValue(40) * 0.33198f, 1e-5);
    // A curve change reaches a sound that is already playing at the next pull; that output is
    // frame 50.
    KitSound_SetVolumeCurve(1);
    out = PullLeft(1);
    EXPECT_NEAR(out[0], RampValue(50) * 0.70849f, 1e-5);
    KitSound_SetVolume(0, h);
    // Volume 0 gives exact silence, not just a small gain.
    EXPECT_EQ(PullLeft(1)[0], 0.0f);
}

TEST(KitSoundWave, HandlesAreNeverReusedAndADeletedOneAnswersMinusOne) {
    SoundReset reset;
    const int first = RampSound(100);
    ASSERT_GT(first, 0);
    EXPECT_EQ(first & 0x70000000, KITSOUND_HANDLE_TAG);
    EXPECT_EQ(KitHandle_Delete(first), 0);  // the kit's one delete routes sounds here
    const int second = RampSound(100);
    EXPECT_NE(second, first);
    EXPECT_EQ(KitSound_IsPlaying(first), -1);
    EXPECT_EQ(KitSound_Play(first, 1, 1), -1);
    EXPECT_EQ(KitSound_Stop(first), -1);
    EXPECT_EQ(KitSound_SetVolume(100, first), -1);
    EXPECT_EQ(KitSound_SetFrequency(100, first), -1);
    EXPECT_EQ(KitSound_GetFrequency(first), -1);
    EXPECT_EQ(KitSound_SetLoopStartTime(0, first), -1);
    EXPECT_EQ(KitSound_SetLoopEndSample(10, first), -1);
    EXPECT_EQ(KitSound_GetPositionTime(first), -1);
    EXPECT_EQ(KitSound_GetLengthTime(first), -1);
    EXPECT_EQ(KitSound_Delete(first), -1);
    EXPECT_EQ(KitSound_IsPlaying(0), -1);
    EXPECT_EQ(KitSound_IsPlaying(second & 0x0FFFFFFF), -1);  // the id without its tag names nothing

    KitSound_Duplicate(second, 1);
    KitSound_Duplicate(second, 1);
    // second plus its two duplicates; first was deleted earlier.
    EXPECT_EQ(KitSound_GetHandleCount(), 3);
    KitSound_DeleteAll(0);
    EXPECT_EQ(KitSound_GetHandleCount(), 0);
    EXPECT_EQ(KitSound_IsPlaying(second), -1);
    const int third = RampSound(100);
    // Ids keep growing even after every handle is deleted, so an old handle can never name a new
    // sound.
    EXPECT_GT(third & 0x0FFFFFFF, second & 0x0FFFFFFF);
}

TEST(KitSoundWave, DamagedAndHostileFilesAreRefused) {
    SoundReset reset;
    std::vector<uint8_t> good = SoundWriter_Wave(Ramp(100), 1, 8000);
    // Copies the good file and overwrites bytes at a fixed offset of the standard 44-byte wave
    // header: 20 is the format tag, 22 the channel count, 24 the rate, 32 the block size, 34 the
    // bits per sample, 40 the data size.
    auto patched = [&](size_t offset, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> v = good;
        for (size_t i = 0; i < bytes.size(); ++i) v[offset + i] = bytes[i];
        return v;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"not a sound", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"no data chunk", std::vector<uint8_t>(good.begin(), good.begin() + 36)},
        {"rate 0", patched(24, {0, 0, 0, 0})},
        {"rate 4 GHz", patched(24, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"20 channels", patched(22, {20, 0})},
        {"no channels", patched(22, {0, 0})},
        {"12-bit samples", patched(34, {12, 0})},
        {"compressed format", patched(20, {2, 0})},
        {"block size that lies", patched(32, {7, 0})},
        {"Ogg page of nothing known", {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       0, 0, 0, 0, 1, 4, 'a', 'b', 'c', 'd'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadSound(c.bytes), -1);
        // Each damaged file must also be refused when it is kept as a file image rather than
        // decoded at load.
        EXPECT_EQ(LoadSound(c.bytes, 0, 2), -1);
    }
    EXPECT_EQ(KitSound_LoadFromMemory(nullptr, 10), -1);
    // Failed loads leave no handle behind.
    EXPECT_EQ(KitSound_GetHandleCount(), 0);

    // A data chunk cut short plays the frames that are there; a size that claims
    // more than the file holds is taken at what the file holds.
    std::vector<uint8_t> cut(good.begin(), good.end() - 50);  // 25 of 100 frames gone
    // 50 bytes of 16-bit mono are 25 frames, so 75 of the 100 remain.
    const int h = LoadSound(cut);
    ASSERT_GT(h, 0);
    EXPECT_EQ(KitSound_GetLengthSample(h), 75);
    // The data size is patched to 0x7FFFFFFF, far past the file's end; kept as an image, the
    // sound's length is still the 100 frames actually present.
    const int streamed = LoadSound(patched(40, {0xFF, 0xFF, 0xFF, 0x7F}), 0, 2);
    ASSERT_GT(streamed, 0);
    EXPECT_EQ(KitSound_GetLengthSample(streamed), 100);
    KitSound_Play(streamed, KITSOUND_PLAY_LOOP);
    // 48000 output frames at 8000 Hz are 8000 file frames, 80 passes of the 100-frame loop read
    // from the image.
    PullLeft(48000);  // 8000 Hz: several passes through a streamed file
    EXPECT_EQ(KitSound_IsPlaying(streamed), 1);
}

}  // namespace

namespace {

TEST(KitSoundWave, LoadFileReadsThroughTheFileReaderAndRefusesMissingFiles) {
    SoundReset reset;
    const std::filesystem::path dir = PlatTempDir("sound_loadfile");
    const std::vector<uint8_t> bytes = SoundWriter_Wave(Ramp(4410), 1, 44100);
    {
        std::ofstream out(dir / "tick.wav", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // These creation settings apply to the sound that KitSound_LoadFile creates, not to a per-call
    // argument.
    KitSound_SetCreateOption(1);
    KitSound_SetCreateDataType(0);
    const int h = KitSound_LoadFile((dir / "tick.wav").string());
    ASSERT_GT(h, 0);
    // 4410 frames at 44100 Hz are 100 ms.
    EXPECT_EQ(KitSound_GetLengthTime(h), 100);
    EXPECT_EQ(KitSound_LoadFile((dir / "none.wav").string()), -1);
    EXPECT_EQ(KitSound_LoadFile(dir.string()), -1);  // a folder is no sound
    std::filesystem::remove_all(dir);
}

// Sounds and movies share one memory budget: a sound that would take the
// total past it is refused, and room comes back when a sound goes.
TEST(KitSoundWave, SoundsAndMoviesShareAMemoryBudget) {
    SoundReset reset;
    // 300,000 frames of 16-bit mono: 600,000 bytes of samples, decoded or kept.
    const std::vector<uint8_t> wave = SoundWriter_Wave(Ramp(300000), 1, RATE);
    Snd_SetMemoryBudget(1500000);
    EXPECT_EQ(Snd_LiveMemory(), 0);
    // The last two arguments are the creation option and the data type: type 0 decodes at once,
    // type 2 keeps the file image.
    const int a = LoadSound(wave, 1, 0);  // decoded at once
    ASSERT_NE(a, -1);
    EXPECT_EQ(Snd_LiveMemory(), 600000);  // the samples; the file image is gone
    const int b = LoadSound(wave, 0, 2);  // kept as its file image
    ASSERT_NE(b, -1);
    // The image is the 600,000 bytes of samples plus the wave header.
    EXPECT_EQ(Snd_LiveMemory(), 600000 + static_cast<int64_t>(wave.size()));
    // A third image would bring the total to about 1.8 MB, past the 1.5 MB budget.
    EXPECT_EQ(LoadSound(wave, 0, 2), -1);  // a third passes the budget
    const int dup = KitSound_Duplicate(b);  // a duplicate shares the image
    EXPECT_NE(dup, -1);
    EXPECT_EQ(Snd_LiveMemory(), 600000 + static_cast<int64_t>(wave.size()));
    // A movie counts in the same budget.
    const std::vector<uint8_t> clip = MovieWriter_Theora(32, 32, 2, 25, 1, [](int) { return 0x336699u; });
    // The budget is now one byte short of what the clip alone adds, so creating the movie must
    // fail.
    Snd_SetMemoryBudget(Snd_LiveMemory() + static_cast<int64_t>(clip.size()) - 1);
    EXPECT_EQ(KitGraph_CreateFromMemory(clip.data(), clip.size()), -1);
    KitSound_Delete(a);
    // What remains is b's image, counted once although b and dup share it.
    EXPECT_EQ(Snd_LiveMemory(), static_cast<int64_t>(wave.size()));
    const int movie = KitGraph_CreateFromMemory(clip.data(), clip.size());
    EXPECT_NE(movie, -1);
    // The file and its decoder: 32 x 32 pictures padded by 16 on each side
    // are 4,096 pixels; four frames of 1.5 bytes a pixel (4:2:0) and three
    // bytes a pixel of block state make 36,864 bytes; and the two pictures of
    // 32 x 32 pixels of 4 bytes its thread turns into pixels, 8,192 bytes.
    EXPECT_EQ(Snd_LiveMemory(), static_cast<int64_t>(wave.size() + clip.size()) + 36864 + 8192);
    KitHandle_Delete(movie);
    // Advancing the movies after the delete lets the deleted movie go, so the total can fall back
    // to zero.
    Plat_MovieAdvanceAll();
    KitSound_Delete(b);
    KitSound_Delete(dup);
    EXPECT_EQ(Snd_LiveMemory(), 0);
    Snd_SetMemoryBudget(0);
}

}  // namespace
