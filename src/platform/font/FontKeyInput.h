#pragma once

#include "platform/KitKeyInput.h"

// Draws a keyboard text entry in the kit's default font: the typed text, the
// input method's composition at the cursor (on its own background, underlined)
// and the cursor bar. Colour slots, counted from 0: 0 text, 1 cursor, 2
// composition background, 3 cursor while composing, 4 composition underline,
// 7 text edge, 8 composition edge; only the low 24 bits count.
void FontKeyInput_Draw(const KitKeyInputView& view);

// Lends FontKeyInput_Draw to the key-input layer (once; called whenever the
// default font is set, which every entry's set-up does first).
void FontKeyInput_Install();
