#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

// What decoding a Vorbis stream costs in tables, read from its setup header
// before libvorbis builds them.
//
// The setup header (the third header packet) declares the codebooks the
// decoder turns into tables: a few bytes may declare millions of entries,
// and libvorbis then builds a table on the stack of 8 bytes an entry and
// heap tables of about as much again, with no bound of its own. The reader
// walks the codebooks, floors and residues as the decoder would read them
// and refuses a header past bounds no real encoder comes near: libvorbisenc,
// at every quality from -1 to 10, 8 to 48 kHz, mono or stereo, writes no
// book of more than 8,192 entries, fewer than 12,000 in all and 65,536
// vector values, whose tables cost under 0.5 MB.

// Entries of one codebook: its stack table stays well under a thread's stack.
inline constexpr uint64_t VORBIS_SETUP_MAX_BOOK_ENTRIES = 65536;
// Entries of all codebooks of one header.
inline constexpr uint64_t VORBIS_SETUP_MAX_ENTRIES = uint64_t{1} << 20;
// Values of the vector tables (entries x dimensions of every book with a
// lookup table), four bytes each once decoded.
inline constexpr uint64_t VORBIS_SETUP_MAX_VALUES = uint64_t{1} << 22;
// The largest setup header gathered from an Ogg stream: past every header
// the bounds above let through.
inline constexpr uint64_t VORBIS_SETUP_MAX_PACKET = uint64_t{16} << 20;

struct VorbisSetup_Cost {
    uint64_t entries = 0;  // codebook entries in all
    uint64_t bytes = 0;    // what the decoder's tables take, to charge
};

// Reads a Vorbis setup header packet (the third header, packet type 5,
// "vorbis"), checks its codebooks against the bounds no real encoder
// reaches, and gives what the tables will cost. false for a packet that is
// malformed or past a bound: the stream must then not reach libvorbis.
bool VorbisSetup_Check(const uint8_t* packet, size_t size, VorbisSetup_Cost* cost);

// Reads n bytes at `at` into out; false when they are not all there.
using VorbisSetup_ReadAt = std::function<bool(uint64_t at, uint8_t* out, size_t n)>;

// Checks the setup header of every Vorbis stream a decoder could start on
// in the Ogg bytes [0, size): a decoder that seeks (vorbisfile looking for
// the links of a chained file) may land on a page at any byte, one inside
// another page's body too, and read the headers from there. So every page
// whose first packet is a Vorbis identification header is followed, page by
// page as libogg syncs, to its third packet, and that packet is checked.
// Costs add up over the streams found. Reading is bounded: the bytes read
// and checksummed (about twice `size` for any real file) are taken from
// *workLeft, and a walk that runs out of it is refused. false when a setup
// header is refused or the work runs out; streams whose headers never
// complete are left to the decoder, which gives up on them too.
bool VorbisSetup_CheckOgg(const VorbisSetup_ReadAt& read, uint64_t size, int64_t* workLeft, VorbisSetup_Cost* cost);

// The work VorbisSetup_CheckOgg is given for `size` bytes of one file.
inline int64_t VorbisSetup_WorkFor(uint64_t size) {
    const uint64_t w = size > (uint64_t{1} << 60) ? uint64_t{1} << 62 : 4 * size + (uint64_t{1} << 20);
    return static_cast<int64_t>(w);
}

// VorbisSetup_CheckOgg over an image in memory.
bool VorbisSetup_CheckOggImage(const uint8_t* data, size_t size, VorbisSetup_Cost* cost);
