// Files a game names, read by the real player as every file is: names with
// "%" or ".." inside a part load for every reader, a map or data file the
// game keeps in its write folder comes first, a link the game ships in its
// data folder is refused for every file of that folder alike, and a data
// file padded past what any game holds is damaged, not read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/GameRun.h"
#include "support/PlainPack.h"
#include "writer/CommonEventWriter.h"
#include "writer/EventWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr uint32_t kRed = 0xFFE02020u;
constexpr uint32_t kBlue = 0xFF2040E0u;

// Tile set 0 drawing the image at `image` (8 x 2 tiles of 32 pixels, one colour).
bool WriteTiles(const std::string& data, const std::string& image, uint32_t colour) {
    if (!GameRun_WriteImage(data + image, 8 * 32, 2 * 32, [colour](int, int) { return colour; })) return false;
    std::vector<TileSetData> tileSets(1);
    tileSets[0].imageFiles[0] = image;
    return Writer_WriteFile(data + "BasicData/TileSetData.dat", Writer_TileSetFile(tileSets));
}

std::string Out(const TempDir& dir) { return TempDir::Read(dir.Path() + "/out.txt"); }

// The two forms a game below dir/game/ ships its data in: the loose folder
// Data/, or Data.vorn packed from a folder apart (dir/loose/).
struct Form {
    const char* what;
    bool packed;
};
constexpr Form kLooseAndPacked[] = {{"loose", false}, {"packed", true}};

std::string DataFolder(const TempDir& dir, bool packed) {
    return packed ? dir.Path() + "/loose/" : dir.Path() + "/game/Data/";
}

// The data of a game of one grass map, as `plan` makes it.
bool WriteGrassGame(const std::string& data, const GameFolderPlan& plan) {
    return Writer_WriteGameFolder(data, plan) && WriteTiles(data, "MapChip/grass.png", kGrass) &&
           GameRun_WriteMap(data, plan, {});
}

}  // namespace

// Any byte but a separator may be part of a file's name: a tile image, a
// character sheet, a picture and the map file itself named with "%" or with
// ".." inside a part are found and drawn, with nothing reported.
TEST(GameFilesRun, NamesWithPercentOrTwoDotsInsideAPartLoadForEveryReader) {
    const struct Case {
        const char* what;
        const char* tiles;
        const char* sheet;
        const char* picture;
        const char* map;
    } cases[] = {
        {"percent", "MapChip/t%1.png", "CharaChip/npc%1.png", "Picture/p%1.png", "MapData/Town%1.mps"},
        {"two dots", "MapChip/t..v2.png", "CharaChip/npc..v2.png", "Picture/p..v2.png", "MapData/Town..v2.mps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        plan.mapName = c.map;
        ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
        ASSERT_TRUE(WriteTiles(game, c.tiles, kGrass));
        ASSERT_TRUE(GameRun_WriteImage(game + c.sheet, 96, 128, [](int, int) { return kRed; }));
        ASSERT_TRUE(GameRun_WriteImage(game + c.picture, 32, 32, [](int, int) { return kBlue; }));
        MapEventData ev = GameRun_Event("shows", 1);
        ev.pages[0].graphicFile = c.sheet;
        ev.pages[0].commands = {GameRun_ShowPicture(1, 300, 300, c.picture), Writer_MakeCommand({180, 100000}),
                                Writer_MakeCommand({0})};
        ASSERT_TRUE(GameRun_WriteMap(game, plan, {ev}));
        fs::rename(game + "MapData/Map000.mps", game + c.map);

        ASSERT_EQ(GameRun_Play(dir, game, 30, "30"), 0) << Out(dir);
        const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 30));
        ASSERT_EQ(s.width, 640) << Out(dir);
        EXPECT_EQ(s.At(5, 5), kGrass);
        EXPECT_EQ(s.At(310, 310), kBlue);
        EXPECT_GT(GameRun_Count(s, kRed), 100);
        EXPECT_FALSE(fs::exists(dir.Path() + "/Game_ErrorLog.txt")) << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    }
}

// A game that writes apart from its root (an installed game, VORN_WRITE_DIR)
// finds the data files it keeps in its write folder before the shipped ones:
// a map it downloaded, its own tile sets, common events and system database.
TEST(GameFilesRun, TheWriteFolderCopyOfEachDataFileComesFirst) {
    const struct Case {
        const char* what;
        const char* file;  // below the data folder
    } cases[] = {
        {"a map the game downloaded", "MapData/Map000.mps"},
        {"tile sets", "BasicData/TileSetData.dat"},
        {"common events", "BasicData/CommonEvent.dat"},
        {"the system database", "BasicData/SysDataBase.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The shipped game: grass tiles, no parallel script, its map named
        // "MapData/Map000.mps".
        const std::string root = dir.Path() + "/game/";
        const std::string data = root + "Data/";
        const std::string write = dir.Path() + "/write/";
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        ASSERT_TRUE(Writer_WriteGameFolder(data, plan));
        ASSERT_TRUE(WriteTiles(data, "MapChip/grass.png", kGrass));
        ASSERT_TRUE(GameRun_WriteMap(data, plan, {}));
        ASSERT_TRUE(GameRun_WriteImage(data + "Picture/blue.png", 32, 32, [](int, int) { return kBlue; }));

        // The game's own copies, made by a game that differs in the one file:
        // red tiles, a script showing the blue picture, a map under another name.
        const std::string other = dir.Path() + "/other/";
        GameFolderPlan changed = plan;
        changed.parallelScript = {GameRun_ShowPicture(1, 300, 300, "Picture/blue.png"), Writer_MakeCommand({180, 100000})};
        changed.mapName = "MapData/Second.mps";
        ASSERT_TRUE(Writer_WriteGameFolder(other, changed));
        ASSERT_TRUE(WriteTiles(other, "MapChip/red.png", kRed));
        ASSERT_TRUE(GameRun_WriteMap(other, changed, {}));
        fs::create_directories(fs::path(write + "Data/" + c.file).parent_path());
        fs::copy_file(other + c.file, write + "Data/" + c.file);
        if (std::string(c.file) == "BasicData/TileSetData.dat") {
            ASSERT_TRUE(GameRun_WriteImage(data + "MapChip/red.png", 256, 64, [](int, int) { return kRed; }));
        }
        if (std::string(c.file) == "BasicData/SysDataBase.dat") {
            fs::copy_file(other + "BasicData/SysDataBase.project", write + "Data/BasicData/SysDataBase.project");
            // Only the write folder's database names this map.
            fs::rename(data + "MapData/Map000.mps", data + "MapData/Second.mps");
        }
        if (std::string(c.file) == "MapData/Map000.mps") fs::remove(data + "MapData/Map000.mps");

        ASSERT_EQ(GameRun_Play(dir, root, 30, "30", "VORN_WRITE_DIR='" + write + "'"), 0) << Out(dir);
        const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 30));
        ASSERT_EQ(s.width, 640) << Out(dir);
        const bool redTiles = std::string(c.file) == "BasicData/TileSetData.dat";
        EXPECT_EQ(s.At(5, 5), redTiles ? kRed : kGrass);
        if (std::string(c.file) == "BasicData/CommonEvent.dat") {
            EXPECT_EQ(s.At(310, 310), kBlue);
        }
    }
}

// The data folder's BasicData is a link the game ships to a folder outside
// it: every file in it is refused alike (the databases and common events as
// much as Game.dat and the tile sets), so the game does not start half made
// of the linked files. A ".common" file a script names through a link in the
// data folder is refused too, while one in the game's own folder loads.
TEST(GameFilesRun, ALinkInTheDataFolderIsRefusedForEveryFileBehindIt) {
    {
        SCOPED_TRACE("BasicData a link");
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        const std::string outside = dir.Path() + "/outside/";
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        plan.parallelScript = {GameRun_ShowPicture(1, 0, 0, "Picture/red.png"), Writer_MakeCommand({180, 100000})};
        ASSERT_TRUE(Writer_WriteGameFolder(outside, plan));
        ASSERT_TRUE(WriteTiles(outside, "MapChip/grass.png", kGrass));
        fs::create_directories(root + "Data");
        fs::create_symlink(outside + "BasicData", root + "Data/BasicData");
        ASSERT_TRUE(GameRun_WriteImage(root + "Data/MapChip/grass.png", 256, 64, [](int, int) { return kGrass; }));
        ASSERT_TRUE(GameRun_WriteMap(root + "Data/", plan, {}));
        ASSERT_TRUE(GameRun_WriteImage(root + "Data/Picture/red.png", 32, 32, [](int, int) { return kRed; }));

        const std::string transcript = dir.Path() + "/transcript.txt";
        const int status = GameRun_Play(dir, root, 30, "30", "VORN_TRANSCRIPT='" + transcript + "'");
        // No database: the game stops at its start with the database report.
        EXPECT_NE(status, 0) << Out(dir);
        EXPECT_NE(TempDir::Read(transcript).find("DataBase"), std::string::npos) << TempDir::Read(transcript);
        const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 30));
        EXPECT_EQ(GameRun_Count(s, kRed), 0);
    }
    {
        SCOPED_TRACE(".common through a link");
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        const std::string data = root + "Data/";
        const std::string outside = dir.Path() + "/outside/";
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        ASSERT_TRUE(Writer_WriteGameFolder(data, plan));
        ASSERT_TRUE(WriteTiles(data, "MapChip/grass.png", kGrass));
        ASSERT_TRUE(GameRun_WriteImage(data + "Picture/red.png", 32, 32, [](int, int) { return kRed; }));
        ASSERT_TRUE(GameRun_WriteImage(data + "Picture/blue.png", 32, 32, [](int, int) { return kBlue; }));
        CommonEventData evil, good;
        evil.commands = {GameRun_ShowPicture(1, 0, 0, "Picture/red.png"), Writer_MakeCommand({0})};
        good.commands = {GameRun_ShowPicture(2, 300, 300, "Picture/blue.png"), Writer_MakeCommand({0})};
        ASSERT_TRUE(Writer_WriteFile(outside + "evil.common", Writer_CommonExtraFile({evil})));
        ASSERT_TRUE(Writer_WriteFile(data + "Own/good.common", Writer_CommonExtraFile({good})));
        fs::create_symlink(outside, data + "lnk");
        MapEventData ev = GameRun_Event("calls", 1);
        ev.pages[0].commands = {
            Writer_MakeCommand({300, 0, 0}, {"Data/lnk/evil.common"}),
            Writer_MakeCommand({300, 0, 0}, {"DATA/LNK/evil.common"}),
            Writer_MakeCommand({300, 0, 0}, {"Data/Own/good.common"}),
            Writer_MakeCommand({180, 100000}),
            Writer_MakeCommand({0}),
        };
        ASSERT_TRUE(GameRun_WriteMap(data, plan, {ev}));

        ASSERT_EQ(GameRun_Play(dir, root, 30, "30"), 0) << Out(dir);
        const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 30));
        ASSERT_EQ(s.width, 640) << Out(dir);
        EXPECT_EQ(GameRun_Count(s, kRed), 0);
        EXPECT_EQ(s.At(310, 310), kBlue);
    }
}

// A valid start map followed by a hole (a sparse file: nothing more on the
// disk) past what any map holds: reported as damaged, never
// read, and the game ends as for any damaged map. A picture file past what
// any image holds is not read either.
TEST(GameFilesRun, AFilePaddedPastItsKindsLimitIsDamagedNotRead) {
    {
        SCOPED_TRACE("map");
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
        ASSERT_TRUE(WriteTiles(game, "MapChip/grass.png", kGrass));
        ASSERT_TRUE(GameRun_WriteMap(game, plan, {}));
        ASSERT_EQ(::truncate((game + "MapData/Map000.mps").c_str(), off_t{200} << 20), 0);
        const std::string transcript = dir.Path() + "/transcript.txt";
        EXPECT_NE(GameRun_Play(dir, game, 30, "30", "VORN_TRANSCRIPT='" + transcript + "'"), 0) << Out(dir);
        const std::string said = TempDir::Read(transcript);
        EXPECT_NE(said.find("Map000.mps"), std::string::npos) << said;
        EXPECT_EQ(said.find("does not exist"), std::string::npos) << said;
    }
    {
        SCOPED_TRACE("picture");
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        plan.parallelScript = {GameRun_ShowPicture(1, 300, 300, "Picture/big.png"), Writer_MakeCommand({180, 100000})};
        ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
        ASSERT_TRUE(WriteTiles(game, "MapChip/grass.png", kGrass));
        ASSERT_TRUE(GameRun_WriteMap(game, plan, {}));
        ASSERT_TRUE(GameRun_WriteImage(game + "Picture/big.png", 32, 32, [](int, int) { return kBlue; }));
        ASSERT_EQ(::truncate((game + "Picture/big.png").c_str(), off_t{2} << 30), 0);
        // The report waits for a key.
        const std::string input = dir.Write("input.txt", "@10 key Z down\n@12 key Z up\n");
        ASSERT_EQ(GameRun_Play(dir, game, 30, "30", "VORN_INPUT='" + input + "'"), 0) << Out(dir);
        const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 30));
        ASSERT_EQ(s.width, 640) << Out(dir);
        EXPECT_EQ(GameRun_Count(s, kBlue), 0);
        EXPECT_NE(TempDir::Read(dir.Path() + "/Game_ErrorLog.txt").find("big.png"), std::string::npos);
    }
}

// In test play the kit's log tells of the file layer's start once, as its
// first use (reading Game.dat) comes right after the log's own first line.
TEST(GameFilesRun, TheKitLogTellsOfTheFileLayersStartOnce) {
    for (const Form& c : kLooseAndPacked) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        const std::string data = DataFolder(dir, c.packed);
        ASSERT_TRUE(WriteGrassGame(data, Writer_DefaultGameFolder(60)));
        if (c.packed) {
            ASSERT_NO_FATAL_FAILURE(PlainPack_Folder(data, root + "Data.vorn"));
        }

        ASSERT_EQ(GameRun_Play(dir, root, 10, "10", {}, "Test_Of_Main"), 0) << Out(dir);
        const std::string log = TempDir::Read(dir.Path() + "/Log.txt");
        const std::string line = "ファイルアクセス処理の初期化...成功\r\n";
        const size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << log;
        EXPECT_EQ(at, log.find("\r\n") + 2) << log;  // the second line
    }
}

// A "." part of a picture's name names the folder it stands in:
// "./Picture/blue.png" and "Picture/./red.png" are shown, from loose files
// and from the data archive alike, with nothing reported.
TEST(GameFilesRun, APictureNameWithADotPartIsShown) {
    for (const Form& c : kLooseAndPacked) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        const std::string data = DataFolder(dir, c.packed);
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        plan.parallelScript = {GameRun_ShowPicture(1, 300, 300, "./Picture/blue.png"),
                               GameRun_ShowPicture(2, 100, 300, "Picture/./red.png"), Writer_MakeCommand({180, 100000})};
        ASSERT_TRUE(WriteGrassGame(data, plan));
        ASSERT_TRUE(GameRun_WriteImage(data + "Picture/blue.png", 32, 32, [](int, int) { return kBlue; }));
        ASSERT_TRUE(GameRun_WriteImage(data + "Picture/red.png", 32, 32, [](int, int) { return kRed; }));
        if (c.packed) {
            ASSERT_NO_FATAL_FAILURE(PlainPack_Folder(data, root + "Data.vorn"));
        }
        // A report would wait for a key.
        const std::string input = dir.Write("input.txt", "@10 key Z down\n@12 key Z up\n");
        ASSERT_EQ(GameRun_Play(dir, root, 30, "30", "VORN_INPUT='" + input + "'"), 0) << Out(dir);
        const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 30));
        ASSERT_EQ(s.width, 640) << Out(dir);
        EXPECT_EQ(s.At(310, 310), kBlue);
        EXPECT_EQ(s.At(110, 310), kRed);
        EXPECT_FALSE(fs::exists(dir.Path() + "/Game_ErrorLog.txt")) << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    }
}

// A text icon is read through the one lookup, found by the folder scan or by
// the icon list: one the game keeps only in its write folder shows, and in a
// packed game the archived icon shows, not a stale loose one beside it.
TEST(GameFilesRun, ATextIconIsReadThroughTheOneLookup) {
    constexpr uint32_t kYellow = 0xFFE0E020u;
    const struct Case {
        const char* what;
        const char* icon;        // where icon001.png lies, below the test folder
        bool listed;             // named by BasicData/EncodedIconList.xxxxx
        bool packed;             // the data folder packed as Data.vorn
        const char* staleLoose;  // a red icon of the same name, or null
    } cases[] = {
        {"write folder, folder scan", "write/Data/BasicData/icon001.png", false, false, nullptr},
        {"write folder, icon list", "write/Data/BasicData/icon001.png", true, false, nullptr},
        {"archive before a stale loose icon", "loose/BasicData/icon001.png", false, true,
         "game/Data/BasicData/icon001.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        const std::string data = DataFolder(dir, c.packed);
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        plan.parallelScript = {Writer_MakeCommand({101}, {"\\i[1]"}), Writer_MakeCommand({180, 100000})};
        ASSERT_TRUE(WriteGrassGame(data, plan));
        ASSERT_TRUE(GameRun_WriteImage(dir / c.icon, 24, 24, [](int, int) { return kYellow; }));
        if (c.listed) dir.Write("game/Data/BasicData/EncodedIconList.xxxxx", "icon001.png\r\n");
        if (c.packed) {
            ASSERT_NO_FATAL_FAILURE(PlainPack_Folder(data, root + "Data.vorn"));
        }
        if (c.staleLoose) {
            ASSERT_TRUE(GameRun_WriteImage(dir / c.staleLoose, 24, 24, [](int, int) { return kRed; }));
        }

        ASSERT_EQ(GameRun_Play(dir, root, 40, "40", "VORN_WRITE_DIR='" + dir.Path() + "/write/'"), 0) << Out(dir);
        const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 40));
        ASSERT_EQ(s.width, 640) << Out(dir);
        GameRun_KeepFrame(GameRun_FramePath(dir, 40));
        EXPECT_GT(GameRun_Count(s, kYellow), 200);
        EXPECT_EQ(GameRun_Count(s, kRed), 0);
    }
}
