#include "writer/MovieFrameWriter.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

namespace {

void Append(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> MovieWriter_TheoraFrames(const MovieFrameLayout& layout, int frames,
                                              const std::function<void(int, uint8_t*, uint8_t*, uint8_t*)>& fill) {
    std::vector<uint8_t> out;
    const int xdec = layout.chroma == 444 ? 0 : 1, ydec = layout.chroma == 420 ? 1 : 0;
    th_info info;
    th_info_init(&info);
    info.frame_width = static_cast<ogg_uint32_t>(layout.frameWidth);
    info.frame_height = static_cast<ogg_uint32_t>(layout.frameHeight);
    info.pic_width = static_cast<ogg_uint32_t>(layout.picWidth > 0 ? layout.picWidth : layout.frameWidth);
    info.pic_height = static_cast<ogg_uint32_t>(layout.picHeight > 0 ? layout.picHeight : layout.frameHeight);
    info.pic_x = static_cast<ogg_uint32_t>(layout.picX);
    info.pic_y = static_cast<ogg_uint32_t>(layout.picY);
    info.fps_numerator = static_cast<ogg_uint32_t>(layout.fpsNum);
    info.fps_denominator = static_cast<ogg_uint32_t>(layout.fpsDen);
    info.aspect_numerator = info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = layout.chroma == 444 ? TH_PF_444 : layout.chroma == 422 ? TH_PF_422 : TH_PF_420;
    info.target_bitrate = static_cast<int>(layout.bitsPerSecond);
    info.quality = layout.bitsPerSecond > 0 ? 0 : layout.quality;
    info.keyframe_granule_shift = 6;
    th_enc_ctx* enc = th_encode_alloc(&info);
    th_info_clear(&info);
    if (!enc) return out;
    if (layout.keyframeEvery > 0) {
        ogg_uint32_t every = static_cast<ogg_uint32_t>(layout.keyframeEvery);
        th_encode_ctl(enc, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &every, sizeof(every));
    }
    if (layout.fastest) {
        int most = 0;
        th_encode_ctl(enc, TH_ENCCTL_GET_SPLEVEL_MAX, &most, sizeof(most));
        th_encode_ctl(enc, TH_ENCCTL_SET_SPLEVEL, &most, sizeof(most));
    }
    ogg_stream_state os;
    ogg_stream_init(&os, 4711);
    th_comment tc;
    th_comment_init(&tc);
    ogg_packet op;
    ogg_page page;
    bool first = true;
    while (th_encode_flushheader(enc, &tc, &op) > 0) {
        ogg_stream_packetin(&os, &op);
        if (first)  // the identification header alone on the first page
            while (ogg_stream_flush(&os, &page) != 0) Append(out, page);
        first = false;
    }
    while (ogg_stream_flush(&os, &page) != 0) Append(out, page);
    th_comment_clear(&tc);

    const int w = layout.frameWidth, h = layout.frameHeight;
    const int cw = w >> xdec, ch = h >> ydec;
    std::vector<uint8_t> y(static_cast<size_t>(w) * static_cast<size_t>(h));
    std::vector<uint8_t> cb(static_cast<size_t>(cw) * static_cast<size_t>(ch)), cr(cb.size());
    for (int f = 0; f < frames; ++f) {
        fill(f, y.data(), cb.data(), cr.data());
        th_ycbcr_buffer buf;
        buf[0] = {w, h, w, y.data()};
        buf[1] = {cw, ch, cw, cb.data()};
        buf[2] = {cw, ch, cw, cr.data()};
        if (th_encode_ycbcr_in(enc, buf) != 0) {
            out.clear();
            break;
        }
        while (th_encode_packetout(enc, f == frames - 1 ? 1 : 0, &op) > 0) {
            ogg_stream_packetin(&os, &op);
            while (ogg_stream_pageout(&os, &page) != 0) Append(out, page);
        }
    }
    while (ogg_stream_flush(&os, &page) != 0) Append(out, page);
    ogg_stream_clear(&os);
    th_encode_free(enc);
    return out;
}
