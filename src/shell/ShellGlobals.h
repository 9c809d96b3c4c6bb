#pragma once
#include <string>
#include <vector>

// Globals that start-up sets and every subsystem reads. The game folder names
// (g_DataDirName, g_DataRoot) live with the data loaders.

extern std::vector<std::string> g_CommandLine;  // the arguments after the program name
extern int g_TestPlay;          // 1 when Test_Of_Main was given
extern std::string g_BaseDir;   // the game's root, "/"-separated, ending in "/" (data/GameFiles.h)
extern int g_PosErrorStop;      // bit 0: test play with Game_PosErrorStop.txt beside the program
extern int g_TileSize;          // 16, 32, 40 or 48
extern int g_ScreenScale;       // 2 for a 320 x 240 game screen, else 1
extern int g_ScreenWidth;       // drawing surface = game screen x g_ScreenScale
extern int g_ScreenHeight;
extern int g_FramesPerUpdate;   // 60 / frame rate (1..60), whole division
extern int g_MainWindow;        // the kit's main window (0 before the kit starts)
extern std::vector<std::string> g_PrivateFonts;      // font files registered at start
extern std::vector<std::string> g_PreloadedArchives;  // archives held in memory
extern int g_MidiAvailable;     // 0 once loading the MIDI library failed
extern int g_PictureSampleMode; // Game.dat option byte 18
extern int g_RunWhenInactive;   // Game.dat option byte 19

struct ShellRect {
    int x = 0, y = 0, w = 0, h = 0;
};
extern ShellRect g_MonitorRect;  // the monitor under the cursor at start
