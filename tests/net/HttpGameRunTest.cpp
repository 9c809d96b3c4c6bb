// The HTTP command in the running player, against a server of the test's own
// on this machine: what lands in the game's write folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestHttpServer.h"
#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace fs = std::filesystem;

namespace {

// The frames a run showed, from its transcript.
int FramesShown(const std::string& transcript) {
    std::ifstream in(transcript);
    int frames = 0;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("frame ", 0) == 0) ++frames;
    return frames;
}

// Writes the game at `game` (plan's script on a one-colour map) and plays it
// to frameLimit, Return pressed now and then to answer the report a failed
// transfer shows, the transcript in dir/tr.txt; env goes to the player too.
// The player's exit status.
int PlayAnsweringReports(const TempDir& dir, const std::string& game, const GameFolderPlan& plan, int frameLimit,
                         const std::string& env = {}) {
    if (!Writer_WriteGameFolder(game, plan) || !GameRun_WriteOneColourTiles(game, 0xFF3C9A3Cu) ||
        !GameRun_WriteMap(game, plan, {}))
        return -1;
    std::string input;
    for (int f = 20; f < frameLimit; f += 20)
        input += "@" + std::to_string(f) + " key Return down\n@" + std::to_string(f + 2) + " key Return up\n";
    dir.Write("input.txt", input);
    return GameRun_Play(dir, game, frameLimit, "999999",
                        "VORN_INPUT='" + (dir / "input.txt") + "' VORN_TRANSCRIPT='" + dir.Path() + "/tr.txt' " + env +
                            " no_proxy='*'");
}

// The report of a write past the run's quota of 1 MiB; the game's messages
// are in Japanese.
const std::string kRunReport =
    "エラー：書き込みの上限を超えるため、ファイルを出力できませんでした（1回の起動で1MiBまで、VORN_WRITE_QUOTA_MBで変更できます）";

}  // namespace

// A game downloads dl/b.bin into string variable 1 and its folder dl/, waits
// for the transfer, then ends itself. The file lands only when the response's
// length is a number the body fills; a length past 64 bits is no length.
TEST(HttpGameRun, DownloadLandsOnlyWhenItsAnnouncedLengthIsTheBodys) {
    const struct Case {
        const char* length;
        bool lands;
        bool reported;  // as a download cut short, in the error log
    } cases[] = {
        {"18446744073709551615", false, true},
        {"abc", false, false},
        {"-5", false, false},
        {"1000", true, false},
    };
    constexpr int kFrameLimit = 6000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string raw = std::string("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: ") + c.length +
                                "\r\n\r\n" + std::string(1000, 'b');
        TestHttpServer server([raw](const TestHttpRequest&) {
            TestHttpReply r;
            r.raw = raw;
            return r;
        });
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        const std::string url = "http://localhost:" + std::to_string(server.Port()) + "/dl/b.bin";
        plan.parallelScript = {
            Writer_MakeCommand({260, 2, 3000001}, {url, "dl/"}),  // wait for the transfer
            Writer_MakeCommand({175}),                             // then end the game
        };
        const int status = PlayAnsweringReports(dir, game, plan, kFrameLimit);
        const std::string out = TempDir::Read(dir.Path() + "/out.txt");
        ASSERT_EQ(status, 0) << out;
        ASSERT_EQ(server.Requests().size(), 1u) << out;
        // The game ended itself: the transfer was over, one way or the other.
        EXPECT_LT(FramesShown(dir.Path() + "/tr.txt"), kFrameLimit);
        EXPECT_EQ(fs::exists(dir.Path() + "/dl/b.bin"), c.lands) << out;
        if (c.lands) {
            EXPECT_EQ(TempDir::Read(dir.Path() + "/dl/b.bin"), std::string(1000, 'b'));
        }
        EXPECT_FALSE(fs::exists(dir.Path() + "/b.bin_tmp"));
        const std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
        if (c.reported) {
            EXPECT_NE(log.find("b.bin"), std::string::npos) << log;
        }
        if (c.lands) {
            EXPECT_EQ(log, "");
        }
    }
}

// Past the run's write quota (made 1 MiB by VORN_WRITE_QUOTA_MB) a download is
// refused with the quota's report, leaves nothing at its target, and gives
// back what it counted: a later download that fits only with those bytes
// given back lands whole, and the file written before stays whole.
TEST(HttpGameRun, DownloadPastTheWriteQuotaIsRefusedAndGivesItsBytesBack) {
    const std::string big(900000, 'b');
    const std::string mid(700000, 'm');
    TestHttpServer server([&](const TestHttpRequest& req) {
        return Test_Reply(200, req.target == "/dl/big.bin" ? big : mid);
    });
    constexpr int kFrameLimit = 6000;
    constexpr int32_t kStr1 = 3000001;
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    const std::string base = "http://localhost:" + std::to_string(server.Port());
    std::vector<EventCommand>& script = plan.parallelScript;
    // "x" doubled 18 times is 256 KiB: as a new file in junk/ it takes 64
    // blocks and one for the folder, 266,240 bytes of the 1,048,576.
    script.push_back(Writer_MakeCommand({122, kStr1, 0, 0}, {"x"}));
    for (int i = 0; i < 18; ++i) script.push_back(Writer_MakeCommand({122, kStr1, 1 | (1 << 8), kStr1}, {""}));
    script.push_back(Writer_MakeCommand({122, kStr1, 6 << 8, 0}, {"junk/f1.txt"}));
    // 900,000 more bytes would pass the quota (1,166,240 even uncounted in
    // blocks): refused. 700,000 bytes take 171 blocks and one for dl/, so
    // 970,752 with the refused bytes given back; kept, they would pass.
    script.push_back(Writer_MakeCommand({260, 2, kStr1}, {base + "/dl/big.bin", "dl/"}));
    script.push_back(Writer_MakeCommand({260, 2, kStr1}, {base + "/dl/mid.bin", "dl/"}));
    script.push_back(Writer_MakeCommand({175}));
    // Return now and then confirms the refusal's report.
    const int status = PlayAnsweringReports(dir, game, plan, kFrameLimit, "VORN_WRITE_QUOTA_MB=1");
    const std::string out = TempDir::Read(dir.Path() + "/out.txt");
    ASSERT_EQ(status, 0) << out;
    ASSERT_EQ(server.Requests().size(), 2u) << out;
    // The game ended itself: both transfers were over.
    EXPECT_LT(FramesShown(dir.Path() + "/tr.txt"), kFrameLimit);

    EXPECT_TRUE(TempDir::Read(dir.Path() + "/junk/f1.txt") == std::string(size_t{1} << 18, 'x'));
    EXPECT_FALSE(fs::exists(dir.Path() + "/dl/big.bin"));
    EXPECT_FALSE(fs::exists(dir.Path() + "/big.bin_tmp"));
    EXPECT_FALSE(fs::exists(dir.Path() + "/mid.bin_tmp"));
    EXPECT_TRUE(TempDir::Read(dir.Path() + "/dl/mid.bin") == mid);
    // dl/ holds the landed file only, no piece of the refused one.
    std::vector<std::string> inDl;
    for (const fs::directory_entry& e : fs::directory_iterator(dir.Path() + "/dl"))
        inDl.push_back(e.path().filename().string());
    EXPECT_EQ(inDl, std::vector<std::string>{"mid.bin"});

    const std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    // The game's messages are in Japanese; the report names the target.
    const std::string report = kRunReport;
    const size_t at = log.find(report);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find("dl/", at), std::string::npos) << log;
    EXPECT_EQ(log.find(report, at + 1), std::string::npos) << "only the big download is refused\n" << log;
    EXPECT_EQ(log.find("mid.bin"), std::string::npos) << log;
}

// A placed download counts as a file write does: the blocks of its file and
// a block for each folder its path made, and a file it replaces gives its
// blocks back. Under a 1 MiB quota (256 blocks) the script first writes files
// of 8, 16, 32, 64 and 128 blocks in w/ (each new file one block more for its
// folder): 253 blocks, 3 left.
TEST(HttpGameRun, DownloadsCountTheirBlocksAndFoldersAndGiveBackWhatTheyReplace) {
    const std::string e(size_t{1} << 19, 'n');
    TestHttpServer server([&](const TestHttpRequest& req) {
        return Test_Reply(200, req.target == "/e.txt" ? e : req.target == "/d.txt" ? "d" : "1");
    });
    constexpr int kFrameLimit = 6000;
    constexpr int32_t kStr1 = 3000001;
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    const std::string base = "http://localhost:" + std::to_string(server.Port());
    std::vector<EventCommand>& script = plan.parallelScript;
    const auto download = [&](const std::string& path, const std::string& folder) {
        script.push_back(Writer_MakeCommand({260, 2, kStr1}, {base + path, folder}));
    };
    // "x" doubled 15 times is 32 KiB (8 blocks); each doubling then a file.
    script.push_back(Writer_MakeCommand({122, kStr1, 0, 0}, {"x"}));
    for (int i = 0; i < 15; ++i) script.push_back(Writer_MakeCommand({122, kStr1, 1 | (1 << 8), kStr1}, {""}));
    for (const char* name : {"w/a.txt", "w/b.txt", "w/c.txt", "w/d.txt", "w/e.txt"}) {
        script.push_back(Writer_MakeCommand({122, kStr1, 6 << 8, 0}, {name}));
        script.push_back(Writer_MakeCommand({122, kStr1, 1 | (1 << 8), kStr1}, {""}));
    }
    download("/one.bin", "dl/d1/");  // dl/, d1/ and a block: the 3 left
    download("/one.bin", "dl/d2/");  // d2/ would pass the quota: refused, nothing made
    download("/e.txt", "w/");        // 128 blocks over 128: nothing more
    download("/d.txt", "w/");        // 1 block over 64: 63 given back
    download("/one.bin", "dl/d2/");  // d2/ and a block of the 63
    script.push_back(Writer_MakeCommand({175}));
    const int status = PlayAnsweringReports(dir, game, plan, kFrameLimit, "VORN_WRITE_QUOTA_MB=1");
    const std::string out = TempDir::Read(dir.Path() + "/out.txt");
    ASSERT_EQ(status, 0) << out;
    // The refused download never asked the server.
    EXPECT_EQ(server.Requests().size(), 4u) << out;
    EXPECT_LT(FramesShown(dir.Path() + "/tr.txt"), kFrameLimit);

    EXPECT_EQ(TempDir::Read(dir.Path() + "/dl/d1/one.bin"), "1");
    EXPECT_EQ(TempDir::Read(dir.Path() + "/dl/d2/one.bin"), "1");
    EXPECT_TRUE(TempDir::Read(dir.Path() + "/w/e.txt") == e);
    EXPECT_TRUE(TempDir::Read(dir.Path() + "/w/d.txt") == "d");
    const std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    const size_t at = log.find(kRunReport);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find("dl/d2/", at), std::string::npos) << log;
    EXPECT_EQ(log.find(kRunReport, at + 1), std::string::npos) << "only the first dl/d2/ is refused\n" << log;
}
