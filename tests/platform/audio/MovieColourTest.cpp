#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio/MovieColour.h"

namespace {

// Studio-range BT.601 values of known colours, and the RGB the matrix
// R = 1.164 (Y - 16) + 1.596 (Cr - 128)
// G = 1.164 (Y - 16) - 0.813 (Cr - 128) - 0.391 (Cb - 128)
// B = 1.164 (Y - 16) + 2.018 (Cb - 128)
// gives them, worked by hand, rounded and held to 0..255:
struct Known {
    const char* name;
    uint8_t y, cb, cr;
    int r, g, b;
};
constexpr Known kBlack = {"black", 16, 128, 128, 0, 0, 0};
constexpr Known kWhite = {"white", 235, 128, 128, 255, 255, 255};  // 1.164 * 219 = 254.9
constexpr Known kGrey = {"grey", 126, 128, 128, 128, 128, 128};    // 1.164 * 110 = 128.0
// 75.66 + 178.75 = 254.4; 75.66 - 91.06 + 14.86 = -0.5; 75.66 - 76.68 = -1.0
constexpr Known kRed = {"red", 81, 90, 240, 254, 0, 0};
// 150.16 - 150.02 = 0.1; 150.16 + 76.42 + 28.93 = 255.5; 150.16 - 149.33 = 0.8
constexpr Known kGreen = {"green", 145, 54, 34, 0, 255, 1};
// 29.1 - 28.73 = 0.4; 29.1 + 14.63 - 43.79 = -0.1; 29.1 + 226.02 = 255.1
constexpr Known kBlue = {"blue", 41, 240, 110, 0, 0, 255};
// A colour of no saturated channel: 81.48 + 31.92 = 113.4; 81.48 - 16.26 + 15.64 = 80.9; 81.48 - 80.72 = 0.8
constexpr Known kBrown = {"brown", 86, 88, 148, 113, 81, 1};

struct Format {
    const char* name;
    th_pixel_fmt fmt;
    int xdec, ydec;
};
constexpr Format kFormats[] = {{"4:2:0", TH_PF_420, 1, 1}, {"4:2:2", TH_PF_422, 1, 0}, {"4:4:4", TH_PF_444, 0, 0}};

// A decoded frame's three planes, laid top-down or, as libtheora hands them,
// bottom-up (a negative stride from the top row). Chroma sample (cx, cy) is
// colour colourAt(cx, cy), and each pixel's luma is the luma of the colour of
// the sample it lies in, so a pixel given another sample's chroma turns into
// another colour.
struct Frame {
    std::vector<uint8_t> bytes[3];
    th_img_plane planes[3];

    template <class ColourAt>
    Frame(int w, int h, const Format& f, bool bottomUp, ColourAt colourAt) {
        const int cw = (w + f.xdec) >> f.xdec, ch = (h + f.ydec) >> f.ydec;
        const int widths[3] = {w, cw, cw}, heights[3] = {h, ch, ch};
        for (int p = 0; p < 3; ++p) {
            const int pw = widths[p], ph = heights[p], stride = pw + 7;  // padded rows
            bytes[p].assign(static_cast<size_t>(stride) * static_cast<size_t>(ph), 0xEE);
            uint8_t* top = bottomUp ? bytes[p].data() + static_cast<size_t>(stride) * static_cast<size_t>(ph - 1)
                                    : bytes[p].data();
            planes[p] = {pw, ph, bottomUp ? -stride : stride, top};
            for (int y = 0; y < ph; ++y)
                for (int x = 0; x < pw; ++x) {
                    const Known& k = p == 0 ? colourAt(x >> f.xdec, y >> f.ydec) : colourAt(x, y);
                    top[static_cast<ptrdiff_t>(y) * planes[p].stride + x] = p == 0 ? k.y : p == 1 ? k.cb : k.cr;
                }
        }
    }
};

std::string Rgb(uint32_t p) {
    return std::to_string(p >> 16 & 255) + "," + std::to_string(p >> 8 & 255) + "," + std::to_string(p & 255) +
           " alpha " + std::to_string(p >> 24);
}

// Within a step a channel of the matrix's colour, and opaque.
bool Near(uint32_t p, const Known& k) {
    const int got[3] = {static_cast<int>(p >> 16 & 255), static_cast<int>(p >> 8 & 255), static_cast<int>(p & 255)};
    const int want[3] = {k.r, k.g, k.b};
    for (int c = 0; c < 3; ++c)
        if (std::abs(got[c] - want[c]) > 1) return false;
    return (p >> 24) == 255;
}

// Each known colour filling a frame of each format comes out as the matrix
// gives it, within a step a channel: a full-range matrix lifts black and
// grey, BT.709's weights turn red's green and blue's red, and blue's weight
// rounded down darkens the blue.
TEST(MovieColour, KnownColoursComeOutAsTheMatrixGivesThemInEveryFormat) {
    for (const Format& f : kFormats)
        for (const Known& k : {kBlack, kWhite, kGrey, kRed, kGreen, kBlue, kBrown}) {
            SCOPED_TRACE(std::string(f.name) + " " + k.name);
            const Frame frame(16, 8, f, true, [&](int, int) -> const Known& { return k; });
            Surface out(16, 8, 0);
            ASSERT_TRUE(Movie_ConvertPicture(frame.planes, f.fmt, 0, 0, out));
            for (int y = 0; y < out.height; ++y)
                for (int x = 0; x < out.width; ++x)
                    ASSERT_TRUE(Near(out.At(x, y), k)) << "at " << x << "," << y << ": " << Rgb(out.At(x, y));
        }
}

// The picture is taken from its offset in the frame, and each pixel gets the
// chroma of the sample that covers it in the frame, whatever the offset's
// parity and however odd the picture's size: over a frame whose neighbouring
// samples differ in colour, every pixel of the picture shows the colour of
// the sample its frame position lies in.
TEST(MovieColour, EachPixelTakesTheChromaOfItsPlaceInTheFrame) {
    const Known grid[3] = {kRed, kGreen, kBlue};
    const auto colourAt = [&](int cx, int cy) -> const Known& { return grid[(cx + cy) % 3]; };
    const struct Case {
        int x, y, w, h;
        bool bottomUp;
    } cases[] = {
        {0, 0, 24, 16, true}, {1, 0, 23, 16, true}, {0, 1, 24, 15, true}, {1, 1, 23, 15, false},
        {3, 5, 17, 9, true},  {2, 2, 19, 11, false}, {5, 3, 1, 1, true},  {7, 1, 1, 13, true},
        {4, 7, 13, 1, false},
    };
    for (const Format& f : kFormats)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(f.name) + " picture at " + std::to_string(c.x) + "," + std::to_string(c.y) +
                         " of " + std::to_string(c.w) + "x" + std::to_string(c.h));
            const Frame frame(24, 16, f, c.bottomUp, colourAt);
            Surface out(c.w, c.h, 0);
            ASSERT_TRUE(Movie_ConvertPicture(frame.planes, f.fmt, c.x, c.y, out));
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) {
                    const Known& k = colourAt((c.x + x) >> f.xdec, (c.y + y) >> f.ydec);
                    ASSERT_TRUE(Near(out.At(x, y), k))
                        << "at " << x << "," << y << " want " << k.name << ", got " << Rgb(out.At(x, y));
                }
        }
}

// Planes that do not hold the picture (and its last chroma sample), and a
// format of none of the three, are refused and leave the pixels as they were.
TEST(MovieColour, PlanesThatDoNotHoldThePictureAreRefused) {
    const Frame frame(16, 8, kFormats[0], false, [](int, int) -> const Known& { return kRed; });
    const struct Case {
        const char* what;
        th_pixel_fmt fmt;
        int x, y, w, h;
        int chromaWidth;  // 0: the frame's
    } cases[] = {
        {"wider than the frame", TH_PF_420, 1, 0, 16, 8, 0},
        {"taller than the frame", TH_PF_420, 0, 1, 16, 8, 0},
        {"chroma too narrow", TH_PF_420, 0, 0, 16, 8, 7},
        {"4:4:4 over 4:2:0 planes", TH_PF_444, 0, 0, 16, 8, 0},
        {"a reserved format", TH_PF_RSVD, 0, 0, 16, 8, 0},
        {"a negative offset", TH_PF_420, -1, 0, 8, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        th_img_plane planes[3] = {frame.planes[0], frame.planes[1], frame.planes[2]};
        if (c.chromaWidth > 0) planes[1].width = planes[2].width = c.chromaWidth;
        Surface out(c.w, c.h, 0x12345678u);
        EXPECT_FALSE(Movie_ConvertPicture(planes, c.fmt, c.x, c.y, out));
        for (uint32_t p : out.pixels) ASSERT_EQ(p, 0x12345678u);
    }
}

}  // namespace
