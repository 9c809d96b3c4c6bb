/*
 * Tests the system variables of a Game_Variables store wired to a test screen: integers at 9000000
 * + n and strings at 9900000 + n. Writes are stored, clamped, wrapped or refused, key codes swap,
 * and some values pass through the services whose reports and writes the VarWorld records. The
 * fixture saves the global game data, installs defaults at data version 300 and restores the saved
 * data on teardown, so each test starts from the same settings.
 */
#include <gtest/gtest.h>

#include <string>

#include "VarTestSupport.h"
#include "gamedata/GameData.h"
#include "picture/GameScreen.h"

namespace {

class SystemVariablesTest : public ::testing::Test {
protected:
    // v is built with no variable sizes and pointed at a screen the fixture owns. Game data is
    // saved before the defaults overwrite it, so the destructor can put it back.
    SystemVariablesTest() : v(0, {}) {
        screen = std::make_unique<Game_Screen>(ScreenGeometry());
        v.screen = screen.get();
        savedGameData = g_GameData;
        g_GameData.SetDefaults();
        g_GameData.Value(VAL_DATA_VERSION) = 300;
    }
    ~SystemVariablesTest() override { g_GameData = savedGameData; }

    // Sv and SetSv reach system variable n through the store's ordinary int path, so every clamp
    // and refusal the store applies is exercised here.
    int32_t Sv(int n) { return v.ReadInt(9000000 + n); }
    void SetSv(int n, int32_t value) { v.WriteInt(9000000 + n, value); }

    VarServicesScope scope;
    // w is the recording world the tests inspect: reports, systemWrites, systemStringWrites and
    // the values it answers with.
    VarWorld& w = scope.world();
    Game_Variables v;
    std::unique_ptr<Game_Screen> screen;
    GameData savedGameData;
};

}  // namespace

TEST_F(SystemVariablesTest, WritesStoreClampOrAreRefused) {
    struct Case {
        int n;
        int32_t written;
        int32_t read;
    };
    // Each case is what is written and what then reads back. 70000 reads 4464 (70000 - 65536), and
    // 65537 on 36 reads 1 the same way. 125 is held to 1..10, and 129 and 131 to their limits. A
    // -1 on 1 to 4 reads the default place.
    const Case cases[] = {
        {0, 12, 12},          {1, -1, 16},          {2, -1, 304},          {3, -1, 320},
        {4, -1, 170},         {5, 70000, 4464},     {9, 55, 55},           {14, 255, -1},
        {15, 0, 1},           {16, -5, 1},          {22, 9, 3},            {23, -3, 0},
        {24, 1, 0},           {26, 8, 8},           {31, 99, 0},           {36, 65537, 1},
        {42, -1, 0},          {49, 5, 0},           {50, 5, 0},            {74, 5, 1},
        {87, 4, 4},           {91, -2, -2},         {100, -20, 0},         {121, 1, 0},
        {122, 5, 1},          {125, 0, 1},          {125, 11, 10},         {129, 20000, 10000},
        {131, -200000, -99999}, {134, -1, 0},       {115, 1, 314},         {34, 5, -1},
        {139, 5, -1},         {143, 5, 0},          {144, 5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        SetSv(c.n, c.written);
        EXPECT_EQ(Sv(c.n), c.read);
    }
    // None of these clamps or refusals raises a report, because the world is not in test play.
    EXPECT_TRUE(w.reports.empty());
}

TEST_F(SystemVariablesTest, ChoiceMarginsNeedVersion230) {
    // Below version 230 the writes to 26 and 27 are ignored, so 26 keeps its earlier value. At 230
    // the write to 27 is stored.
    g_GameData.Value(VAL_DATA_VERSION) = 229;
    const int32_t before = Sv(26);
    SetSv(26, 40);
    SetSv(27, 40);
    EXPECT_EQ(Sv(26), before);
    g_GameData.Value(VAL_DATA_VERSION) = 230;
    SetSv(27, 40);
    EXPECT_EQ(Sv(27), 40);
}

TEST_F(SystemVariablesTest, KeyboardKeysSwapAndRefuseBadCodes) {
    EXPECT_EQ(Sv(52), 144);
    // Giving one key another key's code swaps them, so no code is assigned twice.
    SetSv(52, 145);  // cancel's key: the two swap
    EXPECT_EQ(Sv(52), 145);
    EXPECT_EQ(Sv(53), 144);
    SetSv(54, 99);
    EXPECT_EQ(Sv(54), 146);
    EXPECT_TRUE(w.reports.empty());  // outside test play: silent
    // Only in test play is a bad code (356) reported. Either way the key keeps 146.
    w.testPlay = 1;
    SetSv(54, 356);
    EXPECT_EQ(w.reports.size(), 1u);
    EXPECT_EQ(Sv(54), 146);
}

TEST_F(SystemVariablesTest, PadKeysReadAsCodes) {
    EXPECT_EQ(Sv(55), 301);
    EXPECT_EQ(Sv(57), 303);
    // A pad entry reads as a code derived from its mask. An entry that maps to no code reads 0.
    screen->keyConfigPad[2] = 0x40000;
    EXPECT_EQ(Sv(57), 315);
    screen->keyConfigPad[2] = 3;
    EXPECT_EQ(Sv(57), 0);
    // Without the input layer's assignment, codes map to masks with the swap.
    g_VarServices.writeSystemVar = nullptr;
    // Without the services' writer the store swaps the two keys itself, as the keyboard keys do.
    SetSv(55, 302);
    EXPECT_EQ(Sv(55), 302);
    EXPECT_EQ(Sv(56), 301);
}

TEST_F(SystemVariablesTest, EngineValuesGoThroughTheServices) {
    w.systemValues[12] = 1;
    w.systemValues[77] = 2026;
    EXPECT_EQ(Sv(12), 1);
    EXPECT_EQ(Sv(77), 2026);
    EXPECT_EQ(Sv(75), 0);  // not answered: neutral
    SetSv(75, 1);
    SetSv(83, 1);
    SetSv(61, 4);
    EXPECT_EQ(Sv(61), 4);
    ASSERT_EQ(w.systemWrites.size(), 1u);  // 75 and 83 are read-only
    EXPECT_EQ(w.systemWrites[0], (std::pair<int, int32_t>{61, 4}));
}

TEST_F(SystemVariablesTest, SaveSlotStoresStillDriveFrameSkipAndSound) {
    // v is not the live store: it keeps 3, while the engine runs at level 2.
    const Game_Screen liveScreen = g_Screen;
    SetSv(33, 3);
    EXPECT_EQ(Sv(33), 3);
    EXPECT_EQ(g_Screen.frameSkip, 2);
    EXPECT_EQ(g_Screen.frameSkipFactor, 0.25f);
    // The music volumes and rates reach the sound manager from it too; the
    // volume corrections and the scroll stay with the live store.
    SetSv(95, 40);
    SetSv(96, 150);
    SetSv(97, 60);
    SetSv(98, 80);
    SetSv(100, 50);
    SetSv(104, 8);
    EXPECT_EQ(Sv(95), 40);
    const std::vector<std::pair<int, int32_t>> expected{{33, 2}, {95, 40}, {96, 150}, {97, 60}, {98, 80}};
    EXPECT_EQ(w.systemWrites, expected);
    g_Screen = liveScreen;

    // Through the live store the same level is taken.
    w.systemWrites.clear();
    // The live store is saved and restored around these writes so later tests see it unchanged.
    Game_Variables savedLive = g_Variables;
    g_Variables.WriteInt(9000033, 3);
    EXPECT_EQ(g_Screen.frameSkip, 2);
    EXPECT_EQ(g_Screen.frameSkipFactor, 0.25f);
    g_Variables.WriteInt(9000033, 0);
    g_Variables = savedLive;
    // Both writes, 3 and then 0, are passed on. The first is recorded as level 2.
    ASSERT_EQ(w.systemWrites.size(), 2u);
    EXPECT_EQ(w.systemWrites[0], (std::pair<int, int32_t>{33, 2}));
    g_Screen = liveScreen;
}

TEST_F(SystemVariablesTest, RandomStateReadsAndSets) {
    SetSv(110, 777);
    EXPECT_EQ(Sv(110), 777);
}

TEST_F(SystemVariablesTest, SystemStrings) {
    w.characters[VAR_CHARACTER_HERO].graphic = "Hero.png";
    w.characters[Var_FollowerRef(2)].graphic = "F2.png";
    EXPECT_EQ(v.ReadString(9900010), "Hero.png");
    EXPECT_EQ(v.ReadString(9900012), "F2.png");
    EXPECT_EQ(v.ReadString(9900013), "");

    // The length is passed explicitly. The byte runs and the doubled slash are normalised to
    // single slashes, as VarImagePath shows.
    const std::string escaped("CharaChip\x01\x02\x01\x01\x02\x01Hero//a.png", 26);
    v.WriteString(9900010, nullptr, escaped);
    EXPECT_EQ(w.characters[VAR_CHARACTER_HERO].graphic, "CharaChip/Hero/a.png");
    v.WriteString(9900010, nullptr, "../outside.png");  // leaves the game folder: refused
    EXPECT_EQ(w.characters[VAR_CHARACTER_HERO].graphic, "CharaChip/Hero/a.png");

    v.WriteString(9900026, nullptr, "<");
    v.WriteString(9900030, nullptr, "Pano.png");
    EXPECT_EQ(v.ReadString(9900026), "<");
    EXPECT_EQ(screen->panoramaFile, "Pano.png");
    // Only the panorama string (30) is sent to the services. The write to 26 stays in the store.
    ASSERT_EQ(w.systemStringWrites.size(), 1u);
    EXPECT_EQ(w.systemStringWrites[0].first, 30);

    w.systemStrings[54] = "errors";
    EXPECT_EQ(v.ReadString(9900054), "errors");
    // A read-only string ignores the write. 33 leaves the screen's music file empty, and 56 reads
    // empty.
    v.WriteString(9900054, nullptr, "x");  // read-only
    v.WriteString(9900033, nullptr, "x");
    EXPECT_EQ(screen->bgmFile, "");
    EXPECT_EQ(v.ReadString(9900056), "");
    EXPECT_TRUE(w.reports.empty());
}

TEST(VarImagePath, NormalisesEscapedBackslashesAndDoubleSlashes) {
    EXPECT_EQ(Var_NormalizeImagePath(std::string("a\x01\x02\x01\x01\x02\x01" "b", 8)), "a/b");
    EXPECT_EQ(Var_NormalizeImagePath("a////b"), "a/b");
    EXPECT_EQ(Var_NormalizeImagePath("plain.png"), "plain.png");
}

// A fresh screen state holds -1 (the default place) for the message and choice
// places; a script's (or title processing's) write of -1 stores the place the
// tile size gives, any other value as written.
TEST_F(SystemVariablesTest, MessageAndChoicePlacesStartAtMinusOne) {
    const Game_Screen fresh;
    EXPECT_EQ(fresh.messageX, -1);
    EXPECT_EQ(fresh.messageY, -1);
    EXPECT_EQ(fresh.choiceX, -1);
    EXPECT_EQ(fresh.choiceY, -1);
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(Sv(n), -1) << n;
    SetSv(1, 40);
    // Only -1 is replaced by the default place, so -2 is stored as written.
    SetSv(3, -2);
    EXPECT_EQ(Sv(1), 40);
    EXPECT_EQ(Sv(3), -2);
}
