/*
 * Encodes pictures into an Ogg Theora byte stream with libtheora and libogg, and builds a
 * synthetic film-like movie on top of that encoder. MovieWriter_TheoraFrames configures the
 * encoder from a MovieFrameLayout and writes the header packets. It then calls the caller's fill
 * callback once per frame for raw Y, Cb and Cr planes, appending each finished page to one buffer.
 * MovieWriter_FilmLike only picks a layout and supplies a fill that draws moving shading, a fixed
 * texture and an optional binary time-code band. MovieWriter_ReadTimeCode turns measured bar
 * brightness back into the frame number.
 */
#include "writer/MovieFrameWriter.h"

#include <cmath>
#include <cstddef>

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
    // Plane shifts: 444 keeps full-size chroma, 422 halves only the width, 420 halves width and
    // height.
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
    // With a bitrate asked for, quality is 0 and target_bitrate steers the encoder; with
    // bitsPerSecond 0 the layout's quality applies instead.
    info.quality = layout.bitsPerSecond > 0 ? 0 : layout.quality;
    // A shift of 6 keeps the count of frames since the last keyframe in the granule's low 6 bits,
    // up to 63.
    info.keyframe_granule_shift = 6;
    th_enc_ctx* enc = th_encode_alloc(&info);
    th_info_clear(&info);
    // A layout the encoder refuses yields an empty buffer.
    if (!enc) return out;
    if (layout.keyframeEvery > 0) {
        ogg_uint32_t every = static_cast<ogg_uint32_t>(layout.keyframeEvery);
        th_encode_ctl(enc, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &every, sizeof(every));
    }
    if (layout.fastest) {
        // most is overwritten with the encoder's highest speed level, which is then made the
        // current one.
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
    // flushheader yields each header packet in turn and 0 once all are out. After the first page,
    // the remaining headers are flushed together before any picture packet, so picture data starts
    // on a fresh page.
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
    // The planes are reused for every frame, so fill must write every byte each time or it sees
    // the previous frame's values.
    std::vector<uint8_t> y(static_cast<size_t>(w) * static_cast<size_t>(h));
    std::vector<uint8_t> cb(static_cast<size_t>(cw) * static_cast<size_t>(ch)), cr(cb.size());
    for (int f = 0; f < frames; ++f) {
        fill(f, y.data(), cb.data(), cr.data());
        th_ycbcr_buffer buf;
        // Each stride equals its plane's width: rows are packed with no padding.
        buf[0] = {w, h, w, y.data()};
        buf[1] = {cw, ch, cw, cb.data()};
        buf[2] = {cw, ch, cw, cr.data()};
        // A frame the encoder rejects discards everything written so far, so failure returns an
        // empty buffer, not a truncated stream.
        if (th_encode_ycbcr_in(enc, buf) != 0) {
            out.clear();
            break;
        }
        // The last frame passes 1 so the encoder marks its final packet as the end of the stream.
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

std::vector<uint8_t> MovieWriter_FilmLike(int w, int h, int frames, int keyframeEvery, bool timeCode) {
    MovieFrameLayout layout;
    // Rounded up to multiples of 16: a 1920 x 1080 picture gets a 1920 x 1088 frame, with the
    // picture at its top left.
    layout.frameWidth = (w + 15) / 16 * 16;
    layout.frameHeight = (h + 15) / 16 * 16;
    layout.picWidth = w;
    layout.picHeight = h;
    // The rate scales with pixel count from 41,943,040 bits a second at 1920 x 1080; 960 x 540
    // asks for a quarter, 10,485,760.
    layout.bitsPerSecond = int64_t{5} * 8 * 1024 * 1024 * w * h / (1920 * 1080);
    layout.fastest = keyframeEvery == 0;
    layout.keyframeEvery = keyframeEvery;
    // A fixed-seed xorshift generator fills the 256 x 256 texture with values 0..7, so every run
    // makes the same movie.
    std::vector<uint8_t> texture(256 * 256);
    uint32_t seed = 2463534242u;
    for (uint8_t& t : texture) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        t = static_cast<uint8_t>(seed >> 29);  // 0..7
    }
    return MovieWriter_TheoraFrames(layout, frames, [&](int f, uint8_t* y, uint8_t* cb, uint8_t* cr) {
        const int fw = layout.frameWidth, fh = layout.frameHeight;
        // The shading's factors a column and a row at a time (the same
        // products as a pixel at a time, made in a fraction of the time).
        std::vector<double> across(static_cast<size_t>(fw)), down(static_cast<size_t>(fh));
        for (int px = 0; px < fw; ++px) across[static_cast<size_t>(px)] = 60.0 * std::sin((px + 3 * f) / 97.0);
        for (int py = 0; py < fh; ++py) down[static_cast<size_t>(py)] = std::cos((py - 2 * f) / 61.0);
        for (int py = 0; py < fh; ++py)
            for (int px = 0; px < fw; ++px) {
                // The texture shifts 3 pixels across and -2 down per frame and is read at half
                // resolution, repeating every 512 pixels.
                const int sx = px + 3 * f, sy = py - 2 * f;
                const double shade = across[static_cast<size_t>(px)] * down[static_cast<size_t>(py)];
                // 100 plus shading within ±60 plus texture 0..7 keeps luma in 40..167, so the cast
                // never wraps.
                y[static_cast<size_t>(py) * fw + px] = static_cast<uint8_t>(
                    100 + shade + texture[static_cast<size_t>(sy >> 1 & 255) * 256 + (sx >> 1 & 255)]);
            }
        // Chroma here is half width and half height, the 4:2:0 layout that MovieFrameLayout
        // defaults to.
        for (int py = 0; py < fh / 2; ++py) {
            const auto red = static_cast<uint8_t>(128 + 40 * std::cos((py - f) / 41.0));
            for (int px = 0; px < fw / 2; ++px) {
                const size_t at = static_cast<size_t>(py) * (fw / 2) + px;
                // Only row 0 computes Cb from the frame's wave; later rows copy it column by
                // column, so Cb varies only across and Cr only down.
                cb[at] = py == 0 ? static_cast<uint8_t>(128 + 40 * std::sin((px + f) / 53.0)) : cb[px];
                cr[at] = red;
            }
        }
        if (!timeCode) return;
        // The band is the top eighth of the picture; each bar is w / MOVIE_TIME_CODE_BITS wide,
        // 192 pixels at width 1920. Bar b is white at 235 when bit b of the frame number is set,
        // black at 16 otherwise.
        const int band = h / 8, bar = w / MOVIE_TIME_CODE_BITS;
        for (int py = 0; py < band; ++py)
            for (int px = 0; px < bar * MOVIE_TIME_CODE_BITS; ++px)
                y[static_cast<size_t>(py) * fw + px] = (f >> (px / bar) & 1) ? 235 : 16;
        for (int py = 0; py < band / 2; ++py)
            for (int px = 0; px < bar * MOVIE_TIME_CODE_BITS / 2; ++px) {
                // Neutral chroma under the bars keeps them pure grey.
                cb[static_cast<size_t>(py) * (fw / 2) + px] = 128;
                cr[static_cast<size_t>(py) * (fw / 2) + px] = 128;
            }
    });
}

// A bar brighter than 64 but darker than 192 rejects the whole reading with -1.
int MovieWriter_ReadTimeCode(const int (&grey)[MOVIE_TIME_CODE_BITS]) {
    int frame = 0;
    for (int b = 0; b < MOVIE_TIME_CODE_BITS; ++b) {
        if (grey[b] > 64 && grey[b] < 192) return -1;
        // Bits go lowest first, left to right: bars read 200, 30, 200 and the rest black give
        // frame 5.
        if (grey[b] >= 192) frame |= 1 << b;
    }
    return frame;
}
