// The test-play reload of the game data (F11) in the running player: a large
// file of real common events is read again as often as the player asks and
// the game plays on; a reload that cannot read the common events shows its
// box and plays on with what the list holds.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gamedata/BlankLines.h"
#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr uint32_t kBlue = 0xFF2040E0u;
constexpr int32_t kCommonSelf = 1600000;
constexpr int32_t kStr1 = 3000001;

// Event 0, empty, and event 1 running the plan's parallel script; `extra`
// more empty events follow for the caller to fill.
std::vector<CommonEventData> ScriptEvents(const GameFolderPlan& plan, size_t extra = 0) {
    std::vector<CommonEventData> events(2 + extra);
    events[0].name = "first";
    events[0].commands = {Writer_MakeCommand({0})};
    events[1].name = "script";
    events[1].trigger = static_cast<uint8_t>(0x20 | CE_START_PARALLEL_ALWAYS);
    events[1].commands = plan.parallelScript;
    events[1].commands.push_back(Writer_MakeCommand({0}));
    return events;
}

// CommonEvent.dat: the plan's parallel script as event 1, then 2,000 events
// of 100 one-argument lines (a large game's: 200,000 lines, about 40 MB once
// built).
std::vector<uint8_t> LargeCommonEvents(const GameFolderPlan& plan) {
    return BlankLines_CommonEvents(ScriptEvents(plan), 2000, 100, true);
}

// A game whose parallel script counts its starts in its self variable and
// shows a blue picture that many pixels from the left; `extra` runs first.
std::string WriteGame(const TempDir& dir, std::vector<EventCommand> extra) {
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.parallelScript = std::move(extra);
    plan.parallelScript.push_back(Writer_MakeCommand({121, kCommonSelf, 1, 0, 0x100}));
    plan.parallelScript.push_back(Writer_MakeCommand(
        {150, 0, 1, 0, 1, 1, 1, 255, kCommonSelf, 300, 100, 0, 0, 0x646464, 0}, {"Picture/blue.png"}));
    plan.parallelScript.push_back(Writer_MakeCommand({180, 100000}));
    EXPECT_TRUE(Writer_WriteGameFolder(game, plan));
    EXPECT_TRUE(Writer_WriteFile(game + "BasicData/CommonEvent.dat", LargeCommonEvents(plan)));
    EXPECT_TRUE(GameRun_WriteOneColourTiles(game, kGrass));
    EXPECT_TRUE(GameRun_WriteMap(game, plan, {}));
    EXPECT_TRUE(GameRun_WriteImage(game + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }));
    return game;
}

void PressF11At(const TempDir& dir, std::vector<int> frames) {
    std::ofstream script(dir.Path() + "/input.txt");
    for (int f : frames) script << "@" << f << " key F11 down\n@" << f + 1 << " key F11 up\n";
}

int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Three reloads: each reads the whole file again over the old lists, and the
// parallel script starts anew each time (its count reaches 4).
TEST(GameDataReloadRun, ALargeGameReloadsAsOftenAsAskedAndPlaysOn) {
    TempDir dir;
    const std::string game = WriteGame(dir, {});
    PressF11At(dir, {10, 25, 40});
    const int status = GameRun_Play(dir, game, 60, "60", "VORN_INPUT=input.txt VORN_TRANSCRIPT=tr.txt", "Test_Of_Main");
    ASSERT_EQ(ExitCode(status), 0) << TempDir::Read(dir.Path() + "/out.txt");
    const std::string said = TempDir::Read(dir.Path() + "/tr.txt");
    EXPECT_EQ(said.find("CommonEvent.dat"), std::string::npos) << said;
    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 60));
    ASSERT_EQ(s.width, 640);
    EXPECT_EQ(s.At(3, 305), kGrass);
    EXPECT_EQ(s.At(4, 305), kBlue);
}

// A CommonEvent.dat as the editor writes one: the plan's parallel script as
// event 1, event 2 showing picture 2 at x = `x`, 2,000 events of 100 lines,
// then event 2003 and event 2004 showing picture 4 at x = `x`. *cut receives
// an offset inside event 2003.
std::vector<uint8_t> ProbeCommonEvents(const GameFolderPlan& plan, int32_t x, size_t* cut = nullptr) {
    std::vector<CommonEventData> first = ScriptEvents(plan, 1), last(2);
    first[2].name = "probe2";
    first[2].commands = {GameRun_ShowPicture(2, x, 200, "Picture/blue.png"), Writer_MakeCommand({0})};
    last[0].name = "between";
    last[0].commands = {Writer_MakeCommand({121, 2000001, 3, 0, 0x100}), Writer_MakeCommand({0})};
    last[1].name = "probe4";
    last[1].commands = {GameRun_ShowPicture(4, x, 250, "Picture/blue.png"), Writer_MakeCommand({0})};
    ByteWriter w;
    w.Bytes(std::string(10, '\0'));
    w.U8(0xC9).I32(static_cast<int32_t>(first.size() + 2000 + last.size()));
    for (const auto& ce : first) Writer_CommonEventRecord(w, ce);
    const std::string body = BlankLines_Lines(100, true);
    for (int i = 0; i < 2000; ++i) {
        w.U8(1).I32(3 + i).U8(0x20).I32(2000000).I32(0).U8(0).U8(0).Str("e");
        w.I32(100).Bytes(body);
        w.I32(0).U8(0x8E);
    }
    if (cut) *cut = w.Size() + 6;  // past its start byte, id and trigger
    for (const auto& ce : last) Writer_CommonEventRecord(w, ce);
    w.U8(0x90);
    std::vector<uint8_t> file = w.Take();
    DataFileSealOptions seal;
    seal.kindLetter = 'C';
    Writer_SealDataFile(file, DATAFILE_STANDARD, seal);
    return file;
}

// The game's CommonEvent.dat is changed while it plays (the game says when it
// is in a long frame of saves, and the file is changed then), and F11 reads
// it again. A file that cannot be read, or fails before its records, gives
// its box and leaves the old common events as they were; a file that breaks
// in the middle of its records leaves the records read before the break and
// the old ones after it. The game plays on to its last frame either way, and
// the common events its parallel script calls after the reload show which.
TEST(GameDataReloadRun, AReloadPlaysOnWithWhatTheCommonEventFileGives) {
    enum Change { Unchanged, Replaced, Garbage, Removed, CutInRecords };
    const struct {
        Change change;
        const char* what;
        int32_t probe2X, probe4X;  // where events 2 and 4 show their pictures after the reload
        bool box;
    } cases[] = {
        {Unchanged, "unchanged", 10, 10, false},
        {Replaced, "replaced by a new edit", 50, 50, false},
        {Garbage, "replaced by garbage", 10, 10, true},
        {Removed, "removed", 10, 10, true},
        // Events up to 2002 read anew, event 2003 broken, event 2004 the old one.
        {CutInRecords, "cut in the middle of event 2003", 50, 10, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        plan.parallelScript = {Writer_MakeCommand({122, kStr1, 0, 0}, {"ready"}),
                               Writer_MakeCommand({122, kStr1, 6 << 8, 0}, {"ready.txt"}),
                               Writer_MakeCommand({179, 40}, {}, 0),
                               Writer_MakeCommand({220, 0, 2}, {}, 1),
                               Writer_MakeCommand({498}, {}, 0),
                               Writer_MakeCommand({210, 500002, 0}),
                               Writer_MakeCommand({210, 502004, 0}),
                               Writer_MakeCommand({180, 100000})};
        ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
        const std::string file = game + "BasicData/CommonEvent.dat";
        ASSERT_TRUE(Writer_WriteFile(file, ProbeCommonEvents(plan, 10)));
        ASSERT_TRUE(GameRun_WriteOneColourTiles(game, kGrass));
        ASSERT_TRUE(GameRun_WriteMap(game, plan, {}));
        ASSERT_TRUE(GameRun_WriteImage(game + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }));
        size_t cut = 0;
        std::vector<uint8_t> edit = ProbeCommonEvents(plan, 50, &cut);
        edit.resize(cut);
        PressF11At(dir, {10});

        int status = -1;
        std::thread run([&] {
            status = GameRun_Play(dir, game, 60, "60", "VORN_INPUT=input.txt VORN_TRANSCRIPT=tr.txt", "Test_Of_Main");
        });
        const std::string ready = dir.Path() + "/ready.txt";
        for (int i = 0; i < 12000 && !std::filesystem::exists(ready); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        bool changed = std::filesystem::exists(ready);
        if (changed) {
            std::error_code ec;
            switch (c.change) {
            case Unchanged: break;
            case Replaced: changed = Writer_WriteFile(file, ProbeCommonEvents(plan, 50)); break;
            case Garbage: changed = Writer_WriteFile(file, std::vector<uint8_t>(64, 0x55)); break;
            case Removed: changed = std::filesystem::remove(file, ec); break;
            case CutInRecords: changed = Writer_WriteFile(file, edit); break;
            }
        }
        run.join();
        ASSERT_TRUE(changed) << TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_EQ(ExitCode(status), 0) << TempDir::Read(dir.Path() + "/out.txt");
        const std::string said = TempDir::Read(dir.Path() + "/tr.txt");
        EXPECT_EQ(said.find("messagebox") != std::string::npos, c.box) << said;
        const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 60));
        ASSERT_EQ(s.width, 640) << TempDir::Read(dir.Path() + "/out.txt");
        for (const auto& [y, x] : {std::pair{200, c.probe2X}, std::pair{250, c.probe4X}}) {
            SCOPED_TRACE(y);
            EXPECT_EQ(s.At(x + 2, y + 5), kBlue);
            EXPECT_EQ(s.At(x == 10 ? 52 : 12, y + 5), kGrass);
        }
    }
}

}  // namespace

// F11 held under a report's box dismisses it and reloads the game data. The
// report can come from inside a running map event's command, whose event the
// reload makes anew: the reload waits for the frame's own system keys, so the
// command finishes on the event it started on. The event starts again with
// the reloaded map, reports again, and then shows its picture.
TEST(GameDataReloadRun, F11UnderABoxFromAMapEventReloadsAndPlaysOn) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, kGrass));
    ASSERT_TRUE(GameRun_WriteImage(game + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }));
    MapEventData ev = GameRun_Event("reporter", 2);  // parallel
    ev.pages[0].commands = {
        GameRun_ShowPicture(1, 0, 0, "Picture/missing.png"),
        GameRun_ShowPicture(2, 300, 100, "Picture/blue.png"),
        Writer_MakeCommand({180, 100000}),
        Writer_MakeCommand({0}),
    };
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {ev}));
    std::ofstream(dir.Path() + "/input.txt") << "@5 key F11 down\n@7 key F11 up\n@30 key Z down\n@32 key Z up\n";
    const int status = GameRun_Play(dir, game, 60, "60", "VORN_INPUT=input.txt", "Test_Of_Main");
    ASSERT_EQ(ExitCode(status), 0) << TempDir::Read(dir.Path() + "/out.txt");
    const std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    size_t reports = 0;
    for (size_t at = log.find("missing.png"); at != std::string::npos; at = log.find("missing.png", at + 1)) ++reports;
    EXPECT_EQ(reports, 2u) << log;
    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 60));
    ASSERT_EQ(s.width, 640);
    EXPECT_EQ(s.At(305, 105), kBlue);
}
