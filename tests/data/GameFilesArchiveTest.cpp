// The one lookup with data archives: every reader of a name below a folder
// that an archive stands for gets the archive's member first (the outermost
// archive present), then the write folder's copy, then the loose file; a
// name no archive covers keeps the write folder first; saves keep the write
// folder and the root before an archive.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/FileHelpers.h"
#include "data/GameFiles.h"
#include "data/GameFilesFixture.h"
#include "data/TempDir.h"
#include "platform/PlatOs.h"
#include "platform/FileWorkRates.h"
#include "platform/ScriptWork.h"
#include "support/ArchiveLayer.h"
#include "writer/archive/ArchivePacker.h"

namespace fs = std::filesystem;

namespace {

// The game's folders of GameFilesFixture, the archive layer on for dir/root.
class GameFilesArchiveTest : public GameFilesFixture {
protected:
    void TearDown() override {
        GameFilesFixture::TearDown();
        Archive_SetLookupRoot(Path_GetExeDir());
    }
    // An archive at rel (below dir) holding these members.
    void Pack(const std::string& rel, const std::vector<std::pair<std::string, std::string>>& members) {
        std::vector<PackMember> list;
        for (const auto& [path, text] : members) list.push_back({path, std::vector<uint8_t>(text.begin(), text.end())});
        std::vector<uint8_t> image;
        std::string error;
        ASSERT_TRUE(Pack_BuildArchive(list, PackOptions{}, image, &error)) << error;
        dir.Write(rel, std::string(image.begin(), image.end()));
    }
};

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

// Each reader of the lookup on one layout: what it reads and where it says
// the file is.
TEST_F(GameFilesArchiveTest, EveryReaderTakesTheArchiveThenTheWriteFolderThenTheLooseFile) {
    Pack("root/Data.vorn", {{"Picture/a.png", "archived a"},
                            {"MapData/m.mps", "archived m"},
                            {"notes.txt", "archived notes"},
                            {"memo.txt", "archived memo"},
                            {"only.txt", "archived only"}});
    // An inner archive that Data.vorn hides: never asked.
    Pack("root/Data/Picture.vorn", {{"a.png", "inner a"}, {"b.png", "inner b"}, {"c.png", "inner c"}});
    dir.Write("root/Data/Picture/a.png", "loose a");
    dir.Write("root/Data/Picture/b.png", "loose b");
    dir.Write("write/Data/Picture/a.png", "own a");
    dir.Write("write/Data/Picture/b.png", "own b");
    dir.Write("write/Data/Picture/c.png", "own c");
    dir.Write("root/Data/MapData/m.mps", "loose m");
    dir.Write("root/notes.txt", "loose notes");
    dir.Write("write/notes.txt", "own notes");
    dir.Write("root/memo.txt", "loose memo");
    dir.Write("root/Data/kept.txt", "loose kept");
    dir.Write("write/Data/kept.txt", "own kept");
    ScopedArchiveLayer layer(dir / "root");

    const struct Case {
        const char* name;  // below the data folder
        const char* read;
        bool inArchive;  // where the lookup says it is: the data folder (for an archive) or the write folder's copy
    } cases[] = {
        {"Picture/a.png", "archived a", true},   // Data.vorn before the own copy and the loose one
        {"Picture/b.png", "own b", false},       // Data.vorn lacks it: the own copy, Picture.vorn never asked
        {"Picture/c.png", "own c", false},       // only Picture.vorn and the own copy hold it
        {"MapData/m.mps", "archived m", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes;
        EXPECT_EQ(GameFiles_ReadData(c.name, bytes, 1000), SAFE_OK);
        EXPECT_EQ(Text(bytes), c.read);
        // The kit's road for a path (masks, transition rules, icons).
        EXPECT_EQ(GameFiles_ReadPath(g_DataRoot + c.name, bytes, 1000), SAFE_OK);
        EXPECT_EQ(Text(bytes), c.read);
        // A script's road, named from the root.
        EXPECT_EQ(GameFiles_Read(std::string("Data/") + c.name, bytes, 1000), SAFE_OK);
        EXPECT_EQ(Text(bytes), c.read);
        bool archived = !c.inArchive;
        EXPECT_EQ(GameFiles_Locate(std::string("Data/") + c.name, &archived), c.inArchive ? g_BaseDir : dir / "write/");
        EXPECT_EQ(archived, c.inArchive);
        EXPECT_EQ(GameFiles_DataPath(c.name),
                  c.inArchive ? g_DataRoot + c.name : dir / ("write/Data/" + std::string(c.name)));
    }
    // Names from the root, as a script gives them: Data.vorn stands for
    // Data/ and never answers them. The root's place whole (the own copy,
    // then the loose file), and only then the data folder's (the member, the
    // own copy, the loose file).
    const struct RootCase {
        const char* name;
        const char* read;       // with the write folder apart
        const char* readInRoot;  // with the root as the write folder
        std::string found, foundInRoot;
        bool archived;
    } rootCases[] = {
        {"notes.txt", "own notes", "loose notes", dir / "write/", g_BaseDir, false},
        {"memo.txt", "loose memo", "loose memo", g_BaseDir, g_BaseDir, false},
        {"only.txt", "archived only", "archived only", g_DataRoot, g_DataRoot, true},
        {"kept.txt", "own kept", "loose kept", dir / "write/Data/", g_DataRoot, false},
    };
    std::vector<uint8_t> bytes;
    for (const bool apart : {true, false}) {
        Plat_SetWriteDir(apart ? dir / "write" : "");
        for (const RootCase& c : rootCases) {
            SCOPED_TRACE(std::string(c.name) + (apart ? ", write folder apart" : ", the root writes"));
            EXPECT_EQ(GameFiles_Read(c.name, bytes, 1000), SAFE_OK);
            EXPECT_EQ(Text(bytes), apart ? c.read : c.readInRoot);
            bool archived = !c.archived;
            EXPECT_EQ(GameFiles_Locate(c.name, &archived), apart ? c.found : c.foundInRoot);
            EXPECT_EQ(archived, c.archived);
        }
    }
    Plat_SetWriteDir(dir / "write");
    // The member's size counts against the reader's limit before it is read.
    EXPECT_EQ(GameFiles_ReadData("Picture/a.png", bytes, 5), SAFE_TOO_LARGE);
    EXPECT_TRUE(bytes.empty());

    // With the root as the write folder: the archive, then the loose file.
    Plat_SetWriteDir("");
    EXPECT_EQ(GameFiles_ReadData("Picture/a.png", bytes, 1000), SAFE_OK);
    EXPECT_EQ(Text(bytes), "archived a");
    EXPECT_EQ(GameFiles_ReadData("Picture/b.png", bytes, 1000), SAFE_OK);
    EXPECT_EQ(Text(bytes), "loose b");
}

// Without Data.vorn an inner archive stands for its folder: its member comes
// before the loose file and the write folder's copy.
TEST_F(GameFilesArchiveTest, AnInnerArchiveAnswersWhenNoOuterOneIsPresent) {
    Pack("root/Data/MapData.vorn", {{"m.mps", "inner m"}});
    dir.Write("root/Data/MapData/m.mps", "loose m");
    dir.Write("write/Data/MapData/m.mps", "own m");
    dir.Write("root/Data/MapData/n.mps", "loose n");
    ScopedArchiveLayer layer(dir / "root");
    std::vector<uint8_t> bytes;
    EXPECT_EQ(GameFiles_ReadData("MapData/m.mps", bytes, 1000), SAFE_OK);
    EXPECT_EQ(Text(bytes), "inner m");
    EXPECT_EQ(GameFiles_ReadData("MapData/n.mps", bytes, 1000), SAFE_OK);
    EXPECT_EQ(Text(bytes), "loose n");
}

// Saves keep their own order: the write folder's, then the root's, then one
// an archive of the root holds; a save the player wrote is never hidden
// behind a shipped one.
TEST_F(GameFilesArchiveTest, SavesKeepTheWriteFolderBeforeAnArchive) {
    Pack("root/Save.vorn", {{"SaveData01.sav", "shipped 1"}, {"SaveData02.sav", "shipped 2"},
                            {"SaveData03.sav", "shipped 3"}});
    dir.Write("write/Save/SaveData01.sav", "own 1");
    dir.Write("root/Save/SaveData02.sav", "root 2");
    ScopedArchiveLayer layer(dir / "root");
    const struct Case {
        const char* name;
        const char* read;
    } cases[] = {{"Save/SaveData01.sav", "own 1"}, {"Save/SaveData02.sav", "root 2"}, {"Save/SaveData03.sav", "shipped 3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes;
        EXPECT_EQ(GameFiles_ReadRootFile(c.name, bytes, 1000), SAFE_OK);
        EXPECT_EQ(Text(bytes), c.read);
    }
}

// What tells a file's bytes apart, told without reading them: the same for
// every spelling of a member and every name and link of a loose file, the same
// as a read of it tells, and another for another member (stored alike) or a
// file written since; nothing for a file that is not there or a name that
// leaves the folder.
TEST_F(GameFilesArchiveTest, AnIdentityTellsTheBytesUnderEveryName) {
    Pack("root/Data.vorn", {{"BGM/a.ogg", "archived a"}, {"BGM/b.ogg", "archived a"}});
    dir.Write("root/Data/SE/x.wav", "loose x");
    fs::create_hard_link(dir / "root/Data/SE/x.wav", dir / "root/Data/SE/y.wav");
    ScopedArchiveLayer layer(dir / "root");
    std::vector<uint8_t> out;
    std::string read;
    const std::string a = GameFiles_DataIdentity("BGM/a.ogg");
    EXPECT_EQ(a.rfind("member:", 0), 0u) << a;
    EXPECT_EQ(GameFiles_DataIdentity("bgm/A.OGG"), a);
    EXPECT_NE(GameFiles_DataIdentity("BGM/b.ogg"), a);
    ASSERT_EQ(GameFiles_ReadData("BGM/a.ogg", out, 1000, &read), SAFE_OK);
    EXPECT_EQ(read, a);
    const std::string x = GameFiles_DataIdentity("SE/x.wav");
    EXPECT_EQ(x.rfind("file:", 0), 0u) << x;
    EXPECT_EQ(GameFiles_DataIdentity("se/X.WAV"), x);
    EXPECT_EQ(GameFiles_DataIdentity("SE/y.wav"), x);
    ASSERT_EQ(GameFiles_ReadData("SE\\y.wav", out, 1000, &read), SAFE_OK);
    EXPECT_EQ(read, x);
    dir.Write("root/Data/SE/x.wav", "loose x, written again");
    EXPECT_NE(GameFiles_DataIdentity("SE/x.wav"), x);
    EXPECT_EQ(GameFiles_DataIdentity("SE/none.wav"), "");
    EXPECT_EQ(GameFiles_DataIdentity("../x.wav"), "");
}

// A script's read of an archive's member draws on the frame's work meter 5
// units for every 2 bytes (unscrambled as they are read), by either road to
// it; the engine's own reads draw nothing.
TEST_F(GameFilesArchiveTest, AnArchivedMemberReadChargesItsBytesInsideACommand) {
    Pack("root/Data.vorn", {{"Picture/a.png", std::string(5000, 'a')}});
    ScopedArchiveLayer layer(dir / "root");
    std::vector<uint8_t> out;
    // The game's own read also looks for a loose data folder in the root,
    // which holds only the archive: a name not found, the root's read (one
    // entry, "Data.vorn").
    const struct {
        std::function<bool()> read;
        int64_t units;
    } reads[] = {
        {[&] { return GameFiles_ReadData("Picture/a.png", out, 1 << 20) == SAFE_OK; },
         12500 + static_cast<int64_t>(FileWork_FolderReadUnits(1, 9))},
        {[&] { return File_ReadWhole(g_DataRoot + "Picture/a.png", out, 1 << 20); }, 12500},
    };
    for (const auto& [read, units] : reads) {
        SCOPED_TRACE(units);
        g_CommandWorkThisFrame = 0;
        {
            ScriptWorkScope scope;
            ASSERT_TRUE(read());
        }
        EXPECT_EQ(out.size(), 5000u);
        EXPECT_EQ(g_CommandWorkThisFrame, units);
        g_CommandWorkThisFrame = 0;
        ASSERT_TRUE(read());
        EXPECT_EQ(g_CommandWorkThisFrame, 0);
    }
}
