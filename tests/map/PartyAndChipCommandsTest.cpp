// Commands 242 and 270 through the map's own service links: the cells of the
// map in play, the hero and the followers.
#include "MapTestSupport.h"
#include "interpreter/CmdMapParty.h"
#include "map/MapServices.h"
#include "map/TileMap.h"
#include "interpreter/GameVariables.h"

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

TEST_F(PartyAndChipCommandsTest, ChipAttributeChangesOneEntryAndRestoresThemAll) {
    ASSERT_TRUE(Install(EmptyMap(6, 5), {TileSet({{33, 0x0F}, {40, 0x10}})}));
    const Game_Variables savedVariables = g_Variables;
    g_Variables = Game_Variables(1, {10});
    g_Variables.WriteInt(2000005, 20);
    ASSERT_EQ(g_Variables.ReadInt(2000005), 20);  // a chip index held in a variable
    g_Variables.WriteInt(2000006, 16);
    struct Case {
        const char* what;
        int32_t dataVersion, chipArg, chipExpansion;
        size_t index;
    } cases[] = {
        {"literal tile chip 8 is index 32", 300, 8, 0, 32},
        {"literal auto tile 5 is index 5", 300, 5, 0, 5},
        {"a variable names the index itself", 300, 2000005, 0, 20},
        {"older data count 16 lower from 16 on", 220, 2000005, 0, 36},
        {"older data: 16 itself is the first shifted", 220, 2000006, 0, 32},
        {"the chip-image mode shifts by one", 300, 8, 1, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_Map.RestoreChipAttributes();
        g_GameData.values[VAL_DATA_VERSION] = c.dataVersion;
        g_Screen.mapExpansionOnZoomOut = c.chipExpansion;
        g_System.tilesChanged = 0;
        Run({MapCommand({240, c.chipArg, 0x80})});
        EXPECT_EQ(g_Map.tileFlags[c.index], 0x80);
        EXPECT_EQ(g_System.tilesChanged, 1);
    }
    g_Screen.mapExpansionOnZoomOut = 0;
    // An index past the list changes nothing but still asks for the rebuild.
    const std::vector<int32_t> before = g_Map.tileFlags;
    g_System.tilesChanged = 0;
    Run({MapCommand({240, 500, 0x80})});
    EXPECT_EQ(g_Map.tileFlags, before);
    EXPECT_EQ(g_System.tilesChanged, 1);
    // -1,000,000 puts back what the tile set says.
    Run({MapCommand({240, -1000000, 0})});
    EXPECT_EQ(g_Map.tileFlags, TileSet({{33, 0x0F}, {40, 0x10}}).chipFlags);
    g_Variables = savedVariables;
}

TEST_F(PartyAndChipCommandsTest, ChangeTileSetTakesImagesAttributesAndTags) {
    TileSetData other = TileSet({{34, 0x0F}}, {{34, 7}});
    other.imageFiles[0] = "MapChip/Other.png";
    other.imageFiles[3] = "MapChip/Water.png";
    ASSERT_TRUE(Install(EmptyMap(6, 5), {TileSet({{33, 0x0F}}), other}));
    Run({MapCommand({240, 9, 0x80})});
    Run({MapCommand({241, 1})});
    EXPECT_EQ(g_Map.baseChipImage, "MapChip/Other.png");
    EXPECT_EQ(g_Map.autoTileImages[2], "MapChip/Water.png");
    EXPECT_EQ(g_Map.tileFlags, other.chipFlags);
    EXPECT_EQ(g_Map.tileTags, other.chipBytes);
    EXPECT_EQ(g_System.spritesChanged, 1);
    EXPECT_EQ(g_System.tilesChanged, 1);
    // The restore of command 240 now goes back to the new tile set.
    Run({MapCommand({240, 8, 0x80}), MapCommand({240, -1000000, 0})});
    EXPECT_EQ(g_Map.tileFlags, other.chipFlags);
    // A number past the list changes nothing.
    g_System.spritesChanged = g_System.tilesChanged = 0;
    Run({MapCommand({241, 2}), MapCommand({241, -1})});
    EXPECT_EQ(g_Map.baseChipImage, "MapChip/Other.png");
    EXPECT_EQ(g_System.spritesChanged, 0);
    EXPECT_EQ(g_System.tilesChanged, 0);
}

// A tile-set change in the chip-image mode (system variable 121 at 1), and
// only there, also marks the tile images to be loaded again.
TEST_F(PartyAndChipCommandsTest, ChangeTileSetInTheChipImageModeMarksTheTileImages) {
    TileSetData other = TileSet({});
    other.imageFiles[0] = "MapChip/Other.png";
    ASSERT_TRUE(Install(EmptyMap(6, 5), {TileSet({}), other}));
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        g_Screen.mapExpansionOnZoomOut = mode;
        g_System.tileImagesChanged = 0;
        Run({MapCommand({241, mode % 2})});
        EXPECT_EQ(g_System.tileImagesChanged, mode == 1 ? 1 : 0);
        EXPECT_EQ(g_System.tilesChanged, 1);
    }
    g_Screen.mapExpansionOnZoomOut = 0;
}

TEST_F(PartyAndChipCommandsTest, ShakeSetsOneAxisOrStopsBoth) {
    const Game_Variables savedVariables = g_Variables;
    g_Variables = Game_Variables(1, {10});
    g_Variables.WriteInt(2000001, 29);
    ASSERT_EQ(g_Variables.ReadInt(2000001), 29);
    // Kind 0 vertical: power 2^3, speed 2^2, frames 29 + 1.
    Run({MapCommand({280, 0x023, 2000001})});
    EXPECT_EQ(g_Map.shakePowerY, 8);
    EXPECT_EQ(g_Map.shakeSpeedY, 4);
    EXPECT_EQ(g_Map.shakeDirY, 1);
    EXPECT_EQ(g_Map.shakeFramesY, 30);
    EXPECT_EQ(g_Map.shakeFramesX, 0);
    // Kind 1 horizontal, endless.
    Run({MapCommand({280, 0x1F0, 99999})});
    EXPECT_EQ(g_Map.shakePowerX, 1);
    EXPECT_EQ(g_Map.shakeSpeedX, 32768);
    EXPECT_EQ(g_Map.shakeFramesX, 100000);
    // Kind 3 does nothing; kind 2 stops both.
    Run({MapCommand({280, 0x311, 5})});
    EXPECT_EQ(g_Map.shakePowerX, 1);
    Run({MapCommand({280, 0x200, 0})});
    EXPECT_EQ(g_Map.shakeFramesX, 0);
    EXPECT_EQ(g_Map.shakeFramesY, 0);
    EXPECT_EQ(g_Map.shakePowerY, 8);
    g_Variables = savedVariables;
}
