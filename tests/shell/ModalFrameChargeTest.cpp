// A report box raised inside a script's command, and a Print Screen capture
// taken while it waits, are the engine's work: every frame the box pumps is
// dumped (VORN_DUMP_FRAMES=all) and the capture encoded and written, yet the
// script's command draws nothing for them from the frame's work meter, and
// counts again once the box is answered.
#include <gtest/gtest.h>

#include <filesystem>

#include "ShellTestSupport.h"
#include "platform/Headless.h"
#include "platform/KitSys.h"
#include "platform/ScriptWork.h"
#include "shell/ErrorReporter.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "shell/ShellEnv.h"
#include "shell/ShellGlobals.h"
#include "shell/SystemKeys.h"

namespace {

// A running 640 x 480 game on the headless kit, every frame dumped, the
// kit's box installed; the input script answers at frame `answerAt`.
class ModalFrameCharge : public testing::Test {
protected:
    void Start(int answerAt) {
        WriteWholeFile(dir.Dir() + "input.txt", "@" + std::to_string(answerAt) + " key Return down\n@" +
                                                    std::to_string(answerAt + 2) + " key Return up\n");
        env.Set("VORN_DUMP", dir.Dir() + "dump");
        env.Set("VORN_DUMP_FRAMES", "all");
        env.Set("VORN_INPUT", dir.Dir() + "input.txt");
        ASSERT_TRUE(StartHeadless640(env, dir));
        g_System = Game_System();
        g_System.sceneState = SCENE_RUNNING;
        g_Input = Game_Input();
        g_BaseDir.clear();
        Shell_InstallErrorEnv();
        g_CommandWorkThisFrame = 0;
    }
    void TearDown() override {
        Err_SetEnv(nullptr);
        g_System = Game_System();
        g_CommandWorkThisFrame = 0;
    }
    int Dumps() const {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.Dir() + "dump"))
            n += e.path().filename().string().rfind("frame-", 0) == 0;
        return n;
    }
    TempFolder dir;
    PlatEnv env;
};

}  // namespace

// The box waits four frames for its answer, each one a 640 x 480 PNG
// (58,656,720 units: 2,000, and its 307,200 pixels by brackets, 2,048 at
// 40, 30,720 at 120 and 274,432 at 200) and its write: the command draws none of
// it, nor the report's log, and its own work after the box counts.
TEST_F(ModalFrameCharge, ABoxInsideACommandChargesItsFramesToNobody) {
    Start(4);
    {
        ScriptWorkScope command;
        Err_Report(true, "a report", "inside a command", "");
        EXPECT_EQ(g_CommandWorkThisFrame, 0);
        EXPECT_TRUE(ScriptWork_Counting());
        ScriptWork_Charge(3);
    }
    EXPECT_EQ(g_CommandWorkThisFrame, 3);
    EXPECT_GE(Headless_FrameCount(), 4);
    EXPECT_GE(Dumps(), 4);
    EXPECT_EQ(g_System.sceneState, SCENE_RUNNING);
}

// Print Screen taken inside a command (as under a box that waits in it): the
// capture's PNG (36,864,000 units) and its file, and the notice's frames,
// draw nothing.
TEST_F(ModalFrameCharge, APrintScreenInsideACommandDrawsNothing) {
    Start(2);
    {
        ScriptWorkScope command;
        const std::string shot = Shell_TakeScreenShot();
        EXPECT_FALSE(shot.empty());
        EXPECT_TRUE(std::filesystem::exists(shot));
        EXPECT_EQ(g_CommandWorkThisFrame, 0);
        EXPECT_TRUE(ScriptWork_Counting());
    }
    EXPECT_GE(Dumps(), 2);
}
