#pragma once
#include <cstdint>
#include <vector>

// Vorbis setup headers written field by field, for tests of what a decoder
// is handed: codebooks of any size, with the smallest floor, residue,
// mapping and mode that make the header whole for one channel, and Ogg
// Vorbis streams that carry such a header.

struct VorbisBookPlan {
    uint32_t dims = 1;       // 16 bits in the header
    uint32_t entries = 1;    // 24 bits
    // Lengths as two runs, one entry of `firstLength` and the rest one
    // longer ("ordered"), or one length of 5 bits for each entry.
    bool ordered = true;
    uint32_t firstLength = 1;
    uint32_t lookup = 0;     // 0 none, 1 lattice, 2 one vector for each entry
    uint32_t valueBits = 1;  // 1..16, each stored value
    // Stored values written: -1 as many as the lookup type calls for.
    int64_t valuesWritten = -1;
};

// The packet: type 5, "vorbis", the books, one time-domain placeholder, one
// floor of type 1 without partitions, one residue of type 0 whose one
// classification takes book 0 as its class book, one mapping, one mode, the
// framing bit. `sync` replaces the books' sync pattern.
std::vector<uint8_t> VorbisSetupWriter_Header(const std::vector<VorbisBookPlan>& books, uint32_t sync = 0x564342);

// The values a lookup table of type 1 stores: the greatest r with r^dims
// <= entries.
uint64_t VorbisSetupWriter_Lookup1Values(uint64_t entries, uint64_t dims);

// A copy of the Ogg Vorbis stream `stream` (SoundWriter_Vorbis) whose setup
// header is `setup`; its other packets and their positions stay.
std::vector<uint8_t> VorbisSetupWriter_Swap(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& setup);

// The setup header of an Ogg Vorbis stream, empty when there is none.
std::vector<uint8_t> VorbisSetupWriter_SetupOf(const std::vector<uint8_t>& stream);

// A mono stream at 48 kHz of a short tone whose setup header declares one
// codebook of `entries` entries (ordered: one of length 22, the rest 23, a
// whole code for 2^23 - 1 entries): a header of under 70 bytes.
std::vector<uint8_t> VorbisSetupWriter_HugeBookStream(uint32_t entries = (1u << 23) - 1);
