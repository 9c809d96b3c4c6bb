// The HTTP command in the running player, against a server of the test's own
// on this machine: what lands in the game's write folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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
        ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
        ASSERT_TRUE(GameRun_WriteOneColourTiles(game, 0xFF3C9A3Cu));
        ASSERT_TRUE(GameRun_WriteMap(game, plan, {}));
        // Return now and then answers the report a failed transfer shows.
        std::string input;
        for (int f = 20; f < kFrameLimit; f += 20)
            input += "@" + std::to_string(f) + " key Return down\n@" + std::to_string(f + 2) + " key Return up\n";
        dir.Write("input.txt", input);
        const int status = GameRun_Play(dir, game, kFrameLimit, "999999",
                                        "VORN_INPUT='" + (dir / "input.txt") + "' VORN_TRANSCRIPT='" + dir.Path() +
                                            "/tr.txt' no_proxy='*'");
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
