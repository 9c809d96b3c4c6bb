// Text codes as the running player expands them, checked on what it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "gamedata/GameData.h"
#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace fs = std::filesystem;

namespace {

// A message whose "\v[" has no "]" is reported with the position of the
// command in its script: the map event and the line.
TEST(TextGameRun, ACodeReportCarriesTheScriptPosition) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, 0xFF3C9A3Cu));
    MapEventData ev = GameRun_Event("speaker", 1);
    ev.pages[0].commands = {
        Writer_MakeCommand({180, 1}),
        Writer_MakeCommand({180, 1}),
        Writer_MakeCommand({101}, {"A\\v[1"}),  // line 2
        Writer_MakeCommand({0}),
    };
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {ev}));

    ASSERT_EQ(GameRun_Play(dir, game, 20, "20"), 0) << TempDir::Read(dir.Path() + "/out.txt");
    const std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    ASSERT_NE(log.find("\\v["), std::string::npos) << log;
    const bool japanese = log.find("マップEv 0 行 2 】") != std::string::npos;
    const bool english = log.find("MapEv 0 Line 2 ]") != std::string::npos;
    EXPECT_TRUE(japanese || english) << log;
}

// The font slot "\\font[n]" chooses in a string picture: the digit byte
// n + 14 wraps at 256 and is read as byte - 14 held to 0..3, so a value past
// the range can land on any slot. The game gives the three slots used three
// faces; each picture's text must be drawn as the same text in its slot.
TEST(TextGameRun, AFontValuePastTheRangeDrawsInTheSlotItsByteReadsAs) {
    const char* kFaces[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                            "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                            "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
    for (const char* face : kFaces)
        if (!fs::exists(face)) GTEST_SKIP() << "install fonts-dejavu-core";
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.gameDat.texts[TXT_FONT_FIRST + 0] = "DejaVu Sans";
    plan.gameDat.texts[TXT_FONT_FIRST + 1] = "DejaVu Sans Mono";
    plan.gameDat.texts[TXT_FONT_FIRST + 2] = "DejaVu Sans Mono";
    plan.gameDat.texts[TXT_FONT_FIRST + 3] = "DejaVu Serif";
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, 0xFF3C9A3Cu));
    const struct {
        int n, slot;
    } cases[] = {
        {0, 0}, {2, 2}, {3, 3},              // the slots themselves, drawn first
        {250, 0}, {258, 2}, {-20, 3},        // 264 -> 8, 272 -> 16, -6 -> 250
        {242, 0}, {252, 0}, {-14, 0}, {-4, 0},  // a NUL or a line feed: digit 0
        {241, 3},                            // 255
    };
    constexpr int kRow = 36;
    MapEventData ev = GameRun_Event("fonts", 1);
    for (size_t k = 0; k < std::size(cases); ++k) {
        const int32_t y = 4 + static_cast<int32_t>(k) * kRow;
        ev.pages[0].commands.push_back(
            Writer_MakeCommand({150, 0x20, static_cast<int32_t>(k) + 1, 0, 1, 1, 1, 255, 8, y, 100, 0, 0, 0x646464, 0},
                               {"\\font[" + std::to_string(cases[k].n) + "]Wag Fijl"}));
    }
    ev.pages[0].commands.push_back(Writer_MakeCommand({180, 100000}));
    ev.pages[0].commands.push_back(Writer_MakeCommand({0}));
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {ev}));
    // Every value outside 0..3 is reported, and each report waits for a key.
    std::string input;
    for (int f = 5; f < 100; f += 4)
        input += "@" + std::to_string(f) + " key Z down\n@" + std::to_string(f + 1) + " key Z up\n";
    const std::string script = dir.Write("input.txt", input);
    ASSERT_EQ(GameRun_Play(dir, game, 130, "125", "VORN_INPUT='" + script + "'"), 0)
        << TempDir::Read(dir.Path() + "/out.txt");
    const std::string frame = GameRun_FramePath(dir, 125);
    const Surface s = GameRun_ReadFrame(frame);
    GameRun_KeepFrame(frame);
    ASSERT_EQ(s.width, 640) << TempDir::Read(dir.Path() + "/out.txt");

    const auto row = [&](size_t k) {
        std::vector<uint32_t> px;
        for (int y = 4 + static_cast<int>(k) * kRow; y < 4 + static_cast<int>(k + 1) * kRow; ++y)
            for (int x = 0; x < 320; ++x) px.push_back(s.At(x, y));
        return px;
    };
    // The three faces draw three different pictures, each with text in it.
    ASSERT_NE(row(0), row(1));
    ASSERT_NE(row(0), row(2));
    ASSERT_NE(row(1), row(2));
    for (size_t k = 0; k < 3; ++k) {
        const std::vector<uint32_t> px = row(k);
        ASSERT_NE(std::count(px.begin(), px.end(), 0xFF3C9A3Cu), static_cast<std::ptrdiff_t>(px.size()))
            << "no text in slot row " << k;
    }
    const std::vector<uint32_t> slots[4] = {row(0), {}, row(1), row(2)};
    for (size_t k = 3; k < std::size(cases); ++k) {
        SCOPED_TRACE("\\font[" + std::to_string(cases[k].n) + "]");
        EXPECT_TRUE(row(k) == slots[cases[k].slot]) << "not drawn in slot " << cases[k].slot;
    }
}

}  // namespace
