#include "platform/DisplayLoss.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <csetjmp>
#include <cstdio>

namespace {

std::atomic<bool> g_Lost{false};
bool g_Watching = false;

// The draw under way (Plat_DrawUnlessDisplayLost), to come back to when the
// display is lost inside it.
std::jmp_buf g_DrawStart;
std::atomic<bool> g_Drawing{false};
pthread_t g_DrawThread;

// Xlib's exit handler: returning from it leaves the display marked broken
// instead of ending the process. Inside a draw it does not return at all:
// the caller that met the loss (a GL driver) is left where it stands.
// Xlib has already unlocked the display and marked it broken for good.
void MarkLost(Display*, void*) {
    g_Lost = true;
    if (g_Drawing && pthread_equal(pthread_self(), g_DrawThread)) {
        g_Drawing = false;
        std::longjmp(g_DrawStart, 1);
    }
}

// Xlib's report of the loss ("XIO: fatal IO error ..."), on any connection
// to the display: the player says it in its own words. The shutdown leaves
// SDL's other connections alone, whose exit handlers stay Xlib's own.
int Quiet(Display*) {
    g_Lost = true;
    return 0;
}

// The last protocol error, told at the next pump unless the display is lost
// by then (a server going down answers with errors before it closes).
std::atomic<bool> g_ErrorPending{false};
int g_ErrorCode = 0, g_ErrorRequest = 0, g_ErrorMinor = 0;

int NoteProtocolError(Display*, XErrorEvent* error) {
    g_ErrorCode = error->error_code;
    g_ErrorRequest = error->request_code;
    g_ErrorMinor = error->minor_code;
    g_ErrorPending = true;
    return 0;
}

// The X display of the player's first window, or null.
Display* PlayerDisplay() {
    for (Uint32 id = 1; id <= 64; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        if (!window) continue;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info)) return nullptr;
        return info.subsystem == SDL_SYSWM_X11 ? info.info.x11.display : nullptr;
    }
    return nullptr;
}

// libX11, looked up at run time as SDL loads it.
void* X11() {
    static void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    return x11;
}

using SetIOFn = int (*(*)(int (*)(Display*)))(Display*);

}  // namespace

void Plat_QuietDisplayLossReports() {
    void* x11 = X11();
    if (!x11) return;
    if (auto setIO = reinterpret_cast<SetIOFn>(dlsym(x11, "XSetIOErrorHandler"))) setIO(Quiet);
}

void Plat_TellDisplayLost() {
    std::fprintf(stderr, "vorn-player: the display was lost; the game ends and its saves are written\n");
}

void Plat_WatchDisplayLoss() {
    if (g_Watching || SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    Display* display = PlayerDisplay();
    if (!display) return;
    g_Watching = true;
    // Without the exit handler (libX11 before 1.7) Xlib's default stays.
    void* x11 = X11();
    if (!x11) return;
    using ExitHandler = void (*)(Display*, void*);
    using SetExitFn = void (*)(Display*, ExitHandler, void*);
    using SetErrorFn = int (*(*)(int (*)(Display*, XErrorEvent*)))(Display*, XErrorEvent*);
    auto setExit = reinterpret_cast<SetExitFn>(dlsym(x11, "XSetIOErrorExitHandler"));
    auto setIO = reinterpret_cast<SetIOFn>(dlsym(x11, "XSetIOErrorHandler"));
    auto setError = reinterpret_cast<SetErrorFn>(dlsym(x11, "XSetErrorHandler"));
    if (!setExit || !setIO || !setError) return;
    setIO(Quiet);
    setExit(display, MarkLost, nullptr);
    // SDL's own handler hands every error on to Xlib's default, exit().
    // SDL's traps around single calls put this one back when they end.
    setError(NoteProtocolError);
}

bool Plat_DisplayLost() { return g_Lost.load(); }

void Plat_TellDisplayErrors() {
    if (!g_ErrorPending.exchange(false) || g_Lost) return;
    std::fprintf(stderr, "vorn-player: the X server refused a request (error %d, request %d.%d); the game goes on\n",
                 g_ErrorCode, g_ErrorRequest, g_ErrorMinor);
}

void Plat_EndDisplayWatch() {
    g_Watching = false;
    g_Lost = false;
    g_ErrorPending = false;
}

bool Plat_DrawUnlessDisplayLost(void (*draw)(void*), void* context) {
    if (g_Lost) return false;
    if (setjmp(g_DrawStart) != 0) return false;
    g_DrawThread = pthread_self();
    g_Drawing = true;
    draw(context);
    g_Drawing = false;
    return !g_Lost;
}
