// String work on the frame's work meter in the running player: loading steps a
// game could ship (thousands of appends building one text, a file of
// thousands of lines taken apart line by line) end in the frame they begin;
// and text codes whose values are far longer than what the expansion keeps
// (an 8 MiB string said 2,000 times in one text) cost about one reading of
// the value, through a string command, a label jump and a text picture
// alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/GameRun.h"
#include "support/ScriptCommands.h"
#include "writer/EventWriter.h"

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr uint32_t kBlue = 0xFF2040E0u;
constexpr int32_t kStart = 1100000, kX = 1100001, kRounds = 1100002;  // the page's self variables 0 to 2

EventCommand Wait(int frames, int indent = 0) { return Cmd({180, frames}, indent); }
EventCommand Picture(int32_t x, int32_t y, int indent = 0) {
    EventCommand c = GameRun_ShowPicture(1, x, y, "Picture/blue.png");
    c.indent = static_cast<uint8_t>(indent);
    return c;
}
EventCommand SetString(int n, const std::string& text, int indent = 0) {
    return Cmd({122, 3000000 + n, 0, 0}, indent, {text});
}
EventCommand DoubleString(int n) { return Cmd({122, 3000000 + n, 1 | (1 << 8), 3000000 + n}, 0, {""}); }
std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int k = 0; k < times; ++k) out += text;
    return out;
}

bool WriteGame(const TempDir& dir, const GameFolderPlan& plan, std::vector<MapEventData> events) {
    const std::string data = dir.Path() + "/game/Data/";
    return Writer_WriteGameFolder(data, plan) && GameRun_WriteOneColourTiles(data, kGrass) &&
           GameRun_WriteImage(data + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }) &&
           GameRun_WriteMap(data, plan, std::move(events));
}

Surface Play(const TempDir& dir, int frames) {
    const int status = GameRun_Play(dir, dir.Path() + "/game/", frames, std::to_string(frames), {}, {}, 200);
    EXPECT_EQ(status, 0) << TempDir::Read(dir.Path() + "/out.txt");
    GameRun_KeepFrame(GameRun_FramePath(dir, frames));
    return GameRun_ReadFrame(GameRun_FramePath(dir, frames));
}

void ExpectPictureAt(const TempDir& dir, const Surface& s, int x, int y) {
    ASSERT_EQ(s.width, 640) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_EQ(GameRun_Count(s, kBlue), 20 * 20);
    EXPECT_EQ(s.At(x, y), kBlue);
    EXPECT_EQ(s.At(x - 1, y), kGrass);
    EXPECT_EQ(s.At(x, y - 1), kGrass);
}

// An autorun page waits a frame, reads the frame count (system variable 28),
// does a loading step, reads the count again and shows the picture at
// x = 40 + 200 x the frames between, at y = 200 when the step left what it
// must (a string compared with its known value) and 300 otherwise. Each
// step ran in under 0.3 s in one frame before the work meter came:
//  - 10,000 appends of "item \self[3], " (the page's self variable 3 =
//    12345) to string 1,
//    120,000 bytes at the end;
//  - a 13,000-line (195 KB) file read into string 1 and taken apart line by
//    line (operation 3: the first line into string 2, the rest kept in
//    string 1), leaving string 2 the last line.
TEST(StringWorkGameRun, LoadingStepsEndInTheFrameTheyBegin) {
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
    const std::vector<Case> cases = {
        {"10,000 appends",
         {Cmd({121, 1100003, 12345, 0, Opt(0, 0)}), SetString(1, ""), Cmd({179, 10000}),
          Cmd({122, 3000001, 1 << 8, 0}, 1, {"item \\self[3], "}), Cmd({498})},
         3000001,
         Repeat("item 12345, ", 10000)},
        {"13,000 lines taken apart",
         {Cmd({122, 3000001, 5 << 8, 0}, 0, {"lines.txt"}), Cmd({179, 13000}),
          Cmd({122, 3000002, 1 | (3 << 8), 3000001}, 1), Cmd({498})},
         3000002,
         "line 112999 a"},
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
        ASSERT_TRUE(WriteGame(dir, Writer_DefaultGameFolder(60), {ev}));
        ExpectPictureAt(dir, Play(dir, 6), 40, 200);
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
            << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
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
TEST(StringWorkGameRun, LongValuesSaidThousandsOfTimesCostWhatTheExpansionKeeps) {
    const std::string text = Repeat("\\c[\\s[1]]", 2000);
    EventCommand textPicture = Writer_MakeCommand({150, 2 << 4, 2, 0, 1, 1, 1, 255, 0, 0, 100, 0, 0, 0x646464, 0}, {text});
    textPicture.indent = 1;
    const struct {
        const char* what;
        std::vector<EventCommand> expand;
    } cases[] = {
        {"a string command", {SetString(2, text, 1)}},
        {"a label jump", {JumpTo(text, 1), Label(text, 1)}},
        {"a text picture", {textPicture, Cmd({150, 2, 2, 0, 0}, 1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<EventCommand> page{SetString(1, "x")};
        page.insert(page.end(), 23, DoubleString(1));
        page.push_back(Picture(300, 300));
        page.push_back(Cmd({170}));
        page.insert(page.end(), c.expand.begin(), c.expand.end());
        const std::vector<EventCommand> counted = {Cmd({121, kRounds, 1, 0, Opt(1, 0)}, 1),
                                                   Cmd({111, 1, kRounds, 3, 0x10 | 1}, 1), Cmd({401, 1}, 1),
                                                   Picture(40, 200, 2), Wait(100000, 2), Cmd({499}, 1), Cmd({498})};
        page.insert(page.end(), counted.begin(), counted.end());
        MapEventData ev = GameRun_Event("codes", 2);
        ev.pages[0].commands = page;
        TempDir dir;
        ASSERT_TRUE(WriteGame(dir, Writer_DefaultGameFolder(60), {ev}));
        ExpectPictureAt(dir, Play(dir, 40), 40, 200);
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
            << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    }
}

}  // namespace
