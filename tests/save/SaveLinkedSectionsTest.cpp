#include <gtest/gtest.h>

#include <filesystem>

#include "SaveFixture.h"
#include "catalog/MessageCatalog.h"
#include "interpreter/VarSaveImage.h"
#include "shell/ServiceLinks.h"

namespace {

// The player links the sections that the records own; a save of the running
// game read back into the cache holds the same map, hero, screen and
// variables.
TEST_F(SaveTest, TheLinkedSectionsRoundTripTheRunningGame) {
    Shell_LinkServices();
    g_SaveGameHooks.shutdown = [] { ++shutdowns; };

    g_Map.mapId = 3;
    g_Player.x = 14;
    g_Player.y = 22;
    g_Player.direction = 8;
    g_Player.graphicName = "CharaChip/Hero.png";
    g_Player.followers[1].graphicName = "CharaChip/Elder.png";
    g_Screen.reservedText = "dusk";
    g_Variables.intSets[0][2] = -77;
    g_Pictures.Clear(false);

    ASSERT_TRUE(g_SaveManager.SaveSlot(6, SAVE_DEFAULT_PREFIX)) << (reports.empty() ? "" : reports[0]);
    g_SaveManager.Clear();
    ASSERT_TRUE(g_SaveManager.LoadSlot(6, false, false, SAVE_DEFAULT_PREFIX)) << (reports.empty() ? "" : reports[0]);
    const Game_SaveSnapshot& s = g_SaveManager.snapshots[SlotPath(6)];
    EXPECT_EQ(s.map.mapId, 3);
    EXPECT_EQ(s.player.x, 14);
    EXPECT_EQ(s.player.y, 22);
    EXPECT_EQ(s.player.direction, 8);
    EXPECT_EQ(s.player.graphicName, "CharaChip/Hero.png");
    EXPECT_EQ(s.player.followers[1].graphicName, "CharaChip/Elder.png");
    EXPECT_EQ(s.screen.reservedText, "dusk");
    EXPECT_EQ(s.variables.intSets[0][2], -77);
    EXPECT_TRUE(s.pictures.pictures.empty());
    EXPECT_TRUE(reports.empty()) << reports[0];
}

// What a save's writer counts of the records it writes is what its reader
// charges to the load's memory budget, record for record: the writer holds a
// save to the loader's own bound with it. A running game holding records of
// every kind a reader charges (map cells, flags, events, routes, followers,
// trails, overlay names, pictures with filters, screen lists, database tables
// of numbers, of texts and of no items), saved and read back into the cache.
TEST_F(SaveTest, TheWriterCountsWhatTheReaderCharges) {
    Shell_LinkServices();
    g_Map.mapId = 1;
    g_Map.mapData.header.width = 7;
    g_Map.mapData.header.height = 5;
    for (auto& layer : g_Map.mapData.layers) layer.assign(7, std::vector<int32_t>(5, 3));
    g_Map.tileFlags.assign(40, 1);
    g_Map.events.resize(9);
    g_Map.events[2].route.commands.resize(4);
    g_Map.events[3].overlayNames = {"a", "b"};
    g_Map.reservedInts.assign(6, 2);
    g_Player.followers[0].savedRoute.commands.resize(3);
    g_Player.stepTrail.assign(11, 4);
    g_Player.slideTrailX.assign(5, 1);
    g_Player.slideTrailY.assign(5, 2);
    g_Player.reservedInts.assign(2, 8);
    g_Pictures.Clear(false);
    g_Pictures.pictures.resize(3);
    g_Pictures.pictures[1].filters = {{1, 2, 3, 4, 5}, {6}};
    g_Screen.savedPartyGraphics = {"x", "y", "z"};
    g_Screen.followerShadows = {1, 2};
    DataBase db = Writer_EmptyDatabase(DB_KIND_VARIABLE);
    Writer_AddType(db, "Numbers", "NNN", 70);
    Writer_AddType(db, "Texts", "SNS", 12);
    Writer_AddType(db, "Bare", "", 300);
    g_VariableDB.tables = db.tables;

    ASSERT_TRUE(g_SaveManager.SaveSlot(6, SAVE_DEFAULT_PREFIX)) << (reports.empty() ? "" : reports[0]);
    Save_BeginWrite(true);
    Save_BeginTally();
    g_SaveManager.snapshots[SlotPath(6)].WriteBody();
    const SaveTally tally = Save_EndTally();
    Save_BeginWrite(false);
    const int64_t fileBytes = static_cast<int64_t>(std::filesystem::file_size(SlotPath(6)));

    g_SaveManager.Clear();
    ASSERT_TRUE(g_SaveManager.LoadSlot(6, false, false, SAVE_DEFAULT_PREFIX)) << (reports.empty() ? "" : reports[0]);
    EXPECT_TRUE(reports.empty()) << reports[0];
    const Game_SaveSnapshot& s = g_SaveManager.snapshots[SlotPath(6)];
    ASSERT_EQ(s.variableDB.tables.size(), 3u);
    EXPECT_EQ(s.variableDB.tables[2].rows.size(), 300u);
    EXPECT_EQ(s.map.events.size(), 9u);
    // A cache read is charged what the readers took and the file's bytes.
    EXPECT_EQ(g_SaveManager.charged[SlotPath(6)] - fileBytes, tally.records);
    // Every kind counted: far more than the database alone.
    EXPECT_GT(tally.records, 300 * 128 + 9 * static_cast<int64_t>(sizeof(Game_Event)));
    EXPECT_EQ(tally.apart, Vars_ImageCharge(g_Variables));
}

// The self variables of as many common events as the list may hold are
// saved and load back; a store of one list more (which no game builds: the
// list is refused past that count) is no save a load would read, so it is
// refused as too large before anything is written, the slot's old file whole.
TEST_F(SaveTest, CommonEventListsUpToTheListsBoundAreSavedAndNoMore) {
    Shell_LinkServices();
    g_Pictures.Clear(false);
    struct Case {
        size_t lists;
        bool saved;
    } const cases[] = {{CE_MAX_ENTRIES, true}, {CE_MAX_ENTRIES + 1, false}};
    std::string lastWritten;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lists);
        reports.clear();
        g_Variables.commonSelfInts.assign(c.lists, std::vector<int32_t>(VAR_COMMON_SELF_INTS, 0));
        g_Variables.commonSelfStrings.assign(c.lists, std::vector<std::string>(VAR_COMMON_SELF_STRINGS));
        g_Variables.commonSelfInts[CE_MAX_ENTRIES - 1][4] = 99;
        g_Variables.commonSelfStrings[CE_MAX_ENTRIES - 1][1] = "last";
        g_Variables.intSets[0][0] = static_cast<int32_t>(c.lists);
        EXPECT_EQ(g_SaveManager.SaveSlot(7, SAVE_DEFAULT_PREFIX), c.saved);
        g_SaveManager.Clear();
        if (!c.saved) {
            ASSERT_EQ(reports.size(), 1u);
            const std::string title = Msg_Translate(
                "エラー：セーブデータが大きすぎるため保存できませんでした（読み込むときに要るメモリがプレイヤーの上限を超えます）");
            EXPECT_EQ(reports[0].rfind(title + "|" + SlotPath(7) + "|", 0), 0u) << reports[0];
            EXPECT_EQ(TempDir::Read(SlotPath(7)), lastWritten);
            continue;
        }
        EXPECT_TRUE(reports.empty()) << reports[0];
        lastWritten = TempDir::Read(SlotPath(7));
        ASSERT_TRUE(g_SaveManager.LoadSlot(7, false, false, SAVE_DEFAULT_PREFIX)) << (reports.empty() ? "" : reports[0]);
        const Game_Variables& v = g_SaveManager.snapshots[SlotPath(7)].variables;
        ASSERT_EQ(v.commonSelfInts.size(), c.lists);
        EXPECT_EQ(v.commonSelfInts[CE_MAX_ENTRIES - 1][4], 99);
        EXPECT_EQ(v.commonSelfStrings[CE_MAX_ENTRIES - 1][1], "last");
        EXPECT_EQ(v.intSets[0][0], static_cast<int32_t>(c.lists));
        g_SaveManager.Clear();
    }
}

}  // namespace
