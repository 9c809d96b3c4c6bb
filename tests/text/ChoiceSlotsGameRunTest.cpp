// The choice slots (system strings 40..49) as a running game reads them: a
// map event running beside a choice command notes slots 40..44 every frame,
// before the command, while its window opens, shows and closes, and after a
// second command replaces the choices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace {

constexpr int32_t kVar0 = 2000000, kStr1 = 3000001, kLog = 3000005, kSlot0 = 9900040;

EventCommand SetInt(int32_t target, int32_t value) { return Writer_MakeCommand({121, target, value, 0, 0x4}); }
// Command 122: the target string set (op 0) or appended to (op 1) from a
// literal (source 0) or another string (source 1).
EventCommand SetText(int32_t target, const std::string& text) { return Writer_MakeCommand({122, target, 0, 0}, {text}); }
EventCommand AppendText(int32_t target, const std::string& text) {
    return Writer_MakeCommand({122, target, 1 << 8, 0}, {text});
}
EventCommand AppendString(int32_t target, int32_t code) { return Writer_MakeCommand({122, target, 1 | 1 << 8, code}); }

// The log's entries ("[...]" each), runs of one entry counted once.
std::vector<std::pair<std::string, int>> Entries(const std::string& log) {
    std::vector<std::pair<std::string, int>> entries;
    size_t at = 0;
    while (at < log.size()) {
        const size_t end = log.find(']', log.find('[', at));
        if (end == std::string::npos) break;
        const std::string entry = log.substr(at, end + 1 - at);
        if (!entries.empty() && entries.back().first == entry) {
            ++entries.back().second;
        } else {
            entries.emplace_back(entry, 1);
        }
        at = end + 1;
    }
    return entries;
}

// Choices of a number code (read straight), of a string brought in, of no
// code and of both codes together: each slot reads its choice as expanded,
// from the command on, whatever the variables become; the next command's
// one choice empties the others.
TEST(ChoiceSlotsGameRun, SlotsReadTheExpandedChoicesFromTheCommandUntilTheNext) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.textPalette = true;
    plan.normalVariables = 1;
    plan.parallelScript = {
        SetInt(kVar0, 7),
        SetText(kStr1, "ab"),
        Writer_MakeCommand({180, 5}),
        Writer_MakeCommand({102, 4}, {"\\v[0]x", "\\s[1]", "plain", "<\\s[1]\\v[0]>"}),
        SetInt(kVar0, 9),
        SetText(kStr1, "zz"),
        Writer_MakeCommand({180, 10}),
        Writer_MakeCommand({102, 1}, {"again \\v[0]"}),
        Writer_MakeCommand({180, 10}),
        Writer_MakeCommand({122, kLog, 6 << 8, 0}, {"log.txt"}),
        Writer_MakeCommand({180, 100000}),
    };
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, 0xFF3C9A3Cu));
    MapEventData noter = GameRun_Event("noter", 2);  // runs beside the common event, each frame
    noter.pages[0].commands = {AppendText(kLog, "[")};
    for (int slot = 0; slot < 5; ++slot) {
        noter.pages[0].commands.push_back(AppendString(kLog, kSlot0 + slot));
        noter.pages[0].commands.push_back(AppendText(kLog, slot < 4 ? "|" : "]"));
    }
    noter.pages[0].commands.push_back(Writer_MakeCommand({180, 1}));
    noter.pages[0].commands.push_back(Writer_MakeCommand({0}));
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {noter}));
    const std::string input = dir.Write("input.txt", "@40 key Z down\n@41 key Z up\n@70 key Z down\n@71 key Z up\n");
    ASSERT_EQ(GameRun_Play(dir, game, 100, "100", "VORN_INPUT='" + input + "'"), 0)
        << TempDir::Read(dir.Path() + "/out.txt");

    const std::string log = TempDir::Read(dir.Path() + "/log.txt");
    const auto entries = Entries(log);
    ASSERT_EQ(entries.size(), 3u) << log;
    EXPECT_EQ(entries[0].first, "[||||]");
    EXPECT_EQ(entries[1].first, "[7x|ab|plain|<ab7>|]");
    EXPECT_EQ(entries[2].first, "[again 9||||]");
    // The first choices are read from their command (about frame 6) past
    // their decision at frame 40 to the next command ten frames on, while
    // the window opens, shows them and closes: the noter writes an entry
    // every other frame (its wait, then its start again).
    EXPECT_GE(entries[1].second, (40 - 6) / 2) << log;
}

}  // namespace
