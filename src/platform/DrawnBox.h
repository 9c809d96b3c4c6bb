#pragma once
#include <string>

#include "platform/Surface.h"

// A message box that the player draws itself, for desktops where the system
// cannot show one (an X server without core fonts and no zenity): the box is
// painted over the game's last picture with the player's own fonts, and the
// player answers it with the keyboard or the mouse.

// The picture of the box: `backdrop` darkened, a framed panel in its middle
// with the caption, the text (split at its line breaks and wrapped to the
// panel) and a line naming the keys that answer it. `buttons` as for
// Plat_MessageBox.
Surface DrawnBox_Render(const Surface& backdrop, const std::string& caption, const std::string& text, int buttons);

// The same, written with `font` (null: no text), which keeps its glyphs
// within its bound between strings (tests: a run of reports on one handle).
struct FontObject;
Surface DrawnBox_RenderWith(FontObject* font, const Surface& backdrop, const std::string& caption,
                            const std::string& text, int buttons);

// The panel's rectangle on a backdrop of the given size (for tests and for
// mouse clicks).
struct DrawnBoxRect {
    int x = 0, y = 0, w = 0, h = 0;
};
DrawnBoxRect DrawnBox_Panel(int width, int height);

// What a key press answers, by SDL key code: 1 OK, 2 Cancel, 0 not an answer.
// Confirm keys (Enter, Space, Z) answer OK; Escape and X answer Cancel on an
// OK/Cancel box and OK on a box with only OK.
int DrawnBox_AnswerForKey(int sdlKey, int buttons);
