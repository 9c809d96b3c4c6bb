#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Scripted input for headless running. One event a line, keyed by the number
// of frames presented before it takes effect ("@" optional, "#" starts a comment):
//   @0   key Z down            key by name or DirectInput index, down|up
//   @30  mouse 320 240         position in drawing-surface pixels
//   @31  button left down      left|right|middle, down|up
//   @32  wheel -1              notches, up positive
//   @33  touch 1 down 320 240  finger id (any int), down|move|up, drawing-surface
//   @34  touch 1 move 330 240  pixels; up takes no position
//   @35  touch 1 up
//   @40  text "あいう"          typed text (\" and \\ escapes)
//   @41  pad a down            a b x y lb rb back start ls rs guide, or 0..31
//   @42  pad axis lx -32768    lx ly rx ry (-32768..32767), lt rt (0..255)
//   @43  pad hat 9000          1/100 degree, -1 centred
//   @44  pad connect 0         plug the pad in (1) or out (0); a script pad starts plugged in
//   @50  active 0              window focus lost (0) or back (1)
//   @60  dump title.png        the last frame as PNG (into VORN_DUMP, else beside the script)
//   @70  lose-device           the graphics device is lost and restored
//   @80  debugwin save         the debug window's save button (close: its close box)
//   @81  debugwin dump dw.png  the debug window's picture, as dump does
//   @900 quit                  the application is asked to end
enum class ScriptOp { Key, Mouse, Button, Wheel, Touch, Text, PadButton, PadAxis, PadHat, PadConnect, Active, Dump, LoseDevice, DebugWin, Quit };

struct ScriptEvent {
    int64_t frame = 0;
    ScriptOp op = ScriptOp::Quit;
    int a = 0, b = 0;  // key/button/axis index and state or value; mouse x, y; finger and 1 down, 2 move, 0 up
    int x = 0, y = 0;  // touch position
    std::string text;  // typed text, dump name, axis name
    int line = 0;
};

// Parses a whole script; events come out ordered by frame (file order within a
// frame). On a bad line returns false with "line N: reason".
bool Script_Parse(const std::string& source, std::vector<ScriptEvent>& out, std::string& error);
bool Script_Load(const std::string& path, std::vector<ScriptEvent>& out, std::string& error);
