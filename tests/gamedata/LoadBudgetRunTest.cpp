// The real player on data files that hold far more records than memory should
// take: reported as damaged at start, loose or packed, in bounded memory;
// a large file of real records still loads and runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/BuildPaths.h"
#include "BlankLines.h"
#include "data/ReadBudget.h"
#include "data/archive/ArchiveSettings.h"
#include "support/GameRun.h"
#include "support/RunMeasured.h"
#include "writer/ByteWriter.h"
#include "writer/CommonEventWriter.h"
#include "writer/archive/ArchivePacker.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kMiB = int64_t{1} << 20;
constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr uint32_t kBlue = 0xFF2040E0u;

// The player headless on `root` for `frames` frames, as GameRun_Play runs it,
// with its transcript in dir/transcript.txt.
int PlayMeasured(const TempDir& dir, const std::string& root, int frames, int64_t& peak) {
    const std::string dump = dir.Path() + "/dump";
    fs::create_directories(dump);
    const std::string command = "cd '" + dir.Path() + "' && VORN_HEADLESS=1 VORN_FRAMES=" + std::to_string(frames) +
                                " VORN_DUMP='" + dump + "' VORN_DUMP_FRAMES=" + std::to_string(frames) +
                                " VORN_WRITE_DIR='" + dir.Path() + "' SDL_AUDIODRIVER=dummy VORN_TRANSCRIPT='" +
                                dir.Path() + "/transcript.txt' timeout 120 '" + std::string(VORN_PLAYER_PATH) +
                                "' -f '" + root + "' > '" + dir.Path() + "/out.txt' 2>&1";
    return RunMeasured(command, peak);
}

// CommonEvent.dat: the plan's two events (the second its parallel script),
// then `small` events of one line, then one event of `lines` lines.
std::vector<uint8_t> CommonEvents(const GameFolderPlan& plan, int small, int64_t lines, bool oneArgument) {
    std::vector<CommonEventData> first(2);
    first[0].name = "first";
    first[1].name = "script";
    first[1].trigger = static_cast<uint8_t>(0x20 | CE_START_PARALLEL_ALWAYS);
    first[1].commands = plan.parallelScript;
    first[1].commands.push_back(Writer_MakeCommand({EventCommand::CODE_END}));
    std::vector<uint8_t> file = BlankLines_CommonEvents(first, small, 1, true);
    if (lines == 0) return file;
    // One more event of `lines` lines after them: the file of that event alone,
    // its record spliced in before the closing byte.
    const std::vector<uint8_t> big = BlankLines_CommonEvents({}, 1, lines, oneArgument);
    file.pop_back();
    file.insert(file.end(), big.begin() + 15, big.end());
    const int32_t count = 2 + small + 1;
    for (int k = 0; k < 4; ++k) file[11 + k] = static_cast<uint8_t>(count >> (8 * k));
    return file;
}

// A game whose parallel script shows a blue picture, with grass tiles.
GameFolderPlan PictureGame(const std::string& data) {
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.parallelScript = {GameRun_ShowPicture(1, 300, 300, "Picture/blue.png"), Writer_MakeCommand({180, 100000})};
    EXPECT_TRUE(Writer_WriteGameFolder(data, plan));
    EXPECT_TRUE(GameRun_WriteOneColourTiles(data, kGrass));
    EXPECT_TRUE(GameRun_WriteMap(data, plan, {}));
    EXPECT_TRUE(GameRun_WriteImage(data + "Picture/blue.png", 32, 32, [](int, int) { return kBlue; }));
    return plan;
}

// Packs the loose data folder into root/Data.vorn with every member LZ-coded.
void Pack(const std::string& loose, const std::string& archive) {
    PackOptions options;
    options.typeFlags = Archive_TypeFlagsForProbe(ARCHIVE_TYPE_PLAIN);
    options.keyString = Archive_KeyStringForType(ARCHIVE_TYPE_PLAIN).substr(0, ARCHIVE_MAX_KEY_STRING);
    options.compression = PackCompression::Lz;
    std::string error;
    fs::create_directories(fs::path(archive).parent_path());
    ASSERT_TRUE(Pack_ArchiveFolder(loose, archive, options, &error)) << error;
    fs::remove_all(loose);
}

// What the player holds at the end of a run on the plain game, under the same
// sanitizer as the runs measured.
int64_t PlainGamePeak() {
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    PictureGame(root + "Data/");
    int64_t peak = -1;
    EXPECT_EQ(PlayMeasured(dir, root, 10, peak), 0) << TempDir::Read(dir.Path() + "/out.txt");
    return peak;
}

}  // namespace

// 1.5 M blank lines in one common event (6 MiB, as the 120 MiB file of 31 M
// such lines that built 2.7 GB, scaled down): the file is reported damaged
// at start, loose and as an LZ member of Data.vorn (a few KB), and the player
// takes no more memory for it than the file itself a few times over.
// Without a bound it builds 240 MB for the lines alone.
TEST(LoadBudgetRun, BlankLinesPastTheBudgetAreReportedDamagedInBoundedMemory) {
    const int64_t base = PlainGamePeak();
    ASSERT_GT(base, 0);
    for (bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "Data.vorn" : "loose");
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        const std::string data = packed ? dir.Path() + "/loose/" : root + "Data/";
        const GameFolderPlan plan = PictureGame(data);
        const std::vector<uint8_t> file = CommonEvents(plan, 0, 1536 * 1024, false);
        ASSERT_TRUE(Writer_WriteFile(data + "BasicData/CommonEvent.dat", file));
        if (packed) {
            Pack(dir.Path() + "/loose", root + "Data.vorn");
            EXPECT_LT(fs::file_size(root + "Data.vorn"), 256u * 1024);
        }
        int64_t peak = -1;
        const int status = PlayMeasured(dir, root, 30, peak);
        const std::string said = TempDir::Read(dir.Path() + "/transcript.txt");
        // The game stops at its start, as for any damaged data file; no
        // signal, no time-out.
        EXPECT_EQ(status, 2) << TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_NE(said.find("CommonEvent.dat"), std::string::npos) << said;
        // The budget is 208 MiB; refused on its count, the list is never made.
        EXPECT_LT(peak - base, 96 * kMiB) << "plain game " << base << ", this one " << peak;
    }
}

// A map whose one event has 1,536 pages of 1,024 blank lines each (6 MiB,
// 252 MB once built, the player then copying every page for its event):
// reported damaged, and the game ends as for any damaged start map, within
// the map's budget of about 211 MiB.
TEST(LoadBudgetRun, AMapOfPagesOfBlankLinesIsReportedDamagedInBoundedMemory) {
    const int64_t base = PlainGamePeak();
    ASSERT_GT(base, 0);
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    const std::string data = root + "Data/";
    PictureGame(data);
    const std::vector<uint8_t> grown = BlankLines_Map(20, 15, 1536, 1024, false);
    ASSERT_TRUE(Writer_WriteFile(data + "MapData/Map000.mps", grown));

    int64_t peak = -1;
    const int status = PlayMeasured(dir, root, 30, peak);
    const std::string said = TempDir::Read(dir.Path() + "/transcript.txt");
    EXPECT_NE(status, 0) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_NE(said.find("Map000.mps"), std::string::npos) << said;
    EXPECT_LT(peak - base, Read_DataFileBudget(static_cast<int64_t>(grown.size())) * 5 / 4 + 32 * kMiB)
        << "plain game " << base << ", this one " << peak;
}

// A large file of real records: 10,000 small common events and one of 200,000
// one-argument lines (82 MB once built, inside its budget of about 112 MiB) load,
// and the game's parallel script runs.
TEST(LoadBudgetRun, ALargeFileOfRealRecordsLoadsAndRuns) {
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    const std::string data = root + "Data/";
    const GameFolderPlan plan = PictureGame(data);
    ASSERT_TRUE(Writer_WriteFile(data + "BasicData/CommonEvent.dat", CommonEvents(plan, 10000, 200000, true)));
    int64_t peak = -1;
    ASSERT_EQ(PlayMeasured(dir, root, 30, peak), 0) << TempDir::Read(dir.Path() + "/out.txt");
    const std::string said = TempDir::Read(dir.Path() + "/transcript.txt");
    EXPECT_EQ(said.find("CommonEvent.dat"), std::string::npos) << said;
    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 30));
    ASSERT_EQ(s.width, 640) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_EQ(s.At(310, 310), kBlue);
}
