#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <cstring>
#include <vector>

#include "platform/audio/VorbisSetup.h"
#include "writer/SoundWriter.h"
#include "writer/VorbisSetupWriter.h"

namespace {

// What the reader charges, by hand: 16 bytes an entry; with a lookup table
// 8 bytes a stored value and 4 for each dimension of each entry; and the
// written header's one residue, whose one classification maps the single
// word of book 0 (a pointer and an int a dimension) plus 72 bytes.
uint64_t Charged(uint64_t entries, uint64_t stored = 0, uint64_t vectorValues = 0, uint64_t book0Dims = 1) {
    return 16 * entries + 8 * stored + 4 * vectorValues + (8 + 4 * book0Dims) + 72;
}

VorbisBookPlan Book(uint32_t entries, uint32_t dims = 1, uint32_t lookup = 0, uint32_t valueBits = 1) {
    VorbisBookPlan b;
    b.entries = entries;
    b.dims = dims;
    b.lookup = lookup;
    b.valueBits = valueBits;
    return b;
}

std::vector<VorbisBookPlan> Books(int count, uint32_t entries) { return std::vector<VorbisBookPlan>(size_t(count), Book(entries)); }

TEST(VorbisSetup, EncoderHeadersPassWithACostThatGrowsWithTheirBooks) {
    const struct Case {
        int channels, rate;
        float quality;
    } cases[] = {{1, 8000, -0.1f}, {1, 22050, 0.0f}, {2, 44100, 0.0f}, {2, 44100, 0.5f}, {2, 48000, 1.0f}, {1, 48000, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " ch " << c.rate << " Hz q " << c.quality);
        const std::vector<uint8_t> stream =
            SoundWriter_Vorbis(SoundWriter_Sine(c.rate / 10, c.channels, c.rate, 440.0), c.channels, c.rate, {}, c.quality);
        const std::vector<uint8_t> setup = VorbisSetupWriter_SetupOf(stream);
        ASSERT_FALSE(setup.empty());
        VorbisSetup_Cost cost;
        ASSERT_TRUE(VorbisSetup_Check(setup.data(), setup.size(), &cost));
        // A few thousand entries; the tables at least 16 bytes an entry and
        // well under a megabyte.
        EXPECT_GT(cost.entries, 1000u);
        EXPECT_LT(cost.entries, 20000u);
        EXPECT_GE(cost.bytes, 16 * cost.entries);
        EXPECT_LT(cost.bytes, uint64_t{1} << 20);
        // The whole file: its one stream, the same.
        VorbisSetup_Cost file;
        ASSERT_TRUE(VorbisSetup_CheckOggImage(stream.data(), stream.size(), &file));
        EXPECT_EQ(file.entries, cost.entries);
        EXPECT_EQ(file.bytes, cost.bytes);
    }
}

TEST(VorbisSetup, HandMadeHeadersAreChargedOrRefusedPastTheBounds) {
    const uint32_t kHuge = (1u << 23) - 1;
    VorbisBookPlan unordered = Book(300);
    unordered.ordered = false;
    VorbisBookPlan lookup1Short = Book(65536, 1, 1, 16);
    lookup1Short.valuesWritten = 10;
    VorbisBookPlan lookup2Short = Book(1000, 8, 2, 8);
    lookup2Short.valuesWritten = 100;
    const struct Case {
        const char* name;
        std::vector<VorbisBookPlan> books;
        bool passes;
        uint64_t bytes;
    } cases[] = {
        {"one small book", {Book(255)}, true, Charged(255)},
        {"lengths one by one", {unordered}, true, Charged(300)},
        {"the largest book", {Book(65536)}, true, Charged(65536)},
        {"one entry more", {Book(65537)}, false, 0},
        {"a book of eight million entries", {Book(kHuge)}, false, 0},
        {"sixteen of the largest books", Books(16, 65536), true, Charged(16 * 65536)},
        {"seventeen of them", Books(17, 65536), false, 0},
        {"thirty books of 30,000", Books(30, 30000), true, Charged(30 * 30000)},
        {"forty books of 30,000", Books(40, 30000), false, 0},
        {"255 books of 524,287", Books(255, 524287), false, 0},
        {"a lattice of 16 values", {Book(256, 2, 1, 4)}, true, Charged(256, 16, 512, 2)},
        {"a vector for each entry", {Book(100, 4, 2, 8)}, true, Charged(100, 400, 400, 4)},
        {"vectors of four million values", {Book(16384, 256, 2, 1)}, true, Charged(16384, 1u << 22, 1u << 22, 256)},
        {"vectors of eight million values", {Book(16384, 256, 2, 1), Book(16384, 256, 2, 1)}, false, 0},
        {"dimensions and entries past 24 bits", {Book(65536, 512)}, false, 0},
        {"lattice values the header does not hold", {lookup1Short}, false, 0},
        {"vector values the header does not hold", {lookup2Short}, false, 0},
        {"a lookup of type 3", {Book(16, 1, 3)}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> setup = VorbisSetupWriter_Header(c.books);
        VorbisSetup_Cost cost;
        ASSERT_EQ(VorbisSetup_Check(setup.data(), setup.size(), &cost), c.passes);
        if (c.passes) {
            EXPECT_EQ(cost.bytes, c.bytes);
        }
    }
}

TEST(VorbisSetup, DamagedHeadersAreRefused) {
    const std::vector<uint8_t> good = VorbisSetupWriter_Header({Book(255), Book(100, 4, 2, 8)});
    ASSERT_TRUE(VorbisSetup_Check(good.data(), good.size(), nullptr));
    const std::vector<uint8_t> badSync = VorbisSetupWriter_Header({Book(255)}, 0x564343);
    EXPECT_FALSE(VorbisSetup_Check(badSync.data(), badSync.size(), nullptr));
    std::vector<uint8_t> notSetup = good;
    notSetup[0] = 3;
    EXPECT_FALSE(VorbisSetup_Check(notSetup.data(), notSetup.size(), nullptr));
    EXPECT_FALSE(VorbisSetup_Check(nullptr, 0, nullptr));
    // Cut anywhere in the books, the floor or the residue.
    for (size_t cut : {size_t{0}, size_t{6}, size_t{7}, size_t{8}, size_t{12}, good.size() / 2, good.size() - 14}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(VorbisSetup_Check(good.data(), cut, nullptr));
    }
}

// One page of stream `serial` holding `bytes` as one packet.
std::vector<uint8_t> OnePage(int serial, const std::vector<uint8_t>& bytes) {
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_packet op{};
    op.packet = const_cast<uint8_t*>(bytes.data());
    op.bytes = long(bytes.size());
    op.b_o_s = 1;
    ogg_stream_packetin(&os, &op);
    ogg_page page;
    std::vector<uint8_t> out;
    if (ogg_stream_flush(&os, &page)) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
    ogg_stream_clear(&os);
    return out;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Every stream a decoder could start on is read: the file's first, a
// chained link, a link hidden inside another page's body (where a decoder
// that seeks can land), one after garbage.
TEST(VorbisSetup, EveryStreamOfAnOggFileIsRead) {
    const std::vector<uint8_t> tone = SoundWriter_Vorbis(SoundWriter_Sine(4800, 1, 48000, 440.0), 1, 48000);
    const std::vector<uint8_t> huge = VorbisSetupWriter_HugeBookStream();
    const std::vector<uint8_t> setup = VorbisSetupWriter_SetupOf(huge);
    EXPECT_LT(setup.size(), 70u);
    VorbisSetup_Cost one;
    ASSERT_TRUE(VorbisSetup_CheckOggImage(tone.data(), tone.size(), &one));
    // The huge stream, inside the body of a page of another stream.
    ASSERT_LT(huge.size(), 60000u);
    const std::vector<uint8_t> hidden = OnePage(777, huge);
    const std::vector<uint8_t> cut(tone.begin(), tone.begin() + 60);  // its first page and a little
    const struct Case {
        const char* name;
        std::vector<uint8_t> file;
        bool passes;
        uint64_t bytes;
    } cases[] = {
        {"the huge book", huge, false, 0},
        {"two links", Join({tone, tone}), true, 2 * one.bytes},
        {"a huge link after a real one", Join({tone, huge}), false, 0},
        {"a huge link hidden in a page", Join({tone, hidden}), false, 0},
        {"the huge book after garbage", Join({std::vector<uint8_t>(5000, 'O'), huge}), false, 0},
        {"headers that never complete", cut, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VorbisSetup_Cost cost;
        ASSERT_EQ(VorbisSetup_CheckOggImage(c.file.data(), c.file.size(), &cost), c.passes);
        if (c.passes) {
            EXPECT_EQ(cost.bytes, c.bytes);
        }
    }
}

// Thousands of first pages of streams whose headers never come: each would
// be followed to the end of the file; the work runs out instead.
TEST(VorbisSetup, FollowingStreamsIsBoundedByTheFilesSize) {
    const std::vector<uint8_t> tone = SoundWriter_Vorbis(SoundWriter_Sine(4800, 1, 48000, 440.0), 1, 48000);
    std::vector<uint8_t> id;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buf = ogg_sync_buffer(&sync, long(tone.size()));
    std::memcpy(buf, tone.data(), tone.size());
    ogg_sync_wrote(&sync, long(tone.size()));
    ogg_page page;
    ASSERT_EQ(ogg_sync_pageout(&sync, &page), 1);
    id.assign(page.body, page.body + page.body_len);
    ogg_sync_clear(&sync);
    std::vector<uint8_t> file;
    for (int serial = 0; serial < 20000; ++serial) {
        const std::vector<uint8_t> p = OnePage(serial, id);
        file.insert(file.end(), p.begin(), p.end());
    }
    int64_t work = VorbisSetup_WorkFor(file.size());
    int64_t calls = 0;
    const bool passes = VorbisSetup_CheckOgg(
        [&](uint64_t at, uint8_t* out, size_t n) {
            ++calls;
            if (at > file.size() || n > file.size() - at) return false;
            std::memcpy(out, file.data() + at, n);
            return true;
        },
        file.size(), &work, nullptr);
    EXPECT_FALSE(passes);
    EXPECT_LT(work, 0);
    // Reads of a page at least 27 bytes each: never more reads than the work allows.
    EXPECT_LT(calls, VorbisSetup_WorkFor(file.size()) / 27 * 2);
}

// Every capture pattern the walk tries is charged the page it claims, found
// whole or not: "OggS" at every fourth byte claims a page of 103 segments of
// about 92 bytes (9.6 KB summed for each 4 bytes), so a file of them runs out
// of work long before its end; one such pattern every 64 KiB costs less than
// the bytes it lies in, and a file of them passes.
TEST(VorbisSetup, EveryCapturePatternTriedIsCharged) {
    const std::vector<uint8_t> tone = SoundWriter_Vorbis(SoundWriter_Sine(4800, 1, 48000, 440.0), 1, 48000);
    std::vector<uint8_t> dense = tone;
    for (int i = 0; i < (1 << 20); ++i) dense.insert(dense.end(), {'O', 'g', 'g', 'S'});
    std::vector<uint8_t> sparse = tone;
    for (int i = 0; i < 64; ++i) {
        sparse.insert(sparse.end(), {'O', 'g', 'g', 'S'});
        sparse.resize(tone.size() + (size_t(i + 1) << 16), 'g');
    }
    EXPECT_FALSE(VorbisSetup_CheckOggImage(dense.data(), dense.size(), nullptr));
    EXPECT_TRUE(VorbisSetup_CheckOggImage(sparse.data(), sparse.size(), nullptr));
}

}  // namespace
