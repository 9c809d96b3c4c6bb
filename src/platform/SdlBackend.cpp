#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/BackBuffer.h"
#include "platform/DisplayLoss.h"
#include "platform/DrawnBox.h"
#include "platform/KeyMap.h"
#include "platform/KitKeyInput.h"
#include "platform/PlatBackend.h"
#include "platform/PlatDebugWindow.h"
#include "platform/PlatConfig.h"
#include "platform/PlatProcess.h"
#include "platform/RendererChoice.h"
#include "platform/SdlCapture.h"
#include "platform/XWindowTitle.h"

namespace {

bool g_CaptureNext = false;
bool g_ForceDrawnBoxes = false;
const char* g_RendererName = "";  // SDL's renderer names are static strings

// Said after every reason a window cannot be had. Running without one is for
// scripted runs: it shows nothing and takes no keys, so a player sent there
// would wait on a process that never ends by itself.
constexpr const char* kHeadlessHint =
    "; a game needs a display to be played (VORN_HEADLESS=1 is for scripted runs without a window, "
    "with input from VORN_INPUT and an end after VORN_FRAMES: see \"Headless running\" in the README)";

constexpr const char* kNoDisplay = "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)";

// Set when a display was named but did not answer: no box can be shown on it,
// and one drawn into a window nobody sees would wait for ever.
bool g_DisplayFailed = false;
// Set when the display went away while a start-up box waited, before the game
// window existed: the rest of the start-up ends without touching it again.
bool g_DisplayLostUnderBox = false;

bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// The desktops the environment names, in the order SDL itself tries them.
struct NamedDesktop {
    const char* variable;
    const char* driver;
};
constexpr NamedDesktop kDesktops[] = {{"DISPLAY", "x11"}, {"WAYLAND_DISPLAY", "wayland"}};

// Opens video on a desktop the environment names, each asked on its own, so
// SDL never falls back to a driver that shows nothing or takes over the
// console. On failure `error` names each display and SDL's reason.
bool InitNamedDesktop(std::string& error) {
    std::string tried;
    for (const NamedDesktop& d : kDesktops) {
        if (!EnvSet(d.variable)) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, d.driver);
        const bool opened = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (opened) return true;
        if (!tried.empty()) tried += ", ";
        tried += std::string(d.variable) + "=" + std::getenv(d.variable) + " (SDL: " + SDL_GetError() + ")";
    }
    error = "the display named does not answer: " + tried + kHeadlessHint;
    return false;
}

// Drivers that show nothing: SDL falls back to them without a display, and
// the game would then run unseen until killed.
bool ShowsNothing(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}
Surface g_Captured;

int16_t Sdl_Axis(SDL_GameController* c, SDL_GameControllerAxis a) { return SDL_GameControllerGetAxis(c, a); }

uint8_t Sdl_Trigger(SDL_GameController* c, SDL_GameControllerAxis a) {
    const int v = SDL_GameControllerGetAxis(c, a);  // 0..32767
    return static_cast<uint8_t>(std::clamp(v * 255 / 32767, 0, 255));
}

// Whether an X server runs no window manager that could make a window full
// screen or give a new window the keyboard (none has set
// _NET_SUPPORTING_WM_CHECK on the root window). libX11 is looked up at run
// time, as SDL loads it; when it cannot be asked, a window manager is assumed.
void* X11Library() {
    static void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    return x11;
}

bool NoWindowManagerOn(Display* display) {
    void* x11 = X11Library();
    if (!x11 || !display) return false;
    using InternAtomFn = Atom (*)(Display*, const char*, Bool);
    using RootFn = Window (*)(Display*);
    using GetPropertyFn = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                                  unsigned long*, unsigned char**);
    using FreeFn = int (*)(void*);
    auto internAtom = reinterpret_cast<InternAtomFn>(dlsym(x11, "XInternAtom"));
    auto root = reinterpret_cast<RootFn>(dlsym(x11, "XDefaultRootWindow"));
    auto getProperty = reinterpret_cast<GetPropertyFn>(dlsym(x11, "XGetWindowProperty"));
    auto xfree = reinterpret_cast<FreeFn>(dlsym(x11, "XFree"));
    if (!internAtom || !root || !getProperty || !xfree) return false;
    const Atom check = internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0) return true;  // never named on this server: no EWMH window manager
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = getProperty(display, root(display), check, 0, 1, False, AnyPropertyType, &type, &format,
                                   &items, &after, &data);
    if (data) xfree(data);
    return status == Success && items == 0;
}

// The same for the X server of a window; other video drivers have a window manager.
bool NoWindowManager(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    return NoWindowManagerOn(info.info.x11.display);
}

// What the machine offers GL for `window`; the devices are looked for only
// where the X server could let the player use them.
PlatGlFacts GlFacts(SDL_Window* window) {
    PlatGlFacts facts;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return facts;
    facts.onX = true;
    if (Plat_Config().renderer != PlatRenderer::Automatic) return facts;
    facts.directRendering = Plat_XOffersDirectRendering(info.info.x11.display);
    facts.gpuDevice = facts.directRendering && Plat_GpuDeviceOpens("/dev");
    return facts;
}

// Alt+F4 on a window of the player's.
bool CloseChord(const SDL_KeyboardEvent& key) {
    return key.type == SDL_KEYDOWN &&
           Plat_IsCloseChord(Plat_DikFromScancode(key.keysym.scancode, key.keysym.sym), true,
                             (key.keysym.mod & KMOD_ALT) != 0);
}

// The box the player draws when the system's cannot be shown: it stands over
// the game's picture until a confirm key or a click answers it (Escape, X or a
// right click cancel an OK/Cancel box). Events that answer nothing go on to
// `pass`, so keys let go meanwhile are not left held.
template <class PresentFn, class PassFn>
int RunDrawnBox(SDL_Window* window, const std::string& caption, const std::string& text, int buttons,
                PresentFn present, PassFn pass) {
    const Surface picture = DrawnBox_Render(Plat_BackBuffer(), caption, text, buttons);
    present(picture);
    SDL_RaiseWindow(window);
    const int cancel = buttons == PLAT_MB_OKCANCEL ? 2 : 1;
    // Events for another window (the debug window) answer nothing; events
    // that name no window (pushed ones) count as the box's.
    const Uint32 id = SDL_GetWindowID(window);
    auto ours = [id](Uint32 windowId) { return windowId == 0 || windowId == id; };
    for (;;) {
        // No answer can come from a display that is gone: the box stands
        // cancelled, and the game's pump ends the game.
        if (Plat_DisplayLost()) return cancel;
        SDL_Event ev;
        if (!SDL_WaitEventTimeout(&ev, 100)) continue;
        switch (ev.type) {
            case SDL_QUIT:
                Plat_State().quitting = true;
                return cancel;
            case SDL_KEYDOWN:
                if (ours(ev.key.windowID) && CloseChord(ev.key)) {
                    Plat_State().quitting = true;
                    return cancel;
                }
                if (ev.key.repeat == 0 && ours(ev.key.windowID)) {
                    if (const int a = DrawnBox_AnswerForKey(ev.key.keysym.sym, buttons)) return a;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (!ours(ev.button.windowID)) break;
                if (ev.button.button == SDL_BUTTON_LEFT) return 1;
                if (ev.button.button == SDL_BUTTON_RIGHT && buttons == PLAT_MB_OKCANCEL) return 2;
                break;
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) present(picture);
                else pass(ev);
                break;
            case SDL_KEYUP:
            case SDL_MOUSEBUTTONUP:
            case SDL_MOUSEMOTION: pass(ev); break;
            default: break;
        }
    }
}

class SdlBackend final : public PlatBackend {
public:
    bool Init(std::string& error) override {
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
        // A finger on a touch screen also moves and presses the mouse, as the
        // system does for every program; a mouse never makes a touch point.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        // A click on the debug window's button acts even when that window did
        // not have the focus yet (the first click would otherwise only focus it).
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        // A software renderer draws into the window's own X image, not into a
        // GL texture standing in for it (SDL's default on X).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (g_DisplayLostUnderBox) {
            error = "the display went away while a box waited";
            return false;
        }
        // A driver the user chose is taken as asked; otherwise a window needs a desktop.
        const bool driverChosen = EnvSet("SDL_VIDEODRIVER");
        if (!driverChosen && !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")) {
            error = std::string(kNoDisplay) + kHeadlessHint;
            g_DisplayFailed = true;
            return false;
        }
        if (!driverChosen) {
            if (!InitNamedDesktop(error)) {
                g_DisplayFailed = true;
                return false;
            }
        } else if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            error = std::string("cannot open a display: ") + SDL_GetError() + kHeadlessHint;
            g_DisplayFailed = true;
            return false;
        }
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);  // optional: no pads is fine
        const PlatWindowState& w = Plat_State().window;
        int display = w.displayIndex;
        if (display < 0) display = CursorDisplay();
        if (display >= SDL_GetNumVideoDisplays()) display = 0;
        Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
        // SDL is handed the title as cut for a title bar: it puts whatever it
        // gets on the window in one request.
        const XTitleNames names = Plat_XTitleNames(w.title);
        window_ = SDL_CreateWindow(names.utf8.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                   SDL_WINDOWPOS_CENTERED_DISPLAY(display), ClientW(), ClientH(), flags);
        if (!window_) {
            error = std::string("cannot open the window: ") + SDL_GetError();
            SDL_Quit();
            return false;
        }
        // GL only where it is the GPU's: see RendererChoice.h.
        if (!Plat_PresentInSoftware(Plat_Config().renderer, GlFacts(window_)))
            renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        SDL_RendererInfo rendererInfo;
        if (renderer_ && SDL_GetRendererInfo(renderer_, &rendererInfo) == 0) g_RendererName = rendererInfo.name;
        if (!renderer_) {
            error = std::string("cannot draw into the window: ") + SDL_GetError();
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            SDL_Quit();
            return false;
        }
        Plat_PutXWindowNames(window_, names);
        ApplyMode();
        ApplyPosition();
        ApplyMouseVisible();
        SDL_ShowWindow(window_);
        SDL_StopTextInput();
        Plat_State().input.active = true;
        return true;
    }

    void End() override {
        CloseDebugWindow();
        if (pad_) SDL_GameControllerClose(pad_);
        pad_ = nullptr;
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = nullptr;
        if (renderer_) SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        g_RendererName = "";
        if (window_) SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_Quit();
    }

    void Pump() override {
        PlatState& st = Plat_State();
        // What a long frame looked at comes first, in the order it came.
        std::vector<SDL_Event> held;
        held.swap(held_);
        for (const SDL_Event& e : held) Handle(e);
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) Handle(ev);
        // A window that must not run in the background holds the game here.
        while (!st.quitting && !st.input.active && !st.window.runWhenInactive) {
            if (SDL_WaitEventTimeout(&ev, 100)) Handle(ev);
            // The debug window still answers while the game holds.
            PlatDebug_DispatchActions();
        }
        ReadPad();
    }

    bool LookForQuit() override {
        bool quit = false;
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            switch (ev.type) {
                case SDL_QUIT: quit = true; break;
                case SDL_WINDOWEVENT:
                    quit = quit || (ev.window.event == SDL_WINDOWEVENT_CLOSE && !IsDebugWindow(ev.window.windowID));
                    break;
                case SDL_KEYDOWN: quit = quit || (CloseChord(ev.key) && !IsDebugWindow(ev.key.windowID)); break;
                default: break;
            }
            // A frame that runs for minutes gathers a mouse's motion in
            // thousands: past a bound only the motion is let go.
            if (held_.size() >= kMaxHeldEvents && ev.type == SDL_MOUSEMOTION) continue;
            held_.push_back(ev);
        }
        return quit;
    }

    void Present(const Surface& frame) override {
        if (!renderer_ || frame.Empty()) return;
        // The capture's pixels are made here: the draw itself may be left at
        // any request to the display, and holds nothing that must be freed.
        PresentJob job{this, &frame, false, false};
        if (g_CaptureNext) {
            g_CaptureNext = false;
            int ow = 0, oh = 0;
            SDL_GetRendererOutputSize(renderer_, &ow, &oh);
            g_Captured = Surface(ow, oh);
            job.capture = true;
        }
        Plat_DrawUnlessDisplayLost(&PresentJob::Run, &job);
        if (job.capture && !job.captured) g_Captured = Surface();
    }
    void ApplyTitle() override {
        if (!window_) return;
        Plat_SetWindowTitle(window_, Plat_State().window.title);
    }

    void ApplyIcon() override {}  // the program's icon comes from its desktop entry

    void ApplyMode() override {
        if (!window_) return;
        const PlatWindowState& w = Plat_State().window;
        if (DesktopFullScreen()) {
            EnterDesktopFullScreen();
        } else {
            LeaveDesktopFullScreen();
            SDL_SetWindowBordered(window_, w.styleMode == 2 ? SDL_FALSE : SDL_TRUE);
            SDL_SetWindowResizable(window_, w.resizable ? SDL_TRUE : SDL_FALSE);
            if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED)) SDL_SetWindowSize(window_, ClientW(), ClientH());
        }
        if (texture_) SDL_SetTextureScaleMode(texture_, w.smoothScaling ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        if (renderer_) SDL_RenderSetLogicalSize(renderer_, w.modeWidth, w.modeHeight);
    }

    void ApplyPosition() override {
        const PlatWindowState& w = Plat_State().window;
        if (window_ && w.hasPosition) SDL_SetWindowPosition(window_, w.posX, w.posY);
    }

    void ApplyMouseVisible() override { SDL_ShowCursor(Plat_State().window.mouseVisible ? SDL_ENABLE : SDL_DISABLE); }

    void ApplyConfine() override {
        if (!window_) return;
        if (Plat_State().window.confineMouse) {
            int w = 0, h = 0;
            SDL_GetWindowSize(window_, &w, &h);
            const PlatWindowState& state = Plat_State().window;
            if (state.confineW > 0 && state.confineH > 0) {
                w = std::min(w, state.confineW);
                h = std::min(h, state.confineH);
            }
            SDL_Rect r{0, 0, w, h};
            SDL_SetWindowMouseRect(window_, &r);
        } else {
            SDL_SetWindowMouseRect(window_, nullptr);
        }
    }

    void ApplyMaximized() override {
        if (!window_) return;
        if (DesktopFullScreen()) {
            EnterDesktopFullScreen();
            return;
        }
        LeaveDesktopFullScreen();
        if (Plat_State().window.maximized) SDL_MaximizeWindow(window_);
        else SDL_RestoreWindow(window_);
    }

    bool GetWindowRect(PlatRect& out) override {
        if (!window_) return false;
        SDL_GetWindowPosition(window_, &out.x, &out.y);
        SDL_GetWindowSize(window_, &out.w, &out.h);
        return true;
    }

    void WarpMouse(int x, int y) override {
        if (!window_ || !renderer_) return;
        int wx = 0, wy = 0;
        SDL_RenderLogicalToWindow(renderer_, static_cast<float>(x), static_cast<float>(y), &wx, &wy);
        SDL_WarpMouseInWindow(window_, wx, wy);
    }

    void SetTextInput(bool on) override {
        if (on == textInput_) return;
        textInput_ = on;
        if (on) SDL_StartTextInput();
        else SDL_StopTextInput();
    }

    int MessageBox(const std::string& caption, const std::string& text, int buttons) override {
        // Without a window manager the system's box, a window of its own, never
        // gets the keyboard: the box is drawn in the game's window, which has it.
        if (!g_ForceDrawnBoxes && !NoWindowManager(window_)) {
            if (buttons == PLAT_MB_OK) {
                if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(), text.c_str(), nullptr) == 0)
                    return 1;
            } else {
                const SDL_MessageBoxButtonData b[2] = {
                    {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"},
                    {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 2, "Cancel"},
                };
                SDL_MessageBoxData data{SDL_MESSAGEBOX_INFORMATION, nullptr, caption.c_str(), text.c_str(), 2, b, nullptr};
                int hit = 1;
                if (SDL_ShowMessageBox(&data, &hit) == 0) return hit < 0 ? 2 : hit;
            }
            std::fprintf(stderr, "vorn-player: the system message box failed (%s); it is shown in the game window\n",
                         SDL_GetError());
        }
        if (!window_ || !renderer_) return buttons == PLAT_MB_OKCANCEL ? 2 : 1;
        const int answer = RunDrawnBox(window_, caption, text, buttons,
                                       [this](const Surface& s) { Present(s); },
                                       [this](const SDL_Event& ev) { Handle(ev); });
        Present(Plat_BackBuffer());
        return answer;
    }

    bool SetClipboard(const std::string& text) override { return SDL_SetClipboardText(text.c_str()) == 0; }

    std::string GetClipboard() override {
        char* t = SDL_GetClipboardText();
        std::string s = t ? t : "";
        SDL_free(t);
        return s;
    }

    std::vector<PlatMonitor> Monitors() override {
        std::vector<PlatMonitor> out;
        const int n = std::min(SDL_GetNumVideoDisplays(), 32);
        for (int i = 0; i < n; ++i) {
            SDL_Rect b{}, u{};
            SDL_GetDisplayBounds(i, &b);
            if (SDL_GetDisplayUsableBounds(i, &u) != 0) u = b;
            out.push_back({{b.x, b.y, b.w, b.h}, {u.x, u.y, u.w, u.h}});
        }
        return out;
    }

    int MonitorUnderCursor() override { return CursorDisplay(); }

    bool FullScreenClientSize(int& w, int& h) override {
        int display = window_ ? SDL_GetWindowDisplayIndex(window_) : CursorDisplay();
        if (display < 0) display = 0;
        SDL_Rect u{};
        if (SDL_GetDisplayUsableBounds(display, &u) != 0) return false;
        int top = 0, left = 0, bottom = 0, right = 0;
        if (window_ && SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
        w = std::max(1, u.w - left - right);
        h = std::max(1, u.h - top - bottom);
        return true;
    }

    bool IsPrintScreenDown() override {
        const Uint8* keys = SDL_GetKeyboardState(nullptr);
        return (keys && keys[SDL_SCANCODE_PRINTSCREEN]) || Plat_State().input.keys[183];
    }

    int PadCount() override { return SDL_NumJoysticks(); }

    bool ShellOpen(const std::string& path) override { return Plat_Spawn({"xdg-open", path}) > 0; }

    bool OpenDebugWindow(int x, int y, int w, int h, const std::string& caption) override {
        if (!window_) return false;
        if (!dbgWindow_) {
            const XTitleNames names = Plat_XTitleNames(caption);
            dbgWindow_ = SDL_CreateWindow(names.utf8.c_str(), x, y, w, h, SDL_WINDOW_HIDDEN);
            if (!dbgWindow_) return false;
            Plat_PutXWindowNames(dbgWindow_, names);
            // A software renderer: the debug window must not compete with the
            // game's for the graphics device.
            dbgRenderer_ = SDL_CreateRenderer(dbgWindow_, -1, SDL_RENDERER_SOFTWARE);
            if (!dbgRenderer_) {
                SDL_DestroyWindow(dbgWindow_);
                dbgWindow_ = nullptr;
                return false;
            }
            SDL_ShowWindow(dbgWindow_);
        } else {
            Plat_SetWindowTitle(dbgWindow_, caption);
            SDL_SetWindowPosition(dbgWindow_, x, y);
        }
        // The keyboard stays with the game.
        SDL_RaiseWindow(window_);
        return true;
    }

    void CloseDebugWindow() override {
        if (dbgTexture_) SDL_DestroyTexture(dbgTexture_);
        dbgTexture_ = nullptr;
        if (dbgRenderer_) SDL_DestroyRenderer(dbgRenderer_);
        dbgRenderer_ = nullptr;
        if (dbgWindow_) SDL_DestroyWindow(dbgWindow_);
        dbgWindow_ = nullptr;
        if (debugFocused_) Focus(debugFocused_, false);
    }

    void FocusGameWindow() override {
        if (window_) SDL_RaiseWindow(window_);
    }

    void DebugWindowChanged() override {
        if (!dbgRenderer_ || Plat_DisplayLost()) return;
        const Surface picture = PlatDebug_Render();
        if (!dbgTexture_)
            dbgTexture_ = SDL_CreateTexture(dbgRenderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                            picture.width, picture.height);
        if (!dbgTexture_) return;
        SDL_UpdateTexture(dbgTexture_, nullptr, picture.pixels.data(), picture.stride * 4);
        SDL_RenderClear(dbgRenderer_);
        SDL_RenderCopy(dbgRenderer_, dbgTexture_, nullptr, nullptr);
        SDL_RenderPresent(dbgRenderer_);
    }

private:
    static constexpr size_t kMaxHeldEvents = 65536;
    std::vector<SDL_Event> held_;  // taken by LookForQuit, handled by the next Pump
    struct PresentJob {
        SdlBackend* self;
        const Surface* frame;
        bool capture, captured;
        static void Run(void* job) {
            auto* j = static_cast<PresentJob*>(job);
            j->self->Draw(*j);
        }
    };

    // The frame into the window, and into the capture when asked. Nothing
    // here owns memory: a lost display may end it at any call (see
    // Plat_DrawUnlessDisplayLost).
    void Draw(PresentJob& job) {
        const Surface& frame = *job.frame;
        if (!texture_ || texW_ != frame.width || texH_ != frame.height) {
            if (texture_) SDL_DestroyTexture(texture_);
            SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, Plat_State().window.smoothScaling ? "linear" : "nearest");
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                         frame.height);
            texW_ = frame.width;
            texH_ = frame.height;
            SDL_RenderSetLogicalSize(renderer_, frame.width, frame.height);
        }
        if (!texture_) return;
        SDL_UpdateTexture(texture_, nullptr, frame.pixels.data(), frame.stride * 4);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        if (job.capture && !g_Captured.Empty()) {
            SDL_Rect all{0, 0, g_Captured.width, g_Captured.height};
            SDL_RenderSetLogicalSize(renderer_, 0, 0);
            job.captured = SDL_RenderReadPixels(renderer_, &all, SDL_PIXELFORMAT_ARGB8888, g_Captured.pixels.data(),
                                                g_Captured.width * 4) == 0;
            SDL_RenderSetLogicalSize(renderer_, frame.width, frame.height);
        }
        SDL_RenderPresent(renderer_);
    }

    // Full screen, and the borderless maximised window that serves as full
    // screen, are the desktop's full-screen mode: it covers the monitor with
    // or without a window manager (a maximise request needs one to act).
    static bool DesktopFullScreen() {
        const PlatWindowState& w = Plat_State().window;
        return !w.windowed || (w.maximized && w.styleMode == 2);
    }

    // SDL asks the window manager for full screen; with none there to ask,
    // the window itself covers its monitor, without borders.
    void EnterDesktopFullScreen() {
        if (coversMonitor_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN)) return;
        // A window manager that has not yet moved the window after the last
        // full screen ends has nothing more to undo: the window moves now.
        placeAgain_ = 0;
        SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
        windowedKnown_ = true;
        if (NoWindowManager(window_)) {
            int display = SDL_GetWindowDisplayIndex(window_);
            SDL_Rect b{};
            if (display < 0 || SDL_GetDisplayBounds(display, &b) != 0) return;
            coversMonitor_ = true;
            SDL_SetWindowBordered(window_, SDL_FALSE);
            SDL_SetWindowPosition(window_, b.x, b.y);
            SDL_SetWindowSize(window_, b.w, b.h);
            SDL_RaiseWindow(window_);
            return;
        }
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }

    // Back in a window, it stands where it stood before (the caller sets its size).
    void LeaveDesktopFullScreen() {
        bool managed = false;
        if (coversMonitor_) {
            coversMonitor_ = false;
            SDL_SetWindowSize(window_, ClientW(), ClientH());
        } else if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) {
            SDL_SetWindowFullscreen(window_, 0);
            managed = true;
        } else {
            return;
        }
        if (!windowedKnown_) return;
        SDL_SetWindowPosition(window_, windowedX_, windowedY_);
        // A window manager places the window again as it leaves full screen,
        // after this call: the place is set once more when the window reports
        // where it went (a few times at most, so a user's drag wins). Without
        // one nothing moves the window but the player, and a count left
        // standing would undo the next full screen's move to the monitor.
        if (managed) placeAgain_ = 8;
    }

    // Puts the window back at its place after leaving full screen, once the
    // window manager has moved it elsewhere.
    void PlaceAgainAfterLeaving() {
        if (placeAgain_ <= 0 || !window_ || coversMonitor_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN))
            return;
        --placeAgain_;
        int x = 0, y = 0;
        SDL_GetWindowPosition(window_, &x, &y);
        if (x != windowedX_ || y != windowedY_) SDL_SetWindowPosition(window_, windowedX_, windowedY_);
    }

    bool IsDebugWindow(Uint32 windowId) const { return dbgWindow_ && SDL_GetWindowID(dbgWindow_) == windowId; }

    // Clicks, the wheel and the scroll keys on the debug window.
    void DebugWindowEvent(const SDL_Event& ev) {
        switch (ev.type) {
            case SDL_MOUSEBUTTONDOWN:
                if (ev.button.button != SDL_BUTTON_LEFT) break;
                if (PlatDebug_HitTest(ev.button.x, ev.button.y)) PlatDebug_PushAction(PLATDEBUG_SAVE);
                else PlatDebug_MouseDown(ev.button.x, ev.button.y);
                break;
            case SDL_MOUSEMOTION: PlatDebug_MouseMove(ev.motion.x, ev.motion.y); break;
            case SDL_MOUSEBUTTONUP:
                if (ev.button.button == SDL_BUTTON_LEFT) PlatDebug_MouseUp();
                break;
            case SDL_MOUSEWHEEL: PlatDebug_Scroll(-3 * ev.wheel.y, 16 * ev.wheel.x); break;
            case SDL_KEYDOWN:
                switch (ev.key.keysym.sym) {
                    case SDLK_UP: PlatDebug_Scroll(-1, 0); break;
                    case SDLK_DOWN: PlatDebug_Scroll(1, 0); break;
                    case SDLK_PAGEUP: PlatDebug_Scroll(-20, 0); break;
                    case SDLK_PAGEDOWN: PlatDebug_Scroll(20, 0); break;
                    case SDLK_LEFT: PlatDebug_Scroll(0, -16); break;
                    case SDLK_RIGHT: PlatDebug_Scroll(0, 16); break;
                    default: break;
                }
                break;
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_CLOSE) PlatDebug_PushAction(PLATDEBUG_CLOSE);
                else if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) DebugWindowChanged();
                else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Focus(debugFocused_, true);
                else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Focus(debugFocused_, false);
                break;
            default: break;
        }
    }

    int ClientW() const {
        const PlatWindowState& w = Plat_State().window;
        return std::max(1, static_cast<int>(std::lround(w.modeWidth * w.scaleX)));
    }
    int ClientH() const {
        const PlatWindowState& w = Plat_State().window;
        return std::max(1, static_cast<int>(std::lround(w.modeHeight * w.scaleY)));
    }

    static int CursorDisplay() {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        SDL_Point p{x, y};
        const int n = SDL_GetNumVideoDisplays();
        for (int i = 0; i < n; ++i) {
            SDL_Rect r{};
            if (SDL_GetDisplayBounds(i, &r) == 0 && SDL_PointInRect(&p, &r)) return i;
        }
        return 0;
    }

    // A finger's place: SDL gives it as a share of the window (0..1).
    void TouchAt(const SDL_TouchFingerEvent& f, int* x, int* y) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        float lx = 0, ly = 0;
        SDL_RenderWindowToLogical(renderer_, static_cast<int>(std::floor(f.x * ww)),
                                  static_cast<int>(std::floor(f.y * wh)), &lx, &ly);
        *x = static_cast<int>(std::floor(lx));
        *y = static_cast<int>(std::floor(ly));
    }

    void MouseTo(int wx, int wy) {
        float lx = 0, ly = 0;
        SDL_RenderWindowToLogical(renderer_, wx, wy, &lx, &ly);
        Plat_State().input.mouseX = static_cast<int>(std::floor(lx));
        Plat_State().input.mouseY = static_cast<int>(std::floor(ly));
    }

    void Handle(const SDL_Event& ev) {
        PlatState& st = Plat_State();
        PlatInputState& in = st.input;
        if (dbgWindow_) {
            Uint32 id = 0;
            switch (ev.type) {
                case SDL_KEYDOWN:
                case SDL_KEYUP: id = ev.key.windowID; break;
                case SDL_MOUSEMOTION: id = ev.motion.windowID; break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP: id = ev.button.windowID; break;
                case SDL_MOUSEWHEEL: id = ev.wheel.windowID; break;
                case SDL_TEXTINPUT: id = ev.text.windowID; break;
                case SDL_TEXTEDITING: id = ev.edit.windowID; break;
                case SDL_WINDOWEVENT: id = ev.window.windowID; break;
                case SDL_FINGERDOWN:
                case SDL_FINGERMOTION:
                case SDL_FINGERUP:
                    if (IsDebugWindow(ev.tfinger.windowID)) return;  // the debug window takes no touches
                    break;
                default: break;
            }
            if (id != 0 && IsDebugWindow(id)) {
                // Alt+F4 there closes the debug window, not the game.
                if (ev.type == SDL_KEYDOWN && CloseChord(ev.key)) {
                    PlatDebug_PushAction(PLATDEBUG_CLOSE);
                    return;
                }
                DebugWindowEvent(ev);
                // The keyboard is one device for the game and its dialog: a
                // key typed while the debug window has the focus is the
                // game's too (a report after the save button waits for one).
                if (ev.type == SDL_KEYDOWN || ev.type == SDL_KEYUP) GameKey(ev.key);
                return;
            }
        }
        switch (ev.type) {
            case SDL_QUIT: st.quitting = true; break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (st.window.dialog != 0 && SDL_GetWindowID(window_) != ev.key.windowID) break;
                // Closing twice is once: a window manager that also sends its
                // close for the chord only sets the same flag again.
                if (CloseChord(ev.key)) {
                    st.quitting = true;
                    break;
                }
                GameKey(ev.key);
                break;
            case SDL_TEXTINPUT: Plat_KeyInputText(ev.text.text); break;
            case SDL_TEXTEDITING: {
                std::string s = ev.edit.text;
                // SDL counts the cursor in characters; the entry counts bytes.
                int bytes = 0, chars = 0;
                while (bytes < static_cast<int>(s.size()) && chars < ev.edit.start) {
                    ++bytes;
                    while (bytes < static_cast<int>(s.size()) && (static_cast<unsigned char>(s[static_cast<size_t>(bytes)]) & 0xC0) == 0x80) ++bytes;
                    ++chars;
                }
                Plat_KeyInputComposition(s, bytes);
                break;
            }
            case SDL_MOUSEMOTION: MouseTo(ev.motion.x, ev.motion.y); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                int bit = 0;
                if (ev.button.button == SDL_BUTTON_LEFT) bit = 1;
                else if (ev.button.button == SDL_BUTTON_RIGHT) bit = 2;
                else if (ev.button.button == SDL_BUTTON_MIDDLE) bit = 4;
                in.mouseButtons = ev.type == SDL_MOUSEBUTTONDOWN ? (in.mouseButtons | bit) : (in.mouseButtons & ~bit);
                MouseTo(ev.button.x, ev.button.y);
                break;
            }
            case SDL_MOUSEWHEEL:
                in.wheel += ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION: {
                int x = 0, y = 0;
                TouchAt(ev.tfinger, &x, &y);
                if (ev.type == SDL_FINGERDOWN) Plat_TouchDown(ev.tfinger.fingerId, x, y);
                else Plat_TouchMove(ev.tfinger.fingerId, x, y);
                break;
            }
            case SDL_FINGERUP: Plat_TouchUp(ev.tfinger.fingerId); break;
            case SDL_CONTROLLERDEVICEADDED:
                if (!pad_) pad_ = SDL_GameControllerOpen(ev.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (pad_ && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == ev.cdevice.which) {
                    SDL_GameControllerClose(pad_);
                    pad_ = nullptr;
                }
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                texture_ = nullptr;  // re-created at the next present
                if (ev.type == SDL_RENDER_DEVICE_RESET) texW_ = texH_ = 0;
                if (st.restoreCallback) st.restoreCallback();
                break;
            case SDL_WINDOWEVENT: Window(ev.window); break;
            default: break;
        }
    }

    void Window(const SDL_WindowEvent& w) {
        PlatState& st = Plat_State();
        switch (w.event) {
            // With a second window open, closing the game's asks no quit of its own.
            case SDL_WINDOWEVENT_CLOSE: st.quitting = true; break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: Focus(gameFocused_, true); break;
            case SDL_WINDOWEVENT_FOCUS_LOST: Focus(gameFocused_, false); break;
            case SDL_WINDOWEVENT_MAXIMIZED:
                st.window.maximized = true;
                Plat_CallHook(KIT_WM_SYSCOMMAND, KIT_SC_MAXIMIZE, 0);
                break;
            case SDL_WINDOWEVENT_RESTORED:
                st.window.maximized = false;
                Plat_CallHook(KIT_WM_SYSCOMMAND, KIT_SC_RESTORE, 0);
                break;
            case SDL_WINDOWEVENT_MOVED: PlaceAgainAfterLeaving(); break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                PlaceAgainAfterLeaving();
                // The user's resizing sets the scale the window reports; the size we
                // asked for keeps the scale as it was given (1.001 stays 1.001), and
                // so does the monitor's size in full screen, which the window leaves
                // at the size it had.
                if (st.window.windowed && !DesktopFullScreen() && !coversMonitor_ &&
                    (w.data1 != ClientW() || w.data2 != ClientH())) {
                    st.window.scaleX = static_cast<double>(w.data1) / st.window.modeWidth;
                    st.window.scaleY = static_cast<double>(w.data2) / st.window.modeHeight;
                }
                Plat_CallHook(KIT_WM_SIZE, 0, (static_cast<intptr_t>(w.data2) << 16) | (w.data1 & 0xFFFF));
                break;
            default: break;
        }
    }

    void GameKey(const SDL_KeyboardEvent& key) {
        const int dik = Plat_DikFromScancode(key.keysym.scancode, key.keysym.sym);
        if (dik <= 0) return;
        const bool down = key.type == SDL_KEYDOWN;
        Plat_KeyChange(dik, down);
        if (down) Plat_KeyInputKey(dik);
    }

    // The game is active while its window or its own debug window has the
    // focus: the debug window stands beside the game as its dialog, and a
    // click on it must not hold the game (nor a report waiting for a key).
    void Focus(bool& flag, bool focused) {
        flag = focused;
        PlatInputState& in = Plat_State().input;
        in.active = gameFocused_ || debugFocused_;
        if (!focused) {
            // What is let go meanwhile is let go in another window.
            Plat_LetGoOfKeys();
            in.mouseButtons = 0;
            in.touches.clear();
        }
    }

    void ReadPad() {
        PlatPadRaw& p = Plat_State().input.pad;
        if (!pad_) {
            for (int i = 0; i < SDL_NumJoysticks() && !pad_; ++i)
                if (SDL_IsGameController(i)) pad_ = SDL_GameControllerOpen(i);
        }
        if (!pad_ || !SDL_GameControllerGetAttached(pad_)) {
            p = PlatPadRaw();
            return;
        }
        p.connected = true;
        p.lx = Sdl_Axis(pad_, SDL_CONTROLLER_AXIS_LEFTX);
        p.ly = Sdl_Axis(pad_, SDL_CONTROLLER_AXIS_LEFTY);
        p.rx = Sdl_Axis(pad_, SDL_CONTROLLER_AXIS_RIGHTX);
        p.ry = Sdl_Axis(pad_, SDL_CONTROLLER_AXIS_RIGHTY);
        p.lt = Sdl_Trigger(pad_, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
        p.rt = Sdl_Trigger(pad_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
        static const SDL_GameControllerButton kOrder[] = {
            SDL_CONTROLLER_BUTTON_A,         SDL_CONTROLLER_BUTTON_B,          SDL_CONTROLLER_BUTTON_X,
            SDL_CONTROLLER_BUTTON_Y,         SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
            SDL_CONTROLLER_BUTTON_BACK,      SDL_CONTROLLER_BUTTON_START,      SDL_CONTROLLER_BUTTON_LEFTSTICK,
            SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_CONTROLLER_BUTTON_GUIDE};
        p.buttons = 0;
        for (int i = 0; i < 11; ++i)
            if (SDL_GameControllerGetButton(pad_, kOrder[i])) p.buttons |= 1u << i;
        const bool up = SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_UP);
        const bool down = SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        const bool left = SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        const bool right = SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        p.hat = Plat_HatAngle(up, down, left, right);
    }

    SDL_Window* window_ = nullptr;
    bool windowedKnown_ = false;
    bool coversMonitor_ = false;  // full screen without a window manager
    int placeAgain_ = 0;          // window events left to put the window back at its place
    int windowedX_ = 0, windowedY_ = 0;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texW_ = 0, texH_ = 0;
    SDL_GameController* pad_ = nullptr;
    bool textInput_ = false;
    SDL_Window* dbgWindow_ = nullptr;
    SDL_Renderer* dbgRenderer_ = nullptr;
    SDL_Texture* dbgTexture_ = nullptr;
    bool gameFocused_ = true, debugFocused_ = false;  // the game starts active
};

}  // namespace

std::unique_ptr<PlatBackend> Plat_MakeSdlBackend() { return std::make_unique<SdlBackend>(); }

void Plat_SdlCaptureNextPresent() { g_CaptureNext = true; }
void Plat_SdlForceDrawnBoxes(bool on) { g_ForceDrawnBoxes = on; }

bool Plat_SdlDisplayFailed() { return g_DisplayFailed; }

const char* Plat_SdlRendererName() { return g_RendererName; }

namespace {
// Opens a connection of its own to the X display DISPLAY names, asks `ask`
// of it and closes it; false without X or when the display does not answer.
bool AskXDisplay(bool (*ask)(Display*)) {
    if (!EnvSet("DISPLAY")) return false;  // SDL takes X first whenever it is named
    void* x11 = X11Library();
    if (!x11) return false;
    using OpenFn = Display* (*)(const char*);
    using CloseFn = int (*)(Display*);
    auto open = reinterpret_cast<OpenFn>(dlsym(x11, "XOpenDisplay"));
    auto close = reinterpret_cast<CloseFn>(dlsym(x11, "XCloseDisplay"));
    if (!open || !close) return false;
    Display* display = open(nullptr);
    if (!display) return false;
    const bool answer = ask(display);
    close(display);
    return answer;
}
}  // namespace

bool Plat_SdlNoWindowManager() { return AskXDisplay(NoWindowManagerOn); }

namespace {

// The standalone box's window, its renderer and texture: plain handles, as a
// call under Plat_DrawUnlessDisplayLost may be left at any request.
struct BoxWindow {
    SDL_Window* window;
    int w, h;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
};
struct BoxFrame {
    BoxWindow* box;
    const Surface* picture;
};

void MakeBoxRenderer(void* context) {
    auto* box = static_cast<BoxWindow*>(context);
    box->renderer = SDL_CreateRenderer(box->window, -1, SDL_RENDERER_SOFTWARE);
    if (box->renderer)
        box->texture =
            SDL_CreateTexture(box->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, box->w, box->h);
}

void PresentBox(void* context) {
    const auto* frame = static_cast<BoxFrame*>(context);
    const BoxWindow& box = *frame->box;
    const Surface& s = *frame->picture;
    if (!box.texture || s.width != box.w || s.height != box.h) return;
    SDL_UpdateTexture(box.texture, nullptr, s.pixels.data(), s.stride * 4);
    SDL_RenderCopy(box.renderer, box.texture, nullptr, nullptr);
    SDL_RenderPresent(box.renderer);
}

}  // namespace

int Plat_SdlStandaloneBox(const std::string& caption, const std::string& text, int buttons) {
    if (g_DisplayFailed) return -1;
    const bool hadVideo = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!hadVideo && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return -1;
    // A box in a window nobody can see would wait for an answer for ever.
    if (ShowsNothing(SDL_GetCurrentVideoDriver())) {
        if (!hadVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return -1;
    }
    int answer = -1;
    const Surface& back = Plat_BackBuffer();
    const int w = back.Empty() ? 640 : back.width, h = back.Empty() ? 480 : back.height;
    if (SDL_Window* window = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0)) {
        // The box's window is the player's only one: a display lost while it
        // waits is marked (the box stands cancelled), not Xlib's exit(); one
        // lost inside the renderer's making or a present leaves that call
        // where it met the loss (SDL would go on with what the failed
        // requests left).
        Plat_WatchDisplayLoss();
        BoxWindow box{window, w, h};
        if (Plat_DrawUnlessDisplayLost(MakeBoxRenderer, &box) && box.renderer) {
            auto present = [&box](const Surface& s) {
                BoxFrame frame{&box, &s};
                Plat_DrawUnlessDisplayLost(PresentBox, &frame);
            };
            answer = RunDrawnBox(window, caption, text, buttons, present, [](const SDL_Event&) {});
        }
        if (Plat_DisplayLost()) {
            // Nothing is closed on a display that is gone: closing SDL's
            // other connections to it would end in Xlib's exit(). The
            // start-up goes on from the box's answer and ends in order.
            Plat_SdlDisplayLostUnderBox();
            return answer > 0 ? answer : (buttons == PLAT_MB_OKCANCEL ? 2 : 1);
        }
        if (box.texture) SDL_DestroyTexture(box.texture);
        if (box.renderer) SDL_DestroyRenderer(box.renderer);
        SDL_DestroyWindow(window);
        Plat_EndDisplayWatch();  // the game's window is watched afresh
    }
    if (!hadVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return answer;
}

bool Plat_SdlDisplayAnswers() {
    return AskXDisplay([](Display*) { return true; });
}

void Plat_SdlDisplayLostUnderBox() {
    if (g_DisplayLostUnderBox) return;
    g_DisplayLostUnderBox = true;
    g_DisplayFailed = true;
    Plat_TellDisplayLost();
}
const Surface& Plat_SdlCaptured() { return g_Captured; }
