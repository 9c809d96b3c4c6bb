// What a game writes in the running player is bounded: past the run's quota
// (made small by VORN_WRITE_QUOTA_MB) a file write is refused with a report,
// the files written before stay whole, a rewrite or a small file that still
// fits goes through, and the player's own save is never refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr uint32_t kBlue = 0xFF2040E0u;
constexpr int32_t kStr1 = 3000001;

EventCommand StringOp(int32_t target, int source, int op, int32_t code, std::vector<std::string> texts = {""}) {
    return Writer_MakeCommand({122, target, source | (op << 8), code}, std::move(texts));
}
EventCommand WriteStr1(const std::string& file) { return StringOp(kStr1, 0, 6, 0, {file}); }

}  // namespace

TEST(WriteQuotaRun, WritesPastTheQuotaAreRefusedAndWhatCameBeforeStaysWhole) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    std::vector<EventCommand>& script = plan.parallelScript;
    // "x" doubled 18 times: 256 KiB, 64 blocks. Each new file in junk/ takes
    // 65 blocks (266,240 bytes) of the 1 MiB: three fit (798,720), a fourth
    // would pass (1,064,960).
    script.push_back(StringOp(kStr1, 0, 0, 0, {"x"}));
    for (int i = 0; i < 18; ++i) script.push_back(StringOp(kStr1, 1, 1, kStr1));
    for (int n = 1; n <= 5; ++n) script.push_back(WriteStr1("junk/f" + std::to_string(n) + ".txt"));
    // A rewrite adds nothing, and a small file still fits (two blocks).
    script.push_back(WriteStr1("junk/f1.txt"));
    script.push_back(StringOp(kStr1, 0, 0, 0, {"small"}));
    script.push_back(WriteStr1("junk/small.txt"));
    script.push_back(Writer_MakeCommand({220, 0, 1}));
    script.push_back(GameRun_ShowPicture(1, 40, 200, "Picture/blue.png"));
    script.push_back(Writer_MakeCommand({180, 100000}));
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, kGrass));
    ASSERT_TRUE(GameRun_WriteImage(game + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }));
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {}));
    // Each refusal's report holds the game until it is confirmed.
    dir.Write("input.txt", "@5 key Z down\n@8 key Z up\n@12 key Z down\n@15 key Z up\n");
    ASSERT_EQ(GameRun_Play(dir, game, 40, "40", "VORN_INPUT=input.txt VORN_WRITE_QUOTA_MB=1"), 0)
        << TempDir::Read(dir.Path() + "/out.txt");

    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 40));
    ASSERT_EQ(s.width, 640);
    EXPECT_EQ(s.At(45, 205), kBlue) << "the script did not reach its end";
    const std::string whole(size_t{1} << 18, 'x');
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(TempDir::Read(dir.Path() + "/junk/f" + std::to_string(n) + ".txt") == whole) << n;
    EXPECT_FALSE(fs::exists(dir.Path() + "/junk/f4.txt"));
    EXPECT_FALSE(fs::exists(dir.Path() + "/junk/f5.txt"));
    EXPECT_EQ(TempDir::Read(dir.Path() + "/junk/small.txt"), "small");
    EXPECT_TRUE(fs::is_regular_file(dir.Path() + "/Save/SaveData01.sav"));
    const std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    // The game's messages are in Japanese.
    const std::string report = "エラー：書き込みの上限を超えるため、ファイルを出力できませんでした（1回の起動で1MiBまで）";
    const size_t first = log.find(report);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find("junk/f4.txt", first), std::string::npos) << log;
    EXPECT_NE(log.find(report, first + 1), std::string::npos) << "f5 is refused too\n" << log;
}
