/*
 * Translates between key names, SDL scancodes and the 256-entry keyboard index that the kit's key
 * table uses. One static table pairs each script name with an index and, for the first name of a
 * key, its SDL scancode; aliases carry SDL_SCANCODE_UNKNOWN, so the scancode search never lands on
 * them. Plat_DikFromName serves input scripts, by name or by number. Plat_DikFromScancode serves
 * the live backend: it first settles the keys whose meaning depends on a Japanese layout, then
 * falls back to the table.
 */
#include "platform/KeyMap.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/DirCache.h"

namespace {

// One table row: a name matched without regard to case, its index, and the scancode that maps to
// it. The scancode is SDL_SCANCODE_UNKNOWN when the row must not answer a scancode lookup, either
// as an alias or as a key reached only through the layout checks in Plat_DikFromScancode.
struct KeyRow {
    const char* name;
    int dik;
    SDL_Scancode scancode;
};

// Names first as scripts write them; several names may share an index.
const KeyRow kKeys[] = {
    {"Escape", 1, SDL_SCANCODE_ESCAPE}, {"Esc", 1, SDL_SCANCODE_UNKNOWN},
    {"1", 2, SDL_SCANCODE_1}, {"2", 3, SDL_SCANCODE_2}, {"3", 4, SDL_SCANCODE_3}, {"4", 5, SDL_SCANCODE_4},
    {"5", 6, SDL_SCANCODE_5}, {"6", 7, SDL_SCANCODE_6}, {"7", 8, SDL_SCANCODE_7}, {"8", 9, SDL_SCANCODE_8},
    {"9", 10, SDL_SCANCODE_9}, {"0", 11, SDL_SCANCODE_0},
    {"Minus", 12, SDL_SCANCODE_MINUS}, {"Equals", 13, SDL_SCANCODE_EQUALS},
    {"BackSpace", 14, SDL_SCANCODE_BACKSPACE}, {"Tab", 15, SDL_SCANCODE_TAB},
    {"Q", 16, SDL_SCANCODE_Q}, {"W", 17, SDL_SCANCODE_W}, {"E", 18, SDL_SCANCODE_E}, {"R", 19, SDL_SCANCODE_R},
    {"T", 20, SDL_SCANCODE_T}, {"Y", 21, SDL_SCANCODE_Y}, {"U", 22, SDL_SCANCODE_U}, {"I", 23, SDL_SCANCODE_I},
    {"O", 24, SDL_SCANCODE_O}, {"P", 25, SDL_SCANCODE_P},
    {"LBracket", 26, SDL_SCANCODE_LEFTBRACKET}, {"RBracket", 27, SDL_SCANCODE_RIGHTBRACKET},
    {"Return", 28, SDL_SCANCODE_RETURN}, {"Enter", 28, SDL_SCANCODE_UNKNOWN},
    {"LCtrl", 29, SDL_SCANCODE_LCTRL}, {"Ctrl", 29, SDL_SCANCODE_UNKNOWN},
    {"A", 30, SDL_SCANCODE_A}, {"S", 31, SDL_SCANCODE_S}, {"D", 32, SDL_SCANCODE_D}, {"F", 33, SDL_SCANCODE_F},
    {"G", 34, SDL_SCANCODE_G}, {"H", 35, SDL_SCANCODE_H}, {"J", 36, SDL_SCANCODE_J}, {"K", 37, SDL_SCANCODE_K},
    {"L", 38, SDL_SCANCODE_L}, {"Semicolon", 39, SDL_SCANCODE_SEMICOLON},
    {"Apostrophe", 40, SDL_SCANCODE_APOSTROPHE}, {"Grave", 41, SDL_SCANCODE_GRAVE},
    {"LShift", 42, SDL_SCANCODE_LSHIFT}, {"Shift", 42, SDL_SCANCODE_UNKNOWN},
    {"Backslash", 43, SDL_SCANCODE_BACKSLASH},
    {"Z", 44, SDL_SCANCODE_Z}, {"X", 45, SDL_SCANCODE_X}, {"C", 46, SDL_SCANCODE_C}, {"V", 47, SDL_SCANCODE_V},
    {"B", 48, SDL_SCANCODE_B}, {"N", 49, SDL_SCANCODE_N}, {"M", 50, SDL_SCANCODE_M},
    {"Comma", 51, SDL_SCANCODE_COMMA}, {"Period", 52, SDL_SCANCODE_PERIOD}, {"Slash", 53, SDL_SCANCODE_SLASH},
    {"RShift", 54, SDL_SCANCODE_RSHIFT}, {"KPMultiply", 55, SDL_SCANCODE_KP_MULTIPLY},
    {"LAlt", 56, SDL_SCANCODE_LALT}, {"Alt", 56, SDL_SCANCODE_UNKNOWN},
    {"Space", 57, SDL_SCANCODE_SPACE}, {"CapsLock", 58, SDL_SCANCODE_CAPSLOCK},
    {"F1", 59, SDL_SCANCODE_F1}, {"F2", 60, SDL_SCANCODE_F2}, {"F3", 61, SDL_SCANCODE_F3},
    {"F4", 62, SDL_SCANCODE_F4}, {"F5", 63, SDL_SCANCODE_F5}, {"F6", 64, SDL_SCANCODE_F6},
    {"F7", 65, SDL_SCANCODE_F7}, {"F8", 66, SDL_SCANCODE_F8}, {"F9", 67, SDL_SCANCODE_F9},
    {"F10", 68, SDL_SCANCODE_F10}, {"NumLock", 69, SDL_SCANCODE_NUMLOCKCLEAR},
    {"ScrollLock", 70, SDL_SCANCODE_SCROLLLOCK},
    {"KP7", 71, SDL_SCANCODE_KP_7}, {"KP8", 72, SDL_SCANCODE_KP_8}, {"KP9", 73, SDL_SCANCODE_KP_9},
    {"KPMinus", 74, SDL_SCANCODE_KP_MINUS}, {"KP4", 75, SDL_SCANCODE_KP_4}, {"KP5", 76, SDL_SCANCODE_KP_5},
    {"KP6", 77, SDL_SCANCODE_KP_6}, {"KPPlus", 78, SDL_SCANCODE_KP_PLUS}, {"KP1", 79, SDL_SCANCODE_KP_1},
    {"KP2", 80, SDL_SCANCODE_KP_2}, {"KP3", 81, SDL_SCANCODE_KP_3}, {"KP0", 82, SDL_SCANCODE_KP_0},
    {"KPPeriod", 83, SDL_SCANCODE_KP_PERIOD}, {"NonUSBackslash", 86, SDL_SCANCODE_NONUSBACKSLASH},
    {"F11", 87, SDL_SCANCODE_F11}, {"F12", 88, SDL_SCANCODE_F12}, {"F13", 100, SDL_SCANCODE_F13},
    {"Kana", 112, SDL_SCANCODE_INTERNATIONAL2}, {"Ro", 115, SDL_SCANCODE_INTERNATIONAL1},
    {"Convert", 121, SDL_SCANCODE_INTERNATIONAL4}, {"NoConvert", 123, SDL_SCANCODE_INTERNATIONAL5},
    {"Yen", 125, SDL_SCANCODE_INTERNATIONAL3}, {"KPEquals", 141, SDL_SCANCODE_KP_EQUALS},
    {"Circumflex", 144, SDL_SCANCODE_UNKNOWN}, {"At", 145, SDL_SCANCODE_UNKNOWN},
    {"Colon", 146, SDL_SCANCODE_UNKNOWN}, {"Kanji", 148, SDL_SCANCODE_LANG5},
    {"KPEnter", 156, SDL_SCANCODE_KP_ENTER}, {"RCtrl", 157, SDL_SCANCODE_RCTRL},
    {"KPDivide", 181, SDL_SCANCODE_KP_DIVIDE}, {"PrintScreen", 183, SDL_SCANCODE_PRINTSCREEN},
    {"RAlt", 184, SDL_SCANCODE_RALT}, {"Pause", 197, SDL_SCANCODE_PAUSE}, {"Home", 199, SDL_SCANCODE_HOME},
    {"Up", 200, SDL_SCANCODE_UP}, {"PageUp", 201, SDL_SCANCODE_PAGEUP}, {"Left", 203, SDL_SCANCODE_LEFT},
    {"Right", 205, SDL_SCANCODE_RIGHT}, {"End", 207, SDL_SCANCODE_END}, {"Down", 208, SDL_SCANCODE_DOWN},
    {"PageDown", 209, SDL_SCANCODE_PAGEDOWN}, {"Insert", 210, SDL_SCANCODE_INSERT},
    {"Delete", 211, SDL_SCANCODE_DELETE}, {"LWin", 219, SDL_SCANCODE_LGUI}, {"RWin", 220, SDL_SCANCODE_RGUI},
    {"Apps", 221, SDL_SCANCODE_APPLICATION},
};

}  // namespace

int Plat_DikFromName(const std::string& name) {
    // An empty name would otherwise pass the digit test below, having no characters that fail it.
    if (name.empty()) return -1;
    // The table is searched first, so a name that is also a number resolves by name: "5" gives
    // index 6, not 5. To reach index 5 by number, write "05", which no row holds.
    for (const KeyRow& k : kKeys)
        if (Plat_EqualsNoCase(name, k.name)) return k.dik;
    // Only one to three decimal digits are read as a number. "200" gives 200 (Up). "1000", "-5"
    // and "+5" fail. "00" reads 0, which the range check rejects.
    bool digits = name.size() <= 3;
    for (char c : name) digits = digits && c >= '0' && c <= '9';
    if (digits) {
        const int v = std::atoi(name.c_str());
        if (v >= 1 && v <= 255) return v;
    }
    return -1;
}

// keycode is the layout's symbol for the key, while the table maps by physical position only, so
// the switch has to run before the table search.
int Plat_DikFromScancode(int scancode, int keycode) {
    // A Japanese layout puts ^, @ and : where a US layout has =, [ and '; the
    // table by position would name them wrongly, so the layout's symbol decides.
    switch (scancode) {
        case SDL_SCANCODE_EQUALS:
            if (keycode == '^') return 144;
            break;
        case SDL_SCANCODE_LEFTBRACKET:
            if (keycode == '@') return 145;
            break;
        case SDL_SCANCODE_APOSTROPHE:
            if (keycode == ':') return 146;
            break;
        case SDL_SCANCODE_GRAVE:
            // Hankaku/Zenkaku sits here on a Japanese keyboard and has no symbol.
            if (keycode >= 0x80) return 148;
            break;
        // LANG1 and LANG2 give the Kana and NoConvert indexes whatever the keycode is; neither
        // scancode has a row of its own in the table.
        case SDL_SCANCODE_LANG1:
            return 112;
        case SDL_SCANCODE_LANG2:
            return 123;
        default:
            break;
    }
    // This check has to come before the search, because several rows carry SDL_SCANCODE_UNKNOWN;
    // without it an unknown key would match the first such row and read as 1 (Escape).
    if (scancode == SDL_SCANCODE_UNKNOWN) return 0;
    // The first row holding this scancode gives the index. A key with no row reads 0, which
    // Plat_KeyChange ignores.
    for (const KeyRow& k : kKeys)
        if (k.scancode == scancode) return k.dik;
    return 0;
}
