/*
 * Checks the message (101), choice (102) and debug-text (106, 107) commands by the state they
 * leave in g_System, the watch lists and the debug text, and by when the script resumes. Tests
 * answer through fixture helpers such as WindowClosesMessage and WindowChooses. They then run one
 * more frame, so the waiting script picks up the answer. ChoiceScript builds a message followed by
 * choices whose case branches record which case ran.
 */
#include "CmdTestWorld.h"
#include "interpreter/CmdMessage.h"
#include "interpreter/GameVariables.h"
#include "shell/DebugText.h"
#include "shell/GameSystem.h"

namespace {
// Adds nothing to the shared fixture; every test works through CmdWorld's RunScript, RunFrames and
// recorded reports.
class CmdMessageTest : public CmdWorld {};

TEST_F(CmdMessageTest, MessageWaitsForTheWindowThenGoesOn) {
    RunScript({C(101, {}, 0, {"Hello"}), C(121, {V(1), 1, 0, OPT(0, 0)})});
    EXPECT_EQ(g_System.pendingMessage, "Hello");
    EXPECT_EQ(g_System.lastMessageText, "Hello");
    EXPECT_EQ(g_System.messageWaiterKind, 1);
    EXPECT_EQ(g_System.messageWaiter, &main);
    EXPECT_EQ(main.waitMessage, 1);
    // Three frames pass without the window closing, so the assignment after the message must not
    // have run yet.
    RunFrames(3);
    EXPECT_EQ(Var(1), 0);  // still waiting
    WindowClosesMessage();
    RunFrames(1);
    EXPECT_EQ(Var(1), 1);
    EXPECT_EQ(shownMessages, std::vector<std::string>{"Hello"});
}

TEST_F(CmdMessageTest, EmptyMessageIsASpaceAndTheWrapAndSysVarAreTaken) {
    // Returns "?" unless wrap and leading both arrive true, so the checks below fail if the
    // command passes either as false.
    g_CmdServices.expandCodes = [](const std::string& text, int, int, int, int, bool wrap, const std::string& prefix,
                                   const std::string& suffix, bool leading) {
        return wrap && leading ? prefix + text + suffix : std::string("?");
    };
    // Emptied so the expected pending text is only the single space that replaces an empty
    // message.
    g_Variables.SetSystemString(26, "");
    g_Variables.SetSystemString(27, "");
    RunScript({C(101, {}, 0, {""})});
    EXPECT_EQ(g_System.pendingMessage, " ");
    EXPECT_EQ(g_System.lastMessageText, "");
    // The command copies system variable 10 at the moment it runs.
    EXPECT_EQ(g_System.messageSysVar10, g_Variables.GetSystemVar(10));
}

TEST_F(CmdMessageTest, MessageWaitsWhileChoicesArePending) {
    g_System.pendingChoices = "x\n";
    // Two frames with choices still pending leave the message unsent; it goes out on the first
    // frame after they clear.
    RunScript({C(101, {}, 0, {"Hi"})}, 2);
    EXPECT_TRUE(g_System.pendingMessage.empty());
    g_System.pendingChoices.clear();
    RunFrames(1);
    EXPECT_EQ(g_System.pendingMessage, "Hi");
}

// A message, its choices in the same frame, and the case lines that follow.
std::vector<EventCommand> ChoiceScript(std::vector<std::string> choices, int32_t settings) {
    return {C(101, {}, 0, {"Pick"}),
            C(102, {settings}, 0, std::move(choices)),
            C(401, {2}, 0),
            C(121, {V(1), 10, 0, OPT(0, 0)}, 1),
            C(0, {}, 1),
            C(401, {3}, 0),
            C(121, {V(1), 20, 0, OPT(0, 0)}, 1),
            C(0, {}, 1),
            C(401, {4}, 0),
            C(121, {V(1), 30, 0, OPT(0, 0)}, 1),
            C(0, {}, 1),
            C(499, {}, 0)};
}

TEST_F(CmdMessageTest, MessageAndChoicesOpenTogetherAndTheChoiceSelectsItsCase) {
    RunScript(ChoiceScript({"A", "B"}, 2 | (4 << 4)));
    EXPECT_EQ(g_System.pendingMessage, "Pick");
    EXPECT_EQ(g_System.pendingChoices, "A\nB\n");
    EXPECT_EQ(g_System.ChoiceText(1), "B");
    EXPECT_EQ(g_System.choiceCount, 2);
    EXPECT_EQ(g_System.choiceCancelCursor, 2);
    EXPECT_EQ(g_System.choicesWithMessage, 1);
    EXPECT_EQ(g_System.choiceWaiter, &main);
    EXPECT_EQ(g_System.choiceIndent, 0);
    // Index 1 is the second choice, which lands in case 3 and sets V1 to 20.
    WindowChooses(1);
    RunFrames(1);
    EXPECT_EQ(Var(1), 20);
}

TEST_F(CmdMessageTest, CancelGivesTheCancelCase) {
    RunScript(ChoiceScript({"A", "B"}, 2 | (4 << 4) | (3 << 8)));
    EXPECT_EQ(g_System.choiceExitFlags, 3);
    // -1 is a cancel; with these cancel settings it reaches case 4, so V1 becomes 30.
    WindowChooses(-1);
    RunFrames(1);
    EXPECT_EQ(Var(1), 30);
}

TEST_F(CmdMessageTest, AllEmptyChoicesTakeTheCancelCaseAtOnce) {
    // With every choice text empty, the command picks case 3 within the same RunScript. No wait is
    // left, and the choice window is told to close.
    RunScript({C(102, {2 | (3 << 4)}, 0, {"", ""}), C(401, {3}, 0), C(121, {V(1), 7, 0, OPT(0, 0)}, 1), C(0, {}, 1),
               C(499, {}, 0)});
    EXPECT_EQ(Var(1), 7);
    EXPECT_EQ(main.waitMessage, 0);
    EXPECT_EQ(g_System.closeChoicesFlag, 1);
    EXPECT_TRUE(g_System.pendingChoices.empty());
    // With a message before them, the choices do not count as opened with it.
    RunScript({C(101, {}, 0, {"M"}), C(102, {1}, 0, {""})});
    EXPECT_EQ(g_System.choicesWithMessage, 0);
}

TEST_F(CmdMessageTest, ChoicesKeepTenSlots) {
    std::vector<std::string> texts;
    for (int i = 0; i < 15; ++i) texts.push_back("c" + std::to_string(i));
    // Fifteen texts arrive but only ten are kept, c0 to c9.
    RunScript({C(102, {15}, 0, texts)});
    EXPECT_EQ(g_System.choiceCount, 10);
    EXPECT_EQ(g_System.ChoiceText(9), "c9");
    EXPECT_EQ(g_System.pendingChoices.find("c10"), std::string::npos);
}

TEST_F(CmdMessageTest, WatchRequestsMapShortcutsAndStopWithoutOn) {
    g_PictureWatchList[5] = 1;
    // ON=7 adds picture 7, and the bare 5 removes the entry placed above.
    RunScript({C(106, {}, 0, {"PictureWatch:ON=7"}), C(106, {}, 0, {"PictureWatch:5"})});
    EXPECT_EQ(g_PictureWatchList, (std::map<int, int>{{7, 1}}));
    g_ValueWatchList = {1000125};
    // Both shortcut numbers become absolute variable numbers for the event RunScript sets up. The
    // OFF request removes the 1000125 entry put in beforehand, leaving only the ON one.
    RunScript({C(106, {}, 0, {"ValWatch:ON=1600003"}), C(106, {}, 0, {"ValWatch:OFF=1100005"})}, 1, 12, 4);
    EXPECT_EQ(g_ValueWatchList, std::vector<int>{15000403});
    EXPECT_EQ(g_DebugTextChanged, 1);
    // A map self variable without a map event: reported, nothing watched.
    RunScript({C(106, {}, 0, {"ValWatch:ON=1100001"})});
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(g_ValueWatchList.size(), 1u);
}

TEST_F(CmdMessageTest, DebugTextOnlyWhileTheWindowIsOpenButBoxesAlways) {
    g_DebugText.clear();
    RunScript({C(106, {}, 0, {"hello"}), C(106, {}, 0, {"MessageBox:hi"})});
    EXPECT_EQ(g_DebugText, "");
    EXPECT_EQ(boxes, std::vector<std::string>{"hi"});
    g_DebugWindowOpen = 1;
    RunScript({C(106, {}, 0, {"a\nb"})}, 1, 3, -1);
    // The newline becomes CRLF, and the line ends with a source tag naming map event 3, as given
    // to RunScript.
    EXPECT_EQ(g_DebugText.rfind("a\r\nb -->[MapEv3/", 0), 0u) << g_DebugText;
    // Command 107 clears the collected debug text.
    RunScript({C(107)});
    EXPECT_EQ(g_DebugText, "");
}
}  // namespace
