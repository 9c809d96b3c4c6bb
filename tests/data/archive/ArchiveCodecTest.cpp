#include "data/archive/ArchiveCodec.h"
#include "writer/archive/ArchiveEncoders.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> LzStream(uint32_t decoded, uint8_t escape, std::vector<uint8_t> tokens) {
    std::vector<uint8_t> s;
    uint32_t total = uint32_t(9 + tokens.size());
    for (int i = 0; i < 4; ++i) s.push_back(uint8_t(decoded >> (8 * i)));
    for (int i = 0; i < 4; ++i) s.push_back(uint8_t(total >> (8 * i)));
    s.push_back(escape);
    s.insert(s.end(), tokens.begin(), tokens.end());
    return s;
}

std::string LzDecodeToString(const std::vector<uint8_t>& s, std::string* error = nullptr) {
    int64_t n = Archive_LzDecode(s.data(), s.size(), nullptr, 0);
    if (n < 0) return "<size fails>";
    std::vector<uint8_t> out(size_t(n) + 1);
    int64_t got = Archive_LzDecode(s.data(), s.size(), out.data(), out.size(), error);
    if (got < 0) return "<fails>";
    return std::string(out.begin(), out.begin() + got);
}

// Header bits written by hand, most significant first, independent of the encoder.
struct Bits {
    std::vector<uint8_t> bytes;
    int used = 8;
    void Put(uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            if (used == 8) {
                bytes.push_back(0);
                used = 0;
            }
            if ((v >> i) & 1) bytes.back() |= uint8_t(0x80 >> used);
            ++used;
        }
    }
};

std::vector<uint8_t> ZeroWeightHuffmanHeader(uint64_t size, int sizeBits) {
    Bits b;
    b.Put(uint64_t(sizeBits - 1), 6);
    b.Put(size, sizeBits);
    b.Put(0, 6);
    b.Put(0, 1);
    for (int i = 0; i < 256; ++i) b.Put(0, 6);  // class 0, sign 0, magnitude 0
    return b.bytes;
}

std::vector<uint8_t> RandomData(std::mt19937& rng, size_t len, int alphabet) {
    std::vector<uint8_t> v(len);
    std::uniform_int_distribution<int> pick(0, alphabet - 1);
    for (auto& b : v) b = uint8_t(pick(rng));
    // Runs and repeats so that the LZ coder finds matches.
    for (size_t i = 64; i + 40 < len; i += 97) std::copy_n(v.begin() + long(i - 50), 30, v.begin() + long(i));
    return v;
}

}  // namespace

TEST(ArchiveLz, KnownStreamsDecode) {
    struct Case {
        const char* what;
        std::vector<uint8_t> stream;
        std::string expect;
    } cases[] = {
        {"header alone", LzStream(0, 0xFF, {}), ""},
        {"distance 1 repeats the last byte", LzStream(11, 0xFF, {'A', 0xFF, 6 << 3, 0}), std::string(11, 'A')},
        {"code E+1 is the match code E", LzStream(9, 0x10, {'a', 'b', 'c', 0x10, 0x11, 2}), "abcabcabc"},
        {"escaped escape is a literal", LzStream(3, 'x', {'x', 'x', 'y', 'z'}), "xyz"},
        {"length byte follows when bit 2 is set",
         LzStream(1 + 4 + (1 | 2 << 5), 0xFF, {'q', 0xFF, (1 << 3) | 4, 2, 0}), std::string(1 + 4 + 65, 'q')},
        {"two distance bytes", LzStream(8, 0xFF, {'1', '2', '3', '4', 0xFF, (0 << 3) | 1, 3, 0}), "12341234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LzDecodeToString(c.stream), c.expect);
    }
}

TEST(ArchiveLz, DamagedStreamsAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> stream;
    } cases[] = {
        {"match before the start", LzStream(5, 0xFF, {'A', 0xFF, 0, 1})},
        {"match past the decoded size", LzStream(4, 0xFF, {'A', 0xFF, 0, 0})},
        {"decoded size never reached", LzStream(5, 0xFF, {'A'})},
        {"literal past the decoded size", LzStream(1, 0xFF, {'A', 'B'})},
        {"token cut short", LzStream(5, 0xFF, {'A', 0xFF})},
        {"distance bytes cut short", LzStream(9, 0xFF, {'A', 'B', 0xFF, 1, 0})},
        {"invalid distance code", LzStream(9, 0xFF, {'A', 0xFF, 3, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_EQ(LzDecodeToString(c.stream, &error), "<fails>");
        EXPECT_FALSE(error.empty());
    }
    std::vector<uint8_t> s = LzStream(1, 0xFF, {'A'});
    s[4] = 200;  // stream size beyond the bytes given
    EXPECT_EQ(LzDecodeToString(s), "<fails>");
    uint8_t small[1];
    EXPECT_LT(Archive_LzDecode(LzStream(2, 0xFF, {'A', 'B'}).data(), 11, small, 1), 0);  // output too small
    EXPECT_LT(Archive_LzDecode(s.data(), 8, nullptr, 0), 0);                              // header cut short
}

TEST(ArchiveHuffman, ZeroWeightsGiveEightBitCodes) {
    std::vector<uint8_t> s = ZeroWeightHuffmanHeader(2, 2);
    // Every leaf sits at depth 8 with the byte's bits from the most significant;
    // data bits are read from each byte's least significant bit.
    s.push_back(0x80);  // 0x01
    s.push_back(0x82);  // 0x41
    uint8_t out[2];
    ASSERT_EQ(Archive_HuffmanDecode(s.data(), s.size(), out, 2), 2);
    EXPECT_EQ(out[0], 0x01);
    EXPECT_EQ(out[1], 0x41);
    // One data byte short.
    s.pop_back();
    std::string error;
    EXPECT_EQ(Archive_HuffmanDecode(s.data(), s.size(), out, 2, &error), -1);
    EXPECT_FALSE(error.empty());
}

TEST(ArchiveHuffman, SizeZeroReadsNoData) {
    std::vector<uint8_t> s = ZeroWeightHuffmanHeader(0, 1);
    uint8_t out[1];
    EXPECT_EQ(Archive_HuffmanDecode(s.data(), s.size(), out, 1), 0);
    EXPECT_EQ(Archive_HuffmanDecode(s.data(), s.size(), nullptr, 0), 0);
    // A header cut short is refused, also when only the size is asked.
    EXPECT_EQ(Archive_HuffmanDecode(s.data(), s.size() - 1, nullptr, 0), -1);
    // A size larger than the output is refused before any byte is written.
    std::vector<uint8_t> big = ZeroWeightHuffmanHeader(100, 7);
    big.resize(big.size() + 100, 0);
    EXPECT_EQ(Archive_HuffmanDecode(big.data(), big.size(), out, 1), -1);
}

TEST(ArchiveHuffman, TreeBreaksTiesByIndex) {
    ArchiveHuffmanTree tree;
    uint16_t zero[256] = {};
    Archive_HuffmanBuildTree(zero, tree);
    EXPECT_EQ(tree.child[256][0], 0);
    EXPECT_EQ(tree.child[256][1], 1);
    uint16_t w[256];
    for (auto& x : w) x = 100;
    w[3] = w[200] = 5;
    Archive_HuffmanBuildTree(w, tree);
    EXPECT_EQ(tree.child[256][0], 3);
    EXPECT_EQ(tree.child[256][1], 200);
    EXPECT_EQ(tree.parent[ARCHIVE_HUFFMAN_ROOT], -1);
}

TEST(ArchiveCodecs, RoundTripRandomData) {
    std::mt19937 rng(1234);
    const size_t sizes[] = {0, 1, 2, 17, 18, 100, 4095, 70000, 300000};
    const int alphabets[] = {1, 2, 16, 256};
    for (size_t len : sizes) {
        for (int alphabet : alphabets) {
            SCOPED_TRACE("size " + std::to_string(len) + " alphabet " + std::to_string(alphabet));
            std::vector<uint8_t> data = RandomData(rng, len, alphabet);
            std::vector<uint8_t> lz = Archive_LzEncode(data.data(), data.size());
            std::vector<uint8_t> back(len);
            ASSERT_EQ(Archive_LzDecode(lz.data(), lz.size(), back.data(), back.size()), int64_t(len));
            EXPECT_EQ(back, data);
            std::vector<uint8_t> huff = Archive_HuffmanEncode(data.data(), data.size());
            std::fill(back.begin(), back.end(), 0);
            ASSERT_EQ(Archive_HuffmanDecode(huff.data(), huff.size(), back.data(), back.size()), int64_t(len));
            EXPECT_EQ(back, data);
        }
    }
}

// Every output length up to where whole batches of slots begin, and a little
// past: the last symbols come one at a time, and a short last code must not
// be read together with zero bits past the stream's end as a second symbol.
TEST(ArchiveHuffman, EveryShortLengthRoundTrips) {
    std::mt19937 rng(99);
    const int alphabets[] = {2, 5, 40, 256};
    for (int alphabet : alphabets) {
        for (size_t len = 1; len <= 40; ++len) {
            SCOPED_TRACE("size " + std::to_string(len) + " alphabet " + std::to_string(alphabet));
            std::vector<uint8_t> data = RandomData(rng, len, alphabet);
            std::vector<uint8_t> huff = Archive_HuffmanEncode(data.data(), data.size());
            // A copy of exactly the stream's bytes, so that reading past them is caught.
            std::vector<uint8_t> exact(huff);
            std::vector<uint8_t> back(len);
            ASSERT_EQ(Archive_HuffmanDecode(exact.data(), exact.size(), back.data(), back.size()), int64_t(len));
            EXPECT_EQ(back, data);
        }
    }
}

// A stream cut short anywhere near its end is refused and never read past its
// end, whether the cut falls where whole words are read or among the last bytes.
TEST(ArchiveHuffman, CutStreamsAreRefused) {
    std::mt19937 rng(7);
    std::vector<uint8_t> data = RandomData(rng, 3000, 256);
    std::vector<uint8_t> huff = Archive_HuffmanEncode(data.data(), data.size());
    std::vector<uint8_t> back(data.size());
    for (size_t cut = 1; cut <= 40; ++cut) {
        // A copy of exactly the bytes left, so that reading past them is caught.
        std::vector<uint8_t> part(huff.begin(), huff.end() - static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(Archive_HuffmanDecode(part.data(), part.size(), back.data(), back.size()), -1) << "cut " << cut;
    }
}

TEST(ArchiveCodecs, SkewedWeightsGiveLongCodesThatStillRoundTrip) {
    // Fibonacci-like weights make codes longer than the decoding table and longer
    // than 17 bytes at the end of the output.
    uint16_t w[256] = {};
    uint32_t a = 1, b = 1;
    for (int i = 0; i < 24; ++i) {
        w[i] = uint16_t(a);
        uint32_t c = a + b;
        a = b;
        b = c > 65535 ? 65535 : c;
    }
    std::vector<uint8_t> data;
    for (int i = 0; i < 2000; ++i) data.push_back(uint8_t(i % 3 == 0 ? 0 : i % 256));
    std::vector<uint8_t> huff = Archive_HuffmanEncodeWithWeights(data.data(), data.size(), w);
    std::vector<uint8_t> back(data.size());
    ASSERT_EQ(Archive_HuffmanDecode(huff.data(), huff.size(), back.data(), back.size()), int64_t(data.size()));
    EXPECT_EQ(back, data);
}
