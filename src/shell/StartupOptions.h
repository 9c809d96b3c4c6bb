#pragma once
#include <string>
#include <vector>

// What the command line asks for. The program's arguments are the tokens: at
// most 50 are kept, each cut to 255 bytes (at a character boundary) to be
// matched against the keywords; the first 40 are examined, up to the first
// empty one. The game folder is taken whole: a path of any length works.
// Besides the game's own tokens, the player takes a game folder as a plain
// argument (the first token that is no keyword), and "-h"/"--help" and
// "--version"; any other token starting with "-" is a switch it does not know.
struct CommandLineOptions {
    int testPlay = 0;                  // Test_Of_Main
    std::string dataDirName = "Data/"; // "-f" FOLDER gives FOLDER + "/"
    int debugWindow = 0;               // Use_Debug_Window
    std::string gameFolder;            // the folder after "-f", else the first plain argument
    bool help = false;                 // -h, --help
    bool version = false;              // --version
    std::string unknownSwitch;         // the first switch not understood
    std::string error;                 // not empty: start-up must stop ("-f" without a folder)
};
CommandLineOptions Shell_ParseCommandLine(const std::vector<std::string>& args);

// The usage text of "--help": the switches, the game folder argument and the
// VORN_* variables, one line each.
std::string Shell_UsageText();
// The text of "--version".
std::string Shell_VersionText();

// The screen the game asks for.
struct ScreenSetup {
    int tileSize = 32;
    int scale = 1;
    int width = 640;   // drawing surface
    int height = 480;
};
// From Game.dat: the tile-size option byte (48, 40, 32 or 16, else 32), the
// game screen size, and the snap option (1 or more: the nearest standard size).
ScreenSetup Shell_ComputeScreen(int tileOption, int width, int height, int snapOption);
// 60 divided by the frame rate, with the rate taken as 1..60.
int Shell_FramesPerUpdate(int frameRate);

// The standard screen sizes, in the order the snap prefers them on a tie.
struct ScreenSize {
    int width, height;
};
inline constexpr ScreenSize SHELL_STANDARD_SIZES[] = {
    {320, 240}, {640, 480}, {800, 600}, {848, 480}, {854, 480}, {960, 720},
    {960, 540}, {1024, 768}, {1024, 576}, {1280, 960}, {1280, 720}};
