#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/GameFiles.h"
#include "data/TempDir.h"
#include "interpreter/CmdServices.h"
#include "interpreter/ScriptPosition.h"
#include "platform/PlatOs.h"
#include "platform/PngWrite.h"
#include "platform/graphics/KitGraph.h"
#include "interpreter/Dispatch.h"
#include "shell/ServiceLinks.h"
#include "text/TextServices.h"
#include "writer/DataFileSeal.h"
#include "writer/SoundWriter.h"

// Game data was authored on a case-insensitive system: once linked, images are
// read through the file layer, which finds "Pic.png" when a script says "pic.PNG".
TEST(ServiceLinks, ImagesLoadThroughTheFileLayer) {
    TempDir dir;
    ASSERT_TRUE(Plat_WritePng(Surface(3, 2, 0xFF102030u), dir / "Pic.png"));
    Shell_LinkServices();
    const int graph = KitGraph_LoadFile(dir / "pic.PNG");
    ASSERT_NE(graph, -1);
    int w = 0, h = 0;
    KitGraph_GetSize(graph, &w, &h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(KitGraph_LoadFile(dir / "missing.png"), -1);
    KitHandle_Delete(graph);
}

// Once the player's links are made, every command code of the dispatch table
// has a handler, ending as the table says (-1 is the dispatcher's own).
TEST(ServiceLinks, EveryCommandOfTheTableHasAHandler) {
    Shell_LinkServices();
    // H: as N, but a command the frame's work meter stops midway goes on at
    // the next frame.
    const auto N = CMD_NEXT, T = CMD_TRUE, R = CMD_RESULT, H = CMD_NEXT_UNLESS_HELD;
    const std::pair<int, InterpCommandEnd> table[] = {
        {101, R}, {102, R}, {103, N}, {104, T}, {105, T}, {106, N}, {107, N}, {111, N}, {112, N}, {121, H},
        {122, R}, {123, R}, {124, N}, {125, N}, {126, N}, {130, R}, {140, N}, {141, N}, {150, N}, {151, R},
        {160, T}, {161, R}, {162, R}, {170, N}, {171, N}, {172, T}, {173, R}, {174, T}, {176, N}, {177, T},
        {178, T}, {179, N}, {180, T}, {201, R}, {202, T}, {210, R}, {211, T}, {212, N}, {213, H}, {220, R},
        {221, R}, {222, R}, {230, T}, {231, T}, {240, T}, {241, T}, {242, R}, {250, N}, {251, N}, {252, N},
        {260, R}, {270, R}, {280, T}, {281, R}, {290, R}, {300, R}, {401, N}, {402, N}, {420, N}, {421, N},
        {498, N}, {499, N}, {1000, N}, {1001, N}, {1002, T}, {10001, R},
    };
    for (const auto& [code, end] : table) {
        SCOPED_TRACE(code);
        const InterpCommandEntry entry = Interp_GetCommand(code);
        EXPECT_NE(entry.fn, nullptr);
        EXPECT_EQ(entry.end, end);
    }
    // The end-game command does not come back; it only needs its handler.
    EXPECT_NE(Interp_GetCommand(175).fn, nullptr);
}

// Once linked, text-code reports name the running script's position.
TEST(ServiceLinks, TextReportsNameTheScriptPosition) {
    Shell_LinkServices();
    const int savedEvent = g_RunningEventId, savedCommon = g_RunningCommonEventId, savedLine = g_RunningLine;
    g_RunningEventId = 3;
    g_RunningCommonEventId = -1;
    g_RunningLine = 12;
    const std::string location = Text_Location();
    g_RunningEventId = savedEvent;
    g_RunningCommonEventId = savedCommon;
    g_RunningLine = savedLine;
    const bool japanese = location.find("マップEv 3 行 12 】") != std::string::npos;
    const bool english = location.find("MapEv 3 Line 12 ]") != std::string::npos;
    EXPECT_TRUE(japanese || english) << location;
}

// A script asks for a sound file's length by a path below the root: the game's
// own copy in its write folder is found first, as for every file it names.
TEST(ServiceLinks, SoundLengthsAreReadWhereTheGameKeepsTheFile) {
    TempDir dir;
    const std::vector<std::string> saved = {g_BaseDir, g_DataRoot, g_DataDirName};
    g_BaseDir = dir / "root/";
    g_DataDirName = "Data/";
    g_DataRoot = g_BaseDir + g_DataDirName;
    std::filesystem::create_directories(g_DataRoot);
    Plat_SetWriteDir(dir / "write");
    Shell_LinkServices();
    // Half a second of silence at 48 kHz, in the write folder only.
    ASSERT_TRUE(Writer_WriteFile(dir / "write/Data/net/dl.wav", SoundWriter_Wave(std::vector<int16_t>(24000), 1, 48000)));
    EXPECT_EQ(g_CmdServices.soundFileLength("Data/net/dl.wav"), 500);
    EXPECT_EQ(g_CmdServices.soundFileLength("Data/net/none.wav"), -1);
    Plat_SetWriteDir("");
    g_BaseDir = saved[0];
    g_DataRoot = saved[1];
    g_DataDirName = saved[2];
}
