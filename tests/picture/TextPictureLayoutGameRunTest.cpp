// The text engine's layout in the running player: a credits roll of any
// length shows every line where it belongs, and texts as long as a string
// holds (as string pictures over a range, as choices) end their frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr int32_t kStr1 = 3000001;
constexpr int32_t K = -1000000;           // keeps the value
constexpr int32_t kKeepTone = 0x1000000;  // keeps the tone
constexpr int32_t kRange = 0x1000000;     // the last number in argument 15
constexpr int32_t kMove = 1 | (15 << 8);  // a move that keeps the blend

// Command 150 showing a string picture over first..last at (x, y), top left.
EventCommand ShowText(int32_t first, int32_t last, int32_t x, int32_t y, const std::string& text) {
    return Writer_MakeCommand({150, kRange | (2 << 4), first, 0, 1, 1, 1, 255, x, y, 100, 0, 0, 0x646464, 0, last},
                              {text});
}

EventCommand MoveTo(int32_t number, int32_t x, int32_t y, int32_t frames) {
    return Writer_MakeCommand({150, kMove, number, frames, 1, 1, K, K, x, y, K, K, 0, kKeepTone, 0}, {""});
}

// String 1 made 8 MiB of "abc" lines: 2,097,152 of them.
std::vector<EventCommand> HugeText() {
    std::vector<EventCommand> script = {Writer_MakeCommand({122, kStr1, 0, 0}, {"abc\n"})};
    for (int i = 0; i < 21; ++i) script.push_back(Writer_MakeCommand({122, kStr1, 1 | (1 << 8), kStr1}, {""}));
    return script;
}

// Pixels of rows [top, bottom) that are not grass, left of x 320.
int TextPixels(const Surface& s, int top, int bottom) {
    int n = 0;
    for (int y = std::max(0, top); y < std::min(s.height, bottom); ++y)
        for (int x = 0; x < 320; ++x) n += s.At(x, y) != kGrass;
    return n;
}

void WriteGame(const std::string& game, GameFolderPlan& plan) {
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, kGrass));
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {}));
}

// Keeps the game folder for a person (to play it with another build and
// compare the frames) when VORN_KEEP_GAME names a folder.
void KeepGame(const std::string& game, const std::string& name) {
    if (const char* keep = std::getenv("VORN_KEEP_GAME")) {
        const std::string to = std::string(keep) + "/" + name;
        std::filesystem::remove_all(to);
        std::filesystem::create_directories(to);
        std::filesystem::copy(game, to, std::filesystem::copy_options::recursive);
    }
}

// A credits roll of 10,000 lines, and a text of two million lines (string 1
// made of "ab" lines, then ten lines "Tail 0" .. "Tail 9"), each line 20
// pixels (size 20, no gap), moved up the screen until the last line stands
// at y 200 once the whole text is revealed: the first lines show at their
// places before the move, the last ten after it, with nothing below.
TEST(TextPictureLayoutGameRun, ALongCreditsRollShowsItsLastLinesAtTheirPlaces) {
    constexpr int kPitch = 20;
    const struct {
        const char* what;
        const char* keep;
        int lines;
        std::vector<EventCommand> before;
        std::string text;
        int revealFrames, frames, firstFrame;
    } cases[] = {
        {"ten thousand lines", "credits", 10000, {}, "", 10, 90, 5},
        {"two million lines", "credits-huge", (1 << 21) + 10,
         {Writer_MakeCommand({122, kStr1, 0, 0}, {"ab\n"})}, "\\s[1]", 200, 280, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string credits = "\\f[20]\\space[0]" + c.text;
        std::vector<EventCommand> script = c.before;
        if (c.text.empty()) {
            for (int i = 0; i < c.lines; ++i) credits += "Line " + std::to_string(i) + (i + 1 < c.lines ? "\n" : "");
        } else {
            for (int i = 0; i < 21; ++i) script.push_back(Writer_MakeCommand({122, kStr1, 1 | (1 << 8), kStr1}, {""}));
            std::string tail;
            for (int i = 0; i < 10; ++i) tail += "Tail " + std::to_string(i) + (i < 9 ? "\n" : "");
            script.push_back(Writer_MakeCommand({122, kStr1, 1 << 8, 0}, {tail}));
        }
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        script.push_back(ShowText(1, 1, 20, 100, credits));
        script.push_back(Writer_MakeCommand({180, c.revealFrames}));
        script.push_back(MoveTo(1, 20, 200 - (c.lines - 1) * kPitch, 60));
        script.push_back(Writer_MakeCommand({180, 100000}));
        plan.parallelScript = script;
        WriteGame(game, plan);
        KeepGame(game, c.keep);
        const int end = c.frames - 5;
        ASSERT_EQ(GameRun_Play(dir, game, c.frames, std::to_string(c.firstFrame) + "," + std::to_string(end), {}, {}, 900), 0)
            << TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"));

        const Surface before = GameRun_ReadFrame(GameRun_FramePath(dir, c.firstFrame));
        ASSERT_EQ(before.width, 640);
        EXPECT_EQ(TextPixels(before, 0, 100), 0);
        for (int line = 0; line < 19; ++line) {
            SCOPED_TRACE(line);
            EXPECT_GT(TextPixels(before, 100 + line * kPitch + 2, 100 + line * kPitch + 16), 0);
        }
        const std::string last = GameRun_FramePath(dir, end);
        GameRun_KeepFrame(last);
        const Surface after = GameRun_ReadFrame(last);
        ASSERT_EQ(after.width, 640);
        for (int line = 0; line < 10; ++line) {
            SCOPED_TRACE(c.lines - 1 - line);
            EXPECT_GT(TextPixels(after, 200 - line * kPitch + 2, 200 - line * kPitch + 16), 0);
        }
        EXPECT_EQ(TextPixels(after, 200 + kPitch + 4, 480), 0);
    }
}

// A message, then a message with four ordinary choices (the cursor moved
// down twice and back up): the windows show their texts.
TEST(TextPictureLayoutGameRun, AMessageAndOrdinaryChoicesShowTheirTexts) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.textPalette = true;
    plan.windowImages = true;
    plan.parallelScript = {
        Writer_MakeCommand({101}, {"Welcome back.\nThe \\c[2]gate\\c[0] is open:\n<C>\\f[30]choose a road"}),
        Writer_MakeCommand({101}, {"Which road?"}),
        Writer_MakeCommand({102, 4}, {"North", "\\i[1]East", "South road", "West"}),
        Writer_MakeCommand({180, 100000}),
    };
    WriteGame(game, plan);
    KeepGame(game, "windows");
    std::string input;
    for (int f : {40, 90, 100, 110}) {
        const char* key = f == 110 ? "Up" : f == 40 ? "Z" : "Down";
        input += "@" + std::to_string(f) + " key " + key + " down\n@" + std::to_string(f + 1) + " key " + key + " up\n";
    }
    const std::string script = dir.Write("input.txt", input);
    ASSERT_EQ(GameRun_Play(dir, game, 130, "30,125", "VORN_INPUT='" + script + "'"), 0)
        << TempDir::Read(dir.Path() + "/out.txt");
    for (int frame : {30, 125}) {
        SCOPED_TRACE(frame);
        const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, frame));
        ASSERT_EQ(s.width, 640);
        int text = 0;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) text += s.At(x, y) != kGrass;
        EXPECT_GT(text, 100);
    }
}

// A text of two million lines shown over pictures 1..8 again and again, and
// four such texts as the choices of a choice window (measured in the scene's
// update, outside any command): the text is measured and laid out once, a
// frame walks only what the reveal adds and draws only the lines on the
// screen, so the 30 frames end (each took over a minute when every line was
// laid out every frame) and the game's frames go on.
TEST(TextPictureLayoutGameRun, TextsAsLongAsAStringHoldsEndTheirFrames) {
    const struct {
        const char* what;
        const char* keep;
        std::vector<EventCommand> then;
    } cases[] = {
        {"a text picture over 1..8 in a loop", "huge-pictures",
         {Writer_MakeCommand({170}, {}, 0), ShowText(1, 8, 0, 0, "\\s[1]"), Writer_MakeCommand({499}, {}, 1),
          Writer_MakeCommand({498}, {}, 0)}},
        {"a choice window of four such choices", "huge-choices",
         {Writer_MakeCommand({102, 4}, {"\\s[1]", "\\s[1]", "\\s[1]", "\\s[1]"}), Writer_MakeCommand({180, 100000})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        plan.parallelScript = HugeText();
        plan.parallelScript.insert(plan.parallelScript.end(), c.then.begin(), c.then.end());
        WriteGame(game, plan);
        KeepGame(game, c.keep);
        ASSERT_EQ(GameRun_Play(dir, game, 30, "30", {}, {}, 900), 0) << TempDir::Read(dir.Path() + "/out.txt");
        const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 30));
        ASSERT_EQ(s.width, 640);
    }
}

}  // namespace
