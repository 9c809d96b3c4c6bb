#pragma once
#include <string>

#include "platform/Surface.h"

// The debug window: a small window of its own beside the game's, with a
// read-only text box, a label and a save button. It belongs to the message
// pump of the kit: what is done on it (the close box, the button) comes back
// through the action handler while the pump runs. Headless running keeps the
// window in memory and writes what it shows into the transcript.

// Its client size in desktop pixels.
constexpr int PLATDEBUG_WIDTH = 200;
constexpr int PLATDEBUG_HEIGHT = 480;

// Actions on the window.
constexpr int PLATDEBUG_CLOSE = 1;  // the close box
constexpr int PLATDEBUG_SAVE = 2;   // the save button

struct PlatDebugLabels {
    std::string caption;  // the window's title
    std::string label;    // the line left of the button
    std::string button;   // the save button's text
};

// Opens the window with its top-left corner at (x, y) on the desktop, or
// moves it there when it is open already. False when no window can be made
// (before the kit starts, or the display refuses it).
bool PlatDebug_Open(int x, int y, const PlatDebugLabels& labels);
// Closes the window; nothing when it is closed.
void PlatDebug_Close();
bool PlatDebug_IsOpen();

// The text the box shows (UTF-8, lines ending in LF or CR LF). The box shows
// its last line; the horizontal scroll position stays where it was.
void PlatDebug_SetText(const std::string& utf8);
const std::string& PlatDebug_Text();
// The box's horizontal scroll position in pixels, and the first line it shows.
int PlatDebug_ScrollX();
int PlatDebug_TopLine();
// Scrolls the box by whole lines (positive: down) and pixels (positive: right),
// as far as there is text: the last line at the bottom, the widest line's end
// at the right edge. Long lines are not broken; the box scrolls sideways.
void PlatDebug_Scroll(int lines, int pixels);
// The left mouse button on the client area at (x, y): on the box's scroll
// bars an arrow scrolls a step, the track beside the thumb a page, and the
// thumb is taken for dragging (MouseMove moves it, MouseUp lets it go).
// False when the press is not on a bar.
bool PlatDebug_MouseDown(int x, int y);
void PlatDebug_MouseMove(int x, int y);
void PlatDebug_MouseUp();

// Called from the pump for every action taken on the window (a save or a
// close); one at a time, never from inside itself.
using PlatDebugActionHandler = void (*)(int action);
void PlatDebug_SetActionHandler(PlatDebugActionHandler handler);
// Queues an action as a click would (backends and tests), and hands the
// queued ones to the handler (the pump).
void PlatDebug_PushAction(int action);
void PlatDebug_DispatchActions();
// Gives the keyboard back to the game window (after an action on the debug
// window took it).
void PlatDebug_FocusGameWindow();

// The window's picture as it would show now: the text box with its last
// lines, the label and the button.
Surface PlatDebug_Render();
// Where a click at (x, y) of the client area lands: PLATDEBUG_SAVE on the
// button, else 0.
int PlatDebug_HitTest(int x, int y);
