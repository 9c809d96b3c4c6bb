/*
 * Defines the start-up globals with the values they hold until Shell_Main sets them from the
 * command line, Game.dat and the kit.
 */
#include "shell/ShellGlobals.h"

std::vector<std::string> g_CommandLine;
int g_TestPlay = 0;
int g_PosErrorStop = 0;
int g_TileSize = 32;
int g_ScreenScale = 1;
int g_ScreenWidth = 640;
int g_ScreenHeight = 480;
int g_FramesPerUpdate = 1;
int g_MainWindow = 0;
std::vector<std::string> g_PrivateFonts;
std::vector<std::string> g_PreloadedArchives;
// Stays 1 unless loading the MIDI library fails at start-up.
int g_MidiAvailable = 1;
int g_PictureSampleMode = 0;
int g_RunWhenInactive = 0;
ShellRect g_MonitorRect;
