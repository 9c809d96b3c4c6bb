// Command 140 and the music items of the variable operation+ through the
// shell's links to the sound manager.
#include "SoundTestFixture.h"
#include "interpreter/CmdServices.h"
#include "interpreter/Dispatch.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/InterpServices.h"
#include "interpreter/VarServices.h"
#include "shell/ServiceLinks.h"

namespace {

EventCommand Command(std::vector<int32_t> ints, std::vector<std::string> strings = {}) {
    EventCommand c;
    c.intArgs = std::move(ints);
    c.stringArgs = std::move(strings);
    return c;
}

class SoundCommandTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        savedCmd_ = g_CmdServices;
        savedInterp_ = g_InterpServices;
        savedVar_ = g_VarServices;
        Shell_LinkServices();
    }
    void TearDown() override {
        g_CmdServices = savedCmd_;
        g_InterpServices = savedInterp_;
        g_VarServices = savedVar_;
        SoundTest::TearDown();
    }
    static void Run(std::vector<EventCommand> cmds) {
        cmds.push_back(Command({EventCommand::CODE_END}));
        Game_Interpreter in;
        in.StartOwnRun(std::move(cmds), -1, -1);
        in.RunFrame();
    }
    static int32_t Info(int item) { return g_CmdServices.soundInfo(item); }

private:
    Cmd_Services savedCmd_;
    Interp_Services savedInterp_;
    Var_Services savedVar_;
};

}  // namespace

TEST_F(SoundCommandTest, MusicItemsFollowWhatPlays) {
    WriteTone("a.wav", 48000);   // one second
    WriteTone("b.wav", 24000);   // half a second
    SetRow(0, 1, "a.wav");
    EXPECT_EQ(Info(1), -1);
    EXPECT_EQ(Info(3), 0);
    EXPECT_EQ(Info(5), 0);
    // BGM entry 1 from the list, then a BGS named by file.
    Run({Command({140, 0 | (0 << 4) | (1 << 8)}),
         Command({140, 0 | (1 << 4) | (2 << 24)}, {"b.wav"})});
    EXPECT_EQ(Info(1), 1);
    EXPECT_EQ(Info(2), -1);  // by file name
    EXPECT_EQ(Info(5), 1000);
    EXPECT_EQ(Info(6), 500);
    Pull(200);
    EXPECT_GE(Info(3), 150);
    EXPECT_LE(Info(3), 250);
    EXPECT_GE(Info(4), 150);
    // "INITIALIZE" stops the music and the background sound.
    Run({Command({140, 0 | (2 << 24)}, {"INITIALIZE"})});
    EXPECT_EQ(Info(1), -1);
    EXPECT_EQ(Info(3), 0);
    EXPECT_EQ(Info(6), 0);
}
