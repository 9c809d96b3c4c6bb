/*
 * Tests a group of platform helpers: naming the language from the locale, memory and disk figures,
 * the write folder, the fixed clock and seed, CRLF text, the kit's log, a directory cache that
 * ignores case, and starting and relaunching processes. Tests that change the environment use
 * PlatEnv, which restores it and reloads config when it goes out of scope. Scratch folders come
 * from PlatTempDir and are removed at the end of each test. The death tests relaunch this test
 * program with a gtest filter, and the child's exit code carries the result back.
 */
#include "platform/PlatOs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "PlatTestSupport.h"
#include "platform/DirCache.h"
#include "platform/KitLog.h"
#include "platform/KitTime.h"
#include "platform/PlatProcess.h"
#include "platform/TextFile.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
    // Read as raw bytes, so the CR LF pairs written by Txt_WriteCrLf and KitLog reach the
    // comparisons unchanged.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(PlatOs, LocaleLanguageFollowsTheUsualOrder) {
    struct Case {
        const char *all, *messages, *lang, *name;
    };
    // The fields are LC_ALL, LC_MESSAGES and LANG. The first one that is set and not empty wins,
    // so an empty LC_ALL falls through just as an unset one does. Only the part before "_" counts:
    // "ja" alone gives Japanese, while "jam", "C" or nothing at all give English.
    const Case cases[] = {
        {nullptr, nullptr, "ja_JP.UTF-8", "Japanese"}, {"", "", "ja", "Japanese"},
        {"en_US.UTF-8", nullptr, "ja_JP.UTF-8", "English"}, {nullptr, "ja_JP", "en_GB", "Japanese"},
        {nullptr, nullptr, nullptr, "English"},           {nullptr, nullptr, "C", "English"},
        {nullptr, nullptr, "jam", "English"},             {nullptr, nullptr, "ko_KR", "Korean"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Plat_LocaleLanguageNameFrom(c.all, c.messages, c.lang), c.name);
    }
}

TEST(PlatOs, MemoryAndDiskFigures) {
    EXPECT_GT(Plat_AvailableMemoryBytes(), 0u);
    EXPECT_GT(Plat_ProcessMemoryBytes(), 0u);
    EXPECT_GT(Plat_FreeDiskBytes(fs::temp_directory_path().string()), 0);
    // A path that cannot be measured gives -1 rather than 0.
    EXPECT_EQ(Plat_FreeDiskBytes("/nonexistent/vorn"), -1);
    EXPECT_EQ(Plat_DesktopDepth(), 32);
}

TEST(PlatOs, WritePathUsesTheWriteFolderWhenSet) {
    PlatEnv env;
    // With no write folder set, the file goes in the given game folder. After the reload, the
    // trailing slash in "/tmp/w/" is not doubled in the joined path.
    EXPECT_EQ(Plat_WritePath("/game", "Game.ini"), "/game/Game.ini");
    env.Set("VORN_WRITE_DIR", "/tmp/w/");
    Plat_ReloadConfig();
    EXPECT_EQ(Plat_WritePath("/game", "Game.ini"), "/tmp/w/Game.ini");
}

TEST(PlatOs, FixedTimeAndSeed) {
    PlatEnv env;
    env.Set("VORN_FIXED_TIME", "2025-01-02 03:04:05");
    env.Set("VORN_SEED", "77");
    Plat_ReloadConfig();
    // Plat_LocalTime must return the fixed fields as they were given, so the hour stays 3 whatever
    // the machine's time zone.
    std::tm t{};
    ASSERT_TRUE(Plat_LocalTime(t));
    EXPECT_EQ(t.tm_year + 1900, 2025);
    EXPECT_EQ(t.tm_hour, 3);
    EXPECT_EQ(t.tm_sec, 5);
    EXPECT_EQ(Plat_TickSeed(), 77u);
}

TEST(TextFile, WritesCrLfAndKeepsExistingPairs) {
    // A lone LF becomes CR LF, and an existing CR LF stays one pair rather than becoming CR CR LF.
    EXPECT_EQ(Txt_ToCrLf("a\nb\r\nc\n"), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(Txt_ToCrLf("\n"), "\r\n");
    const fs::path dir = PlatTempDir("text");
    const fs::path p = dir / "log.txt";
    ASSERT_TRUE(Txt_WriteCrLf(p.string(), "one\n"));
    // The third argument appends instead of replacing the file.
    ASSERT_TRUE(Txt_WriteCrLf(p.string(), "two\n", true));
    EXPECT_EQ(ReadAll(p), "one\r\ntwo\r\n");
    // A parent folder that does not exist gives false and is not created.
    EXPECT_FALSE(Txt_WriteCrLf((dir / "missing/x.txt").string(), "x"));
    fs::remove_all(dir);
}

TEST(KitLog, WritesOnlyWhenEnabledAndStartsFresh) {
    const fs::path dir = PlatTempDir("kitlog");
    const fs::path p = dir / "Log.txt";
    std::ofstream(p) << "old run\n";
    KitLog_SetPath(p.string());
    KitLog_SetEnabled(0);
    KitLog_Write("ignored\n");
    // While logging is off the old run's text is untouched. The first write once it is on replaces
    // the file instead of appending, and every line ends in CR LF.
    EXPECT_EQ(ReadAll(p), "old run\n");
    KitLog_SetEnabled(1);
    KitLog_Write("Main start\n");
    KitLog_Write("next\n");
    EXPECT_EQ(ReadAll(p), "Main start\r\nnext\r\n");
    KitLog_SetEnabled(0);
    fs::remove_all(dir);
}

TEST(DirCache, FindsNamesWithoutCaseAndListsSorted) {
    const fs::path dir = PlatTempDir("dircache");
    fs::create_directories(dir / "BasicData");
    std::ofstream(dir / "BasicData" / "Game.dat") << "x";
    std::ofstream(dir / "b.txt") << "x";
    std::ofstream(dir / "A.txt") << "x";
    DirCache cache;
    const std::vector<DirEntry> list = cache.List(dir.string());
    // The order is byte order, so the capitalised "A.txt" and "BasicData" come before "b.txt"; a
    // sort that ignored case would put "b.txt" before "BasicData".
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "A.txt");
    EXPECT_EQ(list[1].name, "BasicData");
    EXPECT_TRUE(list[1].isDir);
    EXPECT_EQ(list[2].name, "b.txt");
    EXPECT_EQ(cache.FindNoCase(dir.string(), "a.TXT"), "A.txt");
    EXPECT_EQ(cache.ResolveNoCase(dir.string(), "basicdata/GAME.DAT"), (dir / "BasicData" / "Game.dat").string());
    // A path containing ".." gives an empty result, even though this one would land on a real file
    // in the folder.
    EXPECT_EQ(cache.ResolveNoCase(dir.string(), "basicdata/../b.txt"), "");
    EXPECT_EQ(cache.ResolveNoCase(dir.string(), "nothing.txt"), "");
    // New files are seen after the folder is invalidated.
    std::ofstream(dir / "new.txt") << "x";
    // Listings are cached per folder, so a file made after the first read stays unseen until
    // Invalidate drops that folder.
    EXPECT_EQ(cache.FindNoCase(dir.string(), "NEW.txt"), "");
    cache.Invalidate(dir.string());
    EXPECT_EQ(cache.FindNoCase(dir.string(), "NEW.txt"), "new.txt");
    // A folder that does not exist lists as empty instead of failing.
    EXPECT_TRUE(cache.List((dir / "missing").string()).empty());
    fs::remove_all(dir);
}

// Arguments reach the program as they are: nothing passes through a shell.
TEST(PlatProcess, ArgumentsAreNeverReadByAShell) {
    const fs::path dir = PlatTempDir("spawn");
    const fs::path marker = dir / "marker";
    // If a shell read this, the ";" would end the command and run touch, leaving the marker.
    // Passed as one argument, both sides of "=" are the same string and test exits with 0.
    const std::string tricky = "x; touch " + marker.string();
    EXPECT_EQ(Plat_RunAndWait({"test", tricky, "=", tricky}), 0);
    EXPECT_EQ(Plat_RunAndWait({"test", "a", "=", "b"}), 1);
    EXPECT_FALSE(fs::exists(marker));
    // A program that cannot be started gives -1, which is kept apart from a real exit code such as
    // the 1 above.
    EXPECT_EQ(Plat_RunAndWait({"/nonexistent/vorn-tool"}), -1);
    EXPECT_EQ(Plat_Spawn({}), -1);
    EXPECT_FALSE(Plat_ExecutablePath().empty());
    fs::remove_all(dir);
}

// A real relaunch replaces the process by a fresh copy with the kept arguments;
// here the copy is this test program, asked to run no test at all.
namespace {
// Runs in the death-test child. The kept arguments give the relaunched copy a filter that matches
// no test, so it runs nothing and exits with 0, which is what the parent waits for.
void RelaunchIntoNoTests() {
    setenv("VORN_HEADLESS", "0", 1);
    Plat_ReloadConfig();
    char a0[] = "test_platform", a1[] = "--gtest_filter=NoSuchSuite.NoSuchTest";
    char* argv[] = {a0, a1};
    Plat_SetArgs(2, argv);
    Plat_Relaunch();
}
}  // namespace

TEST(PlatProcessDeathTest, RelaunchRunsTheKeptArgumentVector) {
    EXPECT_EXIT(RelaunchIntoNoTests(), ::testing::ExitedWithCode(0), "");
}

// A real relaunch hands the run's count to the new copy, in place of any count
// this copy was given; the copy takes it out of its environment as it reads
// it. The copy is this test program running only the test below, which
// answers with its exit code.
namespace {
// Kept apart from 0 and from 1, the child's failure code, so only a child that saw the count can
// produce it.
constexpr int kChildSawTheCount = 42;
void RelaunchWithACount() {
    setenv("VORN_HEADLESS", "0", 1);
    // A count already in the environment, which the relaunch must replace with the count passed
    // below. VORN_TEST_RELAUNCH_CHILD lets SeesTheCount run in the copy instead of skipping.
    setenv("VORN_RESTART_WRITTEN", "5", 1);
    setenv("VORN_TEST_RELAUNCH_CHILD", "1", 1);
    Plat_ReloadConfig();
    char a0[] = "test_platform", a1[] = "--gtest_filter=PlatRelaunchChild.SeesTheCount";
    char* argv[] = {a0, a1};
    Plat_SetArgs(2, argv);
    // This count is above 2^32, so it must pass to the copy as a full 64-bit value.
    Plat_Relaunch(123456789012);
}
}  // namespace

TEST(PlatProcessDeathTest, RelaunchPassesTheRunsCountToTheNewCopy) {
    EXPECT_EXIT(RelaunchWithACount(), ::testing::ExitedWithCode(kChildSawTheCount), "");
}

TEST(PlatRelaunchChild, SeesTheCount) {
    // In an ordinary run the marker is unset, so this half skips.
    if (std::getenv("VORN_TEST_RELAUNCH_CHILD") == nullptr) GTEST_SKIP() << "the relaunched copy's half";
    const bool seen = Plat_RelaunchWritten() == 123456789012u && std::getenv("VORN_RESTART_WRITTEN") == nullptr;
    // std::_Exit leaves at once with the code, so the parent sees 42 only if the count matched and
    // the variable was gone.
    std::_Exit(seen ? kChildSawTheCount : 1);
}
