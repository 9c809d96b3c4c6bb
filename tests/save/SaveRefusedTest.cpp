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
#include "data/archive/ArchiveMount.h"
#include "platform/Format.h"
#include "platform/PlatOs.h"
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
