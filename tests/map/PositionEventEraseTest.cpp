// The event a position names (the variable operation+'s position item 1):
// an event whose erase has begun is no longer there, though it still fades.
#include "MapTestSupport.h"
#include "map/MapVarPlus.h"

namespace {

MapEventData EventAt(int id, int x, int y) {
    MapEventData e;
    e.id = id;
    e.x = x;
    e.y = y;
    return e;
}

}  // namespace

TEST_F(MapTest, PositionEventSkipsEventsBeingErased) {
    MapData m = EmptyMap(4, 4);
    m.events.push_back(EventAt(2, 1, 1));
    m.events.push_back(EventAt(5, 1, 1));
    ASSERT_TRUE(Install(m, {TileSet({})}));
    ASSERT_EQ(g_Map.events.size(), 2u);
    EXPECT_EQ(Map_PositionInfo(1, 1, false, 1), 2);  // the first in map order

    // A 30-frame erase of event 2 has begun: it is not erased yet, but it no
    // longer counts.
    Game_Event& fading = g_Map.events[0];
    fading.eraseFrames = fading.eraseFramesLeft = 30;
    ASSERT_EQ(fading.erased, 0);
    EXPECT_EQ(Map_PositionInfo(1, 1, false, 1), 5);
    EXPECT_EQ(Map_PositionInfo(2, 2, true, 1), 5);

    g_Map.events[1].eraseFrames = g_Map.events[1].eraseFramesLeft = 0;
    EXPECT_EQ(Map_PositionInfo(1, 1, false, 1), -1);
}
