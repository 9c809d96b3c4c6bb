#include <fcntl.h>
#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "data/TempDir.h"
#include "platform/midi/SoundFontSize.h"
#include "writer/DataFileSeal.h"
#include "writer/SoundFontWriter.h"
#include "writer/SoundWriter.h"
#include "writer/VorbisSetupWriter.h"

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
// three with 24-bit data.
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
        {"a compressed header over no Ogg page", plan(1 << 20, {{0, 100000, 0, 0, 0x11}}), 1 << 20},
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

// One Ogg page of stream `serial` holding one packet of `bytes`, its granule
// position `granule`.
std::vector<uint8_t> OnePage(int serial, const std::vector<uint8_t>& bytes, int64_t granule) {
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_packet op{};
    op.packet = const_cast<uint8_t*>(bytes.data());
    op.bytes = long(bytes.size());
    op.b_o_s = 1;
    op.e_o_s = 1;
    ogg_stream_packetin(&os, &op);
    ogg_page page;
    std::vector<uint8_t> out;
    // The first page of a stream says granule 0 whatever its packet says:
    // the position is written in and the checksum made again.
    if (ogg_stream_flush(&os, &page)) {
        for (int i = 0; i < 8; ++i) page.header[6 + i] = uint8_t(uint64_t(granule) >> (8 * i));
        ogg_page_checksum_set(&page);
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
    ogg_stream_clear(&os);
    return out;
}

// A compressed sample is charged two bytes for each frame the highest
// granule position of a page in its range claims: the synthesiser allocates
// what the last page claims and decodes no further. Hand figures: 1,024
// frames for each one-byte packet after the first; a tone encoded from
// 96,000 frames ends at granule 96,000.
TEST(SoundFontSize, ACompressedSampleCountsTheFramesItsPagesClaim) {
    std::vector<float> square(96000);
    for (size_t i = 0; i < square.size(); ++i) square[i] = (i % 16) < 8 ? 0.4f : -0.4f;
    const std::vector<uint8_t> tone = SoundWriter_Vorbis(square, 1, 48000, {}, 0.3f);
    const std::vector<uint8_t> bomb = SoundFontWriter_OneBytePackets(100000);
    const std::vector<uint8_t> inflated = SoundFontWriter_OneBytePackets(1001, int64_t{1} << 23);
    const std::vector<uint8_t> understated = SoundFontWriter_OneBytePackets(100000, 1);
    // A stream whose last packet is itself a whole page claiming 2^32 frames:
    // reading from the end, the decoder can take it for the last page.
    std::vector<uint8_t> hidden = SoundFontWriter_OneBytePackets(10);
    const std::vector<uint8_t> inner = OnePage(99, std::vector<uint8_t>(3000, 7), int64_t{1} << 32);
    const std::vector<uint8_t> outer = OnePage(4321, inner, 9 * 1024);
    hidden.insert(hidden.end(), outer.begin(), outer.end());
    auto font = [](std::vector<std::vector<uint8_t>> streams, std::vector<SoundFontSample> extra = {}) {
        SoundFontPlan p;
        p.vorbisStreams = std::move(streams);
        p.vorbisFrames = 1000;
        p.extraSamples = std::move(extra);
        return p;
    };
    auto chunk = [](const std::vector<std::vector<uint8_t>>& streams) {
        int64_t n = 0;
        for (const auto& s : streams) n += int64_t(s.size());
        return n;
    };
    const uint32_t bombEnd = uint32_t(bomb.size());
    std::vector<SoundFontSample> overlapping;
    for (uint32_t i = 0; i < 60000; ++i) overlapping.push_back({i, bombEnd, 0, 0, 0x11});
    struct Case {
        const char* name;
        SoundFontPlan font;
        int64_t expected;
    } cases[] = {
        {"an encoded tone", font({tone}), 2 * 96000},
        {"one-byte packets", font({bomb}), 2 * int64_t{99999} * 1024},
        {"pages that claim more than their packets", font({inflated}), 2 * int64_t{1000} << 23},
        {"pages that claim less: the chunk", font({understated}), chunk({understated})},
        {"a page hidden in a packet", font({hidden}), int64_t{1} << 33},
        {"the tone and the packets", font({tone, bomb}), 2 * 96000 + 2 * int64_t{99999} * 1024},
        {"three headers on one range", font({bomb}, {{0, bombEnd, 0, 0, 0x11}, {0, bombEnd, 0, 0, 0x11}}),
         3 * 2 * int64_t{99999} * 1024},
        {"60,000 overlapping ranges", font({bomb}, overlapping), SOUNDFONT_PAST_ANY_BUDGET},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.Path() + "/font.sf3";
        ASSERT_TRUE(Writer_WriteSoundFont(path, c.font));
        EXPECT_EQ(Measure(path), c.expected);
    }
}

// A compressed sample's setup header is read at measure time: a header
// past the bounds refuses the font, wherever its stream lies; one that
// passes gives its tables, the largest of any one sample (they are built
// one sample at a time), and leaves the samples' charge as it was. By hand:
// a book of 255 entries at 16 bytes, the residue's map of one word (8 + 4)
// and its classification (72); 1,023 entries likewise.
TEST(SoundFontSize, ACompressedSamplesSetupHeaderIsReadAtMeasureTime) {
    const std::vector<uint8_t> tone = SoundWriter_Vorbis(SoundWriter_Sine(4800, 1, 48000, 440.0), 1, 48000);
    auto withBook = [&](uint32_t entries, uint32_t firstLength) {
        VorbisBookPlan book;
        book.entries = entries;
        book.firstLength = firstLength;
        return VorbisSetupWriter_Swap(tone, VorbisSetupWriter_Header({book}));
    };
    const std::vector<uint8_t> small = withBook(255, 7);
    const std::vector<uint8_t> larger = withBook(1023, 9);
    const std::vector<uint8_t> huge = VorbisSetupWriter_HugeBookStream();
    auto font = [](std::vector<std::vector<uint8_t>> streams) {
        SoundFontPlan p;
        p.vorbisStreams = std::move(streams);
        p.vorbisFrames = 1000;
        return p;
    };
    struct Case {
        const char* name;
        SoundFontPlan font;
        int64_t expected;
        int64_t tables;
    } cases[] = {
        {"a small book", font({small}), 2 * 4800, 255 * 16 + 84},
        {"the larger of two samples' books", font({small, larger, small}), 3 * 2 * 4800, 1023 * 16 + 84},
        {"a book of eight million entries", font({huge}), SOUNDFONT_REFUSED_SAMPLE, 0},
        {"such a book in a sample no preset plays", font({small, huge}), SOUNDFONT_REFUSED_SAMPLE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.Path() + "/font.sf3";
        ASSERT_TRUE(Writer_WriteSoundFont(path, c.font));
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        int64_t tables = -1;
        EXPECT_EQ(SoundFont_SampleBytes(fd, &tables), c.expected);
        ::close(fd);
        if (c.expected >= 0) {
            EXPECT_EQ(tables, c.tables);
        }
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
