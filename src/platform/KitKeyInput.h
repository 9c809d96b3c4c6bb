#pragma once
#include <cstdint>
#include <string>

// Keyboard text-entry boxes. A handle collects typed text (with the input
// method's composition) while it is active; Enter confirms, Escape cancels
// when cancelling is allowed. Handles are positive and never reused; 0 and
// unknown handles fail with -1.

// maxLength in bytes of UTF-8 (clamped to 1..65536); cancelAllowed 0|1; the
// remaining flags are accepted and ignored (single-line, no numbers-only mode).
int KitKeyInput_Create(int maxLength, int cancelAllowed, int halfWidthOnly, int numbersOnly, int reserved1,
                       int reserved2);
int KitKeyInput_Delete(int handle);
int KitKeyInput_DeleteAll();
// Makes the entry the one that receives keys (0 deactivates all).
int KitKeyInput_Activate(int handle);
int KitKeyInput_SetText(int handle, const char* utf8);
// Reads the typed text; false for an unknown handle.
bool KitKeyInput_GetText(int handle, std::string& out);
int KitKeyInput_SetUseIme(int on);
// 0 still open, 1 confirmed, 2 cancelled, -1 unknown handle.
int KitKeyInput_Check(int handle);

// Draws the entry's text, cursor and composition at (x, y). The text drawing
// itself is lent by the font layer (KitKeyInput_SetDrawer); without one, nothing
// is drawn.
int KitKeyInput_Draw(int x, int y, int handle, int withComposition);
// 17 colour slots; a value with all bits set keeps the slot's colour.
int KitKeyInput_SetColors(const uint64_t colours[17]);

struct KitKeyInputView {
    int x = 0, y = 0;
    std::string text;         // typed text
    int cursor = 0;           // byte offset of the cursor in text
    std::string composition;  // the input method's text being composed
    int compositionCursor = 0;
    uint64_t colours[17] = {};
};
using KitKeyInputDrawer = void (*)(const KitKeyInputView& view);
void KitKeyInput_SetDrawer(KitKeyInputDrawer drawer);

// Fed by the backends: text typed, composition shown, keys pressed (DirectInput index).
void Plat_KeyInputText(const std::string& utf8);
void Plat_KeyInputComposition(const std::string& utf8, int cursor);
void Plat_KeyInputKey(int dik);
// Whether an entry is active (the backends start the system's text input then).
bool Plat_KeyInputActive();
