// A transfer whose worker thread the machine does not give (a thread limit,
// or the memory ceiling with no room left for a stack): it ends at once as a
// failed transfer, reported, its waiter let go; nothing asks the network on
// the main thread, and the next transfer, threads given again, runs.
#include <filesystem>

#include "NetTestWorld.h"
#include "TestHttpServer.h"
#include "platform/PlatThread.h"
#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace fs = std::filesystem;

TEST_F(NetWorld, ATransferWithoutAThreadFailsReportedAndLetsItsWaiterGo) {
    TestHttpServer server([](const TestHttpRequest&) { return Test_Reply(200, "hello"); });
    Plat_RefuseThreadStarts(true);
    const bool started =
        g_HttpTransfer.Net_StartRequest(server.Url("/data/list.txt"), "dl/", false, StrCode(1), &waiter, false, "", false);
    Plat_RefuseThreadStarts(false);
    EXPECT_TRUE(started) << "taken, and ended as a failed transfer";
    EXPECT_FALSE(Net_IsBusy());
    EXPECT_EQ(waiter.waitTransfer, 0);
    EXPECT_FALSE(g_HttpTransfer.thread.joinable());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0][0], "ファイル list.txt のダウンロードに失敗しました");
    EXPECT_EQ(reports[0][1], server.Url("/data/list.txt"));
    Net_PollRequest();
    EXPECT_EQ(g_HttpStatusCells[0], -1);
    EXPECT_EQ(g_HttpStatusCells[1], -1);
    EXPECT_EQ(g_HttpStatusCells[5], NET_STATUS_FAILED);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(fs::exists(Base() + "dl/list.txt"));
    EXPECT_FALSE(fs::exists(Base() + "list.txt_tmp"));

    // The machine gives threads again: the same request runs to its end.
    reports.clear();
    ASSERT_TRUE(
        g_HttpTransfer.Net_StartRequest(server.Url("/data/list.txt"), "dl/", false, StrCode(1), &waiter, false, "", false));
    ASSERT_TRUE(PollUntilIdle());
    EXPECT_EQ(StrVar(1), "hello");
    EXPECT_EQ(TempDir::Read(Base() + "dl/list.txt"), "hello");
    EXPECT_EQ(g_HttpStatusCells[5], NET_STATUS_DONE);
    EXPECT_TRUE(reports.empty());
}

// The same in the running player with no thread to be had: the game that
// waits on its transfer goes on past it (it writes a file, then ends
// itself), the failure in its error log, and the server never asked.
TEST(HttpNoThreadGameRun, AGameWaitingOnATransferWithoutAThreadGoesOn) {
    TestHttpServer server([](const TestHttpRequest&) { return Test_Reply(200, "hello"); });
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    const std::string url = "http://localhost:" + std::to_string(server.Port()) + "/dl/b.bin";
    plan.parallelScript = {
        Writer_MakeCommand({260, 2, 3000001}, {url, "dl/"}),           // wait for the transfer
        Writer_MakeCommand({122, 3000002, 0, 0}, {"past the wait"}),  // then write a file
        Writer_MakeCommand({122, 3000002, 6 << 8, 0}, {"after.txt"}),
        Writer_MakeCommand({175}),  // and end the game
    };
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan) && GameRun_WriteOneColourTiles(game, 0xFF3C9A3Cu) &&
                GameRun_WriteMap(game, plan, {}));
    // Return now and then answers the report.
    std::string input;
    for (int f = 20; f < 600; f += 20)
        input += "@" + std::to_string(f) + " key Return down\n@" + std::to_string(f + 2) + " key Return up\n";
    dir.Write("input.txt", input);
    const int status = GameRun_Play(dir, game, 600, "", "VORN_INPUT='" + (dir / "input.txt") +
                                                            "' VORN_NO_THREADS=1 no_proxy='*'");
    const std::string out = TempDir::Read(dir.Path() + "/out.txt");
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_EQ(TempDir::Read(dir.Path() + "/after.txt"), "past the wait") << out;
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(fs::exists(dir.Path() + "/dl/b.bin"));
    EXPECT_NE(TempDir::Read(dir.Path() + "/Game_ErrorLog.txt").find("b.bin"), std::string::npos) << out;
}
