/*
 * Tests for Game_Screen. The constructor derives font, cursor, text-entry and choice defaults from
 * the ScreenGeometry it is given. A frame-skip setting also reaches the live global g_Screen.
 * UpdateTone counts fades and flashes down by its step. The free Screen_ helpers turn tone and
 * filter state into drawing parameters.
 */
#include <gtest/gtest.h>

#include "picture/GameScreen.h"

TEST(GameScreen, DefaultsFollowTheScreenSize) {
    struct Case {
        int width, height, scale, tile, version;
        int font, ruby, margin;
        int16_t waitX, waitY, entryX, entryY;
    };
    const Case cases[] = {
        {640, 480, 2, 16, 230, 12, 5, 7, 160, 68, 75, 200},
        {640, 480, 1, 32, 300, 22, 10, 14, 320, 137, 150, 400},
        {800, 600, 1, 40, 229, 28, 10, -999, 400, 172, 188, 500},
        {1280, 720, 1, 48, 314, 28, 10, 14, 480, 206, 225, 600},
    };
    for (const Case& c : cases) {
        // The logical width labels a failing case, for example 640 / 2 = 320 for the first row.
        SCOPED_TRACE(c.width / c.scale);
        ScreenGeometry g;
        g.width = c.width;
        g.height = c.height;
        g.scale = c.scale;
        g.tileSize = c.tile;
        g.dataVersion = c.version;
        Game_Screen s(g);
        EXPECT_EQ(s.defaultFontSize, c.font);
        EXPECT_EQ(s.rubySize, c.ruby);
        EXPECT_EQ(s.choiceMargin, c.margin);
        // In every case the choice text offset is the choice margin.
        EXPECT_EQ(s.choiceTextOffset, c.margin);
        EXPECT_EQ(s.waitCursorX, c.waitX);
        EXPECT_EQ(s.waitCursorOffsetY, c.waitY);
        EXPECT_EQ(s.textEntryX, c.entryX);
        EXPECT_EQ(s.textEntryY, c.entryY);
        EXPECT_EQ(s.fontSlotNames.size(), 5u);
        EXPECT_EQ(s.followerShadows, std::vector<int32_t>(5, -1));
        EXPECT_EQ(s.fogOpacity, 255);
        EXPECT_EQ(s.keyConfigKeyboard[1], 145);
    }
}

TEST(GameScreen, FrameSkipSettingReachesTheLiveScreen) {
    // Building a screen with a frame-skip setting changes g_Screen as well, so the live screen is
    // saved here and restored at the end for later tests.
    const Game_Screen saved = g_Screen;
    ScreenGeometry g;
    g.frameSkipSetting = 5;
    Game_Screen snapshot(g);
    EXPECT_EQ(snapshot.frameSkip, 5);
    EXPECT_EQ(snapshot.frameSkipFactor, 1.0f);
    EXPECT_EQ(g_Screen.frameSkip, 2);
    EXPECT_EQ(g_Screen.frameSkipFactor, 0.25f);
    g_Screen = saved;
}

TEST(GameScreen, ToneFadeCountsDown) {
    Game_Screen s{ScreenGeometry()};
    // A tint of 0 frames: the start shows once, then the target.
    s.toneStart[0] = 100;
    s.toneTarget[0] = -50;
    s.toneFramesLeft = s.toneFrames = 1;
    // With one frame, the first update still shows the start (100). The second reaches the target
    // (-50) and leaves toneFramesLeft at -1, which ends the fade.
    s.UpdateTone(1);
    EXPECT_EQ(s.tone[0], 100);
    s.UpdateTone(1);
    EXPECT_EQ(s.tone[0], -50);
    EXPECT_EQ(s.toneFramesLeft, -1);

    // With two frames per update a fade of 3 counts 3, 1, 0, then idle.
    s.toneFramesLeft = s.toneFrames = 3;
    std::vector<int> seen;
    // The count steps by 2 from 3 to 1, stops at 0 instead of going negative, then drops to -1,
    // which ends the loop.
    while (s.toneFramesLeft >= 0) {
        seen.push_back(s.toneFramesLeft);
        s.UpdateTone(2);
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 1, 0}));

    // A fade of no length ends on its target instead of dividing by zero.
    s.toneFrames = 0;
    s.toneFramesLeft = 4;
    s.toneTarget[1] = 9;
    s.UpdateTone(1);
    EXPECT_EQ(s.tone[1], 9);

    // The flash counter is stepped by the same call: 1 minus 2 gives -1.
    s.flashFramesLeft = 1;
    s.UpdateTone(2);
    EXPECT_EQ(s.flashFramesLeft, -1);
}

TEST(GameScreen, ToneBrightnessAndAdditiveBox) {
    int out[3];
    const int16_t positive[3] = {10, 20, 30};
    // With no negative channel there is no darkening, but the additive part holds every channel.
    EXPECT_FALSE(Screen_ToneBrightness(positive, out));
    ASSERT_TRUE(Screen_ToneAdditive(positive, out));
    EXPECT_EQ(out[2], 30);
    const int16_t mixed[3] = {-50, 30, 30};
    // A negative channel darkens: -50 gives 255 - 50 = 205. Positive channels stay at 255 here and
    // are kept in the additive part, where the negative one becomes 0.
    ASSERT_TRUE(Screen_ToneBrightness(mixed, out));
    EXPECT_EQ(out[0], 205);
    EXPECT_EQ(out[1], 255);
    ASSERT_TRUE(Screen_ToneAdditive(mixed, out));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 30);
    const int16_t dark[3] = {-10, -10, 0};
    // No positive channel means nothing to add.
    EXPECT_FALSE(Screen_ToneAdditive(dark, out));
}

TEST(GameScreen, FilterArithmetic) {
    // Mode 0 wraps into a range ending at 180. Mode 1 wraps into one ending at 360, so 720 gives
    // 360, not 0.
    EXPECT_EQ(Screen_NormalizeHue(-181, 0), 179);
    EXPECT_EQ(Screen_NormalizeHue(540, 0), 180);
    EXPECT_EQ(Screen_NormalizeHue(-1, 1), 359);
    EXPECT_EQ(Screen_NormalizeHue(720, 1), 360);
    EXPECT_EQ(Screen_NormalizeHue(-900, 1), 180);

    ScreenFilterSet f;
    int p = 0;
    EXPECT_FALSE(Screen_FilterBlur(f, &p));
    f.blurLevel = 20;
    ASSERT_TRUE(Screen_FilterBlur(f, &p));
    EXPECT_EQ(p, 2000);
    f.blurLevelStart = 40;
    f.blurFrames = 10;
    f.blurFramesLeft = 5;
    ASSERT_TRUE(Screen_FilterBlur(f, &p));
    EXPECT_EQ(p, 1600);

    int h, s, v;
    EXPECT_FALSE(Screen_FilterColor(f, &h, &s, &v));
    f.hue = 100;
    f.hueStart = 0;
    f.hsbFrames = 4;
    f.hsbFramesLeft = 2;
    // Hue moves from 0 toward 100 over 4 frames; with 2 left it is 100 * 2 / 4 = 50.
    ASSERT_TRUE(Screen_FilterColor(f, &h, &s, &v));
    EXPECT_EQ(h, 50);
}
