// Loops of the largest file, database, CSV and image work a command allows,
// in the running player: each is held by the frame's work meter, so a frame
// does a bounded number of passes and the loop goes on at the next frame.
// A parallel common event prepares its data, then loops for ever over {the
// command, count a pass, show the picture at x = 40 + passes / scale}; the
// dumped frame tells how many passes the frames before it made. Held frame
// after frame without a wait, such a loop is an endless one: the step guard
// reports it at its line (answered by a held key) and it waits three frames,
// which only lowers the passes the frames make.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "gamedata/Database.h"
#include "support/GameRun.h"
#include "support/ScriptCommands.h"
#include "writer/DatabaseWriter.h"
#include "writer/EventWriter.h"

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr uint32_t kBlue = 0xFF2040E0u;
constexpr int32_t kPasses = 1600000;  // the common event's self variables 0 and 1: passes,
constexpr int32_t kShownX = 1600001;  // and where the picture stands
constexpr int kFrames = 12;
const std::string kGuardReport = "1フレームあたりの処理が500万回を越えました！";

EventCommand SetString(int n, const std::string& text) { return Cmd({122, 3000000 + n, 0, 0}, 0, {text}); }
EventCommand DoubleString(int n) { return Cmd({122, 3000000 + n, 1 | (1 << 8), 3000000 + n}, 0, {""}); }

struct Case {
    const char* what;
    std::vector<EventCommand> setup;
    EventCommand work;
    // Files the game folder holds beside its data: name, size, what it holds.
    std::function<void(const std::string& root)> files;
    // Passes a frame's meter (200,000,000 units) allows, by hand from the
    // rates: the pass that spends it is counted at the next frame.
    int perFrame;
    // Passes a pixel the picture moves.
    int scale = 1;
};

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The leftmost column of the picture on row 25 (above the report's box), or -1.
int PictureX(const Surface& s) {
    for (int x = 0; x < s.width; ++x)
        if (s.At(x, 25) == kBlue) return x;
    return -1;
}

void PlayCase(const Case& c) {
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    const std::string data = root + "Data/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.parallelScript = c.setup;
    plan.parallelScript.push_back(Cmd({121, kPasses, 0, 0, Opt(0, 0)}));
    plan.parallelScript.push_back(Cmd({170}));
    EventCommand work = c.work;
    work.indent = 1;
    plan.parallelScript.push_back(work);
    plan.parallelScript.push_back(Cmd({121, kPasses, 1, 0, Opt(1, 0)}, 1));
    plan.parallelScript.push_back(Cmd({121, kShownX, kPasses, c.scale, Opt(0, 3)}, 1));
    plan.parallelScript.push_back(Cmd({121, kShownX, 40, 0, Opt(1, 0)}, 1));
    EventCommand show = GameRun_ShowPicture(1, kShownX, 20, "Picture/blue.png");
    show.indent = 1;
    plan.parallelScript.push_back(show);
    plan.parallelScript.push_back(Cmd({498}));
    ASSERT_TRUE(Writer_WriteGameFolder(data, plan));
    // A variable database with a text cell (type 0, data 0, item 1).
    DataBase variable = Writer_EmptyDatabase(DB_KIND_VARIABLE);
    Writer_AddType(variable, "Texts", "NS", 2);
    ASSERT_TRUE(Writer_WriteDatabase(data + "BasicData", "CDataBase", variable));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(data, kGrass));
    ASSERT_TRUE(GameRun_WriteImage(data + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }));
    ASSERT_TRUE(GameRun_WriteMap(data, plan, {}));
    if (c.files) c.files(root);
    if (const char* keep = std::getenv("VORN_KEEP_GAME"))  // for measuring the frames by hand
        std::filesystem::copy(root, keep, std::filesystem::copy_options::recursive);

    dir.Write("input.txt", "@1 key Return down\n");
    const int status = GameRun_Play(dir, root, kFrames, std::to_string(kFrames),
                                    "VORN_INPUT='" + (dir / "input.txt") + "'", {}, 300);
    ASSERT_EQ(status, 0) << TempDir::Read(dir.Path() + "/out.txt");
    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, kFrames));
    ASSERT_EQ(s.width, 640) << TempDir::Read(dir.Path() + "/out.txt");
    // Nothing is reported but the endless loop, at its line.
    const std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    EXPECT_EQ(Count(log, "--------------------"), Count(log, "処理地点:【コモンEv 1 行 ")) << log;
    EXPECT_EQ(Count(log, "--------------------"), Count(log, kGuardReport)) << log;
    // The loop goes on, and no frame did more than its meter allows.
    const int moved = PictureX(s) - 40;
    EXPECT_GE(moved, 1);
    EXPECT_LE(moved, kFrames * c.perFrame / c.scale);
}

// A folder of its own in the machine's memory (/dev/shm) where it has one,
// else below the test's: a loop of a million writes counts its commands
// there without sharing a disk with other work.
struct MemoryFolder {
    std::string path;
    explicit MemoryFolder(const TempDir& dir) {
        std::string tmpl = "/dev/shm/vorn-test-XXXXXX";
        path = ::mkdtemp(tmpl.data()) != nullptr ? tmpl : dir / "writes";
        std::filesystem::create_directories(path);
    }
    ~MemoryFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    MemoryFolder(const MemoryFolder&) = delete;
    MemoryFolder& operator=(const MemoryFolder&) = delete;
};

void WriteBytes(const std::string& path, size_t size, char fill) {
    std::ofstream(path, std::ios::binary) << std::string(size, fill);
}

// A variable-database text cell of 8 MiB read into a string variable: each
// read copies it into memory the process holds (245,778 units: 10 a call,
// 8 its allocation, 1 for every 64 of its first MiB and every 32 bytes
// after), expands it (24 a call and its scan for codes, 3 for every
// 16 bytes: 1,572,864; a text without codes is handed on, not copied) and
// stores the result (a copy of 8 MiB: 245,298, its bytes from 4 to 64 KiB
// 1 for every 128): 2,063,964 units a pass or more, so at most 97 a frame
// (the picture moves a pixel every four passes, to stay on the screen).
TEST(FileWorkGameRun, ALoopReadingAnEightMiBCellIsHeld) {
    std::vector<EventCommand> setup{SetString(1, "x")};
    setup.insert(setup.end(), 23, DoubleString(1));
    setup.push_back(Cmd({250, 0, 0, 1, 0, 3000001}));  // S1 into the cell (variable database, writing)
    PlayCase({"8 MiB cell reads", setup, Cmd({250, 0, 0, 1, 1 << 12, 3000002}), nullptr, 97, 4});
}

// A copy of a 64 MiB file reads it (8 bytes a unit: 8,388,608) and writes
// it (1 unit for every 10 bytes of its first MiB and every 3 after:
// 104,858 + 22,020,096, and 36,000 for the write's open and rename):
// 30,549,562 units, so the work meter would let six go by and the seventh cross it,
// but the disk meter's 128 MiB a frame holds the loop at the second: at
// most two a frame, 128 MiB written.
TEST(FileWorkGameRun, ALoopOfSixtyFourMiBCopiesIsHeld) {
    PlayCase({"64 MiB copies", {}, Cmd({10001, 18}, 0, {"big.bin>>copy.bin"}),
              [](const std::string& root) { WriteBytes(root + "big.bin", size_t{64} << 20, 'c'); }, 2});
}

// An import of a CSV of 16,000,000 bytes (two rows of 8,000,000-byte texts)
// into both rows of the user database's type reads it once (12,000 and 1
// unit for every 16 bytes: 1,000,002) and parses it three times (measuring
// its texts, counting its rows, writing them; 5 units for every 4 bytes
// each: 60,000,000) and copies 16,000,000 bytes of text into its cells:
// into new memory the first time (3 a byte), over the cells' own after
// (491,828): 109,000,000 units and more the first, over 61,000,000 each
// after, so at most four are made a frame.
TEST(FileWorkGameRun, ALoopOfSixteenMegabyteCsvImportsIsHeld) {
    const auto csv = [](const std::string& root) {
        const std::string text(8000000, 't');
        std::ofstream(root + "rows.csv", std::ios::binary)
            << "\"a\",\"b\",\r\n1,\"" << text << "\",\r\n2,\"" << text << "\",\r\n";
    };
    PlayCase({"16 MB CSV imports", {}, Cmd({251, 0, 0, 0, (2 << 8), 2}, 0, {"rows.csv"}), csv, 4});
}

// A capture of the 640 x 480 screen encodes 307,200 pixels at 9 units for
// every 2 and 4,000 for the encoder (1,386,400) and writes its file (36,000
// for its open and rename and 1 unit for every 10 bytes of a few KiB):
// 140 fit in the meter, so at most 141 a frame.
TEST(FileWorkGameRun, ALoopOfScreenshotsIsHeld) {
    PlayCase({"screenshots", {}, Cmd({10001, 17}, 0, {"shot.jpg"}), nullptr, 141, 4});
}

// An ordinary frame of file work: an autorun page waits a frame, reads the
// frame count (system variable 28), saves to slot 1, writes a text file,
// takes one capture of the screen and copies a 4 MiB file, reads the count
// again and shows the picture at x = 40 + 200 x the frames between. Such a
// frame took milliseconds before the meter, and its fixed units (the 4 MiB
// copy's 1,713,722 and the rest far fewer) draw far below it, however long
// the disk takes: it ends in the frame it began, and every file is there.
TEST(FileWorkGameRun, AFrameOfOrdinaryFileWorkEndsInItsFrame) {
    constexpr int32_t kStart = 1100000, kX = 1100001;  // the page's self variables
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    const std::string data = root + "Data/";
    MapEventData ev = GameRun_Event("file work", 1);
    ev.pages[0].commands = {
        Cmd({180, 1}),
        Cmd({121, kStart, 9000028, 0, Opt(0, 0)}),
        Cmd({220, 0, 1}),
        SetString(1, "a line of notes"),
        Cmd({122, 3000001, 6 << 8, 0}, 0, {"notes.txt"}),
        Cmd({10001, 17}, 0, {"shot.jpg"}),
        Cmd({10001, 18}, 0, {"big.bin>>copy.bin"}),
        Cmd({121, kX, 9000028, kStart, Opt(0, 1)}),
        Cmd({121, kX, kX, 200, Opt(0, 2)}),
        Cmd({121, kX, kX, 40, Opt(0, 0)}),
        GameRun_ShowPicture(1, kX, 200, "Picture/blue.png"),
        Cmd({180, 100000}),
        Writer_MakeCommand({0})};
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    ASSERT_TRUE(Writer_WriteGameFolder(data, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(data, kGrass));
    ASSERT_TRUE(GameRun_WriteImage(data + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }));
    ASSERT_TRUE(GameRun_WriteMap(data, plan, {ev}));
    WriteBytes(root + "big.bin", size_t{4} << 20, 'c');

    ASSERT_EQ(GameRun_Play(dir, root, 6, "6", {}, {}, 120), 0) << TempDir::Read(dir.Path() + "/out.txt");
    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 6));
    ASSERT_EQ(s.width, 640) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_EQ(PictureX(s), -1);  // not on row 25: the picture stands at y = 200
    EXPECT_EQ(s.At(40, 200), kBlue);
    EXPECT_EQ(s.At(39, 200), kGrass);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
        << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    EXPECT_EQ(TempDir::Read(dir.Path() + "/notes.txt"), "a line of notes");
    EXPECT_EQ(TempDir::Read(dir.Path() + "/shot.jpg").substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_EQ(std::filesystem::file_size(dir.Path() + "/copy.bin"), size_t{4} << 20);
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/Save/SaveData01.sav"));
}

// Files of a few MiB written in every frame (a game keeping its own records
// as it plays): a parallel common event makes S1 a text of 1 MiB, then
// loops over {write S1 to a.txt, b.txt and c.txt, save to slot 1, wait a
// frame, count a pass, show the picture at x = 40 + 20 x (frames since the
// loop began - passes)}. A frame hands the disk 3 MiB and a save, far below
// the disk meter's 128 MiB, and their processor's work (about 420,000
// units for the writes, the texts' walks 4,700,000, the save far fewer)
// far below the work meter: every frame makes its pass, so the picture
// stays at x = 40, and the files are whole.
TEST(FileWorkGameRun, FilesOfAFewMiBWrittenEveryFrameKeepEveryFrame) {
    constexpr int32_t kStartFrame = 1600002;  // the common event's self variable 2
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    const std::string data = root + "Data/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.parallelScript = {SetString(1, "x")};
    plan.parallelScript.insert(plan.parallelScript.end(), 20, DoubleString(1));
    plan.parallelScript.push_back(Cmd({121, kStartFrame, 9000028, 0, Opt(0, 0)}));
    plan.parallelScript.push_back(Cmd({170}));
    std::vector<EventCommand> body = {Cmd({122, 3000001, 6 << 8, 0}, 0, {"a.txt"}),
                                      Cmd({122, 3000001, 6 << 8, 0}, 0, {"b.txt"}),
                                      Cmd({122, 3000001, 6 << 8, 0}, 0, {"c.txt"}),
                                      Cmd({220, 0, 1}),
                                      Cmd({180, 1}),
                                      Cmd({121, kPasses, 1, 0, Opt(1, 0)}),
                                      Cmd({121, kShownX, 9000028, kStartFrame, Opt(0, 1)}),
                                      Cmd({121, kShownX, kShownX, kPasses, Opt(0, 1)}),
                                      Cmd({121, kShownX, kShownX, 20, Opt(0, 2)}),
                                      Cmd({121, kShownX, kShownX, 40, Opt(0, 0)}),
                                      GameRun_ShowPicture(1, kShownX, 20, "Picture/blue.png")};
    for (EventCommand& c : body) {
        c.indent = 1;
        plan.parallelScript.push_back(c);
    }
    plan.parallelScript.push_back(Cmd({498}));
    ASSERT_TRUE(Writer_WriteGameFolder(data, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(data, kGrass));
    ASSERT_TRUE(GameRun_WriteImage(data + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }));
    ASSERT_TRUE(GameRun_WriteMap(data, plan, {}));

    const MemoryFolder writes(dir);
    const int frames = 30;
    ASSERT_EQ(GameRun_Play(dir, root, frames, std::to_string(frames), "VORN_WRITE_DIR='" + writes.path + "'", {}, 300),
              0)
        << TempDir::Read(dir.Path() + "/out.txt");
    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, frames));
    ASSERT_EQ(s.width, 640) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_EQ(PictureX(s), 40);
    EXPECT_FALSE(std::filesystem::exists(writes.path + "/Game_ErrorLog.txt"))
        << TempDir::Read(writes.path + "/Game_ErrorLog.txt");
    for (const char* name : {"/a.txt", "/b.txt", "/c.txt"})
        EXPECT_EQ(std::filesystem::file_size(writes.path + name), size_t{1} << 20) << name;
    EXPECT_TRUE(std::filesystem::exists(writes.path + "/Save/SaveData01.sav"));
}

// The common maker's slip of a log written with no wait: a script loops for
// ever over {its self variable 0 += 1; S2 = "line " and that variable's
// value; write S2 to log.txt}. A write
// waits on no disk (the frame's files reach it together at its end), so its
// units are its processor's work (36,000 for the write, and some hundred
// more for its bytes, the texts' expansion and store): about 5,500 passes a
// frame, 4 commands each, so the step guard's 5,000,000 commands come in
// about 226 frames, as an autorun page and as a parallel common event. The
// report names a line of the loop; answered by the held key, the loop goes
// on, and log.txt holds the last line written, whole. (The writes go to a
// folder in memory: the test counts, and a shared disk would only slow it.)
struct LoopPlace {
    const char* what;  // a name for the test
    bool parallel;
    int32_t counter;    // the script's self variable 0
    const char* line;   // the text written, which says it
    const char* where;  // the report's place, up to its line
};

void PrintTo(const LoopPlace& p, std::ostream* out) { *out << p.what; }

class EndlessWriteLoop : public ::testing::TestWithParam<LoopPlace> {};

TEST_P(EndlessWriteLoop, IsReportedAtItsLine) {
    const LoopPlace& p = GetParam();
    const std::vector<EventCommand> loop = {
        Cmd({170}), Cmd({121, p.counter, 1, 0, Opt(1, 0)}, 1), Cmd({122, 3000002, 0, 0}, 1, {p.line}),
        Cmd({122, 3000002, 6 << 8, 0}, 1, {"log.txt"}), Cmd({498})};
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    const std::string data = root + "Data/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    std::vector<MapEventData> events;
    if (p.parallel) {
        plan.parallelScript = loop;
    } else {
        events.push_back(GameRun_Event("log", 1));
        events.back().pages[0].commands = loop;
        events.back().pages[0].commands.push_back(Writer_MakeCommand({0}));
    }
    ASSERT_TRUE(Writer_WriteGameFolder(data, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(data, kGrass));
    ASSERT_TRUE(GameRun_WriteMap(data, plan, events));
    if (const char* keep = std::getenv("VORN_KEEP_GAME"))  // for timing it by hand
        std::filesystem::copy(root, keep, std::filesystem::copy_options::recursive);
    dir.Write("input.txt", "@1 key Return down\n");
    const MemoryFolder writes(dir);
    const int frames = 245;
    const int status = GameRun_Play(dir, root, frames, std::to_string(frames),
                                    "VORN_WRITE_DIR='" + writes.path + "' VORN_INPUT='" + (dir / "input.txt") + "'",
                                    {}, 840);
    ASSERT_EQ(status, 0) << TempDir::Read(dir.Path() + "/out.txt");
    const std::string log = TempDir::Read(writes.path + "/Game_ErrorLog.txt");
    ASSERT_GE(Count(log, kGuardReport), 1) << log;
    EXPECT_EQ(Count(log, kGuardReport), Count(log, "--------------------")) << log;
    // Every report names a line of the loop's body (lines 1 to 4).
    int places = 0;
    for (size_t at = log.find(p.where); at != std::string::npos; at = log.find(p.where, at + 1)) {
        const int line = std::atoi(log.c_str() + at + std::string(p.where).size());
        EXPECT_GE(line, 1) << log;
        EXPECT_LE(line, 4) << log;
        ++places;
    }
    EXPECT_EQ(places, Count(log, kGuardReport)) << log;
    // 5,000,000 commands are 1,250,000 passes; the loop went on after the
    // box was answered.
    const std::string written = TempDir::Read(writes.path + "/log.txt");
    ASSERT_EQ(written.rfind("line ", 0), 0u) << written;
    EXPECT_GT(std::atoi(written.c_str() + 5), 1250000) << written;
}

INSTANTIATE_TEST_SUITE_P(FileWorkGameRun, EndlessWriteLoop,
                         ::testing::Values(LoopPlace{"Autorun", false, 1100000, "line \\self[0]", "処理地点:【マップEv 0 行 "},
                                           LoopPlace{"Parallel", true, 1600000, "line \\cself[0]", "処理地点:【コモンEv 1 行 "}),
                         [](const ::testing::TestParamInfo<LoopPlace>& info) { return std::string(info.param.what); });

}  // namespace
