/*
 * Huffman-codes a byte buffer. The output starts with a header written most significant bit first:
 * the input size twice, then the 256 weights, each coded as its difference from the one before.
 * After the header come the input bytes' codes, taken from the tree that Archive_HuffmanBuildTree
 * builds from those weights and packed least significant bit first into 64-bit words.
 */
#include "writer/archive/ArchiveEncoders.h"

#include "data/archive/ArchiveCodec.h"

#include <algorithm>

namespace {

// Header bits go most significant first into each byte.
struct MsbWriter {
    std::vector<uint8_t>& out;
    uint64_t bitPos = 0;
    void Put(uint64_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (bitPos % 8 == 0) out.push_back(0);
            if ((value >> i) & 1) out.back() |= uint8_t(0x80 >> (bitPos % 8));
            ++bitPos;
        }
    }
};

int BitLength(uint64_t v) {
    int n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

}  // namespace

std::vector<uint8_t> Archive_HuffmanEncodeWithWeights(const uint8_t* data, size_t len, const uint16_t weights[256]) {
    std::vector<uint8_t> out;
    MsbWriter w{out};
    // a is one less than len's bit length, so len fits in a+1 bits. For len 1000 (10 bits), a is
    // 9, giving a 6-bit 9 and then 10 bits of 1000. An empty input gives a=0 and a single zero
    // bit.
    const int a = std::max(BitLength(len), 1) - 1;
    w.Put(uint64_t(a), 6);
    w.Put(len, a + 1);
    w.Put(uint64_t(a), 6);  // the second size: the same value again
    w.Put(len, a + 1);
    for (int i = 0; i < 256; ++i) {
        int delta = i == 0 ? weights[0] : int(weights[i]) - int(weights[i - 1]);
        const bool minus = delta < 0;
        const uint32_t magnitude = uint32_t(minus ? -delta : delta);
        int cls = 0;
        while (2 * cls + 2 < BitLength(magnitude)) ++cls;
        w.Put(uint64_t(cls), 3);
        w.Put(minus ? 1 : 0, 1);
        w.Put(magnitude, 2 * cls + 2);
    }

    ArchiveHuffmanTree tree;
    Archive_HuffmanBuildTree(weights, tree);
    // Codes root to leaf; a path can be longer than 64 bits, so keep the bits.
    std::vector<uint8_t> codes[256];
    for (int leaf = 0; leaf < 256; ++leaf) {
        std::vector<uint8_t>& code = codes[leaf];
        // Collects branch bits from leaf to root, so the reverse puts them root first.
        for (int node = leaf; tree.parent[node] != -1; node = tree.parent[node]) code.push_back(tree.branch[node]);
        std::reverse(code.begin(), code.end());
    }
    uint64_t acc = 0;
    int count = 0;
    for (size_t i = 0; i < len; ++i) {
        for (uint8_t bit : codes[data[i]]) {
            acc |= uint64_t(bit) << count;
            if (++count == 64) {
                // A full word goes out low byte first.
                for (int k = 0; k < 8; ++k) out.push_back(uint8_t(acc >> (8 * k)));
                acc = 0;
                count = 0;
            }
        }
    }
    // Writes only the bytes that hold leftover bits: 13 bits give two bytes.
    for (int k = 0; k < count; k += 8) out.push_back(uint8_t(acc >> k));
    return out;
}

std::vector<uint8_t> Archive_HuffmanEncode(const uint8_t* data, size_t len) {
    uint64_t counts[256] = {};
    for (size_t i = 0; i < len; ++i) ++counts[data[i]];
    const uint64_t most = *std::max_element(counts, counts + 256);
    uint16_t weights[256];
    for (int i = 0; i < 256; ++i) {
        // Scales the counts only when the largest exceeds 16 bits. Any byte that occurs keeps a
        // weight of at least 1: with most at 131070, a count of 1 scales to 0 and is raised to 1.
        uint64_t v = most > 65535 ? counts[i] * 65535 / most : counts[i];
        if (counts[i] && v == 0) v = 1;
        weights[i] = uint16_t(v);
    }
    return Archive_HuffmanEncodeWithWeights(data, len, weights);
}
