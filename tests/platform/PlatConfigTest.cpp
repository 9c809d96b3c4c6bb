/*
 * Tests Plat_ParseConfig against a fake environment read through a lookup over a map, so each case
 * sets only the VORN_ variables it needs and nothing from the real process leaks in. The checks
 * cover values turned into PlatConfig fields, sizes given in MiB and turned into bytes, relative
 * paths joined to Plat_LaunchDir, and bad values whose error must name their variable. The last
 * test uses the real environment instead, through PlatEnv, Plat_ReloadConfig and Plat_ConfigError,
 * to see the write folder made or refused.
 */
#include "platform/MemoryCeiling.h"
#include "platform/PlatConfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "PlatTestSupport.h"

namespace {

// The fake environment read by Lookup; each test assigns or clears the whole map first, so no
// variable from an earlier test carries into the next.
std::map<std::string, std::string> g_Env;
// Answers as getenv does: null for a name that is not set, otherwise a pointer into the map's
// string, which stays valid until g_Env is assigned again.
const char* Lookup(const char* name) {
    auto it = g_Env.find(name);
    return it == g_Env.end() ? nullptr : it->second.c_str();
}

}  // namespace

TEST(PlatConfig, ReadsEveryKnob) {
    // VORN_DUMP_FRAMES mixes single frames with an inclusive range, so "10-12" gives 10, 11 and
    // 12; the loops below check those and the neighbours 9 and 13, which must stay out. VORN_SEED
    // is the largest 32-bit unsigned value, the top of what is accepted.
    g_Env = {{"VORN_HEADLESS", "1"},          {"VORN_FRAMES", "120"},  {"VORN_INPUT", "in.txt"},
             {"VORN_DUMP", "out"},            {"VORN_DUMP_FRAMES", "1,5,10-12"}, {"VORN_SEED", "4294967295"},
             {"VORN_FIXED_TIME", "2024-02-29 23:59:58"}, {"VORN_WRITE_DIR", "/tmp/w"}};
    PlatConfig c;
    std::string error;
    ASSERT_TRUE(Plat_ParseConfig(Lookup, c, error)) << error;
    EXPECT_TRUE(c.headless);
    EXPECT_EQ(c.frames, 120);
    EXPECT_EQ(c.inputPath, Plat_LaunchDir() + "/in.txt");
    EXPECT_TRUE(c.hasSeed);
    EXPECT_EQ(c.seed, 4294967295u);
    EXPECT_TRUE(c.hasFixedTime);
    // These are struct tm fields: years since 1900 (2024 gives 124) and a zero-based month
    // (February gives 1). The weekday is not in the text, so the parser must work it out from the
    // date.
    EXPECT_EQ(c.fixedTime.tm_year, 124);
    EXPECT_EQ(c.fixedTime.tm_mon, 1);
    EXPECT_EQ(c.fixedTime.tm_mday, 29);
    EXPECT_EQ(c.fixedTime.tm_wday, 4);  // a Thursday
    EXPECT_EQ(c.writeDir, "/tmp/w");
    // 1024 MiB shifted by 20 gives the byte count.
    EXPECT_EQ(c.writeQuotaBytes, int64_t{1024} << 20);  // unset: 1 GiB
    for (int64_t f : {1, 5, 10, 11, 12}) EXPECT_TRUE(c.WantsDump(f)) << f;
    for (int64_t f : {0, 2, 9, 13}) EXPECT_FALSE(c.WantsDump(f)) << f;
}

// What a game may write in a run, in MiB: 1 MiB to 1 TiB.
TEST(PlatConfig, ReadsTheWriteQuota) {
    // These are both ends of the range: "1" gives 1 << 20 bytes, and "1048576" is 2^20 MiB, which
    // gives 1 << 40 bytes.
    for (const auto& [value, bytes] : {std::pair<const char*, int64_t>{"1", int64_t{1} << 20},
                                       std::pair<const char*, int64_t>{"1048576", int64_t{1} << 40}}) {
        SCOPED_TRACE(value);
        g_Env = {{"VORN_WRITE_QUOTA_MB", value}};
        PlatConfig c;
        std::string error;
        ASSERT_TRUE(Plat_ParseConfig(Lookup, c, error)) << error;
        EXPECT_EQ(c.writeQuotaBytes, bytes);
    }
}

// The player's memory ceiling, in MiB: the least the player starts with to
// 1 TiB; unset, the machine's default. One below the least is refused with a
// message that names the least.
TEST(PlatConfig, ReadsTheMemoryCeiling) {
    // Plat_LeastMemoryCeiling is in bytes; shifting right by 20 gives whole MiB, the unit
    // VORN_MEMORY_MB is written in.
    const int64_t least = Plat_LeastMemoryCeiling() >> 20;
    const std::string leastText = std::to_string(least);
    // The empty row leaves the variable out entirely, and memoryCeilingBytes must then stay 0. The
    // other rows are the lower bound, a middle value and the top.
    for (const auto& [value, bytes] : {std::pair<std::string, int64_t>{"", 0},
                                       std::pair<std::string, int64_t>{leastText, least << 20},
                                       std::pair<std::string, int64_t>{"8192", int64_t{8192} << 20},
                                       std::pair<std::string, int64_t>{"1048576", int64_t{1} << 40}}) {
        SCOPED_TRACE(value.empty() ? "unset" : value);
        g_Env = {};
        if (!value.empty()) g_Env = {{"VORN_MEMORY_MB", value}};
        PlatConfig c;
        std::string error;
        ASSERT_TRUE(Plat_ParseConfig(Lookup, c, error)) << error;
        EXPECT_EQ(c.memoryCeilingBytes, bytes);
    }
    // least - 1 is the first value under the range. The error text is compared in full, so any
    // change to the message's wording must be made here too.
    g_Env = {{"VORN_MEMORY_MB", std::to_string(least - 1)}};
    PlatConfig c;
    std::string error;
    EXPECT_FALSE(Plat_ParseConfig(Lookup, c, error));
    EXPECT_EQ(error, "VORN_MEMORY_MB must be a size in MiB from " + leastText +
                         " (the least the player starts with on this machine) to 1048576, not '" +
                         std::to_string(least - 1) + "'");
}

// The renderer is the machine's choice unless the user names one.
TEST(PlatConfig, ReadsTheRendererAsked) {
    // Unset and empty both give Automatic. Names are matched exactly, which is why "Software" is
    // among the refused values below.
    const std::pair<const char*, PlatRenderer> cases[] = {
        {nullptr, PlatRenderer::Automatic},
        {"", PlatRenderer::Automatic},
        {"software", PlatRenderer::Software},
        {"accelerated", PlatRenderer::Accelerated},
    };
    for (const auto& [value, renderer] : cases) {
        SCOPED_TRACE(value ? value : "(unset)");
        g_Env.clear();
        if (value) g_Env["VORN_RENDERER"] = value;
        PlatConfig c;
        std::string error;
        ASSERT_TRUE(Plat_ParseConfig(Lookup, c, error)) << error;
        EXPECT_EQ(c.renderer, renderer);
    }
}

TEST(PlatConfig, RefusesMalformedValuesWithTheirName) {
    struct Case {
        const char* name;
        const char* value;
    };
    // Each row holds one bad value, such as a February 29 in a year that is not a leap year, or a
    // range that runs backwards.
    const Case cases[] = {
        {"VORN_HEADLESS", "yes"},   {"VORN_FRAMES", "-1"},          {"VORN_FRAMES", "12x"},
        {"VORN_SEED", "4294967296"}, {"VORN_DUMP_FRAMES", "5-2"},  {"VORN_DUMP_FRAMES", "1,,2"},
        {"VORN_FIXED_TIME", "2023-02-29 00:00:00"}, {"VORN_FIXED_TIME", "noon"},
        {"VORN_RENDERER", "opengl"}, {"VORN_RENDERER", "Software"},
        {"VORN_WRITE_QUOTA_MB", "0"}, {"VORN_WRITE_QUOTA_MB", "1048577"}, {"VORN_WRITE_QUOTA_MB", "1G"},
        {"VORN_MEMORY_MB", "0"}, {"VORN_MEMORY_MB", "64"}, {"VORN_MEMORY_MB", "1048577"}, {"VORN_MEMORY_MB", "4G"},
        {"VORN_MEMORY_MB", "-512"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.name) + "=" + k.value);
        // VORN_DUMP is set in every case, so the VORN_DUMP_FRAMES rows fail on their own value
        // rather than on a missing dump folder.
        g_Env = {{k.name, k.value}, {"VORN_DUMP", "d"}};
        PlatConfig c;
        std::string error;
        EXPECT_FALSE(Plat_ParseConfig(Lookup, c, error));
        EXPECT_NE(error.find(k.name), std::string::npos) << error;
    }
    // "1" is itself a good value, but frames to dump with no folder to put them in are refused.
    g_Env = {{"VORN_DUMP_FRAMES", "1"}};
    PlatConfig c;
    std::string error;
    EXPECT_FALSE(Plat_ParseConfig(Lookup, c, error)) << "dump frames without a folder";
}

// A user types paths from the folder they started the player in, which is not
// the program's folder that start-up moves to.
TEST(PlatConfig, RelativePathsAreTakenFromTheLaunchFolder) {
    const std::string base = Plat_LaunchDir();
    // Every expected path below is built from this, so an empty launch folder would make the
    // checks meaningless.
    ASSERT_FALSE(base.empty());
    g_Env = {{"VORN_INPUT", "in/script.txt"},
             {"VORN_DUMP", "frames"},
             {"VORN_TRANSCRIPT", "t.txt"},
             {"VORN_WRITE_DIR", "w"}};
    PlatConfig c;
    std::string error;
    ASSERT_TRUE(Plat_ParseConfig(Lookup, c, error)) << error;
    EXPECT_EQ(c.inputPath, base + "/in/script.txt");
    EXPECT_EQ(c.dumpDir, base + "/frames");
    EXPECT_EQ(c.transcriptPath, base + "/t.txt");
    EXPECT_EQ(c.writeDir, base + "/w");
}

TEST(PlatConfig, AMissingWriteFolderIsMadeOrStopsTheStart) {
    // This test goes through the real environment: each PlatEnv puts the variable back and reloads
    // config when its scope closes.
    const std::filesystem::path dir = PlatTempDir("writedir");
    {
        PlatEnv env;
        env.Set("VORN_WRITE_DIR", (dir / "new/deeper").string());
        Plat_ReloadConfig();
        // The reload makes every missing level of the write folder, not just the last one.
        EXPECT_EQ(Plat_ConfigError(), "");
        EXPECT_TRUE(std::filesystem::is_directory(dir / "new/deeper"));
    }
    std::ofstream(dir / "file") << "x";
    // A plain file in the way, either as the folder itself or as a parent of it, must leave an
    // error that names VORN_WRITE_DIR.
    for (const char* bad : {"file", "file/below"}) {
        SCOPED_TRACE(bad);
        PlatEnv env;
        env.Set("VORN_WRITE_DIR", (dir / bad).string());
        Plat_ReloadConfig();
        EXPECT_NE(Plat_ConfigError().find("VORN_WRITE_DIR"), std::string::npos) << Plat_ConfigError();
    }
    std::filesystem::remove_all(dir);
}
