/*
 * Pins the random generator and the replay record. Rand_Generate takes a mode: 2 seeds the state,
 * a zero seed taking it from the tick count; 0 advances and returns the next value; 1 returns the
 * current state without advancing. Game_Replay stores input as runs of equal values beside a
 * values list, and it saves and reads them through the save stream. Replay_PlayInput plays them
 * back into eight flags and reports through the error box when the data ends or a seed check
 * fails. The replay tests set g_System, g_Replay and the playback flags themselves and reset them
 * at the end.
 */
#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "catalog/MessageCatalog.h"
#include "save/SaveStream.h"
#include "shell/ErrorReporter.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "shell/Random.h"
#include "shell/Replay.h"

TEST(Random, SequenceFromStateOne) {
    Rand_Generate(2, 1);
    // The tenth raw product, 2007237709, is above 2,000,000,000 and skipped.
    const uint32_t expected[] = {16807,      282475249, 1622650073, 984943658, 1144108930,
                                 470211272,  101027544, 1457850878, 1458777923, 823564440};
    for (uint32_t e : expected) EXPECT_EQ(Rand_Generate(0), e);
    // Mode 1 reads back the state left by the last draw without advancing it.
    EXPECT_EQ(Rand_Generate(1), 823564440u);
}

TEST(Random, NeverAboveTwoBillionAndZeroReseeds) {
    Rand_Generate(2, 123456789);
    // Every one of 10,000 draws stays within 1..2,000,000,000.
    for (int i = 0; i < 10000; ++i) {
        uint32_t v = Rand_Generate(0);
        ASSERT_GT(v, 0u);
        ASSERT_LE(v, 2000000000u);
    }
    // A zero seed takes its state from the ticks, and mode 1 then reads that same state back.
    const uint32_t seeded = Rand_Generate(2, 0);
    EXPECT_GE(seeded, 1u);
    EXPECT_LE(seeded, 2000000000u);
    EXPECT_EQ(Rand_Generate(1), seeded);
}

// The generator is seeded with the tick count itself; only values it could
// never hold are folded into 1..2,000,000,000.
TEST(Random, SeedIsTheTickCount) {
    // Ticks within 1..2,000,000,000 are kept and all others are folded: 0 and 2,000,000,001 become
    // 1, and 4,294,967,295 becomes 294,967,295, which is 4,000,000,000 less.
    const struct {
        uint64_t ticks;
        uint32_t state;
    } cases[] = {
        {0, 1u}, {1, 1u}, {12345, 12345u}, {1999999999, 1999999999u}, {2000000000, 2000000000u},
        {2000000001, 1u}, {4294967295ull, 294967295u},
    };
    for (const auto& c : cases) EXPECT_EQ(Rand_SeedFromTicks(c.ticks), c.state) << c.ticks;

    // VORN_SEED=N stands for the tick count: the state the scripts read is N.
    PlatEnv env;
    env.Set("VORN_SEED", "4242");
    // Reloading the config makes VORN_SEED take effect before the zero seed is drawn.
    Plat_ReloadConfig();
    EXPECT_EQ(Rand_Generate(2, 0), 4242u);
    EXPECT_EQ(Rand_Generate(1), 4242u);
}

TEST(Replay, EqualFramesRecordAsRunsOf240) {
    Rand_Generate(2, 77);
    Game_Replay r;
    ASSERT_EQ(r.runs.size(), 1u);
    EXPECT_EQ(r.runs[0], REPLAY_TAG_SEED);
    EXPECT_EQ(r.values[0], 77);
    // Behind the seed entry, 500 equal frames write two full runs of 240, and the other 20 stay
    // pending in runCount.
    for (int i = 0; i < 500; ++i) r.Record(0x10);
    EXPECT_EQ(r.runs, (std::vector<uint8_t>{250, 240, 240}));
    EXPECT_EQ(r.values, (std::vector<int32_t>{77, 0x10, 0x10}));
    EXPECT_EQ(r.runCount, 20);
    // A new value writes the pending 20 as their own run and starts counting the new value at 1.
    r.Record(0x01);
    EXPECT_EQ(r.runs.back(), 20);
    EXPECT_EQ(r.runCount, 1);
    EXPECT_EQ(r.currentValue, 0x01);
    // FlushRun writes the pending run of 1 and clears the count.
    r.FlushRun();
    EXPECT_EQ(r.runs.back(), 1);
    EXPECT_EQ(r.values.back(), 0x01);
    EXPECT_EQ(r.runCount, 0);
}

TEST(Replay, SaveBlockRoundTripAndDamage) {
    Rand_Generate(2, 1234567);
    Game_Replay r;
    for (int i = 0; i < 3; ++i) r.Record(0x21);
    for (int i = 0; i < 2; ++i) r.Record(0x00);
    r.FlushRun();
    // A check entry with a negative value is added by hand so that the saved block carries one.
    r.runs.push_back(REPLAY_TAG_CHECK);
    r.values.push_back(-5);

    // The first pass only measures the block's size in g_SavePos; the second fills g_SaveBuffer,
    // and both must end at the same position.
    Save_BeginWrite(true);
    r.WriteSave(true);
    const int64_t measured = g_SavePos;
    Save_BeginWrite(false);
    r.WriteSave(true);
    ASSERT_EQ(g_SavePos, measured);
    std::vector<uint8_t> image = g_SaveBuffer;
    EXPECT_EQ(image, (std::vector<uint8_t>{1, 4, 0, 0, 0, 250, 0x87, 0xD6, 0x12, 0, 3, 0x21, 2, 0, 251,
                                           0xFB, 0xFF, 0xFF, 0xFF}));

    Save_BeginRead(image);
    Game_Replay back(false);
    ASSERT_TRUE(back.ReadSave());
    EXPECT_EQ(back.runs, r.runs);
    EXPECT_EQ(back.values, r.values);

    // Every truncation of the image fails, sets g_SaveOverrun and leaves no runs.
    for (size_t cut = 1; cut < image.size(); ++cut) {
        SCOPED_TRACE(cut);
        Save_BeginRead(std::vector<uint8_t>(image.begin(), image.begin() + cut));
        Game_Replay damaged(false);
        EXPECT_FALSE(damaged.ReadSave());
        EXPECT_EQ(g_SaveOverrun, 1);
        EXPECT_TRUE(damaged.runs.empty());
    }

    Save_BeginRead({1, 0xFF, 0xFF, 0xFF, 0x7F});  // a count the block cannot hold
    Game_Replay huge(false);
    EXPECT_FALSE(huge.ReadSave());

    // A leading 0 marks the block absent: the read succeeds after one byte and leaves the rest
    // unread.
    Save_BeginRead({0, 9, 9});  // absent: nothing else is read
    Game_Replay absent(false);
    EXPECT_TRUE(absent.ReadSave());
    EXPECT_EQ(g_SavePos, 1);
}

namespace {
// Counts the polls made while the report box waits.
int g_PollsInReport = 0;
void CountingPoll() {
    ++g_PollsInReport;
    // The box waits on the live devices; confirm pressed on the second poll.
    InputDevices dev;
    dev.keys[28] = g_PollsInReport == 2;
    // Feeds the made-up devices into g_Input as a live poll would.
    Input_PollFrom(g_Input, dev);
}
// Never asks to quit, so the box ends only on the confirm key.
int NoQuit() { return 0; }
}  // namespace

TEST(Replay, PlaybackRunsThenEndsWithoutRecursion) {
    TempFolder dir;  // the reports write their log here
    g_System = Game_System();
    g_System.sceneState = SCENE_RUNNING;
    ErrReportEnv env;
    env.pump = NoQuit;
    env.isQuitting = NoQuit;
    env.poll = CountingPoll;
    Err_SetEnv(&env);

    g_Replay = Game_Replay(false);
    // The seed entry, then two frames of 0x11 and one of 0x00; 0x11 sets flags 0 and 4.
    g_Replay.runs = {250, 2, 1};
    g_Replay.values = {5, 0x11, 0x00};
    g_ReplayPlayback = 1;
    g_ReplayStop = 0;

    bool f[8];
    Replay_PlayInput(f);
    EXPECT_TRUE(f[0] && f[4]);
    Replay_PlayInput(f);
    EXPECT_TRUE(f[0] && f[4]);
    Replay_PlayInput(f);
    EXPECT_FALSE(f[0] || f[4]);
    EXPECT_EQ(g_Replay.playedCount, 3);
    EXPECT_EQ(g_ReplayStop, 0);

    g_PollsInReport = 0;
    Replay_PlayInput(f);  // the data ends: one report, whose wait reads live input
    EXPECT_EQ(g_ReplayStop, 1);
    // Two polls: the box waited through one poll before confirm arrived on the second.
    EXPECT_EQ(g_PollsInReport, 2);
    EXPECT_EQ(g_Replay.playedCount, 4);
    // The report holds the translated message followed by a blank line.
    EXPECT_EQ(g_System.errorText, std::string(Msg_Translate("リプレイデータが終了しました")) + "\n\n");

    Err_SetEnv(nullptr);
    g_ReplayPlayback = 0;
    g_ReplayStop = 0;
    g_System = Game_System();
}

TEST(Replay, SeedOnlyRecordEndsAtOnce) {
    TempFolder dir;  // the reports write their log here
    g_System = Game_System();
    g_System.sceneState = SCENE_RUNNING;
    g_Replay = Game_Replay(true);
    g_ReplayPlayback = 1;
    g_ReplayStop = 0;
    bool f[8];
    // The first call already stops playback and counts one entry as played.
    Replay_PlayInput(f);
    EXPECT_EQ(g_ReplayStop, 1);
    EXPECT_EQ(g_Replay.playedCount, 1);
    g_ReplayPlayback = 0;
    g_ReplayStop = 0;
    g_System = Game_System();
}

TEST(Replay, SeedCheckReportsAMismatchOnlyFromPositionTen) {
    TempFolder dir;  // the reports write their log here
    g_System = Game_System();
    g_System.sceneState = SCENE_RUNNING;
    g_Replay = Game_Replay(false);
    for (int i = 0; i < 10; ++i) {
        g_Replay.runs.push_back(REPLAY_TAG_CHECK);  // positions 0..9: unchecked
        g_Replay.values.push_back(1);
    }
    g_Replay.runs.push_back(REPLAY_TAG_CHECK);
    g_Replay.values.push_back(42);
    g_Replay.runs.push_back(1);
    g_Replay.values.push_back(0x20);
    g_ReplayPlayback = 1;
    g_ReplayStop = 0;
    // The live state 43 differs from the check value 42 at position ten, so the report names both
    // numbers, yet playback does not stop.
    Rand_Generate(2, 43);
    bool f[8];
    Replay_PlayInput(f);
    // 0x20 is bit 5, so the run after the failed check still plays.
    EXPECT_TRUE(f[5]);
    EXPECT_NE(g_System.errorText.find("42"), std::string::npos);
    EXPECT_NE(g_System.errorText.find("43"), std::string::npos);
    EXPECT_EQ(g_ReplayStop, 0);
    g_ReplayPlayback = 0;
    g_System = Game_System();
}
