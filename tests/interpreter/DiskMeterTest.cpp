// The disk meter: the bytes a frame's commands hand the disk hold the
// script that spent it, and only that one. Scripts write files for real
// (the safe writer), under a disk meter lowered to 1 MiB (a light share of
// 32 KiB); the work meter, left whole, never holds them here.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "InterpTestWorld.h"
#include "interpreter/GameVariables.h"
#include "interpreter/WorkMeter.h"
#include "platform/SafeFile.h"
#include "platform/ScriptWork.h"

namespace {

constexpr uint64_t kDiskBudget = uint64_t{1} << 20;

// A command of the test's own: writes Arg(1) KiB to a file of the script's
// own (Arg(2)) and counts itself in variable Arg(2).
constexpr int kWrite = 5002;
std::string s_Folder;
bool WriteCommand(Game_Interpreter& in) {
    const std::string bytes(static_cast<size_t>(std::max(in.Arg(1), 0)) << 10, 'w');
    const std::string name = "out" + std::to_string(in.Arg(2)) + ".bin";
    EXPECT_EQ(SafeFile_Write(s_Folder, name, bytes.data(), bytes.size()), SAFE_OK);
    ++g_Variables.intSets[0][static_cast<size_t>(in.Arg(2))];
    return true;
}

EventCommand Write(int kib, int counter, int indent = 1) { return C(kWrite, {kib, counter}, indent); }
EventCommand Wait(int frames, int indent = 1) { return C(180, {frames}, indent); }

class DiskMeterTest : public InterpWorld {
protected:
    void SetUp() override {
        InterpWorld::SetUp();
        s_Folder = dir_.Path();
        saved_ = Interp_GetCommand(kWrite);
        Interp_RegisterCommand(kWrite, WriteCommand, CMD_NEXT);
        g_InterpDiskBudget = kDiskBudget;
    }
    void TearDown() override {
        Interp_RegisterCommand(kWrite, saved_.fn, saved_.end);
        g_InterpDiskBudget = FILE_WORK_DISK_BYTES_PER_FRAME;
        InterpWorld::TearDown();
    }

private:
    TempDir dir_;
    InterpCommandEntry saved_;
};

// An endless loop writing 64 KiB a command, then a script writing 16 KiB
// and waiting a frame (under its light share). Frame 1: the spender hands
// the disk 16 writes (1 MiB) and is held before its 17th; the light one
// runs. Every later frame: the spender, a known spender, again 16 writes
// (the light one's 16 KiB comes after it), and the light one its one. No
// frame hands the disk more than the meter, one command past it and the
// light one's write, and the files are whole.
TEST_F(DiskMeterTest, TheDiskSpenderIsHeldAndALightWriterKeepsItsFrames) {
    Game_Interpreter spender, light;
    StartExtra(spender, 2, {C(170), Write(64, 1), C(498), C(-1)});
    StartExtra(light, 3, {C(170), Write(16, 2), Wait(1), C(498), C(-1)});
    for (int frame = 1; frame <= 8; ++frame) {
        SCOPED_TRACE(frame);
        const int32_t spent = Var(1);
        RunFrames(1);
        EXPECT_EQ(Var(1) - spent, 16);
        EXPECT_EQ(Var(2), frame);
        EXPECT_LE(g_DiskBytesThisFrame, kDiskBudget + (16 << 10));
    }
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(TempDir::Read(s_Folder + "/out1.bin"), std::string(64 << 10, 'w'));
}

// Scripts that were not held last frame may each hand the disk their light
// share (32 KiB) whatever others wrote: a writer of 7 KiB a command four
// times a frame, beside a spender of 256 KiB a command, writes its four in
// every frame, before or after the spender, and no frame hands the disk
// more than the meter, the spender's command past it and the writer's four.
TEST_F(DiskMeterTest, AWriterWithinItsLightShareRunsBesideASpenderInEitherOrder) {
    for (const bool spenderFirst : {true, false}) {
        SCOPED_TRACE(spenderFirst);
        extra.clear();
        SetVar(1, 0);
        SetVar(2, 0);
        Game_Interpreter spender, steady;
        const std::vector<EventCommand> steadyList = {C(170), Write(7, 2), Write(7, 2), Write(7, 2), Write(7, 2),
                                                      Wait(1), C(498), C(-1)};
        if (spenderFirst) StartExtra(spender, 2, {C(170), Write(256, 1), C(498), C(-1)});
        StartExtra(steady, 3, steadyList);
        if (!spenderFirst) StartExtra(spender, 2, {C(170), Write(256, 1), C(498), C(-1)});
        for (int frame = 1; frame <= 6; ++frame) {
            RunFrames(1);
            EXPECT_EQ(Var(2), 4 * frame) << "frame " << frame;
            EXPECT_GE(Var(1), frame) << "frame " << frame;
            EXPECT_LE(g_DiskBytesThisFrame, kDiskBudget + (256 << 10) + (28 << 10)) << "frame " << frame;
        }
        extra.clear();
    }
}

// A frame whose scripts hand the disk less than the meter (a save and a
// few files, 900 KiB) holds nobody: every write of it ends in its frame.
TEST_F(DiskMeterTest, FramesUnderTheMeterHoldNobody) {
    Game_Interpreter a, b;
    StartExtra(a, 2, {C(170), Write(300, 1), Write(300, 1), Wait(1), C(498), C(-1)});
    StartExtra(b, 3, {C(170), Write(300, 2), Wait(1), C(498), C(-1)});
    RunFrames(10);
    EXPECT_EQ(Var(1), 20);
    EXPECT_EQ(Var(2), 10);
}

}  // namespace
