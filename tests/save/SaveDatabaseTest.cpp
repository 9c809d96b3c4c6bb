/*
 * Tests how the variable database is written to and read back from a save. It also checks how a
 * loaded database is merged with the game's current type and item definitions. Tests that go
 * through a whole file first set the game's definitions in the g_VariableDb* globals, then call
 * LoadWith. LoadWith builds a full save for slot 1, clears the save manager and reads the file
 * into the cache.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "SaveFixture.h"
#include "catalog/MessageCatalog.h"
#include "save/SaveDatabase.h"
#include "text/EncodedText.h"

namespace {

// Loads a save made by the fixture writer with this variable database and
// returns the cached snapshot's database.
class SaveDatabaseTest : public SaveTest {
protected:
    // Returns a reference into g_SaveManager.snapshots, not a copy.
    const DataBase& LoadWith(const DataBase& saved, int16_t version = 140, bool utf8 = true) {
        SaveFileOptions o;
        o.version = version;
        o.utf8 = utf8;
        o.sections = save_fakes::SectionBytes(1, g_Variables);
        o.variableDB = &saved;
        PutFile(SlotPath(1), Writer_BuildSave(o));
        // Clearing first makes LoadSlot read the file just written instead of an earlier cached
        // result.
        g_SaveManager.Clear();
        // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
        // void, and this one returns a reference.
        EXPECT_TRUE(g_SaveManager.LoadSlot(1, false, false, SAVE_DEFAULT_PREFIX));
        return g_SaveManager.snapshots[SlotPath(1)].variableDB;
    }
};

TEST_F(SaveDatabaseTest, TablesWriteAndReadInTheCurrentLayout) {
    DataBase db = variableDbFile;
    // Sets an older layout code and a nonzero name rule, to show the writer rewrites the layout in
    // place and keeps the rule.
    db.tables[0].layoutCode = -1;
    db.tables[0].nameRule = 3;
    Save_BeginWrite(false);
    DB_WriteVariableDBToSave(db);
    const std::vector<uint8_t> image = g_SaveBuffer;
    EXPECT_EQ(db.tables[0].layoutCode, -2);  // always written in the current layout
    // 111, T = 2, then the first table: -2, name rule 3, 3 codes.
    const std::vector<uint8_t> head(image.begin(), image.begin() + 17);
    // These 17 bytes are the marker 111, then four little-endian int32 values: table count 2,
    // layout -2 (FE FF FF FF), name rule 3 and item code count 3.
    EXPECT_EQ(head, (std::vector<uint8_t>{111, 2, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 3, 0, 0, 0}));
    EXPECT_EQ(image, Writer_BuildSaveDatabase(&db, true));

    // A clean read must consume the image exactly: no overrun, position at the end, and the
    // save-buffer flag back to 0.
    Save_BeginRead(image);
    DataBase back;
    ASSERT_TRUE(DB_LoadVariableDBFromSave(back));
    EXPECT_EQ(g_SaveOverrun, 0);
    EXPECT_EQ(g_SavePos, static_cast<int64_t>(image.size()));
    EXPECT_EQ(g_DBUseSaveBuffer, 0);
    ASSERT_EQ(back.tables.size(), 2u);
    EXPECT_EQ(back.tables[0].itemCodes, db.tables[0].itemCodes);
    EXPECT_EQ(back.tables[0].nameRule, 3);
    EXPECT_EQ(back.tables[0].rows[1].ints, db.tables[0].rows[1].ints);
    EXPECT_EQ(back.tables[0].rows[1].strings, db.tables[0].rows[1].strings);
    EXPECT_EQ(back.types[0].name, "Party");
}

TEST_F(SaveDatabaseTest, ACutOrHostileTableSetsTheOverrunFlag) {
    DataBase db = variableDbFile;
    Save_BeginWrite(false);
    DB_WriteVariableDBToSave(db);
    const std::vector<uint8_t> image = g_SaveBuffer;
    // Every strict prefix, down to the empty one, must be reported as an overrun rather than read
    // past its end.
    for (size_t length = 0; length < image.size(); ++length) {
        Save_BeginRead(std::vector<uint8_t>(image.begin(), image.begin() + length));
        DataBase back;
        DB_LoadVariableDBFromSave(back);
        ASSERT_EQ(g_SaveOverrun, 1) << length;
        ASSERT_EQ(g_DBUseSaveBuffer, 0);
    }
    const struct {
        size_t at;
        int32_t value;
    } hostile[] = {{1, -1}, {1, 0x7FFFFFFF}, {13, 101}, {13, -4}, {17, 5000}, {29, 0x40000000}, {29, -1}};
    for (const auto& h : hostile) {
        std::vector<uint8_t> bad = image;
        // Stores the value little-endian over four bytes, e.g. -4 becomes FC FF FF FF.
        for (int k = 0; k < 4; ++k) bad[h.at + k] = static_cast<uint8_t>(static_cast<uint32_t>(h.value) >> (8 * k));
        Save_BeginRead(bad);
        DataBase back;
        DB_LoadVariableDBFromSave(back);
        EXPECT_EQ(g_SaveOverrun, 1) << h.at << " " << h.value;
    }
}

TEST_F(SaveDatabaseTest, ItemsAppendedSinceTheSaveAreAddedToEveryRow) {
    // The game now defines four items for type 0, and codes follow kind. Numbers count up from
    // 1000 and texts from 2000, giving 1000, 2000, 1001, 2001.
    g_VariableDbItemKinds = {{1, 2, 1, 2}, {1}};
    g_VariableDbInitialValues = {{0, 0, 14, 0}, {0}};
    const DataBase& db = LoadWith(variableDbFile);
    ASSERT_EQ(db.tables.size(), 2u);
    EXPECT_EQ(db.tables[0].itemCodes, (std::vector<int32_t>{1000, 2000, 1001, 2001}));
    for (const DBRecord& row : db.tables[0].rows) {
        ASSERT_EQ(row.strings.size(), 2u);
        EXPECT_EQ(row.strings[1], "");
        EXPECT_EQ(row.ints.size(), 2u);
    }
    // Only the fourth item is new, so each row gains one empty text. Row 1 keeps its saved numbers
    // 100 and 102; the initial value 14 is not applied over them.
    EXPECT_EQ(db.tables[0].rows[1].ints, (std::vector<int32_t>{100, 102}));
    EXPECT_EQ(db.types[0].itemNames.size(), 4u);
}

TEST_F(SaveDatabaseTest, ATableWithMoreItemsThanTheGameKeepsThemAll) {
    DataBase saved = variableDbFile;
    // The game knows only two items, fewer than the save's three; the extra saved codes and values
    // are kept.
    g_VariableDbItemKinds = {{1, 2}, {1}};
    const DataBase& db = LoadWith(saved);
    EXPECT_EQ(db.tables[0].itemCodes, saved.tables[0].itemCodes);
    EXPECT_EQ(db.tables[0].rows[0].ints, saved.tables[0].rows[0].ints);
}

TEST_F(SaveDatabaseTest, TypesTheGameGainedGetFreshTables) {
    DataBase saved = variableDbFile;
    // The save holds only type 0, so the game's second type must be given a new table and names
    // when loaded.
    saved.tables.resize(1);
    saved.types.resize(1);
    const DataBase& db = LoadWith(saved);
    ASSERT_EQ(db.tables.size(), 2u);
    EXPECT_EQ(db.tables[1].rows.size(), 1u);
    EXPECT_EQ(db.types[1].dataNames.size(), 1u);
    EXPECT_EQ(db.tables[0].rows[1].ints[0], 100);
}

// A game update gave a large type 99 more texts: every saved row gains them.
// That is the game's doing, not the file's, so the save the player wrote loads
// back, also with rows its scripts added past the game's own; a file whose
// rows would make the extension past any sane size is still refused, as too
// large (no damage of the file's): left as it is, not set aside.
TEST_F(SaveDatabaseTest, AGameThatGainedItemsLoadsItsLargeSaves) {
    const struct Case {
        int savedRows;
        int gameRows;  // the rows the game's own database holds
        bool loads;
    } cases[] = {{16000, 16000, true}, {24000, 1, true}, {400000, 1, false}};
    std::vector<int> kinds(1, 1);
    // One number item followed by 99 text items, 100 in all. The saved type has only the number
    // item, so every row gains 99 texts.
    kinds.resize(100, 2);  // the saved number, then 99 texts
    for (const Case& c : cases) {
        SCOPED_TRACE(c.savedRows);
        g_VariableDbItemKinds = {kinds, {1}};
        g_VariableDbInitialValues = {std::vector<int>(100, 0), {0}};
        g_VariableDbFileDataCounts = {c.gameRows, 1};
        DataBase saved = Writer_EmptyDatabase(DB_KIND_VARIABLE);
        Writer_AddType(saved, "Party", "N", c.savedRows);
        Writer_AddType(saved, "Flags", "N", 1);
        // Marks the last saved row, which lies past the game's own rows in the second case, to
        // show it survives the load.
        saved.tables[0].rows[c.savedRows - 1].ints[0] = 11;
        SaveFileOptions o;
        o.sections = save_fakes::SectionBytes(1, g_Variables);
        o.variableDB = &saved;
        // Removes any .broken file left by an earlier case so the check below sees only this load.
        std::filesystem::remove(SlotPath(1) + ".broken");
        const std::vector<uint8_t> file = Writer_BuildSave(o);
        PutFile(SlotPath(1), file);
        g_SaveManager.Clear();
        reports.clear();
        ASSERT_EQ(g_SaveManager.LoadSlot(1, false, false, SAVE_DEFAULT_PREFIX), c.loads);
        EXPECT_FALSE(Exists(SlotPath(1) + ".broken"));
        if (!c.loads) {
            EXPECT_EQ(ReadFile(SlotPath(1)), file);
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].rfind(std::string(Msg_Translate("セーブデータが大きすぎるため読み込めませんでした")) + "|", 0), 0u) << reports[0];
            continue;
        }
        const DataBase& db = g_SaveManager.snapshots[SlotPath(1)].variableDB;
        ASSERT_EQ(db.tables[0].rows.size(), static_cast<size_t>(c.savedRows));
        EXPECT_EQ(db.tables[0].rows.back().ints, std::vector<int32_t>{11});
        EXPECT_EQ(db.tables[0].rows.back().strings.size(), 99u);
        EXPECT_EQ(db.tables[0].itemCodes.size(), 100u);
        g_SaveManager.Clear();
    }
    // Resets the row counts so later tests use the game's defaults.
    g_VariableDbFileDataCounts.clear();
}

TEST_F(SaveDatabaseTest, LegacyTextCodesAreUpgradedBelowVersion125) {
    std::string legacy;
    // Finds a byte after \x01 that the upgrade actually changes, instead of relying on any one
    // code.
    for (int c = 1; c < 256 && legacy.empty(); ++c) {
        const std::string probe = std::string("a\x01", 2) + static_cast<char>(c) + "bcdefgh";
        if (Text_UpgradeLegacyCodes(probe) != probe) legacy = probe;
    }
    ASSERT_FALSE(legacy.empty());
    DataBase saved = variableDbFile;
    saved.tables[0].rows[0].strings[0] = legacy;
    EXPECT_EQ(LoadWith(saved, 125).tables[0].rows[0].strings[0], legacy);
    // Version 125 keeps the text as saved; 124 and older upgrade it.
    EXPECT_EQ(LoadWith(saved, 124).tables[0].rows[0].strings[0], Text_UpgradeLegacyCodes(legacy));
}

TEST_F(SaveDatabaseTest, TextsOfACodePageSaveAreConverted) {
    DataBase saved = variableDbFile;
    saved.tables[0].rows[0].strings[0] = "セーブ";
    // Written with utf8 false, the text must come back equal to the UTF-8 original, and the global
    // flag records the file's encoding as 0.
    const DataBase& db = LoadWith(saved, 140, false);
    EXPECT_EQ(db.tables[0].rows[0].strings[0], "セーブ");
    EXPECT_EQ(g_SaveStringsUtf8, 0);
}

}  // namespace
