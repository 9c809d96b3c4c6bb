#pragma once
#include <cstddef>
#include <string>

struct SDL_Window;

// The name of an X window, as window managers read it. SDL converts a title
// through the C library's locale, which the player leaves at "C": there a
// title outside ASCII reaches the legacy WM_NAME as its UTF-8 bytes read as
// Latin-1, and one holding a character Xlib knows no character set for (the
// en dash) leaves both names where they were. The player sets them itself.

// The most bytes either name holds: far more than any title bar shows, and
// far less than the largest request an X server takes (256 KiB without
// BIG-REQUESTS). A game's title may be megabytes long; past this it is cut.
constexpr size_t kXTitleNameBytes = 4096;

// The two names of one title. `utf8` goes to _NET_WM_NAME (UTF8_STRING): the
// title with each byte that is no UTF-8 (and each control character but tab
// and newline) made U+FFFD. `legacy` goes to WM_NAME: Latin-1 bytes (STRING)
// when what it holds is nothing else, otherwise COMPOUND_TEXT (`compound`),
// whose ASCII and Latin-1 stand as they are and every other run of
// characters in a UTF-8 segment (ESC % G ... ESC % @), so no character is
// lost whatever character sets Xlib knows.
//
// Each name holds the title's leading characters that fit in `most` bytes
// of its own encoding, so neither ends inside a character, an escape or an
// open UTF-8 segment; only that much of the title is read.
struct XTitleNames {
    std::string utf8;
    std::string legacy;
    bool compound = false;
};
XTitleNames Plat_XTitleNames(const std::string& title, size_t most = kXTitleNameBytes);

// Puts both names on `window` when it is an X window (through libX11 as SDL
// loads it); false when it is not, libX11 cannot be asked, or the X server
// refuses a request. A refusal is caught at these requests (the first one
// of a run is told on stderr) and never ends the player; the error handler
// in place before (SDL's, or the player's own) is put back.
bool Plat_PutXWindowNames(SDL_Window* window, const XTitleNames& names);

// Sets `window`'s title: SDL is handed the UTF-8 name (cut as above, for
// every video driver) and an X window gets both names.
void Plat_SetWindowTitle(SDL_Window* window, const std::string& title);
