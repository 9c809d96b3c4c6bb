// The desktop backend under a real (virtual) X display. ctest runs these through
// xvfb-run with VORN_XVFB=1 (tests/e2e/desktop.cmake); everywhere else they skip.
#include <SDL.h>
#include <gtest/gtest.h>

#include "PlatTestSupport.h"
#include "platform/BackBuffer.h"
#include "platform/KitInput.h"
#include "platform/KitKeyInput.h"
#include "platform/KitSys.h"
#include "platform/PlatOs.h"
#include "platform/SdlCapture.h"

namespace {

bool OnXvfb() {
    const char* v = std::getenv("VORN_XVFB");
    return v && std::string(v) == "1";
}

void PushKey(SDL_Scancode sc, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

}  // namespace

TEST(SdlWindow, OpensShowsAFrameTakesKeysAndCloses) {
    if (!OnXvfb()) GTEST_SKIP() << "needs xvfb-run (VORN_XVFB=1)";
    PlatEnv env;
    env.Set("VORN_HEADLESS", "0");
    KitScreen_SetMode(64, 48, 32, 60);
    KitWindow_SetScale(2.0, -1.0);
    KitScreen_SetFullScreenScaling(0, 0);
    KitWindow_SetTitle("vorn desktop test");
    ASSERT_EQ(KitSys_Init(), 0);
    EXPECT_EQ(KitWindow_GetHandle(), 1);
    EXPECT_GE(KitScreen_GetDisplayCount(), 1);

    Surface& back = Plat_BackBuffer();
    ASSERT_EQ(back.width, 64);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) back.Set(x, y, x < 32 ? 0xFFFF0000u : 0xFF0000FFu);
    ASSERT_EQ(KitSys_ProcessMessage(), 0);
    Plat_SdlCaptureNextPresent();
    ASSERT_EQ(KitScreen_Flip(), 0);
    const Surface& shown = Plat_SdlCaptured();
    ASSERT_EQ(shown.width, 128);
    ASSERT_EQ(shown.height, 96);
    EXPECT_EQ(shown.At(10, 10) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(shown.At(120, 90) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(back.At(0, 0), 0xFFFF0000u) << "presenting keeps the back buffer";

    // An injected key reaches the 256-key table at its DirectInput index.
    PushKey(SDL_SCANCODE_Z, true);
    ASSERT_EQ(KitSys_ProcessMessage(), 0);
    uint8_t keys[256];
    KitInput_GetKeyState(keys);
    EXPECT_EQ(keys[44], 1);
    PushKey(SDL_SCANCODE_Z, false);
    ASSERT_EQ(KitSys_ProcessMessage(), 0);
    KitInput_GetKeyState(keys);
    EXPECT_EQ(keys[44], 0);

    // Mouse positions come back in surface pixels (the window is twice as large).
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.x = 40;
    m.motion.y = 30;
    SDL_PushEvent(&m);
    ASSERT_EQ(KitSys_ProcessMessage(), 0);
    int mx = -1, my = -1;
    KitInput_GetMousePosition(&mx, &my);
    EXPECT_EQ(mx, 20);
    EXPECT_EQ(my, 15);

    // A finger is a touch point at its share of the window, in surface
    // pixels; lifting it takes the point away.
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = 4;
    f.tfinger.x = 0.25f;
    f.tfinger.y = 0.5f;
    SDL_PushEvent(&f);
    ASSERT_EQ(KitSys_ProcessMessage(), 0);
    ASSERT_EQ(KitInput_GetTouchCount(), 1);
    int tx = -1, ty = -1, tid = -1;
    ASSERT_EQ(KitInput_GetTouchPoint(0, &tx, &ty, &tid), 0);
    EXPECT_EQ(tx, 16);
    EXPECT_EQ(ty, 24);
    EXPECT_EQ(tid, 4);
    f.type = SDL_FINGERUP;
    SDL_PushEvent(&f);
    ASSERT_EQ(KitSys_ProcessMessage(), 0);
    EXPECT_EQ(KitInput_GetTouchCount(), 0);

    // A new scale resizes the client area and is reported back as given.
    ASSERT_EQ(KitWindow_SetScale(3.0, -1.0), 0);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(KitSys_ProcessMessage(), 0);
    PlatRect r;
    ASSERT_TRUE(Plat_GetWindowRect(r));
    EXPECT_EQ(r.w, 192);
    EXPECT_EQ(r.h, 144);
    EXPECT_DOUBLE_EQ(KitWindow_GetScale(), 3.0);

    // Typed text goes to the active entry.
    const int entry = KitKeyInput_Create(16, 1, 0, 0, 0, 0);
    KitKeyInput_Activate(entry);
    ASSERT_EQ(KitSys_ProcessMessage(), 0);
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    SDL_strlcpy(t.text.text, "ok", sizeof t.text.text);
    SDL_PushEvent(&t);
    PushKey(SDL_SCANCODE_RETURN, true);
    ASSERT_EQ(KitSys_ProcessMessage(), 0);
    std::string text;
    KitKeyInput_GetText(entry, text);
    EXPECT_EQ(text, "ok");
    EXPECT_EQ(KitKeyInput_Check(entry), 1);
    KitKeyInput_Delete(entry);

    // Closing the window ends the pump; the kit then ends cleanly.
    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);
    EXPECT_EQ(KitSys_ProcessMessage(), -1);
    EXPECT_EQ(KitWindow_IsQuitting(), 1);
    EXPECT_EQ(KitSys_End(), 0);
    EXPECT_EQ(KitWindow_GetHandle(), 0);
}
