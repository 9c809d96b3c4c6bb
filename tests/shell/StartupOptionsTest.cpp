/*
 * Tests the startup helpers: command-line parsing into folders, keywords and switches; screen
 * size, scale and snapping; the frames-per-update clamp; and the usage and version texts. Each
 * helper is called directly with table-driven cases under SCOPED_TRACE. The last test ties the
 * memory refusal that Plat_ParseConfig reports to the figure the usage text gives.
 */
#include <gtest/gtest.h>

#include "platform/PlatConfig.h"
#include "shell/StartupOptions.h"

// Cases: "-f" takes the next token as the folder even when it is a keyword, adding "/". An empty
// token ends the scan, so the later Test_Of_Main is ignored. "-f" with nothing usable after it
// sets an error and leaves "Data/". Only the first 40 tokens are looked at.
TEST(CommandLine, TokensGiveTestPlayFolderAndDebugWindow) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int testPlay;
        std::string folder;
        int debugWindow;
        bool error;
    };
    std::vector<std::string> many(45, "x");
    // Index 41 is the 42nd token, past the examined range, while the fortieth case below puts the
    // keyword at index 39.
    many[41] = "Test_Of_Main";  // past the 40 examined tokens
    std::vector<std::string> fortieth(39, "x");
    fortieth.push_back("Test_Of_Main");
    const std::string longName(300, 'a');
    const Case cases[] = {
        {"none", {}, 0, "Data/", 0, false},
        {"test play", {"Test_Of_Main"}, 1, "Data/", 0, false},
        {"folder", {"-f", "MyGame"}, 0, "MyGame/", 0, false},
        {"folder with blanks", {"-f", "My Game", "Test_Of_Main"}, 1, "My Game/", 0, false},
        {"folder token not a keyword", {"-f", "Test_Of_Main"}, 0, "Test_Of_Main/", 0, false},
        {"debug window", {"Use_Debug_Window", "Test_Of_Main"}, 1, "Data/", 1, false},
        {"after an empty token", {"-f", "G", "", "Test_Of_Main"}, 0, "G/", 0, false},
        {"-f last", {"Test_Of_Main", "-f"}, 1, "Data/", 0, true},
        {"-f then empty", {"-f", ""}, 0, "Data/", 0, true},
        {"past forty", many, 0, "Data/", 0, false},
        {"fortieth", fortieth, 1, "Data/", 0, false},
        {"a long folder kept whole", {"-f", longName}, 0, longName + "/", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandLineOptions o = Shell_ParseCommandLine(c.args);
        EXPECT_EQ(o.testPlay, c.testPlay);
        EXPECT_EQ(o.dataDirName, c.folder);
        EXPECT_EQ(o.debugWindow, c.debugWindow);
        EXPECT_EQ(!o.error.empty(), c.error);
    }
}

// A folder is a path of any length: a cut one would name another folder.
TEST(CommandLine, AFolderIsNeverCut) {
    // The 254 bytes of 'a' put the three-byte character at bytes 254 to 256, so cutting at 255
    // would split it. The whole path must survive in gameFolder and, with "/" added, in
    // dataDirName.
    std::string name(254, 'a');
    name += "\xE3\x81\x82/";  // a three-byte character across byte 255
    name += std::string(100, 'b');
    CommandLineOptions o = Shell_ParseCommandLine({"-f", name, "Test_Of_Main"});
    EXPECT_EQ(o.gameFolder, name);
    EXPECT_EQ(o.dataDirName, name + "/");
    EXPECT_EQ(o.testPlay, 1);
    // Without "-f", a plain token after a keyword is taken as the game folder.
    o = Shell_ParseCommandLine({"Use_Debug_Window", name});
    EXPECT_EQ(o.gameFolder, name);
    EXPECT_EQ(o.debugWindow, 1);
}

TEST(ScreenSetup, SizesScalesSnapsAndTiles) {
    struct Case {
        int tile, w, h, snap;
        int tileSize, scale, width, height;
    };
    // Tile sizes 24 and 0 come out as 32. With snap, the chosen size is the candidate whose width
    // and height differences add up least. Scale 2 appears when the tile is 16 or the size snaps
    // to 320 x 240, and the result is then drawn at 640 x 480.
    const Case cases[] = {
        {32, 640, 480, 0, 32, 1, 640, 480},
        {16, 320, 240, 0, 16, 2, 640, 480},
        {48, 800, 600, 0, 48, 1, 800, 600},
        {40, 1000, 700, 0, 40, 1, 1000, 700},
        {24, 1000, 700, 1, 32, 1, 960, 720},  // sum 60 beats 1024 x 768 (sum 92)
        {32, 320, 240, 1, 32, 2, 640, 480},   // snaps to itself and keeps scale 2
        {32, 330, 250, 2, 32, 2, 640, 480},   // snapped to 320 x 240: scale from the pair
        {32, 851, 480, 1, 32, 1, 848, 480},   // 848 (3) beats 854 (3): first of equal sums
        {0, 1280, 720, 1, 32, 1, 1280, 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " snap " << c.snap);
        ScreenSetup s = Shell_ComputeScreen(c.tile, c.w, c.h, c.snap);
        EXPECT_EQ(s.tileSize, c.tileSize);
        EXPECT_EQ(s.scale, c.scale);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
    }
}

TEST(ScreenSetup, FramesPerUpdateClampsTheRate) {
    struct Case {
        int rate, frames;
    };
    // The cases fit 60 divided by the rate, rounded down and at least 1, with rates below 1 taken
    // as 1. For example, 16 and 20 give 3, 21 gives 2 and 61 gives 1.
    const Case cases[] = {{0, 60}, {1, 60}, {16, 3}, {20, 3}, {21, 2}, {30, 2}, {31, 1},
                          {60, 1}, {61, 1}, {200, 1}, {255, 1}, {-5, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(Shell_FramesPerUpdate(c.rate), c.frames);
    }
}

TEST(CommandLine, GameFolderHelpVersionAndUnknownSwitches) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string folder;
        bool help, version;
        std::string unknown;
    };
    // Cases: "-f" overrides an earlier plain folder, and only the first plain token counts. "-h"
    // still lets a folder through. An unknown switch is recorded by name without being treated as
    // a folder or an error, and a lone "-" counts as a folder name.
    const Case cases[] = {
        {"plain folder", {"My Game"}, "My Game", false, false, ""},
        {"folder and keywords", {"Test_Of_Main", "G", "Use_Debug_Window"}, "G", false, false, ""},
        {"-f wins over a plain folder", {"A", "-f", "B"}, "B", false, false, ""},
        {"the first plain folder counts", {"A", "B"}, "A", false, false, ""},
        {"--help", {"--help"}, "", true, false, ""},
        {"-h", {"-h", "G"}, "G", true, false, ""},
        {"--version", {"--version"}, "", false, true, ""},
        {"unknown switch", {"--frobnicate", "G"}, "G", false, false, "--frobnicate"},
        {"a lone dash is a folder name", {"-"}, "-", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLineOptions o = Shell_ParseCommandLine(c.args);
        EXPECT_EQ(o.gameFolder, c.folder);
        EXPECT_EQ(o.help, c.help);
        EXPECT_EQ(o.version, c.version);
        EXPECT_EQ(o.unknownSwitch, c.unknown);
        EXPECT_TRUE(o.error.empty());
    }
}

// The usage names every switch, the game folder and each VORN_* variable on
// a line of its own.
TEST(CommandLine, UsageNamesSwitchesFolderAndVariables) {
    const std::string usage = Shell_UsageText();
    // The variables are matched with a leading newline and two spaces, which proves each starts a
    // line of its own rather than just appearing somewhere.
    for (const char* word : {"GAME_FOLDER", "-f GAME_FOLDER", "Test_Of_Main", "Use_Debug_Window", "--help",
                             "--version", "\n  VORN_WRITE_DIR=", "\n  VORN_HEADLESS=", "\n  VORN_FRAMES=",
                             "\n  VORN_INPUT=", "\n  VORN_DUMP=", "\n  VORN_DUMP_FRAMES=", "\n  VORN_TRANSCRIPT=",
                             "\n  VORN_SEED=", "\n  VORN_FIXED_TIME=", "\n  VORN_AUDIO_OUT=",
                             "\n  VORN_IMAGE_MEMORY_MB=", "\n  VORN_MEMORY_MB=", "\n  VORN_CA_FILE=", "\n  VORN_SOUNDFONT=",
                             "\n  VORN_RENDERER="})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    EXPECT_EQ(Shell_VersionText().rfind("vorn-player ", 0), 0u);
}

// The usage gives the least memory ceiling as the figure a smaller
// VORN_MEMORY_MB is refused with, so a user can pick a value that starts.
TEST(CommandLine, UsageGivesTheLeastMemoryCeilingTheRefusalNames) {
    static const char* const kTooSmall = "1";
    PlatConfig cfg;
    std::string error;
    // The getter answers only VORN_MEMORY_MB, with a value of "1", so parsing must fail on that
    // variable alone.
    ASSERT_FALSE(Plat_ParseConfig(
        [](const char* name) -> const char* { return std::string(name) == "VORN_MEMORY_MB" ? kTooSmall : nullptr; },
        cfg, error));
    const size_t from = error.find("from ");
    ASSERT_NE(from, std::string::npos) << error;
    // This takes the word after "from " up to the next blank as the least ceiling. The usage text
    // must then carry "at least" followed by that word at the end of a line.
    const std::string least = error.substr(from + 5, error.find(' ', from + 5) - from - 5);
    ASSERT_FALSE(least.empty());
    EXPECT_NE(Shell_UsageText().find("at least " + least + "\n"), std::string::npos) << least;
}
