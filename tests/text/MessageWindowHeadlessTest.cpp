// The windows driven through the headless kit by a scripted input file, as the
// frame loop drives them: poll, choice window, message window, draw, flip.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "MessageWindowFixture.h"
#include "picture/GameScreen.h"
#include "platform/BackBuffer.h"
#include "platform/KitSys.h"
#include "platform/PlatBackend.h"
#include "platform/PlatConfig.h"
#include "gamedata/EventCommand.h"
#include "interpreter/CmdMessage.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "shell/Replay.h"
#include "shell/ShellGlobals.h"
#include "sound/SoundManager.h"
#include "text/ChoiceWindow.h"
#include "text/MessageWindow.h"

namespace fs = std::filesystem;

namespace {

using WindowHeadlessTest = WindowTest;

TEST_F(WindowHeadlessTest, ScriptedKeysAnswerAMessageWithAChoice) {
    const fs::path script = fs::path(root_) / "input.txt";
    std::ofstream(script) << "@8 key Down down\n"
                             "@9 key Down up\n"
                             "@10 key Return down\n"
                             "@11 key Return up\n"
                             "@12 quit\n";
    setenv("VORN_INPUT", script.c_str(), 1);
    Plat_ReloadConfig();
    g_ReplayPlayback = 0;
    g_ScreenScale = 1;
    g_ScreenWidth = 640;
    g_ScreenHeight = 480;
    g_FramesPerUpdate = 1;
    KitScreen_SetMode(640, 480, 32, 60);
    ASSERT_EQ(KitSys_Init(), 0);

    g_Screen.messageSpeed = 240;
    Game_MessageWindow message;
    Game_ChoiceWindow choice;
    message.LoadCursorImage();
    choice.LoadSkin();
    Game_Interpreter waiter;
    PendMessage("Will you help?", waiter);
    g_System.choicesWithMessage = 1;
    PendChoices("Yes\nNo\n", 2, -1, 0, waiter);

    int frames = 0;
    std::vector<int> published;
    while (KitSys_ProcessMessage() == 0 && frames < 50) {
        Input_Poll();
        choice.Update();
        message.Update();
        ClearScreen();
        message.Draw();
        choice.Draw();
        published.push_back(g_System.lastChoiceIndex);
        if (frames == 9) Dump("scripted_choice");
        KitScreen_Flip();
        ++frames;
    }
    KitSys_End();
    unsetenv("VORN_INPUT");
    Plat_State() = PlatState();
    Plat_ReloadConfig();

    EXPECT_EQ(frames, 12);
    // Waiting for the message, opening, choice 0 while the skin fades in, then
    // Down onto choice 1 until Return.
    EXPECT_EQ(published, (std::vector<int>{-1, -1, -1, -1, 0, 0, 0, 0, 1, 1, 1, -1}));
    EXPECT_EQ(waiter.branchResults[0], 3);
    EXPECT_EQ(waiter.waitMessage, 0);
    EXPECT_FALSE(message.open);
    EXPECT_FALSE(choice.open);
    EXPECT_TRUE(g_System.pendingMessage.empty());
    EXPECT_EQ(g_SoundManager.played, (std::vector<std::string>{"2:1", "2:0"}));
}

}  // namespace

namespace {

EventCommand Line(std::vector<int32_t> ints, std::vector<std::string> strings = {}) {
    EventCommand c;
    c.intArgs = std::move(ints);
    c.stringArgs = std::move(strings);
    return c;
}

// The show-message and show-choices commands of a running script hand their
// texts to the windows, wait, and go on with the choice in the branch result.
TEST_F(WindowHeadlessTest, AScriptWaitsForTheWindowsAndGetsTheChoice) {
    Interp_RegisterMessageCommands();
    g_System.sceneState = SCENE_RUNNING;  // scripts run only in the running scene
    g_Screen.messageSpeed = 240;
    Game_MessageWindow message;
    Game_ChoiceWindow choice;
    message.LoadCursorImage();
    choice.LoadSkin();
    Game_Interpreter script;
    // Two choices, cancel case 3 (cancel number 1).
    script.StartOwnRun({Line({101}, {"Which way?"}), Line({102, 2 | (3 << 4)}, {"Left", "Right"}), Line({-1})}, -1,
                       -1);
    const auto frame = [&] {
        script.RunFrame();
        choice.Update();
        message.Update();
        message.Draw();
        choice.Draw();
        Press();
    };
    for (int i = 0; i < 5 && g_System.pendingMessage.empty(); ++i) frame();
    ASSERT_EQ(g_System.pendingMessage, "Which way?");
    EXPECT_EQ(g_System.choicesWithMessage, 1);
    for (int i = 0; i < 8; ++i) frame();
    EXPECT_TRUE(choice.open);
    EXPECT_EQ(script.waitMessage, 1);
    Press(false, true);
    frame();
    EXPECT_FALSE(choice.open);
    EXPECT_FALSE(message.open);
    EXPECT_EQ(script.branchResults[0], 3) << "cancel gives the cancel case";
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_TRUE(script.IsIdle()) << "the script went on to its end";
}

}  // namespace
