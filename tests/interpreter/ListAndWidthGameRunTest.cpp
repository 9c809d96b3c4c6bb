// A folder list (122, operation 7) and the width query in the running
// player: the names come sorted, each once, and the width counts what the
// query's passes leave, as the game saw them before these were charged.
#include <gtest/gtest.h>

#include <string>

#include "support/GameRun.h"
#include "support/ScriptCommands.h"
#include "writer/EventWriter.h"

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;

// The game folder "game" in `dir`, on grass, its map holding `ev`; played
// five frames.
void PlayGame(const TempDir& dir, const MapEventData& ev) {
    const std::string root = dir.Path() + "/game/";
    const std::string data = root + "Data/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    ASSERT_TRUE(Writer_WriteGameFolder(data, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(data, kGrass));
    ASSERT_TRUE(GameRun_WriteMap(data, plan, {ev}));
    ASSERT_EQ(GameRun_Play(dir, root, 5, "5"), 0) << TempDir::Read(dir.Path() + "/out.txt");
}

TEST(ListAndWidthGameRun, TheGameSeesTheSortedNamesAndTheWidth) {
    TempDir dir;
    for (const char* name : {"c.txt", "A.png", "b.png"}) dir.Write(std::string("game/Pics/") + name, "x");
    MapEventData ev = GameRun_Event("lister", 1);
    ev.pages[0].commands = {
        Cmd({122, 3000001, 7 << 8, 0}, 0, {"Pics"}),
        Cmd({122, 3000002, 5 << 8, 0}, 0, {"<<GET_STRING_WIDTH_COUNT>>ab\xE3\x81\x82\xEF\xBD\xB1"}),
        Cmd({122, 3000004, 0, 0}, 0, {"\\s[1]|\\s[2]"}),
        Cmd({122, 3000004, 6 << 8, 0}, 0, {"result.txt"}),
        Cmd({180, 100000}),
        Cmd({0}),
    };
    ASSERT_NO_FATAL_FAILURE(PlayGame(dir, ev));
    // Two letters, a wide letter and a half-width one: 2 + 2 + 1.
    EXPECT_EQ(TempDir::Read(dir.Path() + "/result.txt"), "A.png\r\nb.png\r\nc.txt|5") << TempDir::Read(dir.Path() + "/out.txt");
}

// An alignment mark is a code wherever it stands: after no plain bytes, a
// few, or more than eight (past where the scan for codes passes the bytes
// eight at a time), and before a few plain bytes or eight. The width query
// counts what is left once the codes are taken out: the plain bytes only.
TEST(ListAndWidthGameRun, AnAlignmentMarkAnywhereInATextIsACode) {
    TempDir dir;
    struct Case {
        int before, after;
        const char* mark;
    };
    const Case cases[] = {{0, 8, "<C>"}, {3, 3, "<R>"}, {8, 8, "<L>"}, {9, 8, "<C>"}, {13, 8, "<R>"},
                          {16, 8, "<L>"}, {21, 8, "<C>"}, {24, 1, "<R>"}, {40, 16, "<L>"}};
    MapEventData ev = GameRun_Event("widths", 1);
    std::string joined, expected;
    int n = 10;
    for (const Case& c : cases) {
        const std::string text = std::string(static_cast<size_t>(c.before), 'a') + c.mark + std::string(static_cast<size_t>(c.after), 'b');
        ev.pages[0].commands.push_back(Cmd({122, 3000000 + n, 5 << 8, 0}, 0, {"<<GET_STRING_WIDTH_COUNT>>" + text}));
        joined += "\\s[" + std::to_string(n) + "]|";
        expected += std::to_string(c.before + c.after) + "|";
        ++n;
    }
    ev.pages[0].commands.push_back(Cmd({122, 3000004, 0, 0}, 0, {joined}));
    ev.pages[0].commands.push_back(Cmd({122, 3000004, 6 << 8, 0}, 0, {"widths.txt"}));
    ev.pages[0].commands.push_back(Cmd({180, 100000}));
    ev.pages[0].commands.push_back(Cmd({0}));
    ASSERT_NO_FATAL_FAILURE(PlayGame(dir, ev));
    EXPECT_EQ(TempDir::Read(dir.Path() + "/widths.txt"), expected) << TempDir::Read(dir.Path() + "/out.txt");
}

}  // namespace
