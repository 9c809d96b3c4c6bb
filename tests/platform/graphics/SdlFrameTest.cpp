// The same drawing shown by the headless backend and by the SDL window must be the
// same picture. The window half runs under xvfb-run (the Desktop ctest entry runs
// every SdlWindow.* test); elsewhere it skips.
#include <cmath>

#include "../PlatTestSupport.h"
#include "GfxTestSupport.h"
#include "platform/Headless.h"
#include "platform/KitSys.h"
#include "platform/SdlCapture.h"

namespace {

// A frame that goes through the main paths: fill, blends, a bilinear turn, a quad.
void DrawTestFrame() {
    KitScreen_SetDrawTarget(-2);
    KitScreen_ClearDrawTarget();
    KitDraw_SetBlendMode(0, 255);
    KitDraw_SetBright(255, 255, 255);
    KitDraw_Box(4, 4, 60, 44, KitDraw_MakeColor(30, 90, 200), 1);
    Surface img(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) img.Set(x, y, (static_cast<uint32_t>(x * 30 + 15) << 24) | 0xFF8000u | (y * 30u));
    int g = KitGraph_CreateFromPixels(img, true);
    KitDraw_SetSampleMode(1);
    KitDraw_GraphRotatedF(20.0f, 24.0f, 2.5, 0.6, g, 1);
    KitDraw_SetSampleMode(0);
    KitDraw_SetBlendMode(2, 160);
    KitDraw_GraphQuadF(36, 8, 60, 12, 56, 40, 34, 36, g, 1);
    KitDraw_SetBlendMode(1, 128);
    KitDraw_Oval(44, 30, 10, 6, 0xFFFFFF, 1, 1);
    KitDraw_SetBlendMode(0, 255);
    KitHandle_Delete(g);
}

bool OnXvfb() {
    const char* v = std::getenv("VORN_XVFB");
    return v && std::string(v) == "1";
}

}  // namespace

TEST(SdlWindow, ShowsADrawnFrameAsTheHeadlessBackendDoes) {
    if (!OnXvfb()) GTEST_SKIP() << "needs xvfb-run (VORN_XVFB=1)";
    Surface headless;
    {
        PlatEnv env;
        env.Set("VORN_HEADLESS", "1");
        KitScreen_SetMode(64, 48, 32, 60);
        ASSERT_EQ(KitSys_Init(), 0);
        DrawTestFrame();
        ASSERT_EQ(KitScreen_Flip(), 0);
        headless = Headless_LastFrame();
    }
    PlatEnv env;
    env.Set("VORN_HEADLESS", "0");
    KitScreen_SetMode(64, 48, 32, 60);
    KitWindow_SetScale(1.0, -1.0);
    KitScreen_SetFullScreenScaling(0, 0);
    ASSERT_EQ(KitSys_Init(), 0);
    DrawTestFrame();
    ASSERT_EQ(KitSys_ProcessMessage(), 0);
    Plat_SdlCaptureNextPresent();
    ASSERT_EQ(KitScreen_Flip(), 0);
    Surface shown = Plat_SdlCaptured();
    ASSERT_EQ(shown.width, 64);
    ASSERT_EQ(shown.height, 48);
    for (uint32_t& p : shown.pixels) p |= 0xFF000000u;  // the window has no alpha to read back
    EXPECT_TRUE(FrameMatches(shown, headless, "sdl_vs_headless"));
}
