// A display lost in the middle of a draw into the window, on a virtual X
// display of its own (tests/e2e/desktop.cmake): the connection is cut from
// this side, so the loss is met inside the draw every time. The display stays
// dead for the rest of the program, which runs this test alone.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdlib>
#include <string>

#include "PlatTestSupport.h"
#include "platform/DisplayLoss.h"
#include "platform/KitSys.h"

// After the test framework: Xlib's macros (None, Bool) would change its names.
#include <SDL_syswm.h>

namespace {

struct CutJob {
    Display* display = nullptr;
    bool wentOn = false;  // the draw went on after the call that met the loss
};

// Cuts the connection, then asks the server for a round trip, as a GL driver
// does when it presents: the reply never comes.
void CutAndSync(void* p) {
    auto* job = static_cast<CutJob*>(p);
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    auto fd = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XConnectionNumber"));
    auto sync = reinterpret_cast<int (*)(Display*, int)>(dlsym(x11, "XSync"));
    if (!fd || !sync) return;
    shutdown(fd(job->display), SHUT_RDWR);
    sync(job->display, 0);
    job->wentOn = true;
}

}  // namespace

// The loss found inside the draw comes straight back: nothing after the call
// that met it runs (a GL driver would go on with what the failed requests
// left), the draw reports the loss, and the pump ends the game.
TEST(SdlDisplayLoss, ALossMetInsideADrawNeverReturnsIntoIt) {
    const char* xvfb = std::getenv("VORN_XVFB");
    if (!xvfb || std::string(xvfb) != "1") GTEST_SKIP() << "needs a virtual display (VORN_XVFB=1)";
    PlatEnv env;
    env.Set("VORN_HEADLESS", "0");
    env.Set("VORN_RENDERER", "accelerated");
    KitScreen_SetMode(64, 48, 32, 60);
    ASSERT_EQ(KitSys_Init(), 0);
    ASSERT_EQ(KitSys_ProcessMessage(), 0);
    ASSERT_EQ(KitScreen_Flip(), 0);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(SDL_GetWindowFromID(1), &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);

    CutJob job;
    job.display = info.info.x11.display;
    EXPECT_FALSE(Plat_DrawUnlessDisplayLost(&CutAndSync, &job));
    EXPECT_FALSE(job.wentOn);
    EXPECT_TRUE(Plat_DisplayLost());
    // Nothing more is drawn, and the pump ends the game.
    job.wentOn = false;
    EXPECT_FALSE(Plat_DrawUnlessDisplayLost(&CutAndSync, &job));
    EXPECT_FALSE(job.wentOn);
    EXPECT_EQ(KitScreen_Flip(), 0);
    EXPECT_EQ(KitSys_ProcessMessage(), -1);
    EXPECT_EQ(KitSys_End(), 0);
}
