#pragma once
#include <string>

struct SDL_Window;

// The name of an X window, as window managers read it. SDL converts a title
// through the C library's locale, which the player leaves at "C": there a
// title outside ASCII reaches the legacy WM_NAME as its UTF-8 bytes read as
// Latin-1, and one holding a character Xlib knows no character set for (the
// en dash) leaves both names where they were. The player sets them itself.

// The two names of one title. `utf8` goes to _NET_WM_NAME (UTF8_STRING): the
// title with each byte that is no UTF-8 (and each control character but tab
// and newline) made U+FFFD. `legacy` goes to WM_NAME: Latin-1 bytes (STRING)
// when the title holds nothing else, otherwise COMPOUND_TEXT (`compound`),
// whose ASCII and Latin-1 stand as they are and every other run of
// characters in a UTF-8 segment (ESC % G ... ESC % @), so no character is
// lost whatever character sets Xlib knows.
struct XTitleNames {
    std::string utf8;
    std::string legacy;
    bool compound = false;
};
XTitleNames Plat_XTitleNames(const std::string& title);

// Sets both names of `window` when it is an X window (through libX11 as SDL
// loads it); false when it is not, or libX11 cannot be asked.
bool Plat_SetXWindowTitle(SDL_Window* window, const std::string& title);
