// Commands 242 and 270 through the map's own service links: the cells of the
// map in play, the hero and the followers.
#include "MapTestSupport.h"
#include "interpreter/CmdMapParty.h"
#include "map/MapServices.h"
#include "map/TileMap.h"

namespace {

class PartyAndChipCommandsTest : public LinkedMapTest {};

}  // namespace

TEST_F(PartyAndChipCommandsTest, PartyChangesReachTheHeroAndFollowers) {
    g_Player.x = 8;
    g_Player.y = 6;
    g_Player.SetGraphic("Hero.png");
    Run({MapCommand({270, 1, 2}, {"Ally.png"}), MapCommand({270, 1, 2}, {"Friend.png"})});
    EXPECT_EQ(g_Player.graphicName, "Hero.png");
    EXPECT_EQ(g_Player.followers[0].graphicName, "Friend.png");
    EXPECT_EQ(g_Player.followers[1].graphicName, "Ally.png");
    EXPECT_EQ(g_System.spritesChanged, 1);

    // Gather, stop following, hide; then the followers take their own speed.
    g_Player.followers[1].x = 0;
    Run({MapCommand({270, 4 | 0x20}), MapCommand({270, 4 | 0x30}), MapCommand({270, 4 | 0x50}), MapCommand({270, 4 | 0xA0})});
    EXPECT_EQ(g_Player.followers[1].x, 8);
    EXPECT_EQ(g_Player.followers[1].y, 6);
    EXPECT_EQ(g_Player.stepTrail.size(), 100u);
    EXPECT_EQ(g_Player.formationMode, 1);
    EXPECT_EQ(g_Player.opacity, 0);
    EXPECT_EQ(g_Player.followers[4].opacity, 0);
    EXPECT_EQ(g_Screen.followersFollow, 0);
    Run({MapCommand({270, 4 | 0x40}), MapCommand({270, 4 | 0x60}), MapCommand({270, 4 | 0x90})});
    EXPECT_EQ(g_Player.formationMode, 0);
    EXPECT_EQ(g_Player.followers[2].opacity, 255);
    EXPECT_EQ(g_Screen.followersFollow, 1);
}

TEST_F(PartyAndChipCommandsTest, ChipsArePaintedOnTheMapInPlay) {
    ASSERT_TRUE(Install(EmptyMap(6, 5), {TileSet({})}));
    g_TileCacheReset = 0;
    // Auto tile 2 (chip number 2) over the whole second row of layer 1.
    Run({MapCommand({242, 1, 0, 1, 100, 1, 2})});
    const auto& ground = g_Map.mapData.layers[0];
    EXPECT_EQ(ground[0][1], 300000 + 2222);  // the map's left edge joins
    EXPECT_EQ(ground[3][1], 300000 + 2222);
    EXPECT_EQ(ground[3][0], 100000);
    EXPECT_EQ(g_TileCacheReset, 1);
    // A chip past the tile set's entries changes nothing.
    Run({MapCommand({242, 1, 0, 0, 1, 1, 64 - 24})});
    EXPECT_EQ(ground[0][0], 100000);
}
