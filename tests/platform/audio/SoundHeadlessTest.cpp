#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../PlatTestSupport.h"
#include "SoundTestSupport.h"
#include "platform/KitTime.h"
#include "platform/audio/SoundMixer.h"

namespace {

uint32_t Le32(const std::vector<uint8_t>& v, size_t at) {
    return v[at] | (v[at + 1] << 8) | (v[at + 2] << 16) | (static_cast<uint32_t>(v[at + 3]) << 24);
}

int16_t Sample(const std::vector<uint8_t>& v, size_t frame, int channel) {
    const size_t at = 44 + frame * 4 + static_cast<size_t>(channel) * 2;
    return static_cast<int16_t>(v[at] | (v[at + 1] << 8));
}

TEST(KitSoundHeadless, TheVirtualClockMixesALoopedMusicIntoTheAudioFile) {
    const std::filesystem::path dir = PlatTempDir("sound_headless");
    const std::filesystem::path out = dir / "mix.wav";
    int64_t elapsedUs = 0;
    {
        PlatEnv env;
        env.Set("VORN_HEADLESS", "1");
        env.Set("VORN_AUDIO_OUT", out.string());
        ASSERT_EQ(KitSys_Init(), 0);
        const int64_t t0 = KitTime_GetMicroseconds();
        // 1000 frames at 48 kHz, looped from frame 200 to its end.
        KitSound_SetCreateOption(0);
        KitSound_SetCreateDataType(2);
        const std::vector<uint8_t> music = SoundWriter_Wave(Ramp(1000), 1, 48000);
        const int h = KitSound_LoadFromMemory(music.data(), music.size());
        ASSERT_GT(h, 0);
        KitSound_SetLoopStartSample(200, h);
        KitSound_Play(h, KITSOUND_PLAY_LOOP, 1);
        for (int frame = 0; frame < 6; ++frame) {
            KitTime_Wait(16);
            KitSys_ProcessMessage();
        }
        // A one-shot ends by the clock alone, with no device.
        const std::vector<uint8_t> blip = SoundWriter_Wave(Ramp(480), 1, 48000);
        const int se = KitSound_LoadFromMemory(blip.data(), blip.size());
        KitSound_Play(se, KITSOUND_PLAY_ONCE, 1);
        KitTime_Wait(5);
        EXPECT_EQ(KitSound_IsPlaying(se), 1);
        KitTime_Wait(6);
        EXPECT_EQ(KitSound_IsPlaying(se), 0);
        KitSound_Stop(h);
        EXPECT_EQ(KitSound_IsPlaying(h), 0);
        elapsedUs = KitTime_GetMicroseconds() - t0;
    }  // ending the kit closes the file
    std::ifstream in(out, std::ios::binary);
    const std::vector<uint8_t> wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(Le32(wav, 24), 48000u);
    const uint32_t frames = Le32(wav, 40) / 4;
    EXPECT_EQ(wav.size(), 44u + frames * 4u);
    EXPECT_EQ(static_cast<int64_t>(frames), elapsedUs * 48 / 1000);
    ASSERT_GT(frames, 1500u);
    // The music began with the file's first frame and went round at its end to frame 200.
    for (size_t i = 0; i < 1500; ++i) {
        const int64_t f = i < 1000 ? static_cast<int64_t>(i) : 200 + static_cast<int64_t>(i - 1000) % 800;
        ASSERT_EQ(Sample(wav, i, 0), RampSample(f)) << i;
        ASSERT_EQ(Sample(wav, i, 1), RampSample(f)) << i;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

// Opening the sound device through ALSA where there is no sound card (as on
// this build machine) makes ALSA print its own errors, eight lines before the
// player's one notice. They are silenced: stderr holds only that notice. On a
// machine with a card the device opens and nothing is printed at all.
TEST(KitSoundDevice, AlsaPrintsNothingOfItsOwn) {
    PlatEnv env;
    env.Set("VORN_HEADLESS", "0");
    env.Set("SDL_AUDIODRIVER", "alsa");
    Plat_ReloadConfig();
    testing::internal::CaptureStderr();
    Plat_SoundStart();
    Plat_SoundEnd();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
}
