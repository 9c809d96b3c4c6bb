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

uint32_t Darken(uint32_t argb) {
    const uint32_t r = (argb >> 16 & 0xFF) * 2 / 5, g = (argb >> 8 & 0xFF) * 2 / 5, b = (argb & 0xFF) * 2 / 5;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

void Fill(Surface& s, int x, int y, int w, int h, uint32_t argb) {
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(s.width, x + w), y1 = std::min(s.height, y + h);
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) s.Set(xx, yy, argb);
}

uint32_t Mix(uint32_t under, uint32_t over, int coverage) {
    auto lane = [&](int shift) {
        const int a = static_cast<int>(under >> shift & 0xFF), b = static_cast<int>(over >> shift & 0xFF);
        return static_cast<uint32_t>(a + (b - a) * coverage / 255) << shift;
    };
    return 0xFF000000u | lane(16) | lane(8) | lane(0);
}

struct Writer {
    std::unique_ptr<FontObject> font;

    Writer() {
        FontParams p = FontHandles_Defaults();
        p.size = kTextSize;
        p.type = 2;  // anti-aliased, no edge
        p.thickness = 5;
        font = FontObject_Create(p);
    }

    int Width(const std::string& text) {
        if (!font) return static_cast<int>(text.size()) * kTextSize / 2;
        long long w = 0;
        size_t pos = 0;
        while (pos < text.size()) w += FontObject_Glyph(*font, FontText_Next(text.data(), text.size(), &pos)).advance;
        return static_cast<int>(std::min<long long>(w, 1 << 20));
    }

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

    // The text's lines: split at its line breaks (CR LF, LF or CR alone),
    // each wrapped at the last blank that keeps it within `width`, or between
    // characters when it has none.
    std::vector<std::string> Lines(const std::string& text, int width) {
        std::vector<std::string> raw(1);
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' || text[i] == '\n') {
                if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
                raw.emplace_back();
            } else {
                raw.back() += text[i];
            }
        }
        std::vector<std::string> out;
        for (std::string line : raw) {
            while (Width(line) > width) {
                // The longest start of whole characters that fits.
                size_t pos = 0, fit = 0, lastBlank = 0;
                while (pos < line.size()) {
                    size_t next = pos;
                    FontText_Next(line.data(), line.size(), &next);
                    if (Width(line.substr(0, next)) > width) break;
                    if (line[pos] == ' ') lastBlank = pos;
                    fit = pos = next;
                }
                if (fit == 0) {
                    FontText_Next(line.data(), line.size(), &fit);  // one character at least
                    lastBlank = 0;
                }
                const size_t cut = lastBlank > 0 ? lastBlank : fit;
                out.push_back(line.substr(0, cut));
                line.erase(0, lastBlank > 0 ? cut + 1 : cut);
            }
            out.push_back(line);
        }
        return out;
    }
};

}  // namespace

DrawnBoxRect DrawnBox_Panel(int width, int height) {
    DrawnBoxRect r;
    r.w = std::max(1, width - std::max(16, width / 10));
    r.h = std::max(1, height - std::max(16, height / 5));
    r.x = (width - r.w) / 2;
    r.y = (height - r.h) / 2;
    return r;
}

Surface DrawnBox_Render(const Surface& backdrop, const std::string& caption, const std::string& text, int buttons) {
    const int width = backdrop.Empty() ? 640 : backdrop.width;
    const int height = backdrop.Empty() ? 480 : backdrop.height;
    Surface out(width, height);
    for (int y = 0; y < height && !backdrop.Empty(); ++y)
        for (int x = 0; x < width; ++x) out.Set(x, y, Darken(backdrop.At(x, y)));

    const DrawnBoxRect p = DrawnBox_Panel(width, height);
    Fill(out, p.x, p.y, p.w, p.h, kFrame);
    Fill(out, p.x + 2, p.y + 2, p.w - 4, p.h - 4, kPanel);

    Writer w;
    const int line = kTextSize + kLineGap;
    const int textW = std::max(1, p.w - 2 * kPad);
    int y = p.y + kPad;
    w.Draw(out, p.x + kPad, y, caption, kCaption);
    y += line + kLineGap;
    const int lastTextY = p.y + p.h - kPad - 2 * line;
    const std::vector<std::string> lines = w.Lines(text, textW);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (y > lastTextY) {
            w.Draw(out, p.x + kPad, y, "...", kText);
            break;
        }
        w.Draw(out, p.x + kPad, y, lines[i], kText);
        y += line;
    }
    const std::string hint = buttons == PLAT_MB_OKCANCEL ? "Enter / Z / click: OK      Esc / X: Cancel"
                                                         : "Enter / Z / click: OK";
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
        case SDLK_x: return buttons == PLAT_MB_OKCANCEL ? 2 : 1;
        default: return 0;
    }
}
