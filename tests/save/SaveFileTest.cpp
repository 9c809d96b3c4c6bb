#include <gtest/gtest.h>

#include <filesystem>

#include "SaveFixture.h"
#include "support/ArchiveLayer.h"
#include "catalog/MessageCatalog.h"
#include "data/FileHandle.h"
#include "data/ReadBudget.h"
#include "data/FileStreamOps.h"
#include "data/archive/ArchiveMount.h"
#include "platform/Format.h"
#include "platform/MsRand.h"
#include "platform/PlatFileWrite.h"
#include "platform/SafeFile.h"
#include "writer/archive/ArchivePacker.h"

namespace {

std::vector<uint8_t> Plain(std::vector<uint8_t> file) {
    const uint8_t seeds[3] = {file[0], file[3], file[9]};
    DataFile_Descramble(file, 20, file.size(), 3, seeds, DESCRAMBLE_NONE, nullptr, "");
    return file;
}

const std::string kBroken = Msg_Translate("セーブデータが破損しています、.brokenファイルに置き換えました");

TEST(SaveSlotName, FollowsThePrintfRuleAndRefusesUnsafeNames) {
    const struct {
        int slot;
        std::string prefix;
        std::string name;
    } cases[] = {
        {3, "Save/SaveData", "Save/SaveData03.sav"},
        {120, "Save/SaveData", "Save/SaveData120.sav"},
        {0, "Save/Slot.dat", "Save/Slot.dat"},
        {-3, "Save/SaveData", "Save/SaveData-03.sav"},
        {3, "Save/../x", ""},
        {0, "Save/../x.sav", ""},
        {0, "C:/x.sav", ""},
        {7, "/etc/x", ""},
        {1, std::string(248, 'a'), std::string(248, 'a') + "01.sav"},  // 254 bytes
        {10, std::string(250, 'a'), ""},                                // 256 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix.substr(0, 20) + " slot " + std::to_string(c.slot));
        EXPECT_EQ(Save_SlotName(c.slot, c.prefix), c.name);
    }
}

TEST_F(SaveTest, TheFileHasTheHeaderTitleVersionAndTrailingBytes) {
    ASSERT_TRUE(g_SaveManager.SaveSlot(3, SAVE_DEFAULT_PREFIX));
    const std::vector<uint8_t> file = ReadFile(SlotPath(3));
    ASSERT_GT(file.size(), 140u);

    // Seeds, then noise, from the run time's generator seeded with the second.
    MsRand rng(static_cast<uint32_t>(clock));
    uint8_t seeds[3];
    for (uint8_t& s : seeds) s = static_cast<uint8_t>(rng.Next() & 0xFF);
    uint8_t noise[20];
    for (uint8_t& n : noise) n = static_cast<uint8_t>((rng.Next() >> 8) & 0xFF);
    EXPECT_EQ(file[0], seeds[0]);
    EXPECT_EQ(file[3], seeds[1]);
    EXPECT_EQ(file[9], seeds[2]);
    EXPECT_EQ(file[6], 'U');
    EXPECT_EQ(file[8], 0);
    for (int i : {1, 4, 5, 7, 10, 15, 19}) EXPECT_EQ(file[i], noise[i]) << i;

    const std::vector<uint8_t> plain = Plain(file);
    // 25, the title "Save Test" with an int16 length, version 140.
    const std::vector<uint8_t> head(plain.begin() + 20, plain.begin() + 35);
    EXPECT_EQ(head, (std::vector<uint8_t>{25, 10, 0, 'S', 'a', 'v', 'e', ' ', 'T', 'e', 's', 't', 0, 0x8C, 0x00}));
    // The map section follows at once.
    EXPECT_EQ(plain[35], 5);
    // The body ends with the replay flag 0 and the marker, then 100 zeros.
    const size_t end = plain.size() - 101;
    EXPECT_EQ(plain[end], 25);
    EXPECT_EQ(plain[end - 1], 0);
    for (size_t i = end + 1; i < plain.size(); ++i) ASSERT_EQ(plain[i], 0) << i;
    // The check byte is the sum of the plain body through the end marker.
    unsigned sum = 0;
    for (size_t i = 20; i <= end; ++i) sum += plain[i];
    EXPECT_EQ(file[2], static_cast<uint8_t>(sum));
}

TEST_F(SaveTest, TwoSavesWithinOneSecondAreIdentical) {
    ASSERT_TRUE(g_SaveManager.SaveSlot(1, SAVE_DEFAULT_PREFIX));
    const auto first = ReadFile(SlotPath(1));
    ASSERT_TRUE(g_SaveManager.SaveSlot(1, SAVE_DEFAULT_PREFIX));
    EXPECT_EQ(ReadFile(SlotPath(1)), first);
    ++clock;
    ASSERT_TRUE(g_SaveManager.SaveSlot(1, SAVE_DEFAULT_PREFIX));
    EXPECT_NE(ReadFile(SlotPath(1)), first);
}

TEST_F(SaveTest, AStateRoundTripsThroughTheCacheAndTheRunningGame) {
    ASSERT_TRUE(g_SaveManager.SaveSlot(4, SAVE_DEFAULT_PREFIX));
    EXPECT_EQ(g_Screen.lastSaveSlot, 4);
    const std::string path = SlotPath(4);
    EXPECT_TRUE(g_SaveManager.cached[path]);
    EXPECT_EQ(g_SaveManager.snapshots[path].screen.loadSucceeded, 1);
    EXPECT_EQ(g_SaveManager.snapshots[path].screen.lastSaveSlot, -1);  // the copy keeps its old value

    // Read back into the cache from the file.
    g_SaveManager.Clear();
    ASSERT_TRUE(g_SaveManager.LoadSlot(4, false, false, SAVE_DEFAULT_PREFIX));
    const Game_SaveSnapshot& s = g_SaveManager.snapshots[path];
    EXPECT_EQ(s.variables.screen, &s.screen);
    EXPECT_EQ(s.screen.loadSucceeded, 1);
    EXPECT_EQ(s.map.mapId, 5);
    EXPECT_EQ(s.map.displayX, 640);
    EXPECT_EQ(s.map.baseChipImage, "Village.png");
    EXPECT_EQ(s.screen.bgmNumber, 3);
    EXPECT_EQ(s.screen.reservedText, "mark");
    EXPECT_EQ(s.variables.intSets[0][2], 42);
    EXPECT_EQ(s.player.formationStep, 6);
    EXPECT_EQ(s.pictures.count, 2);
    ASSERT_EQ(s.variableDB.tables.size(), 2u);
    EXPECT_EQ(s.variableDB.tables[0].rows[1].ints[0], 777);
    EXPECT_EQ(s.variableDB.tables[0].rows[1].strings[0], "r1i1");
    EXPECT_EQ(s.variableDB.types.size(), 2u);  // the definitions come from the game's file
    EXPECT_TRUE(RunningGameUntouched());

    // Into the running game, after changing it.
    g_Map.mapId = 9;
    g_Variables.intSets[0][2] = 0;
    g_VariableDB.tables[0].rows[1].ints[0] = 0;
    g_Pictures.count = 0;
    ASSERT_TRUE(g_SaveManager.LoadSlot(4, true, false, SAVE_DEFAULT_PREFIX));
    // The saved music waits for the first frame after the load, which starts
    // it again; nothing plays meanwhile.
    EXPECT_EQ(g_Screen.savedBgmEntry, 3);
    EXPECT_EQ(g_Screen.bgmNumber, -1);
    g_Screen.bgmNumber = g_Screen.savedBgmEntry;
    EXPECT_TRUE(RunningGameUntouched());
    EXPECT_EQ(g_Variables.screen, &g_Screen);
    EXPECT_EQ(g_Screen.lastSaveSlot, 4);
    EXPECT_TRUE(g_SaveManager.snapshots.empty());
    EXPECT_TRUE(g_SaveManager.cached.empty());
    EXPECT_TRUE(reports.empty());
}

// A save the game ships inside a data archive ("Save.vorn" in the root stands
// for the save folder) is read by the real loader like a loose one; a loose
// file in the write folder still comes first.
TEST_F(SaveTest, ASaveShippedInADataArchiveLoadsAndALooseOneComesFirst) {
    ASSERT_TRUE(g_SaveManager.SaveSlot(4, SAVE_DEFAULT_PREFIX));
    const std::vector<uint8_t> shipped = ReadFile(SlotPath(4));
    std::filesystem::remove_all(dir.Path() + "/Save");
    std::vector<uint8_t> archive;
    std::string error;
    ASSERT_TRUE(Pack_BuildArchive({{"SaveData04.sav", shipped}}, PackOptions(), archive, &error)) << error;
    PutFile(dir.Path() + "/Save.vorn", archive);

    const ScopedArchiveLayer archives(dir.Path());

    g_SaveManager.Clear();
    ASSERT_TRUE(g_SaveManager.LoadSlot(4, false, false, SAVE_DEFAULT_PREFIX));
    EXPECT_EQ(g_SaveManager.snapshots[SlotPath(4)].map.mapId, 5);
    EXPECT_EQ(g_SaveManager.snapshots[SlotPath(4)].variables.intSets[0][2], 42);

    g_Map.mapId = 9;
    ASSERT_TRUE(g_SaveManager.SaveSlot(4, SAVE_DEFAULT_PREFIX));
    g_SaveManager.Clear();
    ASSERT_TRUE(g_SaveManager.LoadSlot(4, false, false, SAVE_DEFAULT_PREFIX));
    EXPECT_EQ(g_SaveManager.snapshots[SlotPath(4)].map.mapId, 9);
    EXPECT_TRUE(reports.empty());
}

TEST_F(SaveTest, WritingMakesTheSaveFolderAndReplacesTheOldFile) {
    ASSERT_FALSE(Exists(dir.Path() + "/Save"));
    ASSERT_TRUE(g_SaveManager.SaveSlot(2, SAVE_DEFAULT_PREFIX));
    EXPECT_TRUE(Exists(SlotPath(2)));
    g_Map.mapId = 6;
    ++clock;
    ASSERT_TRUE(g_SaveManager.SaveSlot(2, SAVE_DEFAULT_PREFIX));
    EXPECT_EQ(Plain(ReadFile(SlotPath(2)))[35], 6);
    // Nothing but the save is left in the folder.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path() + "/Save")) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
}

TEST_F(SaveTest, AFailedWriteKeepsTheOldSaveAndIsReported) {
    ASSERT_TRUE(g_SaveManager.SaveSlot(2, SAVE_DEFAULT_PREFIX));
    const auto before = ReadFile(SlotPath(2));
    g_SaveManager.pending[SlotPath(2)] = 1;
    g_Map.mapId = 8;
    ++clock;
    Plat_SetWriteFailureAfter(10);  // the disk fills up during the write
    EXPECT_FALSE(g_SaveManager.SaveSlot(2, SAVE_DEFAULT_PREFIX));
    Plat_SetWriteFailureAfter(-1);
    EXPECT_EQ(ReadFile(SlotPath(2)), before);
    EXPECT_TRUE(AnyReportContains(Msg_Translate("エラー：セーブデータが保存できませんでした、ファイルのアクセス権限を確認してください")));
    EXPECT_EQ(g_SaveManager.pending[SlotPath(2)], 1);  // flags as they were
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path() + "/Save")) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);  // no temporary file left behind
}

// A save folder that is a symbolic link (to a sync folder, say) is not written
// through; the report names the file and says that a link is the reason.
TEST_F(SaveTest, ASaveFolderThatIsALinkIsReportedWithItsReason) {
    const std::string elsewhere = dir.Path() + "/elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::remove_all(dir.Path() + "/Save");
    std::filesystem::create_directory_symlink(elsewhere, dir.Path() + "/Save");
    EXPECT_FALSE(g_SaveManager.SaveSlot(1, SAVE_DEFAULT_PREFIX));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("SaveData01.sav"), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find(SafeFile_ErrorText(SAFE_LINK)), std::string::npos) << reports[0];
}

// One bound for what is read and what is written: a save of exactly the
// largest size is written and read back; one byte more is refused when
// written, with a report that says so, the old file whole; a file past the
// bound is never read (its slot reads as empty): it is told of once as too
// large and left as it is.
TEST_F(SaveTest, ASaveLargerThanTheLoaderReadsIsRefusedWhenWritten) {
    g_Map.baseChipImage = std::string(5000, 'x');
    ASSERT_TRUE(g_SaveManager.SaveSlot(1, SAVE_DEFAULT_PREFIX));
    const std::vector<uint8_t> first = ReadFile(SlotPath(1));
    Save_SetMaxFileBytes(static_cast<int64_t>(first.size()));
    ASSERT_TRUE(g_SaveManager.SaveSlot(2, SAVE_DEFAULT_PREFIX));
    const std::vector<uint8_t> atTheBound = ReadFile(SlotPath(2));
    EXPECT_EQ(atTheBound.size(), first.size());
    g_SaveManager.Clear();
    EXPECT_TRUE(g_SaveManager.LoadSlot(2, false, false, SAVE_DEFAULT_PREFIX));

    g_Map.baseChipImage += "x";
    ++clock;
    EXPECT_FALSE(g_SaveManager.SaveSlot(2, SAVE_DEFAULT_PREFIX));
    EXPECT_EQ(ReadFile(SlotPath(2)), atTheBound);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind(Fmt_Format(Msg_Translate("エラー：セーブデータが大きすぎるため保存できませんでした（読み込めるのは%dMiBまでです）"), 0), 0),
              0u)
        << reports[0];

    std::vector<uint8_t> longer = atTheBound;
    longer.push_back(0);
    PutFile(SlotPath(3), longer);
    g_SaveManager.Clear();
    EXPECT_FALSE(g_SaveManager.LoadSlot(3, false, false, SAVE_DEFAULT_PREFIX));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], Msg_Translate("セーブデータが大きすぎるため読み込めませんでした") + std::string("|") +
                              Fmt_Format(Msg_Translate("ファイルはそのままにしました：%s"), SlotPath(3).c_str()) + "|");
    EXPECT_EQ(ReadFile(SlotPath(3)), longer);
    EXPECT_FALSE(Exists(SlotPath(3) + ".broken"));
    g_SaveManager.Clear();
    EXPECT_FALSE(g_SaveManager.LoadSlot(3, false, false, SAVE_DEFAULT_PREFIX));
    EXPECT_EQ(reports.size(), 2u);  // told once
    // A run that reads more.
    Save_SetMaxFileBytes(0);
    Save_ForgetRefusedInPlace();
    g_SaveManager.Clear();
    EXPECT_TRUE(g_SaveManager.LoadSlot(3, false, false, SAVE_DEFAULT_PREFIX));
}

// A save whose records would take more memory than a load of its size may
// build is refused when written, by the charges the reader takes, with a
// report that says so, the old file whole; just below that it is written and
// loads back. The rows of a type without items take no bytes in the file and
// 128 in memory (the record, its list of one text, its name).
TEST_F(SaveTest, ASaveWhoseRecordsPassWhatALoadMayBuildIsRefusedWhenWritten) {
    ASSERT_TRUE(g_SaveManager.SaveSlot(1, SAVE_DEFAULT_PREFIX));
    const std::vector<uint8_t> first = ReadFile(SlotPath(1));
    DBTable bare;
    bare.itemCodes.clear();
    g_VariableDB.tables.push_back(bare);
    // The file stays near its smallest: the budget is its base and a little.
    const int64_t budget = Read_MemoryBudget(static_cast<int64_t>(first.size()) + 64);
    for (const bool fits : {false, true}) {
        SCOPED_TRACE(fits ? "below" : "past");
        const int64_t rows = budget / 128 + (fits ? -1000 : 1000);
        g_VariableDB.tables.back().rows.assign(static_cast<size_t>(rows), DBRecord());
        reports.clear();
        ++clock;
        EXPECT_EQ(g_SaveManager.SaveSlot(1, SAVE_DEFAULT_PREFIX), fits);
        if (!fits) {
            EXPECT_EQ(ReadFile(SlotPath(1)), first);
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].rfind(std::string(Msg_Translate("エラー：セーブデータが大きすぎるため保存できませんでした（読み込むときに要るメモリがプレイヤーの上限を超えます）")) + "|" + SlotPath(1) + "|", 0),
                      0u)
                << reports[0];
            continue;
        }
        EXPECT_TRUE(reports.empty()) << reports[0];
        g_VariableDB.tables.back().rows.clear();
        g_SaveManager.Clear();
        ASSERT_TRUE(g_SaveManager.LoadSlot(1, false, false, SAVE_DEFAULT_PREFIX)) << (reports.empty() ? "" : reports[0]);
        const DataBase& db = g_SaveManager.snapshots[SlotPath(1)].variableDB;
        ASSERT_GE(db.tables.size(), g_VariableDB.tables.size());
        EXPECT_EQ(db.tables[g_VariableDB.tables.size() - 1].rows.size(), static_cast<size_t>(rows));
    }
}

TEST_F(SaveTest, MorePicturesThanTheCountHoldsAreRefusedWithAReport) {
    g_Pictures.count = 32768;
    EXPECT_FALSE(g_SaveManager.SaveSlot(1, SAVE_DEFAULT_PREFIX));
    EXPECT_FALSE(Exists(SlotPath(1)));
    EXPECT_EQ(reports.size(), 1u);
    g_Pictures.count = 32767;
    EXPECT_TRUE(g_SaveManager.SaveSlot(1, SAVE_DEFAULT_PREFIX));
}

TEST_F(SaveTest, SavingIsRefusedForUnsafePrefixesAndSkippedDuringPlayback) {
    EXPECT_FALSE(g_SaveManager.SaveSlot(0, "Save/../x.sav"));
    EXPECT_TRUE(reports.empty());  // outside test play nothing is shown
    g_TestPlay = 1;
    EXPECT_FALSE(g_SaveManager.SaveSlot(3, "C:/x"));
    EXPECT_EQ(reports.size(), 1u);
    g_TestPlay = 0;
    EXPECT_FALSE(Exists(dir.Path() + "/x.sav"));

    g_ReplayPlayback = 1;
    EXPECT_TRUE(g_SaveManager.SaveSlot(1, SAVE_DEFAULT_PREFIX));
    g_ReplayPlayback = 0;
    EXPECT_FALSE(Exists(SlotPath(1)));
    EXPECT_TRUE(g_SaveManager.snapshots.empty());
}

TEST_F(SaveTest, MissingAndNegativeSlotsAreNotReadAgainFromTheCache) {
    EXPECT_FALSE(g_SaveManager.LoadSlot(-3, false, false, SAVE_DEFAULT_PREFIX));
    EXPECT_TRUE(g_SaveManager.missing.empty());
    EXPECT_FALSE(g_SaveManager.LoadSlot(5, false, false, SAVE_DEFAULT_PREFIX));
    EXPECT_TRUE(g_SaveManager.missing[SlotPath(5)]);
    // The file appears, but the cache remembers it missing.
    ASSERT_TRUE(g_SaveManager.SaveSlot(5, SAVE_DEFAULT_PREFIX));
    EXPECT_FALSE(g_SaveManager.LoadSlot(6, false, false, SAVE_DEFAULT_PREFIX));
    std::filesystem::copy_file(SlotPath(5), SlotPath(6));
    EXPECT_FALSE(g_SaveManager.LoadSlot(6, false, false, SAVE_DEFAULT_PREFIX));
    // An apply load always reads the file.
    EXPECT_TRUE(g_SaveManager.LoadSlot(6, true, false, SAVE_DEFAULT_PREFIX));
}

TEST_F(SaveTest, TruncationAtEveryOffsetIsRefusedWithoutTouchingTheGame) {
    ASSERT_TRUE(g_SaveManager.SaveSlot(1, SAVE_DEFAULT_PREFIX));
    const auto whole = ReadFile(SlotPath(1));
    const size_t bodyEnd = whole.size() - 100;  // just past the end marker
    for (size_t length = 0; length < bodyEnd; ++length) {
        SCOPED_TRACE(length);
        std::filesystem::remove_all(dir.Path() + "/Save");
        PutFile(SlotPath(1), std::vector<uint8_t>(whole.begin(), whole.begin() + length));
        reports.clear();
        ASSERT_FALSE(g_SaveManager.LoadSlot(1, true, false, SAVE_DEFAULT_PREFIX));
        ASSERT_TRUE(RunningGameUntouched());
        ASSERT_EQ(exitCode, -1);
        ASSERT_EQ(shutdowns, 0);
        ASSERT_LE(reports.size(), 1u);
    }
    // Cut anywhere in the trailing bytes, the save is whole.
    for (size_t length : {bodyEnd, whole.size() - 1}) {
        PutFile(SlotPath(1), std::vector<uint8_t>(whole.begin(), whole.begin() + length));
        EXPECT_TRUE(g_SaveManager.LoadSlot(1, false, false, SAVE_DEFAULT_PREFIX)) << length;
        g_SaveManager.Clear();
    }
}

TEST_F(SaveTest, ACheckMismatchSetsTheFileAsideAndTheGameGoesOn) {
    ASSERT_TRUE(g_SaveManager.SaveSlot(1, SAVE_DEFAULT_PREFIX));
    auto file = ReadFile(SlotPath(1));
    file[2] ^= 0x10;  // the check byte no longer matches the body
    for (const char* aside : {".broken", ".brokenx"}) {
        SCOPED_TRACE(aside);
        PutFile(SlotPath(1), file);
        reports.clear();
        EXPECT_FALSE(g_SaveManager.LoadSlot(1, true, false, SAVE_DEFAULT_PREFIX));
        EXPECT_EQ(exitCode, -1);
        EXPECT_TRUE(RunningGameUntouched());
        EXPECT_TRUE(Exists(SlotPath(1) + aside));
        EXPECT_FALSE(Exists(SlotPath(1)));
        EXPECT_EQ(reports.size(), 1u);
        EXPECT_FALSE(g_SaveManager.cached[SlotPath(1)]);
    }
    // A cache read judges the same way and is never marked cached.
    PutFile(SlotPath(1), file);
    EXPECT_FALSE(g_SaveManager.LoadSlot(1, false, false, SAVE_DEFAULT_PREFIX));
    EXPECT_FALSE(g_SaveManager.cached[SlotPath(1)]);
    EXPECT_TRUE(Exists(SlotPath(1) + ".brokenxx"));
}

struct FrameCase {
    const char* name;
    std::string title;
    int16_t version;
    uint8_t endMarker;
    size_t afterEnd;
    bool loads;
    const char* aside;  // "" none

    friend void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }
};

class SaveFrameTest : public SaveTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(SaveFrameTest, JudgesTitleVersionMarkersAndSlack) {
    const FrameCase& c = GetParam();
    SaveFileOptions o;
    o.title = c.title;
    o.version = c.version;
    o.endMarker = c.endMarker;
    o.afterEnd.assign(c.afterEnd, 0);
    o.seeds[0] = 17;
    o.seeds[2] = 200;
    o.sections = save_fakes::SectionBytes(11, g_Variables);
    o.variableDB = &g_VariableDB;
    PutFile(SlotPath(2), Writer_BuildSave(o));
    EXPECT_EQ(g_SaveManager.LoadSlot(2, false, false, SAVE_DEFAULT_PREFIX), c.loads);
    if (c.loads) {
        EXPECT_EQ(g_SaveManager.snapshots[SlotPath(2)].map.mapId, 11);
        EXPECT_EQ(g_SaveVersion, c.version);
        EXPECT_TRUE(reports.empty());
    } else {
        EXPECT_EQ(g_SaveManager.snapshots[SlotPath(2)].map.mapId, -1);  // a fresh snapshot
    }
    if (*c.aside) {
        EXPECT_TRUE(Exists(SlotPath(2) + c.aside));
        EXPECT_EQ(reports.size(), 1u);
    } else {
        EXPECT_TRUE(Exists(SlotPath(2)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveFrameTest,
    ::testing::Values(FrameCase{"Current", "Save Test", 140, 25, 100, true, ""},
                      FrameCase{"OlderVersion", "Save Test", 125, 25, 100, true, ""},
                      FrameCase{"NewerVersion", "Save Test", 141, 25, 100, false, ".anotherGame"},
                      FrameCase{"TitleInOtherCase", "save test", 140, 25, 100, false, ".anotherGame"},
                      FrameCase{"BadEndMarker", "Save Test", 140, 24, 100, false, ".broken"},
                      FrameCase{"NothingAfterTheMarker", "Save Test", 140, 25, 0, true, ""},
                      FrameCase{"SlackOf200", "Save Test", 140, 25, 199, true, ""},
                      FrameCase{"SlackOf201", "Save Test", 140, 25, 200, false, ".broken"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveTest, AnotherGamesSaveIsReportedWithItsTitleAndNewName) {
    SaveFileOptions o;
    o.title = "Other";
    o.sections = save_fakes::SectionBytes(1, g_Variables);
    PutFile(SlotPath(1), Writer_BuildSave(o));
    EXPECT_FALSE(g_SaveManager.LoadSlot(1, true, false, SAVE_DEFAULT_PREFIX));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("Other"), std::string::npos);
    EXPECT_NE(reports[0].find(SlotPath(1) + ".anotherGame"), std::string::npos);
    EXPECT_TRUE(RunningGameUntouched());
}

TEST_F(SaveTest, DamagedMarkersAndSectionsAreSetAsideAndReported) {
    const auto sections = save_fakes::SectionBytes(1, g_Variables, 2);
    SaveFileLayout at;
    SaveFileOptions o;
    o.sections = sections;
    o.variableDB = &g_VariableDB;
    auto good = Writer_BuildSave(o, &at);

    auto badFirst = good;
    badFirst[20] = 26;
    PutFile(SlotPath(1), badFirst);
    EXPECT_FALSE(g_SaveManager.LoadSlot(1, true, false, SAVE_DEFAULT_PREFIX));
    EXPECT_EQ(reports, std::vector<std::string>{kBroken + "||"});
    EXPECT_TRUE(Exists(SlotPath(1) + ".broken"));

    // A table count that the bytes cannot hold.
    auto hostile = good;
    hostile[at.databaseAt + 1] = 0xFF;
    hostile[at.databaseAt + 4] = 0x7F;
    reports.clear();
    PutFile(SlotPath(1), hostile);
    EXPECT_FALSE(g_SaveManager.LoadSlot(1, true, false, SAVE_DEFAULT_PREFIX));
    EXPECT_EQ(reports, std::vector<std::string>{kBroken + "|" + SlotPath(1) + "|"});
    EXPECT_TRUE(Exists(SlotPath(1) + ".brokenx"));
    EXPECT_TRUE(RunningGameUntouched());
}

TEST_F(SaveTest, EveryDamagedByteIsReadSafely) {
    SaveFileOptions o;
    o.sections = save_fakes::SectionBytes(1, g_Variables, 2);
    o.variableDB = &g_VariableDB;
    SaveFileLayout at;
    const auto good = Writer_BuildSave(o, &at);
    for (size_t i = 20; i <= at.endMarkerAt; ++i) {
        // Every bit of even bytes, the sign bit of odd ones: lengths and
        // counts turn huge or negative.
        for (uint8_t value : {i % 2 ? uint8_t{0x80} : uint8_t{0xFF}}) {
            auto file = good;
            file[i] ^= value;
            PutFile(SlotPath(1), file);
            const bool loaded = g_SaveManager.LoadSlot(1, true, false, SAVE_DEFAULT_PREFIX);
            if (!loaded) {
                ASSERT_TRUE(RunningGameUntouched()) << i;
            }
            MarkRunningGame();
            std::filesystem::remove_all(dir.Path() + "/Save");
        }
    }
    EXPECT_EQ(exitCode, -1);
}

TEST_F(SaveTest, ApplyingASaveWithoutVariableDatabaseEndsTheGame) {
    SaveFileOptions o;
    o.sections = save_fakes::SectionBytes(1, g_Variables);
    PutFile(SlotPath(1), Writer_BuildSave(o));
    // Read into the cache, it is a save like any other.
    EXPECT_TRUE(g_SaveManager.LoadSlot(1, false, false, SAVE_DEFAULT_PREFIX));
    EXPECT_FALSE(g_SaveManager.LoadSlot(1, true, false, SAVE_DEFAULT_PREFIX));
    EXPECT_TRUE(AnyReportContains(
        Msg_Translate("マップならびに可変DB情報が保存されていないセーブデータをロードしました、ゲームを終了します")));
    EXPECT_EQ(g_System.sceneState, SCENE_EXIT);
    EXPECT_EQ(shutdowns, 1);
    EXPECT_TRUE(Exists(SlotPath(1)));
}

TEST_F(SaveTest, AReplayLoadHandsTheRecordingToTheRunningGame) {
    SaveFileOptions o;
    o.sections = save_fakes::SectionBytes(1, g_Variables);
    o.variableDB = &g_VariableDB;
    o.replay = {1, 2, 0, 0, 0, 5, 16, 250, 9, 0, 0, 0};  // two entries: a run and a seed tag
    PutFile(SlotPath(1), Writer_BuildSave(o));
    g_ReplayStop = 1;
    ASSERT_TRUE(g_SaveManager.LoadSlot(1, false, true, SAVE_DEFAULT_PREFIX));
    EXPECT_EQ(g_ReplayPlayback, 1);
    EXPECT_EQ(g_ReplayStop, 0);
    EXPECT_EQ(g_Replay.runs, (std::vector<uint8_t>{5, 250}));
    EXPECT_EQ(g_Replay.values, (std::vector<int32_t>{16, 9}));
    EXPECT_EQ(g_System.sceneState, SCENE_RESTART);
    EXPECT_TRUE(RunningGameUntouched());
    g_ReplayPlayback = 0;
    g_Replay = Game_Replay(false);
}

TEST_F(SaveTest, PendingSlotsAreWrittenByTheFlush) {
    ASSERT_TRUE(g_SaveManager.SaveSlot(1, SAVE_DEFAULT_PREFIX));
    std::filesystem::remove(SlotPath(1));
    g_SaveManager.pending[SlotPath(1)] = 1;
    Save_FlushPending();
    EXPECT_TRUE(Exists(SlotPath(1)));
    EXPECT_TRUE(g_SaveManager.pending.empty());
}

}  // namespace
