#include "platform/XWindowTitle.h"

#include "platform/font/FontText.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <dlfcn.h>

#include <cstdint>
#include <vector>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The characters of `text`, each ill-formed sequence one U+FFFD (overlong
// forms, surrogates and values past U+10FFFF included).
std::vector<char32_t> Decode(const std::string& text) {
    std::vector<char32_t> out;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const uint8_t b = static_cast<uint8_t>(text[i]);
        int more = 0;
        char32_t c = 0, least = 0;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            more = 1, c = b & 0x1F, least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2, c = b & 0x0F, least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3, c = b & 0x07, least = 0x10000;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        size_t j = i + 1;
        for (; j < n && j <= i + more; ++j) {
            const uint8_t t = static_cast<uint8_t>(text[j]);
            if ((t & 0xC0) != 0x80) break;
            c = (c << 6) | (t & 0x3F);
        }
        if (j != i + 1 + more || c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(kReplacement);
            i = j > i + 1 ? j : i + 1;
            continue;
        }
        out.push_back(c);
        i = j;
    }
    return out;
}

// Neither name may hold a control character but tab and newline (C0, DEL, C1).
bool Control(char32_t c) { return (c < 0x20 && c != '\t' && c != '\n') || (c >= 0x7F && c < 0xA0); }

}  // namespace

XTitleNames Plat_XTitleNames(const std::string& title) {
    std::vector<char32_t> chars = Decode(title);
    bool latin1 = true;
    for (char32_t& c : chars) {
        if (Control(c)) c = kReplacement;
        latin1 = latin1 && c <= 0xFF;
    }
    XTitleNames names;
    for (char32_t c : chars) FontText_Append(c, names.utf8);
    names.compound = !latin1;
    bool inUtf8 = false;
    for (char32_t c : chars) {
        const bool plain = c <= 0xFF;  // ASCII in GL, Latin-1's upper half in GR: both designated at the start
        if (names.compound && plain == inUtf8) {
            names.legacy += plain ? "\x1b%@" : "\x1b%G";
            inUtf8 = !plain;
        }
        if (plain) names.legacy += static_cast<char>(c);
        else FontText_Append(c, names.legacy);
    }
    if (inUtf8) names.legacy += "\x1b%@";
    return names;
}

bool Plat_SetXWindowTitle(SDL_Window* window, const std::string& title) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    // libX11 as SDL loaded it (the player does not link it).
    static void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (!x11) return false;
    using InternAtomFn = Atom (*)(Display*, const char*, Bool);
    using ChangePropertyFn = int (*)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int);
    using FlushFn = int (*)(Display*);
    auto internAtom = reinterpret_cast<InternAtomFn>(dlsym(x11, "XInternAtom"));
    auto changeProperty = reinterpret_cast<ChangePropertyFn>(dlsym(x11, "XChangeProperty"));
    auto flush = reinterpret_cast<FlushFn>(dlsym(x11, "XFlush"));
    if (!internAtom || !changeProperty || !flush) return false;
    Display* display = info.info.x11.display;
    const Window xwindow = info.info.x11.window;
    const XTitleNames names = Plat_XTitleNames(title);
    const auto bytes = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };
    changeProperty(display, xwindow, internAtom(display, "_NET_WM_NAME", False),
                   internAtom(display, "UTF8_STRING", False), 8, PropModeReplace, bytes(names.utf8),
                   static_cast<int>(names.utf8.size()));
    changeProperty(display, xwindow, XA_WM_NAME, names.compound ? internAtom(display, "COMPOUND_TEXT", False) : XA_STRING,
                   8, PropModeReplace, bytes(names.legacy), static_cast<int>(names.legacy.size()));
    flush(display);
    return true;
}
