#include "platform/midi/SmfFile.h"

#include <gtest/gtest.h>

#include "platform/midi/MidiTestFiles.h"

using namespace midi_test;

TEST(SmfFile, TempoMapTurnsTicksIntoMilliseconds) {
    // 120 bpm for two beats (1000 ms), then 240 bpm for two beats (500 ms);
    // the tempo lives in track 0, the notes in track 1.
    Track conductor;
    conductor.Tempo(0, 500000).Tempo(960, 250000).End(0);
    Track notes;
    notes.Ev(0, {0x90, 60, 100}).Ev(1920, {0x80, 60, 0}).End(0);
    std::vector<uint8_t> f = File({conductor, notes});
    SmfInfo info;
    std::string error;
    ASSERT_TRUE(Smf_Parse(f.data(), f.size(), info, error)) << error;
    EXPECT_EQ(info.trackCount, 2);
    EXPECT_EQ(info.division, 480);
    EXPECT_EQ(info.totalTicks, 1920);
    EXPECT_EQ(info.LengthMs(), 1500);
    struct Case {
        int64_t tick, ms;
    } cases[] = {{0, 0}, {480, 500}, {960, 1000}, {1440, 1250}, {1920, 1500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        EXPECT_EQ(info.TicksToMs(c.tick), c.ms);
        EXPECT_EQ(info.MsToTicks(c.ms), c.tick);
    }
}

TEST(SmfFile, DamagedFilesAreRefusedWithAReason) {
    std::vector<uint8_t> good = OneNote(60, 480, 0);
    SmfInfo info;
    std::string error;
    ASSERT_TRUE(Smf_Parse(good.data(), good.size(), info, error)) << error;

    std::vector<uint8_t> longChunk = good;
    longChunk[21] += 1;  // the track's length says one byte more than the file has
    std::vector<uint8_t> cut(good.begin(), good.end() - 3);  // the end-of-track event lost
    cut[21] -= 3;
    Track running;
    running.Ev(0, {60, 100}).End(0);  // data bytes before any status
    Track endless;
    endless.Ev(0, {0x90, 60, 100}).Ev(0x0FFFFFFF, {0x80, 60, 0});
    std::vector<uint8_t> badHeader = good;
    badHeader[7] = 5;
    std::vector<uint8_t> smpte = good;
    smpte[12] = 0xE7;
    std::vector<uint8_t> notMidi = {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"chunk past the end", longChunk},       {"no end of track", cut},
        {"running status first", File({running})}, {"endless track", File({endless})},
        {"short header", badHeader},             {"time code division", smpte},
        {"not MIDI", notMidi},                   {"empty", {}},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 14)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        error.clear();
        EXPECT_FALSE(Smf_Parse(c.bytes.data(), c.bytes.size(), info, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(SmfFile, HugeDeltasAndSlowTemposHoldAtTheLimitInsteadOfWrapping) {
    // Maximal deltas at the slowest tempo: microseconds pass 64 bits.
    Track slow;
    slow.Tempo(0, 0xFFFFFF);
    for (int i = 0; i < 2100; ++i) slow.Ev(0x0FFFFFFF, {0x90, 60, 0});
    Track withSecondTempo = slow;
    withSecondTempo.Tempo(0x0FFFFFFF, 500000).End(0);
    // Two changes past the limit: the time before the later one adds to a
    // time already held at the limit.
    Track withLateTempos = slow;
    withLateTempos.Tempo(0x0FFFFFFF, 500000).Tempo(1, 250000).End(0);
    slow.End(0);
    for (const auto& f : {File({slow}, 1), File({withSecondTempo}, 1), File({withLateTempos}, 1)}) {
        SmfInfo info;
        std::string error;
        ASSERT_TRUE(Smf_Parse(f.data(), f.size(), info, error)) << error;
        EXPECT_GE(info.totalTicks, int64_t{2100} * 0x0FFFFFFF);
        EXPECT_EQ(info.LengthMs(), INT64_MAX / 1000);
        EXPECT_GT(info.MsToTicks(INT64_MAX), 0);
        EXPECT_EQ(info.TicksToMs(1), 0xFFFFFF / 1000);  // 16.7 s a quarter, a quarter a tick
        for (size_t i = 1; i < info.tempo.size(); ++i) EXPECT_GE(info.tempo[i].usBefore, info.tempo[i - 1].usBefore);
    }
}

TEST(SmfFile, CountsEveryEvent) {
    Track t;
    t.Ev(0, {0x90, 60, 100}).Ev(0, {62, 100}).Ev(10, {0x80, 60, 0}).End(0);
    std::vector<uint8_t> f = File({t, t});
    SmfInfo info;
    std::string error;
    ASSERT_TRUE(Smf_Parse(f.data(), f.size(), info, error)) << error;
    EXPECT_EQ(info.eventCount, 8);
}
