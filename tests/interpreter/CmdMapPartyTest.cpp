// Commands 242 (map chips) and 270 (party) against stand-ins for the map.
#include <array>

#include "CmdTestWorld.h"
#include "gamedata/GameData.h"
#include "gamedata/MapData.h"
#include "interpreter/CmdMapParty.h"
#include "picture/GameScreen.h"

namespace {

struct FakeWorld {
    MapData map;
    int chipCount = 64;
    bool mapLoaded = true;
    int cellsChanged = 0;
    std::array<std::string, 7> party;  // members 1..6
    std::vector<int> actions;
};
FakeWorld* g_world = nullptr;

class CmdMapPartyTest : public CmdWorld {
protected:
    void SetUp() override {
        CmdWorld::SetUp();
        Interp_RegisterMapPartyCommands();
        g_world = &world;
        savedGameData_ = g_GameData;
        savedScreen_ = g_Screen.savedPartyGraphics;
        g_GameData.Value(15) = 300;
        g_GameData.stringsUtf8 = 1;
        g_CmdServices.currentMapData = [](int* count) -> MapData* {
            *count = g_world->chipCount;
            return g_world->mapLoaded ? &g_world->map : nullptr;
        };
        g_CmdServices.mapCellsChanged = [] { ++g_world->cellsChanged; };
        g_CmdServices.partyGraphic = [](int m) { return g_world->party[static_cast<size_t>(m)]; };
        g_CmdServices.setPartyGraphic = [](int m, const std::string& g) { g_world->party[static_cast<size_t>(m)] = g; };
        g_CmdServices.partyAction = [](int a) { g_world->actions.push_back(a); };
        Resize(10, 8, 0);
    }
    void TearDown() override {
        g_GameData = savedGameData_;
        g_Screen.savedPartyGraphics = savedScreen_;
        g_world = nullptr;
        CmdWorld::TearDown();
    }

    // Every cell of layer 0 set to value.
    void Resize(int w, int h, int32_t value) {
        world.map.header.width = w;
        world.map.header.height = h;
        world.map.InitLayers();
        for (auto& column : world.map.layers[0]) std::fill(column.begin(), column.end(), value);
    }
    int32_t At(int x, int y, int layer = 0) { return world.map.layers[static_cast<size_t>(layer)][x][y]; }
    void Paint(int layerArg, int x, int y, int w, int h, int32_t chip) {
        RunScript({C(242, {layerArg, x, y, w, h, chip})});
    }
    void Party(std::array<std::string, 6> members) {
        for (int m = 1; m <= 6; ++m) world.party[static_cast<size_t>(m)] = members[static_cast<size_t>(m - 1)];
    }
    std::array<std::string, 6> Members() {
        std::array<std::string, 6> out;
        for (int m = 1; m <= 6; ++m) out[static_cast<size_t>(m - 1)] = world.party[static_cast<size_t>(m)];
        return out;
    }

    FakeWorld world;

private:
    GameData savedGameData_;
    std::vector<std::string> savedScreen_;
};

using Six = std::array<std::string, 6>;
constexpr int32_t AUTO3 = 4 * 100000;  // auto tile 3 (chip index 3)

}  // namespace

TEST_F(CmdMapPartyTest, AutoTilePieceCodes) {
    struct Case {
        std::array<bool, 9> joins;
        int32_t piece;
    };
    const Case cases[] = {
        {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 4444},
        {{0, 0, 0, 0, 1, 0, 0, 0, 0}, 0},
        {{0, 1, 0, 0, 1, 0, 0, 0, 0}, 1100},
        {{0, 0, 0, 1, 1, 1, 0, 0, 0}, 2222},
        {{0, 1, 0, 1, 1, 1, 0, 1, 0}, 3333},
        {{1, 1, 0, 1, 1, 0, 0, 0, 0}, 4120},
    };
    for (const Case& c : cases) {
        bool j[9];
        for (int i = 0; i < 9; ++i) j[i] = c.joins[static_cast<size_t>(i)];
        EXPECT_EQ(Interp_AutoTilePiece(j), c.piece);
    }
}

TEST_F(CmdMapPartyTest, PaintingAnAutoTileInsideItsOwnAreaKeepsEveryCellFull) {
    Resize(10, 8, AUTO3 + AUTOTILE_FULL_PIECE);
    Paint(1, 4, 3, 2, 2, 3);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 8; ++y) EXPECT_EQ(At(x, y), AUTO3 + 4444) << x << "," << y;
    EXPECT_EQ(world.cellsChanged, 1);
}

TEST_F(CmdMapPartyTest, APlainChipInAnAutoTileAreaGivesTheRingItsBorder) {
    Resize(10, 8, AUTO3 + AUTOTILE_FULL_PIECE);
    Paint(1, 4, 3, 2, 2, 8);  // literal chip 8 is index 32: plain tile 0
    EXPECT_EQ(At(4, 3), 0);
    EXPECT_EQ(At(5, 4), 0);
    // Left of the block: its right side faces it.
    EXPECT_EQ(At(3, 3), AUTO3 + 4141);  // the right quarters keep only their vertical joins
    EXPECT_EQ(At(3, 4), AUTO3 + 4141);
    // Above the block's left column: the bottom quarters keep their sides.
    EXPECT_EQ(At(4, 2), AUTO3 + 4422);
    // The diagonal neighbour only loses its corner.
    EXPECT_EQ(At(3, 2), AUTO3 + 4443);
    // Cells two away are untouched.
    EXPECT_EQ(At(2, 3), AUTO3 + 4444);
}

TEST_F(CmdMapPartyTest, EdgesClippingVariableChipsAndBounds) {
    // Auto tile on an empty map in the corner: the outside counts as joined.
    Paint(1, 0, 0, 1, 1, 3);
    EXPECT_EQ(At(0, 0), AUTO3 + 4120);  // joined above and to the left only
    // Width 10 from 3 cells before the right edge paints 3 columns.
    Paint(2, 7, 5, 10, 1, 9);
    EXPECT_EQ(At(7, 5, 1), 1);
    EXPECT_EQ(At(9, 5, 1), 1);
    EXPECT_EQ(At(6, 5, 1), 100000);  // the fresh layer's empty cell
    // A variable chip 20 in data of version 220 is chip index 36.
    g_GameData.Value(15) = 220;
    SetVar(1, 20);
    Paint(3, 2, 2, 1, 1, V(1));
    EXPECT_EQ(At(2, 2, 2), 4);
    // Layer arguments 0 and 4, chips past the tile set, starts off the map.
    const MapData before = world.map;
    Paint(0, 1, 1, 1, 1, 9);
    Paint(4, 1, 1, 1, 1, 9);
    Paint(1, 1, 1, 1, 1, 64 - 24);  // index 64 = the chip count
    Paint(1, 10, 0, 1, 1, 9);
    Paint(1, -1, 0, 1, 1, 9);
    EXPECT_EQ(world.map.layers, before.layers);
    world.mapLoaded = false;
    Paint(1, 1, 1, 1, 1, 9);
    EXPECT_EQ(world.map.layers, before.layers);
}

TEST_F(CmdMapPartyTest, InsertReplaceRemove) {
    Party({"A", "B", "C", "D", "E", "F"});
    RunScript({C(270, {1, 1}, 0, {"N"})});
    EXPECT_EQ(Members(), (Six{"N", "A", "B", "C", "D", "E"}));
    RunScript({C(270, {2, 3}, 0, {"R"})});
    RunScript({C(270, {0, 6})});
    EXPECT_EQ(Members(), (Six{"N", "A", "R", "C", "D", ""}));
    // Every member showing the file goes, the hero included.
    Party({"X", "A", "X", "", "X", "B"});
    RunScript({C(270, {3}, 0, {"X"})});
    EXPECT_EQ(Members(), (Six{"", "A", "", "", "", "B"}));
    // Step 1 runs for every command.
    EXPECT_EQ(world.actions, (std::vector<int>{PARTY_MARK_FOLLOWERS, PARTY_MARK_FOLLOWERS, PARTY_MARK_FOLLOWERS,
                                               PARTY_MARK_FOLLOWERS}));
}

TEST_F(CmdMapPartyTest, GraphicTextsFromVariablesAndBackslashes) {
    RunScript({C(270, {2, 1}, 0, {"Chara\\\\Hero.png"})});
    EXPECT_EQ(world.party[1], "Chara\\Hero.png");
    RunScript({C(270, {2, 2}, 0, {std::string("a\x01\x02\x01\x01\x02\x01") + "b"})});
    EXPECT_EQ(world.party[2], "a\\b");
    SetStrVar(4, "FromString.png");
    RunScript({C(270, {0x102, 3, S(4)})});
    EXPECT_EQ(world.party[3], "FromString.png");
    // The argument names a variable that holds the string number.
    SetVar(9, S(4));
    RunScript({C(270, {0x102, 4, V(9)})});
    EXPECT_EQ(world.party[4], "FromString.png");
}

TEST_F(CmdMapPartyTest, MemberNumbersOutsideOneToSixAreReported) {
    Party({"A", "B", "C", "D", "E", "F"});
    RunScript({C(270, {2, 0}, 0, {"Z"})});
    RunScript({C(270, {1, 7}, 0, {"Z"})});
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0][0], "キャラ操作エラー：「0」人目以下の値が指定されました");
    EXPECT_EQ(reports[0][1], "この指定は「1」人目以上でなければなりません");
    EXPECT_EQ(reports[1][0], "キャラ操作エラー：「7」人目以上の値が指定されました");
    EXPECT_EQ(Members(), (Six{"A", "B", "C", "D", "E", "F"}));
    EXPECT_EQ(world.actions.size(), 2u);  // step 1 ran all the same
}

TEST_F(CmdMapPartyTest, PartyWideOperations) {
    auto wide = [&](int sub) { RunScript({C(270, {4 | sub})}); };
    Party({"A", "", "B", "", "C", ""});
    wide(0x00);
    EXPECT_EQ(Members(), (Six{"A", "B", "C", "", "", ""}));
    wide(0x70);  // save
    EXPECT_EQ(g_Screen.savedPartyGraphics, (std::vector<std::string>{"A", "B", "C", "", "", ""}));
    wide(0x10);
    EXPECT_EQ(Members(), (Six{"", "", "", "", "", ""}));
    g_Screen.savedPartyGraphics = {"P", "Q"};
    Party({"A", "B", "C", "D", "E", "F"});
    wide(0x80);  // restore from a shorter list
    EXPECT_EQ(Members(), (Six{"P", "Q", "", "", "", ""}));
    world.actions.clear();
    for (int sub : {0x20, 0x30, 0x40, 0x50, 0x60, 0x90, 0xA0, 0xB0}) wide(sub);
    const std::vector<int> expected = {
        PARTY_MARK_FOLLOWERS, PARTY_GATHER,     PARTY_MARK_FOLLOWERS, PARTY_STOP_FOLLOWING,
        PARTY_MARK_FOLLOWERS, PARTY_FOLLOW_AGAIN, PARTY_MARK_FOLLOWERS, PARTY_HIDE,
        PARTY_MARK_FOLLOWERS, PARTY_SHOW,       PARTY_MARK_FOLLOWERS, PARTY_TAKE_HERO_SPEED,
        PARTY_MARK_FOLLOWERS, PARTY_OWN_SPEED,  PARTY_MARK_FOLLOWERS,
    };
    EXPECT_EQ(world.actions, expected);
    EXPECT_EQ(Members(), (Six{"P", "Q", "", "", "", ""}));
}
