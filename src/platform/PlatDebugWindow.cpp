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
// The text box scrolls both ways, with a scroll bar on its right and one at
// its bottom: long lines are not broken, the bar shows there is more.
constexpr int kBar = 14;
constexpr int kTextRight = PLATDEBUG_WIDTH - 1 - kBar;  // the vertical bar stands from here to the border
constexpr int kTextBottom = kBoxBottom - 1 - kBar;      // the horizontal bar from here
constexpr int kMinThumb = 8;
constexpr int kPixelStep = 16;  // a click on an arrow of the horizontal bar, as the arrow keys
constexpr int kPad = 3;
constexpr int kLineHeight = 14;
constexpr int kFontSize = 12;
constexpr int kButtonX0 = 138, kButtonY0 = 445, kButtonX1 = 197, kButtonY1 = 474;
constexpr int kLabelX = 3, kLabelY = 452;

constexpr uint32_t kFace = 0xFFF0F0F0u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBorder = 0xFF808080u;
constexpr uint32_t kInk = 0xFF000000u;
constexpr uint32_t kTrack = 0xFFE8E8E8u;
constexpr uint32_t kThumb = 0xFFC0C0C0u;
constexpr uint32_t kArrow = 0xFF404040u;
constexpr uint32_t kArrowOff = 0xFFA8A8A8u;  // a bar with nothing to scroll

struct DebugWindowState {
    bool open = false;
    PlatDebugLabels labels;
    std::string text;
    std::vector<std::string> lines;
    int topLine = 0;
    int scrollX = 0;
    int widest = 0;       // the widest line in pixels
    int dragBar = 0;      // the bar whose thumb the mouse holds: 'v', 'h' or 0
    int dragGrab = 0;     // where on the thumb it was taken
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

int VisibleLines() { return (kTextBottom - 1 - 2 * kPad) / kLineHeight; }

// The width of the text box's view, in pixels.
constexpr int kViewWidth = kTextRight - 1;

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

int LastTopLine(const DebugWindowState& s) { return std::max(0, static_cast<int>(s.lines.size()) - VisibleLines()); }

void ShowLastLine(DebugWindowState& s) { s.topLine = LastTopLine(s); }

// How far the text scrolls to the right: the widest line's end, with the
// margin it has on the left, stands at the view's right edge.
int LastScrollX(const DebugWindowState& s) { return std::max(0, s.widest + 2 * kPad - kViewWidth); }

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
    while (pos < text.size()) {
        uint32_t cp = FontText_Next(text.data(), text.size(), &pos);
        if (cp == '\t') cp = ' ';
        w += FontObject_Glyph(*font, cp).advance;
    }
    return w;
}

// One scroll bar along a track of `length` pixels from `start`: the
// position of what it scrolls, the part in view and the whole.
struct Bar {
    int start = 0, length = 0;
    int pos = 0, page = 0, total = 0;

    bool Active() const { return total > page && length > 0; }
    int MaxPos() const { return std::max(0, total - page); }
    int ThumbLength() const {
        const int64_t l = static_cast<int64_t>(length) * page / std::max(total, 1);
        return std::clamp(static_cast<int>(l), std::min(kMinThumb, length), length);
    }
    int ThumbStart() const {
        if (!Active()) return start;
        return start + static_cast<int>(static_cast<int64_t>(length - ThumbLength()) * pos / MaxPos());
    }
    // The position that puts the thumb's start at `at`.
    int PosForThumbAt(int at) const {
        const int room = length - ThumbLength();
        if (room <= 0) return 0;
        const int64_t p = static_cast<int64_t>(std::clamp(at - start, 0, room)) * MaxPos();
        return static_cast<int>((p + room / 2) / room);
    }
};

Bar VerticalBar(const DebugWindowState& s) {
    return {1 + kBar, kTextBottom - 1 - 2 * kBar, s.topLine, VisibleLines(), static_cast<int>(s.lines.size())};
}

Bar HorizontalBar(const DebugWindowState& s) {
    return {1 + kBar, kTextRight - 1 - 2 * kBar, s.scrollX, kViewWidth, s.widest + 2 * kPad};
}

void SetScroll(DebugWindowState& s, int topLine, int scrollX) {
    s.topLine = std::clamp(topLine, 0, LastTopLine(s));
    s.scrollX = std::clamp(scrollX, 0, LastScrollX(s));
    if (s.open) Changed();
}

// A small triangle in the square of `size` at (x, y), pointing 'u', 'd',
// 'l' or 'r'.
void DrawArrow(Surface& out, int x, int y, int size, char way, uint32_t c) {
    const int mid = size / 2;
    for (int i = 0; i < 4; ++i) {
        const int from = mid - i, to = mid + i + 1;
        switch (way) {
            case 'u': FillRect(out, x + from, y + 5 + i, x + to, y + 6 + i, c); break;
            case 'd': FillRect(out, x + from, y + size - 6 - i, x + to, y + size - 5 - i, c); break;
            case 'l': FillRect(out, x + 5 + i, y + from, x + 6 + i, y + to, c); break;
            default: FillRect(out, x + size - 6 - i, y + from, x + size - 5 - i, y + to, c); break;
        }
    }
}

// Draws a bar: its arrows at both ends of its track, and the thumb when
// there is something to scroll.
void DrawBar(Surface& out, const Bar& bar, bool vertical) {
    const uint32_t arrow = bar.Active() ? kArrow : kArrowOff;
    const int thumb0 = bar.ThumbStart(), thumb1 = thumb0 + bar.ThumbLength();
    if (vertical) {
        FillRect(out, kTextRight, 1, PLATDEBUG_WIDTH - 1, kTextBottom, kTrack);
        DrawArrow(out, kTextRight, 1, kBar, 'u', arrow);
        DrawArrow(out, kTextRight, kTextBottom - kBar, kBar, 'd', arrow);
        if (bar.Active()) {
            FillRect(out, kTextRight + 2, thumb0, PLATDEBUG_WIDTH - 3, thumb1, kThumb);
        }
    } else {
        FillRect(out, 1, kTextBottom, kTextRight, kBoxBottom - 1, kTrack);
        DrawArrow(out, 1, kTextBottom, kBar, 'l', arrow);
        DrawArrow(out, kTextRight - kBar, kTextBottom, kBar, 'r', arrow);
        if (bar.Active()) {
            FillRect(out, thumb0, kTextBottom + 2, thumb1, kBoxBottom - 3, kThumb);
        }
    }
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
    s.dragBar = 0;
    if (PlatBackend* b = Plat_Backend()) b->CloseDebugWindow();
}

bool PlatDebug_IsOpen() { return DW().open; }

void PlatDebug_SetText(const std::string& utf8) {
    DebugWindowState& s = DW();
    s.text = utf8;
    SplitLines(s);
    s.widest = 0;
    for (const std::string& line : s.lines) s.widest = std::max(s.widest, TextWidth(line));
    ShowLastLine(s);
    s.scrollX = std::min(s.scrollX, LastScrollX(s));
    if (s.open) Changed();
}

const std::string& PlatDebug_Text() { return DW().text; }

int PlatDebug_ScrollX() { return DW().scrollX; }

int PlatDebug_TopLine() { return DW().topLine; }

void PlatDebug_Scroll(int lines, int pixels) {
    DebugWindowState& s = DW();
    SetScroll(s, s.topLine + lines, s.scrollX + pixels);
}

bool PlatDebug_MouseDown(int x, int y) {
    DebugWindowState& s = DW();
    const bool onVertical = x >= kTextRight && x < PLATDEBUG_WIDTH - 1 && y >= 1 && y < kTextBottom;
    const bool onHorizontal = y >= kTextBottom && y < kBoxBottom - 1 && x >= 1 && x < kTextRight;
    if (!onVertical && !onHorizontal) return false;
    const Bar bar = onVertical ? VerticalBar(s) : HorizontalBar(s);
    const int at = onVertical ? y : x;
    const int step = onVertical ? 1 : kPixelStep;
    int delta = 0;
    if (at < bar.start) {
        delta = -step;
    } else if (at >= bar.start + bar.length) {
        delta = step;
    } else if (bar.Active()) {
        const int thumb0 = bar.ThumbStart();
        if (at < thumb0) {
            delta = -bar.page;
        } else if (at >= thumb0 + bar.ThumbLength()) {
            delta = bar.page;
        } else {
            s.dragBar = onVertical ? 'v' : 'h';
            s.dragGrab = at - thumb0;
        }
    }
    if (onVertical) SetScroll(s, s.topLine + delta, s.scrollX);
    else SetScroll(s, s.topLine, s.scrollX + delta);
    return true;
}

void PlatDebug_MouseMove(int x, int y) {
    DebugWindowState& s = DW();
    if (s.dragBar == 'v') SetScroll(s, VerticalBar(s).PosForThumbAt(y - s.dragGrab), s.scrollX);
    else if (s.dragBar == 'h') SetScroll(s, s.topLine, HorizontalBar(s).PosForThumbAt(x - s.dragGrab));
}

void PlatDebug_MouseUp() { DW().dragBar = 0; }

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
        DrawText(out, kPad - s.scrollX, kPad + i * kLineHeight, s.lines[n], 1, 1, kTextRight, kTextBottom);
    }
    DrawBar(out, VerticalBar(s), true);
    DrawBar(out, HorizontalBar(s), false);
    FillRect(out, kTextRight, kTextBottom, PLATDEBUG_WIDTH - 1, kBoxBottom - 1, kFace);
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
