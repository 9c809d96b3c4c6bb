#include "platform/DisplayLoss.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>

namespace {

std::atomic<bool> g_Lost{false};
bool g_Watching = false;

// Xlib's exit handler: returning from it leaves the display marked broken
// instead of ending the process.
void MarkLost(Display*, void*) { g_Lost = true; }

// Xlib's report of the loss ("XIO: fatal IO error ..."), on any connection
// to the display: the player says it in its own words. The shutdown leaves
// SDL's other connections alone, whose exit handlers stay Xlib's own.
int Quiet(Display*) {
    g_Lost = true;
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

}  // namespace

void Plat_WatchDisplayLoss() {
    if (g_Watching || SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    Display* display = PlayerDisplay();
    if (!display) return;
    g_Watching = true;
    // libX11 is looked up at run time, as SDL loads it. Without the exit
    // handler (libX11 before 1.7) Xlib's default stays.
    static void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (!x11) return;
    using ExitHandler = void (*)(Display*, void*);
    using SetExitFn = void (*)(Display*, ExitHandler, void*);
    using SetIOFn = int (*(*)(int (*)(Display*)))(Display*);
    auto setExit = reinterpret_cast<SetExitFn>(dlsym(x11, "XSetIOErrorExitHandler"));
    auto setIO = reinterpret_cast<SetIOFn>(dlsym(x11, "XSetIOErrorHandler"));
    if (!setExit || !setIO) return;
    setIO(Quiet);
    setExit(display, MarkLost, nullptr);
}

bool Plat_DisplayLost() { return g_Lost.load(); }

void Plat_EndDisplayWatch() {
    g_Watching = false;
    g_Lost = false;
}
