// The desktop backend under a real (virtual) X display. ctest runs these through
// xvfb-run with VORN_XVFB=1 (tests/e2e/desktop.cmake); everywhere else they skip.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <vector>

#include "PlatTestSupport.h"
#include "platform/BackBuffer.h"
#include "platform/KitInput.h"
#include "platform/KitKeyInput.h"
#include "platform/KitSys.h"
#include "platform/PlatDebugWindow.h"
#include "platform/PlatOs.h"
#include "platform/SdlCapture.h"
#include "platform/XWindowTitle.h"

// After the test framework: Xlib's macros (None, Bool) would change its names.
#include <SDL_syswm.h>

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

// Pumps until the window has the client size asked for. The X server answers
// a resize in its own time (later under load): what comes after needs the
// size, so the test waits for it, not for a number of pumps. The bound only
// keeps a broken resize from hanging the run.
bool WaitForWindowSize(int w, int h) {
    for (int i = 0; i < 4000; ++i) {
        if (KitSys_ProcessMessage() != 0) return false;
        PlatRect r;
        if (Plat_GetWindowRect(r) && r.w == w && r.h == h) return true;
        SDL_Delay(5);
    }
    return false;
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
    // Mouse positions below are turned from window pixels into surface pixels
    // by the window's size: it must have settled first.
    ASSERT_TRUE(WaitForWindowSize(128, 96));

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
    EXPECT_TRUE(WaitForWindowSize(192, 144));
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

// A message box the system cannot show (forced here, as on an X server without
// core fonts and without zenity) is drawn in the game window over its picture
// and waits there for an answer: a confirm key answers OK, Escape cancels an
// OK/Cancel box. Afterwards the window shows the game again.
TEST(SdlWindow, MessageBoxDrawnInTheWindowWhenTheSystemCannotShowOne) {
    if (!OnXvfb()) GTEST_SKIP() << "needs xvfb-run (VORN_XVFB=1)";
    PlatEnv env;
    env.Set("VORN_HEADLESS", "0");
    KitScreen_SetMode(320, 240, 32, 60);
    KitWindow_SetScale(1.0, -1.0);
    ASSERT_EQ(KitSys_Init(), 0);
    ASSERT_TRUE(WaitForWindowSize(320, 240));
    Surface& back = Plat_BackBuffer();
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) back.Set(x, y, 0xFF00C800u);
    Plat_SdlForceDrawnBoxes(true);

    PushKey(SDL_SCANCODE_RETURN, true);
    Plat_SdlCaptureNextPresent();
    EXPECT_EQ(Plat_MessageBox("Read Error", "Map file Village.mps does not exist", PLAT_MB_OK), 1);
    const Surface shown = Plat_SdlCaptured();
    ASSERT_EQ(shown.width, 320);
    EXPECT_EQ(shown.At(1, 1) & 0xFFFFFFu, 0x005000u) << "the game's picture, darkened, around the box";
    EXPECT_EQ(shown.At(160, 120 + 90) & 0xFFFFFFu, 0x1E2A3Cu) << "the box's panel in the middle";

    PushKey(SDL_SCANCODE_ESCAPE, true);
    EXPECT_EQ(Plat_MessageBox("Read Error", "Go on?", PLAT_MB_OKCANCEL), 2);
    PushKey(SDL_SCANCODE_Z, true);
    EXPECT_EQ(Plat_MessageBox("Read Error", "Go on?", PLAT_MB_OKCANCEL), 1);

    // The game's own picture is back once the box is answered.
    Plat_SdlCaptureNextPresent();
    ASSERT_EQ(KitScreen_Flip(), 0);
    EXPECT_EQ(Plat_SdlCaptured().At(160, 210) & 0xFFFFFFu, 0x00C800u);
    Plat_SdlForceDrawnBoxes(false);
    EXPECT_EQ(KitSys_End(), 0);
}

namespace {

// The SDL id of the window with this title, or 0.
Uint32 WindowIdTitled(const std::string& title) {
    for (Uint32 id = 1; id < 64; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id); w && title == SDL_GetWindowTitle(w)) return id;
    return 0;
}

void PushWindowEvent(Uint32 id, SDL_WindowEventID what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = static_cast<Uint8>(what);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void PushKeyTo(Uint32 id, SDL_Scancode sc, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = id;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

}  // namespace

// The debug window is the game's own dialog: while it has the focus the game
// stays active and the keys typed there reach the game (a report shown after
// its save button waits for a confirm key). Focus elsewhere holds the game.
TEST(SdlWindow, TheDebugWindowsFocusKeepsTheGameActiveAndItsKeysReachTheGame) {
    if (!OnXvfb()) GTEST_SKIP() << "needs xvfb-run (VORN_XVFB=1)";
    PlatEnv env;
    env.Set("VORN_HEADLESS", "0");
    KitScreen_SetMode(320, 240, 32, 60);
    KitWindow_SetScale(1.0, -1.0);
    KitWindow_SetTitle("vorn focus test");
    ASSERT_EQ(KitSys_Init(), 0);
    ASSERT_TRUE(WaitForWindowSize(320, 240));
    ASSERT_TRUE(PlatDebug_Open(400, 0, {"vorn debug test", "log", "Save log"}));
    KitSys_SetDialogWindow(1);
    const Uint32 game = WindowIdTitled("vorn focus test"), debug = WindowIdTitled("vorn debug test");
    ASSERT_NE(game, 0u);
    ASSERT_NE(debug, 0u);

    PushWindowEvent(game, SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(debug, SDL_WINDOWEVENT_FOCUS_GAINED);
    ASSERT_EQ(KitSys_ProcessMessage(), 0);
    EXPECT_EQ(KitWindow_IsActive(), 1);
    PushKeyTo(debug, SDL_SCANCODE_RETURN, true);
    ASSERT_EQ(KitSys_ProcessMessage(), 0);
    uint8_t keys[256];
    KitInput_GetKeyState(keys);
    EXPECT_EQ(keys[28], 1) << "Return typed into the debug window";
    PushKeyTo(debug, SDL_SCANCODE_RETURN, false);
    ASSERT_EQ(KitSys_ProcessMessage(), 0);
    KitInput_GetKeyState(keys);
    EXPECT_EQ(keys[28], 0);

    // The focus going to another program holds the game.
    PushWindowEvent(debug, SDL_WINDOWEVENT_FOCUS_LOST);
    ASSERT_EQ(KitSys_ProcessMessage(), 0);
    EXPECT_EQ(KitWindow_IsActive(), 0);
    PushWindowEvent(game, SDL_WINDOWEVENT_FOCUS_GAINED);
    ASSERT_EQ(KitSys_ProcessMessage(), 0);
    EXPECT_EQ(KitWindow_IsActive(), 1);

    KitSys_SetDialogWindow(0);
    PlatDebug_Close();
    EXPECT_EQ(KitSys_End(), 0);
}

namespace {
std::vector<int> g_DebugActions;
void RecordDebugAction(int action) { g_DebugActions.push_back(action); }
}  // namespace

// Alt+F4 closes the window that has the keyboard, as the desktop's key does:
// on the debug window that window alone, on the game's the game (the pump
// reports quit). F4 never reaches the game's key table, where it would step
// the window size.
TEST(SdlWindow, AltF4ClosesTheWindowThatHasTheKeyboard) {
    if (!OnXvfb()) GTEST_SKIP() << "needs xvfb-run (VORN_XVFB=1)";
    PlatEnv env;
    env.Set("VORN_HEADLESS", "0");
    KitScreen_SetMode(320, 240, 32, 60);
    KitWindow_SetScale(1.0, -1.0);
    KitWindow_SetTitle("vorn close test");
    ASSERT_EQ(KitSys_Init(), 0);
    ASSERT_TRUE(WaitForWindowSize(320, 240));
    ASSERT_TRUE(PlatDebug_Open(400, 0, {"vorn close debug", "log", "Save log"}));
    g_DebugActions.clear();
    PlatDebug_SetActionHandler(RecordDebugAction);
    const Uint32 game = WindowIdTitled("vorn close test"), debug = WindowIdTitled("vorn close debug");
    ASSERT_NE(game, 0u);
    ASSERT_NE(debug, 0u);
    uint8_t keys[256];

    PushKeyTo(debug, SDL_SCANCODE_LALT, true);
    PushKeyTo(debug, SDL_SCANCODE_F4, true);
    ASSERT_EQ(KitSys_ProcessMessage(), 0) << "the game goes on";
    EXPECT_EQ(g_DebugActions, std::vector<int>{PLATDEBUG_CLOSE});
    KitInput_GetKeyState(keys);
    EXPECT_EQ(keys[62], 0);
    PushKeyTo(debug, SDL_SCANCODE_F4, false);
    PushKeyTo(debug, SDL_SCANCODE_LALT, false);
    ASSERT_EQ(KitSys_ProcessMessage(), 0);
    PlatDebug_SetActionHandler(nullptr);
    PlatDebug_Close();

    // The right Alt as well; the chord read from the key's own modifiers.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = game;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = SDL_SCANCODE_F4;
    e.key.keysym.sym = SDLK_F4;
    e.key.keysym.mod = KMOD_RALT;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    EXPECT_EQ(KitSys_ProcessMessage(), -1);
    KitInput_GetKeyState(keys);
    EXPECT_EQ(keys[62], 0);
    EXPECT_EQ(KitSys_End(), 0);
}

namespace {

// Where the X server has a window: its client area on the root window. libX11
// is looked up at run time, as the backend does; SDL has loaded it already.
struct XCalls {
    using SyncFn = int (*)(Display*, Bool);
    using TranslateFn = Bool (*)(Display*, Window, Window, int, int, int*, int*, Window*);
    using GeometryFn = int (*)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);
    using RootFn = Window (*)(Display*);
    SyncFn sync = nullptr;
    TranslateFn translate = nullptr;
    GeometryFn geometry = nullptr;
    RootFn root = nullptr;
    XCalls() {
        void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        if (!x11) return;
        sync = reinterpret_cast<SyncFn>(dlsym(x11, "XSync"));
        translate = reinterpret_cast<TranslateFn>(dlsym(x11, "XTranslateCoordinates"));
        geometry = reinterpret_cast<GeometryFn>(dlsym(x11, "XGetGeometry"));
        root = reinterpret_cast<RootFn>(dlsym(x11, "XDefaultRootWindow"));
    }
    bool Ok() const { return sync && translate && geometry && root; }
};

bool ServerPlace(SDL_Window* window, PlatRect& out) {
    static const XCalls x;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!x.Ok() || !window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* d = info.info.x11.display;
    Window child = 0, root = 0;
    int gx = 0, gy = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!x.geometry(d, info.info.x11.window, &root, &gx, &gy, &w, &h, &border, &depth)) return false;
    if (!x.translate(d, info.info.x11.window, x.root(d), 0, 0, &out.x, &out.y, &child)) return false;
    out.w = static_cast<int>(w);
    out.h = static_cast<int>(h);
    return true;
}

// One round trip to the X server: every answer to what was asked so far is
// then in the queue, and the pump hands it to the backend.
void SyncAndPump(SDL_Window* window) {
    static const XCalls x;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (x.Ok() && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) x.sync(info.info.x11.display, False);
    KitSys_ProcessMessage();
}

std::string Describe(const PlatRect& r) {
    return std::to_string(r.w) + "x" + std::to_string(r.h) + " at " + std::to_string(r.x) + "," + std::to_string(r.y);
}

// Pumps until the X server has the window at `want`, then lets the server and
// the backend answer everything that follows (a few round trips): a window
// that the backend puts elsewhere after it arrived is caught here. The bound
// only keeps a window that never arrives from hanging the run. Returns where
// the window stands in the end.
PlatRect SettledPlace(SDL_Window* window, const PlatRect& want) {
    PlatRect at{};
    for (int i = 0; i < 4000; ++i) {
        SyncAndPump(window);
        if (ServerPlace(window, at) && at.x == want.x && at.y == want.y && at.w == want.w && at.h == want.h) break;
        SDL_Delay(5);
    }
    for (int round = 0; round < 4; ++round) SyncAndPump(window);
    ServerPlace(window, at);
    return at;
}

// The two ways the shell switches to full screen and back: full-screen mode
// (F11 in a game that started in full screen, and such a start), and the
// borderless maximised window (F11 and F4's last step from a window).
void EnterFullScreenMode() { ChangeWindowMode(0); }
void LeaveFullScreenMode() {
    ChangeWindowMode(1);
    KitWindow_SetStyleMode(7);
}
void EnterMaximisedBorderless() {
    KitWindow_SetStyleMode(2);
    Plat_MaximizeWindow();
}
void LeaveMaximisedBorderless() {
    Plat_RestoreWindow();
    KitWindow_SetStyleMode(7);
}

struct FullScreenWay {
    const char* name;
    void (*enter)();
    void (*leave)();
};
constexpr FullScreenWay kFullScreenWays[] = {
    {"full-screen mode", EnterFullScreenMode, LeaveFullScreenMode},
    {"borderless maximised window", EnterMaximisedBorderless, LeaveMaximisedBorderless},
};

// The monitor's bounds and the place a 320x240 window stands centred on it.
void MonitorAndCentre(PlatRect& monitor, PlatRect& centred) {
    const std::vector<PlatMonitor> monitors = Plat_GetMonitors();
    ASSERT_FALSE(monitors.empty());
    monitor = monitors[0].bounds;
    centred = {monitor.x + (monitor.w - 320) / 2, monitor.y + (monitor.h - 240) / 2, 320, 240};
}

}  // namespace

// Without a window manager (the virtual display runs none) full screen is a
// borderless window that covers the monitor; back in a window it stands where
// it stood. Every switch, not only the first: a correction meant for a window
// manager that moves a window as it leaves full screen must not carry over
// into the next full screen.
TEST(SdlWindow, FullScreenCoversTheMonitorEveryTimeWithoutAWindowManager) {
    if (!OnXvfb()) GTEST_SKIP() << "needs xvfb-run (VORN_XVFB=1)";
    for (const FullScreenWay& way : kFullScreenWays) {
        SCOPED_TRACE(way.name);
        PlatEnv env;
        env.Set("VORN_HEADLESS", "0");
        KitScreen_SetMode(320, 240, 32, 60);
        KitWindow_SetScale(1.0, -1.0);
        KitWindow_SetTitle("vorn full screen test");
        ASSERT_EQ(KitSys_Init(), 0);
        ASSERT_TRUE(Plat_SdlNoWindowManager()) << "the virtual display runs no window manager";
        SDL_Window* window = SDL_GetWindowFromID(WindowIdTitled("vorn full screen test"));
        ASSERT_NE(window, nullptr);
        PlatRect monitor{}, centred{};
        ASSERT_NO_FATAL_FAILURE(MonitorAndCentre(monitor, centred));
        ASSERT_EQ(Describe(SettledPlace(window, centred)), Describe(centred)) << "a new window is centred";
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE("full screen number " + std::to_string(round));
            way.enter();
            EXPECT_EQ(Describe(SettledPlace(window, monitor)), Describe(monitor)) << "full screen covers the monitor";
            way.leave();
            EXPECT_EQ(Describe(SettledPlace(window, centred)), Describe(centred)) << "back in its place";
        }
        EXPECT_EQ(KitSys_End(), 0);
    }
}

// A game that starts in full screen: its window place is the centred one it
// would have had, and every switch after the first is as right as the first.
TEST(SdlWindow, AGameThatStartsInFullScreenSwitchesRightEveryTime) {
    if (!OnXvfb()) GTEST_SKIP() << "needs xvfb-run (VORN_XVFB=1)";
    PlatEnv env;
    env.Set("VORN_HEADLESS", "0");
    KitScreen_SetMode(320, 240, 32, 60);
    KitWindow_SetScale(1.0, -1.0);
    KitWindow_SetTitle("vorn full screen start");
    ChangeWindowMode(0);
    ASSERT_EQ(KitSys_Init(), 0);
    SDL_Window* window = SDL_GetWindowFromID(WindowIdTitled("vorn full screen start"));
    ASSERT_NE(window, nullptr);
    PlatRect monitor{}, centred{};
    ASSERT_NO_FATAL_FAILURE(MonitorAndCentre(monitor, centred));
    EXPECT_EQ(Describe(SettledPlace(window, monitor)), Describe(monitor)) << "it starts covering the monitor";
    // As the shell's F11 goes: out of full-screen mode, then in and out of the
    // borderless maximised window.
    LeaveFullScreenMode();
    EXPECT_EQ(Describe(SettledPlace(window, centred)), Describe(centred)) << "the first window";
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("full screen number " + std::to_string(round + 1));
        EnterMaximisedBorderless();
        EXPECT_EQ(Describe(SettledPlace(window, monitor)), Describe(monitor)) << "full screen covers the monitor";
        LeaveMaximisedBorderless();
        EXPECT_EQ(Describe(SettledPlace(window, centred)), Describe(centred)) << "back in its place";
    }
    EXPECT_EQ(KitSys_End(), 0);
}

// A virtual display offers no direct rendering, so the picture goes through
// SDL's software renderer there unless the user asks for GL; either way the
// window shows the frame.
TEST(SdlWindow, AVirtualDisplayPresentsInSoftwareUnlessGlIsAsked) {
    if (!OnXvfb()) GTEST_SKIP() << "needs xvfb-run (VORN_XVFB=1)";
    struct Case {
        const char* asked;  // VORN_RENDERER
        bool software;
    };
    for (const Case& c : {Case{"", true}, Case{"software", true}, Case{"accelerated", false}}) {
        SCOPED_TRACE(std::string("VORN_RENDERER=") + c.asked);
        PlatEnv env;
        env.Set("VORN_HEADLESS", "0");
        env.Set("VORN_RENDERER", c.asked);
        KitScreen_SetMode(64, 48, 32, 60);
        KitWindow_SetScale(1.0, -1.0);
        ASSERT_EQ(KitSys_Init(), 0);
        EXPECT_EQ(std::string(Plat_SdlRendererName()) == "software", c.software) << Plat_SdlRendererName();
        ASSERT_TRUE(WaitForWindowSize(64, 48));
        Surface& back = Plat_BackBuffer();
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) back.Set(x, y, y < 24 ? 0xFF102030u : 0xFF405060u);
        Plat_SdlCaptureNextPresent();
        ASSERT_EQ(KitScreen_Flip(), 0);
        const Surface& shown = Plat_SdlCaptured();
        ASSERT_EQ(shown.width, 64);
        EXPECT_EQ(shown.At(5, 5) & 0xFFFFFFu, 0x102030u);
        EXPECT_EQ(shown.At(60, 40) & 0xFFFFFFu, 0x405060u);
        EXPECT_EQ(KitSys_End(), 0);
    }
}

// A request of the player's own that the X server refuses (a name past the
// largest request it takes) is noted once on stderr and answered as failed;
// Xlib's default handler, which SDL's passes errors on to and which ends the
// process, never sees it, and the handler in place before is back after.
TEST(SdlWindow, AnXRequestTheServerRefusesLeavesThePlayerRunning) {
    if (!OnXvfb()) GTEST_SKIP() << "needs xvfb-run (VORN_XVFB=1)";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    SDL_Window* window = SDL_CreateWindow("before", 0, 0, 64, 48, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(x11, nullptr);
    using ErrorHandler = int (*)(Display*, XErrorEvent*);
    using SetErrorFn = ErrorHandler (*)(ErrorHandler);
    using InternAtomFn = Atom (*)(Display*, const char*, Bool);
    using GetPropertyFn = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                                  unsigned long*, unsigned char**);
    using FreeFn = int (*)(void*);
    auto setError = reinterpret_cast<SetErrorFn>(dlsym(x11, "XSetErrorHandler"));
    auto internAtom = reinterpret_cast<InternAtomFn>(dlsym(x11, "XInternAtom"));
    auto getProperty = reinterpret_cast<GetPropertyFn>(dlsym(x11, "XGetWindowProperty"));
    auto xfree = reinterpret_cast<FreeFn>(dlsym(x11, "XFree"));
    ASSERT_TRUE(setError && internAtom && getProperty && xfree);
    const auto handlerInPlace = [&] {
        const ErrorHandler h = setError(nullptr);
        setError(h);
        return h;
    };
    const auto netName = [&] {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string name;
        if (getProperty(info.info.x11.display, info.info.x11.window, internAtom(info.info.x11.display, "_NET_WM_NAME", False),
                        0, 1024, False, AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
            data) {
            name.assign(reinterpret_cast<const char*>(data), count);
            xfree(data);
        }
        return name;
    };
    const ErrorHandler before = handlerInPlace();

    // 17 MiB: past the 16 MiB (4,194,303 words) of the largest request.
    XTitleNames tooLong;
    tooLong.utf8.assign(17 << 20, 'x');
    tooLong.legacy = "x";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Plat_PutXWindowNames(window, tooLong));
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("vorn-player: the X server refused the window's title"), std::string::npos) << told;
    EXPECT_EQ(handlerInPlace(), before);

    // The connection answers as before: a title of an ordinary size is put.
    EXPECT_TRUE(Plat_PutXWindowNames(window, Plat_XTitleNames("after")));
    EXPECT_EQ(netName(), "after");
    SDL_PumpEvents();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
