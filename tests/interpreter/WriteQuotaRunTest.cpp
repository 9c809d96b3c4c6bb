// What a game writes in the running player is bounded: past the run's quota
// (made small by VORN_WRITE_QUOTA_MB) a file write is refused with a report,
// the files written before stay whole, a rewrite or a small file that still
// fits goes through, and the player's own save is never refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gamedata/Database.h"
#include "gamedata/DatabaseNameIndex.h"
#include "support/GameRun.h"
#include "writer/DatabaseWriter.h"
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
EventCommand Extended(int sub, const std::string& text) { return Writer_MakeCommand({10001, sub}, {text}); }

// Writes the game at `game` with the plan's script ended by a blue picture at
// (40, 200) and a wait: the picture in a frame tells the script got there.
bool WriteGameEndingInBlue(const std::string& game, GameFolderPlan& plan) {
    plan.parallelScript.push_back(GameRun_ShowPicture(1, 40, 200, "Picture/blue.png"));
    plan.parallelScript.push_back(Writer_MakeCommand({180, 100000}));
    return Writer_WriteGameFolder(game, plan) && GameRun_WriteOneColourTiles(game, kGrass) &&
           GameRun_WriteImage(game + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }) &&
           GameRun_WriteMap(game, plan, {});
}

// Z pressed every ten frames up to `frames`, to confirm the reports.
std::string ConfirmingInput(int frames) {
    std::string input;
    for (int f = 5; f < frames; f += 10)
        input += "@" + std::to_string(f) + " key Z down\n@" + std::to_string(f + 3) + " key Z up\n";
    return input;
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The game's messages are in Japanese.
const std::string kRunReport =
    "エラー：書き込みの上限を超えるため、ファイルを出力できませんでした（1回の起動で1MiBまで、VORN_WRITE_QUOTA_MBで変更できます）";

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
    const std::string& report = kRunReport;
    const size_t first = log.find(report);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find("junk/f4.txt", first), std::string::npos) << log;
    EXPECT_NE(log.find(report, first + 1), std::string::npos) << "f5 is refused too\n" << log;
}

// Every writer a script reaches is refused once the run has written all it
// may, and leaves nothing behind: a folder, a capture, a copy and a CSV
// export. A copy that fails once counted gives its bytes back: the copy of
// 1 MiB onto a folder fails, and the same copy to a file then takes exactly
// the 1 MiB of the run.
TEST(WriteQuotaRun, AnExhaustedRunRefusesEveryWriter) {
    const struct Row {
        const char* writer;
        EventCommand command;
        const char* target;
    } rows[] = {
        {"10001 folder", Extended(16, "Made"), "Made"},
        {"10001 capture", Extended(17, "shot.jpg"), "shot.jpg"},
        {"10001 copy", Extended(18, "src.bin>>copy.bin"), "copy.bin"},
        {"251 export", Writer_MakeCommand({251, 0, 0, 0, DB_SELECT_VARIABLE << 8 | 1 << 12, 100}, {"vars.csv"}),
         "vars.csv"},
    };
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    std::vector<EventCommand>& script = plan.parallelScript;
    script.push_back(Extended(18, "src.bin>>Taken"));
    script.push_back(Extended(18, "src.bin>>fill.bin"));
    for (const Row& row : rows) script.push_back(row.command);
    ASSERT_TRUE(WriteGameEndingInBlue(game, plan));
    DataBase variable = Writer_EmptyDatabase(DB_KIND_VARIABLE);
    Writer_AddType(variable, "Vars", "N", 2);
    variable.types[0].itemNames = {"num"};
    ASSERT_TRUE(Writer_WriteDatabase(game + "BasicData/", "CDataBase", variable));
    // 1 MiB in the game's own folder, 256 blocks: the whole of the run's quota.
    const std::string source(size_t{1} << 20, 's');
    dir.Write("game/src.bin", source);
    fs::create_directories(dir.Path() + "/Taken");
    dir.Write("input.txt", ConfirmingInput(100));
    ASSERT_EQ(GameRun_Play(dir, game, 100, "100", "VORN_INPUT=input.txt VORN_WRITE_QUOTA_MB=1"), 0)
        << TempDir::Read(dir.Path() + "/out.txt");

    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 100));
    ASSERT_EQ(s.width, 640);
    EXPECT_EQ(s.At(45, 205), kBlue) << "the script did not reach its end";
    EXPECT_TRUE(fs::is_directory(dir.Path() + "/Taken"));
    EXPECT_TRUE(TempDir::Read(dir.Path() + "/fill.bin") == source) << "the failed copy kept its bytes";
    const std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    EXPECT_EQ(Occurrences(log, kRunReport), std::size(rows)) << log;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.writer);
        EXPECT_FALSE(fs::exists(dir.Path() + "/" + row.target));
        const size_t at = log.find(std::string(row.target));
        ASSERT_NE(at, std::string::npos) << log;
        EXPECT_LT(log.rfind(kRunReport, at), at) << log;
    }
    // Nothing else is left in the write folder: no temporary file, no part.
    for (const fs::directory_entry& e : fs::directory_iterator(dir.Path())) {
        const std::string name = e.path().filename().string();
        for (const char* part : {".tmp", "tmp", "shot", "copy", "vars", "Made"})
            EXPECT_EQ(name.find(part), std::string::npos) << name;
    }
}

// A game that restarts the player goes on with what its run wrote: the
// player hands its count to the copy it starts (headless, the restart is
// recorded with it), and a start with a count can only have less left. A
// count that is no number of bytes is passed over. The root is the write
// folder and already holds more than four times the quota of the game's own
// files: that never stops a write.
TEST(WriteQuotaRun, ARestartGoesOnWithWhatTheRunWrote) {
    const struct Case {
        const char* carried;  // VORN_RESTART_WRITTEN at start; null: none
        bool written;         // the 256 KiB file (64 blocks of the 256) lands
        const char* passedOn;
        bool passedOver;
    } cases[] = {
        {nullptr, true, "262144", false},
        {"786432", true, "1048576", false},  // 192 blocks carried: the 64 fit exactly
        {"786433", false, "786433", false},
        {"18446744073709551615", false, "1048576", false},
        {"-1", true, "262144", true},
        {"12abc", true, "262144", true},
        {"99999999999999999999", true, "262144", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.carried ? c.carried : "none");
        TempDir dir;
        const std::string root = dir.Path() + "/root/";
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        plan.parallelScript.push_back(StringOp(kStr1, 0, 0, 0, {"x"}));
        for (int i = 0; i < 18; ++i) plan.parallelScript.push_back(StringOp(kStr1, 1, 1, kStr1));
        plan.parallelScript.push_back(WriteStr1("w1.txt"));
        plan.parallelScript.push_back(Extended(14, ""));  // restart the player
        ASSERT_TRUE(WriteGameEndingInBlue(root + "Data/", plan));
        // 8 MiB of the game's own (a file with a hole: it costs no disk).
        std::ofstream(root + "Data/Movie.bin").close();
        fs::resize_file(root + "Data/Movie.bin", uint64_t{8} << 20);
        dir.Write("input.txt", ConfirmingInput(60));
        std::string env = "VORN_INPUT=input.txt VORN_WRITE_QUOTA_MB=1 VORN_WRITE_DIR= VORN_TRANSCRIPT='" +
                          dir.Path() + "/tr.txt'";
        if (c.carried) env += std::string(" VORN_RESTART_WRITTEN=") + c.carried;
        ASSERT_EQ(GameRun_Play(dir, root, 60, "60", env), 0) << TempDir::Read(dir.Path() + "/out.txt");

        const std::string out = TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_EQ(fs::exists(root + "w1.txt"), c.written) << out;
        const std::string log = TempDir::Read(root + "Game_ErrorLog.txt");
        EXPECT_EQ(log.find(kRunReport) != std::string::npos, !c.written) << log;
        const std::string transcript = TempDir::Read(dir.Path() + "/tr.txt");
        EXPECT_NE(transcript.find(std::string("\" VORN_RESTART_WRITTEN=") + c.passedOn + "\n"), std::string::npos)
            << transcript;
        EXPECT_EQ(out.find("VORN_RESTART_WRITTEN is no count of bytes") != std::string::npos, c.passedOver) << out;
    }
}
