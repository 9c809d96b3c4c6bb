#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "platform/Headless.h"
#include "platform/KitSys.h"
#include "platform/graphics/KitDraw.h"
#include "platform/PlatTestSupport.h"
#include "shell/ErrorReporter.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "shell/ShellEnv.h"
#include "shell/ShellGlobals.h"

namespace {
// A running game on the headless kit with the kit's error box installed.
class ErrorBox : public testing::Test {
protected:
    void SetUp() override {
        env.Set("VORN_HEADLESS", "1");
        Plat_ReloadConfig();
        KitScreen_SetMode(640, 480, 32, 60);
        ASSERT_EQ(KitSys_Init(), 0);
        // The box is translucent over the last frame: start from black.
        KitScreen_SetDrawTarget(-2);
        KitScreen_ClearDrawTarget();
        g_ScreenWidth = 640;
        g_System = Game_System();
        g_System.sceneState = SCENE_RUNNING;
        g_Input = Game_Input();
        Shell_InstallErrorEnv();
    }
    void TearDown() override {
        Err_SetEnv(nullptr);
        g_System = Game_System();
    }
    TempFolder dir;
    PlatEnv env;
};
}  // namespace

// On the headless kit the box shows over the last picture, a translucent dark
// green band from y 192 to 288, and a fresh Enter dismisses it.
TEST_F(ErrorBox, ShowsTheBandAndTakesAFreshPress) {
    const int64_t before = Headless_FrameCount();
    Headless_PushKey(28, true);
    Err_Report(true, "line one", "line two", "");
    Err_SetEnv(nullptr);
    EXPECT_EQ(Headless_FrameCount(), before + 1);
    const Surface& frame = Headless_LastFrame();
    ASSERT_EQ(frame.width, 640);
    const uint32_t inside = frame.Row(240)[320] & 0xFFFFFF;
    const uint32_t above = frame.Row(100)[320] & 0xFFFFFF;
    const uint32_t below = frame.Row(288)[320] & 0xFFFFFF;
    EXPECT_EQ(inside >> 16, 0u);
    EXPECT_NEAR(static_cast<int>((inside >> 8) & 0xFF), 47, 1);
    EXPECT_EQ(inside & 0xFF, 0u);
    EXPECT_EQ(above, 0u);
    EXPECT_EQ(below, 0u);
    EXPECT_EQ(g_System.sceneState, SCENE_RUNNING);
    g_System = Game_System();
}

TEST_F(ErrorBox, DrawsItsLinesInWhite) {
    Headless_PushKey(28, true);
    Err_Report(true, "MMMMMMMM", "", "");
    Err_SetEnv(nullptr);
    const Surface& frame = Headless_LastFrame();
    int bright = 0;
    for (int y = 195; y < 215; ++y)
        for (int x = 10; x < 120; ++x)
            if ((frame.Row(y)[x] & 0xFF) > 128) ++bright;
    EXPECT_GT(bright, 20);  // the line's glyphs, drawn white over the band
    g_System = Game_System();
}
