/*
 * Writes Vorbis setup header packets bit by bit and puts them into existing Ogg Vorbis streams.
 * VorbisSetupWriter_Header packs each planned codebook, then a fixed floor, residue, mapping and
 * mode, through BitWriter. PacketsOf unpacks an Ogg stream into packets. VorbisSetupWriter_SetupOf
 * reads the third packet, and VorbisSetupWriter_Swap replaces it and repages the stream with
 * libogg.
 */
#include "writer/VorbisSetupWriter.h"

#include <ogg/ogg.h>

#include <cstring>
#include <string_view>

#include "writer/SoundWriter.h"

namespace {

// Vorbis packs its fields from the low bit of each byte up.
class BitWriter {
public:
    // A fresh zero byte is started at each byte boundary, and bit i of v lands at bit pos_ & 7.
    // For example, Put(5, 3) then Put(1, 2) sets bits 0, 2 and 3, giving the single byte 0x0D.
    // Bits of v above `bits` are dropped.
    void Put(uint64_t v, int bits) {
        for (int i = 0; i < bits; ++i, ++pos_) {
            if ((pos_ & 7) == 0) bytes_.push_back(0);
            if ((v >> i) & 1) bytes_.back() = uint8_t(bytes_.back() | (1u << (pos_ & 7)));
        }
    }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    uint64_t pos_ = 0;
};

// Number of bits needed to hold v: ILog(0) is 0, ILog(5) is 3.
int ILog(uint64_t v) {
    int n = 0;
    for (; v; v >>= 1) ++n;
    return n;
}

}  // namespace

// Stops at the first r whose (r + 1)^dims exceeds entries. For entries 10 and dims 2, r = 1 gives
// 4 and r = 2 gives 9, both within 10. r = 3 gives 16, so it returns 3. The inner loop stops
// multiplying once p passes entries, so large dims cannot overflow p.
uint64_t VorbisSetupWriter_Lookup1Values(uint64_t entries, uint64_t dims) {
    if (dims == 0 || entries == 0) return 0;
    uint64_t r = 1;
    for (;;) {
        uint64_t p = 1;
        for (uint64_t d = 0; d < dims && p <= entries; ++d) p *= r + 1;
        if (p > entries) return r;
        ++r;
    }
}

std::vector<uint8_t> VorbisSetupWriter_Header(const std::vector<VorbisBookPlan>& books, uint32_t sync) {
    BitWriter w;
    w.Put(5, 8);
    for (char c : std::string_view("vorbis")) w.Put(uint8_t(c), 8);
    w.Put(books.size() - 1, 8);
    for (const VorbisBookPlan& b : books) {
        w.Put(sync, 24);
        w.Put(b.dims, 16);
        w.Put(b.entries, 24);
        w.Put(b.ordered ? 1 : 0, 1);
        if (b.ordered) {
            // Ordered lengths: the first length, then a run of one entry in ILog(entries) bits,
            // then the remaining entries in ILog(entries - 1) bits. Together these lengths cover
            // every entry.
            w.Put(b.firstLength - 1, 5);
            // With zero entries, first is 0 and ILog(0) is 0, so no count bits are written.
            const uint32_t first = b.entries > 0 ? 1 : 0;
            w.Put(first, ILog(b.entries));
            if (b.entries > first) w.Put(b.entries - first, ILog(b.entries - first));
        } else {
            w.Put(0, 1);  // not sparse
            for (uint32_t e = 0; e < b.entries; ++e) w.Put(b.firstLength - 1, 5);
        }
        w.Put(b.lookup, 4);
        if (b.lookup == 1 || b.lookup == 2) {
            w.Put(0x60000000, 32);  // minimum 1.0 in the packed float
            w.Put(0x60000000, 32);  // delta 1.0
            w.Put(b.valueBits - 1, 4);
            w.Put(0, 1);
            // valuesWritten overrides the count. Otherwise type 1 stores the lattice size and type
            // 2 stores one value per dimension of each entry.
            const int64_t values = b.valuesWritten >= 0 ? b.valuesWritten
                                   : b.lookup == 1 ? int64_t(VorbisSetupWriter_Lookup1Values(b.entries, b.dims))
                                                   : int64_t(b.entries) * b.dims;
            // Each stored value is its own index, cut to its low valueBits bits by Put.
            for (int64_t i = 0; i < values; ++i) w.Put(uint64_t(i), int(b.valueBits));
        }
    }
    w.Put(0, 6);   // one time-domain placeholder
    w.Put(0, 16);
    w.Put(0, 6);   // one floor
    w.Put(1, 16);  // of type 1
    w.Put(0, 5);   // no partitions
    w.Put(0, 2);   // multiplier 1
    w.Put(8, 4);   // range bits
    w.Put(0, 6);   // one residue
    w.Put(0, 16);  // of type 0
    w.Put(0, 24);  // begin
    w.Put(0, 24);  // end
    w.Put(0, 24);  // partition size 1
    w.Put(0, 6);   // one classification
    w.Put(0, 8);   // class book 0
    w.Put(0, 3);   // no books in its cascade
    w.Put(0, 1);
    w.Put(0, 6);   // one mapping
    w.Put(0, 16);  // of type 0
    w.Put(0, 1);   // one submap
    w.Put(0, 1);   // no coupling
    w.Put(0, 2);
    w.Put(0, 8);   // the submap: time, floor 0, residue 0
    w.Put(0, 8);
    w.Put(0, 8);
    w.Put(0, 6);   // one mode
    w.Put(0, 1);   // short blocks
    w.Put(0, 16);
    w.Put(0, 16);
    w.Put(0, 8);   // mapping 0
    w.Put(1, 1);   // framing
    return w.Bytes();
}

namespace {

struct Packet {
    std::vector<uint8_t> bytes;
    int64_t granule = -1;
    bool eos = false;
};

// Feeds the whole stream to libogg at once. It follows only the serial of the first page and skips
// pages of any other stream, so *serial stays unchanged when no page is found.
std::vector<Packet> PacketsOf(const std::vector<uint8_t>& stream, int* serial) {
    std::vector<Packet> out;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buf = ogg_sync_buffer(&sync, long(stream.size()));
    std::memcpy(buf, stream.data(), stream.size());
    ogg_sync_wrote(&sync, long(stream.size()));
    ogg_stream_state os;
    bool open = false;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        if (!open) {
            *serial = ogg_page_serialno(&page);
            ogg_stream_init(&os, *serial);
            open = true;
        }
        if (ogg_page_serialno(&page) != *serial) continue;
        ogg_stream_pagein(&os, &page);
        ogg_packet op;
        while (ogg_stream_packetout(&os, &op) == 1)
            out.push_back(Packet{std::vector<uint8_t>(op.packet, op.packet + op.bytes), op.granulepos, op.e_o_s != 0});
    }
    if (open) ogg_stream_clear(&os);
    ogg_sync_clear(&sync);
    return out;
}

void Append(std::vector<uint8_t>& out, const ogg_page& pg) {
    out.insert(out.end(), pg.header, pg.header + pg.header_len);
    out.insert(out.end(), pg.body, pg.body + pg.body_len);
}

}  // namespace

// The third packet of a Vorbis stream is its setup header; fewer than three packets yields an
// empty result.
std::vector<uint8_t> VorbisSetupWriter_SetupOf(const std::vector<uint8_t>& stream) {
    int serial = 0;
    std::vector<Packet> packets = PacketsOf(stream, &serial);
    return packets.size() >= 3 ? packets[2].bytes : std::vector<uint8_t>();
}

std::vector<uint8_t> VorbisSetupWriter_Swap(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& setup) {
    int serial = 0;
    std::vector<Packet> packets = PacketsOf(stream, &serial);
    std::vector<uint8_t> out;
    if (packets.size() < 3) return out;
    packets[2].bytes = setup;
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_page pg;
    for (size_t i = 0; i < packets.size(); ++i) {
        ogg_packet op{};
        op.packet = packets[i].bytes.data();
        op.bytes = long(packets[i].bytes.size());
        op.b_o_s = i == 0;
        op.e_o_s = packets[i].eos;
        // Header packets are given granule 0; later packets keep the positions read from the
        // stream.
        op.granulepos = i < 3 ? 0 : packets[i].granule;
        op.packetno = int64_t(i);
        ogg_stream_packetin(&os, &op);
        // The identification header alone on the first page, the other two
        // on the next, as libvorbisenc's users lay them.
        if (i == 0 || i == 2)
            while (ogg_stream_flush(&os, &pg)) Append(out, pg);
        else
            while (ogg_stream_pageout(&os, &pg)) Append(out, pg);
    }
    while (ogg_stream_flush(&os, &pg)) Append(out, pg);
    ogg_stream_clear(&os);
    return out;
}

// The tone is 4800 frames at 48 kHz, a tenth of a second. The book keeps its default one dimension
// and no lookup table.
std::vector<uint8_t> VorbisSetupWriter_HugeBookStream(uint32_t entries) {
    VorbisBookPlan book;
    book.entries = entries;
    book.firstLength = 22;
    const std::vector<uint8_t> tone = SoundWriter_Vorbis(SoundWriter_Sine(4800, 1, 48000, 440.0), 1, 48000);
    return VorbisSetupWriter_Swap(tone, VorbisSetupWriter_Header({book}));
}
