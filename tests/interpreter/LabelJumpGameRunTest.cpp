// Jumps to labels in the running player, in common events from a ".common"
// file a script loads and from CommonEvent.dat at start: an event of 300,000
// jumps to a label it does not hold is linked and run within the first frames,
// and an event of many labels and jumps lands each jump where its label is
// (the first label of its text, loops left and entered as the jump says).
// Scripts that jump for ever over thousands of loops, linked or searched, run
// at a frame rate; the linked one, running commands without end, meets the
// step guard, whose report comes as it is due.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gamedata/CommonEventData.h"
#include "support/GameRun.h"
#include "support/ScriptCommands.h"
#include "writer/CommonEventWriter.h"
#include "writer/EventWriter.h"

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr uint32_t kBlue = 0xFF2040E0u;
constexpr int kHops = 20000;  // labels of the chain

// Self variable k of the running common event (5 to 9 hold texts).
int32_t Self(int k) { return 1600000 + k; }

CommonEventData Jumps() {
    CommonEventData ce;
    ce.name = "jumps";
    ce.commands.assign(300000, JumpTo("zz"));
    ce.commands.push_back(Writer_MakeCommand({0}));
    return ce;
}

// Counts in its self variables what its jumps did and shows picture 1 at
// x = hops - kHops + 10 x (passes of a loop entered again) + 100 x (lines a
// wrong jump ran), y = 100 x (rounds through the top label): at (40, 200)
// when every jump landed right.
CommonEventData Hops() {
    CommonEventData ce;
    ce.name = "hops";
    auto& l = ce.commands;
    l = {Label("top"), Cmd({121, Self(1), 1, 0, Opt(1, 0)}),
         // The second round ends here.
         Cmd({111, 1, Self(1), 2, 0x10 | 1}), Cmd({401, 1}), JumpTo("end", 1), Cmd({499})};
    // A chain of labels, each jump leaving a loop forwards to the next label.
    for (int k = 0; k < kHops; ++k) {
        l.push_back(Label("b" + std::to_string(k)));
        l.push_back(Cmd({121, Self(0), 1, 0, Opt(1, 0)}));
        l.push_back(Cmd({170}));
        l.push_back(JumpTo("b" + std::to_string(k + 1), 1));
        l.push_back(Cmd({121, Self(2), 1, 0, Opt(1, 0)}, 1));
        l.push_back(Cmd({498}));
    }
    l.push_back(Label("b" + std::to_string(kHops)));
    // A counted loop of three passes, entered again once from below its end:
    // it runs one more pass and ends.
    const std::vector<EventCommand> tail = {
        Cmd({179, 3}), Label("in", 1), Cmd({121, Self(3), 1, 0, Opt(1, 0)}, 1), Cmd({498}),
        Cmd({111, 1, Self(4), 0, 0x10 | 2}), Cmd({401, 1}), Cmd({121, Self(4), 1, 0, Opt(0, 0)}, 1),
        JumpTo("in", 1), Cmd({499}),
        // Back to the first "top", not the one below.
        JumpTo("top"), Label("top"), Cmd({121, Self(2), 1, 0, Opt(1, 0)}), Label("end"),
        Cmd({121, Self(10), Self(0), kHops, Opt(0, 1)}), Cmd({121, Self(11), Self(3), 10, Opt(0, 2)}),
        Cmd({121, Self(12), Self(2), 100, Opt(0, 2)}), Cmd({121, Self(10), Self(11), Self(12), Opt(1, 0)}),
        Cmd({121, Self(13), Self(1), 100, Opt(0, 2)}), GameRun_ShowPicture(1, Self(10), Self(13), "Picture/blue.png"),
        Writer_MakeCommand({0})};
    l.insert(l.end(), tail.begin(), tail.end());
    return ce;
}

EventCommand Call(const std::string& name) { return Writer_MakeCommand({300, 0, 0}, {name}); }

// n loops of one pass with nothing in them.
std::vector<EventCommand> EmptyLoops(int n, int indent) {
    std::vector<EventCommand> l;
    for (int k = 0; k < n; ++k) {
        l.push_back(Cmd({179, 1}, indent));
        l.push_back(Cmd({498}, indent));
    }
    return l;
}

// A chain of `groups` labels run each once, in the order k, k + step, k + 2
// step (mod groups): each group counts itself in self variable 0 inside a
// loop it leaves by two jumps, the first to a label the list lacks, the second
// to the next group's label, far above or below. Then a counted loop of three
// passes with many loops in its body is entered again from below its end: one
// more pass, counted in self variable 3. Picture 1 at x = 40 + (groups run -
// groups) + 10 x (passes - 4), y = 200: at (40, 200) when every jump landed
// right. Self variables 0 to 4 only, numbers on a map page and in a common
// event alike.
CommonEventData Chain(int groups, int step) {
    CommonEventData ce;
    ce.name = "chain";
    auto& l = ce.commands;
    for (int k = 0; k < groups; ++k) {
        const int next = (k + step) % groups;
        l.push_back(Label("g" + std::to_string(k)));
        l.push_back(Cmd({179, 1}));
        l.push_back(Cmd({121, Self(0), 1, 0, Opt(1, 0)}, 1));
        l.push_back(JumpTo("x" + std::to_string(k), 1));
        l.push_back(JumpTo(next == 0 ? "end" : "g" + std::to_string(next), 1));
        l.push_back(Cmd({498}));
    }
    l.push_back(Label("end"));
    l.push_back(Cmd({179, 3}));
    l.push_back(Label("in", 1));
    l.push_back(Cmd({121, Self(3), 1, 0, Opt(1, 0)}, 1));
    const auto pads = EmptyLoops(10, 1);
    l.insert(l.end(), pads.begin(), pads.end());
    const std::vector<EventCommand> tail = {
        Cmd({498}), Cmd({111, 1, Self(4), 0, 0x10 | 2}), Cmd({401, 1}), Cmd({121, Self(4), 1, 0, Opt(0, 0)}, 1),
        JumpTo("in", 1), Cmd({499}),
        Cmd({121, Self(1), Self(0), groups, Opt(0, 1)}), Cmd({121, Self(1), 0, 40, Opt(1, 0)}),
        Cmd({121, Self(2), Self(3), 4, Opt(0, 1)}), Cmd({121, Self(2), Self(2), 10, Opt(0, 2)}),
        Cmd({121, Self(1), Self(2), 0, Opt(1, 0)}),
        GameRun_ShowPicture(1, Self(1), 200, "Picture/blue.png"), Writer_MakeCommand({0})};
    l.insert(l.end(), tail.begin(), tail.end());
    return ce;
}

// A game folder with the blue picture, on grass.
std::string WriteGame(const TempDir& dir, const GameFolderPlan& plan, std::vector<MapEventData> events) {
    const std::string data = dir.Path() + "/game/Data/";
    if (!Writer_WriteGameFolder(data, plan) || !GameRun_WriteOneColourTiles(data, kGrass) ||
        !GameRun_WriteImage(data + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }) ||
        !GameRun_WriteMap(data, plan, std::move(events)))
        return "";
    return data;
}

// Plays the game `frames` frames with Return held, so every report's box is
// answered, and gives the frame dumped last.
Surface PlayAnswering(const TempDir& dir, int frames, int seconds) {
    dir.Write("input.txt", "@1 key Return down\n");
    const int status = GameRun_Play(dir, dir.Path() + "/game/", frames, std::to_string(frames),
                                    "VORN_INPUT='" + (dir / "input.txt") + "'", {}, seconds);
    EXPECT_EQ(status, 0) << TempDir::Read(dir.Path() + "/out.txt");
    GameRun_KeepFrame(GameRun_FramePath(dir, frames));
    return GameRun_ReadFrame(GameRun_FramePath(dir, frames));
}

// The chain ran to its end: its blue picture stands at (40, 200), whole, and
// nothing was reported.
void ExpectChainShown(const TempDir& dir, const Surface& s) {
    ASSERT_EQ(s.width, 640);
    EXPECT_EQ(GameRun_Count(s, kBlue), 20 * 20);
    EXPECT_EQ(s.At(40, 200), kBlue);
    EXPECT_EQ(s.At(39, 200), kGrass);
    EXPECT_EQ(s.At(40, 199), kGrass);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
        << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

const std::string kGuardReport = "1フレームあたりの処理が500万回を越えました！ 無限ループに入った疑いがあります";

TEST(LabelJumpGameRun, LongListsOfJumpsLinkAtOnceAndLandOnTheirLabels) {
    struct Case {
        const char* where;
        bool fromFile;
    };
    for (const Case c : {Case{"a .common file", true}, Case{"CommonEvent.dat", false}}) {
        SCOPED_TRACE(c.where);
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        const std::string data = root + "Data/";
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        ASSERT_TRUE(Writer_WriteGameFolder(data, plan));
        ASSERT_TRUE(GameRun_WriteOneColourTiles(data, kGrass));
        ASSERT_TRUE(GameRun_WriteImage(data + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }));
        const std::vector<CommonEventData> events{Jumps(), Hops()};
        if (c.fromFile) ASSERT_TRUE(Writer_WriteFile(root + "jumps.common", Writer_CommonExtraFile(events)));
        else ASSERT_TRUE(Writer_WriteFile(data + "BasicData/CommonEvent.dat", Writer_CommonEventFile(events)));
        // The file's first event is called by the file's name.
        MapEventData caller = GameRun_Event("caller", 1);
        caller.pages[0].commands = {Call(c.fromFile ? "jumps.common" : "jumps"), Call("hops"),
                                    Writer_MakeCommand({180, 100000}), Writer_MakeCommand({0})};
        ASSERT_TRUE(GameRun_WriteMap(data, plan, {caller}));

        ASSERT_EQ(GameRun_Play(dir, root, 30, "25"), 0) << TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
            << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
        const std::string frame = GameRun_FramePath(dir, 25);
        GameRun_KeepFrame(frame);
        const Surface s = GameRun_ReadFrame(frame);
        ASSERT_EQ(s.width, 640) << TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_EQ(GameRun_Count(s, kBlue), 20 * 20);
        EXPECT_EQ(s.At(40, 200), kBlue);
        EXPECT_EQ(s.At(39, 200), kGrass);
        EXPECT_EQ(s.At(40, 199), kGrass);
    }
}

}  // namespace

namespace {

// The chain of 40 groups, each jump passing 36 and more loop lines, as a map
// page (each jump searches its label) and as a parallel common event (linked):
// both land every jump where its label is.
TEST(LabelJumpGameRun, FarJumpsInAndOutOfLoopsLandAlikeOnBothRoads) {
    for (const bool page : {true, false}) {
        SCOPED_TRACE(page ? "map page" : "parallel common event");
        TempDir dir;
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        std::vector<EventCommand> script = Chain(40, 17).commands;
        script.back() = Writer_MakeCommand({180, 100000});
        for (EventCommand& c : script)
            for (int32_t& a : c.intArgs)
                if (page && a >= 1600000 && a < 1600005) a = 1100000 + (a - 1600000);
        MapEventData ev = GameRun_Event("script", 2);
        if (page) {
            script.push_back(Writer_MakeCommand({0}));
            ev.pages[0].commands = script;
        } else {
            plan.parallelScript = script;
            ev.pages[0].commands = {Writer_MakeCommand({0})};
        }
        ASSERT_FALSE(WriteGame(dir, plan, {ev}).empty());
        ExpectChainShown(dir, PlayAnswering(dir, 20, 120));
    }
}

// A ".common" file of one event of 6,000 groups (36,000 lines, half its jumps
// to labels it lacks, the rest each passing thousands of loop lines), called
// by name: linked at its load, it runs its chain within the first frames.
TEST(LabelJumpGameRun, ACommonFileOfManyFarJumpsRunsAtOnce) {
    TempDir dir;
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    MapEventData caller = GameRun_Event("caller", 1);
    caller.pages[0].commands = {Call("chain.common"), Writer_MakeCommand({180, 100000}), Writer_MakeCommand({0})};
    ASSERT_FALSE(WriteGame(dir, plan, {caller}).empty());
    ASSERT_TRUE(Writer_WriteFile(dir.Path() + "/game/chain.common", Writer_CommonExtraFile({Chain(6000, 2501)})));
    // The call of a ".common" file is told of in test play only.
    ExpectChainShown(dir, PlayAnswering(dir, 20, 120));
}

// Parallel common events that jump for ever across thousands of loops: back
// and forth between two labels with 4,000 loops between (linked), back to
// a label named by a string variable above 20,000 loops (searched at every
// run), and to a label named so below 100 labels whose codes each bring a
// string of 4 MiB. The frames go on and the picture shown first stays. The
// first two run commands without end (the linked one its two jumps, the
// other the 20,000 loops below its label each round), so they meet the step
// guard, whose report comes every few frames; the third runs few commands,
// and its searches' work stops each frame at the work meter, silently.
TEST(LabelJumpGameRun, EndlessFarJumpsGoOnAndOnlyEndlessCommandsMeetTheGuard) {
    struct Case {
        const char* what;
        std::vector<EventCommand> script;
        bool guarded;
        int frames;
        int seconds;  // the most the player may take
    };
    // The picture stands above the report's box, which a dumped frame may show.
    std::vector<EventCommand> linked = {GameRun_ShowPicture(1, 40, 20, "Picture/blue.png"), Label("L"), JumpTo("M")};
    const auto many = EmptyLoops(4000, 0);
    linked.insert(linked.end(), many.begin(), many.end());
    linked.push_back(Label("M"));
    linked.push_back(JumpTo("L"));
    std::vector<EventCommand> coded = {Writer_MakeCommand({122, 3000001, 0, 0}, {"a"}),
                                       GameRun_ShowPicture(1, 40, 20, "Picture/blue.png"), Label("a")};
    const auto more = EmptyLoops(20000, 0);
    coded.insert(coded.end(), more.begin(), more.end());
    coded.push_back(JumpTo("\\s[1]"));
    // String variable 1 doubled to 4 MiB, then 300 labels each bringing it
    // in: the search for "\\s[2]" (= "end", below the jump) expands 1.2 GiB
    // of values, each copied at least once (6 a copy, its first MiB at a unit
    // for 64 bytes and the rest at one for 32, 12 for its allocation:
    // 114,706 units, 34,411,800 a search), so a frame's meter holds a few
    // searches and stops the one it is spent in where it stands; the script
    // runs a few commands a frame and never meets the guard.
    std::vector<EventCommand> heavy = {Writer_MakeCommand({122, 3000001, 0, 0}, {"x"})};
    for (int i = 0; i < 22; ++i) heavy.push_back(Writer_MakeCommand({122, 3000001, 1 | (1 << 8), 3000001}, {""}));
    heavy.push_back(Writer_MakeCommand({122, 3000002, 0, 0}, {"end"}));
    heavy.push_back(GameRun_ShowPicture(1, 40, 20, "Picture/blue.png"));
    heavy.push_back(Label("top"));
    for (int i = 0; i < 300; ++i) heavy.push_back(Label("\\s[1]" + std::to_string(i)));
    heavy.push_back(JumpTo("\\s[2]"));
    heavy.push_back(Label("end"));
    heavy.push_back(JumpTo("top"));
    // A frame that spends the meter on copies of megabytes takes long under
    // the sanitizers, whose allocator maps each such text anew (tens of
    // seconds a frame, where the release player takes a fraction of one):
    // three of them show the searches going on.
    for (const Case& c : {Case{"linked", linked, true, 12, 120}, Case{"a label with a code", coded, true, 12, 120},
                          Case{"labels whose codes bring megabytes", heavy, false, 3, 480}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        plan.parallelScript = c.script;
        ASSERT_FALSE(WriteGame(dir, plan, {}).empty());
        const Surface s = PlayAnswering(dir, c.frames, c.seconds);
        ASSERT_EQ(s.width, 640);
        EXPECT_EQ(GameRun_Count(s, kBlue), 20 * 20);
        EXPECT_EQ(s.At(40, 20), kBlue);
        const std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
        if (!c.guarded) {
            EXPECT_EQ(Count(log, kGuardReport), 0) << log;
            continue;
        }
        // The guard stops the script again after each of its waits of three
        // turns; a late turn skips its drawing (never two in a row), so a
        // report comes at most every third turn, two turns a frame.
        EXPECT_GE(Count(log, kGuardReport), 2) << log;
        EXPECT_LE(Count(log, kGuardReport), 2 * c.frames / 3 + 1) << log;
    }
}

}  // namespace

namespace {

// An endless loop of jumps to a label named through a code ("\\s[1]", a text
// of 65,536 bytes) past 40,000 comments, in a parallel common event. Each
// jump looks its text up in the list's label index, never walking the
// lines: it draws at least its call (1), the 65,536 bytes hashed (5,462) and
// compared with its label (2,049), so a frame the meter holds runs at most
// 200,000,000 / 7,512 + 1 = 26,625 rounds; its text's expansion (a code and
// a copy of 65,536 bytes, and the 150 a jump draws for expanding its text)
// adds under 12,000 units, so a frame it runs whole
// runs more than 10,000 rounds (a walk of the 40,000 lines each round,
// 3 units a line, allows 1,666). At most 26,625 rounds of a few commands
// a frame keep it far from the step guard's count in 14 frames. Each round
// the loop reads the turns counted (system variable 28); at each new turn
// it keeps the most rounds it ran between two turns, and at the 8th shows
// the picture at x = 40, + 200 if that passed the first bound, + 100 if it
// never passed the second: at (40, 20) when the held frames drew as the
// meter says and the game went on.
TEST(LabelJumpGameRun, AnEndlessLoopOfCodedJumpsIsHeldByTheMeterAndTheGameGoesOn) {
    const int32_t rounds = Self(0), turn = Self(1), changed = Self(2), last = Self(3), ran = Self(4),
                  atLast = Self(10), more = Self(11), most = Self(12), turns = Self(13), x = Self(14);
    const std::string text(65536, 'p');
    std::vector<EventCommand> loop = {Writer_MakeCommand({122, 3000001, 0, 0}, {text}), JumpTo("\\s[1]")};
    loop.insert(loop.end(), 40000, Cmd({103}, 0, {"a comment"}));
    EventCommand show = GameRun_ShowPicture(1, x, 20, "Picture/blue.png");
    show.indent = 2;
    const std::vector<EventCommand> round = {
        Label(text), Cmd({121, rounds, 1, 0, Opt(1, 0)}), Cmd({121, turn, 9000028, 0, Opt(0, 0)}),
        Cmd({121, changed, turn, last, Opt(0, 1)}), Cmd({111, 1, changed, 0, 0x10 | 5}), Cmd({401, 1}),
        Cmd({121, ran, rounds, atLast, Opt(0, 1)}, 1), Cmd({121, more, ran, most, Opt(0, 1)}, 1),
        Cmd({111, 1, more, 0, 0x10 | 0}, 1), Cmd({401, 1}, 1), Cmd({121, most, ran, 0, Opt(0, 0)}, 2),
        Cmd({499}, 1), Cmd({121, last, turn, 0, Opt(0, 0)}, 1), Cmd({121, atLast, rounds, 0, Opt(0, 0)}, 1),
        Cmd({121, turns, 1, 0, Opt(1, 0)}, 1), Cmd({111, 1, turns, 8, 0x10 | 2}, 1), Cmd({401, 1}, 1),
        Cmd({121, x, 40, 0, Opt(0, 0)}, 2), Cmd({111, 1, most, 26625, 0x10 | 0}, 2), Cmd({401, 1}, 2),
        Cmd({121, x, 200, 0, Opt(1, 0)}, 3), Cmd({499}, 2), Cmd({111, 1, most, 10000, 0x10 | 3}, 2),
        Cmd({401, 1}, 2), Cmd({121, x, 100, 0, Opt(1, 0)}, 3), Cmd({499}, 2), show, Cmd({499}, 1), Cmd({499}),
        JumpTo("\\s[1]")};
    loop.insert(loop.end(), round.begin(), round.end());
    TempDir dir;
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.parallelScript = loop;
    ASSERT_FALSE(WriteGame(dir, plan, {}).empty());
    const Surface s = PlayAnswering(dir, 14, 240);
    ASSERT_EQ(s.width, 640) << TempDir::Read(dir.Path() + "/out.txt");
    const std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    EXPECT_EQ(GameRun_Count(s, kBlue), 20 * 20) << log;
    EXPECT_EQ(s.At(40, 20), kBlue) << log;
    EXPECT_EQ(s.At(39, 20), kGrass);
    EXPECT_EQ(Count(log, kGuardReport), Count(log, "処理地点")) << log;
}

}  // namespace
