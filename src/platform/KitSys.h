#pragma once
#include <cstdint>

// The kit's system, window and screen-mode operations. Settings made before
// KitSys_Init are kept and applied when the window opens; later calls act at once.
// Integer results: 0 success, -1 failure, unless said otherwise.

// Starts the kit and opens the window (or the headless display). -1 when no
// display can be opened or a VORN_ switch is malformed (Plat_InitError says why).
int KitSys_Init();
// Why the last KitSys_Init failed (empty after a success). KitSys_Init prints
// nothing itself: the caller reports the reason once.
const char* Plat_InitError();
// Ends the kit: closes the window and releases the backend. Safe to call twice.
int KitSys_End();
// Pumps the window's messages. 0, or -1 once the application is ending (the window
// was closed, the headless frame limit was reached, or a scripted quit arrived).
int KitSys_ProcessMessage();
// Inside a long frame (a loop of slow commands with no wait), between two
// commands: once 100 ms of real time have passed since the last pump or look,
// the window's events are looked at (and kept for the next pump, so the frame
// sees the input it would have seen). Nonzero when the application is ending:
// the window was closed, Alt+F4 or Ctrl+C pressed, or the process asked to end
// (SIGTERM, SIGINT). Cheap when no look is due: a coarse clock is read.
int KitSys_LookBetweenCommands();
// The debug dialog that shares the pump (0 none). Keys typed while it has the
// focus go to it, not to the game.
int KitSys_SetDialogWindow(int dialog);

// 1 window mode, 0 full screen (the desktop's size, letterboxed). Callers reload
// their images afterwards.
int ChangeWindowMode(int windowed);

int KitWindow_SetTitle(const char* utf8);
int KitWindow_SetIcon(int resourceId);
// Client size = scale x surface size; -1 for y means the same as x.
int KitWindow_SetScale(double x, double y);
// The current scale (user resizing changes it). x and y may be null.
double KitWindow_GetScale(double* x = nullptr, double* y = nullptr);
// 7 normal framed window, 2 borderless.
int KitWindow_SetStyleMode(int mode);
int KitWindow_SetResizable(int resizable, int keepRatio);
int KitWindow_SetPosition(int x, int y);
// 0: the pump holds the game while the window has no focus.
int KitWindow_SetRunWhenInactive(int run);
int KitWindow_SetMouseVisible(int visible);
// The main window's handle: 1 while it is open, 0 otherwise.
int KitWindow_GetHandle();

// A callback for window messages; the kit passes system commands (maximise and
// restore) and size changes. Its result is ignored unless KitWindow_SetHookResultUsed(1).
constexpr int KIT_WM_SIZE = 0x0005;
constexpr int KIT_WM_SYSCOMMAND = 0x0112;
constexpr intptr_t KIT_SC_MAXIMIZE = 0xF030;
constexpr intptr_t KIT_SC_RESTORE = 0xF120;
using KitWindowHook = int (*)(int window, int message, intptr_t wparam, intptr_t lparam);
int KitWindow_SetHookProc(KitWindowHook hook);
int KitWindow_SetHookResultUsed(int used);

int KitWindow_IsActive();
int KitWindow_IsQuitting();

// Screen mode: surface size, 16 or 32 colour bits, refresh rate (only 60 is met).
int KitScreen_SetMode(int width, int height, int colourBits, int refreshRate);
// Presents the back buffer (Plat_BackBuffer); its content stays for the next frame.
int KitScreen_Flip();
// Frames presented since the kit started.
int64_t KitScreen_FlipCount();
// 0 nearest, 1 smooth scaling when the surface is enlarged.
int KitScreen_SetFullScreenScaling(int mode, int param);
// Monitor for the window: index from 0, -1 the one under the mouse cursor.
int KitScreen_SetDisplayIndex(int index);
int KitScreen_GetDisplayCount();
int KitScreen_IsHardwareDrawing();
// Called after a lost graphics device came back, so images can be re-created.
int KitScreen_SetRestoreCallback(void (*callback)());

// Start-up switches the program sets; kept, and answered where asked.
int KitScreen_SetUseHardware(int on);
int KitScreen_SetUseDirect3D11(int on);
int KitScreen_SetGraphicsBackend(int backend);
int KitGraph_SetCreateOptionA(int on);
int KitGraph_SetCreateOptionB(int on);
int KitGraph_SetLoadOption(int on);
int KitInput_SetUseDirectInputMouse(int on);
// 65001: all narrow text is UTF-8 (the only format served).
int KitChar_SetCharCodeFormat(int codePage);
