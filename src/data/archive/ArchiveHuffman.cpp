#include "data/archive/ArchiveCodec.h"

#include <cstring>

namespace {

int64_t Fail(std::string* error, const char* text) {
    if (error) *error = text;
    return -1;
}

constexpr int TABLE_BITS = 12;
// Slots read between refills: each takes at most TABLE_BITS of the 56 or more
// bits a refill leaves.
constexpr int SLOTS_PER_REFILL = 56 / TABLE_BITS;

struct HuffmanHeader {
    uint64_t decodedSize = 0;
    uint16_t weights[256] = {};
    size_t dataStart = 0;  // first whole byte after the header
};

bool ReadHeader(const uint8_t* stream, size_t len, HuffmanHeader& h, std::string* error) {
    ArchiveBitReader r{stream, len};
    int a = int(Archive_ReadBits(r, 6));
    h.decodedSize = Archive_ReadBits(r, a + 1);
    int b = int(Archive_ReadBits(r, 6));
    Archive_ReadBits(r, b + 1);  // a second size that decoding has no use for
    uint16_t prev = 0;
    for (int i = 0; i < 256; ++i) {
        int cls = int(Archive_ReadBits(r, 3));
        bool minus = Archive_ReadBits(r, 1) != 0;
        uint16_t magnitude = uint16_t(Archive_ReadBits(r, 2 * cls + 2));
        if (i == 0)
            prev = magnitude;
        else
            prev = uint16_t(minus ? prev - magnitude : prev + magnitude);
        h.weights[i] = prev;
    }
    if (r.overrun) {
        if (error) *error = "Huffman stream shorter than its header";
        return false;
    }
    h.dataStart = size_t((r.bitPos + 7) / 8);
    return true;
}

// Data bits come from each byte's least significant bit up. The buffer holds up
// to 64 bits; bytes past the end of the stream count as zeros and are tallied so
// that a stream which ran out can be refused afterwards.
struct LsbReader {
    const uint8_t* p;
    const uint8_t* end;
    uint64_t buf = 0;
    int count = 0;
    uint64_t phantomBits = 0;  // zero bits supplied beyond the end

    // Leaves at least 56 bits in the buffer. Away from the end it reads eight
    // bytes at once and keeps the whole bytes that fit; the bits of the rest
    // land where the next refill puts them again, so or-ing them is harmless.
    void Refill() {
        if (end - p >= 8) {
            buf |= LoadLittle64(p) << count;
            p += (63 - count) >> 3;
            count |= 56;
            return;
        }
        while (count <= 56) {
            if (p < end) {
                buf |= uint64_t(*p++) << count;
            } else {
                phantomBits += 8;
            }
            count += 8;
        }
    }
    // Bits consumed that were past the end of the stream.
    bool Overran() const { return phantomBits > uint64_t(count); }

    static uint64_t LoadLittle64(const uint8_t* at) {
        uint64_t v;
        std::memcpy(&v, at, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        v = __builtin_bswap64(v);
#endif
        return v;
    }
};

// The decoding table on the first TABLE_BITS bits of the buffer. A slot holds
// one or two whole codes found there (two when the second fits in the bits the
// first leaves), or, for a code longer than the table, the inner node reached
// after TABLE_BITS bits. Packed in 32 bits: the bits all its codes take in the
// low 8 (so the buffer shifts by the entry itself, with no field to pull out on
// the way to the next slot), the symbols (or node) in the next 16, then the
// symbol count (0 for an inner node) in 4 and the bits of the first code alone
// in the top 4.
using TableEntry = uint32_t;

constexpr TableEntry MakeEntry(uint32_t symbols, uint32_t bits, uint32_t count, uint32_t firstBits) {
    return bits | symbols << 8 | count << 24 | firstBits << 28;
}
constexpr uint32_t EntryBits(TableEntry e) { return e & 0xff; }
constexpr uint32_t EntrySymbols(TableEntry e) { return (e >> 8) & 0xffff; }
constexpr uint32_t EntryCount(TableEntry e) { return (e >> 24) & 0xf; }
constexpr uint32_t EntryFirstBits(TableEntry e) { return e >> 28; }

// The leaf the code in the low bits of `code` reaches within `avail` bits, and
// its length; -1 when no leaf is reached in that many bits.
int LeafWithin(const ArchiveHuffmanTree& tree, uint32_t code, int avail, int& length) {
    int node = ARCHIVE_HUFFMAN_ROOT;
    int depth = 0;
    while (node >= 256) {
        if (depth == avail) return -1;
        node = tree.child[node][(code >> depth) & 1];
        ++depth;
    }
    length = depth;
    return node;
}

// Fills every table slot whose low `depth` bits lead from the root to `node`.
void FillTable(const ArchiveHuffmanTree& tree, TableEntry* table, int node, uint32_t code, int depth) {
    if (node >= 256 && depth < TABLE_BITS) {
        FillTable(tree, table, tree.child[node][0], code, depth + 1);
        FillTable(tree, table, tree.child[node][1], code | (1u << depth), depth + 1);
        return;
    }
    for (uint32_t v = code; v < (1u << TABLE_BITS); v += 1u << depth) {
        if (node >= 256) {
            table[v] = MakeEntry(uint32_t(node), TABLE_BITS, 0, TABLE_BITS);
            continue;
        }
        int secondBits = 0;
        int second = LeafWithin(tree, v >> depth, TABLE_BITS - depth, secondBits);
        if (second >= 0)
            table[v] = MakeEntry(uint32_t(node) | uint32_t(second) << 8, uint32_t(depth + secondBits), 2,
                                 uint32_t(depth));
        else
            table[v] = MakeEntry(uint32_t(node), uint32_t(depth), 1, uint32_t(depth));
    }
}

}  // namespace

uint64_t Archive_ReadBits(ArchiveBitReader& r, int count) {
    uint64_t v = 0;
    for (int i = 0; i < count; ++i) {
        uint64_t byte = r.bitPos >> 3;
        unsigned bit = 0;
        if (byte < r.len)
            bit = (r.data[byte] >> (7 - (r.bitPos & 7))) & 1;
        else
            r.overrun = true;
        v = (v << 1) | bit;
        ++r.bitPos;
    }
    return v;
}

void Archive_HuffmanBuildTree(const uint16_t weights[256], ArchiveHuffmanTree& tree) {
    uint64_t weight[ARCHIVE_HUFFMAN_NODES];
    for (int i = 0; i < 256; ++i) weight[i] = weights[i];
    for (int i = 0; i < ARCHIVE_HUFFMAN_NODES; ++i) {
        tree.child[i][0] = tree.child[i][1] = -1;
        tree.parent[i] = -1;
        tree.branch[i] = 0;
    }
    for (int k = 256; k < ARCHIVE_HUFFMAN_NODES; ++k) {
        int least = -1, second = -1;
        for (int i = 0; i < k; ++i) {
            if (tree.parent[i] != -1) continue;
            if (least == -1 || weight[i] < weight[least]) {
                second = least;
                least = i;
            } else if (second == -1 || weight[i] < weight[second]) {
                second = i;
            }
        }
        tree.child[k][0] = int16_t(least);
        tree.child[k][1] = int16_t(second);
        tree.parent[least] = tree.parent[second] = int16_t(k);
        tree.branch[least] = 0;
        tree.branch[second] = 1;
        weight[k] = weight[least] + weight[second];
    }
}

int64_t Archive_HuffmanDecode(const uint8_t* stream, size_t len, uint8_t* out, size_t outCap,
                              std::string* error) {
    if (!stream) return Fail(error, "Huffman stream missing");
    HuffmanHeader h;
    if (!ReadHeader(stream, len, h, error)) return -1;
    if (!out) return int64_t(h.decodedSize > uint64_t(INT64_MAX) ? INT64_MAX : h.decodedSize);
    if (h.decodedSize > outCap) return Fail(error, "Huffman decoded size larger than the output");
    if (h.decodedSize == 0) return 0;

    ArchiveHuffmanTree tree;
    Archive_HuffmanBuildTree(h.weights, tree);

    TableEntry table[1 << TABLE_BITS];
    FillTable(tree, table, ARCHIVE_HUFFMAN_ROOT, 0, 0);

    LsbReader r{stream + h.dataStart, stream + len};
    // Finishes a code longer than the table, bit by bit from `node`; -1 when the
    // stream runs out well past its end.
    auto walk = [&](int node) {
        while (node >= 256) {
            if (r.count == 0) {
                r.Refill();
                if (r.phantomBits > 64 * 4) return -1;
            }
            node = tree.child[node][r.buf & 1];
            r.buf >>= 1;
            --r.count;
        }
        return node;
    };
    uint8_t* o = out;
    uint8_t* const oEnd = out + h.decodedSize;
    while (o < oEnd) {
        r.Refill();
        if (oEnd - o >= 2 * SLOTS_PER_REFILL) {
            // Room for the two symbols each slot can give: no check per symbol.
            for (int k = 0; k < SLOTS_PER_REFILL; ++k) {
                TableEntry e = table[r.buf & ((1u << TABLE_BITS) - 1)];
                // The bits taken are under 64, so shifting by the entry's low
                // byte is shifting by its low six bits: what x86 does anyway.
                r.buf >>= (e & 63);
                r.count -= int(EntryBits(e));
                if (EntryCount(e) == 0) {
                    int leaf = walk(int(EntrySymbols(e)));
                    if (leaf < 0) return Fail(error, "Huffman stream ends before its decoded size");
                    *o++ = uint8_t(leaf);
                    break;
                }
                o[0] = uint8_t(e >> 8);
                o[1] = uint8_t(e >> 16);
                o += EntryCount(e);
            }
        } else {
            // The last few symbols, one at a time.
            for (int k = 0; k < SLOTS_PER_REFILL && o < oEnd; ++k) {
                TableEntry e = table[r.buf & ((1u << TABLE_BITS) - 1)];
                int bits = int(EntryFirstBits(e));
                r.buf >>= bits;
                r.count -= bits;
                int leaf = int(EntrySymbols(e) & 0xff);
                if (EntryCount(e) == 0) {
                    leaf = walk(int(EntrySymbols(e)));
                    if (leaf < 0) return Fail(error, "Huffman stream ends before its decoded size");
                    k = SLOTS_PER_REFILL;
                }
                *o++ = uint8_t(leaf);
            }
        }
        if (r.Overran()) return Fail(error, "Huffman stream ends before its decoded size");
    }
    return int64_t(h.decodedSize);
}
