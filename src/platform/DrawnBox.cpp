/*
 * Paints a message box into a new surface. The backdrop is darkened, a framed panel is filled in
 * its middle, and a Writer lays out the caption, the wrapped text and a key hint on it, all with
 * one font handle. DrawnBox_Render makes a font of kTextSize and passes it to DrawnBox_RenderWith.
 * DrawnBox_Panel gives the rectangle that the painting uses, and DrawnBox_AnswerForKey maps key
 * presses to answers. With a null font the text is still measured and wrapped, but nothing is
 * drawn.
 */
#include "platform/DrawnBox.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/PlatOs.h"
#include "platform/font/FontHandles.h"
#include "platform/font/FontObject.h"
#include "platform/font/FontText.h"

namespace {

constexpr int kTextSize = 16;
constexpr int kLineGap = 4;
constexpr int kPad = 12;
constexpr uint32_t kPanel = 0xFF1E2A3Cu;
constexpr uint32_t kFrame = 0xFFC8D2E6u;
constexpr uint32_t kCaption = 0xFFFFE08Au;
constexpr uint32_t kText = 0xFFFFFFFFu;
constexpr uint32_t kHint = 0xFFA0B4D2u;

// Each channel is scaled to two fifths and alpha is forced opaque: 0xC8 (200) becomes 80 (0x50).
uint32_t Darken(uint32_t argb) {
    const uint32_t r = (argb >> 16 & 0xFF) * 2 / 5, g = (argb >> 8 & 0xFF) * 2 / 5, b = (argb & 0xFF) * 2 / 5;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// Clipped to the surface on every side; a zero or negative width or height fills nothing.
void Fill(Surface& s, int x, int y, int w, int h, uint32_t argb) {
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(s.width, x + w), y1 = std::min(s.height, y + h);
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) s.Set(xx, yy, argb);
}

// Linear blend per channel by coverage from 0 to 255: under 0, over 255 and coverage 128 give 128.
// The result is always opaque.
uint32_t Mix(uint32_t under, uint32_t over, int coverage) {
    auto lane = [&](int shift) {
        const int a = static_cast<int>(under >> shift & 0xFF), b = static_cast<int>(over >> shift & 0xFF);
        return static_cast<uint32_t>(a + (b - a) * coverage / 255) << shift;
    };
    return 0xFF000000u | lane(16) | lane(8) | lane(0);
}

// Writes with one font handle, which keeps what every string before made
// within the glyphs' shared bound (platform/font/FontObject.h): a report
// quoting a text of many different characters drops the glyphs drawn least
// lately as it goes. Each glyph is used before the next is made.
struct Writer {
    FontObject* font;

    explicit Writer(FontObject* f) : font(f) {}

    // The advance of the character at text[*pos] (up to `end`); *pos moves past it.
    int Advance(const std::string& text, size_t end, size_t* pos) {
        const size_t from = *pos;
        const uint32_t c = FontText_Next(text.data(), end, pos);
        // Without a font, each character advances kTextSize / 2 (8) for every byte it takes, so
        // wrapping still works.
        if (!font) return static_cast<int>(*pos - from) * kTextSize / 2;
        return FontObject_Glyph(*font, c).advance;
    }

    int Width(const std::string& text) {
        long long w = 0;
        size_t pos = 0;
        while (pos < text.size()) w += Advance(text, text.size(), &pos);
        // Summed in long long and capped at 1 << 20 so the int cannot overflow; a hint that wide
        // is placed far left and clipped by Draw.
        return static_cast<int>(std::min<long long>(w, 1 << 20));
    }

    // Each glyph pixel with non-zero coverage is blended over what the surface holds, and pixels
    // off the surface are skipped. The pen is kept in long long so a long text cannot overflow it.
    void Draw(Surface& s, int x, int y, const std::string& text, uint32_t colour) {
        if (!font) return;
        long long pen = x;
        size_t pos = 0;
        while (pos < text.size()) {
            const FontGlyph& g = FontObject_Glyph(*font, FontText_Next(text.data(), text.size(), &pos));
            for (int gy = 0; gy < g.h; ++gy) {
                const long long ty = y + g.y0 + gy;
                if (ty < 0 || ty >= s.height) continue;
                for (int gx = 0; gx < g.w; ++gx) {
                    const long long tx = pen + g.x0 + gx;
                    if (tx < 0 || tx >= s.width) continue;
                    const int c = g.fill[static_cast<size_t>(gy) * static_cast<size_t>(g.w) + static_cast<size_t>(gx)];
                    if (c == 0) continue;
                    s.Set(static_cast<int>(tx), static_cast<int>(ty),
                          Mix(s.At(static_cast<int>(tx), static_cast<int>(ty)), colour, c));
                }
            }
            pen += g.advance;
        }
    }

    // The text's first `maxLines` lines: split at its line breaks (CR LF, LF
    // or CR alone), each wrapped at the last blank that keeps it within
    // `width`, or between characters when it has none. One pass over the
    // characters, and none past the last line wanted: a text of megabytes
    // costs what the box shows.
    std::vector<std::string> Lines(const std::string& text, int width, size_t maxLines) {
        std::vector<std::string> out;
        size_t pos = 0;
        while (out.size() < maxLines) {
            size_t end = text.find_first_of("\r\n", pos);
            if (end == std::string::npos) end = text.size();
            size_t start = pos;
            while (out.size() < maxLines) {
                long long w = 0;
                size_t at = start, lastBlank = std::string::npos;
                while (at < end) {
                    size_t next = at;
                    const int advance = Advance(text, end, &next);
                    // Stops before the character that would pass `width`, so `at` is the first
                    // character left out.
                    if (w + advance > width) break;
                    // A blank at the line's start is not a break point, so a wrap never yields an
                    // empty piece before it.
                    if (text[at] == ' ' && at > start) lastBlank = at;
                    w += advance;
                    at = next;
                }
                // The rest of the segment fits, and it becomes one line whole.
                if (at >= end) {
                    out.push_back(text.substr(start, end - start));
                    break;
                }
                // The first character alone is wider than `width`; it is taken anyway so that
                // `start` always moves on and the loop ends.
                if (at == start) {
                    FontText_Next(text.data(), end, &at);  // one character at least
                    lastBlank = std::string::npos;
                }
                // Wrapping at a blank drops that blank; the next line starts after it.
                if (lastBlank != std::string::npos) {
                    out.push_back(text.substr(start, lastBlank - start));
                    start = lastBlank + 1;
                } else {
                    out.push_back(text.substr(start, at - start));
                    start = at;
                }
            }
            if (end >= text.size()) break;
            // CR LF is skipped as one break. A break at the very end leaves `pos` at the text's
            // size, so one more empty line follows, as an empty text gives one empty line.
            pos = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
        }
        return out;
    }
};

}  // namespace

DrawnBoxRect DrawnBox_Panel(int width, int height) {
    DrawnBoxRect r;
    // The total margin is the larger of 16 and a tenth of the width (a fifth of the height): on
    // 640×480 the panel is 576×384 at (32, 48).
    r.w = std::max(1, width - std::max(16, width / 10));
    r.h = std::max(1, height - std::max(16, height / 5));
    r.x = (width - r.w) / 2;
    r.y = (height - r.h) / 2;
    return r;
}

Surface DrawnBox_Render(const Surface& backdrop, const std::string& caption, const std::string& text, int buttons) {
    FontParams params = FontHandles_Defaults();
    params.size = kTextSize;
    params.type = 2;  // anti-aliased, no edge
    params.thickness = 5;
    const std::unique_ptr<FontObject> font = FontObject_Create(params);
    return DrawnBox_RenderWith(font.get(), backdrop, caption, text, buttons);
}

Surface DrawnBox_RenderWith(FontObject* font, const Surface& backdrop, const std::string& caption,
                            const std::string& text, int buttons) {
    // An empty backdrop gives a 640×480 box, and no copy of the backdrop is made.
    const int width = backdrop.Empty() ? 640 : backdrop.width;
    const int height = backdrop.Empty() ? 480 : backdrop.height;
    Surface out(width, height);
    for (int y = 0; y < height && !backdrop.Empty(); ++y)
        for (int x = 0; x < width; ++x) out.Set(x, y, Darken(backdrop.At(x, y)));

    const DrawnBoxRect p = DrawnBox_Panel(width, height);
    Fill(out, p.x, p.y, p.w, p.h, kFrame);
    Fill(out, p.x + 2, p.y + 2, p.w - 4, p.h - 4, kPanel);

    Writer w(font);
    const int line = kTextSize + kLineGap;
    const int textW = std::max(1, p.w - 2 * kPad);
    int y = p.y + kPad;
    w.Draw(out, p.x + kPad, y, caption, kCaption);
    y += line + kLineGap;
    // Two line heights at the bottom are kept free for the hint.
    const int lastTextY = p.y + p.h - kPad - 2 * line;
    // The lines that fit, and one more to tell whether "..." is due.
    const size_t rows = y > lastTextY ? 1 : static_cast<size_t>((lastTextY - y) / line) + 2;
    const std::vector<std::string> lines = w.Lines(text, textW, rows);
    for (size_t i = 0; i < lines.size(); ++i) {
        // The first line that would start below lastTextY is replaced by "..." and the rest are
        // dropped.
        if (y > lastTextY) {
            w.Draw(out, p.x + kPad, y, "...", kText);
            break;
        }
        w.Draw(out, p.x + kPad, y, lines[i], kText);
        y += line;
    }
    const std::string hint = buttons == PLAT_MB_OKCANCEL ? "Enter / Z / click: OK      Esc / X: Cancel"
                                                         : "Enter / Z / click: OK";
    // Right-aligned in the panel, one text height above its bottom padding.
    w.Draw(out, p.x + p.w - kPad - w.Width(hint), p.y + p.h - kPad - kTextSize, hint, kHint);
    return out;
}

int DrawnBox_AnswerForKey(int sdlKey, int buttons) {
    switch (sdlKey) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE:
        case SDLK_z: return 1;
        case SDLK_ESCAPE:
        // On a box with only OK, the cancel keys answer OK too, so every box can be closed from
        // the keyboard.
        case SDLK_x: return buttons == PLAT_MB_OKCANCEL ? 2 : 1;
        default: return 0;
    }
}
