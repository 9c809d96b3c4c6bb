#include "InterpTestWorld.h"
#include "interpreter/ScriptPosition.h"

using ScriptPositionTest = InterpWorld;

TEST_F(ScriptPositionTest, TextsForPageCommonEventAndCallChain) {
    Game_Interpreter page;
    page.eventId = 3;
    page.line = 12;
    g_CurrentInterpreter = &page;
    EXPECT_EQ(Interp_DescribeLocation(), "処理地点:【マップEv 3 行 12 】");

    Game_Interpreter ce;
    ce.commonEventId = 40;
    ce.line = 0;
    g_CurrentInterpreter = &ce;
    EXPECT_EQ(Interp_DescribeLocation(), "処理地点:【コモンEv 40 行 0 】");

    // A common event called from map event 7 at line 5: the caller shows the
    // line of its call (its line less one while the child runs).
    Game_Interpreter caller;
    caller.eventId = 7;
    caller.line = 6;
    caller.children.emplace_back();
    Game_Interpreter& child = caller.children.front();
    child.eventId = 7;
    child.commonEventId = 2;
    child.line = 4;
    child.parent = &caller;
    g_CurrentInterpreter = &child;
    EXPECT_EQ(Interp_DescribeLocation(), "処理地点:【マップEv 7 コモンEv 2 行 4 】       <=[ Ev7  line5 ]");
    EXPECT_EQ(Debug_FormatCallTrace(&child, false), "Ev7  line5 -> \r\nEv7 Common2 line4");
    EXPECT_EQ(Debug_FormatCallTrace(&child, true), "Ev7 Common2 line4 <- \r\nEv7  line5");
    EXPECT_EQ(Debug_FormatCallTrace(nullptr, true), "");

    // Before any interpreter dispatched: the published globals.
    g_CurrentInterpreter = nullptr;
    g_RunningEventId = -1;
    g_RunningCommonEventId = 5;
    g_RunningLine = 9;
    EXPECT_EQ(Interp_DescribeLocation(), "処理地点:【コモンEv 5 行 9 】");
}
