#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The two stream formats that archives store their header block and members in:
// an LZ format with an escape byte and a byte-wise Huffman format. Both decoders
// treat the stream as outside input: every token, distance and bit read is
// checked, and a damaged stream yields -1 with a message in `error`.

constexpr size_t ARCHIVE_LZ_HEADER_SIZE = 9;
constexpr uint32_t ARCHIVE_LZ_MIN_MATCH = 4;
constexpr uint32_t ARCHIVE_LZ_MAX_MATCH = 8195;
constexpr uint32_t ARCHIVE_LZ_MAX_DISTANCE = 16777216;

constexpr int ARCHIVE_HUFFMAN_NODES = 511;
constexpr int ARCHIVE_HUFFMAN_ROOT = 510;

// Decodes an LZ stream of `len` bytes. With `out` null only the decoded size of
// the stream header is returned (the stream must still hold a whole header).
// With `out`, `outCap` must hold the decoded size; the tokens are decoded and
// must produce exactly that many bytes. Returns the decoded size, or -1.
int64_t Archive_LzDecode(const uint8_t* stream, size_t len, uint8_t* out, size_t outCap,
                         std::string* error = nullptr);

// Decodes a Huffman stream of `len` bytes. With `out` null only the header is
// read and the decoded size returned. With `out`, the decoded size must fit in
// `outCap`. Returns the decoded size, or -1.
int64_t Archive_HuffmanDecode(const uint8_t* stream, size_t len, uint8_t* out, size_t outCap,
                              std::string* error = nullptr);

// The Huffman tree both sides build from 256 16-bit weights: nodes 0..255 are the
// leaves, 256..510 are joined in order from the two parentless nodes of least
// weight (ties to the lower index), the least becoming child 0.
struct ArchiveHuffmanTree {
    int16_t child[ARCHIVE_HUFFMAN_NODES][2];
    int16_t parent[ARCHIVE_HUFFMAN_NODES];
    uint8_t branch[ARCHIVE_HUFFMAN_NODES];  // which child of its parent a node is
};
void Archive_HuffmanBuildTree(const uint16_t weights[256], ArchiveHuffmanTree& tree);

// Header bit reader: bits of each byte from the most significant one, values read
// most significant bit first. Reads past the end yield 0 bits and set `overrun`.
struct ArchiveBitReader {
    const uint8_t* data;
    size_t len;
    uint64_t bitPos = 0;
    bool overrun = false;
};
uint64_t Archive_ReadBits(ArchiveBitReader& reader, int count);
