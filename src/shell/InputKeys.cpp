/*
 * Maps key-configuration codes to stored values and back, names keys and pad buttons for display,
 * and answers the key-input command's key tests against g_Input. Keyboard slots store the code
 * itself, while pad slots store the button mask. Input_SetKeyConfig converts a pad code with
 * Input_PadCodeToMask, and Input_GetKeyConfig converts it back with Input_PadMaskToCode. Name
 * lookups search two tables in order, and translated names are resolved by Msg_Translate on each
 * call. The two scan functions keep their only state in the caller's remembered value, so calls
 * that share one pointer decide whether a held key is reported again.
 */
#include "shell/InputKeys.h"

#include "catalog/MessageCatalog.h"
#include "picture/GameScreen.h"
#include "shell/ErrorReporter.h"
#include "shell/Input.h"
#include "shell/ShellGlobals.h"

namespace {

// The mask of pad code 301; each later code up to 315 shifts it left by one more bit.
constexpr uint32_t kPadFirstMask = 0x10;

// Names shown as they stand, by keyboard index (null: no name).
struct PlainName {
    int index;
    const char* name;
};
constexpr PlainName kPlainNames[] = {
    {1, "ESC"},     {2, "1"},          {3, "2"},       {4, "3"},        {5, "4"},       {6, "5"},
    {7, "6"},       {8, "7"},          {9, "8"},       {10, "9"},       {11, "0"},      {12, "-"},
    {14, "BS"},     {15, "TAB"},       {16, "Q"},      {17, "W"},       {18, "E"},      {19, "R"},
    {20, "T"},      {21, "Y"},         {22, "U"},      {23, "I"},       {24, "O"},      {25, "P"},
    {26, "["},      {27, "]"},         {28, "Enter"},  {30, "A"},       {31, "S"},      {32, "D"},
    {33, "F"},      {34, "G"},         {35, "H"},      {36, "J"},       {37, "K"},      {38, "L"},
    {43, "\\"},     {44, "Z"},         {45, "X"},      {46, "C"},       {47, "V"},      {48, "B"},
    {49, "N"},      {50, "M"},         {52, "."},      {53, "/"},       {55, "Num *"},  {57, "SPACE"},
    {58, "Caps"},   {59, "F1"},        {60, "F2"},     {61, "F3"},      {62, "F4"},     {63, "F5"},
    {64, "F6"},     {65, "F7"},        {66, "F8"},     {67, "F9"},      {68, "F10"},    {69, "NumLock"},
    {70, "Scroll"}, {71, "Num 7"},     {72, "Num 8"},  {73, "Num 9"},   {74, "Num -"},  {75, "Num 4"},
    {76, "Num 5"},  {77, "Num 6"},     {78, "Num +"},  {79, "Num 1"},   {80, "Num 2"},  {81, "Num 3"},
    {82, "Num 0"},  {83, "Num ."},     {87, "F11"},    {88, "F12"},     {125, "\\"},    {144, "^"},
    {145, "@"},     {156, "Num Enter"}, {181, "Num /"}, {197, "Pause"}, {199, "HOME"},  {201, "PageUp"},
    {207, "END"},   {209, "PageDown"}, {211, "DEL"},
};

// Names that follow the interface language.
struct TranslatedName {
    int index;
    MsgKey key;
};
constexpr TranslatedName kTranslatedNames[] = {
    {29, "左Ctrl"}, {39, ";"},     {42, "左Shift"}, {51, ","},  {54, "右Shift"}, {56, "左Alt"}, {146, ":"},
    {157, "右Ctrl"}, {184, "右Alt"}, {200, "↑"},     {203, "←"}, {205, "→"},      {208, "↓"},
};

constexpr MsgKey kPadNames[] = {"ボタン1",  "ボタン2",  "ボタン3",  "ボタン4",  "ボタン5",
                                "ボタン6",  "ボタン7",  "ボタン8",  "ボタン9",  "ボタン10",
                                "ボタン11", "ボタン12", "ボタン13", "ボタン14", "ボタン15"};

// Indexes the keyboard scan passes over: keys with fixed meanings (Escape,
// Backspace, Enter, the Shift keys, Space), Caps and Kana.
bool Scan_Skips(int index) {
    switch (index) {
        case KEY_ESCAPE: case KEY_BACKSPACE: case KEY_ENTER: case KEY_LSHIFT: case KEY_RSHIFT:
        case KEY_SPACE: case 58: case 112: return true;
        default: return false;
    }
}

// A null screen selects g_Screen, so callers without a screen of their own act on the live state.
Game_Screen& ScreenOr(Game_Screen* screen) { return screen ? *screen : g_Screen; }
const Game_Screen& ScreenOr(const Game_Screen* screen) { return screen ? *screen : g_Screen; }

}  // namespace

uint32_t Input_PadCodeToMask(int code) {
    // Codes 301..315 are one bit each: 303 gives 0x10 << 2 = 0x40, and 315 gives 0x10 << 14 =
    // 0x40000.
    if (code >= PADCODE_MIN && code <= PADCODE_BUTTONS_LAST) return kPadFirstMask << (code - PADCODE_MIN);
    switch (code) {
        case 316: return 0x80000;
        case 317: return 0x100000;
        // 318 and 319 reuse the masks of 307 and 310, so once stored they read back as those
        // codes, not as themselves.
        case 318: return Input_PadCodeToMask(307);
        case 319: return Input_PadCodeToMask(310);
        case 320: return 0x400000;
        default: return 0;
    }
}

int Input_PadMaskToCode(uint32_t mask) {
    // A linear search over the single-bit codes only. A mask with several bits, the mask of 316,
    // 317 or 320, or zero matches none and gives 0.
    for (int code = PADCODE_MIN; code <= PADCODE_BUTTONS_LAST; ++code)
        if (mask == Input_PadCodeToMask(code)) return code;
    return 0;
}

void Input_SetKeyConfig(int code, int slot, bool keyboard, Game_Screen* screen) {
    if (slot < 0 || slot > 2) return;
    int value = code;
    if (keyboard) {
        if (code < KEYCODE_MIN || code > KEYCODE_MAX) {
            if (g_TestPlay)
                Err_Report(true, Msg_Translate("ERROR:キー設定(キーボード)で範囲外(100～355外)の値を与えました"), "",
                           "");
            return;
        }
    } else {
        if (code < PADCODE_MIN || code > PADCODE_MAX) {
            // The message names 301..308 although every code to 320 is taken.
            if (g_TestPlay)
                Err_Report(true, Msg_Translate("ERROR:キー設定(パッド)で範囲外(301～308外)の値を与えました"), "", "");
            return;
        }
        // Pad slots hold the mask, not the code, which is why reading a slot back goes through
        // Input_PadMaskToCode.
        value = static_cast<int>(Input_PadCodeToMask(code));
    }
    Game_Screen& s = ScreenOr(screen);
    auto& slots = keyboard ? s.keyConfigKeyboard : s.keyConfigPad;
    const int old = slots[slot];
    // Setting a slot to the value it already has changes nothing and skips the exchange below.
    if (old == value) return;
    // A key can serve one slot only: the slot that had it takes the old one.
    for (int other = 0; other < 3; ++other)
        if (other != slot && slots[other] == value) slots[other] = old;
    // Example: slots 144, 145, 146 and code 145 for slot 0. Slot 1 takes the old 144 and slot 0
    // takes 145, giving 145, 144, 146.
    slots[slot] = value;
}

int Input_GetKeyConfig(int slot, bool keyboard, const Game_Screen* screen) {
    if (slot < 0 || slot > 2) return 0;
    const Game_Screen& s = ScreenOr(screen);
    if (keyboard) return s.keyConfigKeyboard[slot];
    // A pad slot holding the mask of 316, 317 or 320 reads back as 0.
    return Input_PadMaskToCode(static_cast<uint32_t>(s.keyConfigPad[slot]));
}

const char* Input_GetKeyConfigName(int slot, bool keyboard) {
    // An invalid slot gives the unknown-key name for the keyboard and an empty string for the pad.
    if (slot < 0 || slot > 2) return keyboard ? Input_GetKeyName(-1) : "";
    if (keyboard) {
        // The code may come from a save: only a keyboard code names a key.
        const int code = g_Screen.keyConfigKeyboard[slot];
        return Input_GetKeyName(code >= KEYCODE_MIN && code <= KEYCODE_MAX ? code - KEYCODE_BASE : -1);
    }
    return Input_GetPadButtonName(static_cast<uint32_t>(g_Screen.keyConfigPad[slot]));
}

const char* Input_GetKeyName(int index) {
    // The plain table is searched before the translated one, so an index found in the plain table
    // never reaches the translated one.
    for (const PlainName& n : kPlainNames)
        if (n.index == index) return n.name;
    for (const TranslatedName& n : kTranslatedNames)
        if (n.index == index) return Msg_Translate(n.key);
    return "???";
}

const char* Input_GetPadButtonName(uint32_t mask) {
    const int code = Input_PadMaskToCode(mask);
    // Code 0 means the mask is not one of the 15 single-bit masks, so the table index code - 301
    // stays within 0..14.
    return code ? Msg_Translate(kPadNames[code - PADCODE_MIN]) : "";
}

int Input_GetKeyboardCode(bool track, bool fresh, int* lastKey, int wanted) {
    int unused = 0;
    // Without a pointer, the remembered index goes to a local, so nothing is passed over between
    // calls.
    int& last = lastKey ? *lastKey : unused;
    const Game_Input& in = g_Input;
    // When tracking, the remembered index is cleared first, so the scan filters only by prevKeys.
    // With fresh alone, the caller's stored index is also passed over.
    if (track) last = 0;
    if (wanted >= KEYCODE_MIN && wanted <= KEYCODE_MAX)
        return in.keys[wanted - KEYCODE_BASE] ? wanted : 0;
    for (int i = 2; i <= 146; ++i) {
        if (Scan_Skips(i) || !in.keys[i]) continue;
        // With neither flag set, a key counts for as long as it is held, not only on its first
        // poll.
        if (!track && !fresh) return KEYCODE_BASE + i;
        if (i == last || in.prevKeys[i]) continue;  // only fresh presses count
        last = track ? i : 0;
        return KEYCODE_BASE + i;
    }
    // Finding nothing clears the remembered index.
    last = 0;
    return 0;
}

int Input_GetPadCode(bool track, bool fresh, int* lastCode, int wanted) {
    int unused = 0;
    int& last = lastCode ? *lastCode : unused;
    const uint32_t pad = g_Input.padButtons;
    // With neither flag set, nothing is remembered, so a held button is reported on every call.
    if (!track && !fresh) last = 0;
    if (wanted >= PADCODE_MIN && wanted <= PADCODE_BUTTONS_LAST) {
        if (!(pad & Input_PadCodeToMask(wanted))) {
            last = 0;
            return 0;
        }
        // A held wanted button that is already recorded reports nothing. Releasing it clears the
        // record above, so it reports again when pressed next.
        if (wanted == last) return 0;
        // Without track the record is cleared, so the next call with this button still held
        // reports it again.
        last = track ? wanted : 0;
        return wanted;
    }
    // 300 and the codes 316..320 always give 0 and clear the record.
    if (wanted == 300 || (wanted > PADCODE_BUTTONS_LAST && wanted <= PADCODE_MAX)) {
        last = 0;
        return 0;
    }
    for (int code = PADCODE_MIN; code <= PADCODE_BUTTONS_LAST; ++code) {
        if (!(pad & Input_PadCodeToMask(code))) continue;
        // The scan stops at the first held button. If that button is the remembered one, a later
        // held button is not reported on this call: last 302 with 302 and 305 both held gives 0.
        if (code == last) return 0;  // the held button was already reported
        last = track ? code : 0;
        return code;
    }
    last = 0;
    return 0;
}
