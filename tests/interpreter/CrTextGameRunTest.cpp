// Texts dense with CRs in the running player (a database's multi-line texts
// read into strings): a string command copying one drops every CR and
// expands its codes, and the width query over one counts what is left, each
// in the frame the step begins.
#include <gtest/gtest.h>

#include <string>

#include "gamedata/Database.h"
#include "support/GameRun.h"
#include "support/ScriptCommands.h"
#include "writer/DatabaseWriter.h"
#include "writer/EventWriter.h"

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int k = 0; k < times; ++k) out += text;
    return out;
}

TEST(CrTextGameRun, AStringCommandAndTheWidthQueryOverCrDenseTextsEndInTheirFrame) {
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    const std::string data = root + "Data/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    ASSERT_TRUE(Writer_WriteGameFolder(data, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(data, kGrass));
    // Data 0 of a type of two texts: 300,000 letters each before a CR and a
    // code between CRs; the width query and 200,000 wide letters each before
    // a CR LF, with CRs alone between.
    DataBase variable = Writer_EmptyDatabase(DB_KIND_VARIABLE);
    Writer_AddType(variable, "Texts", "SS", 1);
    variable.tables[0].rows[0].strings = {Repeat("ab\r", 300000) + "\r\\self[0]\r\n",
                                          "<<GET_STRING_WIDTH_COUNT>>" + Repeat("\xE3\x81\x82\r\n\r", 200000)};
    ASSERT_TRUE(Writer_WriteDatabase(data + "BasicData", "CDataBase", variable));
    MapEventData ev = GameRun_Event("texts", 1);
    ev.pages[0].commands = {
        Cmd({180, 1}),
        Cmd({121, 1100000, 7, 0, Opt(0, 0)}),
        Cmd({121, 1100001, 9000028, 0, Opt(0, 0)}),
        Cmd({250, 0, 0, 0, 1 << 12, 3000001}),
        Cmd({250, 0, 0, 1, 1 << 12, 3000002}),
        // The copy (its source expanded) and the width query.
        Cmd({122, 3000003, 1, 3000001}),
        Cmd({122, 3000004, 1 | (5 << 8), 3000002}),
        Cmd({121, 1100002, 9000028, 1100001, Opt(0, 1)}),
        Cmd({122, 3000003, 6 << 8, 0}, 0, {"copy.txt"}),
        Cmd({122, 3000005, 0, 0}, 0, {"\\s[4]|\\self[2]"}),
        Cmd({122, 3000005, 6 << 8, 0}, 0, {"result.txt"}),
        Cmd({180, 100000}),
        Cmd({0}),
    };
    ASSERT_TRUE(GameRun_WriteMap(data, plan, {ev}));
    ASSERT_EQ(GameRun_Play(dir, root, 6, "6"), 0) << TempDir::Read(dir.Path() + "/out.txt");
    // Every CR dropped, the code said: 300,000 "ab", "7" and the line feed
    // (written to the file as a CR LF).
    const std::string copy = TempDir::Read(dir.Path() + "/copy.txt");
    EXPECT_EQ(copy.size(), 600003u);
    EXPECT_TRUE(copy == Repeat("ab", 300000) + "7\r\n") << copy.substr(copy.size() - std::min<size_t>(copy.size(), 20));
    // 200,000 wide letters of 2, the CRs dropped and the line feeds taken
    // out; no frame passed between the step's first command and its last.
    EXPECT_EQ(TempDir::Read(dir.Path() + "/result.txt"), "400000|0")
        << TempDir::Read(dir.Path() + "/out.txt") << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
}

}  // namespace
