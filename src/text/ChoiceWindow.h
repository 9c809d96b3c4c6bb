#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "text/TextEngine.h"

// A rectangle in game pixels: left, top, right, bottom.
struct ChoiceRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The choice window: one choice per line of its text, drawn over a nine-part
// window skin with a blinking nine-part cursor. It moves the cursor with the
// keys or the mouse, skips choices whose line is empty, plays the cursor,
// decide and cancel sounds and hands the chosen number + 2 to the waiting
// interpreter's branch result. Following a message, it opens when the message
// is fully shown and closes the message with it. The scene owns one; Update
// runs before the message window's, Draw after it.
class Game_ChoiceWindow {
public:
    Game_ChoiceWindow();
    ~Game_ChoiceWindow();
    Game_ChoiceWindow(const Game_ChoiceWindow&) = delete;
    Game_ChoiceWindow& operator=(const Game_ChoiceWindow&) = delete;

    Game_TextEngine text;
    // 1: the skin fades in and the cursor waits for it; 0: no skin is shown.
    int fadeIn = 0;
    uint8_t open = 0;
    // The whole image, then its 3 x 3 cells row by row.
    std::vector<int> skinCells;
    // The whole image, then 3 columns x 3 x cursorFrames rows of cells.
    std::vector<int> cursorCells;
    int skinCellWidth = 0, cursorCellWidth = 0;
    int skinCellHeight = 0, cursorCellHeight = 0;
    int cursorFrames = 1;
    int cursorCounter = 0;
    int cursorImage = -1;
    int alpha = 0;  // skin opacity
    int blinkPhase = 0, blinkAlpha = 0;
    int cursor = 0;
    int shown = 0;
    int windowX = 0, windowY = 0;  // top-left of the choice area, game pixels
    int contentWidth = 0, contentHeight = 0;
    int openDelay = 0;
    uint8_t skinLoaded = 0, cursorLoaded = 0;

    // (Re)loads skin and cursor from system database type 10, data 1 and 2.
    void LoadSkin();
    void ReleaseImages();
    // Takes and measures the pending choice text.
    void Open();
    void Update();
    void Draw();
    // Ends the choice and releases the waiting interpreter.
    void Close();

    // The skin around the choices and the cursor on choice c (which must have
    // a line), by game-data version and tile size.
    ChoiceRect SkinRect() const;
    ChoiceRect CursorRect(int c) const;
    // Whether choice c has a line that can be chosen.
    bool Selectable(int c) const;

private:
    // Moves the cursor one step (-1 up, +1 down) and on to the next choice
    // that can be chosen, wrapping.
    void Step(int direction);
    void DrawNinePart(const ChoiceRect& r, const std::vector<int>& cells, size_t first, int cellW, int cellH) const;
};
