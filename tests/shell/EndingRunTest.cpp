// The ending of a game through the real player, on a machine that gives the
// player threads and on one that gives none (VORN_NO_THREADS=1, as a memory
// ceiling with no room left for a stack does): the settings are written and
// the ending goes on in its order, with exit code 0, either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "gamedata/GameData.h"
#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace fs = std::filesystem;

namespace {

// Frame skip 1 in the player's file: start-up writes 0 twice (before the
// kit and after it), and only the ending writes the live mode, 1, back.
const std::string kIniBefore = "Start=0\r\nFrameSkip=1\r\n; the player's own note\r\n";

// A game that ends itself after a few frames (command 175), or plays on
// until the run's frames are over.
bool WriteGame(const std::string& game, bool endsItself) {
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.gameDat.options[OPT_LANGUAGE] = 1;
    plan.gameDat.options[OPT_ENGLISH_MESSAGES] = 1;
    plan.parallelScript = {Writer_MakeCommand({180, 5})};
    plan.parallelScript.push_back(endsItself ? Writer_MakeCommand({175}) : Writer_MakeCommand({180, 100000}));
    return Writer_WriteGameFolder(game, plan) && GameRun_WriteOneColourTiles(game, 0xFF3C9A3Cu) &&
           GameRun_WriteMap(game, plan, {});
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

}  // namespace

TEST(EndingRun, TheSettingsAreWrittenAndTheGameEndsWhetherOrNotAThreadCanBeMade) {
    const struct Case {
        const char* what;
        bool endsItself;
        const char* env;
    } cases[] = {
        {"the run's frames over, threads given", false, ""},
        {"the run's frames over, no thread", false, "VORN_NO_THREADS=1"},
        {"the game ends itself, threads given", true, ""},
        {"the game ends itself, no thread", true, "VORN_NO_THREADS=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        ASSERT_TRUE(WriteGame(game, c.endsItself));
        dir.Write("Game.ini", kIniBefore);
        const int status = GameRun_Play(dir, game, 40, "", std::string("VORN_TRANSCRIPT=tr.txt ") + c.env);
        const std::string out = TempDir::Read(dir.Path() + "/out.txt");
        ASSERT_TRUE(WIFEXITED(status)) << out;
        EXPECT_EQ(WEXITSTATUS(status), 0) << out;
        EXPECT_EQ(out.find("terminate"), std::string::npos) << out;
        const std::string ini = TempDir::Read(dir.Path() + "/Game.ini");
        EXPECT_EQ(ini.rfind("Start=0\r\n", 0), 0u) << ini;
        EXPECT_NE(ini.find("\r\nFrameSkip=1\r\n"), std::string::npos) << "the ending wrote the live mode\n" << ini;
        EXPECT_NE(ini.find("\r\n; the player's own note\r\n"), std::string::npos) << ini;
        // The kit's end is the last thing the run recorded.
        const std::vector<std::string> lines = Lines(TempDir::Read(dir.Path() + "/tr.txt"));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "end");
    }
}

// A write that fails at the end (Game.ini is a folder: even the superuser
// cannot write it) with no thread to write on: the box that says so comes
// after the last frame and before the kit's end, and the game ends with
// exit code 0.
TEST(EndingRun, AFailedWriteWithoutAThreadShowsItsBoxThenEnds) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    ASSERT_TRUE(WriteGame(game, true));
    fs::create_directories(dir.Path() + "/Game.ini");
    const int status = GameRun_Play(dir, game, 40, "", "VORN_TRANSCRIPT=tr.txt VORN_NO_THREADS=1");
    const std::string out = TempDir::Read(dir.Path() + "/out.txt");
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    const std::string transcript = TempDir::Read(dir.Path() + "/tr.txt");
    const std::vector<std::string> lines = Lines(transcript);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "end") << transcript;
    // The last thing before the end: after the last frame, the box (its
    // text may run over lines).
    const size_t box = transcript.rfind("\nmessagebox [");
    ASSERT_NE(box, std::string::npos) << transcript;
    EXPECT_GT(box, transcript.rfind("\nframe ")) << transcript;
    const std::string text = transcript.substr(box);
    EXPECT_NE(text.find("Game.ini"), std::string::npos) << transcript;
    EXPECT_EQ(text.find("\nframe "), std::string::npos) << transcript;
    EXPECT_TRUE(fs::is_directory(dir.Path() + "/Game.ini"));
}

namespace {

// A game that makes string variable 1 a text of 1 MiB (one character
// doubled twenty times) and copies it into string variables 2 to `mib`, so
// that it holds `mib` MiB to its end, then ends itself.
bool WriteHoldingGame(const std::string& game, int mib) {
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.gameDat.options[OPT_LANGUAGE] = 1;
    plan.gameDat.options[OPT_ENGLISH_MESSAGES] = 1;
    constexpr int32_t kStr1 = 3000001;
    std::vector<EventCommand>& script = plan.parallelScript;
    script.push_back(Writer_MakeCommand({122, kStr1, 0, 0}, {"m"}));
    for (int i = 0; i < 20; ++i) script.push_back(Writer_MakeCommand({122, kStr1, 1 | (1 << 8), kStr1}, {""}));
    for (int i = 2; i <= mib; ++i) {
        script.push_back(Writer_MakeCommand({122, kStr1 + i - 1, 1, kStr1}, {""}));
        // A few a frame: a frame's commands count the bytes they copy.
        if (i % 32 == 0) script.push_back(Writer_MakeCommand({180, 1}));
    }
    script.push_back(Writer_MakeCommand({175}));
    return Writer_WriteGameFolder(game, plan) && GameRun_WriteOneColourTiles(game, 0xFF3C9A3Cu) &&
           GameRun_WriteMap(game, plan, {});
}

struct HoldingRun {
    int code = -1;  // the exit code; -1 when the run did not exit (a signal)
    std::string ini, out;
};

HoldingRun PlayHolding(int mib) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    HoldingRun run;
    if (!WriteHoldingGame(game, mib)) return run;
    dir.Write("Game.ini", kIniBefore);
    const int status = GameRun_Play(dir, game, 3000, "", "VORN_MEMORY_MB=288");
    run.out = TempDir::Read(dir.Path() + "/out.txt");
    run.ini = TempDir::Read(dir.Path() + "/Game.ini");
    if (WIFEXITED(status)) run.code = WEXITSTATUS(status);
    return run;
}

}  // namespace

// The settings are written: the ending rewrote the live frame-skip mode.
void ExpectEndedCleanly(const HoldingRun& r) {
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.find("terminate"), std::string::npos) << r.out;
    EXPECT_NE(r.ini.find("\r\nFrameSkip=1\r\n"), std::string::npos) << "the ending wrote the settings\n" << r.ini;
}

// A game that ends holding nearly all the memory the ceiling allows (288 MiB,
// the least on a machine of 8 processors): the least it holds where the
// ceiling ends it (exit code 1, its own report) is found, and the game just
// below it, and 4 and 8 MiB below it, ends with exit code 0 and its settings
// written. In the release build the ceiling is the kernel's data limit, which
// counts a thread's stack too: the texts meet it below their own bound of
// 256 MiB, and just below it no stack of 8 MiB fits beside them. The
// sanitizer build counts the heap alone, which the most texts a game may keep
// leave just short of the ceiling: that game ends cleanly there.
TEST(EndingRun, AGameEndingNearTheMemoryCeilingWritesItsSettingsAndEndsCleanly) {
    int high = 255;
    const HoldingRun most = PlayHolding(high);
    if (most.code == 0) {
        ExpectEndedCleanly(most);
        return;
    }
    ASSERT_EQ(most.code, 1) << "the ceiling's own end\n" << most.out;
    // Down in steps of 32 from the most, then halving.
    int low = high;
    for (;;) {
        low = std::max(1, low - 32);
        const HoldingRun r = PlayHolding(low);
        ASSERT_TRUE(r.code == 0 || r.code == 1) << low << " MiB\n" << r.out;
        if (r.code == 0) break;
        ASSERT_GT(low, 1) << "a game of 1 MiB meets a ceiling of 288\n" << r.out;
        high = low;
    }
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        const HoldingRun r = PlayHolding(mid);
        ASSERT_TRUE(r.code == 0 || r.code == 1) << mid << " MiB\n" << r.out;
        (r.code == 0 ? low : high) = mid;
    }
    // Just below it, and a thread's stack below it.
    for (const int mib : {high - 1, high - 4, high - 8}) {
        SCOPED_TRACE(std::to_string(mib) + " MiB held, the ceiling met at " + std::to_string(high));
        if (mib >= 1) ExpectEndedCleanly(PlayHolding(mib));
    }
}
