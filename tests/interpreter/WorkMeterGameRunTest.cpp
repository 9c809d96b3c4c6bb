// The frame's work meter in the running player: a heavy frame a game could
// ship (thousands of label searches past hundreds of lines) runs with no box
// and reads commands only in system variable 108; a search through labels
// whose codes bring a MiB each lands, over two frames when it needs them;
// scripts that would spend far more without end (a long label text said
// thousands of times, an 8 MiB string copied in a loop, string commands in a
// loop without a break) are held alone, go on frame after frame and are
// reported as the step guard reports an endless loop, while the game goes on;
// loading steps a game could ship (thousands of appends building one text, a
// file of thousands of lines taken apart line by line) end in the frame they
// begin; and text codes whose values are far longer than what the expansion
// keeps cost about one reading of the value, through a string command, a
// label jump and a text picture alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gamedata/Database.h"
#include "support/GameRun.h"
#include "support/ScriptCommands.h"
#include "writer/CommonEventWriter.h"
#include "writer/DatabaseWriter.h"
#include "writer/EventWriter.h"

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr uint32_t kBlue = 0xFF2040E0u;

EventCommand Wait(int frames, int indent = 0) { return Cmd({180, frames}, indent); }
EventCommand Picture(int32_t x, int32_t y, int indent = 0) {
    EventCommand c = GameRun_ShowPicture(1, x, y, "Picture/blue.png");
    c.indent = static_cast<uint8_t>(indent);
    return c;
}
// String variable `n` (3,000,000 + n) set to a text, or to itself twice over.
EventCommand SetString(int n, const std::string& text) { return Cmd({122, 3000000 + n, 0, 0}, 0, {text}); }
EventCommand DoubleString(int n) { return Cmd({122, 3000000 + n, 1 | (1 << 8), 3000000 + n}, 0, {""}); }

// A game folder with the blue picture, on grass.
bool WriteGame(const TempDir& dir, const GameFolderPlan& plan, std::vector<MapEventData> events) {
    const std::string data = dir.Path() + "/game/Data/";
    return Writer_WriteGameFolder(data, plan) && GameRun_WriteOneColourTiles(data, kGrass) &&
           GameRun_WriteImage(data + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }) &&
           GameRun_WriteMap(data, plan, std::move(events));
}

// Plays `frames` frames and gives the last, dumped.
Surface Play(const TempDir& dir, int frames, int seconds = 120) {
    const int status = GameRun_Play(dir, dir.Path() + "/game/", frames, std::to_string(frames), {}, {}, seconds);
    EXPECT_EQ(status, 0) << TempDir::Read(dir.Path() + "/out.txt");
    GameRun_KeepFrame(GameRun_FramePath(dir, frames));
    return GameRun_ReadFrame(GameRun_FramePath(dir, frames));
}

// The picture stands whole at (x, y), and nothing was reported.
void ExpectPictureAt(const TempDir& dir, const Surface& s, int x, int y) {
    ASSERT_EQ(s.width, 640) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_EQ(GameRun_Count(s, kBlue), 20 * 20);
    EXPECT_EQ(s.At(x, y), kBlue);
    EXPECT_EQ(s.At(x - 1, y), kGrass);
    EXPECT_EQ(s.At(x, y - 1), kGrass);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
        << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
}

// A game whose map holds one event, `name`, running `page` at once, played
// `frames` frames: the picture stands whole at (40, 200), and nothing was
// reported.
void ExpectPageShowsPictureAt40(const std::string& name, const std::vector<EventCommand>& page, int frames) {
    MapEventData ev = GameRun_Event(name, 1);
    ev.pages[0].commands = page;
    TempDir dir;
    ASSERT_TRUE(WriteGame(dir, Writer_DefaultGameFolder(60), {ev}));
    ExpectPictureAt(dir, Play(dir, frames), 40, 200);
}

// An autorun map page jumps forward past 500 comments to a counted loop of
// 12,000 passes of {add, jump to the next line's label}, each jump searching
// the page from its top (past the comments) to its label below it; then it
// reads system variable 108, shows the picture, waits a frame and jumps
// back to the loop. At the read the frame has counted the main interpreter's
// pass, the jump back, the loop's start and 3 commands a pass (a jump goes on
// after its label): 36,003. The picture stands at x = 108's value - 36,003 +
// 40: at 40 when 108 reads commands, however much the searches worked, and
// no box comes.
TEST(WorkMeterGameRun, AHeavyFrameOfSearchesRunsWithoutABoxAndCountsCommands) {
    constexpr int kPasses = 12000;
    constexpr int32_t kRead = 1100000, kCount = 1100001;  // the page's self variables 0 and 1
    std::vector<EventCommand> page{JumpTo("start")};
    page.insert(page.end(), 500, Cmd({103}, 0, {"a comment"}));
    const std::vector<EventCommand> rest = {
        Label("start"), Label("loop"), Cmd({179, kPasses}), Cmd({121, kCount, 1, 0, Opt(1, 0)}, 1), JumpTo("n", 1),
        Label("n", 1), Cmd({498}), Cmd({121, kRead, 9000108, 0, Opt(0, 0)}),
        Cmd({121, kRead, kRead, 3 + 3 * kPasses - 40, Opt(0, 1)}), Picture(kRead, 200), Wait(1), JumpTo("loop"),
        Writer_MakeCommand({0})};
    page.insert(page.end(), rest.begin(), rest.end());
    ExpectPageShowsPictureAt40("grid", page, 8);
}

// Labels whose codes each bring string variable 3, doubled to 1 MiB, and a
// plain jump to "T" below them: the search expands every one of them (a
// MiB of work each) and lands on "T", which shows the picture at (40, 200);
// had it gone on past the jump, the picture would stand at (300, 300). With
// 150 such labels the search needs more than a frame's meter and goes on,
// from where it stopped, at the next frame.
TEST(WorkMeterGameRun, LabelsOfAMiBEachLandTheirSearch) {
    for (const int labels : {12, 150}) {
        SCOPED_TRACE(labels);
        std::vector<EventCommand> page{SetString(3, "x")};
        page.insert(page.end(), 20, DoubleString(3));
        for (int i = 0; i < labels; ++i) page.push_back(Label("\\s[3]" + std::to_string(i)));
        const std::vector<EventCommand> rest = {JumpTo("T"), Picture(300, 300), Wait(100000), Label("T"),
                                                Picture(40, 200), Wait(100000), Writer_MakeCommand({0})};
        page.insert(page.end(), rest.begin(), rest.end());
        ASSERT_NO_FATAL_FAILURE(ExpectPageShowsPictureAt40("labels", page, 6));
    }
}

// Plays `frames` frames with Return held, so every report's box is answered,
// and gives the last, dumped.
Surface PlayAnswering(const TempDir& dir, int frames) {
    dir.Write("input.txt", "@1 key Return down\n");
    const int status = GameRun_Play(dir, dir.Path() + "/game/", frames, std::to_string(frames),
                                    "VORN_INPUT='" + (dir / "input.txt") + "'", {}, 240);
    EXPECT_EQ(status, 0) << TempDir::Read(dir.Path() + "/out.txt");
    GameRun_KeepFrame(GameRun_FramePath(dir, frames));
    return GameRun_ReadFrame(GameRun_FramePath(dir, frames));
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

const std::string kGuardReport = "1フレームあたりの処理が500万回を越えました！ 無限ループに入った疑いがあります";

// The left edge of the blue picture (-1 when it is not shown whole).
int PictureLeft(const Surface& s) {
    if (s.width != 640 || GameRun_Count(s, kBlue) != 20 * 20) return -1;
    for (int x = 0; x < s.width; ++x)
        for (int y = 0; y < s.height; ++y)
            if (s.At(x, y) == kBlue) return x;
    return -1;
}

// Parallel common events that spend far more than a frame's meter for ever
// go on frame after frame, their loops moving on: each counts its rounds in
// its self variable 0 and shows the picture at (40, 20) once it has run far
// more of them than fit in a frame. Held by the meter in frame after frame
// without a wait, each has counted some thousands of commands in 14 frames,
// far from the step guard's 5,000,000: no box comes, and the game goes on.
//  - A loop of jumps to "\\s[1]" (= "zz") past 2,048 labels whose texts
//    each bring a 2,048-byte string ("\\s[2]" and a number): each jump
//    expands every one of them to find that none is its text.
//  - A loop copying string variable 1, doubled to 8 MiB (the most a string
//    holds), into string variable 2.
TEST(WorkMeterGameRun, ScriptsOfEndlessWorkGoOnFrameAfterFrameWithoutABox) {
    struct Case {
        const char* what;
        std::vector<EventCommand> script;
        int seconds;  // the most the player may take
    };
    constexpr int32_t kRounds = 1600000;  // the common event's self variable 0
    // A round counted; from `enough` rounds on the picture stands at (40, 20),
    // above the report's box.
    const auto counted = [](int enough) {
        return std::vector<EventCommand>{Cmd({121, kRounds, 1, 0, Opt(1, 0)}, 1),
                                         Cmd({111, 1, kRounds, enough, 0x10 | 1}, 1), Cmd({401, 1}, 1),
                                         Picture(40, 20, 2), Cmd({499}, 1)};
    };
    // A few hundred jumps fill a frame's meter (each label's expansion a
    // code and a copy of 2,048 bytes); a copy of 8 MiB reads string 1 and
    // stores it, two copies of 245,298 units each (6, 1 for every 64 bytes
    // of the first MiB but every 128 of those from 4 to 64 KiB, every 32
    // after, 12 for the allocation).
    std::vector<EventCommand> sameText = {SetString(1, "zz"), SetString(2, std::string(2048, 'q')),
                                          Picture(300, 300), Cmd({170})};
    for (int k = 0; k < 2048; ++k) sameText.push_back(Label("\\s[2]" + std::to_string(k), 1));
    sameText.push_back(Label("zz", 1));
    const auto searches = counted(200);
    sameText.insert(sameText.end(), searches.begin(), searches.end());
    sameText.push_back(JumpTo("\\s[1]", 1));
    sameText.push_back(Cmd({498}));
    std::vector<EventCommand> copies = {SetString(1, "x")};
    copies.insert(copies.end(), 23, DoubleString(1));
    copies.push_back(Picture(300, 300));
    copies.push_back(Cmd({170}));
    copies.push_back(Cmd({122, 3000002, 1, 3000001}, 1, {""}));
    const auto copied = counted(12);
    copies.insert(copies.end(), copied.begin(), copied.end());
    copies.push_back(Cmd({498}));
    // A frame of copies of 8 MiB takes long under the sanitizers, whose
    // allocator maps each such text anew: its run may take longer.
    for (const Case& c : {Case{"2,048 labels of long texts expanded at each jump", sameText, 120},
                          Case{"an 8 MiB string copied in a loop", copies, 480}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        plan.parallelScript = c.script;
        ASSERT_TRUE(WriteGame(dir, plan, {}));
        EXPECT_EQ(PictureLeft(Play(dir, 14, c.seconds)), 40);
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
            << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    }
}

// The common maker's bug of a forgotten break: an autorun page waits a frame
// and then loops for ever over {set string variable 5 to "abc", add 1}. It
// counts 5,000,000 commands before it spends the meter: the step guard
// reports it with its position on the page, it waits three frames each time,
// and the game goes on: a parallel common event runs in every turn. It counts its runs,
// keeps system variable 28 (the turns counted) of its first run, and shows
// the picture at x = 40 + the turns it missed since (the turns counted less
// its runs), y = 20, above the report's box.
TEST(WorkMeterGameRun, AnEndlessLoopOfStringCommandsIsReportedWhileAParallelEventRuns) {
    constexpr int32_t kRuns = 1600000, kFirst = 1600001, kMissed = 1600002, kTurns = 9000028;
    MapEventData ev = GameRun_Event("forgotten break", 1);
    ev.pages[0].commands = {Wait(1), Cmd({170}), Cmd({122, 3000005, 0, 0}, 1, {"abc"}),
                            Cmd({121, 1100001, 1, 0, Opt(1, 0)}, 1), Cmd({498}), Writer_MakeCommand({0})};
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.parallelScript = {Cmd({111, 1, kRuns, 0, 0x10 | 2}),
                           Cmd({401, 1}),
                           Cmd({121, kFirst, kTurns, 0, Opt(0, 0)}, 1),
                           Cmd({499}),
                           Cmd({121, kRuns, 1, 0, Opt(1, 0)}),
                           Cmd({121, kMissed, kTurns, kFirst, Opt(0, 1)}),
                           Cmd({121, kMissed, kRuns, 0, Opt(2, 0)}),
                           Cmd({121, kMissed, 41, 0, Opt(1, 0)}),
                           Picture(kMissed, 20)};
    TempDir dir;
    ASSERT_TRUE(WriteGame(dir, plan, {ev}));
    const Surface s = PlayAnswering(dir, 24);
    const std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    EXPECT_EQ(PictureLeft(s), 40) << log;
    EXPECT_GE(Count(log, kGuardReport), 2) << log;
    EXPECT_EQ(Count(log, kGuardReport), Count(log, "処理地点:【マップEv 0 行 ")) << log;
}

constexpr int32_t kStart = 1100000, kX = 1100001, kPageRounds = 1100002;  // the page's self variables 0 to 2

EventCommand SetStringAt(int n, const std::string& text, int indent) {
    return Cmd({122, 3000000 + n, 0, 0}, indent, {text});
}
std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int k = 0; k < times; ++k) out += text;
    return out;
}

// An autorun page waits a frame, reads the frame count (system variable 28),
// does a loading step, reads the count again and shows the picture at
// x = 40 + 200 x the frames between, at y = 200 when the step left what it
// must (a string compared with its known value) and 300 otherwise. Each
// step ran in under 0.3 s in one frame before the work meter came:
//  - 10,000 and 120,000 appends of "item \self[3], " (the page's self
//    variable 3 = 12345) to string 1, 120,000 and 1,440,000 bytes at the
//    end (the text grows in place: the second took 81 frames when each
//    append copied the text);
//  - a 13,000-line (195 KB) file read into string 1 and taken apart line by
//    line (operation 3: the first line into string 2, the rest kept in
//    string 1), leaving string 2 the last line;
//  - a game's data table of 5,000 rows of 10 numbers and 10 texts (a CSV
//    file of 1.9 MB) imported into a type of the variable database that
//    held one row, the last row's last text then read into string 2.
TEST(WorkMeterGameRun, LoadingStepsEndInTheFrameTheyBegin) {
    struct Case {
        const char* what;
        std::vector<EventCommand> step;
        // The string to check and the value it must hold.
        int32_t string;
        std::string expected;
    };
    std::string lines;
    for (int k = 0; k < 13000; ++k) lines += "line " + std::to_string(100000 + k) + " a\r\n";
    ASSERT_EQ(lines.size(), 13000u * 15);
    std::string table = "\xEF\xBB\xBF";
    for (int j = 0; j < 20; ++j) table += "\"item " + std::to_string(j) + "\",";
    table += "\r\n";
    const auto text = [](int d, int j) { return "row " + std::to_string(d) + " text " + std::to_string(j) + " abcdefghij"; };
    for (int d = 0; d < 5000; ++d) {
        for (int j = 0; j < 10; ++j) table += std::to_string(d * 1000 + j * 37) + ",";
        for (int j = 10; j < 20; ++j) table += "\"" + text(d, j) + "\",";
        table += "\r\n";
    }
    ASSERT_GT(table.size(), 1800000u);
    const std::vector<Case> cases = {
        {"10,000 appends",
         {Cmd({121, 1100003, 12345, 0, Opt(0, 0)}), SetString(1, ""), Cmd({179, 10000}),
          Cmd({122, 3000001, 1 << 8, 0}, 1, {"item \\self[3], "}), Cmd({498})},
         3000001,
         Repeat("item 12345, ", 10000)},
        {"120,000 appends",
         {Cmd({121, 1100003, 12345, 0, Opt(0, 0)}), SetString(1, ""), Cmd({179, 120000}),
          Cmd({122, 3000001, 1 << 8, 0}, 1, {"item \\self[3], "}), Cmd({498})},
         3000001,
         Repeat("item 12345, ", 120000)},
        {"13,000 lines taken apart",
         {Cmd({122, 3000001, 5 << 8, 0}, 0, {"lines.txt"}), Cmd({179, 13000}),
          Cmd({122, 3000002, 1 | (3 << 8), 3000001}, 1), Cmd({498})},
         3000002,
         "line 112999 a"},
        {"a 1.9 MB data table imported",
         {Cmd({251, 0, 0, 0, 0, 5000}, 0, {"table.csv"}), Cmd({250, 0, 4999, 19, 1 << 12, 3000002})},
         3000002,
         text(4999, 19)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<EventCommand> page = {Wait(1), Cmd({121, kStart, 9000028, 0, Opt(0, 0)})};
        page.insert(page.end(), c.step.begin(), c.step.end());
        const std::vector<EventCommand> rest = {
            Cmd({121, kX, 9000028, kStart, Opt(0, 1)}), Cmd({121, kX, kX, 200, Opt(0, 2)}),
            Cmd({121, kX, kX, 40, Opt(0, 0)}), Cmd({121, kStart, 300, 0, Opt(0, 0)}),
            // The string's value checked: y = 200 when it holds what it must.
            Cmd({112, 1, c.string}, 0, {c.expected}), Cmd({401, 1}),
            Cmd({121, kStart, 200, 0, Opt(0, 0)}, 1), Cmd({499}),
            Picture(kX, kStart), Wait(100000), Writer_MakeCommand({0})};
        page.insert(page.end(), rest.begin(), rest.end());
        MapEventData ev = GameRun_Event("step", 1);
        ev.pages[0].commands = page;
        TempDir dir;
        dir.Write("game/lines.txt", lines);
        dir.Write("game/table.csv", table);
        ASSERT_TRUE(WriteGame(dir, Writer_DefaultGameFolder(60), {ev}));
        DataBase variable = Writer_EmptyDatabase(DB_KIND_VARIABLE);
        Writer_AddType(variable, "Table", std::string(10, 'N') + std::string(10, 'S'), 1);
        ASSERT_TRUE(Writer_WriteDatabase(dir.Path() + "/game/Data/BasicData", "CDataBase", variable));
        ExpectPictureAt(dir, Play(dir, 6), 40, 200);
    }
}

// A parallel page doubles string 1 to 8 MiB (the most a string holds), then
// loops: a text of 2,000 colour codes, each of whose numbers is written as
// string 1, is expanded (each value made, then taken off again with its
// code), and the round is counted; after 3 rounds the picture moves to
// (40, 200). Each expansion shows each value where it lands instead of
// copying it, so it costs about one reading of the value rather than 2,000
// (which took a minute a command), whatever the text's form: a string
// command's text, a label jump's target, a text picture's text (shown and
// erased in the frame, so it is never drawn).
TEST(WorkMeterGameRun, LongValuesSaidThousandsOfTimesCostWhatTheExpansionKeeps) {
    const std::string text = Repeat("\\c[\\s[1]]", 2000);
    EventCommand textPicture = Writer_MakeCommand({150, 2 << 4, 2, 0, 1, 1, 1, 255, 0, 0, 100, 0, 0, 0x646464, 0}, {text});
    textPicture.indent = 1;
    // A value of white space or of zeros: each number read from it walks
    // only up to its digits, not the 8 MiB once a code.
    const struct {
        const char* what;
        std::vector<EventCommand> expand;
        const char* seed;
    } cases[] = {
        {"a string command", {SetStringAt(2, text, 1)}, "x"},
        {"a label jump", {JumpTo(text, 1), Label(text, 1)}, "x"},
        {"a text picture", {textPicture, Cmd({150, 2, 2, 0, 0}, 1)}, "x"},
        {"a string command, a value of spaces", {SetStringAt(2, text, 1)}, " "},
        {"a label jump, a value of zeros", {JumpTo(text, 1), Label(text, 1)}, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<EventCommand> page{SetString(1, c.seed)};
        page.insert(page.end(), 23, DoubleString(1));
        page.push_back(Picture(300, 300));
        page.push_back(Cmd({170}));
        page.insert(page.end(), c.expand.begin(), c.expand.end());
        const std::vector<EventCommand> counted = {Cmd({121, kPageRounds, 1, 0, Opt(1, 0)}, 1),
                                                   Cmd({111, 1, kPageRounds, 3, 0x10 | 1}, 1), Cmd({401, 1}, 1),
                                                   Picture(40, 200, 2), Wait(100000, 2), Cmd({499}, 1), Cmd({498})};
        page.insert(page.end(), counted.begin(), counted.end());
        MapEventData ev = GameRun_Event("codes", 2);
        ev.pages[0].commands = page;
        TempDir dir;
        ASSERT_TRUE(WriteGame(dir, Writer_DefaultGameFolder(60), {ev}));
        ExpectPictureAt(dir, Play(dir, 40), 40, 200);
    }
}

// A loading step far longer than the meter and far shorter than the step
// guard's count: 60 reads of a 4 MiB file, each followed by 1,000 adds (some
// 120,000 commands, and several meters of work without a wait). The meter
// spreads it over frames; no box comes, and it ends with every add made. An
// autorun page waits a frame, keeps the frame count, does the step and shows
// the picture at x = 40 + 20 x the frames it took, at y = 200 when the adds
// made 60,000 (300 otherwise).
TEST(WorkMeterGameRun, ALongStepThatEndsShowsNoBoxHoweverManyFramesItTakes) {
    constexpr int32_t kAdds = 1100003;
    const std::vector<EventCommand> page = {
        Wait(1), Cmd({121, kStart, 9000028, 0, Opt(0, 0)}),
        Cmd({179, 60}), Cmd({122, 3000001, 5 << 8, 0}, 1, {"big.txt"}), Cmd({179, 1000}, 1),
        Cmd({121, kAdds, 1, 0, Opt(1, 0)}, 2), Cmd({498}, 1), Cmd({498}),
        Cmd({121, kX, 9000028, kStart, Opt(0, 1)}), Cmd({121, kX, kX, 20, Opt(0, 2)}),
        Cmd({121, kX, kX, 40, Opt(0, 0)}), Cmd({121, kStart, 300, 0, Opt(0, 0)}),
        Cmd({111, 1, kAdds, 60000, 0x10 | 2}), Cmd({401, 1}), Cmd({121, kStart, 200, 0, Opt(0, 0)}, 1), Cmd({499}),
        Picture(kX, kStart), Wait(100000), Writer_MakeCommand({0})};
    MapEventData ev = GameRun_Event("long step", 1);
    ev.pages[0].commands = page;
    TempDir dir;
    dir.Write("game/big.txt", std::string(size_t{4} << 20, 'a'));
    ASSERT_TRUE(WriteGame(dir, Writer_DefaultGameFolder(60), {ev}));
    const Surface s = Play(dir, 24);
    const int x = PictureLeft(s);
    EXPECT_GE(x, 40 + 20 * 2) << "spread over frames";
    EXPECT_EQ(s.At(x, 200), kBlue);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
        << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
}

// The leftmost blue pixel in the rows y to y + 19 (-1 when none).
int BlueLeftInRows(const Surface& s, int y) {
    for (int x = 0; x < s.width; ++x)
        for (int row = y; row < y + 20 && row < s.height; ++row)
            if (s.At(x, row) == kBlue) return x;
    return -1;
}

// Many parallel common events that copy a long string without end, between
// two ordinary parallel events that count their runs: each ordinary one keeps
// system variable 28 (the turns counted) at its first run and shows its
// picture at x = 40 + the turns it missed since (the turns counted less its
// runs), the first at y = 20, the last at y = 100. However many spend, the
// frames go on: the one before them runs in every turn, and the one after
// them in most (it waits its turn behind the spenders that were first held
// in the frames they all began). 1,000 copying 64 KiB all run in each frame;
// 40 copying 8 MiB (the most a string holds) take turns.
TEST(WorkMeterGameRun, OrdinaryEventsRunBesideManySpenders) {
    struct Case {
        int spenders;
        int doublings;  // string 1 = "x" doubled: 2^doublings bytes
    };
    constexpr int kFrames = 8;
    constexpr int32_t kRuns = 1600000, kFirst = 1600001, kMissed = 1600002, kTurns = 9000028;
    for (const Case c : {Case{1000, 16}, Case{40, 23}}) {
        SCOPED_TRACE(c.spenders);
        const auto ordinary = [&](int picture, int y, bool makesString) {
            std::vector<EventCommand> script = {Cmd({111, 1, kRuns, 0, 0x10 | 2}), Cmd({401, 1}),
                                                Cmd({121, kFirst, kTurns, 0, Opt(0, 0)}, 1)};
            if (makesString) {
                script.push_back(Cmd({122, 3000001, 0, 0}, 1, {"x"}));
                script.insert(script.end(), static_cast<size_t>(c.doublings),
                              Cmd({122, 3000001, 1 | (1 << 8), 3000001}, 1, {""}));
            }
            const std::vector<EventCommand> rest = {
                Cmd({499}), Cmd({121, kRuns, 1, 0, Opt(1, 0)}), Cmd({121, kMissed, kTurns, kFirst, Opt(0, 1)}),
                Cmd({121, kMissed, kRuns, 0, Opt(2, 0)}), Cmd({121, kMissed, 41, 0, Opt(1, 0)}),
                GameRun_ShowPicture(picture, kMissed, y, "Picture/blue.png"), Writer_MakeCommand({0})};
            script.insert(script.end(), rest.begin(), rest.end());
            return script;
        };
        const auto event = [](const std::string& name, std::vector<EventCommand> commands) {
            CommonEventData ce;
            ce.name = name;
            ce.trigger = static_cast<uint8_t>(0x20 | CE_START_PARALLEL_ALWAYS);
            ce.commands = std::move(commands);
            return ce;
        };
        std::vector<CommonEventData> events(1);
        events[0].name = "first";
        events[0].commands = {Writer_MakeCommand({0})};
        events.push_back(event("before", ordinary(1, 20, true)));
        const CommonEventData spender =
            event("spender", {Cmd({170}), Cmd({122, 3000002, 1, 3000001}, 1, {""}), Cmd({498}), Writer_MakeCommand({0})});
        events.insert(events.end(), static_cast<size_t>(c.spenders), spender);
        events.push_back(event("after", ordinary(2, 100, false)));
        TempDir dir;
        ASSERT_TRUE(WriteGame(dir, Writer_DefaultGameFolder(60), {}));
        ASSERT_TRUE(Writer_WriteFile(dir.Path() + "/game/Data/BasicData/CommonEvent.dat", Writer_CommonEventFile(events)));
        const Surface s = Play(dir, kFrames);
        ASSERT_EQ(s.width, 640);
        EXPECT_EQ(BlueLeftInRows(s, 20), 40);  // missed no turn
        const int after = BlueLeftInRows(s, 100);
        EXPECT_GE(after, 40);
        EXPECT_LT(after - 40, kFrames / 2) << "turns missed by the event after the spenders";
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
            << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    }
}

// A parallel common event that writes a file in every run (the turns it
// ran in, system variable 28, appended to string 5, then string 5 written
// whole to "frames.txt"), after 40 parallel events that copy an 8 MiB string
// without end: what the meter keeps for the scripts that are not spenders
// covers the write, so once the spenders are known (from its third run on)
// it runs in every turn, counted turn by turn in the file it wrote last.
TEST(WorkMeterGameRun, AnEventThatWritesAFileRunsEveryFrameBesideSpenders) {
    constexpr int kFrames = 16;
    constexpr int32_t kRuns = 1600000;
    const auto event = [](const std::string& name, std::vector<EventCommand> commands) {
        CommonEventData ce;
        ce.name = name;
        ce.trigger = static_cast<uint8_t>(0x20 | CE_START_PARALLEL_ALWAYS);
        commands.push_back(Writer_MakeCommand({0}));
        ce.commands = std::move(commands);
        return ce;
    };
    std::vector<EventCommand> maker = {Cmd({111, 1, kRuns, 0, 0x10 | 2}), Cmd({401, 1}), SetStringAt(1, "x", 1)};
    maker.insert(maker.end(), 23, Cmd({122, 3000001, 1 | (1 << 8), 3000001}, 1, {""}));
    maker.push_back(Cmd({499}));
    maker.push_back(Cmd({121, kRuns, 1, 0, Opt(1, 0)}));
    std::vector<CommonEventData> events(1);
    events[0].name = "first";
    events[0].commands = {Writer_MakeCommand({0})};
    events.push_back(event("maker", maker));
    events.insert(events.end(), 40, event("spender", {Cmd({170}), Cmd({122, 3000002, 1, 3000001}, 1, {""}), Cmd({498})}));
    events.push_back(event("writer", {Cmd({122, 3000005, 1 << 8, 0}, 0, {"\\sys[28],"}),
                                      Cmd({122, 3000005, 6 << 8, 0}, 0, {"frames.txt"})}));
    TempDir dir;
    ASSERT_TRUE(WriteGame(dir, Writer_DefaultGameFolder(60), {}));
    ASSERT_TRUE(Writer_WriteFile(dir.Path() + "/game/Data/BasicData/CommonEvent.dat", Writer_CommonEventFile(events)));
    // The spenders' copies of 8 MiB take long under the sanitizers, whose
    // allocator maps each such text anew.
    const Surface s = Play(dir, kFrames, 480);
    ASSERT_EQ(s.width, 640);
    std::vector<int> turns;
    const std::string written = TempDir::Read(dir.Path() + "/frames.txt");
    for (size_t at = 0, comma; (comma = written.find(',', at)) != std::string::npos; at = comma + 1)
        turns.push_back(std::stoi(written.substr(at, comma - at)));
    ASSERT_GE(turns.size(), size_t{kFrames / 2}) << written;
    for (size_t k = 3; k < turns.size(); ++k) EXPECT_EQ(turns[k], turns[k - 1] + 1) << written;
    EXPECT_GE(turns.size() + 4, size_t{kFrames}) << written;
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
        << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
}

}  // namespace
