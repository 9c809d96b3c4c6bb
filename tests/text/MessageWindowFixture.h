#pragma once
#include <string>

#include "TextFontFixture.h"
#include "interpreter/GameInterpreter.h"
#include "platform/Surface.h"

// Fonts and text services as for the text engine, a fresh system state and
// input record, and a data root in a temporary folder holding the window
// images as PNGs that system database type 10 names:
//   "cursor.png"  key-wait cursor, 16 x 12 per frame, frame 0 red, frame 1 green
//   "skin.png"    choice skin, 3 x 3 cells of 8 x 8, blue with a dark centre
//   "select.png"  choice cursor, 3 x 3 cells of 4 x 4 per frame, yellow
// Sound-effect rows 0..3 of type 3 name files (row 3 names none).
class WindowTest : public TextFontTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // One update of the input record: clears every new press, then sets the
    // given ones (in the order confirm, cancel, left, right).
    static void Press(bool confirm = false, bool cancel = false, bool left = false, bool right = false);
    static void PressVertical(int direction);
    static void ClickMouse(int x, int y, bool left, bool right = false);
    // Hands a message to the windows as the show-message command does, with
    // `waiter` waiting for it.
    void PendMessage(const std::string& source, Game_Interpreter& waiter);
    // Choice texts (each line one choice) with a count, cancel number and exit
    // bits; `waiter` gets the result in branch slot `slot`.
    void PendChoices(const std::string& lines, int count, int cancel, int exits, Game_Interpreter& waiter,
                     int slot = 0);
    // The back buffer cleared to opaque black at the geometry's size.
    void ClearScreen();
    // The bounding box of the pixels matching a colour (0xRRGGBB), or all -1.
    static void FindColour(const Surface& s, uint32_t rgb, int* x1, int* y1, int* x2, int* y2);
    // Writes the back buffer to windows/<name>.png in the test's folder and returns the path.
    std::string Dump(const std::string& name);

    std::string root_;
};
