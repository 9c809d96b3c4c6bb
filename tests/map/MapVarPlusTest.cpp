/*
 * Tests what the map answers for variable operation+ and the string queries: character items for
 * the hero and events, items for a map position, map figures, and event and tile file names. Each
 * test installs a small written map through MapTest and sets the hero, event state or game data
 * before querying.
 */
#include "MapTestSupport.h"
#include "map/MapVarPlus.h"

// The map's answers to the variable operation+ and the string queries, on
// small written maps.

namespace {

int32_t CharacterItem(int who, int item) {
    // The value starts at -99 so a query that reports success without writing stands out; a failed
    // query fails the test.
    int32_t v = -99;
    EXPECT_TRUE(Map_CharacterInfo(who, item, &v));
    return v;
}

MapEventData Event(int id, const std::string& name, int x, int y) {
    MapEventData e;
    e.id = id;
    e.name = name;
    e.x = x;
    e.y = y;
    return e;
}

}  // namespace

TEST_F(MapTest, CharacterDataWrapsPositionsAndReadsPages) {
    MapData m = EmptyMap(20, 15);
    m.events.push_back(Event(4, "Oren", 3, 2));
    ASSERT_TRUE(Install(m, {TileSet({})}));
    g_Player.x = -2;
    g_Player.y = 5;
    g_Player.direction = 4;
    struct Row {
        int item;
        int32_t expected;
    } hero[] = {{0, 19}, {2, 38}, {1, 2}, {3, 5}, {5, 4}, {10, CHARACTER_HERO_ID}, {12, 0}, {13, 0}, {99, 0}};
    for (const auto& r : hero) EXPECT_EQ(CharacterItem(CHARACTER_HERO_ID, r.item), r.expected) << r.item;

    Game_Event& e = g_Map.events[0];
    e.extraBytes.clear();
    // With no extra bytes the event's shadow list is empty and item 8 gives -1.
    EXPECT_EQ(CharacterItem(4, 8), -1);  // an empty shadow list
    EXPECT_EQ(CharacterItem(4, 0), 3);
    EXPECT_EQ(CharacterItem(4, 12), e.activePage + 1);
    e.activePage = 0;
    // Item 12 gives the active page one-based; items 14 and 15 read the page bytes at 1 and 2.
    e.page.pageBytes = {0, 7, 9};
    EXPECT_EQ(CharacterItem(4, 12), 1);
    EXPECT_EQ(CharacterItem(4, 14), 7);
    EXPECT_EQ(CharacterItem(4, 15), 9);
    int32_t v = 0;
    // No event has id 5, so the query fails.
    EXPECT_FALSE(Map_CharacterInfo(5, 0, &v));
}

TEST_F(MapTest, PositionDataRemapsChipsOfOldData) {
    MapData m = EmptyMap(4, 4);
    m.layers[2][1][1] = AutoTile(20);
    m.layers[0][0][0] = Chip(40);
    m.events.push_back(Event(2, "", 1, 1));
    ASSERT_TRUE(Install(m, {TileSet({}, {{40, 6}})}));
    // Non-UTF-8 data of version 220 gets the older chip numbers: chip 40 becomes 24.
    g_GameData.stringsUtf8 = 0;
    g_GameData.Value(VAL_DATA_VERSION) = 220;
    struct Row {
        int32_t x, y;
        bool half;
        int item;
        int32_t expected;
    } rows[] = {
        {0, 0, false, 5, 24},   // chip 40 loses 16
        {0, 0, false, 4, 24},   // the uppermost non-empty layer is layer 0 here
        {0, 0, false, 1, -1},   // no event
        {1, 1, false, 1, 2},    // event 2 stands at tile (1, 1)
        {2, 2, true, 1, 2},
        {1, 1, false, 7, -1},   // chip 20 on layer 2 has no older number
        {1, 1, false, 4, -1},
        {0, 0, false, 99, 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Map_PositionInfo(r.x, r.y, r.half, r.item), r.expected) << r.item << " at " << r.x << "," << r.y;
    // New UTF-8 data keeps the numbers.
    g_GameData.stringsUtf8 = 1;
    g_GameData.Value(VAL_DATA_VERSION) = 230;
    // UTF-8 data of version 230 gets chip 40 back unchanged.
    EXPECT_EQ(Map_PositionInfo(0, 0, false, 5), 40);
}

TEST_F(MapTest, MapFiguresAndEventNames) {
    MapData m = EmptyMap(6, 5, 0);
    m.events.push_back(Event(1, "Flora", 0, 0));
    m.events.push_back(Event(7, "Hale", 2, 2));
    TileSetData set = TileSet({});
    set.imageFiles[3] = "tree.png";
    ASSERT_TRUE(Install(m, {set}));
    EXPECT_EQ(Map_OtherInfo(0), 1);
    // Items 15 and 16 give the width 6 and height 5, and item 26 the two events.
    EXPECT_EQ(Map_OtherInfo(15), 6);
    EXPECT_EQ(Map_OtherInfo(16), 5);
    EXPECT_EQ(Map_OtherInfo(26), 2);
    EXPECT_EQ(Map_EventIdFromName("Hale"), 7);
    EXPECT_EQ(Map_EventIdFromName("Nobody"), -1);
    std::string text;
    ASSERT_TRUE(Map_EventName(1, &text));
    EXPECT_EQ(text, "Flora");
    EXPECT_FALSE(Map_EventName(3, &text));
    ASSERT_TRUE(Map_TileFileName(3, &text));
    EXPECT_EQ(text, "tree.png");
    // Tile file 32 is past the tile set's image names, so the lookup fails.
    EXPECT_FALSE(Map_TileFileName(32, &text));
}

// Item 16 follows the kind of sheet the graphic's name gives; the walk-in-place
// flag has no say in it.
TEST_F(MapTest, AnimationPatternFollowsTheSheetKindOfTheGraphic) {
    ASSERT_TRUE(Install(EmptyMap(20, 15), {TileSet({})}));
    // Option 7 and walking while still are set so that only the graphic's name and whether the
    // hero moved can change item 16.
    g_GameData.Option(7) = 3;
    g_Player.animateWhenStill = 1;
    struct Row {
        const char* graphic;
        bool moved;
        int32_t expected;
    } rows[] = {
        {"CharaChip/hero$.png", true, 0}, {"CharaChip/hero$.png", false, 0},
        {"CharaChip/hero.png", true, 2},  {"CharaChip/hero.png", false, 2},
        {"CharaChip/heroT.png", true, 3}, {"CharaChip/heroT.png", false, 0},
        {"CharaChip/heroTX.png", true, 5}, {"CharaChip/heroTX.png", false, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.graphic) + (r.moved ? " moving" : " standing"));
        g_Player.SetGraphic(r.graphic);
        g_Player.pattern = 2;
        g_Player.moving = g_Player.movingBefore = g_Player.movingBefore2 = 0;
        // Only movingBefore marks a move; moving and movingBefore2 stay zero.
        g_Player.movingBefore = r.moved ? 1 : 0;
        EXPECT_EQ(CharacterItem(CHARACTER_HERO_ID, 16), r.expected);
    }
}
