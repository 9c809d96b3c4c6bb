// Which copy the real player reads when a file exists both in a data archive
// and loose beside it: the archive that stands for a folder of the name (the
// outermost one present) answers first, then the write folder's copy, then
// the loose file. Game data, an image and a sound alike, with the write
// folder apart from the root and with the root as the write folder.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "gamedata/DatabaseNameIndex.h"
#include "support/GameRun.h"
#include "support/PlainPack.h"
#include "support/WaveRead.h"
#include "writer/EventWriter.h"
#include "writer/SoundWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr uint32_t kRed = 0xFFE02020u;
constexpr uint32_t kBlue = 0xFF2040E0u;
constexpr uint32_t kGreen = 0xFF20C040u;
constexpr uint32_t kYellow = 0xFFE0E020u;
constexpr int kRate = 48000;

// One version of the game's data. Every version holds the same files; they
// differ in the tile colour, the picture "Picture/p.png" the common event
// shows, the loudness of the sound "Sound/s.wav" it plays, the mask image
// "Picture/mask.png" a red picture is drawn through (white blocks it, black
// lets it through), and the picture the map's event shows.
struct Version {
    uint32_t tiles;
    uint32_t picture;
    double loudness;
    bool maskBlocks;
    const char* mapPicture;  // one of the shared pictures below
};
const Version kArchived = {kGrass, kBlue, 0.5, true, "Picture/blue.png"};
const Version kLoose = {kRed, kRed, 0.1, false, "Picture/red.png"};
const Version kInner = {kYellow, kYellow, 0.3, false, "Picture/green.png"};

std::vector<uint8_t> Tone(double amplitude) {
    std::vector<int16_t> tone(static_cast<size_t>(kRate) * 2 * 2);
    for (size_t i = 0; i < tone.size() / 2; ++i) {
        const double v = amplitude * std::sin(2 * 3.14159265358979323846 * 440.0 * static_cast<double>(i) / kRate);
        tone[2 * i] = tone[2 * i + 1] = static_cast<int16_t>(std::lround(v * 32767));
    }
    return SoundWriter_Wave(tone, 2, kRate);
}

// The whole data folder of one version.
bool WriteVersion(const std::string& data, const Version& v) {
    GameFolderPlan plan = Writer_DefaultGameFolder(60, 300);
    plan.parallelScript = {
        GameRun_ShowPicture(1, 300, 300, "Picture/p.png"),
        Writer_MakeCommand({140, (1 << 4) | (2 << 24), 0, 0, 0, 100, 100, 0}, {"Sound/s.wav"}),
        Writer_MakeCommand({290, 3 | (3 << 4), 0, 0, 0}),                             // mask: nothing blocked
        Writer_MakeCommand({290, 3 | (5 << 4), 0, 0, 0, 500, 100, 0}, {"Picture/mask.png"}),  // stamped at (500, 100)
        GameRun_ShowPicture(3, 500, 100, "Picture/red.png"),
        Writer_MakeCommand({290, 3 | (1 << 4), 0, 3, 3}),                             // picture 3 through the mask
        Writer_MakeCommand({180, 100000}),
    };
    MapEventData ev = GameRun_Event("shows", 1);
    ev.pages[0].commands = {GameRun_ShowPicture(2, 100, 300, v.mapPicture), Writer_MakeCommand({180, 100000}),
                            Writer_MakeCommand({0})};
    const auto colour = [](uint32_t c) { return [c](int, int) { return c; }; };
    return Writer_WriteGameFolder(data, plan) && GameRun_WriteOneColourTiles(data, v.tiles) &&
           GameRun_WriteMap(data, plan, {ev}) && GameRun_WriteImage(data + "Picture/p.png", 32, 32, colour(v.picture)) &&
           GameRun_WriteImage(data + "Picture/blue.png", 32, 32, colour(kBlue)) &&
           GameRun_WriteImage(data + "Picture/red.png", 32, 32, colour(kRed)) &&
           GameRun_WriteImage(data + "Picture/green.png", 32, 32, colour(kGreen)) &&
           GameRun_WriteImage(data + "Picture/mask.png", 32, 32, colour(v.maskBlocks ? 0xFFFFFFFFu : 0xFF000000u)) &&
           Writer_WriteFile(data + "Sound/s.wav", Tone(v.loudness));
}

double Rms(const std::vector<float>& left, size_t from, size_t count) {
    if (from + count > left.size()) return -1;
    double sum = 0;
    for (size_t i = from; i < from + count; ++i) sum += double(left[i]) * left[i];
    return std::sqrt(sum / static_cast<double>(count));
}

// The loudness a tone of this amplitude is heard at, as a BGS at 100 %.
double Heard(double amplitude) { return amplitude / std::sqrt(2.0) * std::pow(250 / 255.0, 1.6); }

// What a run showed and played.
struct Seen {
    uint32_t tiles = 0, picture = 0, mapPicture = 0;
    double loudness = -1;
};

// The versions' own folders, made once per test folder: dir/versions/<name>/.
std::string VersionFolder(const TempDir& dir, const Version& v) {
    const std::string name = &v == &kArchived ? "archived" : &v == &kLoose ? "loose" : "inner";
    const std::string folder = dir.Path() + "/versions/" + name + "/";
    if (!fs::exists(folder)) {
        EXPECT_TRUE(WriteVersion(folder, v));
    }
    return folder;
}

// Data.vorn of the archived version less its map, so that the map is looked
// for past the archive.
void PackArchivedWithoutMap(const TempDir& dir, const std::string& root) {
    const std::string packed = dir.Path() + "/packed/";
    fs::copy(VersionFolder(dir, kArchived), packed, fs::copy_options::recursive);
    fs::remove(packed + "MapData/Map000.mps");
    PlainPack_Folder(packed, root + "Data.vorn");
}

// The map of version `v` as the loose Data/MapData/Map000.mps below `base`
// (the root or the write folder), over any map there.
void PutMap(const TempDir& dir, const Version& v, const std::string& base) {
    fs::create_directories(base + "Data/MapData");
    fs::copy_file(VersionFolder(dir, v) + "MapData/Map000.mps", base + "Data/MapData/Map000.mps",
                  fs::copy_options::overwrite_existing);
}

}  // namespace

TEST(ArchiveFirstRun, AnArchivedFileComesBeforeTheWriteFolderCopyAndTheLooseOne) {
    // Each case lays out root/ (the game) and write/ (the game's own copies);
    // `expected` names the version each file is read from.
    struct Layout {
        const char* what;
        // Builds the game below root; write is the write folder's own place.
        void (*build)(const TempDir& dir, const std::string& root, const std::string& write);
        const Version* files;  // the version of Data/BasicData, Picture/p.png, Picture/mask.png, Sound/s.wav
        const Version* map;                // the version of Data/MapData/Map000.mps
        // The write folder's copy and the loose one differ: only with the
        // write folder apart from the root.
        bool apartOnly = false;
    };
    const Layout layouts[] = {
        {"Data.vorn beside a differing whole Data/",
         [](const TempDir& dir, const std::string& root, const std::string&) {
             PlainPack_Folder(VersionFolder(dir, kArchived), root + "Data.vorn");
             fs::copy(VersionFolder(dir, kLoose), root + "Data", fs::copy_options::recursive);
         },
         &kArchived, &kArchived},
        {"Data/MapData.vorn beside a differing Data/MapData/",
         [](const TempDir& dir, const std::string& root, const std::string&) {
             fs::copy(VersionFolder(dir, kArchived), root + "Data", fs::copy_options::recursive);
             PlainPack_Folder(VersionFolder(dir, kArchived) + "MapData", root + "Data/MapData.vorn");
             PutMap(dir, kLoose, root);
         },
         &kArchived, &kArchived},
        {"an image, a mask and a sound in Picture.vorn and Sound.vorn beside differing loose ones",
         [](const TempDir& dir, const std::string& root, const std::string&) {
             fs::copy(VersionFolder(dir, kArchived), root + "Data", fs::copy_options::recursive);
             PlainPack_Folder(VersionFolder(dir, kArchived) + "Picture", root + "Data/Picture.vorn");
             PlainPack_Folder(VersionFolder(dir, kArchived) + "Sound", root + "Data/Sound.vorn");
             for (const char* file : {"Picture/p.png", "Picture/mask.png", "Sound/s.wav"})
                 fs::copy_file(VersionFolder(dir, kLoose) + file, root + "Data/" + file,
                               fs::copy_options::overwrite_existing);
         },
         &kArchived, &kArchived},
        {"Data.vorn and Data/MapData.vorn: a map Data.vorn lacks is loose, MapData.vorn never asked",
         [](const TempDir& dir, const std::string& root, const std::string&) {
             PackArchivedWithoutMap(dir, root);
             PlainPack_Folder(VersionFolder(dir, kInner) + "MapData", root + "Data/MapData.vorn");
             PutMap(dir, kLoose, root);
         },
         &kArchived, &kLoose},
        {"Data.vorn and Data/MapData.vorn: a map Data.vorn holds is read from it",
         [](const TempDir& dir, const std::string& root, const std::string&) {
             PlainPack_Folder(VersionFolder(dir, kArchived), root + "Data.vorn");
             PlainPack_Folder(VersionFolder(dir, kInner) + "MapData", root + "Data/MapData.vorn");
             PutMap(dir, kLoose, root);
         },
         &kArchived, &kArchived},
        {"a packed game: the write folder's map that the archive lacks",
         [](const TempDir& dir, const std::string& root, const std::string& write) {
             PackArchivedWithoutMap(dir, root);
             PutMap(dir, kLoose, write);
         },
         &kArchived, &kLoose},
        {"a packed game: the archive's files before the write folder's and the loose ones",
         [](const TempDir& dir, const std::string& root, const std::string& write) {
             PlainPack_Folder(VersionFolder(dir, kArchived), root + "Data.vorn");
             for (const char* file : {"MapData/Map000.mps", "Picture/p.png", "Picture/mask.png", "Sound/s.wav"}) {
                 fs::create_directories(fs::path(write + "Data/" + file).parent_path());
                 fs::copy_file(VersionFolder(dir, kInner) + file, write + "Data/" + file,
                               fs::copy_options::overwrite_existing);
                 fs::create_directories(fs::path(root + "Data/" + file).parent_path());
                 fs::copy_file(VersionFolder(dir, kLoose) + file, root + "Data/" + file,
                               fs::copy_options::overwrite_existing);
             }
         },
         &kArchived, &kArchived},
        {"a packed game: the write folder's copy before a loose one the archive lacks",
         [](const TempDir& dir, const std::string& root, const std::string& write) {
             PackArchivedWithoutMap(dir, root);
             PutMap(dir, kInner, write);
             PutMap(dir, kLoose, root);
         },
         &kArchived, &kInner, true},
    };
    const struct Road {
        const char* what;
        bool apart;
    } roads[] = {{"write folder apart", true}, {"the root is the write folder", false}};

    for (const Layout& layout : layouts) {
        for (const Road& road : roads) {
            if (layout.apartOnly && !road.apart) continue;
            SCOPED_TRACE(std::string(layout.what) + ", " + road.what);
            TempDir dir;
            const std::string root = dir.Path() + "/game/";
            const std::string write = road.apart ? dir.Path() + "/write/" : root;
            fs::create_directories(root);
            layout.build(dir, root, write);
            if (::testing::Test::HasFatalFailure()) return;
            const Version* map = layout.map;

            const std::string wav = dir.Path() + "/out.wav";
            ASSERT_EQ(GameRun_Play(dir, root, 120, "100",
                                   "VORN_WRITE_DIR='" + write + "' VORN_AUDIO_OUT='" + wav + "'"),
                      0)
                << TempDir::Read(dir.Path() + "/out.txt");
            const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 100));
            ASSERT_EQ(s.width, 640) << TempDir::Read(dir.Path() + "/out.txt");
            EXPECT_EQ(s.At(5, 5), layout.files->tiles);
            EXPECT_EQ(s.At(310, 310), layout.files->picture);
            EXPECT_EQ(s.At(510, 110), layout.files->maskBlocks ? layout.files->tiles : kRed);
            const uint32_t mapColour = std::string(map->mapPicture) == "Picture/blue.png"  ? kBlue
                                       : std::string(map->mapPicture) == "Picture/red.png" ? kRed
                                                                                           : kGreen;
            EXPECT_EQ(s.At(110, 310), mapColour);
            const double expected = Heard(layout.files->loudness);
            EXPECT_NEAR(Rms(Wave_ReadLeft(wav), kRate / 2, kRate / 2), expected, expected * 0.1);
            EXPECT_FALSE(fs::exists(write + "Game_ErrorLog.txt")) << TempDir::Read(write + "Game_ErrorLog.txt");
        }
    }
}

// A file a script reads or copies by name, below the folder Data.vorn stands
// for: the archived one, not a stale loose copy beside it, and a name no
// archive covers from the write folder first.
TEST(ArchiveFirstRun, AScriptReadsAndCopiesTheArchivedFile) {
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    const std::string write = dir.Path() + "/write/";
    const std::string packed = dir.Path() + "/packed/";
    dir.Write("game/Data/Notes/n.txt", "loose");
    dir.Write("game/top.txt", "root's");
    dir.Write("write/top.txt", "own");

    GameFolderPlan plan = Writer_DefaultGameFolder(60, 300);
    const auto S = [](int n) { return 3000000 + n; };
    plan.parallelScript = {
        Writer_MakeCommand({122, S(1), 5 << 8, 0}, {"Data/Notes/n.txt"}),  // read
        Writer_MakeCommand({122, S(1), 6 << 8, 0}, {"read.txt"}),          // write
        Writer_MakeCommand({10001, 18}, {"Data/Notes/n.txt>>copy.txt"}),  // copy
        Writer_MakeCommand({122, S(2), 5 << 8, 0}, {"top.txt"}),
        Writer_MakeCommand({122, S(2), 6 << 8, 0}, {"top-read.txt"}),
        Writer_MakeCommand({180, 100000}),
    };
    ASSERT_TRUE(WriteVersion(packed, kArchived));
    ASSERT_TRUE(Writer_WriteGameFolder(packed, plan));
    dir.Write("packed/Notes/n.txt", "archived");
    ASSERT_NO_FATAL_FAILURE(PlainPack_Folder(packed, root + "Data.vorn"));

    ASSERT_EQ(GameRun_Play(dir, root, 20, "20", "VORN_WRITE_DIR='" + write + "'"), 0)
        << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_EQ(TempDir::Read(write + "read.txt"), "archived");
    EXPECT_EQ(TempDir::Read(write + "copy.txt"), "archived");
    EXPECT_EQ(TempDir::Read(write + "top-read.txt"), "own");
}

// A name a script gives is the root's: Data.vorn stands for Data/ and answers
// only names below it. So the root's own file comes before a member of the
// same name below Data/, a file the game has just written reads back as
// written, and a name the root lacks is still found in the data folder's
// place. Both roads: the write folder apart, and the root as the write folder.
TEST(ArchiveFirstRun, AScriptNameFromTheRootIsNotAnsweredByTheDataArchive) {
    const auto S = [](int n) { return 3000000 + n; };
    const auto Read = [&](int n, int op, const std::string& file) {
        return Writer_MakeCommand({122, S(n), op << 8, 0}, {file});
    };
    const auto Write = [&](int n, const std::string& file) {
        return Writer_MakeCommand({122, S(n), 6 << 8, 0}, {file});
    };
    const int32_t userImport = DB_SELECT_USER << 8, userRead = DB_SELECT_USER << 8 | 1 << 12;
    GameFolderPlan plan = Writer_DefaultGameFolder(60, 300);
    plan.parallelScript = {
        Read(1, 5, "memo.txt"), Write(1, "got-memo.txt"),
        Read(2, 14, "memo.txt"), Write(2, "got-memo64.txt"),
        Writer_MakeCommand({122, S(3), 0, 0}, {"MINE"}), Write(3, "own.txt"),
        Read(4, 5, "own.txt"), Write(4, "got-own.txt"),
        Writer_MakeCommand({251, 0, 0, 0, userImport, 1}, {"items.csv"}),  // row 0 of the user's type 0
        Writer_MakeCommand({250, 0, 0, 1, userRead, S(5)}),                 // its text item
        Write(5, "got-items.txt"),
        Writer_MakeCommand({10001, 18}, {"memo.txt>>got-copy.txt"}),
        Read(6, 5, "Data/memo.txt"), Write(6, "got-data-memo.txt"),
        Read(7, 14, "Data/memo.txt"), Write(7, "got-data-memo64.txt"),
        Writer_MakeCommand({10001, 18}, {"Data/memo.txt>>got-data-copy.txt"}),
        Read(8, 5, "only.txt"), Write(8, "got-only.txt"),  // the root lacks it: the data folder's place
        Writer_MakeCommand({180, 100000}),
    };
    const std::string csvHead = "\"n\",\"s\",\r\n";

    for (const bool apart : {true, false}) {
        SCOPED_TRACE(apart ? "write folder apart" : "the root is the write folder");
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        const std::string write = apart ? dir.Path() + "/write/" : root;
        const std::string packed = dir.Path() + "/packed/";
        ASSERT_TRUE(WriteVersion(packed, kArchived));
        ASSERT_TRUE(Writer_WriteGameFolder(packed, plan));
        dir.Write("packed/memo.txt", "ARCHIVE-memo");
        dir.Write("packed/own.txt", "ARCHIVE-own");
        dir.Write("packed/only.txt", "ARCHIVE-only");
        dir.Write("packed/items.csv", csvHead + "1,\"ARCHIVE\",\r\n");
        ASSERT_NO_FATAL_FAILURE(PlainPack_Folder(packed, root + "Data.vorn"));
        dir.Write("game/memo.txt", "ROOT-memo");
        dir.Write("game/items.csv", csvHead + "1,\"ROOT\",\r\n");
        fs::create_directories(write);

        ASSERT_EQ(GameRun_Play(dir, root, 20, "20", "VORN_WRITE_DIR='" + write + "'"), 0)
            << TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_EQ(TempDir::Read(write + "got-memo.txt"), "ROOT-memo");
        EXPECT_EQ(TempDir::Read(write + "got-memo64.txt"), "Uk9PVC1tZW1v");  // "ROOT-memo" in Base64
        EXPECT_EQ(TempDir::Read(write + "got-own.txt"), "MINE");
        EXPECT_EQ(TempDir::Read(write + "got-items.txt"), "ROOT");
        EXPECT_EQ(TempDir::Read(write + "got-copy.txt"), "ROOT-memo");
        EXPECT_EQ(TempDir::Read(write + "got-data-memo.txt"), "ARCHIVE-memo");
        EXPECT_EQ(TempDir::Read(write + "got-data-memo64.txt"), "QVJDSElWRS1tZW1v");  // "ARCHIVE-memo"
        EXPECT_EQ(TempDir::Read(write + "got-data-copy.txt"), "ARCHIVE-memo");
        EXPECT_EQ(TempDir::Read(write + "got-only.txt"), "ARCHIVE-only");
        EXPECT_FALSE(fs::exists(write + "Game_ErrorLog.txt")) << TempDir::Read(write + "Game_ErrorLog.txt");
    }
}
