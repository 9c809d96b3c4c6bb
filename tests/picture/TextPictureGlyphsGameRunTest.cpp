// String pictures of texts that run through more kanji than a font handle
// once kept (4,096 glyphs): shown and moved, every line still draws; shown
// again and again in a loop, each frame ends (the loop is held by the meter,
// no report box) where remaking every glyph at each measure took minutes a
// frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>
#include <filesystem>
#include <string>

#include "platform/font/FontFaces.h"
#include "platform/font/FontText.h"
#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr int32_t kStr1 = 3000001;
constexpr int32_t K = -1000000;           // keeps the value
constexpr int32_t kKeepTone = 0x1000000;  // keeps the tone
constexpr int32_t kRange = 0x1000000;     // the last number in argument 15
constexpr int32_t kMove = 1 | (15 << 8);  // a move that keeps the blend
constexpr const char* kIpaPGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";

EventCommand ShowText(int32_t first, int32_t last, int32_t x, int32_t y, const std::string& text) {
    return Writer_MakeCommand({150, kRange | (2 << 4), first, 0, 1, 1, 1, 255, x, y, 100, 0, 0, 0x646464, 0, last},
                              {text});
}

EventCommand MoveTo(int32_t number, int32_t x, int32_t y, int32_t frames) {
    return Writer_MakeCommand({150, kMove, number, frames, 1, 1, K, K, x, y, K, K, 0, kKeepTone, 0}, {""});
}

std::string Utf8(uint32_t cp) {
    std::string s;
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
    return s;
}

// `count` different kanji of the game's face (IPAPGothic stands in for
// Meiryo), 40 to a line.
std::string Kanji(int count) {
    FT_Face face = FontFaces_Get(kIpaPGothic, 0, nullptr);
    std::string text;
    int n = 0;
    for (uint32_t cp = 0x4E00; face && cp <= 0x9FFF && n < count; ++cp) {
        if (FT_Get_Char_Index(face, cp) == 0) continue;
        text += Utf8(cp);
        if (++n % 40 == 0 && n < count) text += "\n";
    }
    return n == count ? text : std::string();
}

int TextPixels(const Surface& s, int top, int bottom) {
    int n = 0;
    for (int y = std::max(0, top); y < std::min(s.height, bottom); ++y)
        for (int x = 0; x < s.width; ++x) n += s.At(x, y) != kGrass;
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

}  // namespace

// 6,000 kanji in 150 lines of 40 at size 16, moved up the screen until the
// last line stands near the bottom: the first lines show before the move
// and the last after it.
TEST(TextPictureGlyphsGameRun, ATextOfSixThousandKanjiShowsItsFirstAndLastLines) {
    if (!std::filesystem::exists(kIpaPGothic)) GTEST_SKIP() << "install fonts-ipafont-gothic";
    const std::string kanji = Kanji(6000);
    ASSERT_FALSE(kanji.empty());
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.parallelScript = {
        ShowText(1, 1, 0, 40, "\\f[16]\\space[0]" + kanji),
        Writer_MakeCommand({180, 10}),
        MoveTo(1, 0, 440 - 150 * 16, 40),
        Writer_MakeCommand({180, 100000}),
    };
    WriteGame(game, plan);
    KeepGame(game, "kanji-credits");
    ASSERT_EQ(GameRun_Play(dir, game, 60, "5,20,30,55"), 0) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"));
    const Surface before = GameRun_ReadFrame(GameRun_FramePath(dir, 5));
    ASSERT_EQ(before.width, 640);
    EXPECT_EQ(TextPixels(before, 0, 40), 0);
    for (int line = 0; line < 20; ++line) {
        SCOPED_TRACE(line);
        EXPECT_GT(TextPixels(before, 40 + line * 16, 40 + line * 16 + 16), 200);
    }
    const Surface after = GameRun_ReadFrame(GameRun_FramePath(dir, 55));
    ASSERT_EQ(after.width, 640);
    for (int line = 0; line < 20; ++line) {
        SCOPED_TRACE(149 - line);
        EXPECT_GT(TextPixels(after, 440 - (line + 1) * 16, 440 - line * 16), 200);
    }
    EXPECT_EQ(TextPixels(after, 444, 480), 0);
}

// The same text shown over pictures 1..8 in an endless loop: the measures of
// each frame are held by the meter, so 12 frames end within the time given
// (at a minute a frame before), with no report (the step guard's box would
// be logged, and would hold a headless run).
TEST(TextPictureGlyphsGameRun, ALoopOfSuchPicturesEndsItsFrames) {
    if (!std::filesystem::exists(kIpaPGothic)) GTEST_SKIP() << "install fonts-ipafont-gothic";
    const std::string kanji = Kanji(6000);
    ASSERT_FALSE(kanji.empty());
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.parallelScript = {
        Writer_MakeCommand({122, kStr1, 0, 0}, {kanji}),
        Writer_MakeCommand({170}, {}, 0),
        ShowText(1, 8, 0, 0, "\\f[16]\\s[1]"),
        Writer_MakeCommand({499}, {}, 1),
        Writer_MakeCommand({498}, {}, 0),
    };
    WriteGame(game, plan);
    KeepGame(game, "kanji-loop");
    ASSERT_EQ(GameRun_Play(dir, game, 12, "12", {}, {}, 90), 0) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"));
    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 12));
    ASSERT_EQ(s.width, 640);
    EXPECT_GT(TextPixels(s, 0, 16), 1000);
}

// A picture of 3,000 different kanji at 128 pixels turned by 4.5 degrees,
// more than a font handle once kept at that size: shown once, then drawn
// frame after frame with its glyphs kept (made once, platform/font tests),
// every later frame is the first frame's, ink and all.
TEST(TextPictureGlyphsGameRun, ATurnedPictureOfLargeKanjiDrawsTheSameEveryFrame) {
    if (!std::filesystem::exists(kIpaPGothic)) GTEST_SKIP() << "install fonts-ipafont-gothic";
    const std::string kanji = Kanji(3000);
    ASSERT_FALSE(kanji.empty());
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.parallelScript = {
        Writer_MakeCommand({150, kRange | (2 << 4), 1, 0, 1, 1, 1, 255, 40, -20, 100, 45, 0, 0x646464, 0, 1},
                           {"\\f[128]" + kanji}),
        Writer_MakeCommand({180, 100000}),
    };
    WriteGame(game, plan);
    KeepGame(game, "kanji-turned");
    ASSERT_EQ(GameRun_Play(dir, game, 30, "3,10,30", {}, {}, 120), 0) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"));
    const Surface first = GameRun_ReadFrame(GameRun_FramePath(dir, 3));
    ASSERT_EQ(first.width, 640);
    EXPECT_GT(TextPixels(first, 0, 480), 20000);  // the screen is full of large kanji
    for (int frame : {10, 30}) {
        SCOPED_TRACE(frame);
        const Surface later = GameRun_ReadFrame(GameRun_FramePath(dir, frame));
        ASSERT_EQ(later.width, 640);
        EXPECT_TRUE(later.pixels == first.pixels);
    }
}

namespace {

// `count` characters no face has (planes 4 to 13 are unassigned), 31 to a
// line, none twice.
std::string Unassigned(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        const uint32_t cp = 0x40000 + static_cast<uint32_t>(i);
        FontText_Append(cp, text);
        if (i % 31 == 30 && i + 1 < count) text += "\n";
    }
    return text;
}

}  // namespace

// A text picture of characters no face has draws the face's missing box for
// each, every box alike and one advance apart; a loop of such pictures at
// the walk's bound (8,192 lines of different characters) ends its frames
// with no report.
TEST(TextPictureGlyphsGameRun, CharactersNoFaceHasDrawOneBoxEachAndALoopOfThemEndsItsFrames) {
    if (!std::filesystem::exists(kIpaPGothic)) GTEST_SKIP() << "install fonts-ipafont-gothic";
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.parallelScript = {
        ShowText(9, 9, 0, 0, "\\f[16]\\space[0]" + Unassigned(10)),
        Writer_MakeCommand({122, kStr1, 0, 0}, {Unassigned(8192 * 31)}),
        Writer_MakeCommand({170}, {}, 0),
        ShowText(1, 8, 0, 100, "\\f[16]\\s[1]"),
        Writer_MakeCommand({499}, {}, 1),
        Writer_MakeCommand({498}, {}, 0),
    };
    WriteGame(game, plan);
    KeepGame(game, "unassigned-loop");
    ASSERT_EQ(GameRun_Play(dir, game, 8, "8", {}, {}, 600), 0) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"));
    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 8));
    ASSERT_EQ(s.width, 640);
    EXPECT_GT(TextPixels(s, 100, 116), 1000);  // the loop's pictures show
    // The ten boxes of the first line: columns with ink come in ten equal runs.
    std::vector<int> ink;
    for (int x = 0; x < 640; ++x) {
        int n = 0;
        for (int y = 0; y < 16; ++y) n += s.At(x, y) != kGrass;
        ink.push_back(n);
    }
    int first = 0;
    while (first < 640 && ink[first] == 0) ++first;
    int last = 639;
    while (last > 0 && ink[last] == 0) --last;
    ASSERT_LT(first, last);
    const int span = last - first + 1;
    // Ten boxes one advance apart: the ink repeats with a period of a tenth.
    int period = 0;
    for (int p = 1; p < 64 && !period; ++p) {
        bool repeats = true;
        for (int x = first; x + p <= last && repeats; ++x) repeats = ink[x] == ink[x + p];
        if (repeats) period = p;
    }
    ASSERT_GT(period, 0);
    EXPECT_GE(span, 9 * period);
    EXPECT_LE(span, 10 * period);
    for (int y = 0; y < 16; ++y)
        for (int x = first; x + period <= last; ++x) ASSERT_EQ(s.At(x, y), s.At(x + period, y)) << x << "," << y;
}
