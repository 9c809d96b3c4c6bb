/*
 * Checks how start-up picks the data archive's extension and key, and how it reports a stop.
 * Archives and descriptors are built in memory with the packer and laid out in a temporary program
 * folder. The globals are set as start-up sets them, then Shell_FindDataArchive's stop message,
 * key and g_ArchiveExt are checked. A table of folder layouts checks Shell_ArchiveLookupRoot. An
 * end-to-end case packs a folder with the vorn-pack tool, mounts the archive layer in start-up's
 * order and reads a file back through it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/BuildPaths.h"
#include "data/FileHandle.h"
#include "data/FileHelpers.h"
#include "data/FileStreamOps.h"
#include "data/TempDir.h"
#include "data/archive/ArchiveDiscovery.h"
#include "data/archive/ArchiveMount.h"
#include "data/archive/ArchiveSettings.h"
#include "gamedata/DataFolders.h"
#include "shell/Shell.h"
#include "shell/ShellGlobals.h"
#include "writer/archive/ArchivePacker.h"

// How start-up finds the game's data archives: the descriptor beside the
// program and in the game folder, the probe of every archive, the key string of
// the type found, and the folder below which archives stand for folders.

namespace fs = std::filesystem;

namespace {

std::string AsString(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// An archive of the given probe type, keyed as the player keys that type.
std::string ArchiveOfType(int type) {
    // The archive holds one file, a.txt, with the single byte 'A'. Its key is cut to
    // ARCHIVE_MAX_KEY_STRING, so expectations must cut the same way.
    PackOptions o;
    o.typeFlags = Archive_TypeFlagsForProbe(type);
    o.keyString = Archive_KeyStringForType(type).substr(0, ARCHIVE_MAX_KEY_STRING);
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(Pack_BuildArchive({{"a.txt", {'A'}}}, o, image, &error)) << error;
    return AsString(image);
}

std::string Descriptor(int extIndex, const std::string& key) {
    std::vector<uint8_t> bytes;
    // 0x33 is passed through unchanged to the descriptor. A null error pointer means a failure
    // shows only as the false result.
    EXPECT_TRUE(Pack_BuildDescriptor(extIndex, key, 0x33, bytes, nullptr));
    return AsString(bytes);
}

class ArchiveStartup : public testing::Test {
protected:
    void SetUp() override { g_ArchiveExt = ".vorn"; }
    void TearDown() override {
        // Shell_FindDataArchive can switch g_ArchiveExt, for example to ".pak", so each test
        // starts and ends with ".vorn".
        g_ArchiveExt = ".vorn";
        g_BaseDir.clear();
        g_DataDirName = "Data/";
        g_DataRoot.clear();
    }
    // The globals as start-up sets them for a program folder and a game folder name.
    static void UseGame(const std::string& baseDir, const std::string& dataDirName) {
        g_BaseDir = baseDir;
        g_DataDirName = dataDirName;
        // A game folder name starting with '/' is used as it stands; any other is appended to the
        // program folder, for example "/prog/" + "Data/" gives "/prog/Data/". The name must not be
        // empty.
        g_DataRoot = (dataDirName[0] == '/' ? std::string() : baseDir) + dataDirName;
    }
};

}  // namespace

TEST_F(ArchiveStartup, DiscoveryTable) {
    const std::string type10 = Archive_KeyStringForType(10);
    const std::string type11 = Archive_KeyStringForType(11);
    // Only the type-12 key is cut, matching the cut ArchiveOfType applies when keying that
    // archive.
    const std::string type12 = Archive_KeyStringForType(12).substr(0, ARCHIVE_MAX_KEY_STRING);
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // below the program folder
        std::vector<std::string> stopNames;                       // names the stop message holds; none: no stop
        const char* ext;
        std::string key;
    } cases[] = {
        {"descriptor beside the program names .pak for the packed game",
         {{"Game.vorn", Descriptor(2, "OwnKey")}, {"Data.pak", ArchiveOfType(11)}},
         {}, ".pak", type11},
        {"descriptor in the game folder names .pak for the archives inside",
         {{"Data/List.data", Descriptor(2, "Unused")}, {"Data/MapData.pak", ArchiveOfType(12)}},
         {}, ".pak", type12},
        {"archives of two types stop with both names",
         {{"Data/A.vorn", ArchiveOfType(10)}, {"Data/B.vorn", ArchiveOfType(11)}},
         {"A.vorn", "B.vorn"}, ".vorn", ""},
        {"a file with the extension that is no archive is passed over",
         {{"Data/notes.vorn", "just text"}, {"Data/Map.vorn", ArchiveOfType(10)}},
         {}, ".vorn", type10},
        {"a loose game keeps the key of the descriptor beside the program",
         {{"Game.vorn", Descriptor(0, "OwnKey")}, {"Data/notes.vorn", "just text"}},
         {}, ".vorn", "OwnKey"},
        {"a packed game that is no archive stops",
         {{"Data.vorn", "just text, long enough to fill the sixty-four bytes of a header......"}},
         {"Data.vorn"}, ".vorn", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directories(dir / "Prog/Data");
        for (const auto& [name, bytes] : c.files) dir.Write("Prog/" + name, bytes);
        // Reset for each case, because an earlier case may have switched the extension to ".pak".
        g_ArchiveExt = ".vorn";
        UseGame(dir / "Prog/", "Data/");
        // "unset" shows whether a case that passes wrote the key. In stop cases the key is not
        // checked.
        std::string key = "unset";
        const std::string stop = Shell_FindDataArchive(&key);
        if (c.stopNames.empty()) {
            EXPECT_EQ(stop, "");
            EXPECT_EQ(key, c.key);
        } else {
            EXPECT_NE(stop, "");
            // Every listed archive name must appear in the message, so a stop over mixed types
            // names both files.
            for (const std::string& name : c.stopNames) EXPECT_NE(stop.find(name), std::string::npos) << stop;
        }
        // The extension is checked whether or not start-up stops.
        EXPECT_EQ(g_ArchiveExt, c.ext);
    }
}

// The lookup root is the parent of the game folder after resolving it against the program folder.
// For example, "/prog/app/" with "../Games/Quest/" resolves ".." to give "/prog/Games/", and
// "/Quest/" gives "/".
TEST_F(ArchiveStartup, LookupRootIsTheFolderThatHoldsTheGame) {
    const struct {
        const char* base;
        const char* dataDirName;
        const char* root;
    } cases[] = {
        {"/prog/", "Data/", "/prog/"},
        {"/prog/", "/games/Quest/", "/games/"},
        {"/prog/", "sub/Game/", "/prog/sub/"},
        {"/prog/app/", "../Games/Quest/", "/prog/Games/"},
        {"/prog/", "/Quest/", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataDirName);
        UseGame(c.base, c.dataDirName);
        EXPECT_EQ(Shell_ArchiveLookupRoot(), c.root);
    }
}

// vorn-pack with no options writes what a player finds: the game reads its
// files from the fresh archive, wherever the game folder lies.
TEST_F(ArchiveStartup, AnArchiveOfVornPackWithoutOptionsIsRead) {
    // The tool is looked up three folders above the player program, under tools/vorn-pack.
    const fs::path tool =
        fs::path(VORN_PLAYER_PATH).parent_path().parent_path().parent_path() / "tools" / "vorn-pack";
    if (!fs::exists(tool)) GTEST_SKIP() << "vorn-pack not built";
    TempDir dir;
    dir.Write("src/BasicData/x.txt", "packed");
    fs::create_directories(dir / "Games/Quest");
    // Each path is single-quoted so the shell keeps paths with spaces whole.
    const std::string command =
        "'" + tool.string() + "' '" + (dir / "src") + "' '" + (dir / "Games/Quest/MapData.vorn") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    // The program folder does not exist and the game folder is absolute, so the archive can only
    // be found in the game folder.
    UseGame("/nowhere/prog/", dir / "Games/Quest/");
    std::string key;
    ASSERT_EQ(Shell_FindDataArchive(&key), "");
    Archive_InitLayer();
    // The extension is passed without its leading dot.
    Archive_SetExtension(g_ArchiveExt.substr(1));
    Archive_SetKeyString(key.c_str());
    Archive_SetPriority(0);
    Archive_SetLookupRoot(Shell_ArchiveLookupRoot());
    Archive_SetEnabled(1);
    File_InstallStreamOps(nullptr);
    std::vector<uint8_t> bytes;
    // The archive MapData.vorn stands for a folder MapData, so the file is asked for below that
    // name in the game folder.
    EXPECT_TRUE(File_ReadWhole(g_DataRoot + "MapData/BasicData/x.txt", bytes, 1000)) << Archive_LastError();
    EXPECT_EQ(AsString(bytes), "packed");
    File_EndLayer();
    Archive_EndLayer();
    // The lookup root is set back to the program folder, so later tests do not resolve against the
    // deleted temporary folder.
    Archive_SetLookupRoot(Path_GetExeDir());
}
