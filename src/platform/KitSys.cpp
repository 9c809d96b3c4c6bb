#include "platform/KitSys.h"

#include <signal.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "platform/BackBuffer.h"
#include "platform/DisplayLoss.h"
#include "platform/KitKeyInput.h"
#include "platform/KitTime.h"
#include "platform/PlatBackend.h"
#include "platform/PlatConfig.h"
#include "platform/PlatDebugWindow.h"
#include "platform/PlatProcess.h"
#include "platform/ScriptWork.h"
#include "platform/audio/MovieInternal.h"
#include "platform/audio/SoundMixer.h"

namespace {

std::unique_ptr<PlatBackend> g_Backend;
std::string g_InitError;

bool Sys_ValidScale(double v) { return v > 0.0 && v <= 64.0; }

void Sys_ApplyMode() {
    if (g_Backend) g_Backend->ApplyMode();
}

// Says once that the display is gone: in the pump that ends the game, or at
// the end when a box waiting for an answer noticed the loss first.
bool g_ToldDisplayLost = false;
void Sys_TellDisplayLost() {
    if (g_ToldDisplayLost) return;
    g_ToldDisplayLost = true;
    Plat_TellDisplayLost();
}

// SIGTERM and SIGINT (Ctrl+C in a terminal) end the game in order, as a
// close of its window does: the handler only marks them, the pump acts. A
// second one while the first is not yet seen ends the process at once, so a
// player stuck outside its pump can still be stopped.
volatile std::sig_atomic_t g_QuitSignal = 0;

void Sys_OnQuitSignal(int sig) {
    if (g_QuitSignal) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    g_QuitSignal = 1;
}

// Only where nobody took the signals first: SDL's window backend turns them
// into a quit event of its own, which the pump reads.
void Sys_CatchQuitSignals() {
    for (int sig : {SIGTERM, SIGINT}) {
        struct sigaction now {};
        if (sigaction(sig, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) continue;
        struct sigaction on {};
        on.sa_handler = Sys_OnQuitSignal;
        sigemptyset(&on.sa_mask);
        sigaction(sig, &on, nullptr);
    }
}

// The slice the main thread asks the scheduler for in a window run: far
// shorter than the few milliseconds an ordinary thread runs before another
// is picked, so that when the game's frame is due it runs at once rather
// than after the slice of whatever thread (its movies' decoders, another
// program) holds its core. Its share of the processor and its priority stay
// as they are.
constexpr uint64_t kMainSliceNs = 500000;

// Real time, coarse: read between every two commands of a long frame.
int64_t Sys_CoarseMicroseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return int64_t{ts.tv_sec} * 1000000 + ts.tv_nsec / 1000;
}

constexpr int64_t kLookEveryUs = 100000;
int64_t g_LastLookUs = 0;

}  // namespace

PlatState& Plat_State() {
    static PlatState state;
    return state;
}

PlatBackend* Plat_Backend() { return g_Backend.get(); }

const char* Plat_InitError() { return g_InitError.c_str(); }

void Plat_CallHook(int message, intptr_t wparam, intptr_t lparam) {
    PlatState& st = Plat_State();
    if (st.hook) st.hook(KitWindow_GetHandle(), message, wparam, lparam);
}

int KitSys_Init() {
    PlatState& st = Plat_State();
    if (st.started) return 0;
    Plat_ReloadConfig();
    g_InitError.clear();
    if (!Plat_ConfigError().empty()) {
        g_InitError = Plat_ConfigError();
        return -1;
    }
    const PlatConfig& cfg = Plat_Config();
    Plat_MarkMainThread();
    Plat_UseVirtualClock(cfg.headless);
    Movie_StartDecoders();
    Movie_SetDecodeAhead(!cfg.headless);
    if (!cfg.headless) Plat_AskSchedulerSlice(kMainSliceNs);
    std::unique_ptr<PlatBackend> backend = cfg.headless ? Plat_MakeHeadlessBackend() : Plat_MakeSdlBackend();
    const Surface& back = Plat_BackBuffer();
    if (back.width != st.window.modeWidth || back.height != st.window.modeHeight)
        Plat_ResizeBackBuffer(st.window.modeWidth, st.window.modeHeight);
    std::string error;
    if (!backend->Init(error)) {
        g_InitError = error;
        return -1;
    }
    g_Backend = std::move(backend);
    Sys_CatchQuitSignals();
    Plat_WatchDisplayLoss();  // from the first window on
    st.started = true;
    st.quitting = false;
    st.frameCount = 0;
    Plat_SoundStart();
    return 0;
}

int KitSys_End() {
    PlatState& st = Plat_State();
    Movie_StopDecoders();  // before anything else ends: they only take the processor now
    KitKeyInput_DeleteAll();
    Plat_SoundEnd();
    PlatDebug_Close();
    if (g_Backend) {
        // With the display gone there is nothing to close on it, and closing
        // SDL's other connections to it would end in Xlib's exit().
        if (!Plat_DisplayLost()) g_Backend->End();
        else Sys_TellDisplayLost();
        g_Backend.reset();
    }
    Plat_EndDisplayWatch();
    Movie_SetDecodeAhead(false);
    g_ToldDisplayLost = false;
    st.started = false;
    return 0;
}

int KitSys_ProcessMessage() {
    PlatState& st = Plat_State();
    if (!g_Backend) return -1;
    // Every frame the engine pumps passes here, the frames a modal loop pumps
    // inside a command too (a report box waiting for its answer): what the
    // pump does (a scripted dump, the debug window's actions) is the engine's
    // work, never the running script's.
    const ScriptWorkPause engineWork;
    Plat_WatchDisplayLoss();
    g_LastLookUs = Sys_CoarseMicroseconds();
    if (g_QuitSignal) st.quitting = true;
    if (!st.quitting) g_Backend->Pump();
    if (Plat_DisplayLost() && !st.quitting) {
        Sys_TellDisplayLost();
        st.quitting = true;
    }
    Plat_TellDisplayErrors();
    // What was done on the debug window is carried out within the pump, as a
    // dialog's messages are.
    if (!st.quitting) PlatDebug_DispatchActions();
    Plat_SoundCatchUp();
    const int64_t limit = Plat_Config().frames;
    if (limit >= 0 && st.frameCount >= limit) st.quitting = true;
    // Once the game is ending the movies' pictures are never shown again:
    // their threads stop now, not at the kit's end, so that they take none
    // of the processor the game's ending needs.
    if (st.quitting) Movie_StopDecoders();
    Plat_MovieAdvanceAll();
    g_Backend->SetTextInput(Plat_KeyInputActive());
    return st.quitting ? -1 : 0;
}

int KitSys_LookBetweenCommands() {
    PlatState& st = Plat_State();
    if (!g_Backend) return 0;
    const int64_t now = Sys_CoarseMicroseconds();
    if (now - g_LastLookUs < kLookEveryUs) return 0;
    g_LastLookUs = now;
    if (g_QuitSignal) st.quitting = true;
    // A display that is gone cannot be asked; the next pump ends the game.
    Plat_WatchDisplayLoss();
    if (!st.quitting && !Plat_DisplayLost() && g_Backend->LookForQuit()) st.quitting = true;
    if (st.quitting) Movie_StopDecoders();
    // The headless frame count is met at the frame's end, as it always was;
    // anything else that ends the application ends the frame here.
    const int64_t limit = Plat_Config().frames;
    return st.quitting && !(limit >= 0 && st.frameCount >= limit) ? 1 : 0;
}

int KitSys_SetDialogWindow(int dialog) {
    Plat_State().window.dialog = dialog;
    return 0;
}

int ChangeWindowMode(int windowed) {
    Plat_State().window.windowed = windowed != 0;
    Sys_ApplyMode();
    return 0;
}

int KitWindow_SetTitle(const char* utf8) {
    Plat_State().window.title = utf8 ? utf8 : "";
    if (g_Backend) g_Backend->ApplyTitle();
    return 0;
}

int KitWindow_SetIcon(int resourceId) {
    Plat_State().window.iconResource = resourceId;
    if (g_Backend) g_Backend->ApplyIcon();
    return 0;
}

int KitWindow_SetScale(double x, double y) {
    if (y < 0) y = x;
    if (!Sys_ValidScale(x) || !Sys_ValidScale(y)) return -1;
    PlatWindowState& w = Plat_State().window;
    w.scaleX = x;
    w.scaleY = y;
    Sys_ApplyMode();
    return 0;
}

double KitWindow_GetScale(double* x, double* y) {
    const PlatWindowState& w = Plat_State().window;
    if (x) *x = w.scaleX;
    if (y) *y = w.scaleY;
    return w.scaleX;
}

int KitWindow_SetStyleMode(int mode) {
    Plat_State().window.styleMode = mode;
    Sys_ApplyMode();
    return 0;
}

int KitWindow_SetResizable(int resizable, int keepRatio) {
    Plat_State().window.resizable = resizable != 0;
    Sys_ApplyMode();
    return 0;
}

int KitWindow_SetPosition(int x, int y) {
    PlatWindowState& w = Plat_State().window;
    w.hasPosition = true;
    w.posX = x;
    w.posY = y;
    if (g_Backend) g_Backend->ApplyPosition();
    return 0;
}

int KitWindow_SetRunWhenInactive(int run) {
    Plat_State().window.runWhenInactive = run != 0;
    return 0;
}

int KitWindow_SetMouseVisible(int visible) {
    Plat_State().window.mouseVisible = visible != 0;
    if (g_Backend) g_Backend->ApplyMouseVisible();
    return 0;
}

int KitWindow_GetHandle() { return g_Backend ? 1 : 0; }

int KitWindow_SetHookProc(KitWindowHook hook) {
    Plat_State().hook = hook;
    return 0;
}

int KitWindow_SetHookResultUsed(int used) {
    Plat_State().hookResultUsed = used != 0;
    return 0;
}

int KitWindow_IsActive() { return Plat_State().input.active ? 1 : 0; }
int KitWindow_IsQuitting() { return Plat_State().quitting ? 1 : 0; }

int KitScreen_SetMode(int width, int height, int colourBits, int refreshRate) {
    if (width < 1 || height < 1 || width > 8192 || height > 8192) return -1;
    if (colourBits != 16 && colourBits != 32) return -1;
    PlatState& st = Plat_State();
    st.window.modeWidth = width;
    st.window.modeHeight = height;
    st.window.modeBits = colourBits;
    if (st.started) {
        Plat_ResizeBackBuffer(width, height);
        Sys_ApplyMode();
    }
    return 0;
}

int64_t KitScreen_FlipCount() { return Plat_State().frameCount; }

int KitScreen_Flip() {
    PlatState& st = Plat_State();
    if (!g_Backend) return -1;
    // Every frame shown passes here: the headless frame dump and transcript
    // of a frame a modal loop presents inside a command are no script's work.
    const ScriptWorkPause engineWork;
    ++st.frameCount;
    // Nothing is shown on a display that is gone; the pump ends the game.
    if (!Plat_DisplayLost()) g_Backend->Present(Plat_BackBuffer());
    return 0;
}

int KitScreen_SetFullScreenScaling(int mode, int param) {
    Plat_State().window.smoothScaling = mode != 0;
    Sys_ApplyMode();
    return 0;
}

int KitScreen_SetDisplayIndex(int index) {
    if (index < -1) return -1;
    Plat_State().window.displayIndex = index;
    return 0;
}

int KitScreen_GetDisplayCount() {
    const std::vector<PlatMonitor> m = Plat_GetMonitors();
    return m.empty() ? 1 : static_cast<int>(m.size());
}

// Every picture is composed in software and only presented by the window, so
// the answer follows what the program asked for; no path differs.
int KitScreen_IsHardwareDrawing() { return Plat_State().useHardware ? 1 : 0; }

int KitScreen_SetRestoreCallback(void (*callback)()) {
    Plat_State().restoreCallback = callback;
    return 0;
}

int KitScreen_SetUseHardware(int on) {
    Plat_State().useHardware = on != 0;
    return 0;
}
int KitScreen_SetUseDirect3D11(int) { return 0; }
int KitScreen_SetGraphicsBackend(int) { return 0; }
int KitGraph_SetCreateOptionA(int) { return 0; }
int KitGraph_SetCreateOptionB(int) { return 0; }
int KitGraph_SetLoadOption(int) { return 0; }
int KitInput_SetUseDirectInputMouse(int) { return 0; }
int KitChar_SetCharCodeFormat(int codePage) { return codePage == 65001 ? 0 : -1; }
