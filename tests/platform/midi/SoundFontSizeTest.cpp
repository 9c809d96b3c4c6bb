#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "data/TempDir.h"
#include "platform/midi/SoundFontSize.h"
#include "writer/DataFileSeal.h"
#include "writer/SoundFontWriter.h"

namespace {

int64_t Measure(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return -2;
    const int64_t bytes = SoundFont_SampleBytes(fd);
    ::close(fd);
    return bytes;
}

// What a SoundFont is charged, by hand: the larger of its sample chunks and
// the sum of its sample headers' ranges (cut to the chunk), two bytes a frame,
// three with 24-bit data, sixteen for each compressed byte.
TEST(SoundFontSize, ChargesTheChunkOrTheHeadersWhicheverIsMore) {
    const std::vector<int16_t> tone = SoundFontWriter_Square(1000, 16);  // 2,000 bytes
    auto plan = [&](uint64_t bytes, std::vector<SoundFontSample> extra, bool with24 = false) {
        SoundFontPlan p;
        p.tone = tone;
        p.sampleBytes = bytes;
        p.extraSamples = std::move(extra);
        p.with24Bit = with24;
        return p;
    };
    std::vector<SoundFontSample> many(100000, SoundFontSample{0, 500000, 0, 0, 1});
    struct Case {
        const char* name;
        SoundFontPlan font;
        int64_t expected;
    } cases[] = {
        {"the tone alone", plan(0, {}), 2000},
        {"a chunk larger than its samples", plan(1 << 20, {}), 1 << 20},
        {"headers that name one range ten times", plan(1 << 20, std::vector<SoundFontSample>(10, {0, 1 << 19, 0, 0, 1})),
         2000 + 10 * (1 << 20)},
        {"a header past the chunk, cut to it", plan(1 << 20, {{100, 0xFFFFFFFFu, 0, 0, 1}, {0xFFFFFF00u, 0xFFFFFFFFu, 0, 0, 1}}),
         2000 + ((1 << 19) - 100) * 2},
        {"an end before the start", plan(1 << 20, {{5000, 10, 0, 0, 1}}), 1 << 20},
        {"24-bit data", plan(1 << 20, std::vector<SoundFontSample>(2, {0, 1 << 19, 0, 0, 1}), true),
         3000 + 2 * 3 * (1 << 19)},
        {"compressed samples", plan(1 << 20, {{0, 100000, 0, 0, 0x11}}), 2000 + 100000 * 16},
        {"only the first 65,536 headers", plan(1 << 20, many), 2000 + int64_t{65535} * 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.Path() + "/font.sf2";
        ASSERT_TRUE(Writer_WriteSoundFont(path, c.font));
        EXPECT_EQ(Measure(path), c.expected);
    }
}

// Damaged files are no SoundFont, whatever their sizes claim; a chunk that
// claims more than the file holds counts what is there.
TEST(SoundFontSize, DamagedFilesAreNoSoundFont) {
    TempDir dir;
    const std::string path = dir.Path() + "/font.sf2";
    SoundFontPlan plan;
    plan.tone = SoundFontWriter_Square(1000, 16);
    ASSERT_TRUE(Writer_WriteSoundFont(path, plan));
    const std::string whole = TempDir::Read(path);
    auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    std::string wrongForm = whole;
    wrongForm.replace(8, 4, "WAVE");
    std::string noSamples = whole;
    noSamples.replace(noSamples.find("smpl"), 4, "xxxx");
    std::string hugeRiff = whole;
    hugeRiff.replace(4, 4, "\xff\xff\xff\xff");
    std::string hugeSmpl = whole.substr(0, whole.find("smpl") + 8 + 1000);  // cut inside the samples
    hugeSmpl.replace(hugeSmpl.find("smpl") + 4, 4, "\xff\xff\xff\x7f");
    struct Case {
        const char* name;
        std::string file;
        int64_t expected;
    } cases[] = {
        {"empty", "", -1},
        {"a WAVE form", wrongForm, -1},
        {"no sample chunk", noSamples, -1},
        {"cut before the samples", whole.substr(0, whole.find("smpl")), -1},
        {"a RIFF size past the file", hugeRiff, 2000},
        {"a sample chunk past the file", hugeSmpl, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Writer_WriteFile(path, bytes(c.file)));
        EXPECT_EQ(Measure(path), c.expected);
    }
}

}  // namespace
