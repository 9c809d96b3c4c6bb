#include <gtest/gtest.h>

#include "data/TempDir.h"
#include "platform/PngWrite.h"
#include "platform/graphics/KitGraph.h"
#include "shell/ServiceLinks.h"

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
