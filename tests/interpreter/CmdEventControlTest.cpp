#include <filesystem>

#include <unistd.h>

#include "CmdTestWorld.h"
#include "catalog/MessageCatalog.h"
#include "data/TempDir.h"
#include "platform/Format.h"
#include "gamedata/DataFolders.h"
#include "gamedata/GameData.h"
#include "interpreter/CmdEventControl.h"
#include "interpreter/FastPaths.h"
#include "interpreter/GameVariables.h"
#include "interpreter/LinkedCode.h"
#include "interpreter/PreLink.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"
#include "writer/CommonEventWriter.h"

namespace {
class CmdEventControlTest : public CmdWorld {
protected:
    int32_t CommonSelf(int ce, int slot) { return g_Variables.ReadInt(15000000 + ce * 100 + slot); }
};

constexpr int32_t kCallCommon = 500000;

TEST_F(CmdEventControlTest, RelativeCallsClampToTheList) {
    g_CommonEvents[7].commands = {C(121, {V(1), 7, 0, OPT(0, 0)}), C(-1)};
    g_CommonEvents[0].commands = {C(121, {V(2), 1, 0, OPT(0, 0)}), C(-1)};
    g_CommonEvents[2].commands = {C(210, {600095, 0}), C(-1)};
    g_CommonEvents[6].commands = {C(210, {600101, 0}), C(-1)};  // the next one: 7
    RunScript({C(210, {kCallCommon + 6, 0}), C(210, {kCallCommon + 2, 0})}, 3);
    EXPECT_EQ(Var(1), 7);
    EXPECT_EQ(Var(2), 1);
}

TEST_F(CmdEventControlTest, ArgumentsGoToTheCalleesSelfVariables) {
    SetStrVar(4, "from var");
    const int32_t flags = 2 | (2 << 4) | (1 << 12);  // two ints, two strings, string 0 literal
    RunScript({C(210, {kCallCommon + 3, flags, 11, V(9), 0, S(4)}, 0, {"", "abc"})});
    EXPECT_EQ(CommonSelf(3, 0), 11);
    EXPECT_EQ(CommonSelf(3, 1), 0);
    EXPECT_EQ(g_Variables.ReadString(15000305), "abc");
    EXPECT_EQ(g_Variables.ReadString(15000306), "from var");
}

TEST_F(CmdEventControlTest, ReturnValuesReachTheCaller) {
    g_CommonEvents[3].commands = {C(121, {1600000, 1600000, 2, OPT(0, 2)}), C(-1)};
    g_CommonEvents[3].returnSlot = 0;
        g_Variables.commonSelfStrings[4][0] = "text back";
    g_CommonEvents[4].returnSlot = 5;
    const int32_t wantsReturn = 1 << 24;
    RunScript({C(210, {kCallCommon + 3, wantsReturn | 1, 21, V(5)}), C(210, {kCallCommon + 4, wantsReturn, S(2)}),
               C(210, {kCallCommon + 3, 1, 4, V(6)})},
              3);
    EXPECT_EQ(Var(5), 42);
    EXPECT_EQ(StrVar(2), "text back");
    EXPECT_EQ(Var(6), 0);  // no return asked for
    // A map self variable as return target from a run without a map event:
    // reported, the call runs, nothing written back.
    reports.clear();
    RunScript({C(210, {kCallCommon + 3, wantsReturn | 1, 5, 1100003})}, 3);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(CommonSelf(3, 0), 10);
}

TEST_F(CmdEventControlTest, CallsNestTo501LevelsThenRefuse) {
    g_CommonEvents[1].commands = {C(121, {V(1), 1, 0, OPT(1, 0)}), C(210, {kCallCommon + 1, 0}), C(-1)};
    RunScript({C(210, {kCallCommon + 1, 0})}, 2);
    EXPECT_EQ(Var(1), 501);
    ASSERT_EQ(reports.size(), 1u);

    // Two common events calling each other stop at the same bound.
    reports.clear();
    g_Variables.WriteInt(V(1), 0);
    g_CommonEvents[1].commands = {C(121, {V(1), 1, 0, OPT(1, 0)}), C(210, {kCallCommon + 2, 0}), C(-1)};
    g_CommonEvents[2].commands = {C(121, {V(1), 1, 0, OPT(1, 0)}), C(210, {kCallCommon + 1, 0}), C(-1)};
    RunScript({C(210, {kCallCommon + 1, 0})}, 3);
    EXPECT_EQ(Var(1), 501);
    ASSERT_EQ(reports.size(), 1u);
}

TEST_F(CmdEventControlTest, MissingTargetsAreReportedOnlyInTestPlay) {
    Fake_Events() = {FakeEvent{5, false, false, 0, {{}, {}, {}}}};
    RunScript({C(210, {kCallCommon + 99, 0}), C(210, {5, 3}), C(210, {8, 0})});
    EXPECT_TRUE(reports.empty());
    g_TestPlay = 1;
    RunScript({C(210, {kCallCommon + 99, 0}), C(210, {5, 3})});
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1][1], Fmt_Format(Msg_Translate("存在しないマップEv%d,ページ%dを呼び出そうとしました"), 5, 4));
}

TEST_F(CmdEventControlTest, PageCallsRunACopyOfThePage) {
    FakeEvent ev{4, false, false, 0, {{C(121, {V(1), 1, 0, OPT(0, 0)}), C(-1)}, {C(121, {V(1), 2, 0, OPT(0, 0)}), C(-1)}}};
    Fake_Events() = {ev};
    RunScript({C(210, {-1, -1})}, 2, 4);
    EXPECT_EQ(Var(1), 1);
    RunScript({C(210, {4, 1})}, 2);
    EXPECT_EQ(Var(1), 2);
    // An empty page ends at once.
    Fake_Events()[0].pages[0].clear();
    RunScript({C(210, {4, 0}), C(121, {V(2), 3, 0, OPT(0, 0)})}, 2);
    EXPECT_EQ(Var(2), 3);
}

TEST_F(CmdEventControlTest, LabelsAboveWinAndJumpsCloseLoops) {
    // Label "L" above and below the jump: the one above wins (runs once more).
    RunScript({C(212, {}, 0, {"L"}), C(121, {V(1), 1, 0, OPT(1, 0)}),
               C(111, {1, V(1), 3, 0x10 | 4}), C(401, {1}, 0), C(213, {}, 1, {"L"}), C(499, {}, 0),
               C(212, {}, 0, {"L"}), C(121, {V(2), 9, 0, OPT(0, 0)})});
    EXPECT_EQ(Var(1), 3);
    EXPECT_EQ(Var(2), 9);
    // From inside an endless loop to a label after it: the loop is closed.
    RunScript({C(170, {}, 0), C(213, {}, 1, {"out"}), C(498, {}, 0), C(212, {}, 0, {"out"}),
               C(121, {V(3), 4, 0, OPT(0, 0)})});
    EXPECT_EQ(Var(3), 4);
    EXPECT_TRUE(main.loopIndents.empty() || main.IsIdle());
    // A label that does not exist changes nothing.
    RunScript({C(213, {}, 0, {"none"}), C(121, {V(4), 5, 0, OPT(0, 0)})});
    EXPECT_EQ(Var(4), 5);
}

TEST_F(CmdEventControlTest, LabelScanReplaysLoopOperations) {
    // Jumping back into a counted loop that ended above the jump opens it with
    // no pass left, so it ends at its next loop end.
    main.StartOwnRun({C(179, {2}, 0), C(212, {}, 1, {"in"}), C(498, {}, 0), C(213, {}, 0, {"in"}), C(-1)}, -1, -1);
    main.line = 3;
    main.currentCommand = &main.CommandList()->at(3);
    Cmd_JumpToLabel(main);
    EXPECT_EQ(main.line, 1);
    EXPECT_EQ(main.loopIndents, std::vector<int>{0});
    EXPECT_EQ(main.loopCounts, std::vector<int>{0});
    // The pre-linked form replays its pairs.
    EventCommand linked = C(213, {}, 0, {"x"});
    linked.jumpTargets = {1, 7, 2, -1, -1, 3, 2000000000};
    main.loopIndents = {1};
    main.loopCounts = {5};
    main.currentCommand = &linked;
    Cmd_JumpToLabel(main);
    EXPECT_EQ(main.line, 7);
    EXPECT_EQ(main.loopIndents, std::vector<int>{3});
    EXPECT_EQ(main.loopCounts, std::vector<int>{2000000000});
}

TEST_F(CmdEventControlTest, EraseEvent) {
    Fake_Events() = {FakeEvent{5}, FakeEvent{6}};
    main.Reset(true);
    RunScript({C(173, {5, 30}), C(121, {V(1), 1, 0, OPT(0, 0)})}, 1);
    EXPECT_EQ(erased, (std::vector<std::pair<int, int>>{{5, 30}}));
    EXPECT_EQ(Var(1), 0);  // the next command waits for the next frame
    RunFrames(1);
    EXPECT_EQ(Var(1), 1);
    // This event: erased and the run ends.
    erased.clear();
    RunScript({C(173, {-1, -4}), C(121, {V(2), 1, 0, OPT(0, 0)})}, 2, 6);
    EXPECT_EQ(erased, (std::vector<std::pair<int, int>>{{6, 0}}));
    EXPECT_EQ(Var(2), 0);
    // A common event cannot be erased: reported, then the next command.
    RunScript({C(173, {-1, 0}), C(121, {V(3), 1, 0, OPT(0, 0)})}, 2, -1, 2);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(Var(3), 1);
}

TEST_F(CmdEventControlTest, EndGameStopsTheRunAndAsksForExit) {
    RunScript({C(175), C(121, {V(1), 1, 0, OPT(0, 0)})});
    EXPECT_EQ(g_System.sceneState, SCENE_EXIT);
    EXPECT_TRUE(main.IsIdle());
    EXPECT_EQ(Var(1), 0);
}

TEST_F(CmdEventControlTest, MoveRoutesResolveTheirArgumentsAndMayWait) {
    Fake_Events() = {FakeEvent{3}};
    Fake_Events()[0].forcedRoute = true;
    const GameData savedData = g_GameData;
    g_GameData.values.resize(std::max<size_t>(g_GameData.values.size(), VAL_DATA_VERSION + 1));
    g_GameData.Value(VAL_DATA_VERSION) = 230;
    SetVar(1, V(2));
    SetVar(2, 8);
    EventCommand cmd = C(201, {3});
    MoveRoute route;
    route.routeFlags = 4;
    route.commands = {MoveCommand{1, {V(1)}, ""}, MoveCommand{28, {V(1), V(1)}, ""}};
    cmd.moveRoutes = {route};
    RunScript({cmd});
    g_GameData = savedData;
    ASSERT_EQ(forced.size(), 1u);
    EXPECT_EQ(forced[0].first, 3);
    EXPECT_EQ(forced[0].second.commands[0].args, std::vector<int32_t>{V(2)});
    EXPECT_EQ(forced[0].second.commands[1].args, (std::vector<int32_t>{V(1), 8}));
    EXPECT_EQ(main.waitRouteOf, 3);
    // Nobody to move: nothing happens.
    main.waitRouteOf = INTERP_ROUTE_NONE;
    RunScript({C(201, {40})});
    EXPECT_EQ(forced.size(), 1u);
}

TEST_F(CmdEventControlTest, CallByNameAndCommonFilesLoadOnce) {
    g_CommonEvents[2].name = "Adder";
    g_CommonEvents[2].commands = {C(121, {V(1), 1, 0, OPT(1, 0)}), C(-1)};
    CommonEvent_RebuildNameMap();
    RunScript({C(300, {0, 0}, 0, {"Adder"}), C(300, {0, 0}, 0, {"Nobody"})}, 2);
    EXPECT_EQ(Var(1), 1);

    TempDir dir;
    CommonEventData extra;
    extra.name = "FromFile";
    extra.commands = {C(121, {V(2), 5, 0, OPT(1, 0)}), C(-1)};
    const auto bytes = Writer_CommonExtraFile({extra});
    dir.Write("more.common", std::string(bytes.begin(), bytes.end()));
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    // The first load comes from a running common event, whose command must be
    // found again in the grown store to read its arguments.
    g_CommonEvents[5].commands = {C(300, {0, 1, 7}, 0, {"more.common"}), C(-1)};
    RunScript({C(210, {kCallCommon + 5, 0}), C(300, {0, 0}, 0, {"more.common"}),
               C(300, {0, 0}, 0, {"../more.common"})},
              3);
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_EQ(Var(2), 10);
    EXPECT_EQ(g_CommonEvents.size(), 9u);
    EXPECT_EQ(g_LoadedCommonFiles.at("more.common"), 8);
    EXPECT_EQ(g_CommonEventNameMap.at("FromFile"), 8);
    EXPECT_EQ(g_Variables.commonSelfInts.size(), 9u);
    EXPECT_EQ(CommonSelf(8, 0), 7);
    // Parallel runs may not load files.
    main.isMain = 0;
    RunScript({C(300, {0, 0}, 0, {"other.common"})});
    EXPECT_EQ(reports.size(), 1u);
}

// A ".common" load links the events it adds, and only those: the events
// linked before keep their packed code, and a name met again links nothing.
TEST_F(CmdEventControlTest, ACommonFileLoadLinksTheEventsItAdds) {
    TempDir dir;
    CommonEventData extra;
    extra.commands = {C(179, {0}), C(498), C(121, {V(3), 1, 0, OPT(1, 0)}), C(-1)};
    const auto bytes = Writer_CommonExtraFile({extra});
    dir.Write("one.common", std::string(bytes.begin(), bytes.end()));
    Interp_PrelinkCommonEvents();
    const size_t had = g_CommonEvents.size();
    std::vector<const LinkedCode*> before;
    for (const auto& ce : g_CommonEvents) before.push_back(ce.linkedCode.get());
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    RunScript({C(300, {0, 0}, 0, {"one.common"}), C(300, {0, 0}, 0, {"ONE.common"})}, 2);
    ASSERT_EQ(g_CommonEvents.size(), had + 2);
    for (size_t i = 0; i < had; ++i) EXPECT_EQ(g_CommonEvents[i].linkedCode.get(), before[i]) << i;
    std::vector<const LinkedCode*> added;
    for (size_t i : {had, had + 1}) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(g_CommonEvents[i].linkedCode);
        EXPECT_EQ(g_CommonEvents[i].commands[0].Code(), FAST_SKIP_EMPTY_LOOP);
        added.push_back(g_CommonEvents[i].linkedCode.get());
    }
    RunScript({C(300, {0, 0}, 0, {"ONE.common"})}, 2);
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_EQ(g_CommonEvents[had + 1].linkedCode.get(), added[1]);
    EXPECT_EQ(Var(3), 3);
}

// A return to the title (or a reload of the game data) reads CommonEvent.dat
// again and cuts the list back: a ".common" file called after that is read
// again, not taken for the stale index of its first load.
TEST_F(CmdEventControlTest, CommonFilesAreForgottenWhenTheCommonEventsAreLoadedAgain) {
    TempDir dir;
    std::vector<CommonEventData> fromDat(3);
    for (CommonEventData& ce : fromDat) ce.commands = {C(0)};
    const auto dat = Writer_CommonEventFile(fromDat);
    dir.Write("BasicData/CommonEvent.dat", std::string(dat.begin(), dat.end()));
    CommonEventData one, two;
    one.commands = {C(121, {V(2), 5, 0, OPT(1, 0)}), C(0)};
    two.commands = {C(121, {V(3), 7, 0, OPT(1, 0)}), C(0)};
    for (const auto& [name, ce] : {std::pair{"one.common", one}, std::pair{"two.common", two}}) {
        const auto bytes = Writer_CommonExtraFile({ce});
        dir.Write(name, std::string(bytes.begin(), bytes.end()));
    }
    const std::string savedDir = g_DataDirName;
    g_DataDirName = dir.Path() + "/";
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);

    ASSERT_EQ(CommonEvent_LoadFile("BasicData/CommonEvent.dat"), 1);
    RunScript({C(300, {0, 0}, 0, {"one.common"})}, 2);
    ASSERT_EQ(Var(2), 5);
    ASSERT_EQ(CommonEvent_LoadFile("BasicData/CommonEvent.dat"), 1);  // as title processing does
    EXPECT_TRUE(g_LoadedCommonFiles.empty());
    EXPECT_EQ(g_CommonEvents.size(), 3u);
    RunScript({C(300, {0, 0}, 0, {"two.common"}), C(300, {0, 0}, 0, {"one.common"})}, 3);

    ASSERT_EQ(::chdir(cwd), 0);
    g_DataDirName = savedDir;
    EXPECT_EQ(Var(3), 7);   // two.common ran once
    EXPECT_EQ(Var(2), 10);  // and one.common ran its own event, read again
    EXPECT_EQ(g_LoadedCommonFiles.at("one.common"), 4);
}
}  // namespace
