#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The writers' side of the two archive stream formats, following the rules the
// reader's decoders accept.

// LZ: the least frequent byte becomes the escape; hash-chain match search.
std::vector<uint8_t> Archive_LzEncode(const uint8_t* data, size_t len);

// Huffman: weights from the byte frequencies scaled into 16 bits.
std::vector<uint8_t> Archive_HuffmanEncode(const uint8_t* data, size_t len);
// The same with the caller's weights (tests use it to pin a tree).
std::vector<uint8_t> Archive_HuffmanEncodeWithWeights(const uint8_t* data, size_t len, const uint16_t weights[256]);
