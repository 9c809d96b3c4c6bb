#pragma once
#include <cstdint>
#include <string>

// The player's system commands from the function keys, checked after every
// turn of the frame loop: F2 copies the shown text, F4 steps the window size,
// F5 cycles frame skipping, F8 switches the title-bar information, F9 the
// mouse lock, F11 full screen (in test play Shift+F11; F11 alone reloads the
// game data), F12 returns to the title, Print Screen / Scroll Lock / Pause
// take a screenshot. Also the reload of every image after the graphics device
// was lost or the display mode changed.

extern int g_TitleReturnKind;  // 1 after a soft reset (F12)
extern int g_WinKeyRecovery;   // 1 after a Windows key press, until full screen is restored
extern int g_WindowMaximized;  // 1 while the main window is maximised (kept by Shell_WindowHook)

// Every new press of the function keys in g_Input, in their fixed order.
void Shell_HandleSystemKeys();
// The same keys under a report's box. The report may come from inside a
// running command, so a test-play reload asked there waits for the next
// frame's system keys: it makes the map's events anew, and the command must
// not return into an event that is gone.
void Shell_HandleSystemKeysUnderABox();

// The kit's window hook: keeps g_WindowMaximized from the maximise and
// restore commands. Always 0.
int Shell_WindowHook(int window, int message, intptr_t wparam, intptr_t lparam);

class Game_Scene;
// The scene whose window images the reloads below refresh (null: none).
void Shell_SetReloadScene(Game_Scene* scene);
// Title processing: that scene's window images and mask screen made again
// (Game_Scene::Setup), after every image was let go.
void Shell_SetupReloadScene();
// After a lost graphics device came back: images are re-created into their
// handles. Registered with KitScreen_SetRestoreCallback at start-up.
void Shell_RestoreGraphics();
// After a display-mode change: images are loaded from their files again.
void Shell_ReloadGraphics();

// The mouse lock (Game_System::ClipMouse): -1 applies the current lock again,
// other values, clamped to 0..1, set it first. The mouse is confined to the
// game's area of the window only with the lock on, the lock allowed and the
// game in window mode.
void Shell_ClipMouse(int mode);

// F2: the last decided choice's text, as plain text, to the clipboard.
void Shell_CopyTextToClipboard();

// The screenshot's file name for a local time: ScreenShot_YYYY_MMDD_hh_mm_ss.png.
std::string Shell_ScreenShotName(int year, int month, int day, int hour, int minute, int second);
// Whether a name has that form (any year of digits).
bool Shell_IsScreenShotName(const std::string& name);
// Captures the back buffer into the write folder, shows the notice and waits
// for it to be dismissed. The file's path, or empty when it could not be written.
std::string Shell_TakeScreenShot();

// Between two commands of a long frame (the interpreter's lookBetweenCommands):
// the window's events are looked at every 100 ms or so; true, with the scene
// set to end, once the game was asked to end (window closed, Alt+F4, Ctrl+C,
// SIGTERM).
bool Shell_LookBetweenCommands();
