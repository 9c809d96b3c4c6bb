// The test-play reload of the game data (F11) in the running player: a large
// file of real common events is read again as often as the player asks and
// the game plays on; a reload that cannot read the common events shows its
// box and plays on with what the list holds.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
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
// event 1, event 2 moving picture 2 on by `step` pixels at each call, 2,000
// events of 100 lines, then event 2003 and event 2004 moving picture 4 on by
// `step` pixels at each call (each probe counts in its own self variable).
// A reload cannot keep such a picture where it was: what the old events
// showed before the reload moves on only when they are called again. *cut
// receives an offset inside event 2003.
std::vector<uint8_t> ProbeCommonEvents(const GameFolderPlan& plan, int32_t step, size_t* cut = nullptr) {
    std::vector<CommonEventData> first = ScriptEvents(plan, 1), last(2);
    first[2].name = "probe2";
    first[2].commands = {Writer_MakeCommand({121, kCommonSelf, step, 0, 0x100}),
                         GameRun_ShowPicture(2, kCommonSelf, 200, "Picture/blue.png"), Writer_MakeCommand({0})};
    last[0].name = "between";
    last[0].commands = {Writer_MakeCommand({121, 2000001, 3, 0, 0x100}), Writer_MakeCommand({0})};
    last[1].name = "probe4";
    last[1].commands = {Writer_MakeCommand({121, kCommonSelf, step, 0, 0x100}),
                        GameRun_ShowPicture(4, kCommonSelf, 250, "Picture/blue.png"), Writer_MakeCommand({0})};
    size_t lastAt = 0;
    std::vector<uint8_t> file = BlankLines_CommonEventsOf(first, 2000, 100, BlankLines_Lines(100, true), last, &lastAt);
    if (cut) *cut = lastAt + 6;  // past its start byte, id and trigger
    return file;
}

// The game's CommonEvent.dat is changed while it plays (the game says in
// ready.txt that it is waiting inside its first frame, the file is changed
// then, and go.txt lets it go on), and F11 reads
// it again. A file that cannot be read, or fails before its records, gives
// its box and leaves the old common events as they were; a file that breaks
// in the middle of its records leaves the records read before the break and
// the old ones after it. The game plays on to its last frame either way, and
// the common events its parallel script calls after the reload show which:
// the old probes called before the reload put their pictures at x = 40, the
// old ones called again after it at 80, the new ones at 40 + 100.
TEST(GameDataReloadRun, AReloadPlaysOnWithWhatTheCommonEventFileGives) {
    enum Change { Unchanged, Replaced, Garbage, Removed, CutInRecords };
    const struct {
        Change change;
        const char* what;
        int32_t probe2X, probe4X;  // where events 2 and 4 show their pictures after the reload
        bool box;
    } cases[] = {
        {Unchanged, "unchanged", 80, 80, false},
        {Replaced, "replaced by a new edit", 140, 140, false},
        {Garbage, "replaced by garbage", 80, 80, true},
        {Removed, "removed", 80, 80, true},
        // Events up to 2002 read anew, event 2003 broken, event 2004 the old one.
        {CutInRecords, "cut in the middle of event 2003", 140, 80, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        constexpr int32_t kGo = kCommonSelf + 2;
        plan.parallelScript = {Writer_MakeCommand({122, kStr1, 0, 0}, {"ready"}),
                               Writer_MakeCommand({122, kStr1, 6 << 8, 0}, {"ready.txt"}),
                               Writer_MakeCommand({170}, {}, 0),
                               Writer_MakeCommand({122, kGo, 5 << 8, 0}, {"go.txt"}, 1),
                               Writer_MakeCommand({111, 1, kGo, 1, 0x10 | 2}, {}, 1),
                               Writer_MakeCommand({401, 1}, {}, 1),
                               Writer_MakeCommand({171}, {}, 2),
                               Writer_MakeCommand({499}, {}, 1),
                               Writer_MakeCommand({498}, {}, 0),
                               Writer_MakeCommand({210, 500002, 0}),
                               Writer_MakeCommand({210, 502004, 0}),
                               Writer_MakeCommand({180, 100000})};
        ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
        const std::string file = game + "BasicData/CommonEvent.dat";
        ASSERT_TRUE(Writer_WriteFile(file, ProbeCommonEvents(plan, 40)));
        ASSERT_TRUE(GameRun_WriteOneColourTiles(game, kGrass));
        ASSERT_TRUE(GameRun_WriteMap(game, plan, {}));
        ASSERT_TRUE(GameRun_WriteImage(game + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }));
        size_t cut = 0;
        std::vector<uint8_t> edit = ProbeCommonEvents(plan, 100, &cut);
        edit.resize(cut);
        PressF11At(dir, {10});
        const std::string go = dir.Path() + "/go.txt";
        std::ofstream(go) << 0;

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
            case Replaced: changed = Writer_WriteFile(file, ProbeCommonEvents(plan, 100)); break;
            case Garbage: changed = Writer_WriteFile(file, std::vector<uint8_t>(64, 0x55)); break;
            case Removed: changed = std::filesystem::remove(file, ec); break;
            case CutInRecords: changed = Writer_WriteFile(file, edit); break;
            }
        }
        std::ofstream(go + ".new") << 1;
        std::filesystem::rename(go + ".new", go);
        run.join();
        ASSERT_TRUE(changed) << TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_EQ(ExitCode(status), 0) << TempDir::Read(dir.Path() + "/out.txt");
        const std::string said = TempDir::Read(dir.Path() + "/tr.txt");
        EXPECT_EQ(said.find("messagebox") != std::string::npos, c.box) << said;
        const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 60));
        ASSERT_EQ(s.width, 640) << TempDir::Read(dir.Path() + "/out.txt");
        for (const auto& [y, x] : {std::pair{200, c.probe2X}, std::pair{250, c.probe4X}}) {
            SCOPED_TRACE(y);
            for (int32_t at : {40, 80, 140}) EXPECT_EQ(s.At(at + 2, y + 5), at == x ? kBlue : kGrass) << at;
        }
    }
}

// A large game's CommonEvent.dat of about 6 MB: the plan's parallel script
// as event 1, `probe` as event 2, then 2,000 events of 100 lines of variable
// operations and messages.
std::vector<uint8_t> SixMegabyteCommonEvents(const GameFolderPlan& plan, const std::vector<EventCommand>& probe) {
    std::vector<CommonEventData> first = ScriptEvents(plan, 1);
    first[2].name = "probe";
    first[2].commands = probe;
    first[2].commands.push_back(Writer_MakeCommand({0}));
    ByteWriter lines;
    for (int i = 0; i < 50; ++i) {
        Writer_EventCommand(lines, Writer_MakeCommand({121, 2000001, 1, 0, 0x100}));
        Writer_EventCommand(lines, Writer_MakeCommand({101}, {"The road north is closed."}));
    }
    return BlankLines_CommonEventsOf(first, 2000, 100, std::string(lines.Data().begin(), lines.Data().end()));
}

// A maker presses F11 fifty times while CommonEvent.dat, a large file, is in
// turn cut inside its last record, missing and garbage, and whole at the
// last press. Every reload plays on, a cut file read again and again never
// makes the other data files look too large to load, and the last reload
// reads them all.
//
// Each reload starts the parallel script anew: it counts its starts, says
// the count in ready.txt and waits inside that frame until go.txt gives the
// same count, while the test puts the file for the next press in place. Then
// it calls the probe, which moves picture 2 on by 10 pixels at each call: 51
// starts put it at x = 510, one start fewer (no common events after the last
// reload) at 500.
TEST(GameDataReloadRun, FiftyPressesOverALargeFileWholeCutMissingAndGarbagePlayOn) {
    constexpr int32_t kStarts = kCommonSelf + 1, kGo = kCommonSelf + 2, kProbeX = kCommonSelf;
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.parallelScript = {Writer_MakeCommand({121, kStarts, 1, 0, 0x100}),
                           Writer_MakeCommand({122, kStr1, 0, 0}, {"\\cself[1]"}),
                           Writer_MakeCommand({122, kStr1, 6 << 8, 0}, {"ready.txt"}),
                           Writer_MakeCommand({170}, {}, 0),
                           Writer_MakeCommand({122, kGo, 5 << 8, 0}, {"go.txt"}, 1),
                           Writer_MakeCommand({111, 1, kGo, kStarts, 2}, {}, 1),
                           Writer_MakeCommand({401, 1}, {}, 1),
                           Writer_MakeCommand({171}, {}, 2),
                           Writer_MakeCommand({499}, {}, 1),
                           Writer_MakeCommand({498}, {}, 0),
                           Writer_MakeCommand({210, 500002, 0}),
                           Writer_MakeCommand({180, 100000})};
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    const std::vector<uint8_t> whole = SixMegabyteCommonEvents(
        plan, {Writer_MakeCommand({121, kProbeX, 10, 0, 0x100}), GameRun_ShowPicture(2, kProbeX, 200, "Picture/blue.png")});
    ASSERT_GT(whole.size(), 5'500'000u);
    ASSERT_LT(whole.size(), 7'000'000u);
    const std::vector<uint8_t> cut(whole.begin(), whole.end() - 200);
    const std::string file = game + "BasicData/CommonEvent.dat";
    ASSERT_TRUE(Writer_WriteFile(file, whole));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, kGrass));
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {}));
    ASSERT_TRUE(GameRun_WriteImage(game + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }));
    std::vector<int> presses;
    for (int k = 1; k <= 50; ++k) presses.push_back(10 * k);
    PressF11At(dir, presses);
    const std::string ready = dir.Path() + "/ready.txt", go = dir.Path() + "/go.txt";
    auto sayGo = [&](int k) {
        std::ofstream(go + ".new") << k;
        std::filesystem::rename(go + ".new", go);
    };
    sayGo(0);

    int status = -1;
    std::atomic<bool> ended{false};
    std::thread run([&] {
        // Fifty reloads of a large file take a minute or two on a busy machine.
        status =
            GameRun_Play(dir, game, 520, "520", "VORN_INPUT=input.txt VORN_TRANSCRIPT=tr.txt", "Test_Of_Main", 270);
        ended = true;
    });
    // Start k comes before press k: the file for that press goes in place.
    int started = 0;
    bool placed = true;
    for (int k = 1; k <= 51 && placed; ++k) {
        while (!ended && TempDir::Read(ready) != std::to_string(k))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (TempDir::Read(ready) != std::to_string(k)) break;
        started = k;
        std::error_code ec;
        switch (k >= 50 ? 3 : (k - 1) % 3) {
        case 0: placed = Writer_WriteFile(file, cut); break;
        case 1: placed = std::filesystem::remove(file, ec); break;
        case 2: placed = Writer_WriteFile(file, std::vector<uint8_t>(64, 0x55)); break;
        default: placed = Writer_WriteFile(file, whole); break;
        }
        sayGo(k);
    }
    run.join();
    EXPECT_TRUE(placed);
    EXPECT_EQ(started, 51) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_EQ(ExitCode(status), 0) << TempDir::Read(dir.Path() + "/out.txt");
    const std::string said = TempDir::Read(dir.Path() + "/tr.txt");
    for (const char* other : {"SysDataBase", "/DataBase", "CDataBase", "TileSetData", "Map000", "MapData"})
        EXPECT_EQ(said.find(other), std::string::npos) << other << "\n" << said;
    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 520));
    ASSERT_EQ(s.width, 640) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_EQ(s.At(3, 305), kGrass);
    EXPECT_EQ(s.At(512, 205), kBlue);
    EXPECT_EQ(s.At(502, 205), kGrass);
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
