#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "SaveFixture.h"
#include "gamedata/EventCommand.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/VarServices.h"
#include "interpreter/WorkMeter.h"
#include "platform/PlatFileWrite.h"
#include "platform/PlatOs.h"
#include "platform/SafeFile.h"
#include "shell/Scene.h"
#include "support/PeakMemory.h"

namespace {

constexpr int32_t kVar2 = 2000002;      // normal variable 2 as a coded number
constexpr int32_t kVar3 = 2000003;
constexpr int32_t kStr1 = 3000001;      // string variable 1

EventCommand Cmd(int32_t code, std::vector<int32_t> args) {
    EventCommand c;
    c.intArgs = {code};
    c.intArgs.insert(c.intArgs.end(), args.begin(), args.end());
    return c;
}

// The save commands run on the main interpreter of the running screen state,
// as in the game; the frame's end (the flush) is made by EndFrame as the scene
// makes it.
class SaveCommandsTest : public SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        g_System.sceneState = SCENE_RUNNING;
        g_AbortEvents = 0;
        g_Variables.strings.assign(4, std::string());
        g_Screen.interpreter.Reset(true);
    }
    void TearDown() override {
        g_AbortEvents = 0;
        g_System.errorText.clear();
        Save_ReleaseRetiredInterpreter();
        SaveTest::TearDown();
    }
    // Each run is a frame of its own, with the frame's work meter fresh as
    // the map update leaves it.
    void Run(std::vector<EventCommand> cmds, Game_Interpreter& in = g_Screen.interpreter) {
        cmds.push_back(Cmd(-1, {}));
        in.StartOwnRun(std::move(cmds), -1, -1);
        g_CommandWorkThisFrame = 0;
        in.RunFrame();
    }
    void EndFrame() { Save_FlushPending(); }
};

// A save then a load by command: the running game is replaced by what was
// saved when the command runs, every interpreter stops for the frame and the
// main one is idle; nothing after the load runs in the game that was left.
TEST_F(SaveCommandsTest, SaveThenLoadRestoresTheVariablesAndIdlesTheInterpreters) {
    g_Variables.intSets[0][2] = 42;
    Run({Cmd(220, {0, 3})});
    ASSERT_TRUE(Exists(SlotPath(3))) << g_System.errorText;

    g_Variables.intSets[0][2] = -5;
    Run({Cmd(220, {1, 3}), Cmd(220, {0, 4})});
    EXPECT_EQ(g_Variables.intSets[0][2], 42);
    EXPECT_EQ(g_AbortEvents, 1);
    EXPECT_TRUE(g_Screen.interpreter.IsIdle());
    EXPECT_EQ(g_Screen.lastSaveSlot, 3);
    EndFrame();
    EXPECT_FALSE(Exists(SlotPath(4)));
}

// A load into the running game takes the numbers, the texts and the random
// generator's state that the save holds, and the store answers through the
// running screen state.
TEST_F(SaveCommandsTest, ALoadRestoresTheTextsAndTheGeneratorState) {
    const std::string text = std::string(100000, 'q') + "end";
    g_Variables.intSets[0][2] = 42;
    g_Variables.strings[1] = text;
    Var_Random(2, 777);
    Run({Cmd(220, {0, 3})});
    ASSERT_TRUE(Exists(SlotPath(3))) << g_System.errorText;

    g_Variables.intSets[0][2] = -5;
    g_Variables.strings[1] = "changed";
    Var_Random(2, 5);
    Run({Cmd(220, {1, 3})});
    EXPECT_EQ(g_Variables.intSets[0][2], 42);
    EXPECT_EQ(g_Variables.strings[1], text);
    EXPECT_EQ(Var_Random(1), 777u);
    EXPECT_EQ(g_Variables.screen, &g_Screen);
    EXPECT_TRUE(g_System.errorText.empty()) << g_System.errorText;
}

// A load made by a common event that the main run called: the called run and
// its caller outlive the load until they have returned.
TEST_F(SaveCommandsTest, ALoadFromACalledRunKeepsTheCallerAlive) {
    g_Variables.intSets[0][2] = 42;
    Run({Cmd(220, {0, 3})});
    g_Variables.intSets[0][2] = -5;
    Game_Interpreter& main = g_Screen.interpreter;
    main.StartOwnRun({Cmd(220, {0, 4}), Cmd(-1, {})}, -1, -1);
    main.children.emplace_back();
    main.children.back().StartOwnRun({Cmd(220, {1, 3}), Cmd(220, {0, 5}), Cmd(-1, {})}, -1, -1);
    main.RunFrame();
    EXPECT_EQ(g_Variables.intSets[0][2], 42);
    EXPECT_EQ(g_AbortEvents, 1);
    EXPECT_TRUE(g_Screen.interpreter.IsIdle());
    EXPECT_TRUE(g_Screen.interpreter.children.empty());
    EXPECT_FALSE(Exists(SlotPath(4)));
    EXPECT_FALSE(Exists(SlotPath(5)));
}

// A failed load leaves the game as it is, and its run goes on at once, in the
// same frame.
TEST_F(SaveCommandsTest, AFailedLoadLetsTheRunGoOn) {
    Run({Cmd(220, {1, 9}), Cmd(220, {0, 4})});
    EXPECT_EQ(g_AbortEvents, 0);
    EXPECT_TRUE(RunningGameUntouched());
    EXPECT_TRUE(Exists(SlotPath(4)));
}

TEST_F(SaveCommandsTest, ALoadFromAParallelRunIsRefused) {
    Run({Cmd(220, {0, 3})});
    Game_Interpreter parallel;
    parallel.Reset(false);
    parallel.isParallel = 1;
    g_Variables.intSets[0][2] = -5;
    Run({Cmd(220, {1, 3})}, parallel);
    EndFrame();
    EXPECT_EQ(g_Variables.intSets[0][2], -5);
    EXPECT_EQ(g_AbortEvents, 0);
    EXPECT_FALSE(g_System.errorText.empty());
}

// Read and write of a slot's variables without loading it: the running game
// stays as it is, the writes reach the file once at the frame's end.
TEST_F(SaveCommandsTest, SlotVariablesAreReadAndWrittenWithoutLoading) {
    g_Variables.intSets[0][2] = 42;
    Run({Cmd(220, {0, 2})});
    g_Variables.intSets[0][2] = 7;
    // 222: value 99 into variable 3 of slot 2; 221: variable 2 of slot 2 into
    // variable 3 of the running game.
    Run({Cmd(222, {99, 2, kVar3}), Cmd(222, {100, 2, kVar3}), Cmd(221, {kVar2, 2, kVar3}),
         Cmd(221, {kVar3, 2, kVar2})});
    EXPECT_EQ(g_Variables.intSets[0][2], 100);
    EXPECT_EQ(g_Variables.intSets[0][3], 42);
    EXPECT_EQ(g_SaveManager.pending.size(), 1u);

    const int before = g_SaveFlushCount;
    EndFrame();
    EXPECT_EQ(g_SaveFlushCount, before + 1);
    EXPECT_TRUE(g_SaveManager.pending.empty());
    // What the file now holds, read afresh.
    g_SaveManager.Clear();
    EXPECT_EQ(g_SaveManager.ReadSlotInt(2, kVar3, SAVE_DEFAULT_PREFIX), 100);
    EXPECT_EQ(g_SaveManager.ReadSlotInt(2, kVar2, SAVE_DEFAULT_PREFIX), 42);
}

// A slot without a file: its file is made at once, and the frame's end
// writes a whole save of a fresh game holding the value.
TEST_F(SaveCommandsTest, WritingASlotWithoutAFileMakesIt) {
    g_SaveManager.WriteSlotString(5, kStr1, "north gate", SAVE_DEFAULT_PREFIX);
    ASSERT_TRUE(Exists(SlotPath(5)));
    EXPECT_TRUE(ReadFile(SlotPath(5)).empty());
    EXPECT_EQ(g_SaveManager.ReadSlotString(5, kStr1, SAVE_DEFAULT_PREFIX), "north gate");
    Save_FlushPending();
    g_SaveManager.Clear();
    EXPECT_EQ(g_SaveManager.ReadSlotString(5, kStr1, SAVE_DEFAULT_PREFIX), "north gate");
    EXPECT_TRUE(RunningGameUntouched());
}

// The codes relative to the running script are refused, each reader and
// writer by its own table, up to the edges of both ranges; a refused code
// touches no file (a read of a slot without a file marks it missing).
TEST_F(SaveCommandsTest, ScriptRelativeCodesAreRefused) {
    struct Case {
        int32_t code;
        bool intRefused, stringRefused;
    } cases[] = {{1100000, true, false}, {1100003, true, false}, {1199999, true, false},
                 {1600000, true, true},  {1600005, true, true},  {1699999, true, true},
                 {1099999, false, false}, {1200000, false, false}, {1599999, false, false},
                 {1700000, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        g_SaveManager = Game_SaveManager();
        g_SaveManager.WriteSlotInt(7, c.code, 5, SAVE_DEFAULT_PREFIX);
        EXPECT_EQ(g_SaveManager.pending.empty(), c.intRefused);
        g_SaveManager = Game_SaveManager();
        g_SaveManager.WriteSlotString(7, c.code, "x", SAVE_DEFAULT_PREFIX);
        EXPECT_EQ(g_SaveManager.pending.empty(), c.stringRefused);
        g_SaveManager = Game_SaveManager();
        EXPECT_EQ(g_SaveManager.ReadSlotInt(8, c.code, SAVE_DEFAULT_PREFIX), 0);
        EXPECT_EQ(g_SaveManager.missing.empty(), c.intRefused);
        g_SaveManager = Game_SaveManager();
        EXPECT_EQ(g_SaveManager.ReadSlotString(8, c.code, SAVE_DEFAULT_PREFIX), "");
        EXPECT_EQ(g_SaveManager.missing.empty(), c.stringRefused);
    }
    g_SaveManager = Game_SaveManager();
    EXPECT_EQ(g_SaveManager.ReadSlotInt(-1, kVar2, SAVE_DEFAULT_PREFIX), 0);
    EXPECT_NE(g_SaveManager.ReadSlotString(-1, kStr1, SAVE_DEFAULT_PREFIX), "");
    g_SaveManager.WriteSlotInt(-1, kVar2, 5, SAVE_DEFAULT_PREFIX);
    g_SaveManager.WriteSlotString(-1, kStr1, "x", SAVE_DEFAULT_PREFIX);
    EXPECT_TRUE(g_SaveManager.pending.empty());
    EXPECT_TRUE(g_SaveManager.missing.empty());
}

// Only slots marked pending reach their files at the flush: a slot that was
// only read, or that was saved whole since its variable was written, is not
// written again; the marks are gone afterwards.
TEST_F(SaveCommandsTest, TheFlushWritesOnlyThePendingSlots) {
    g_Variables.intSets[0][2] = 42;
    ASSERT_TRUE(g_SaveManager.SaveSlot(1, SAVE_DEFAULT_PREFIX));
    ASSERT_TRUE(g_SaveManager.SaveSlot(2, SAVE_DEFAULT_PREFIX));
    g_SaveManager.Clear();
    EXPECT_EQ(g_SaveManager.ReadSlotInt(1, kVar2, SAVE_DEFAULT_PREFIX), 42);  // read only
    g_SaveManager.WriteSlotInt(2, kVar2, 9, SAVE_DEFAULT_PREFIX);               // then saved whole
    ASSERT_TRUE(g_SaveManager.SaveSlot(2, SAVE_DEFAULT_PREFIX));
    g_SaveManager.WriteSlotString(3, kStr1, "eight", SAVE_DEFAULT_PREFIX);       // pending
    ASSERT_TRUE(g_System.errorText.empty()) << g_System.errorText;
    std::filesystem::remove(SlotPath(1));
    std::filesystem::remove(SlotPath(2));
    Save_FlushPending();
    EXPECT_FALSE(Exists(SlotPath(1)));
    EXPECT_FALSE(Exists(SlotPath(2)));
    EXPECT_FALSE(ReadFile(SlotPath(3)).empty());
    EXPECT_TRUE(g_SaveManager.pending.empty());
    // A second flush has nothing to write.
    std::filesystem::remove(SlotPath(3));
    Save_FlushPending();
    EXPECT_FALSE(Exists(SlotPath(3)));
}

// A save needs the room of its image but for 200 bytes: with one byte less
// free it is refused with the report and nothing is written.
TEST_F(SaveCommandsTest, TheFreeSpaceMarginIs200Bytes) {
    ASSERT_TRUE(g_SaveManager.SaveSlot(1, SAVE_DEFAULT_PREFIX));
    const int64_t length = static_cast<int64_t>(ReadFile(SlotPath(1)).size());
    ASSERT_GT(length, 200);
    std::filesystem::remove(SlotPath(1));
    reports.clear();
    Plat_SetFreeDiskBytes(length - 201);
    EXPECT_FALSE(g_SaveManager.SaveSlot(1, SAVE_DEFAULT_PREFIX));
    EXPECT_FALSE(Exists(SlotPath(1)));
    EXPECT_EQ(reports.size(), 1u);
    Plat_SetFreeDiskBytes(length - 200);
    EXPECT_TRUE(g_SaveManager.SaveSlot(1, SAVE_DEFAULT_PREFIX));
    Plat_SetFreeDiskBytes(-1);
    EXPECT_EQ(static_cast<int64_t>(ReadFile(SlotPath(1)).size()), length);
}

// Reading a slot's file clears the published script position in every mode,
// so later reports of the same command name no script; a slot already cached
// is answered without reading and leaves it alone.
TEST_F(SaveCommandsTest, ReadingASlotFileClearsTheScriptPosition) {
    ASSERT_TRUE(g_SaveManager.SaveSlot(1, SAVE_DEFAULT_PREFIX));
    g_SaveManager.Clear();
    g_CurrentInterpreter = &g_Screen.interpreter;
    g_SaveManager.ReadSlotInt(1, kVar2, SAVE_DEFAULT_PREFIX);
    EXPECT_EQ(g_CurrentInterpreter, nullptr);
    g_CurrentInterpreter = &g_Screen.interpreter;
    g_SaveManager.ReadSlotInt(1, kVar2, SAVE_DEFAULT_PREFIX);
    EXPECT_EQ(g_CurrentInterpreter, &g_Screen.interpreter);
    g_CurrentInterpreter = nullptr;
}

// Slot names from scripts never leave the save folder and fit a file name:
// refused with a report, nothing saved, read or written.
TEST_F(SaveCommandsTest, UnsafeSlotNamesAreRefused) {
    const std::string names[] = {"../outside.sav", "/tmp/abs.sav", std::string(300, 'a')};
    for (const std::string& name : names) {
        g_System.errorText.clear();
        g_Variables.strings[1] = name;
        Run({Cmd(220, {0, kStr1}), Cmd(222, {5, kStr1, kVar2}), Cmd(221, {kVar3, kStr1, kVar2})});
        EXPECT_FALSE(g_System.errorText.empty()) << name;
        EXPECT_TRUE(g_SaveManager.snapshots.empty()) << name;
        EXPECT_TRUE(g_SaveManager.pending.empty()) << name;
    }
    // A plain name is the whole file name (slot 0).
    g_Variables.strings[1] = "Save/Camp.sav";
    Run({Cmd(220, {0, kStr1})});
    EXPECT_TRUE(Exists(dir.Path() + "/Save/Camp.sav")) << g_System.errorText;
}

// A flush whose write fails tells the player once, and the slot's change is
// still in the cache.
TEST_F(SaveCommandsTest, AFailedFlushIsReportedOnce) {
    g_SaveManager.WriteSlotString(1, kStr1, "eleven", SAVE_DEFAULT_PREFIX);
    g_SaveManager.WriteSlotString(2, kStr1, "twelve", SAVE_DEFAULT_PREFIX);
    ASSERT_EQ(g_SaveManager.pending.size(), 2u);
    reports.clear();
    Plat_SetWriteFailureAfter(0);
    Save_FlushPending();
    Plat_SetWriteFailureAfter(-1);
    ASSERT_EQ(reports.size(), 1u);
    // The first slot with the reason its write failed, as a save's report gives it.
    const size_t at = reports[0].find(SlotPath(1) + " (");
    EXPECT_NE(at, std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find(") (+1)|", at), std::string::npos) << reports[0];
    EXPECT_TRUE(g_SaveManager.pending.empty());
    EXPECT_EQ(g_SaveManager.ReadSlotString(1, kStr1, SAVE_DEFAULT_PREFIX), "eleven");
}

}  // namespace

namespace {
// The running game's variable database given many rows of one number.
void ManyRows(size_t rows) {
    DBTable& flags = g_VariableDB.tables[1];
    flags.rows.assign(rows, flags.rows[0]);
    for (size_t i = 0; i < rows; ++i) flags.rows[i].ints.assign(1, static_cast<int32_t>(i));
    g_VariableDB.types[1].dataNames.resize(rows);
}
}  // namespace

// What a slot read into the cache builds is charged to its file's memory
// budget in full: the heap the parsed slot holds is never more than charged.
TEST_F(SaveCommandsTest, ASlotReadIntoTheCacheChargesWhatItBuilds) {
    if (!PeakMemory_Counted()) GTEST_SKIP() << "counted only in sanitizer builds";
    ManyRows(20000);
    Run({Cmd(220, {0, 2})});
    ASSERT_TRUE(Exists(SlotPath(2))) << g_System.errorText;
    g_SaveManager.Clear();
    PeakMemory_Start();
    EXPECT_EQ(g_SaveManager.ReadSlotInt(2, kVar2, SAVE_DEFAULT_PREFIX), 42);
    PeakMemory_Stop();
    const int64_t held = peak_memory_detail::g_Live.load();
    EXPECT_GT(held, 20000 * 48);
    EXPECT_GE(g_SaveManager.CachedBytes(), held);
}

// Slots read one after another (a title screen listing its slots) stay
// cached only within the cache's memory: the least recently read go first, a
// slot waiting to be written stays, and every slot still reads right.
TEST_F(SaveCommandsTest, TheSlotCacheKeepsWhatFitsItsMemory) {
    ManyRows(5000);
    for (int slot = 1; slot <= 6; ++slot) {
        g_Variables.intSets[0][2] = 100 + slot;
        Run({Cmd(220, {0, slot})});
    }
    g_SaveManager.Clear();
    ASSERT_EQ(g_SaveManager.ReadSlotInt(1, kVar2, SAVE_DEFAULT_PREFIX), 101);
    const int64_t one = g_SaveManager.CachedBytes();
    ASSERT_GT(one, 0);
    Save_SetSlotCacheBudget(3 * one);
    Run({Cmd(222, {7, 1, kVar3})});  // slot 1 waits to be written
    for (int round = 0; round < 2; ++round)
        for (int slot = 2; slot <= 6; ++slot) {
            SCOPED_TRACE(slot);
            EXPECT_EQ(g_SaveManager.ReadSlotInt(slot, kVar2, SAVE_DEFAULT_PREFIX), 100 + slot);
            EXPECT_LE(g_SaveManager.CachedBytes(), 3 * one);
            EXPECT_LE(g_SaveManager.snapshots.size(), 3u);
        }
    EXPECT_EQ(g_SaveManager.ReadSlotInt(1, kVar3, SAVE_DEFAULT_PREFIX), 7);
    Save_SetSlotCacheBudget(0);
    EndFrame();
    g_SaveManager.Clear();
    EXPECT_EQ(g_SaveManager.ReadSlotInt(1, kVar3, SAVE_DEFAULT_PREFIX), 7);
}

// The cache lets go of the slot read least recently, not of the one that came
// into it first: slot 1, read again after slots 2 and 3 came in, outlives
// slot 2 when slot 4 no longer fits. Once the files are gone, what is still
// cached reads as before and what was let go reads as nothing.
TEST_F(SaveCommandsTest, TheSlotCacheLetsGoOfTheLeastRecentlyReadSlot) {
    ManyRows(5000);
    for (int slot = 1; slot <= 4; ++slot) {
        g_Variables.intSets[0][2] = 100 + slot;
        Run({Cmd(220, {0, slot})});
    }
    g_SaveManager.Clear();
    ASSERT_EQ(g_SaveManager.ReadSlotInt(1, kVar2, SAVE_DEFAULT_PREFIX), 101);
    const int64_t one = g_SaveManager.CachedBytes();
    ASSERT_GT(one, 0);
    Save_SetSlotCacheBudget(3 * one);
    ASSERT_EQ(g_SaveManager.ReadSlotInt(2, kVar2, SAVE_DEFAULT_PREFIX), 102);
    ASSERT_EQ(g_SaveManager.ReadSlotInt(3, kVar2, SAVE_DEFAULT_PREFIX), 103);
    ASSERT_EQ(g_SaveManager.ReadSlotInt(1, kVar2, SAVE_DEFAULT_PREFIX), 101);  // read again: now the newest
    ASSERT_EQ(g_SaveManager.ReadSlotInt(4, kVar2, SAVE_DEFAULT_PREFIX), 104);  // past the budget: one must go
    Save_SetSlotCacheBudget(0);

    for (int slot = 1; slot <= 4; ++slot) std::filesystem::remove(SlotPath(slot));
    EXPECT_EQ(g_SaveManager.ReadSlotInt(1, kVar2, SAVE_DEFAULT_PREFIX), 101);
    EXPECT_EQ(g_SaveManager.ReadSlotInt(3, kVar2, SAVE_DEFAULT_PREFIX), 103);
    EXPECT_EQ(g_SaveManager.ReadSlotInt(4, kVar2, SAVE_DEFAULT_PREFIX), 104);
    EXPECT_EQ(g_SaveManager.ReadSlotInt(2, kVar2, SAVE_DEFAULT_PREFIX), 0);
}

// Every slot a game saves (220) or writes (222) stays cached only within the
// cache's memory, as a slot read does: a game that puts a long string into
// slot after slot, a save a frame or many writes in one frame, holds a few of
// them at a time, not all, and every slot still reads what was put into it.
// (A cache of 8 MiB and strings of 2 MiB stand for 256 MiB and 8 MiB.)
TEST_F(SaveCommandsTest, SavedAndWrittenSlotsStayWithinTheCacheMemory) {
    constexpr int64_t kBudget = int64_t{8} << 20;
    constexpr size_t kString = size_t{2} << 20;
    constexpr int kSlots = 8;
    Save_SetSlotCacheBudget(kBudget);
    g_Variables.strings[1] = std::string(kString, 's');
    PeakMemory_Start();
    for (int slot = 1; slot <= kSlots; ++slot) {
        g_Variables.intSets[0][2] = slot;
        Run({Cmd(220, {0, slot})});
        EndFrame();
        EXPECT_LE(g_SaveManager.CachedBytes(), kBudget) << slot;
    }
    std::vector<EventCommand> writes;
    for (int slot = kSlots + 1; slot <= 2 * kSlots; ++slot) writes.push_back(Cmd(222, {kStr1, slot, kStr1}));
    Run(writes);
    EXPECT_LE(g_SaveManager.CachedBytes(), kBudget);
    EndFrame();
    for (int slot = 1; slot <= 2 * kSlots; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_GT(std::filesystem::file_size(SlotPath(slot)), kString);
        if (slot <= kSlots) {
            EXPECT_EQ(g_SaveManager.ReadSlotInt(slot, kVar2, SAVE_DEFAULT_PREFIX), slot);
        }
        EXPECT_EQ(g_SaveManager.ReadSlotString(slot, kStr1, SAVE_DEFAULT_PREFIX), g_Variables.strings[1]);
        EXPECT_LE(g_SaveManager.CachedBytes(), kBudget);
    }
    const int64_t peak = PeakMemory_Stop();
    Save_SetSlotCacheBudget(0);
    EXPECT_TRUE(reports.empty()) << reports[0];
    // The cache, and one slot on its way (the string written, the slot's
    // copy, its image built and sealed, a file read): the 16 slots held at
    // once would take 32 MiB and more.
    if (PeakMemory_Counted()) {
        EXPECT_LT(peak, kBudget + 6 * static_cast<int64_t>(kString)) << (peak >> 20) << " MiB";
    }
}

// The frame's work meter holds a script's saves and slot reads: under a
// meter lowered to two and a half passes' worth, a script of ten such
// commands ends its frame at the third. A save of an image of B bytes
// draws 2 B (built) + B / 4 (written, its first MiB; B / 2 past it) + 36,000 (the write's open and
// rename) + 560,000 (its flushes, durable at once). A slot read that
// misses the cache draws its file's open and read, its path's parts, its
// descramble and parse: the meter is set from one such read made first,
// and the rule is the same.
TEST_F(SaveCommandsTest, SavesAndSlotReadsInALoopAreHeldByTheMeter) {
    ManyRows(20000);
    g_Variables.intSets[0][2] = 42;
    Run({Cmd(220, {0, 1}), Cmd(220, {0, 2})});
    const int64_t bytes = static_cast<int64_t>(std::filesystem::file_size(SlotPath(1)));
    g_SaveManager.Clear();
    ASSERT_EQ(g_SaveManager.ReadSlotInt(1, kVar2, SAVE_DEFAULT_PREFIX), 42);
    // One slot fits the cache: slots read in turn always miss it.
    Save_SetSlotCacheBudget(g_SaveManager.CachedBytes());
    g_SaveManager.Clear();
    g_CommandWorkThisFrame = 0;
    Run({Cmd(221, {kVar3, 1, kVar2})});
    const int64_t readUnits = g_CommandWorkThisFrame;
    ASSERT_GT(readUnits, (bytes + 15) / 16 + bytes / 16);
    g_CommandWorkThisFrame = 0;
    struct Case {
        const char* what;
        EventCommand first, second;
        int64_t units;
    } cases[] = {
        {"saves", Cmd(220, {0, 3}), Cmd(220, {0, 3}),
         2 * bytes + (std::min<int64_t>(bytes, 1 << 20) + 3) / 4 + (std::max<int64_t>(bytes - (1 << 20), 0) + 1) / 2 +
             36000 + 560000},
        {"slot reads", Cmd(221, {kVar3, 1, kVar2}), Cmd(221, {kVar3, 2, kVar2}), readUnits},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<EventCommand> script;
        for (int i = 0; i < 5; ++i) script.insert(script.end(), {c.first, c.second});
        g_SaveManager.Clear();
        g_InterpWorkBudget = static_cast<int>(c.units * 5 / 2);
        Run(script);
        EXPECT_GE(g_Screen.interpreter.line, 2);
        EXPECT_LE(g_Screen.interpreter.line, 3);
        g_InterpWorkBudget = INTERP_WORK_BUDGET;
        g_CommandWorkThisFrame = 0;
        EndFrame();
    }
    Save_SetSlotCacheBudget(0);
    EXPECT_EQ(g_Variables.intSets[0][3], 42);
}

// The disk's waits a frame makes, counted through the write helper: the
// files the frame's commands wrote (text files, slot variables flushed at
// its end) reach the disk together at its end, one wait however many there
// were and none when nothing was written; a save is on the disk before its
// command reports it done, one wait more.
TEST_F(SaveCommandsTest, AFrameWaitsOnTheDiskOnceAndASaveOnceMore) {
    const auto writeText = [](const std::string& name) {
        EventCommand c = Cmd(122, {kStr1, 6 << 8, 0});
        c.stringArgs = {name};
        return c;
    };
    const auto writes = [&](int n) {
        std::vector<EventCommand> cmds;
        for (int i = 0; i < n; ++i) cmds.push_back(writeText("out" + std::to_string(i % 7) + ".txt"));
        return cmds;
    };
    const auto join = [](std::vector<EventCommand> a, const std::vector<EventCommand>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* what;
        std::vector<EventCommand> frame;
        uint64_t waitsInCommands;  // before the frame's end
        uint64_t waits;            // the whole frame
    };
    const Case cases[] = {
        {"no file written", {Cmd(121, {kVar2, 1, 0, 1 << 8})}, 0, 0},
        {"one text file", writes(1), 0, 1},
        {"200 text files", writes(200), 0, 1},
        {"variables of three slots", {Cmd(222, {1, 4, kVar2}), Cmd(222, {2, 5, kVar2}), Cmd(222, {3, 6, kVar2})}, 0, 1},
        {"a save", {Cmd(220, {0, 1})}, 1, 1},
        {"text files and a save", join(join(writes(50), {Cmd(220, {0, 2})}), writes(50)), 1, 2},
        {"text files, slot variables and a save", join(writes(20), {Cmd(222, {9, 7, kVar2}), Cmd(220, {0, 3})}), 1, 2},
    };
    g_Variables.strings[1] = "a line";
    // The slots whose variables the frames write hold a saved game.
    for (const int slot : {4, 5, 6, 7}) ASSERT_TRUE(g_SaveManager.SaveSlot(slot, SAVE_DEFAULT_PREFIX));
    Save_FlushPending();
    SafeFile_SyncWritten();  // the fixture's files are no frame's
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t before = SafeFile_SyncCount();
        Run(c.frame);
        EXPECT_EQ(SafeFile_SyncCount() - before, c.waitsInCommands);
        EndFrame();
        Scene_EndFrameFiles();
        EXPECT_EQ(SafeFile_SyncCount() - before, c.waits);
        EXPECT_TRUE(reports.empty()) << reports.front();
        EXPECT_TRUE(g_System.errorText.empty()) << g_System.errorText;
    }
    EXPECT_EQ(TempDir::Read(dir / "out6.txt"), "a line");
    EXPECT_TRUE(Exists(SlotPath(3)));
    EXPECT_EQ(g_SaveManager.ReadSlotInt(7, kVar2, SAVE_DEFAULT_PREFIX), 9);
}
