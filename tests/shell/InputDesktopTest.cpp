// The poll over the desktop backend in a real window on a virtual X display:
// mouse positions in window pixels reach the game as game pixels at window
// scale 1 and 2 and in full screen. ctest runs these through xvfb-run with
// VORN_XVFB=1 (tests/e2e/input.cmake); everywhere else they skip.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "InputTestSupport.h"
#include "platform/KitSys.h"
#include "platform/PlatBackend.h"
#include "platform/PlatConfig.h"
#include "platform/PlatOs.h"

namespace {

bool OnXvfb() {
    const char* v = std::getenv("VORN_XVFB");
    return v && std::string(v) == "1";
}

// Moves the mouse to a window pixel, lets the kit take the event, and polls.
void MoveAndPoll(int wx, int wy) {
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.x = wx;
    m.motion.y = wy;
    SDL_PushEvent(&m);
    KitSys_ProcessMessage();
    Input_Poll();
}

void Settle() {
    for (int i = 0; i < 10; ++i) {
        KitSys_ProcessMessage();
        KitScreen_Flip();
        SDL_Delay(10);
    }
}

}  // namespace

TEST(InputDesktop, MouseInGamePixelsAtWindowScaleAndFullScreen) {
    if (!OnXvfb()) GTEST_SKIP() << "needs xvfb-run (VORN_XVFB=1)";
    setenv("VORN_HEADLESS", "0", 1);
    Plat_ReloadConfig();
    Input_StartTestScreen(64, 48, 1);
    KitWindow_SetScale(1.0, -1.0);
    ASSERT_EQ(KitSys_Init(), 0);
    Settle();

    MoveAndPoll(40, 30);
    EXPECT_EQ(g_Input.mouseX, 40);
    EXPECT_EQ(g_Input.mouseY, 30);

    ASSERT_EQ(KitWindow_SetScale(2.0, -1.0), 0);
    Settle();
    MoveAndPoll(41, 31);
    EXPECT_EQ(g_Input.mouseX, 20) << "window scale 2: half the window pixels";
    EXPECT_EQ(g_Input.mouseY, 15);

    ASSERT_EQ(ChangeWindowMode(0), 0);
    Settle();
    PlatRect r;
    ASSERT_TRUE(Plat_GetWindowRect(r));
    EXPECT_GT(r.w, 128) << "full screen fills the display";
    // The middle of the screen is the middle of the game, whatever the
    // letterbox; a corner of a wider screen lies in a bar and clamps to an edge.
    MoveAndPoll(r.w / 2, r.h / 2);
    EXPECT_NEAR(g_Input.mouseX, 32, 1);
    EXPECT_NEAR(g_Input.mouseY, 24, 1);
    MoveAndPoll(0, 0);
    EXPECT_EQ(g_Input.mouseX, 0);
    EXPECT_EQ(g_Input.mouseY, 0);
    MoveAndPoll(r.w - 1, r.h - 1);
    EXPECT_GE(g_Input.mouseX, 62);
    EXPECT_LE(g_Input.mouseX, 64);
    EXPECT_GE(g_Input.mouseY, 46);
    EXPECT_LE(g_Input.mouseY, 48);

    KitSys_End();
    Plat_State() = PlatState();
    unsetenv("VORN_HEADLESS");
    Plat_ReloadConfig();
    g_Input = Game_Input();
}
