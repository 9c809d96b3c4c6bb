#include "platform/PlatDebugWindow.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/PlatBackend.h"
#include "platform/font/FontObject.h"
#include "platform/font/FontText.h"

namespace {

// The layout of the client area, in pixels.
constexpr int kBoxBottom = 440;  // the text box fills the top
constexpr int kPad = 3;
constexpr int kLineHeight = 14;
constexpr int kFontSize = 12;
constexpr int kButtonX0 = 138, kButtonY0 = 445, kButtonX1 = 197, kButtonY1 = 474;
constexpr int kLabelX = 3, kLabelY = 452;

constexpr uint32_t kFace = 0xFFF0F0F0u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBorder = 0xFF808080u;
constexpr uint32_t kInk = 0xFF000000u;

struct DebugWindowState {
    bool open = false;
    PlatDebugLabels labels;
    std::string text;
    std::vector<std::string> lines;
    int topLine = 0;
    int scrollX = 0;
    std::vector<int> queue;
    bool dispatching = false;
    PlatDebugActionHandler handler = nullptr;
    std::unique_ptr<FontObject> font;
    bool fontTried = false;
};

DebugWindowState& DW() {
    static DebugWindowState s;
    return s;
}

int VisibleLines() { return (kBoxBottom - 2 * kPad) / kLineHeight; }

void SplitLines(DebugWindowState& s) {
    s.lines.clear();
    size_t from = 0;
    while (from <= s.text.size()) {
        size_t end = s.text.find('\n', from);
        if (end == std::string::npos) end = s.text.size();
        std::string line = s.text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        s.lines.push_back(std::move(line));
        from = end + 1;
    }
    // A text that ends with a line break has no further line to show.
    if (s.lines.size() > 1 && s.lines.back().empty()) s.lines.pop_back();
}

void ShowLastLine(DebugWindowState& s) {
    s.topLine = std::max(0, static_cast<int>(s.lines.size()) - VisibleLines());
}

void Changed() {
    if (PlatBackend* b = Plat_Backend()) b->DebugWindowChanged();
}

FontObject* Font() {
    DebugWindowState& s = DW();
    if (!s.fontTried) {
        s.fontTried = true;
        FontParams p;
        p.face = "";
        p.size = kFontSize;
        p.thickness = 5;
        p.type = 2;  // anti-aliased
        s.font = FontObject_Create(p);
    }
    return s.font.get();
}

void FillRect(Surface& s, int x0, int y0, int x1, int y1, uint32_t c) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, s.width), y1 = std::min(y1, s.height);
    for (int y = y0; y < y1; ++y) std::fill(s.Row(y) + x0, s.Row(y) + std::max(x0, x1), c);
}

void FrameRect(Surface& s, int x0, int y0, int x1, int y1, uint32_t c) {
    FillRect(s, x0, y0, x1, y0 + 1, c);
    FillRect(s, x0, y1 - 1, x1, y1, c);
    FillRect(s, x0, y0, x0 + 1, y1, c);
    FillRect(s, x1 - 1, y0, x1, y1, c);
}

uint32_t Mix(uint32_t under, uint32_t over, int a) {
    auto ch = [&](int shift) {
        const int u = static_cast<int>((under >> shift) & 0xFF), o = static_cast<int>((over >> shift) & 0xFF);
        return static_cast<uint32_t>((u * (255 - a) + o * a + 127) / 255) << shift;
    };
    return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

// Draws one line of UTF-8 text with its top-left at (x, y), clipped to the
// rectangle [cx0, cx1) x [cy0, cy1).
void DrawText(Surface& s, int x, int y, const std::string& text, int cx0, int cy0, int cx1, int cy1) {
    FontObject* font = Font();
    if (!font) return;
    FontObject_TrimCache(*font);
    size_t pos = 0;
    int pen = x;
    while (pos < text.size() && pen < cx1) {
        uint32_t cp = FontText_Next(text.data(), text.size(), &pos);
        if (cp == '\t') cp = ' ';
        const FontGlyph& g = FontObject_Glyph(*font, cp);
        for (int gy = 0; gy < g.h; ++gy) {
            const int py = y + g.y0 + gy;
            if (py < cy0 || py >= cy1) continue;
            for (int gx = 0; gx < g.w; ++gx) {
                const int px = pen + g.x0 + gx;
                if (px < cx0 || px >= cx1) continue;
                const int a = g.fill[static_cast<size_t>(gy) * static_cast<size_t>(g.w) + static_cast<size_t>(gx)];
                if (a) s.Set(px, py, Mix(s.At(px, py), kInk, a));
            }
        }
        pen += g.advance;
    }
}

int TextWidth(const std::string& text) {
    FontObject* font = Font();
    if (!font) return 0;
    int w = 0;
    size_t pos = 0;
    while (pos < text.size()) w += FontObject_Glyph(*font, FontText_Next(text.data(), text.size(), &pos)).advance;
    return w;
}

}  // namespace

bool PlatDebug_Open(int x, int y, const PlatDebugLabels& labels) {
    PlatBackend* b = Plat_Backend();
    if (!b) return false;
    DebugWindowState& s = DW();
    s.labels = labels;
    if (!b->OpenDebugWindow(x, y, PLATDEBUG_WIDTH, PLATDEBUG_HEIGHT, labels.caption)) return false;
    if (!s.open) {
        s.open = true;
        s.scrollX = 0;
        s.queue.clear();
    }
    Changed();
    return true;
}

void PlatDebug_Close() {
    DebugWindowState& s = DW();
    if (!s.open) return;
    s.open = false;
    s.queue.clear();
    if (PlatBackend* b = Plat_Backend()) b->CloseDebugWindow();
}

bool PlatDebug_IsOpen() { return DW().open; }

void PlatDebug_SetText(const std::string& utf8) {
    DebugWindowState& s = DW();
    s.text = utf8;
    SplitLines(s);
    ShowLastLine(s);
    if (s.open) Changed();
}

const std::string& PlatDebug_Text() { return DW().text; }

int PlatDebug_ScrollX() { return DW().scrollX; }

void PlatDebug_Scroll(int lines, int pixels) {
    DebugWindowState& s = DW();
    const int lastTop = std::max(0, static_cast<int>(s.lines.size()) - VisibleLines());
    s.topLine = std::clamp(s.topLine + lines, 0, lastTop);
    s.scrollX = std::clamp(s.scrollX + pixels, 0, 100000);
    if (s.open) Changed();
}

void PlatDebug_SetActionHandler(PlatDebugActionHandler handler) { DW().handler = handler; }

void PlatDebug_PushAction(int action) {
    DebugWindowState& s = DW();
    if (s.open) s.queue.push_back(action);
}

void PlatDebug_DispatchActions() {
    DebugWindowState& s = DW();
    // The handler may pump messages itself (a report's wait): actions that
    // come in meanwhile wait for this loop.
    if (s.dispatching) return;
    s.dispatching = true;
    while (!s.queue.empty()) {
        const int action = s.queue.front();
        s.queue.erase(s.queue.begin());
        if (s.handler) s.handler(action);
    }
    s.dispatching = false;
}

void PlatDebug_FocusGameWindow() {
    if (PlatBackend* b = Plat_Backend()) b->FocusGameWindow();
}

Surface PlatDebug_Render() {
    DebugWindowState& s = DW();
    Surface out(PLATDEBUG_WIDTH, PLATDEBUG_HEIGHT, kFace);
    FillRect(out, 0, 0, PLATDEBUG_WIDTH, kBoxBottom, kWhite);
    FrameRect(out, 0, 0, PLATDEBUG_WIDTH, kBoxBottom, kBorder);
    const int visible = VisibleLines();
    for (int i = 0; i < visible; ++i) {
        const size_t n = static_cast<size_t>(s.topLine + i);
        if (n >= s.lines.size()) break;
        DrawText(out, kPad - s.scrollX, kPad + i * kLineHeight, s.lines[n], 1, 1, PLATDEBUG_WIDTH - 1,
                 kBoxBottom - 1);
    }
    DrawText(out, kLabelX, kLabelY, s.labels.label, 0, kBoxBottom, kButtonX0 - 1, PLATDEBUG_HEIGHT);
    FillRect(out, kButtonX0, kButtonY0, kButtonX1, kButtonY1, 0xFFE1E1E1u);
    FrameRect(out, kButtonX0, kButtonY0, kButtonX1, kButtonY1, kBorder);
    const int tw = TextWidth(s.labels.button);
    DrawText(out, (kButtonX0 + kButtonX1 - tw) / 2, (kButtonY0 + kButtonY1 - kLineHeight) / 2, s.labels.button,
             kButtonX0 + 1, kButtonY0 + 1, kButtonX1 - 1, kButtonY1 - 1);
    return out;
}

int PlatDebug_HitTest(int x, int y) {
    return x >= kButtonX0 && x < kButtonX1 && y >= kButtonY0 && y < kButtonY1 ? PLATDEBUG_SAVE : 0;
}
