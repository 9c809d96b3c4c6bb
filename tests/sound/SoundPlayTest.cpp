#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "SoundTestFixture.h"

namespace {

// The kit level of the current and the outgoing BGM after each update.
std::vector<int> Levels(int handle, int updates) {
    std::vector<int> out;
    for (int i = 0; i < updates; ++i) {
        g_SoundManager.UpdateFade();
        out.push_back(KitSound_GetVolume(handle));
    }
    return out;
}

}  // namespace

// A fade of 5 runs over 6 updates at 60 frames a second, counting
// 6, 5, ... 0; at 30 and 20 the counter steps by 2 and 3. Percent e/6 x 100
// truncated, then x 2.5 truncated.
TEST_F(SoundTest, BgmFadeInAndOutFollowTheFrameRate) {
    WriteTone("a.wav", 48000);
    WriteTone("b.wav", 48000);
    SetRow(0, 0, "a.wav");
    SetRow(0, 1, "b.wav");
    struct Case {
        int framesPerUpdate;
        std::vector<int> in;
        std::vector<int> out;
    };
    const Case cases[] = {
        {1, {0, 40, 82, 125, 165, 207, 250, 250}, {250, 207, 165, 125, 82, 40, -1, -1}},
        {2, {0, 82, 165, 250, 250}, {250, 165, 82, -1, -1}},
        {3, {0, 125, 250, 250}, {250, 125, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.framesPerUpdate);
        g_SoundManager.Reset();
        g_Screen.bgmNumber = -1;
        g_FramesPerUpdate = c.framesPerUpdate;
        g_SoundManager.Play(0, 0, 0, 0, -1);
        Levels(g_SoundManager.bgmHandle, 3);
        const int first = g_SoundManager.bgmHandle;
        ASSERT_NE(first, 0);
        EXPECT_EQ(KitSound_GetVolume(first), 250);

        g_SoundManager.Play(0, 1, 5, 0, -1);
        const int second = g_SoundManager.bgmHandle;
        ASSERT_NE(second, 0);
        EXPECT_EQ(KitSound_IsPlaying(second), 1);
        std::vector<int> in, out;
        for (size_t i = 0; i < c.in.size(); ++i) {
            g_SoundManager.UpdateFade();
            in.push_back(KitSound_GetVolume(second));
            out.push_back(KitSound_GetVolume(first));
        }
        EXPECT_EQ(in, c.in);
        // The outgoing sound is released in the update that ends the fade.
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(g_SoundManager.bgmFadeCounter, -1);
    }
}

// Older games use the 1.0 scale; the master volume scales the list volume.
TEST_F(SoundTest, VolumeScaleAndMasterVolume) {
    WriteTone("a.wav", 48000);
    SetRow(0, 0, "a.wav", 100);
    g_Screen.bgmVolumeCorrection = 50;
    for (const auto& [version, level] : {std::pair{300, 125}, std::pair{210, 50}}) {
        g_GameData.Value(VAL_DATA_VERSION) = static_cast<int16_t>(version);
        g_SoundManager.Reset();
        g_Screen.bgmNumber = -1;
        g_SoundManager.Play(0, 0, 0, 0, -1);
        g_SoundManager.UpdateFade();
        g_SoundManager.UpdateFade();
        EXPECT_EQ(KitSound_GetVolume(g_SoundManager.bgmHandle), level) << version;
        EXPECT_EQ(g_Screen.bgmVolume, 100);
        EXPECT_EQ(g_System.lastBgmVolumePercent, 100);
    }
}

// A stopped BGS of a scratch row is deleted once its fade-out ends, instead
// of playing on at level 0 until every sound is released.
TEST_F(SoundTest, FadedOutScratchBgsIsReleased) {
    WriteTone("wind.wav", 48000);
    const int row = g_SoundManager.PlayFile(1, 0, 0, 100, 100, 0, "wind.wav");
    ASSERT_EQ(row, 2);
    g_SoundManager.Play(1, row, 0, 0, -1);
    const int h = g_SoundManager.bgsHandle;
    ASSERT_NE(h, 0);
    g_SoundManager.Play(1, -1, 0, 0, -1);
    // Fade 0 runs over one update and ends in the next.
    g_SoundManager.UpdateFade();
    EXPECT_EQ(KitSound_IsPlaying(h), 1);
    g_SoundManager.UpdateFade();
    EXPECT_EQ(KitSound_IsPlaying(h), -1);
    EXPECT_TRUE(g_SoundNameCache[0].empty());
}

// Delay 0 starts in the update of the request; delay 3 in the fourth at 60
// frames a second and in the third at 30.
TEST_F(SoundTest, SoundEffectDelaysCountFrames) {
    WriteTone("se.wav", 48000);
    SetRow(2, 0, "se.wav");
    for (const auto& [step, delay, startsIn] : {std::tuple{1, 0, 1}, std::tuple{1, 3, 4}, std::tuple{2, 3, 3}}) {
        SCOPED_TRACE(std::to_string(step) + " " + std::to_string(delay));
        g_SoundManager.StopSE(-1);
        g_FramesPerUpdate = step;
        g_SoundManager.Play(2, 0, delay, 0, 5);
        ASSERT_EQ(g_SoundManager.seQueueHandles.size(), 1u);
        const int h = g_SoundManager.seQueueHandles[0];
        int started = 0;
        for (int update = 1; update <= 6 && !started; ++update) {
            g_SoundManager.UpdateFade();
            if (KitSound_IsPlaying(h) == 1) started = update;
        }
        EXPECT_EQ(started, startsIn);
    }
}

TEST_F(SoundTest, SoundEffectChannels) {
    WriteTone("se.wav", 48000);
    SetRow(2, 0, "se.wav", 100);
    SetRow(2, 1, "se.wav", 100);
    // Channel 0 plays the row's own sound: two requests share it.
    g_SoundManager.Play(2, 0, 0, 0, 0);
    g_SoundManager.Play(2, 0, 0, 0, 0);
    ASSERT_EQ(g_SoundManager.seQueueHandles.size(), 2u);
    EXPECT_EQ(g_SoundManager.seQueueHandles[0], g_SoundManager.seQueueHandles[1]);
    EXPECT_EQ(g_SoundManager.seQueueHandles[0], g_SoundManager.entryHandles[2][0]);
    // Other channels get duplicates; a delayed stop of channel 3 leaves 5.
    g_SoundManager.Play(2, 1, 0, 0, 3);
    g_SoundManager.Play(2, 1, 0, 0, 5);
    g_SoundManager.UpdateFade();
    const int three = g_SoundManager.seQueueHandles[2];
    const int five = g_SoundManager.seQueueHandles[3];
    EXPECT_NE(three, g_SoundManager.entryHandles[2][1]);
    EXPECT_EQ(KitSound_IsPlaying(three), 1);
    g_SoundManager.Play(2, -1, 2, 0, 3);
    g_SoundManager.UpdateFade();
    g_SoundManager.UpdateFade();
    EXPECT_EQ(KitSound_IsPlaying(three), 1);
    g_SoundManager.UpdateFade();
    EXPECT_EQ(KitSound_IsPlaying(three), -1);  // stopped and deleted
    EXPECT_EQ(KitSound_IsPlaying(five), 1);
    // Stopping channel 0 at once stops the row sounds, not the duplicate.
    g_SoundManager.Play(2, -1, 0, 0, 0);
    EXPECT_EQ(KitSound_IsPlaying(g_SoundManager.entryHandles[2][0]), 0);
    EXPECT_EQ(KitSound_IsPlaying(five), 1);
    EXPECT_EQ(g_SoundManager.seQueueHandles, (std::vector<int>{five}));
}

// A finished effect leaves the queue and releases its row's sound.
TEST_F(SoundTest, FinishedSoundEffectIsReleased) {
    WriteTone("blip.wav", 480);  // 10 ms
    SetRow(2, 0, "blip.wav");
    g_SoundManager.Play(2, 0, 0, 0, 0);
    const int h = g_SoundManager.entryHandles[2][0];
    ASSERT_NE(h, 0);
    g_SoundManager.UpdateFade();
    EXPECT_EQ(KitSound_IsPlaying(h), 1);
    Pull(20);
    g_SoundManager.UpdateFade();
    EXPECT_TRUE(g_SoundManager.seQueueHandles.empty());
    EXPECT_EQ(g_SoundManager.entryHandles[2][0], 0);
    EXPECT_EQ(KitSound_IsPlaying(h), -1);
}

TEST_F(SoundTest, SoundModeKeepsTheEntryOnly) {
    WriteTone("a.wav", 48000);
    SetRow(0, 3, "a.wav");
    g_SEandBGM = 1;
    g_SoundManager.Play(0, 3, 0, 0, -1);
    EXPECT_EQ(g_Screen.bgmNumber, 3);
    EXPECT_EQ(g_SoundManager.bgmHandle, 0);
    g_SoundManager.Play(0, -2, 0, 0, -1);
    EXPECT_EQ(g_Screen.bgmNumber, 3);
    EXPECT_EQ(KitSound_GetHandleCount(), 0);
    g_SEandBGM = 3;
}

TEST_F(SoundTest, ReleaseKeepsTheCurrentBgm) {
    WriteTone("a.wav", 48000);
    SetRow(0, 0, "a.wav");
    g_SoundManager.Play(0, 0, 0, 0, -1);
    const int h = g_SoundManager.bgmHandle;
    EXPECT_FALSE(g_SoundManager.ReleaseEntry(0, 0));
    g_SoundManager.ReleaseUnused(false);
    EXPECT_EQ(KitSound_IsPlaying(h), 1);
    g_SoundManager.ReleaseUnused(true);
    EXPECT_EQ(KitSound_IsPlaying(h), -1);
    EXPECT_EQ(KitSound_GetHandleCount(), 0);
}
