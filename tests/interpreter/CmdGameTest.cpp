// A small game made with the writer: its common events compute known results
// with loops, branches, labels, calls by number and by name, arguments and
// return values, and the main interpreter runs them headless for a few frames,
// once in their general form and once pre-linked.
#include <unistd.h>

#include "CmdTestWorld.h"
#include "data/TempDir.h"
#include "gamedata/DataFolders.h"
#include "gamedata/GamedataNotice.h"
#include "interpreter/GameVariables.h"
#include "interpreter/PreLink.h"
#include "writer/CommonEventWriter.h"

namespace {
std::vector<CommonEventData> SampleGame() {
    std::vector<CommonEventData> list(3);
    // 0: autorun while V9 == 0.
    list[0].name = "Main";
    list[0].trigger = 0x21;
    list[0].conditionVar = V(9);
    list[0].conditionValue = 0;
    list[0].commands = {
        C(121, {V(1), 0, 0, OPT(0, 0)}),                  // sum = 0
        C(121, {V(2), 0, 0, OPT(0, 0)}),                  // i = 0
        C(179, {100}),                                    // 100 passes
        C(121, {V(2), 1, 0, OPT(1, 0)}, 1),               //   i += 1
        C(121, {V(1), V(2), 0, OPT(1, 0)}, 1),            //   sum += i
        C(498),
        C(111, {2, V(1), 5049, 0x10 | 4, V(1), 5050, 0x10 | 2}),  // sum < 5049 / sum == 5050
        C(401, {1}),
        C(121, {V(3), 99, 0, OPT(0, 0)}, 1),
        C(0, {}, 1),
        C(401, {2}),
        C(121, {V(3), 1, 0, OPT(0, 0)}, 1),
        C(0, {}, 1),
        C(499),
        C(300, {0, 1 | (1 << 24), V(1), V(4)}, 0, {"Double"}),    // V4 = Double(sum)
        C(210, {500002, 1 | (1 << 24), 10, V(6)}),                 // V6 = Countdown(10)
        C(121, {V(9), 1, 0, OPT(0, 0)}),                  // stop the autorun
        C(-1),
    };
    // 1: doubles its first argument and returns it.
    list[1].name = "Double";
    list[1].returnSlot = 0;
    list[1].commands = {C(121, {1600000, 1600000, 2, OPT(0, 2)}), C(-1)};
    // 2: counts its argument down through a label and returns the passes.
    list[2].name = "Countdown";
    list[2].returnSlot = 1;
    list[2].commands = {
        C(121, {1600001, 0, 0, OPT(0, 0)}),
        C(212, {}, 0, {"top"}),
        C(121, {1600000, 1, 0, OPT(2, 0)}),
        C(121, {1600001, 1, 0, OPT(1, 0)}),
        C(111, {1, 1600000, 0, 0x10 | 0}),
        C(401, {1}),
        C(213, {}, 1, {"top"}),
        C(499),
        C(-1),
    };
    return list;
}

class CmdGameTest : public CmdWorld, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        CmdWorld::SetUp();
        g_GamedataBoxSink = [](const std::string&, const std::string&, int) {};
        g_GamedataReportSink = [](const std::string&, const std::string&) {};
        g_DataRoot = dir.Path() + "/";
        g_DataDirName = g_DataRoot;
    }
    void TearDown() override {
        g_GamedataBoxSink = nullptr;
        g_GamedataReportSink = nullptr;
        g_DataRoot.clear();
        g_DataDirName.clear();
        CmdWorld::TearDown();
    }
    TempDir dir;
};

TEST_P(CmdGameTest, CommonEventsComputeTheirResults) {
    const auto bytes = Writer_CommonEventFile(SampleGame());
    dir.Write("BasicData/CommonEvent.dat", std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(CommonEvent_LoadFile("BasicData/CommonEvent.dat"), 1);
    ASSERT_EQ(g_CommonEvents.size(), 3u);
    std::array<int, VAR_SET_COUNT> sizes{};
    sizes.fill(100);
    g_Variables = Game_Variables(3, sizes);
    if (GetParam()) Interp_PrelinkCommonEvents();
    main.Reset(true);
    RunFrames(5);
    EXPECT_EQ(Var(1), 5050);
    EXPECT_EQ(Var(2), 100);
    EXPECT_EQ(Var(3), 1);
    EXPECT_EQ(Var(4), 10100);
    EXPECT_EQ(Var(6), 10);
    EXPECT_EQ(Var(9), 1);
    EXPECT_TRUE(main.IsIdle());
    EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : reports[0][0] + " / " + reports[0][1]);
}

INSTANTIATE_TEST_SUITE_P(Roads, CmdGameTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Prelinked" : "General"; });
}  // namespace
