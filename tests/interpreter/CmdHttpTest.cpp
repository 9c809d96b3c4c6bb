/*
 * Drives command 260 through the interpreter and checks what it leaves in the shared
 * g_HttpTransfer record and the report list before any reply arrives. SetUp installs a clock that
 * reads zero and never waits, resets the network state, points the base folder at a temporary
 * directory and turns the proxy off. TearDown aborts any request and restores each of these. Tests
 * that start a request call FinishTransfer, so the worker's failure is collected before teardown.
 */
#include <chrono>
#include <filesystem>
#include <thread>

#include "CmdTestWorld.h"
#include "data/TempDir.h"
#include "interpreter/GameVariables.h"
#include "net/HttpTransfer.h"
#include "shell/GameIni.h"
#include "shell/ShellGlobals.h"

// Command 260 hands its request to the transfer. Nothing listens on port 1 of
// 127.0.0.1, so every started request fails quickly in the worker.
namespace {

void NoWait(int) {}
int Zero() { return 0; }
// Installed by SetUp so the transfer's clock always reads zero and its waits return at once.
const Net_Clock kQuiet{Zero, NoWait};

class CmdHttpTest : public CmdWorld {
protected:
    void SetUp() override {
        CmdWorld::SetUp();
        Net_SetClock(&kQuiet);
        Net_InitState();
        g_BaseDir = dir.Path() + "/";
        savedProxy_ = g_Proxy;
        g_Proxy = "NO";
    }
    void TearDown() override {
        Net_AbortRequest();
        Net_InitState();
        Net_SetClock(nullptr);
        g_Proxy = savedProxy_;
        CmdWorld::TearDown();
    }
    // The frame loop's poll, until the failing request is finished.
    void FinishTransfer() {
        // Polls up to 2000 times, 5 ms apart, so it gives up after about ten seconds on a request
        // that stays busy.
        for (int i = 0; i < 2000 && Net_IsBusy(); ++i) {
            Net_PollRequest();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Flags come first, then the result variable. Options go third only when given, so the default
    // of -1 leaves the command with two arguments.
    static EventCommand Http(int32_t flags, int32_t result, std::vector<std::string> texts, int32_t options = -1) {
        std::vector<int32_t> args = {flags, result};
        if (options >= 0) args.push_back(options);
        return C(260, args, 0, std::move(texts));
    }

    TempDir dir;
    std::string savedProxy_;
};

TEST_F(CmdHttpTest, QueryIsPercentEncodedOnlyAfterTheQuestionMark) {
    // The space before the question mark survives, while after it the space becomes +, and the
    // slash and quote become %2F and %22.
    RunScript({Http(1, S(1), {"http://127.0.0.1:1/a b.txt?q=x y/\"z", ""}, 1 << 2)});
    EXPECT_EQ(g_HttpTransfer.url, "http://127.0.0.1:1/a b.txt?q=x+y%2F%22z");
    FinishTransfer();
}

TEST_F(CmdHttpTest, CommonEventSelfVariableReceivesTheText) {
    RunScript({Http(1, 1600003, {"http://127.0.0.1:1/t.txt", ""})}, 1, -1, 5);
    // The self-variable argument 1600003 is stored as an absolute number, fixed by the event that
    // RunScript's later arguments set up.
    EXPECT_EQ(g_HttpTransfer.resultVariable, 15000503);
    FinishTransfer();
}

TEST_F(CmdHttpTest, PostBodyIsEncodedAsAsked) {
    RunScript({Http(1, S(1), {"http://127.0.0.1:1/f.cgi", "", "a b"}, (1 << 4) | (1 << 6))});
    EXPECT_TRUE(g_HttpTransfer.isPost);
    EXPECT_EQ(g_HttpTransfer.postBody, "a+b");
    FinishTransfer();
}

TEST_F(CmdHttpTest, ResultMinusFourSendsNothing) {
    RunScript({Http(1, -4, {"http://127.0.0.1:1/t.txt", ""})});
    EXPECT_FALSE(Net_IsBusy());
    EXPECT_EQ(g_HttpTransfer.url, "");
    EXPECT_TRUE(reports.empty());
}

TEST_F(CmdHttpTest, FolderOutsideTheGameIsReportedAndNothingStarts) {
    RunScript({Http(0, S(1), {"http://127.0.0.1:1/t.txt", "../up/"})});
    EXPECT_FALSE(Net_IsBusy());
    EXPECT_EQ(g_HttpTransfer.url, "");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0][0], "エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)");
    EXPECT_EQ(reports[0][1], "../up/");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/up"));
}

TEST_F(CmdHttpTest, BusyTransferIsReportedWithTheAddressAsWritten) {
    // The transfer is marked busy by hand, so the command meets one in progress without starting
    // its own. The report keeps \v[1] unexpanded.
    g_HttpTransfer.busy = true;
    RunScript({Http(1, S(1), {"http://127.0.0.1:1/\\v[1].txt", ""})});
    g_HttpTransfer.busy = false;
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0][0], "前のインターネット接続が未終了です、以下のURLに接続できませんでした");
    EXPECT_EQ(reports[0][1], "http://127.0.0.1:1/\\v[1].txt");
}

TEST_F(CmdHttpTest, WaitBitHoldsTheScriptUntilTheTransferEnds) {
    // Flags 3 carries the wait bit, so the assignment to V1 after it must not run until the
    // transfer's failure has been polled.
    RunScript({Http(3, S(1), {"http://127.0.0.1:1/t.txt", ""}), C(121, {V(1), 7, 0, 4 | 8 | OPT(0, 0)})}, 1);
    EXPECT_EQ(main.waitTransfer, 1);
    RunFrames(1);
    EXPECT_EQ(Var(1), 0);
    FinishTransfer();
    EXPECT_EQ(main.waitTransfer, 0);
    RunFrames(1);
    EXPECT_EQ(Var(1), 7);
}

}  // namespace
