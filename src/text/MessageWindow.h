#pragma once
#include <cstdint>

#include "text/TextEngine.h"

// The message window: takes the text a show-message command left pending in
// g_System, reveals it at the screen's message speed (holding at timed and key
// waits), shows the animated key-wait cursor once it waits for a key, and
// closes on a key, on the auto-close run, on a script's close request or
// together with the choice window that came with it, releasing the waiting
// interpreter. The scene owns one; Update runs once per frame, Draw once per
// drawn frame after the pictures numbered 0 to 99,999.
class Game_MessageWindow {
public:
    Game_MessageWindow() = default;
    ~Game_MessageWindow();
    Game_MessageWindow(const Game_MessageWindow&) = delete;
    Game_MessageWindow& operator=(const Game_MessageWindow&) = delete;

    Game_TextEngine text;
    uint8_t open = 0;
    // The text is fully shown or held at a key wait: only then the cursor shows.
    uint8_t waitingForInput = 0;
    int cursorImage = -1;
    // 1 from the opening until the frame after it closed with nothing pending.
    int placed = 0;
    int openDelay = 0;
    int cursorCounter = 0;  // 0 .. 5 x cursorFrames - 1
    int cursorFrames = 1;
    int cursorWidth = 0, cursorHeight = 0;  // the whole strip; frames stack vertically
    uint8_t cursorLoaded = 0;

    // (Re)loads the key-wait cursor of system database type 10, data 0, and
    // puts the window back to closed (without releasing a waiter).
    void LoadCursorImage();
    void Update();
    void Draw();
    // Closes the window and releases the interpreter waiting for it.
    void Close();

private:
    void Place();
};

// One update's reveal step of a window's text: the progress advances by
// F x speed / 30 unless a timed or key wait holds it, a timed wait counts down
// by F, and a confirm press ends a key wait when the text allows it.
void Window_AdvanceReveal(Game_TextEngine& text);
// The whole text is shown: the walk's reveal covers every byte.
bool Window_TextFullyShown(const Game_TextEngine& text);
