#pragma once
#include <string>

#include "picture/GameScreen.h"

// What the text engine needs of the subsystems around it: the error reporter
// and screen geometry, the interpreter's location text, the picture text
// query and the graphic loaders. An empty entry gives the result noted beside
// it: the shell's own service where the shell has one, else a neutral value,
// so the text engine works on its own in tests and before those subsystems
// exist. Tests install their own.
struct Text_Services {
    // An error report of three translated lines. Empty: Err_Report.
    void (*report)(const std::string& line1, const std::string& line2, const std::string& line3) = nullptr;
    // The running script's position for reports. Empty: "".
    std::string (*describeLocation)() = nullptr;
    // 1 in the editor's test play. Empty: g_TestPlay.
    int (*testPlay)() = nullptr;
    // The text of picture n (a string picture's source). Empty: "".
    std::string (*pictureText)(int number) = nullptr;
    // Tile size, pixel scale, screen size in window pixels, frames per update
    // and game-data version. Empty: the running game's (Screen_CurrentGeometry).
    ScreenGeometry (*geometry)() = nullptr;
    // 1 in software drawing mode. Empty: g_SoftModeFlag.
    int (*softMode)() = nullptr;
    // Loads a picture-style image once into the graphic cache and returns its
    // whole-image handle, or -1. Empty: the file is loaded directly (and kept).
    int (*loadCachedGraphic)(const std::string& name) = nullptr;
    // Loads an image quietly as one undivided image; the caller owns the
    // handle. Empty: the kit's loader on the game-data path.
    int (*loadQuietGraphic)(const std::string& path) = nullptr;
    // The number of choices of the pending choice text. Empty: g_System's.
    int (*pendingChoiceCount)() = nullptr;
    // The game data root, ending in "/" (or empty for the working folder).
    // Empty: g_DataRoot.
    std::string (*dataRoot)() = nullptr;
    // Font creation and the installed-face test. Empty: the kit's.
    int (*createFont)(const char* face, int size, int thickness, int type, int charSet, int edgeSize, int italic,
                      int handle) = nullptr;
    int (*countInstalledFonts)(const char* name, int charSet) = nullptr;
};

extern Text_Services g_TextServices;

// The calls through the table, with their fallbacks.
void Text_Report(const std::string& line1, const std::string& line2, const std::string& line3);
std::string Text_Location();
bool Text_TestPlay();
std::string Text_PictureText(int number);
ScreenGeometry Text_Geometry();
bool Text_SoftMode();
int Text_LoadCachedGraphic(const std::string& name);
int Text_LoadQuietGraphic(const std::string& path);
int Text_PendingChoiceCount();
std::string Text_DataRoot();
int Text_CreateFont(const char* face, int size, int thickness, int type, int charSet, int edgeSize);
int Text_CountInstalledFonts(const char* name, int charSet);

// Game settings the text engine reads.
int Text_SampleMode();        // option 18
int Text_TextSpacing();       // option 10, signed
int Text_LineSpacing();       // option 11, signed
int Text_ChoiceSpacing();     // option 12, signed
int Text_SmoothingSetting();  // option 14
