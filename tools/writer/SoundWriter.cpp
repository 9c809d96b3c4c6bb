/*
 * Makes test audio and movie files in memory: sine samples, RIFF WAVE files, Ogg Vorbis and Ogg
 * Opus streams. It also makes Theora movies of flat or noisy frames, optionally interleaved with a
 * Vorbis track, and an Ogg stream of opaque data packets. Every Ogg writer feeds packets into one
 * ogg_stream_state and appends finished pages to a byte vector through AppendPage. FlushAll forces
 * a page boundary, while PageOutAll lets libogg choose one. Fixed serial numbers and fixed-seed
 * generators make each output the same on every run.
 */
#include "writer/SoundWriter.h"

#include <ogg/ogg.h>
#include <opus/opus.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>

namespace {

void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}
void PutTag(std::vector<uint8_t>& v, const char* tag) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(tag[i]));
}

void AppendPage(std::vector<uint8_t>& out, const ogg_page& pg) {
    out.insert(out.end(), pg.header, pg.header + pg.header_len);
    out.insert(out.end(), pg.body, pg.body + pg.body_len);
}

// ogg_stream_flush emits pending packets even on a part-filled page, whereas ogg_stream_pageout
// below emits only pages libogg deems full.
void FlushAll(ogg_stream_state& os, std::vector<uint8_t>& out) {
    ogg_page pg;
    while (ogg_stream_flush(&os, &pg) != 0) AppendPage(out, pg);
}

void PageOutAll(ogg_stream_state& os, std::vector<uint8_t>& out) {
    ogg_page pg;
    while (ogg_stream_pageout(&os, &pg) != 0) AppendPage(out, pg);
}

}  // namespace

// Every channel gets the same value, interleaved frame by frame: at 48000 and 440 Hz a cycle is
// about 109 frames.
std::vector<float> SoundWriter_Sine(int frames, int channels, int rate, double hz, double amp) {
    std::vector<float> s(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[static_cast<size_t>(i) * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                static_cast<float>(amp * std::sin(2.0 * M_PI * hz * i / rate));
    return s;
}

std::vector<uint8_t> SoundWriter_Wave(const std::vector<int16_t>& samples, int channels, int rate, int bits,
                                      WaveLoop loop) {
    // Any bits value other than 8 is written as 16-bit samples.
    const uint32_t bytesPer = bits == 8 ? 1 : 2;
    const uint32_t dataSize = static_cast<uint32_t>(samples.size()) * bytesPer;
    std::vector<uint8_t> v;
    PutTag(v, "RIFF");
    // The RIFF size is patched in at the end, once every chunk is written.
    Put32(v, 0);
    PutTag(v, "WAVE");
    PutTag(v, "fmt ");
    Put32(v, 16);
    Put16(v, 1);
    Put16(v, static_cast<uint32_t>(channels));
    Put32(v, static_cast<uint32_t>(rate));
    Put32(v, static_cast<uint32_t>(rate) * static_cast<uint32_t>(channels) * bytesPer);
    Put16(v, static_cast<uint32_t>(channels) * bytesPer);
    Put16(v, static_cast<uint32_t>(bits));
    if (loop.present) {
        PutTag(v, "smpl");
        // 36 bytes of sampler fields plus one 24-byte loop record.
        Put32(v, 36 + 24);
        for (int i = 0; i < 7; ++i) Put32(v, 0);  // manufacturer .. SMPTE offset
        Put32(v, 1);                               // one loop
        Put32(v, 0);                               // no sampler data
        Put32(v, 0);                               // cue id
        Put32(v, 0);                               // forward loop
        Put32(v, loop.start);
        Put32(v, loop.end);
        Put32(v, 0);
        Put32(v, 0);
    }
    PutTag(v, "data");
    Put32(v, dataSize);
    for (int16_t s : samples) {
        // 8-bit WAVE data is unsigned: the high byte is offset by 128, so -32768 becomes 0 and 0
        // becomes 128.
        if (bits == 8) v.push_back(static_cast<uint8_t>((s >> 8) + 128));
        else Put16(v, static_cast<uint16_t>(s));
    }
    // Odd-sized data gets a pad byte that dataSize leaves out.
    if (dataSize & 1) v.push_back(0);
    const uint32_t riff = static_cast<uint32_t>(v.size() - 8);
    // The size of everything after the first 8 bytes, pad included, written little-endian.
    for (int i = 0; i < 4; ++i) v[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    return v;
}

std::vector<uint8_t> SoundWriter_Vorbis(const std::vector<float>& samples, int channels, int rate,
                                        const std::vector<std::string>& comments, float quality,
                                        int64_t framesPerPage) {
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // Empty when libvorbisenc cannot set up the channels, rate and quality asked for.
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    for (const std::string& c : comments) vorbis_comment_add(&vc, c.c_str());
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1234);
    ogg_packet hdr, hdrComm, hdrCode;
    vorbis_analysis_headerout(&vd, &vc, &hdr, &hdrComm, &hdrCode);
    ogg_stream_packetin(&os, &hdr);
    ogg_stream_packetin(&os, &hdrComm);
    ogg_stream_packetin(&os, &hdrCode);
    // The headers go on their own pages before any audio.
    FlushAll(os, out);
    // Trailing samples that do not fill a whole frame are ignored.
    const int frames = static_cast<int>(samples.size() / static_cast<size_t>(channels));
    int pos = 0;
    bool eos = false;
    int64_t cut = framesPerPage;
    while (!eos) {
        // At most 1024 frames per pass; once none are left, wrote(0) tells the encoder the input
        // has ended.
        const int n = std::min(1024, frames - pos);
        if (n <= 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, n);
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buf[c][i] = samples[static_cast<size_t>(pos + i) * static_cast<size_t>(channels) +
                                        static_cast<size_t>(c)];
            vorbis_analysis_wrote(&vd, n);
            pos += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                if (framesPerPage <= 0) {
                    // framesPerPage 0 or less lets libogg break pages. Otherwise a page is forced
                    // once a packet's granule reaches cut, so pages end at or just past multiples
                    // of framesPerPage.
                    PageOutAll(os, out);
                } else if (op.granulepos >= cut) {
                    // cut moves past the packet in whole steps: with 4096 and a granule of 9000 it
                    // jumps from 4096 to 12288.
                    FlushAll(os, out);
                    while (cut <= op.granulepos) cut += framesPerPage;
                }
                if (op.e_o_s) eos = true;
            }
        }
        if (n <= 0 && !eos) {
            // wrote(0) ends the stream; the loop above has emitted its last packet.
            eos = true;
        }
    }
    FlushAll(os, out);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::vector<uint8_t> SoundWriter_Opus(const std::vector<float>& samples, int channels,
                                      const std::vector<std::string>& comments) {
    std::vector<uint8_t> out;
    int err = 0;
    // The encoder runs at 48 kHz, so the samples must already be at that rate.
    OpusEncoder* enc = opus_encoder_create(48000, channels, OPUS_APPLICATION_AUDIO, &err);
    if (!enc) return out;
    opus_int32 lookahead = 0;
    opus_encoder_ctl(enc, OPUS_GET_LOOKAHEAD(&lookahead));
    ogg_stream_state os;
    ogg_stream_init(&os, 4321);

    // OpusHead: version 1, channel count, pre-skip equal to the look-ahead, input rate, gain 0 and
    // mapping family 0, little-endian.
    std::vector<uint8_t> head = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, static_cast<uint8_t>(channels)};
    Put16(head, static_cast<uint32_t>(lookahead));
    Put32(head, 48000);
    Put16(head, 0);
    head.push_back(0);
    ogg_packet op{};
    op.packet = head.data();
    op.bytes = static_cast<long>(head.size());
    // The head begins the stream and is flushed alone onto the first page.
    op.b_o_s = 1;
    op.packetno = 0;
    ogg_stream_packetin(&os, &op);
    FlushAll(os, out);

    std::vector<uint8_t> tags = {'O', 'p', 'u', 's', 'T', 'a', 'g', 's'};
    const std::string vendor = "vorn";
    // The vendor string and each comment are a 32-bit length followed by their bytes, with no
    // terminator.
    Put32(tags, static_cast<uint32_t>(vendor.size()));
    tags.insert(tags.end(), vendor.begin(), vendor.end());
    Put32(tags, static_cast<uint32_t>(comments.size()));
    for (const std::string& c : comments) {
        Put32(tags, static_cast<uint32_t>(c.size()));
        tags.insert(tags.end(), c.begin(), c.end());
    }
    op = ogg_packet{};
    op.packet = tags.data();
    op.bytes = static_cast<long>(tags.size());
    op.packetno = 1;
    ogg_stream_packetin(&os, &op);
    FlushAll(os, out);

    const int frames = static_cast<int>(samples.size() / static_cast<size_t>(channels));
    // The encoder's look-ahead delays the signal: feed that much more, and let the
    // pre-skip and the final granule trim it away again.
    const int needed = frames + lookahead;
    // 960 frames is 20 ms at 48 kHz.
    const int packetFrames = 960;
    std::vector<float> pcm(static_cast<size_t>(packetFrames) * static_cast<size_t>(channels));
    std::vector<unsigned char> packet(4000);
    int fed = 0;
    int64_t packetNo = 2;
    while (fed < needed) {
        std::fill(pcm.begin(), pcm.end(), 0.0f);
        // Frames past the input stay zero, padding the last packet and the look-ahead.
        for (int i = 0; i < packetFrames && fed + i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                pcm[static_cast<size_t>(i) * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                    samples[static_cast<size_t>(fed + i) * static_cast<size_t>(channels) + static_cast<size_t>(c)];
        const int bytes = opus_encode_float(enc, pcm.data(), packetFrames, packet.data(),
                                            static_cast<opus_int32>(packet.size()));
        // An encoder error stops the loop; pages made so far are still flushed and returned.
        if (bytes < 0) break;
        fed += packetFrames;
        const bool last = fed >= needed;
        op = ogg_packet{};
        op.packet = packet.data();
        op.bytes = bytes;
        op.packetno = packetNo++;
        // The last granule is exactly lookahead + frames: 1000 frames with look-ahead 312 need
        // 1312, and two packets feed 1920 but end at granule 1312.
        op.granulepos = last ? lookahead + frames : fed;
        op.e_o_s = last ? 1 : 0;
        ogg_stream_packetin(&os, &op);
        PageOutAll(os, out);
    }
    FlushAll(os, out);
    ogg_stream_clear(&os);
    opus_encoder_destroy(enc);
    return out;
}

namespace {

// The pages of an Ogg file, each as its bytes.
std::vector<std::vector<uint8_t>> OggPages(const std::vector<uint8_t>& file) {
    std::vector<std::vector<uint8_t>> pages;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    // The whole file goes into the sync buffer at once; if no buffer is given, no pages come out.
    if (char* buf = ogg_sync_buffer(&sync, static_cast<long>(file.size()))) {
        std::memcpy(buf, file.data(), file.size());
        ogg_sync_wrote(&sync, static_cast<long>(file.size()));
    }
    ogg_page pg;
    // The loop stops at the first result other than 1, so pages after a resync gap are not
    // collected.
    while (ogg_sync_pageout(&sync, &pg) == 1) {
        std::vector<uint8_t> p(pg.header, pg.header + pg.header_len);
        p.insert(p.end(), pg.body, pg.body + pg.body_len);
        pages.push_back(std::move(p));
    }
    ogg_sync_clear(&sync);
    return pages;
}

}  // namespace

std::vector<uint8_t> MovieWriter_Theora(int w, int h, int frames, int fpsNum, int fpsDen,
                                        const std::function<uint32_t(int frame)>& colour,
                                        const std::vector<uint8_t>& vorbisTrack, MovieLook look) {
    std::vector<uint8_t> out;
    const std::vector<std::vector<uint8_t>> track = OggPages(vorbisTrack);
    // A Vorbis track is laid in as a muxer does: its headers after the
    // picture's, then each page after the picture of the time it ends at. Any
    // other stream goes after the picture whole.
    const auto pageAt = [&](size_t i, size_t offset) { return track[i][offset]; };
    // A page body starts after the 27 fixed header bytes and the segment table, whose length is
    // byte 26.
    const auto bodyOf = [&](size_t i) { return static_cast<size_t>(27 + track[i][26]); };
    // Bytes 6 to 13 hold the granule little-endian; all bits set read as -1.
    const auto granuleOf = [&](size_t i) {
        uint64_t g = 0;
        for (int b = 0; b < 8; ++b) g |= static_cast<uint64_t>(pageAt(i, 6 + static_cast<size_t>(b))) << (8 * b);
        return static_cast<int64_t>(g);
    };
    int64_t trackRate = 0;
    // trackRate stays 0 unless the first page starts with the Vorbis identification header, whose
    // 32-bit rate sits 12 bytes into the body.
    if (!track.empty() && track[0].size() >= bodyOf(0) + 16 &&
        std::memcmp(track[0].data() + bodyOf(0), "\x01vorbis", 7) == 0) {
        const size_t at = bodyOf(0) + 12;
        for (int b = 0; b < 4; ++b) trackRate |= static_cast<int64_t>(track[0][at + static_cast<size_t>(b)]) << (8 * b);
    }
    // Page 0 goes in with the Theora headers, so interleaving starts at page 1.
    size_t nextTrackPage = 1;
    th_info info;
    th_info_init(&info);
    info.frame_width = static_cast<ogg_uint32_t>(w);
    info.frame_height = static_cast<ogg_uint32_t>(h);
    info.pic_width = static_cast<ogg_uint32_t>(w);
    info.pic_height = static_cast<ogg_uint32_t>(h);
    info.pic_x = info.pic_y = 0;
    info.fps_numerator = static_cast<ogg_uint32_t>(fpsNum);
    info.fps_denominator = static_cast<ogg_uint32_t>(fpsDen);
    info.aspect_numerator = info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    info.target_bitrate = 0;
    // Noise frames use the top quality, 63, and plain frames 48.
    info.quality = look.noise ? 63 : 48;
    info.keyframe_granule_shift = 6;
    th_enc_ctx* enc = th_encode_alloc(&info);
    th_info_clear(&info);
    if (!enc) return out;
    if (look.keyframeEvery > 0) {
        ogg_uint32_t every = static_cast<ogg_uint32_t>(look.keyframeEvery);
        th_encode_ctl(enc, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &every, sizeof(every));
    }
    uint32_t noise = 2463534242u;  // a fixed generator: the same file every time
    const auto next = [&noise] {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        // Each xorshift step yields bits 7 to 14 of the state as one byte.
        return static_cast<uint8_t>(noise >> 7);
    };
    ogg_stream_state os;
    ogg_stream_init(&os, 777);
    th_comment tc;
    th_comment_init(&tc);
    ogg_packet op;
    bool first = true;
    while (th_encode_flushheader(enc, &tc, &op) > 0) {
        ogg_stream_packetin(&os, &op);
        if (first) {
            FlushAll(os, out);  // the identification header alone on the first page
            // Every stream's first page comes before any other page.
            if (!track.empty()) out.insert(out.end(), track[0].begin(), track[0].end());
        }
        first = false;
    }
    FlushAll(os, out);
    th_comment_clear(&tc);
    // With a recognised Vorbis track, its header pages, whose granule is 0, follow the Theora
    // headers before any picture.
    if (trackRate > 0)
        while (nextTrackPage < track.size() && granuleOf(nextTrackPage) == 0) {
            out.insert(out.end(), track[nextTrackPage].begin(), track[nextTrackPage].end());
            ++nextTrackPage;
        }

    std::vector<uint8_t> y(static_cast<size_t>(w) * static_cast<size_t>(h));
    std::vector<uint8_t> cb(static_cast<size_t>(w / 2) * static_cast<size_t>(h / 2));
    std::vector<uint8_t> cr(cb.size());
    // Every picture a keyframe of the same noise: one packet per colour,
    // encoded once, each frame's position written as the encoder writes it.
    const bool once = look.noise && look.keyframeEvery == 1;
    // The packet first made for each colour, sent again for later frames of that colour.
    std::map<uint32_t, std::vector<uint8_t>> encoded;
    for (int f = 0; f < frames; ++f) {
        const uint32_t rgb = colour(f);
        const bool last = f == frames - 1;
        // Reseeding every frame repeats one noise pattern, so frames of one colour are the same
        // picture.
        if (once || look.stillNoise) noise = 2463534242u;
        // A repeated colour resends its stored packet with this frame's granule, (f + 1) << 6 (384
        // for f = 5), and packet number f + 3, after the three headers.
        if (once && encoded.count(rgb)) {
            std::vector<uint8_t>& packet = encoded[rgb];
            op = ogg_packet{};
            op.packet = packet.data();
            op.bytes = static_cast<long>(packet.size());
            op.granulepos = static_cast<ogg_int64_t>(f + 1) << 6;
            op.packetno = f + 3;
            op.e_o_s = last ? 1 : 0;
            ogg_stream_packetin(&os, &op);
            PageOutAll(os, out);
        }
        const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        // BT.601 studio range, the range the player's decoder expects.
        const double Y = 16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255.0;
        const double U = 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0;
        const double V = 128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0;
        // Each plane starts flat at the colour's rounded level: pure red gives Y = 16 + 65.481,
        // stored as 81.
        std::fill(y.begin(), y.end(), static_cast<uint8_t>(std::lround(Y)));
        std::fill(cb.begin(), cb.end(), static_cast<uint8_t>(std::lround(U)));
        std::fill(cr.begin(), cr.end(), static_cast<uint8_t>(std::lround(V)));
        if (look.noise) {
            // noiseRows limits the noise to the top rows, clamped to h; 0 or less covers the whole
            // height.
            const int rows = look.noiseRows > 0 ? std::min(look.noiseRows, h) : h;
            // The top-left 64 x 64 luma block and its 32 x 32 chroma block keep the flat colour,
            // so pixels there still show it.
            for (int py = 0; py < rows; ++py)
                for (int px = 0; px < w; ++px)
                    if (px >= 64 || py >= 64) y[static_cast<size_t>(py) * static_cast<size_t>(w) + static_cast<size_t>(px)] = next();
            for (int py = 0; py < rows / 2; ++py)
                for (int px = 0; px < w / 2; ++px)
                    if (px >= 32 || py >= 32) {
                        const size_t at = static_cast<size_t>(py) * static_cast<size_t>(w / 2) + static_cast<size_t>(px);
                        cb[at] = next();
                        cr[at] = next();
                    }
        }
        th_ycbcr_buffer buf;
        buf[0] = {w, h, w, y.data()};
        buf[1] = {w / 2, h / 2, w / 2, cb.data()};
        buf[2] = {w / 2, h / 2, w / 2, cr.data()};
        if (!(once && encoded.count(rgb))) {
            // A keyframe asked for here: the encoder makes one once the
            // frames since the last reach the frequency, so it is made one
            // for this frame alone.
            const bool key = std::find(look.keyframes.begin(), look.keyframes.end(), f) != look.keyframes.end();
            if (key) {
                ogg_uint32_t one = 1;
                th_encode_ctl(enc, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &one, sizeof(one));
            }
            const int fed = th_encode_ycbcr_in(enc, buf);
            if (key) {
                ogg_uint32_t every = look.keyframeEvery > 0 ? static_cast<ogg_uint32_t>(look.keyframeEvery) : 64u;
                th_encode_ctl(enc, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &every, sizeof(every));
            }
            // A rejected frame stops encoding; pages already made and the remaining track pages
            // are still written.
            if (fed != 0) break;
            while (th_encode_packetout(enc, last ? 1 : 0, &op) > 0) {
                // A freshly encoded packet is stored, and its granule, number and end flag are set
                // to what the reuse path writes, so fresh and resent packets match.
                if (once) {
                    encoded[rgb].assign(op.packet, op.packet + op.bytes);
                    op.granulepos = static_cast<ogg_int64_t>(f + 1) << 6;
                    op.packetno = f + 3;
                    op.e_o_s = last ? 1 : 0;
                }
                ogg_stream_packetin(&os, &op);
                // pagePerFrame forces a page boundary after each packet instead of leaving breaks
                // to libogg.
                if (look.pagePerFrame) FlushAll(os, out);
                else PageOutAll(os, out);
            }
        }
        // The sound that ends by the end of this picture.
        if (trackRate > 0)
            while (nextTrackPage < track.size() && granuleOf(nextTrackPage) >= 0 &&
                   granuleOf(nextTrackPage) * fpsNum <= static_cast<int64_t>(f + 1) * fpsDen * trackRate) {
                // Pages go in while their granule time fits within frame f's end, compared by
                // cross-multiplying in integers. At 48000 Hz and 30 fps, frame 0 takes granules up
                // to 1600. A granule of -1 halts this, leaving that page and the rest for the end.
                out.insert(out.end(), track[nextTrackPage].begin(), track[nextTrackPage].end());
                ++nextTrackPage;
            }
    }
    FlushAll(os, out);
    // The remaining track pages follow the picture stream's last page.
    for (size_t i = nextTrackPage; i < track.size(); ++i) out.insert(out.end(), track[i].begin(), track[i].end());
    ogg_stream_clear(&os);
    th_encode_free(enc);
    return out;
}

std::vector<uint8_t> MovieWriter_DataStream(size_t bytes) {
    std::vector<uint8_t> out;
    ogg_stream_state os;
    ogg_stream_init(&os, 4242);
    std::vector<uint8_t> packet = {0x00, 'v', 'o', 'r', 'n', 'd', 'a', 't', 'a'};
    int64_t number = 0;
    // Each packet is flushed onto its own page, with a granule equal to its packet number.
    const auto put = [&](bool first, bool last) {
        ogg_packet op{};
        op.packet = packet.data();
        op.bytes = static_cast<long>(packet.size());
        op.b_o_s = first ? 1 : 0;
        op.e_o_s = last ? 1 : 0;
        op.granulepos = number;
        op.packetno = number++;
        ogg_stream_packetin(&os, &op);
        FlushAll(os, out);
    };
    // With bytes 0 the marker packet both begins and ends the stream.
    put(true, bytes == 0);
    // Noise from a fixed generator: the same file every time.
    uint32_t x = 2463534242u;
    while (out.size() < bytes) {
        // Packets hold at most 60000 bytes and shrink to what is still missing, but page headers
        // are not counted, so the file ends slightly past bytes.
        packet.resize(std::min<size_t>(60000, bytes - out.size()));
        for (uint8_t& b : packet) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = static_cast<uint8_t>(x);
        }
        // The end flag goes on the packet that brings the count to bytes, measured before its page
        // header.
        put(false, out.size() + packet.size() >= bytes);
    }
    ogg_stream_clear(&os);
    return out;
}
