/*
 * Writes minimal SoundFont files as nested RIFF chunks, and makes test audio for them: a square
 * wave and an Ogg Vorbis stream of one-byte packets. PresetData builds the pdta list, with one
 * preset, one instrument and the sample headers, from a SoundFontPlan. Writer_WriteSoundFont
 * follows one of two paths. With Vorbis streams it assembles a version 3 file in memory. Otherwise
 * it writes version 2 headers and the tone, then seeks past the rest of the sample data so those
 * bytes never pass through memory.
 */
#include "writer/SoundFontWriter.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <cstring>

namespace {

void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}
// Byte by byte: g++ 12 at -O3 takes a range insert into a new vector for a
// write past its end and warns.
void PutId(std::vector<uint8_t>& v, const char* id) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(id[i]));
}
// Names are fixed 20-byte fields, zero-padded; a longer name is cut to 19 characters so a zero
// always ends it.
void PutName(std::vector<uint8_t>& v, const char* name) {
    char n[20] = {};
    std::strncpy(n, name, sizeof n - 1);
    v.insert(v.end(), n, n + 20);
}
// A body of odd length gets one pad byte that the size field does not count.
void PutChunk(std::vector<uint8_t>& v, const char* id, const std::vector<uint8_t>& body) {
    PutId(v, id);
    Put32(v, uint32_t(body.size()));
    v.insert(v.end(), body.begin(), body.end());
    if (body.size() & 1) v.push_back(0);
}
void PutSample(std::vector<uint8_t>& v, const char* name, const SoundFontSample& s) {
    PutName(v, name);
    Put32(v, s.start);
    Put32(v, s.end);
    Put32(v, s.loopStart);
    Put32(v, s.loopEnd);
    // Every header claims 48 kHz, the tone's rate.
    Put32(v, 48000);
    v.push_back(60);  // original key
    v.push_back(0);   // correction
    Put16(v, 0);      // link
    Put16(v, s.type);
}

std::vector<uint8_t> PresetData(const SoundFontPlan& plan) {
    const bool vorbis = !plan.vorbisStreams.empty();
    // Compressed fonts take their length from vorbisFrames, since the tone is unused then.
    const uint32_t frames = vorbis ? plan.vorbisFrames : uint32_t(plan.tone.size());
    // pmod and imod are each one 10-byte zero record, the terminal modulator entry.
    std::vector<uint8_t> phdr, pbag, pmod(10, 0), pgen, inst, ibag, imod(10, 0), igen, shdr;
    PutName(phdr, "Tone");
    Put16(phdr, 0);  // program
    Put16(phdr, 0);  // bank
    Put16(phdr, 0);  // first bag
    Put32(phdr, 0);
    Put32(phdr, 0);
    Put32(phdr, 0);
    PutName(phdr, "EOP");
    Put16(phdr, 0);
    Put16(phdr, 0);
    // The terminal preset's bag index 1 lies just past the one real zone, giving the preset
    // exactly one zone.
    Put16(phdr, 1);
    Put32(phdr, 0);
    Put32(phdr, 0);
    Put32(phdr, 0);
    Put16(pbag, 0), Put16(pbag, 0);  // the zone: generators from 0
    Put16(pbag, 1), Put16(pbag, 0);  // the end
    Put16(pgen, 41), Put16(pgen, 0);  // instrument 0
    // A zero operator and amount form the terminal generator record; igen ends the same way.
    Put16(pgen, 0), Put16(pgen, 0);
    PutName(inst, "Tone");
    Put16(inst, 0);
    PutName(inst, "EOI");
    Put16(inst, 1);
    Put16(ibag, 0), Put16(ibag, 0);
    // The terminal bag starts at generator 3, after the three generators of the one instrument
    // zone.
    Put16(ibag, 3), Put16(ibag, 0);
    Put16(igen, 58), Put16(igen, 60);  // root key
    Put16(igen, 54), Put16(igen, 1);   // looped
    Put16(igen, 53), Put16(igen, 0);   // sample 0
    Put16(igen, 0), Put16(igen, 0);
    SoundFontSample tone;
    tone.end = frames;
    // Loop points round down to multiples of 32 frames: 1000 frames give a loop of 224 to 736.
    tone.loopStart = frames / 4 / 32 * 32;
    tone.loopEnd = frames * 3 / 4 / 32 * 32;
    if (vorbis) {
        // A compressed sample's start and end count bytes of the sample
        // chunk; its loop counts frames from its own start.
        uint32_t at = 0;
        for (size_t i = 0; i < plan.vorbisStreams.size(); ++i) {
            const uint32_t size = uint32_t(plan.vorbisStreams[i].size());
            // Only the first stream carries the loop; type 0x11 is mono plus the compressed flag.
            SoundFontSample s{at, at + size, i == 0 ? tone.loopStart : 0, i == 0 ? tone.loopEnd : 0, 0x11};
            PutSample(shdr, i == 0 ? "Tone" : "More", s);
            at += size;
        }
        for (const SoundFontSample& s : plan.extraSamples) PutSample(shdr, "More", s);
    } else {
        PutSample(shdr, "Tone", tone);
        for (const SoundFontSample& s : plan.extraSamples) PutSample(shdr, "More", s);
    }
    // A zeroed EOS record closes the sample header list.
    PutSample(shdr, "EOS", SoundFontSample{0, 0, 0, 0, 0});
    std::vector<uint8_t> body;
    PutId(body, "pdta");
    PutChunk(body, "phdr", phdr);
    PutChunk(body, "pbag", pbag);
    PutChunk(body, "pmod", pmod);
    PutChunk(body, "pgen", pgen);
    PutChunk(body, "inst", inst);
    PutChunk(body, "ibag", ibag);
    PutChunk(body, "imod", imod);
    PutChunk(body, "igen", igen);
    PutChunk(body, "shdr", shdr);
    return body;
}

}  // namespace

// period must be positive; with period 4 each cycle is two frames at amp, then two at -amp. A
// negative frames count gives an empty wave.
std::vector<int16_t> SoundFontWriter_Square(int frames, int period, int16_t amp) {
    std::vector<int16_t> out(size_t(frames > 0 ? frames : 0));
    for (size_t i = 0; i < out.size(); ++i) out[i] = (i % size_t(period)) < size_t(period / 2) ? amp : int16_t(-amp);
    return out;
}

std::vector<uint8_t> SoundFontWriter_OneBytePackets(uint32_t packets, int64_t claimedPerPacket) {
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // Mono, 48 kHz, quality 0.3; an encoder setup failure returns an empty vector.
    if (vorbis_encode_init_vbr(&vi, 1, 48000, 0.3f) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    ogg_stream_state os;
    ogg_stream_init(&os, 4321);
    ogg_packet id, comment, setup;
    vorbis_analysis_headerout(&vd, &vc, &id, &comment, &setup);
    ogg_stream_packetin(&os, &id);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &setup);
    // The three headers are flushed onto their own pages before any audio packet.
    ogg_page page;
    auto take = [&out](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    while (ogg_stream_flush(&os, &page)) take(page);
    // Bits from the lowest: an audio packet, mode 1 (the encoder's long
    // block), both windows long, and the one channel's floor unused.
    unsigned char byte = 0x0E;
    // Every packet points at the same single byte; packet numbers continue after the three
    // headers.
    for (uint32_t i = 0; i < packets; ++i) {
        ogg_packet op{};
        op.packet = &byte;
        op.bytes = 1;
        op.packetno = 3 + int64_t(i);
        // The first audio packet claims 0 and each later one claimedPerPacket more: three packets
        // at 1024 end at 2048.
        op.granulepos = int64_t(i) * claimedPerPacket;
        // Only the last packet ends the stream; with packets 0 the stream holds headers alone.
        op.e_o_s = i + 1 == packets;
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &page)) take(page);
    }
    while (ogg_stream_flush(&os, &page)) take(page);
    ogg_stream_clear(&os);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

bool Writer_WriteSoundFont(const std::string& path, const SoundFontPlan& plan) {
    if (!plan.vorbisStreams.empty()) {
        // Written whole: the streams are the sample chunk.
        std::vector<uint8_t> smpl;
        for (const std::vector<uint8_t>& s : plan.vorbisStreams) smpl.insert(smpl.end(), s.begin(), s.end());
        std::vector<uint8_t> info, sdta, file;
        PutId(info, "INFO");
        // ifil major 3, minor 1 here, where the PCM path below writes 2.1.
        PutChunk(info, "ifil", {3, 0, 1, 0});
        PutChunk(info, "isng", {'E', 'M', 'U', '8', '0', '0', '0', 0});
        PutChunk(info, "INAM", {'T', 'o', 'n', 'e', 0, 0});
        PutId(sdta, "sdta");
        PutChunk(sdta, "smpl", smpl);
        std::vector<uint8_t> body;
        PutId(body, "sfbk");
        PutChunk(body, "LIST", info);
        PutChunk(body, "LIST", sdta);
        PutChunk(body, "LIST", PresetData(plan));
        PutChunk(file, "RIFF", body);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
        // A failed close counts as a write failure too.
        return std::fclose(f) == 0 && ok;
    }
    const uint64_t toneBytes = plan.tone.size() * 2;
    // The chunk is at least the tone's bytes, rounded down to even: sampleBytes 1001 with a
    // 400-byte tone gives 1000.
    const uint64_t smplBytes = (plan.sampleBytes > toneBytes ? plan.sampleBytes : toneBytes) & ~uint64_t{1};
    // One byte per 16-bit sample, rounded up to even: smplBytes 1000 gives 500, and 1002 gives
    // 502.
    const uint64_t sm24Bytes = plan.with24Bit ? ((smplBytes / 2 + 1) & ~uint64_t{1}) : 0;
    std::vector<uint8_t> info;
    PutId(info, "INFO");
    PutChunk(info, "ifil", {2, 0, 1, 0});
    PutChunk(info, "isng", {'E', 'M', 'U', '8', '0', '0', '0', 0});
    PutChunk(info, "INAM", {'T', 'o', 'n', 'e', 0, 0});
    const std::vector<uint8_t> pdta = PresetData(plan);
    // Sizes are computed up front because the sample data is never held whole: 4 for the sdta
    // type, 8 for the smpl header, plus 8 and the data for sm24.
    const uint64_t sdtaSize = 4 + 8 + smplBytes + (plan.with24Bit ? 8 + sm24Bytes : 0);
    const uint64_t riffSize = 4 + 8 + info.size() + 8 + sdtaSize + 8 + pdta.size();
    // RIFF sizes are 32-bit, so a plan that would pass 0xFFFFFFFF bytes is refused before the file
    // is opened.
    if (riffSize > 0xFFFFFFFFu) return false;

    std::vector<uint8_t> head;
    PutId(head, "RIFF");
    Put32(head, uint32_t(riffSize));
    PutId(head, "sfbk");
    PutChunk(head, "LIST", info);
    PutId(head, "LIST");
    Put32(head, uint32_t(sdtaSize));
    PutId(head, "sdta");
    PutId(head, "smpl");
    Put32(head, uint32_t(smplBytes));
    // Only the tone is written; the rest of smplBytes lies past the head's end.
    for (int16_t s : plan.tone) Put16(head, uint16_t(s));

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size();
    // The rest of the sample chunk (and the 24-bit chunk) is a hole.
    uint64_t at = head.size() - toneBytes + smplBytes;
    std::vector<uint8_t> tail;
    // at begins just past the full sample chunk: the head ends where the tone ends, and smplBytes
    // minus toneBytes more follow.
    if (plan.with24Bit) {
        ok = ok && std::fseek(f, long(at), SEEK_SET) == 0;
        PutId(tail, "sm24");
        Put32(tail, uint32_t(sm24Bytes));
        ok = ok && std::fwrite(tail.data(), 1, tail.size(), f) == tail.size();
        at += 8 + sm24Bytes;
        tail.clear();
    }
    PutChunk(tail, "LIST", pdta);
    // pdta goes at the offset the size fields promised, right after the sample data or the sm24
    // chunk.
    ok = ok && std::fseek(f, long(at), SEEK_SET) == 0 && std::fwrite(tail.data(), 1, tail.size(), f) == tail.size();
    return std::fclose(f) == 0 && ok;
}
