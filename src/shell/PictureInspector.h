#pragma once
#include <array>
#include <cstdint>
#include <string>

class Game_Picture;

// The picture inspector of test play (F7): a modal, paged list of every live
// picture with its position, size, source, opacity, angle, zoom, remaining
// move frames and the scripts that last showed and moved it, each beside a
// miniature of the screen that marks where it stands. With Shift or the
// middle button held as it opens, only the pictures under the mouse.
void Debug_DrawPictureInspector();

// Whether the game-pixel point (x, y) lies over the picture as last drawn.
bool Debug_PictureUnderPoint(const Game_Picture& p, int x, int y);

// The three text rows of a picture's block.
std::array<std::string, 3> Debug_InspectorRows(const Game_Picture& p);

// A script position (map, map event, common event, line) as the inspector
// writes it: " Map1 Ev3 コモン5 / 12行 " with only the parts that are set;
// `moving` names the event " MapEv" in place of " Ev".
std::string Debug_ScriptOriginText(const int32_t origin[4], bool moving);

// The first bytes of a UTF-8 text, at most `limit`, ending where a character
// ends and outside escape runs.
std::string Debug_CutUtf8(const std::string& text, size_t limit);
