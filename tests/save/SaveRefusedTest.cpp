// A save the player refuses (damaged, another game's, a newer format, a check
// byte that does not match) is set aside only when it is the write folder's
// own. One found elsewhere (the game's root while the game writes into a
// folder of its own, an archive) stays where it is: the report says so, once,
// and the slot reads as empty for the rest of the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "SaveFixture.h"
#include "support/ArchiveLayer.h"
#include "catalog/MessageCatalog.h"
#include "data/FileHandle.h"
#include "data/FileStreamOps.h"
#include "data/WriteQuota.h"
#include "data/archive/ArchiveMount.h"
#include "platform/Format.h"
#include "platform/PlatOs.h"
#include "support/SaveImage.h"
#include "writer/archive/ArchivePacker.h"

namespace fs = std::filesystem;

namespace {

struct RefusedCase {
    const char* name;
    std::function<std::vector<uint8_t>(const SaveFileOptions&)> build;
};

SaveFileOptions GoodOptions() {
    SaveFileOptions o;
    o.sections = save_fakes::SectionBytes(11, g_Variables, 2);
    o.variableDB = &g_VariableDB;
    o.seeds[0] = 17;
    o.seeds[2] = 200;
    return o;
}

std::vector<RefusedCase> RefusedCases() {
    return {
        {"first marker", [](SaveFileOptions o) {
             o.seeds[0] = o.seeds[2] = 0;  // a plain body, so the marker byte is as written
             auto file = Writer_BuildSave(o);
             file[20] = 26;
             return file;
         }},
        {"sections", [](SaveFileOptions o) {
             o.seeds[0] = o.seeds[2] = 0;
             SaveFileLayout at;
             auto file = Writer_BuildSave(o, &at);
             file[at.databaseAt + 1] = 0xFF;  // a table count the bytes cannot hold
             file[at.databaseAt + 4] = 0x7F;
             return file;
         }},
        {"another game", [](SaveFileOptions o) {
             o.title = "Other";
             return Writer_BuildSave(o);
         }},
        {"newer format", [](SaveFileOptions o) {
             o.version = 141;
             return Writer_BuildSave(o);
         }},
        {"check byte", [](SaveFileOptions o) {
             auto file = Writer_BuildSave(o);
             file[2] ^= 0x10;
             return file;
         }},
    };
}

// Every file below folder whose name tells it was set aside.
std::vector<std::string> SetAside(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.find(".broken") != std::string::npos || name.find(".anotherGame") != std::string::npos)
            found.push_back(it->path().string());
    }
    return found;
}

class SaveRefusedTest : public SaveTest {
protected:
    void TearDown() override {
        Plat_SetWriteDir("");
        Save_ForgetRefusedInPlace();
        SaveTest::TearDown();
    }

    // Reads slot 1 as a game would, again and again: into the cache, into the
    // running game, and after a return to the title (a fresh manager).
    void ReadRepeatedly() {
        EXPECT_FALSE(g_SaveManager.LoadSlot(1, false, false, SAVE_DEFAULT_PREFIX));
        EXPECT_EQ(g_SaveManager.ReadSlotInt(1, 2000002, SAVE_DEFAULT_PREFIX), 0);
        EXPECT_FALSE(g_SaveManager.LoadSlot(1, true, false, SAVE_DEFAULT_PREFIX));
        g_SaveManager = Game_SaveManager();
        EXPECT_FALSE(g_SaveManager.LoadSlot(1, false, false, SAVE_DEFAULT_PREFIX));
        EXPECT_FALSE(g_SaveManager.LoadSlot(1, false, true, SAVE_DEFAULT_PREFIX));
    }

    std::string LeftOutside(const std::string& where) const {
        return Fmt_Format(Msg_Translate("ゲームの書き込み先の外にあるファイルのため、名前を変えずにそのままにしました：%s"),
                          where.c_str());
    }
    // The texts that claim a rename or ask to delete the renamed file.
    bool ClaimsARename() const {
        for (const char* claim :
             {Msg_Translate("セーブデータが破損しています、.brokenファイルに置き換えました"), "ファイル名を変更しました",
              "has been renamed", "セーブファイル名を変更します", "を削除して下さい", "Please delete"})
            if (AnyReportContains(claim)) return true;
        return false;
    }
};

}  // namespace

// The game writes into a folder of its own; each refused save lies in its
// root. It is told of once, as left where it is, stays untouched, and the
// slot reads as empty, whichever way it is read, until the game saves into
// the slot: its own file is then read.
TEST_F(SaveRefusedTest, ARefusedSaveInTheRootIsLeftThereAndToldOnce) {
    const std::string write = dir.Path() + "/write/";
    for (const RefusedCase& c : RefusedCases()) {
        SCOPED_TRACE(c.name);
        Plat_SetWriteDir("");
        Save_ForgetRefusedInPlace();
        g_SaveManager = Game_SaveManager();
        fs::remove_all(write);
        fs::create_directories(write);  // made at start-up in the game
        Plat_SetWriteDir(write);
        reports.clear();
        const std::vector<uint8_t> file = c.build(GoodOptions());
        PutFile(SlotPath(1), file);  // the root's save folder

        ReadRepeatedly();
        ASSERT_EQ(reports.size(), 1u) << ::testing::PrintToString(reports);
        EXPECT_TRUE(AnyReportContains(LeftOutside(SlotPath(1)))) << reports[0];
        EXPECT_FALSE(ClaimsARename()) << reports[0];
        EXPECT_EQ(ReadFile(SlotPath(1)), file);
        EXPECT_TRUE(SetAside(dir.Path()).empty());
        EXPECT_TRUE(RunningGameUntouched());
        EXPECT_EQ(exitCode, -1);

        // The game saves into the slot: the write folder's file is the slot's.
        ASSERT_TRUE(g_SaveManager.SaveSlot(1, SAVE_DEFAULT_PREFIX));
        g_SaveManager = Game_SaveManager();
        EXPECT_TRUE(g_SaveManager.LoadSlot(1, false, false, SAVE_DEFAULT_PREFIX));
        EXPECT_EQ(g_SaveManager.ReadSlotInt(1, 2000002, SAVE_DEFAULT_PREFIX), 42);
        EXPECT_EQ(reports.size(), 1u);
    }
}

// In the write folder the same saves are the player's own: each is renamed,
// the report names the rename, and the slot is then simply empty.
TEST_F(SaveRefusedTest, ARefusedSaveInTheWriteFolderIsRenamedAndToldSo) {
    for (const RefusedCase& c : RefusedCases()) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.Path() + "/Save");
        g_SaveManager = Game_SaveManager();
        reports.clear();
        PutFile(SlotPath(1), c.build(GoodOptions()));
        ReadRepeatedly();
        ASSERT_EQ(reports.size(), 1u) << ::testing::PrintToString(reports);
        EXPECT_TRUE(ClaimsARename()) << reports[0];
        EXPECT_FALSE(Exists(SlotPath(1)));
        EXPECT_EQ(SetAside(dir.Path()).size(), 1u);
    }
}

// A save of the write folder that will not move (every name it could take is
// taken) is not claimed as renamed either: told once as left where it is.
TEST_F(SaveRefusedTest, AnOwnSaveThatWillNotMoveIsToldOnceAsLeftThere) {
    PutFile(SlotPath(1), RefusedCases()[0].build(GoodOptions()));
    std::string taken = SlotPath(1) + ".broken";
    for (int i = 0; i < 64; ++i, taken += 'x') PutFile(taken, {1});
    ReadRepeatedly();
    ASSERT_EQ(reports.size(), 1u) << ::testing::PrintToString(reports);
    EXPECT_FALSE(ClaimsARename()) << reports[0];
    EXPECT_TRUE(AnyReportContains(
        Fmt_Format(Msg_Translate("ファイル名を変更できなかったため、そのままにしました：%s"), SlotPath(1).c_str())))
        << reports[0];
    EXPECT_TRUE(Exists(SlotPath(1)));
}

// A damaged save shipped in an archive ("Save.vorn" in the root stands for the
// save folder) cannot be renamed: told once as left where it is.
TEST_F(SaveRefusedTest, ADamagedSaveInAnArchiveIsToldOnce) {
    std::vector<uint8_t> archive;
    std::string error;
    ASSERT_TRUE(Pack_BuildArchive({{"SaveData01.sav", RefusedCases()[0].build(GoodOptions())}}, PackOptions(), archive,
                                  &error))
        << error;
    PutFile(dir.Path() + "/Save.vorn", archive);
    const ScopedArchiveLayer archives(dir.Path());

    ReadRepeatedly();
    ASSERT_EQ(reports.size(), 1u) << ::testing::PrintToString(reports);
    EXPECT_TRUE(AnyReportContains(LeftOutside(SlotPath(1)))) << reports[0];
    EXPECT_FALSE(ClaimsARename()) << reports[0];
    EXPECT_EQ(ReadFile(dir.Path() + "/Save.vorn"), archive);
    EXPECT_TRUE(SetAside(dir.Path()).empty());
}

namespace {

// A save of the running game's sections with `padding` zero bytes after its
// end: past the bound on a save's size once that is set below its length.
std::vector<uint8_t> PaddedSave(size_t padding) {
    SaveFileOptions o = GoodOptions();
    o.afterEnd.assign(padding, 0);
    return Writer_BuildSave(o);
}

// A save of 1 MiB whose one table claims two million rows of no items: more
// than a load of its size may build (the game's first type has 20 texts
// now, each added to every row).
std::vector<uint8_t> RecordsPastTheBudget() {
    g_VariableDbItemKinds = {std::vector<int>(20, 2)};
    SaveFileOptions o;
    o.sections = save_fakes::SectionBytes(1, g_Variables);
    DataBase bare = Writer_EmptyDatabase(DB_KIND_VARIABLE);
    Writer_AddType(bare, "Bare", "", 0);
    o.variableDB = &bare;
    o.afterEnd.assign(1 << 20, 0);
    SaveFileLayout layout;
    std::vector<uint8_t> file = Writer_BuildSave(o, &layout);
    PutInt(file, layout.databaseAt + 17, 2 << 20);  // the table's row count
    return file;
}

class SaveKeptFileTest : public SaveRefusedTest {
protected:
    void TearDown() override {
        WriteQuota_Start(WRITE_QUOTA_DEFAULT_BYTES, 0, 0);
        SaveRefusedTest::TearDown();
    }
    void StartAfresh() {
        fs::remove_all(dir.Path() + "/Save");
        Save_SetMaxFileBytes(0);
        Save_ForgetRefusedInPlace();
        g_SaveManager = Game_SaveManager();
        g_VariableDbItemKinds = {{1, 2, 1}, {1}};
        reports.clear();
    }
    // What the game writes into the slot: string variable 1, by a save of
    // the running game or by a slot variable.
    static constexpr int32_t kStr1 = 3000001;
    void WriteTheSlot(bool bySlotVariable) {
        if (bySlotVariable) {
            g_SaveManager.WriteSlotString(1, kStr1, "kept", SAVE_DEFAULT_PREFIX);
            Save_FlushPending();
        } else {
            g_Variables.WriteString(kStr1, &g_VariableDB, "kept");
            EXPECT_TRUE(g_SaveManager.SaveSlot(1, SAVE_DEFAULT_PREFIX));
        }
    }
    // A cache read of slot 1 that refuses its file as too large to load.
    void ReadRefusedAsTooLarge() {
        EXPECT_FALSE(g_SaveManager.LoadSlot(1, false, false, SAVE_DEFAULT_PREFIX));
        ASSERT_EQ(reports.size(), 1u) << ::testing::PrintToString(reports);
        EXPECT_EQ(reports[0].rfind(std::string(Msg_Translate("セーブデータが大きすぎるため読み込めませんでした")) + "|", 0), 0u)
            << reports[0];
        reports.clear();
        g_VariableDbItemKinds = {{1, 2, 1}, {1}};
    }
    // The notice of a file kept under its new name: a notice, since the
    // save goes on.
    static std::string KeptReport(const std::string& movedTo) {
        return std::string("notice:") + Msg_Translate("読み込めなかったセーブデータは上書きせずに残しました") + "|" +
               Fmt_Format(Msg_Translate("ファイル名を次のように変更しました：%s"), movedTo.c_str()) + "|";
    }
};

}  // namespace

// The player told of the slot's file as left where it is (too large to load,
// by its size or by what its records would build), then the game writes the
// slot, by a save or by a slot variable. The file is first set aside under a
// free name, whole, and a report names it; the slot then holds what the game
// wrote. A file past the bound that no read of this run met (a run before
// told of it) is kept alike.
TEST_F(SaveKeptFileTest, ASlotWhoseFileWasToldOfAsLeftSetsItAsideBeforeItIsWritten) {
    struct Case {
        const char* name;
        bool pastTheSizeBound;  // else its records pass what a load may build
        bool readFirst;
        bool bySlotVariable;
    } cases[] = {
        {"larger than a save may be", true, true, false},
        {"records past what a load may build", false, true, false},
        {"larger, then a slot variable written", true, true, true},
        {"larger, told of in an earlier run", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        const std::vector<uint8_t> old = c.pastTheSizeBound ? PaddedSave(8192) : RecordsPastTheBudget();
        // The bound just below the old file; the game's own save is smaller.
        if (c.pastTheSizeBound) Save_SetMaxFileBytes(static_cast<int64_t>(old.size()) - 1);
        PutFile(SlotPath(1), old);
        // A name taken already: the file goes to the next free one.
        PutFile(SlotPath(1) + ".tooLarge", {7});
        if (c.readFirst) ReadRefusedAsTooLarge();
        g_VariableDbItemKinds = {{1, 2, 1}, {1}};

        WriteTheSlot(c.bySlotVariable);
        const std::string movedTo = SlotPath(1) + ".tooLargex";
        EXPECT_EQ(ReadFile(movedTo), old);
        EXPECT_EQ(ReadFile(SlotPath(1) + ".tooLarge"), std::vector<uint8_t>{7});
        ASSERT_EQ(reports.size(), 1u) << ::testing::PrintToString(reports);
        EXPECT_EQ(reports[0].rfind(KeptReport(movedTo), 0), 0u) << reports[0];

        g_SaveManager = Game_SaveManager();
        EXPECT_EQ(g_SaveManager.ReadSlotString(1, kStr1, SAVE_DEFAULT_PREFIX), "kept");
        EXPECT_EQ(reports.size(), 1u) << ::testing::PrintToString(reports);
    }
}

// A kept file that cannot be set aside stays where it is, and the slot is
// not written: when the new save beside it would pass what the game may
// write (a rewrite of the slot would have cost nothing), or when the file
// will not move (every name it could take is taken). The save is refused
// with a report that says why; once a name is free, the next save moves it.
TEST_F(SaveKeptFileTest, AKeptFileThatCannotBeSetAsideRefusesTheSave) {
    {
        SCOPED_TRACE("quota");
        StartAfresh();
        const std::vector<uint8_t> old = PaddedSave(8192);
        Save_SetMaxFileBytes(static_cast<int64_t>(old.size()) - 1);
        PutFile(SlotPath(1), old);
        ReadRefusedAsTooLarge();
        WriteQuota_Start(0, 0, 0);  // the run may add nothing; a rewrite that gives blocks back would go
        EXPECT_FALSE(g_SaveManager.SaveSlot(1, SAVE_DEFAULT_PREFIX));
        EXPECT_EQ(ReadFile(SlotPath(1)), old);
        EXPECT_FALSE(Exists(SlotPath(1) + ".tooLarge"));
        ASSERT_EQ(reports.size(), 1u) << ::testing::PrintToString(reports);
        const std::string title = Fmt_Format(
            Msg_Translate("エラー：ゲームが書き込める量の上限に達したため、セーブデータを保存できませんでした（1回の起動で%dMiBまで、VORN_WRITE_QUOTA_MBで上げられます）"),
            0);
        EXPECT_EQ(reports[0].rfind(title + "|" + SlotPath(1) + "|", 0), 0u) << reports[0];
        WriteQuota_Start(WRITE_QUOTA_DEFAULT_BYTES, 0, 0);
    }
    {
        SCOPED_TRACE("no free name");
        StartAfresh();
        const std::vector<uint8_t> old = RefusedCases()[0].build(GoodOptions());
        PutFile(SlotPath(1), old);
        std::string taken = SlotPath(1) + ".broken";
        for (int i = 0; i < 64; ++i, taken += 'x') PutFile(taken, {1});
        EXPECT_FALSE(g_SaveManager.LoadSlot(1, false, false, SAVE_DEFAULT_PREFIX));
        ASSERT_EQ(reports.size(), 1u) << ::testing::PrintToString(reports);
        reports.clear();
        EXPECT_FALSE(g_SaveManager.SaveSlot(1, SAVE_DEFAULT_PREFIX));
        g_SaveManager.WriteSlotString(1, kStr1, "kept", SAVE_DEFAULT_PREFIX);
        Save_FlushPending();
        EXPECT_EQ(ReadFile(SlotPath(1)), old);
        ASSERT_GE(reports.size(), 1u);
        const std::string why = std::string(SlotPath(1)) + " (" +
                                Msg_Translate("そこにある読み込めなかったファイルを、名前を変えて残すことができません") + ")|";
        EXPECT_EQ(reports[0].rfind(std::string(Msg_Translate("エラー：セーブデータが保存できませんでした、ファイルのアクセス権限を確認してください")) +
                                       "|" + why,
                                   0),
                  0u)
            << reports[0];

        fs::remove(SlotPath(1) + ".broken");
        reports.clear();
        g_SaveManager = Game_SaveManager();
        ASSERT_TRUE(g_SaveManager.SaveSlot(1, SAVE_DEFAULT_PREFIX));
        EXPECT_EQ(ReadFile(SlotPath(1) + ".broken"), old);
        ASSERT_EQ(reports.size(), 1u) << ::testing::PrintToString(reports);
        EXPECT_EQ(reports[0].rfind(KeptReport(SlotPath(1) + ".broken"), 0), 0u) << reports[0];
    }
}
