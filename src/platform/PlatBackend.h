#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/KitSys.h"
#include "platform/PlatOs.h"
#include "platform/Surface.h"

// Internal to src/platform: the state the Kit functions keep, and the interface
// that the SDL and headless backends implement behind them.

// Raw pad state as a backend sees it; the Kit records are computed from it.
struct PlatPadRaw {
    bool connected = false;
    int16_t lx = 0, ly = 0, rx = 0, ry = 0;  // y down positive
    uint8_t lt = 0, rt = 0;
    uint32_t buttons = 0;  // bit i: button i (A, B, X, Y, LB, RB, Back, Start, LS, RS, Guide)
    int hat = -1;          // 1/100 degree clockwise from up, -1 centred
};

// The hat angle (1/100 degree clockwise from up, -1 centred) of four direction
// buttons; opposite directions cancel.
int Plat_HatAngle(bool up, bool down, bool left, bool right);

// Pad buttons in the order of the direct record's button list.
enum PlatPadButton { PAD_A, PAD_B, PAD_X, PAD_Y, PAD_LB, PAD_RB, PAD_BACK, PAD_START, PAD_LS, PAD_RS, PAD_GUIDE };

struct PlatWindowState {
    std::string title = "Game";
    int modeWidth = 640, modeHeight = 480, modeBits = 32;
    bool windowed = true;
    int styleMode = 7;
    bool resizable = false;
    double scaleX = 1.0, scaleY = 1.0;
    bool smoothScaling = true;
    int displayIndex = -1;
    bool runWhenInactive = true;
    bool mouseVisible = true;
    bool hasPosition = false;
    int posX = 0, posY = 0;
    bool maximized = false;
    bool confineMouse = false;
    int confineW = 0, confineH = 0;  // the confinement's size; 0 the whole client area
    int dialog = 0;
    int iconResource = 0;
};

// One finger on the touch screen, in drawing-surface pixels like the mouse.
struct PlatTouchPoint {
    int64_t finger = 0;  // the backend's id of the finger
    int x = 0, y = 0;
};

// Puts a finger down (or moves it when it is down already), moves it, or lifts
// it; the points keep the order in which their fingers went down.
void Plat_TouchDown(int64_t finger, int x, int y);
void Plat_TouchMove(int64_t finger, int x, int y);
void Plat_TouchUp(int64_t finger);

// Alt+F4 closes the window that has the keyboard, as the desktop's own key
// does, also where no window manager is there to catch it. True when `dik`
// going down (`down`) with an Alt key held (`altHeld`, or either Alt in the
// key table) is that chord: the caller closes the window and does not pass
// F4 on to the game, whose F4 steps the window size.
bool Plat_IsCloseChord(int dik, bool down, bool altHeld);

// A key (DirectInput index 1..255) going down or up, as a backend sees it; a
// key that goes down from up is kept as pressed until a read of the table
// (KitInput_GetKeyState) tells of it, however soon it is let go.
void Plat_KeyChange(int dik, bool down);
// Every key let go at once, presses not yet read too (the keyboard went to
// another window).
void Plat_LetGoOfKeys();

struct PlatInputState {
    uint8_t keys[256] = {};  // held now (Plat_KeyChange)
    // Went down since the keyboard table last told of a press of it: a
    // press let go before a slow frame reads the table is still seen.
    uint8_t pressedUnread[256] = {};
    uint8_t lastRead[256] = {};  // what the last read of the table said
    int mouseX = 0, mouseY = 0;
    int mouseButtons = 0;
    int wheel = 0;  // accumulated since the last read
    std::vector<PlatTouchPoint> touches;  // fingers down, oldest first
    PlatPadRaw pad;
    double deadZone = 0.35;
    bool active = true;
};

struct PlatState {
    PlatWindowState window;
    PlatInputState input;
    bool started = false;
    bool quitting = false;
    int64_t frameCount = 0;  // presented frames
    bool hookResultUsed = false;
    KitWindowHook hook = nullptr;
    void (*restoreCallback)() = nullptr;
    bool useHardware = true;
    std::string clipboard;  // headless clipboard
};

PlatState& Plat_State();

class PlatBackend {
public:
    virtual ~PlatBackend() = default;
    virtual bool Init(std::string& error) = 0;
    virtual void End() = 0;
    // Processes pending events into Plat_State(); sets quitting when the app ends.
    virtual void Pump() = 0;
    // Takes the events waiting now and keeps them for the next Pump, which
    // handles them first; true when one of them ends the application.
    virtual bool LookForQuit() { return false; }
    virtual void Present(const Surface& frame) = 0;

    // Window changes already stored in Plat_State().window.
    virtual void ApplyTitle() {}
    virtual void ApplyIcon() {}
    virtual void ApplyMode() {}   // size, scale, window/full screen, style, resizable
    virtual void ApplyPosition() {}
    virtual void ApplyMouseVisible() {}
    virtual void ApplyConfine() {}
    virtual void ApplyMaximized() {}
    virtual bool GetWindowRect(PlatRect& out) = 0;
    virtual void WarpMouse(int x, int y) = 0;  // surface pixels
    virtual void SetTextInput(bool on) = 0;

    virtual int MessageBox(const std::string& caption, const std::string& text, int buttons) = 0;
    virtual bool SetClipboard(const std::string& text) = 0;
    virtual std::string GetClipboard() = 0;
    virtual std::vector<PlatMonitor> Monitors() = 0;
    virtual int MonitorUnderCursor() = 0;
    // The client size of a maximised window on the window's monitor.
    virtual bool FullScreenClientSize(int& w, int& h) { return false; }
    virtual bool IsPrintScreenDown() { return Plat_State().input.keys[183] != 0; }
    virtual int PadCount() { return Plat_State().input.pad.connected ? 1 : 0; }

    // Shell open and relaunch: the real backend runs them; headless records them.
    virtual bool ShellOpen(const std::string& path) = 0;
    virtual void RecordRelaunch(const std::vector<std::string>& argv) {}

    // The debug window (PlatDebugWindow.h): opened or moved to (x, y), closed,
    // and its text or scroll position changed.
    virtual bool OpenDebugWindow(int x, int y, int w, int h, const std::string& caption) { return false; }
    virtual void CloseDebugWindow() {}
    virtual void DebugWindowChanged() {}
    // The keyboard focus back on the game window.
    virtual void FocusGameWindow() {}
};

// The backend in use (created by KitSys_Init; null before and after).
PlatBackend* Plat_Backend();
std::unique_ptr<PlatBackend> Plat_MakeSdlBackend();
// A drawn message box (DrawnBox.h) in a window of its own, for a start-up
// failure before the game window exists. -1 when no window can be opened.
int Plat_SdlStandaloneBox(const std::string& caption, const std::string& text, int buttons);
// Whether the desktop backend found a display named that did not answer (or
// none at all): then no box can be shown anywhere and stderr is all there is.
bool Plat_SdlDisplayFailed();
// Whether the X display named runs no window manager: a window of the system's
// box would then never get the keyboard, so the player draws its own.
bool Plat_SdlNoWindowManager();
// Whether the X display named answers a new connection now.
bool Plat_SdlDisplayAnswers();
// The display went away while a box waited before the game window existed:
// said once on stderr; later boxes show nothing and the window never opens.
void Plat_SdlDisplayLostUnderBox();
std::unique_ptr<PlatBackend> Plat_MakeHeadlessBackend();

// Sends a window message to the hook (when one is set).
void Plat_CallHook(int message, intptr_t wparam, intptr_t lparam);
