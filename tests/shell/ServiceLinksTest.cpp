#include <gtest/gtest.h>

#include <string>

#include "data/TempDir.h"
#include "interpreter/ScriptPosition.h"
#include "platform/PngWrite.h"
#include "platform/graphics/KitGraph.h"
#include "shell/ServiceLinks.h"
#include "text/TextServices.h"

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
