#include "platform/XWindowTitle.h"

#include "platform/font/FontText.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Neither name may hold a control character but tab and newline (C0, DEL, C1).
bool Control(char32_t c) { return (c < 0x20 && c != '\t' && c != '\n') || (c >= 0x7F && c < 0xA0); }

size_t Utf8Bytes(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// The character that starts at text[i], i moved past it: an ill-formed
// sequence (overlong forms, surrogates and values past U+10FFFF included) and
// a control are one U+FFFD.
char32_t Next(const std::string& text, size_t& i) {
    const size_t n = text.size();
    const uint8_t b = static_cast<uint8_t>(text[i]);
    int more = 0;
    char32_t c = 0, least = 0;
    if (b < 0x80) {
        ++i;
        return Control(b) ? kReplacement : b;
    } else if (b >= 0xC2 && b <= 0xDF) {
        more = 1, c = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        more = 2, c = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        more = 3, c = b & 0x07, least = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    size_t j = i + 1;
    for (; j < n && j <= i + more; ++j) {
        const uint8_t t = static_cast<uint8_t>(text[j]);
        if ((t & 0xC0) != 0x80) break;
        c = (c << 6) | (t & 0x3F);
    }
    const bool whole = j == i + 1 + more;
    i = j;
    if (!whole || c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || Control(c)) return kReplacement;
    return c;
}

// The leading characters of `text` whose UTF-8 takes at most `most` bytes;
// nothing past them is read, so a title of megabytes costs what the cut does.
std::vector<char32_t> Decode(const std::string& text, size_t most) {
    std::vector<char32_t> out;
    size_t bytes = 0, i = 0;
    while (i < text.size()) {
        const char32_t c = Next(text, i);
        bytes += Utf8Bytes(c);
        if (bytes > most) break;
        out.push_back(c);
    }
    return out;
}

}  // namespace

XTitleNames Plat_XTitleNames(const std::string& title, size_t most) {
    const std::vector<char32_t> chars = Decode(title, most);
    XTitleNames names;
    for (char32_t c : chars) FontText_Append(c, names.utf8);
    // ASCII in GL, Latin-1's upper half in GR: both designated at the start.
    // A UTF-8 segment is closed before the name ends, so its closing escape
    // is kept room for while one is open.
    constexpr size_t kEscape = 3;
    bool inUtf8 = false;
    for (char32_t c : chars) {
        const bool plain = c <= 0xFF;
        const size_t need = (plain == inUtf8 ? kEscape : 0) + (plain ? 1 : Utf8Bytes(c)) + (plain ? 0 : kEscape);
        if (names.legacy.size() + need > most) break;
        if (plain == inUtf8) {
            names.legacy += plain ? "\x1b%@" : "\x1b%G";
            inUtf8 = !plain;
        }
        if (plain) names.legacy += static_cast<char>(c);
        else FontText_Append(c, names.legacy);
        names.compound = names.compound || !plain;
    }
    if (inUtf8) names.legacy += "\x1b%@";
    return names;
}

namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);

// The requests of one Plat_PutXWindowNames under way: an error the server
// answers to one of them is noted here. Xlib's default answer to any error is
// exit(), which SDL's own handler passes it on to.
struct Trap {
    Display* display = nullptr;
    unsigned long firstSerial = 0;
    ErrorHandler previous = nullptr;
    bool refused = false;
    int code = 0, request = 0, minor = 0;
};
Trap g_Trap;
bool g_ToldRefusal = false;

int NoteRefusal(Display* display, XErrorEvent* error) {
    if (display != g_Trap.display || error->serial < g_Trap.firstSerial)
        return g_Trap.previous ? g_Trap.previous(display, error) : 0;  // not ours: as before
    if (!g_Trap.refused) {
        g_Trap.refused = true;
        g_Trap.code = error->error_code;
        g_Trap.request = error->request_code;
        g_Trap.minor = error->minor_code;
    }
    return 0;
}

}  // namespace

bool Plat_PutXWindowNames(SDL_Window* window, const XTitleNames& names) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    // libX11 as SDL loaded it (the player does not link it).
    static void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (!x11) return false;
    using InternAtomFn = Atom (*)(Display*, const char*, Bool);
    using ChangePropertyFn = int (*)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int);
    using SyncFn = int (*)(Display*, Bool);
    using NextRequestFn = unsigned long (*)(Display*);
    using SetErrorFn = ErrorHandler (*)(ErrorHandler);
    auto internAtom = reinterpret_cast<InternAtomFn>(dlsym(x11, "XInternAtom"));
    auto changeProperty = reinterpret_cast<ChangePropertyFn>(dlsym(x11, "XChangeProperty"));
    auto sync = reinterpret_cast<SyncFn>(dlsym(x11, "XSync"));
    auto nextRequest = reinterpret_cast<NextRequestFn>(dlsym(x11, "XNextRequest"));
    auto setError = reinterpret_cast<SetErrorFn>(dlsym(x11, "XSetErrorHandler"));
    if (!internAtom || !changeProperty || !sync || !nextRequest || !setError) return false;
    Display* display = info.info.x11.display;
    const Window xwindow = info.info.x11.window;
    const auto bytes = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };
    const auto count = [](const std::string& s) { return static_cast<int>(std::min<size_t>(s.size(), INT_MAX)); };
    // Whatever was asked before is answered to the handler in place; only
    // the errors of the requests below come to the trap, and the sync after
    // them brings those in before the handler in place is put back.
    sync(display, False);
    g_Trap = Trap{display, nextRequest(display)};
    g_Trap.previous = setError(NoteRefusal);
    const Atom netName = internAtom(display, "_NET_WM_NAME", False);
    const Atom utf8String = internAtom(display, "UTF8_STRING", False);
    const Atom legacyType = names.compound ? internAtom(display, "COMPOUND_TEXT", False) : XA_STRING;
    changeProperty(display, xwindow, netName, utf8String, 8, PropModeReplace, bytes(names.utf8), count(names.utf8));
    changeProperty(display, xwindow, XA_WM_NAME, legacyType, 8, PropModeReplace, bytes(names.legacy),
                   count(names.legacy));
    sync(display, False);
    setError(g_Trap.previous);
    const Trap trap = g_Trap;
    g_Trap = Trap{};
    if (!trap.refused) return true;
    if (!g_ToldRefusal) {
        g_ToldRefusal = true;
        std::fprintf(stderr,
                     "vorn-player: the X server refused the window's title (error %d, request %d.%d); the game goes "
                     "on\n",
                     trap.code, trap.request, trap.minor);
    }
    return false;
}

void Plat_SetWindowTitle(SDL_Window* window, const std::string& title) {
    if (!window) return;
    const XTitleNames names = Plat_XTitleNames(title);
    SDL_SetWindowTitle(window, names.utf8.c_str());
    Plat_PutXWindowNames(window, names);  // SDL's names on X go through the locale
}
