#include <algorithm>
#include <cmath>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "catalog/MessageCatalog.h"
#include "interpreter/WorkMeter.h"
#include "picture/GameScreen.h"
#include "platform/Format.h"
#include "platform/ScriptWork.h"
#include "platform/font/KitFont.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "text/EncodedText.h"
#include "text/FontCache.h"
#include "text/TextEngine.h"
#include "text/TextServices.h"

namespace text_render {

// The style and layout state of one walk, together with what the walk derives
// once from the engine, the font cache and the screen.
struct Walk {
    bool draw = false;
    // Drawing through the kit; a drawing walk that only lays out (the kept
    // layout being made) runs with draw set and paint clear.
    bool paint = false;
    double angle = 0.0, sx = 1.0, sy = 1.0;
    int pixelScale = 1, scale2 = 2, baseline = 2, renderPercent = 100, version = 0, tileSize = 32;
    int screenW = 640, screenH = 480;
    int lineMax = 0, drawn = 0, aaMode = 0, align = 0, letterSpacing = 0, textSpacing = 0;
    bool follow = false, hasGapOverride = false;
    int gapOverride = 0, imagePercent = 100, lineStartX = 0, shadow = 0;
    int thickness = 5;
    int choiceCount = 0;  // the pending choices, in choice mode
    int64_t items = 0;    // characters, runs and line ends laid out
    // A kept chunk drawn again stops where the next chunk starts.
    int stopAt = INT_MAX;
    // While a layout is made: where it goes, and what the walk so far asks
    // of the reveal and did to the owner's fields (see Text_DrawLayout).
    Text_DrawLayout* record = nullptr;
    int64_t recordUntil = INT64_MAX;  // lays out no chunk past this reveal
    bool paused = false;              // stopped there
    int64_t chunkItems = 0;
    double followMax = -1.0e18;
    int64_t need = INT64_MIN;
    bool speedSet = false, autoCloseSet = false, sawCharacter = false;
    int lineHeightsSize = 0, pixelWidthsGrow = 0;
    int pendingHeights = 0;  // rows of lineHeights due when the walk ends
};

// Everything a walk reads but the reveal, the screen and the picture's place,
// turn and scale: a kept measure or layout serves while it is the same.
struct WalkKey {
    int version = 0, scale = 1, tileSize = 32, renderPercent = 100, thickness = 5, aaMode = 0, textSpacing = 0;
    int shadow = 0, choiceCount = 0, choiceMode = 0, defaultFontSize = 0, rubySize = 0, textSpeed = 0;
    int lineSpacing = 0, choiceSpacing = 0, softMode = 0, paletteSize = 0, imageOffsetY = 0, plainFontType = 0;
    int edgeFontType = 0, codePage = 0;
    uint64_t icons = 0;
    std::vector<int> slotCharSets;
    std::string defaultFace;
    std::vector<std::string> slotFaces;
    // The waits the walk starts with (a held timed wait stops it, whatever
    // its frames left): a measure stops at them. A drawing layout passes
    // every wait and leaves them out of its key.
    bool waitHeld = false;
    int waitPosition = 0, keyWaitPosition = 0, waitingForKey = 0;
    bool operator==(const WalkKey&) const = default;
};

// The engine fields a walk changes.
struct EngineScalars {
    int position = 0, penX = 0, penY = 0, lineIndex = 0, codeBytes = 0, colour = 0, fontSize = 0, edgeSize = 0;
    int fontSlot = 0, edgeColour = -1, shadowColour = -1, waitPosition = 0, waitFrames = 0, keyWaitPosition = 0;
    uint8_t waitingForKey = 0, autoClose = 0;
    double revealSpeed = 0.0, revealProgress = 0.0;
};

// A place in the walk to start again from, and the reach of what the chunk
// from there to the next place draws, in pen pixels before the picture's
// scale and turn (anchors, and how far a drawing reaches past its anchor).
struct Checkpoint {
    EngineScalars e;
    Walk w;
    double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0, reach = 0.0;
    bool drawsAny = false;
};

}  // namespace text_render

// The drawing walk of one text, whatever the reveal and the waits, kept in
// chunks of about kChunkItems items. A frame's walk with a reveal of R follows
// it up to the last chunk whose start that reveal reaches (need: the reveal
// the walk to there needs, the \> state's raises aside) and that lies before
// the first wait that holds or fires in this frame's walk, draws the chunks
// before it that reach the screen, and walks on from there as the walk always
// did (firing and holding at its waits). A walk past a wait that has ended is
// the walk that never met it, but for the wait's own fields, which the frame's
// walk takes from the engine: so a wait that starts or ends walks nothing
// anew. Made again when anything the walk reads but the reveal and the waits
// changes (text, settings, fonts, the measured line widths).
struct Text_DrawLayout {
    uint64_t textId = 0, metricsGen = 0;
    text_render::WalkKey key;
    std::vector<text_render::Checkpoint> chunks;
    // Where the walk stands just past each timed wait's run and each key
    // wait's run (the position a wait compares with the engine's), in order.
    std::vector<int> timedWaits, keyWaits;
    // The walk reached its end (the text's, or a wait's); until then the last
    // chunk is where it goes on from.
    bool complete = false;
};

namespace {

using text_render::Checkpoint;
using text_render::EngineScalars;
using text_render::Walk;

constexpr int64_t kChunkItems = 1024;

int64_t g_HeightRowsFilled = 0;

// The reveal as a whole number of units, kept inside int range whatever the owner stored.
int RevealUnits(double progress) { return static_cast<int>(std::clamp(progress, -1.0e9, 1.0e9)); }

// Pen moves from scripts are summed; keep them far from int overflow.
int PenSum(int pen, int delta) { return static_cast<int>(std::clamp<int64_t>(int64_t{pen} + delta, -100'000'000, 100'000'000)); }

const unsigned char* U(const std::string& s, int at) { return reinterpret_cast<const unsigned char*>(s.data()) + at; }

int CharBytes(const std::string& text, int at) {
    const int n = KitChar_GetCharBytes(KITCODEPAGE_UTF8, text.c_str() + at);
    const int left = static_cast<int>(text.size()) - at;
    return std::clamp(n, 1, std::max(1, left));
}

// The engine fields a walk changes, as they stand.
EngineScalars SaveEngine(const Game_TextEngine& e);

// Culling against the screen, in window pixels (angle 0 only).
bool Culled(const Walk& w, int x, int y, int sizeX, int sizeY) {
    const int s = w.pixelScale;
    if (y <= -(sizeY + 2 * w.tileSize) * s || y >= (w.screenH / s) * s) return true;
    if (x <= -(sizeX + 2 * w.tileSize) * s || x >= (w.screenW / s) * s) return true;
    return false;
}

}  // namespace

namespace text_render {

// Everything the walk does, kept in one object so the per-command code can
// share the engine and the walk state without long parameter lists.
class Walker {
public:
    Walker(Game_TextEngine& e, Walk& w) : e_(e), w_(w) {}

    void Run();
    // Where a layout's chunk starts: the engine and the walk as they stand.
    void Mark();

private:
    int AlignOffset() const {
        const int lineWidth = e_.lineIndex >= 0 && e_.lineIndex < static_cast<int>(e_.linePixelWidths.size())
                                  ? e_.linePixelWidths[e_.lineIndex]
                                  : 0;
        return static_cast<int>((e_.maxLinePixelWidth - lineWidth) * w_.align * w_.sx * 0.5);
    }
    int FontHandle(int size) {
        // The key asked for last gives the same handle again: nothing made
        // another font in between.
        const int pixels = size * w_.scale2 / 2;
        if (memoKnown_ && e_.fontSlot == memoSlot_ && pixels == memoPixels_ && e_.edgeSize == memoEdge_ &&
            w_.aaMode == memoMode_)
            return memoHandle_;
        const int handle = g_FontCache.GetHandle(e_.fontSlot, pixels, w_.thickness, e_.edgeSize, w_.aaMode);
        if (!memoKnown_ || handle != memoHandle_) {
            std::fill(std::begin(asciiWidths_), std::end(asciiWidths_), -1);
            memoUsable_ = -1;
        }
        memoKnown_ = true;
        memoSlot_ = e_.fontSlot;
        memoPixels_ = pixels;
        memoEdge_ = e_.edgeSize;
        memoMode_ = w_.aaMode;
        memoHandle_ = handle;
        return handle;
    }
    // Whether the kit can draw with the handle (a handle's answer stands
    // for its life).
    bool Usable(int handle) {
        if (handle != memoHandle_ || !memoKnown_)
            return KitFont_UsesTextureCache(handle) != 0 && KitFont_IsValid(handle) != 0;
        if (memoUsable_ < 0) memoUsable_ = KitFont_UsesTextureCache(handle) != 0 && KitFont_IsValid(handle) != 0;
        return memoUsable_ != 0;
    }
    // A character's advance (a handle keeps its advances for its life).
    int Advance(const std::string& s, int handle) {
        const unsigned char first = static_cast<unsigned char>(s[0]);
        if (s.size() != 1 || first >= 128 || handle != memoHandle_ || !memoKnown_)
            return std::max(0, KitString_GetWidth(s.c_str(), static_cast<int>(s.size()), handle));
        int& known = asciiWidths_[first];
        if (known < 0) known = std::max(0, KitString_GetWidth(s.c_str(), 1, handle));
        return known;
    }
    int DrawGlyphs(int a, double penXUnits, int dyUnits, const std::string& s, uint32_t colour, uint32_t edge,
                   int handle, int offset);
    void DrawStyled(int a, double penXUnits, int dyUnits, const std::string& s, int colourIndex, int handle);
    bool DrawCharacter(const std::string& s, int n, bool choiceLine = false);
    // In a measure, DrawCharacter of each one-byte character from the
    // position on, up to a line end, a run or a longer character, made no
    // string of and with the line's metrics stored once for them all (the
    // font cannot change between them). The walk's checks of each item
    // are those of a measure that no wait holds.
    void MeasureBytes();
    // MeasureBytes and the walk's own steps after it, then over every line
    // after that starts with such a character: its line end and its run
    // taken at once, with none of the walk's checks of each item that a
    // measure of plain lines cannot meet (a long text of short lines is
    // mostly these steps).
    void MeasureLines();
    void RepeatLine(int start, int top, int last);
    static bool PlainByte(char c) {
        const unsigned char b = static_cast<unsigned char>(c);
        return b < 0x80 && c != TEXT_RUN_START && c != '\n' && c != '\r';
    }
    // The walk's steps after a character in choice mode.
    void AfterChoiceCharacter() {
        CutHeights();
        w_.pendingHeights = 0;
        w_.sawCharacter = true;
        w_.lineHeightsSize = 0;
    }
    void LineEnd();
    // The line's metrics after a drawing (the height too when heights).
    void LineMetrics(bool heights);
    // LineMetrics, on a line given none yet taken here at once (the run of
    // a line is mostly this): its metrics added to the lists rather than
    // looked for in them.
    void NewLineMetrics(bool heights) {
        const int line = e_.lineIndex;
        const size_t at = static_cast<size_t>(line);
        if (line < 0 || e_.lineWidths.size() != at || e_.lineTops.size() != at || e_.linePixelWidths.size() != at ||
            (heights && (lazyHeights_ || e_.lineHeights.size() <= at))) {
            LineMetrics(heights);
            return;
        }
        e_.measuredRows_ = std::max(e_.measuredRows_, line + 1);
        const int penX = e_.penX, penY = e_.penY;
        const int s2 = std::max(1, e_.scale2);
        const int w = s2 == 2 ? penX : penX * 2 / s2;
        const bool wider = w > 0;
        e_.lineWidths.Mut().push_back(wider ? w : 0);
        e_.linePixelWidths.Mut().push_back(wider ? penX : 0);
        e_.lineTops.Mut().push_back(s2 == 2 ? penY : penY * 2 / s2);
        if (wider) {
            e_.maxLineWidth = std::max(e_.maxLineWidth, w);
            e_.maxLinePixelWidth = std::max(e_.maxLinePixelWidth, penX);
        }
        if (heights) e_.lineHeights.Mut().set(at, w_.lineMax);
    }
    // In choice mode after a character: lineHeights back to the choices.
    void CutHeights();
    bool Command(int start, int length, int command);
    void InlineImage(int graph, int width, int height, bool sharp);
    void Icon(bool sharp);
    void Image(bool sharp);
    bool Ruby();
    void EnsurePixelWidthEntry() {
        if (static_cast<int>(e_.linePixelWidths.size()) <= e_.lineIndex) e_.linePixelWidths.resize(e_.lineIndex + 1, 0);
        e_.measuredRows_ = std::max(e_.measuredRows_, e_.lineIndex + 1);
        w_.pixelWidthsGrow = std::max(w_.pixelWidthsGrow, e_.lineIndex + 1);
    }
    // The walk needs a reveal of at least units to pass this point.
    void Need(int64_t units) {
        if (RevealUnits(w_.followMax) < units) w_.need = std::max(w_.need, units);
    }
    // A drawing's anchor in pen pixels, and how far it may reach from there.
    void Note(double x, double y, double reach);
    // Whether a drawing at (dx, dy) from the origin (after scale, before the
    // turn) reaching reach window pixels every way lies wholly off the screen.
    bool TurnedOffScreen(double dx, double dy, double reach) const;
    double AlignUnits() const {
        const int lineWidth = e_.lineIndex >= 0 && e_.lineIndex < static_cast<int>(e_.linePixelWidths.size())
                                  ? e_.linePixelWidths[e_.lineIndex]
                                  : 0;
        return (e_.maxLinePixelWidth - lineWidth) * w_.align * 0.5;
    }
    void GrowLineHeights(size_t size) {
        if (e_.lineHeights.size() < size) {
            g_HeightRowsFilled += static_cast<int64_t>(size - e_.lineHeights.size());
            e_.lineHeights.resize(size, 0);
        }
        w_.lineHeightsSize = std::max(w_.lineHeightsSize, static_cast<int>(size));
    }
    bool Have(int bytes) const { return e_.position + bytes <= static_cast<int>(e_.text.size()); }
    void Step(int bytes) {
        e_.position += bytes;
        e_.codeBytes += bytes;
    }

    // The game's line or choice spacing (the walk's key holds both: they
    // stand while it runs).
    int Spacing(bool choice) {
        int& known = spacing_[choice ? 1 : 0];
        if (known == INT_MIN) known = choice ? Text_ChoiceSpacing() : Text_LineSpacing();
        return known;
    }

    bool SoftMode() {
        if (softMode_ < 0) softMode_ = Text_SoftMode() ? 1 : 0;
        return softMode_ != 0;
    }

    Game_TextEngine& e_;
    Walk& w_;
    bool memoKnown_ = false;
    int memoSlot_ = 0, memoPixels_ = 0, memoEdge_ = 0, memoMode_ = 0, memoHandle_ = 0;
    int memoUsable_ = -1, softMode_ = -1;
    int asciiWidths_[128] = {};
    int spacing_[2] = {INT_MIN, INT_MIN};
    // A measure of choices cuts the rows of lineHeights past the choices
    // after each character. Cut once, the list keeps the length it grows
    // to, its rows past heightRows_ all zero: a cut zeroes the rows given a
    // height since the last (dirtyRows_) and the walk's end cuts the list to
    // heightRows_. So a line past the choices costs what it sets, never a
    // fill of the rows before it.
    bool lazyHeights_ = false;
    int heightRows_ = 0;
    std::vector<int> dirtyRows_;
};

}  // namespace text_render

namespace text_render {

int Walker::DrawGlyphs(int a, double penXUnits, int dyUnits, const std::string& s, uint32_t colour, uint32_t edge,
                       int handle, int offset) {
    if (w_.angle != 0.0) {
        const double dx = a + penXUnits * w_.sx + offset;
        const double dy = dyUnits * w_.sy + offset;
        const double c = std::cos(w_.angle), sn = std::sin(w_.angle);
        return KitString_DrawRotated(static_cast<int>(e_.originX + dx * c - dy * sn),
                                     static_cast<int>(e_.originY + dx * sn + dy * c), w_.sx, w_.sy, 0.0, 0.0, w_.angle,
                                     colour, handle, edge, 0, s.c_str());
    }
    if (w_.sx == 1.0 && w_.sy == 1.0) {
        const int x = static_cast<int>(e_.originX) + a + static_cast<int>(penXUnits * w_.sx);
        const int y = static_cast<int>(e_.originY) + dyUnits;
        return KitString_Draw(x + offset, y + offset, s.c_str(), colour, handle, edge);
    }
    const int x = static_cast<int>(static_cast<float>(a + penXUnits * w_.sx + e_.originX));
    const int y = static_cast<int>(dyUnits * w_.sy + e_.originY);
    return KitString_DrawScaled(x + offset, y + offset, w_.sx, w_.sy, s.c_str(), colour, handle, edge);
}

void Walker::DrawStyled(int a, double penXUnits, int dyUnits, const std::string& s, int colourIndex, int handle) {
    if (w_.shadow != 0) {
        const uint32_t shade = e_.GetPaletteColor(e_.shadowColour);
        DrawGlyphs(a, penXUnits, dyUnits, s, shade, shade, handle, w_.shadow);
    }
    const int result = DrawGlyphs(a, penXUnits, dyUnits, s, e_.GetPaletteColor(colourIndex),
                                  e_.GetPaletteColor(e_.edgeColour), handle, 0);
    if (result == -1 && !e_.reportedDrawFailure_) {
        e_.reportedDrawFailure_ = true;
        Text_Report("Can't Draw Message.", e_.taken_ ? e_.text : e_.sourceText, s);
    }
}

// Returns false when the character was skipped for a failing font.
// choiceLine: a character of the walk's own loop in choice mode, after which
// the line heights are cut back to the choices; on a line past the choices
// its height would be cut away at once, so it is not stored (storing it would
// first fill every line between with zeros: a cost that grows with the line).
bool Walker::DrawCharacter(const std::string& s, int n, bool choiceLine) {
    w_.lineMax = std::max(w_.lineMax, e_.fontSize);
    const int handle = FontHandle(e_.fontSize);
    ++w_.drawn;
    if (w_.draw) {
        const int dy = e_.penY + ((w_.lineMax - e_.fontSize) * w_.baseline) / 2;
        // A glyph stays within a few times its size of where it is drawn
        // (wide glyphs, edges and the shadow's offset included).
        const double reach = 4.0 * e_.fontSize * w_.scale2 / 2 + 2.0 * e_.edgeSize + std::abs(w_.shadow) + 4.0;
        if (w_.record != nullptr) {
            Note(e_.penX + AlignUnits(), dy, reach);
            Note(e_.penX + AlignUnits(), e_.penY + w_.lineMax - e_.fontSize, reach);
        }
        bool culled = false;
        int a = 0;
        if (w_.paint) {
            a = AlignOffset();
            const int x = static_cast<int>(e_.originX) + a + static_cast<int>(e_.penX * w_.sx);
            const int yCull =
                static_cast<int>(e_.originY) + static_cast<int>((e_.penY + w_.lineMax - e_.fontSize) * w_.sy);
            culled = w_.angle == 0.0 ? Culled(w_, x, yCull, static_cast<int>(e_.fontSize * w_.sx),
                                              static_cast<int>(e_.fontSize * w_.sy))
                                     : TurnedOffScreen(a + e_.penX * w_.sx, dy * w_.sy,
                                                       reach * std::max({std::abs(w_.sx), std::abs(w_.sy), 1.0}));
        }
        if (!SoftMode() && !Usable(handle)) {
            // Reported by the walk that draws it, not the one laying it out.
            if (w_.paint && e_.reportedFonts_.insert({e_.fontSlot * 1000 + e_.edgeSize, e_.fontSize}).second) {
                Text_Report(Fmt_Format(Msg_Translate("次の文字がキャッシュできませんでした。サイズを小さくしてください =>　文字「%s」 フォントサイズ %d"),
                                       s.c_str(), e_.fontSize),
                            "", "");
            }
            return false;
        }
        if (w_.paint && !culled) DrawStyled(a, e_.penX, dy, s, e_.colour, handle);
    }
    const int width = Advance(s, handle);
    const int edgeSpace = e_.edgeSize != 0 && s == " " ? 2 : 0;
    e_.penX += width + edgeSpace - (w_.scale2 * w_.letterSpacing) / 2 - (w_.scale2 * std::min(n, 2) * w_.textSpacing) / 4;
    if (!w_.draw) LineMetrics(!(choiceLine && e_.lineIndex >= w_.choiceCount));
    return true;
}

void Walker::MeasureBytes() {
    const std::string& t = e_.text;
    const int size = std::min(static_cast<int>(t.size()), w_.stopAt);
    const int start = e_.position;
    w_.lineMax = std::max(w_.lineMax, e_.fontSize);
    const int handle = FontHandle(e_.fontSize);
    const int adjust = -(w_.scale2 * w_.letterSpacing) / 2 - (w_.scale2 * w_.textSpacing) / 4;
    const int edgeSpace = e_.edgeSize != 0 ? 2 : 0;
    const int s2 = std::max(1, e_.scale2);
    // Where the line was widest in the run (the first pen reaching that).
    int widest = INT_MIN, widestPen = 0;
    int p = start, penX = e_.penX;
    while (p < size) {
        const unsigned char b = static_cast<unsigned char>(t[p]);
        if (!PlainByte(t[p])) break;
        int& known = asciiWidths_[b];
        if (known < 0) {
            const char one[2] = {static_cast<char>(b), '\0'};  // as a string of it hands the font
            known = std::max(0, KitString_GetWidth(one, 1, handle));
        }
        penX += known + (b == ' ' ? edgeSpace : 0) + adjust;
        const int w = s2 == 2 ? penX : penX * 2 / s2;  // the usual scale, without a division
        if (w > widest) {
            widest = w;
            widestPen = penX;
        }
        ++p;
    }
    // The line's metrics as storing them after each character leaves them:
    // its top and height are the same at every one, and the widest point,
    // with the pen there, is the one kept (the line's widths only grow).
    e_.penX = widestPen;
    NewLineMetrics(!(e_.choiceMode != 0 && e_.lineIndex >= w_.choiceCount));
    e_.penX = penX;
    e_.position = p;
    w_.items += p - start;
    w_.drawn += p - start;
}

void Walker::MeasureLines() {
    const std::string& t = e_.text;
    // The last position whose line end may be taken here: the character
    // after it must lie inside the walk too.
    const int last = std::min(static_cast<int>(t.size()), w_.stopAt) - 1;
    const bool choice = e_.choiceMode != 0;
    // Nothing taken here starts a wait or a layout's chunk: the checks the
    // walk makes of each item hold for all of them.
    const bool lines = w_.record == nullptr && e_.waitFrames <= 0 && e_.waitingForKey == 0;
    // The line before, when it started right after a line end taken here:
    // where it started and the pen's top there.
    int lineStart = -1, lineTop = 0;
    for (;;) {
        MeasureBytes();
        if (choice) AfterChoiceCharacter();
        const int p = e_.position;
        if (!lines || p >= last || t[p] != '\n' || !PlainByte(t[p + 1])) return;
        ++w_.items;
        e_.position = p + 1;
        LineEnd();
        if (lineStart >= 0) RepeatLine(lineStart, lineTop, last);
        lineStart = e_.position;
        lineTop = e_.penY;
    }
}

// The walk stands right after a line end taken by MeasureLines, at the
// start of a line that followed one too (at start, its pen's top then at
// top): that line's steps, from the same state but for its place, are
// what each copy of its bytes that follows at once takes. Its lists' last
// values and its pen's step are those of each copy, so the copies are
// taken at once; the line's own run of one-byte characters and line end
// are the ones MeasureBytes and LineEnd take, with the same font, so the
// widths and units charged are theirs.
void Walker::RepeatLine(int start, int top, int last) {
    const std::string& t = e_.text;
    const int at = e_.position;
    const int length = at - start;
    const int line = e_.lineIndex;
    const size_t rows = static_cast<size_t>(line);
    // Each copy ends in a line end the walk takes here: one with a plain
    // byte after it, inside the walk.
    // Copies are compared many at once: the bytes from the line's end on
    // repeat it as far as each equals the byte a line's length before it.
    const char* s = t.data();
    // Most lines are no copy of the one before: told by their first bytes.
    if (at + length > last || s[at] != s[start] || s[at + length - 1] != '\n') return;
    const int many = std::max(1, 4096 / length) * length;
    int end = at;
    while (end + many <= last && std::memcmp(s + end, s + end - length, static_cast<size_t>(many)) == 0) end += many;
    while (end + length <= last && std::memcmp(s + end, s + start, static_cast<size_t>(length)) == 0) end += length;
    if (end > at && !PlainByte(t[end])) end -= length;
    const int copies = (end - at) / length;
    if (copies == 0) return;
    // The state the line's steps read stands for the copies: its lists
    // ended at it (the line's metrics were added, not set), its height and
    // the rows after it as the steps leave them, nothing past the choices
    // to cut back.
    if (e_.lineWidths.size() != rows || e_.lineTops.size() != rows || e_.linePixelWidths.size() != rows ||
        e_.scale2 != 2 || w_.lineStartX != e_.penX)
        return;
    if (e_.choiceMode != 0) {
        if (line - 1 < w_.choiceCount || !lazyHeights_ || !dirtyRows_.empty() ||
            e_.lineHeights.size() < static_cast<size_t>(w_.choiceCount) || e_.lineHeights.size() + 1 > rows)
            return;
    } else if (e_.lineHeights.size() != rows + 1) {
        return;
    }
    const int64_t pitch = int64_t{e_.penY} - top;
    const size_t n = static_cast<size_t>(copies);
    e_.lineWidths.Mut().AppendRun(e_.lineWidths.back(), 0, n);
    e_.linePixelWidths.Mut().AppendRun(e_.linePixelWidths.back(), 0, n);
    e_.lineTops.Mut().AppendRun(e_.penY, pitch, n);
    e_.measuredRows_ = std::max(e_.measuredRows_, line + copies);
    if (e_.choiceMode != 0) {
        w_.pendingHeights = line + copies;
        w_.lineHeightsSize = line + copies;
    } else {
        // Each copy's height, then the row of the line after it as its
        // line end makes it.
        Text_LineList& h = e_.lineHeights.Mut();
        const int next = h[rows];
        const int height = h[rows - 1];
        h.set(rows, height);
        h.resize(rows + n, height);
        h.push_back(next);
        g_HeightRowsFilled += copies;
        w_.lineHeightsSize = std::max(w_.lineHeightsSize, line + copies + 1);
    }
    e_.penY = static_cast<int>(e_.penY + pitch * copies);
    e_.lineIndex += copies;
    e_.position = end;
    w_.items += int64_t{length} * copies;
    w_.drawn += (length - 1) * copies;
}

void Walker::LineEnd() {
    e_.penX = w_.lineStartX;
    if (w_.version > 202 || w_.drawn != 0) {
        if (e_.choiceMode == 0 && w_.lineMax == 0 && w_.version > 202) w_.lineMax = e_.fontSize;
        e_.penY += w_.scale2 * w_.lineMax / 2;
    }
    const int t = std::min(w_.tileSize, 32);
    int gap;
    if (w_.hasGapOverride) {
        gap = ((w_.scale2 * w_.gapOverride / 2) * t) / 32;
    } else {
        const int spacing = Spacing(e_.choiceMode != 0);
        gap = ((spacing * t) / 32) * w_.scale2 / 2;
    }
    const size_t line = static_cast<size_t>(e_.lineIndex);
    if (e_.choiceMode != 0) {
        // The row is made (of no height) when the walk ends before a
        // character cuts the list back to the choices: made at once, every
        // line past the choices would fill the rows between anew.
        w_.pendingHeights = std::max(w_.pendingHeights, static_cast<int>(line) + 1);
        w_.lineHeightsSize = std::max(w_.lineHeightsSize, static_cast<int>(line) + 1);
    }
    if (line < e_.lineHeights.size() && e_.lineHeights[line] != 0) e_.penY += gap;
    ++e_.lineIndex;
    w_.lineMax = 0;
    if (e_.choiceMode == 0) {
        w_.lineMax = e_.fontSize;
        const size_t next = static_cast<size_t>(e_.lineIndex);
        GrowLineHeights(next + 1);
        if (!w_.draw) e_.lineHeights.Mut().set(next, e_.fontSize * w_.scale2 / 2);
    }
}

void Walker::InlineImage(int graph, int width, int height, bool sharp) {
    if (sharp && w_.paint) KitDraw_SetSampleMode(0);
    w_.lineMax = std::max(w_.lineMax, height);
    // An image reaches its size from its corner, whichever way it is turned.
    const double reach = (std::max(std::abs(width), std::abs(height)) + 2.0) * std::max(w_.scale2, 2) * 2.0 + 8.0;
    if (w_.record != nullptr) {
        Note(e_.penX + AlignUnits(), e_.penY - height + e_.imageOffsetY + w_.lineMax, reach);
        Note(e_.penX + AlignUnits(), e_.penY + w_.lineMax, reach);
    }
    if (w_.paint) {
        const int a = AlignOffset();
        const double ox = e_.originX, oy = e_.originY;
        const int top = static_cast<int>(oy) + static_cast<int>((e_.penY - height + w_.lineMax) * w_.sy);
        const int left = static_cast<int>(ox) + static_cast<int>(e_.penX * w_.sx);
        const bool culled = w_.angle == 0.0 && Culled(w_, left, top, static_cast<int>(width * w_.sx),
                                                      static_cast<int>(height * w_.sy));
        const double c = std::cos(w_.angle), sn = std::sin(w_.angle);
        const double scaleX = w_.pixelScale * w_.sx * w_.imagePercent / 100.0;
        const double scaleY = w_.pixelScale * w_.sy * w_.imagePercent / 100.0;
        if (w_.renderPercent != 200) {
            if (w_.angle == 0.0) {
                if (!culled) {
                    const int x1 = static_cast<int>(ox + a + static_cast<int>(e_.penX * w_.sx));
                    const int y1 = static_cast<int>(
                        oy + static_cast<int>((e_.penY - height + e_.imageOffsetY + w_.lineMax) * w_.sy));
                    const int x2 = static_cast<int>(ox + a + static_cast<int>((width * w_.scale2 / 2 + e_.penX) * w_.sx));
                    const int y2 = static_cast<int>(
                        oy + ((w_.scale2 - 2) * height / 2 + e_.penY + e_.imageOffsetY + w_.lineMax) * w_.sy);
                    KitDraw_GraphStretched(x1, y1, x2, y2, graph, 1);
                }
            } else {
                const double dx = a + e_.penX * w_.sx;
                const double dy = (e_.penY - height + e_.imageOffsetY + w_.lineMax) * w_.sy;
                if (!TurnedOffScreen(dx, dy, reach * std::max({std::abs(w_.sx), std::abs(w_.sy), 1.0})))
                    KitDraw_GraphRotatedAt(static_cast<int>(ox + dx * c - dy * sn), static_cast<int>(oy + dx * sn + dy * c), 0,
                                       0, scaleX, scaleY, w_.angle, graph, 1);
            }
        } else {
            const int b = std::max(1, w_.baseline);
            const double dy = (e_.penY + ((w_.lineMax - (2 * height) / b) * b) / 2) * w_.sy;
            if (w_.angle == 0.0) {
                if (!culled) {
                    KitDraw_GraphStretched(
                        static_cast<int>(ox + a + e_.penX * w_.sx), static_cast<int>(oy + dy),
                        static_cast<int>(ox + a + (width * b / w_.pixelScale + e_.penX) * w_.sx),
                        static_cast<int>(oy + (e_.penY + (b * w_.lineMax) / 2) * w_.sy), graph, 1);
                }
            } else {
                const double dx = a + e_.penX * w_.sx;
                if (!TurnedOffScreen(dx, dy, reach * std::max({std::abs(w_.sx), std::abs(w_.sy), 1.0})))
                    KitDraw_GraphRotatedAt(static_cast<int>(ox + dx * c - dy * sn), static_cast<int>(oy + dx * sn + dy * c), 0,
                                       0, scaleX, scaleY, w_.angle, graph, 1);
            }
        }
    }
    if (sharp && w_.paint) KitDraw_SetSampleMode(e_.pointSampling == 1 ? 0 : Text_SampleMode());
    if (w_.renderPercent == 200) width *= 2 / w_.pixelScale;
    e_.penX += (w_.scale2 * width) / 2 - (w_.scale2 * w_.letterSpacing) / 2;
    ++w_.drawn;
    if (!w_.draw) LineMetrics(true);
}

void Walker::Icon(bool sharp) {
    EnsurePixelWidthEntry();
    if (!Have(3)) {
        e_.position = static_cast<int>(e_.text.size());
        return;
    }
    const int n = Text_ReadDigits3(U(e_.text, e_.position));
    e_.position += 3;  // the digits count as reveal units
    if (n < 0 || n >= TEXT_ICON_COUNT || n >= static_cast<int>(g_TextIcons.handles.size()) ||
        g_TextIcons.handles[n] <= 0)
        return;
    InlineImage(g_TextIcons.handles[n], g_TextIcons.widths[n] * w_.imagePercent / 100,
                g_TextIcons.heights[n] * w_.imagePercent / 100, sharp);
}

namespace {

// The numbers of a cell selector, read as the codes read them.
int SelectorNumber(const std::string& s, size_t from) {
    size_t p = from;
    while (p < s.size() && (s[p] == ' ' || (s[p] >= '\t' && s[p] <= '\r'))) ++p;
    long long v = 0;
    bool neg = false;
    if (p < s.size() && (s[p] == '-' || s[p] == '+')) neg = s[p++] == '-';
    for (; p < s.size() && s[p] >= '0' && s[p] <= '9'; ++p) v = std::min(v * 10 + (s[p] - '0'), 1'000'000'000LL);
    return static_cast<int>(neg ? -v : v);
}

}  // namespace

void Walker::Image(bool sharp) {
    EnsurePixelWidthEntry();
    const size_t close = e_.text.find(']', static_cast<size_t>(e_.position));
    const size_t end = close == std::string::npos ? e_.text.size() : close;
    std::string name = e_.text.substr(e_.position, end - e_.position);
    e_.position = static_cast<int>(close == std::string::npos ? end : end + 1);
    name = Text_RestoreCodes(name);

    bool cut = false, anime = false;
    int cx = 0, cy = 0, cw = 0, ch = 0, cols = 1, rows = 1, frames = 1;
    if (name.size() >= 14 && name.compare(0, 6, "<CUT/X") == 0) {
        const size_t dash1 = name.find('-', 6);
        const size_t slashY = dash1 == std::string::npos ? dash1 : name.find("/Y", dash1);
        const size_t dash2 = slashY == std::string::npos ? slashY : name.find('-', slashY + 2);
        const size_t gt = dash2 == std::string::npos ? dash2 : name.find('>', dash2);
        if (gt != std::string::npos) {
            const int a = SelectorNumber(name, 6), b = SelectorNumber(name, dash1 + 1);
            const int c = SelectorNumber(name, slashY + 2), d = SelectorNumber(name, dash2 + 1);
            cut = true;
            cx = a;
            cy = c;
            cw = b - a;
            ch = d - c;
            name = name.substr(gt + 1);
        }
    } else if (name.size() >= 14 && name.compare(0, 8, "<ANIME/X") == 0) {
        const size_t slashY = name.find("/Y", 8);
        const size_t slashF = slashY == std::string::npos ? slashY : name.find('/', slashY + 2);
        const size_t gt = slashF == std::string::npos ? slashF : name.find('>', slashF);
        if (gt != std::string::npos) {
            anime = true;
            cols = std::max(1, SelectorNumber(name.substr(8, std::min<size_t>(4, slashY - 8)), 0));
            rows = std::max(1, SelectorNumber(name.substr(slashY + 2, std::min<size_t>(4, slashF - slashY - 2)), 0));
            frames = std::max(1, SelectorNumber(name.substr(slashF + 1, std::min<size_t>(4, gt - slashF - 1)), 0));
            name = name.substr(gt + 1);
        }
    }
    const int whole = Text_LoadCachedGraphic(name);
    if (whole == -1 || whole == 0) return;
    int iw = 0, ih = 0;
    KitGraph_GetSize(whole, &iw, &ih);
    int graph = whole, derived = -1;
    if (cut) {
        // Kept inside the image with at least one pixel, so the kit never gets
        // an empty or negative rectangle.
        cx = std::clamp(cx, 0, std::max(0, iw - 1));
        cy = std::clamp(cy, 0, std::max(0, ih - 1));
        cw = std::clamp(cw, 1, std::max(1, iw - cx));
        ch = std::clamp(ch, 1, std::max(1, ih - cy));
        derived = KitGraph_Derive(cx, cy, cw, ch, whole);
        iw = cw;
        ih = ch;
    } else if (anime) {
        const int cellW = std::max(1, iw / cols), cellH = std::max(1, ih / rows);
        const int across = std::max(1, iw / cellW);
        const int cells = std::max(1, across * std::max(1, ih / cellH));
        const int cell = (std::max(0, g_Screen.frameCount) / frames) % cells;
        derived = KitGraph_Derive((cell % across) * cellW, (cell / across) * cellH, cellW, cellH, whole);
        iw = cellW;
        ih = cellH;
    }
    if (derived > 0) graph = derived;
    InlineImage(graph, iw * w_.imagePercent / 100, ih * w_.imagePercent / 100, sharp);
    if (derived > 0) KitHandle_Delete(derived);
}

// Returns false when the walk must stop (the reveal ended inside the base).
bool Walker::Ruby() {
    const int keptColour = e_.colour, keptSize = e_.fontSize;
    if (!w_.draw) LineMetrics(true);
    w_.lineMax = std::max(w_.lineMax, e_.fontSize);
    const int baseHandle = FontHandle(e_.fontSize);
    if (w_.version >= 230) e_.codeBytes += 3;

    const int baseStart = e_.penX;
    const int textSize = static_cast<int>(e_.text.size());
    int baseBytes = 0;
    bool reachedComma = false, stopped = false;
    while (e_.position < textSize) {
        ++w_.items;
        const int n = CharBytes(e_.text, e_.position);
        const bool comma = e_.text[e_.position] == ',';
        if (w_.draw && w_.version >= 230) Need(int64_t{e_.position} + n - e_.codeBytes + 1);
        if (w_.draw && w_.version >= 230 &&
            e_.position + n >= RevealUnits(e_.revealProgress) + e_.codeBytes) {
            stopped = true;
            break;
        }
        if (comma) {
            e_.position += 1;
            reachedComma = true;
            break;
        }
        std::string s = e_.text.substr(e_.position, n);
        if (s[0] == '\0') s.assign(1, '\\');
        e_.position += n;
        baseBytes += n;
        DrawCharacter(s, n);
    }
    const int baseEnd = e_.penX;
    if (!stopped && reachedComma) {
        // The ruby size is taken as set, without the size mapping of the
        // base text. Larger sizes would draw the same capped font; the bound
        // keeps the pixel arithmetic inside int.
        e_.fontSize = std::clamp(g_Screen.rubySize, 0, FONT_MAX_PIXEL_SIZE);
        const int rubyHandle = FontHandle(e_.fontSize);
        const size_t close = e_.text.find(']', static_cast<size_t>(e_.position));
        const size_t end = close == std::string::npos ? e_.text.size() : close;
        // Its characters count as laid out items.
        for (size_t cut = static_cast<size_t>(e_.position); cut < end;) {
            const size_t left = end - cut;
            cut += std::min(static_cast<size_t>(CharBytes(e_.text, static_cast<int>(cut))), left);
            ++w_.items;
        }
        std::string ruby = e_.text.substr(e_.position, end - e_.position);
        const int rubyBytes = static_cast<int>(end - e_.position);
        std::replace(ruby.begin(), ruby.end(), '\0', '\\');
        e_.position = static_cast<int>(close == std::string::npos ? end : end + 1);
        if (w_.draw) {
            const int width = std::max(0, KitString_GetWidth(ruby.c_str(), -1, rubyHandle));
            const int dy = e_.penY + w_.lineMax - keptSize - (e_.fontSize * w_.scale2) / 2;
            if (w_.record != nullptr) {
                const double reach = 4.0 * e_.fontSize * w_.scale2 / 2 + 2.0 * e_.edgeSize + std::abs(w_.shadow) + 4.0;
                const double mid = (baseStart + baseEnd) / 2.0;
                Note(std::min<double>(baseStart, mid - width / 2.0) + AlignUnits(), dy, reach);
                Note(std::max<double>(baseEnd, mid + width / 2.0) + AlignUnits(), dy, reach);
            }
        }
        if (w_.paint) {
            const int width = std::max(0, KitString_GetWidth(ruby.c_str(), -1, rubyHandle));
            const int dy = e_.penY + w_.lineMax - keptSize - (e_.fontSize * w_.scale2) / 2;
            const int a = AlignOffset();
            if (width > baseEnd - baseStart) {
                DrawStyled(a, (baseStart + baseEnd) / 2 - width / 2, dy, ruby, 13, rubyHandle);
            } else {
                std::vector<std::string> chars;
                for (size_t p = 0; p < ruby.size();) {
                    const int n = CharBytes(ruby, static_cast<int>(p));
                    chars.push_back(ruby.substr(p, n));
                    p += n;
                }
                const double slot = chars.empty() ? 0.0 : static_cast<double>(baseEnd - baseStart) / chars.size();
                for (size_t i = 0; i < chars.size(); ++i) {
                    const int cw = std::max(0, KitString_GetWidth(chars[i].c_str(), -1, rubyHandle));
                    DrawStyled(a, baseStart + slot * i + slot / 2 - cw / 2.0, dy, chars[i], 13, rubyHandle);
                }
            }
        }
        if (w_.version >= 230) {
            e_.codeBytes += rubyBytes + 1;
        } else {
            if (w_.draw) {
                e_.revealProgress = std::max(e_.revealProgress, static_cast<double>(e_.position - baseBytes));
                w_.followMax = std::max(w_.followMax, static_cast<double>(e_.position - baseBytes));
            }
            e_.codeBytes -= baseBytes;
        }
    }
    (void)baseHandle;
    e_.colour = keptColour;
    e_.fontSize = keptSize;
    ++w_.drawn;
    if (!w_.draw) LineMetrics(true);
    return !stopped;
}

bool Walker::Command(int start, int length, int command) {
    // Parameter bytes each command steps over (after the three-byte head).
    const auto need = [&](int bytes) {
        if (Have(bytes)) return true;
        e_.position = static_cast<int>(e_.text.size());
        return false;
    };
    const unsigned char* p = U(e_.text, e_.position);
    const auto moveValue = [&] { return (Text_ReadDigits2(p) - 5000) * 100 / std::max(1, w_.renderPercent); };
    switch (command) {
        case RUN_BACKSLASH: return DrawCharacter("\\", 1), true;
        case RUN_COLOUR:
            if (!need(4)) return false;
            e_.colour = std::min(Text_ReadDigits3(p), static_cast<int>(e_.palette.size()) - 1);
            Step(4);
            return true;
        case RUN_FONT_SIZE:
            if (!need(3)) return false;
            if (length == 5) e_.fontSize = Game_TextEngine::AdjustFontSize(Text_ReadDigits2(p));
            else if (length == 4) e_.fontSize = Game_TextEngine::AdjustFontSize(p[0] - TEXT_DIGIT_BIAS);
            w_.lineMax = std::max(w_.lineMax, e_.fontSize);
            Step(3);
            return true;
        case RUN_LINE_HEIGHT:
            if (!need(3)) return false;
            w_.lineMax = Text_ReadDigits2(p);
            Step(3);
            return true;
        case RUN_EDGE_ON: e_.edgeSize = 1; return true;
        case RUN_EDGE_OFF: e_.edgeSize = 0; return true;
        case RUN_LETTER_SPACING:
            if (!need(1)) return false;
            w_.letterSpacing = p[0] - 120;
            Step(1);
            return true;
        case RUN_RUBY: return Ruby();
        case RUN_REVEAL_FOLLOW_OFF: w_.follow = false; return true;
        case RUN_REVEAL_FOLLOW_ON: w_.follow = true; return true;
        case RUN_SPEED: {
            if (!need(4)) return false;
            int v = Text_ReadDigits3(p);
            if (v == 65535 || v == 0) v = g_Screen.textSpeed;
            if (w_.draw) {
                e_.revealSpeed = std::max(1, v);
                w_.speedSet = true;
            }
            ++w_.drawn;
            Step(4);
            return true;
        }
        case RUN_WAIT:
            // A layout being made passes the wait and notes where it is.
            if (w_.record != nullptr) w_.record->timedWaits.push_back(e_.position);
            else if (w_.draw && e_.position > e_.waitPosition) {
                e_.waitFrames = 16;
                e_.waitPosition = e_.position + 1;
            }
            return true;
        case RUN_KEY_WAIT:
            if (e_.choiceMode != 0) return true;
            if (w_.record != nullptr) w_.record->keyWaits.push_back(e_.position);
            else if (w_.draw && e_.position > e_.keyWaitPosition) {
                e_.keyWaitPosition = e_.position;
                e_.waitingForKey = 1;
            }
            return true;
        case RUN_AUTO_CLOSE:
            if (w_.draw) {
                e_.autoClose = 1;
                w_.autoCloseSet = true;
            }
            return true;
        case RUN_FONT_SLOT:
            if (!need(2)) return false;
            e_.fontSlot = std::clamp(p[0] - TEXT_DIGIT_BIAS, 0, 3);
            Step(2);
            return true;
        case RUN_LINE_GAP:
            if (!need(2)) return false;
            w_.hasGapOverride = true;
            w_.gapOverride = Text_ReadDigits2(p) - 1000;
            Step(2);
            return true;
        case RUN_ALIGN_LEFT: w_.align = 0; return true;
        case RUN_ALIGN_CENTRE: w_.align = 1; return true;
        case RUN_ALIGN_RIGHT: w_.align = 2; return true;
        case RUN_ICON:
        case RUN_ICON_SHARP: Icon(command == RUN_ICON_SHARP); return true;
        case RUN_IMAGE:
        case RUN_IMAGE_SHARP: Image(command == RUN_IMAGE_SHARP); return true;
        case RUN_MOVE_X: case RUN_MOVE_Y: case RUN_SET_X: case RUN_SET_Y: {
            if (!need(3)) return false;
            const int v = moveValue();
            if (command == RUN_MOVE_X) e_.penX = PenSum(e_.penX, v);
            else if (command == RUN_MOVE_Y) e_.penY = PenSum(e_.penY, v);
            else if (command == RUN_SET_X) e_.penX = v;
            else {
                e_.penY = v;
                if (w_.version >= 220) w_.lineMax = 0;
            }
            Step(3);
            if (w_.version <= 202) ++w_.drawn;
            if (!w_.draw) LineMetrics(true);
            return true;
        }
        case RUN_ANTIALIAS_ON: w_.aaMode = 1; return true;
        case RUN_ANTIALIAS_OFF: w_.aaMode = 0; return true;
        case RUN_EDGE_COLOUR:
        case RUN_SHADOW_COLOUR:
            if (!need(3)) return false;
            (command == RUN_EDGE_COLOUR ? e_.edgeColour : e_.shadowColour) = Text_ReadDigits3(p) - 1;
            Step(3);
            return true;
        case RUN_EDGE_WIDTH:
            if (!need(3)) return false;
            e_.edgeSize = std::min(Text_ReadDigits2(p), 9);
            Step(3);
            return true;
        case RUN_ICON_SIZE:
            if (!need(3)) return false;
            w_.imagePercent = Text_ReadDigits3(p);
            Step(3);
            return true;
        case RUN_LINE_START_X:
            if (!need(3)) return false;
            w_.lineStartX = moveValue();
            Step(3);
            return true;
        case RUN_FONT_GROW:
            if (!need(3)) return false;
            e_.fontSize = Game_TextEngine::AdjustFontSize(e_.fontSize + Text_ReadDigits2(p) - 5000);
            w_.lineMax = std::max(w_.lineMax, e_.fontSize);
            Step(3);
            return true;
        case RUN_SHADOW_ON: w_.shadow = std::max(1, g_Screen.textShadow); return true;
        case RUN_SHADOW_OFF: w_.shadow = 0; return true;
        default:
            // A command this walk does not know: stepped over whole.
            if (!need(std::max(0, length - 2))) return false;
            Step(std::max(0, length - 2));
            (void)start;
            return true;
    }
}

void Walker::Mark() {
    Checkpoint k;
    k.e = SaveEngine(e_);
    w_.chunkItems = w_.items;
    k.w = w_;
    k.w.record = nullptr;
    w_.record->chunks.push_back(std::move(k));
}

void Walker::Note(double x, double y, double reach) {
    Checkpoint& k = w_.record->chunks.back();
    if (!k.drawsAny) {
        k.minX = k.maxX = x;
        k.minY = k.maxY = y;
        k.reach = reach;
        k.drawsAny = true;
        return;
    }
    k.minX = std::min(k.minX, x);
    k.maxX = std::max(k.maxX, x);
    k.minY = std::min(k.minY, y);
    k.maxY = std::max(k.maxY, y);
    k.reach = std::max(k.reach, reach);
}

bool Walker::TurnedOffScreen(double dx, double dy, double reach) const {
    const double c = std::cos(w_.angle), sn = std::sin(w_.angle);
    const double x = e_.originX + dx * c - dy * sn, y = e_.originY + dx * sn + dy * c;
    return x < -reach || x > w_.screenW + reach || y < -reach || y > w_.screenH + reach;
}

void Walker::Run() {
    const int size = static_cast<int>(e_.text.size());
    while (e_.position < size) {
        if (e_.position >= w_.stopAt) break;
        if (w_.record != nullptr && w_.items - w_.chunkItems >= kChunkItems) {
            Mark();
            if (w_.need > w_.recordUntil) {
                w_.paused = true;
                break;
            }
        }
        ++w_.items;
        if (e_.waitFrames > 0 && e_.position >= e_.waitPosition - 1) break;
        const int start = e_.position;
        const int n = static_cast<unsigned char>(e_.text[start]) < 0x80 ? 1 : CharBytes(e_.text, start);
        e_.position += n;
        e_.codeBytes += std::max(0, n - 2);
        if (w_.draw) {
            if (w_.follow) {
                const double reached = static_cast<double>(e_.position - e_.codeBytes);
                e_.revealProgress = std::max(e_.revealProgress, reached);
                w_.followMax = std::max(w_.followMax, reached);
            } else {
                Need(int64_t{e_.position} - e_.codeBytes);
                if (e_.position > RevealUnits(e_.revealProgress) + e_.codeBytes) break;
            }
        }
        if (e_.waitingForKey != 0 && e_.keyWaitPosition < e_.position) break;
        const char c = e_.text[start];
        if (c == TEXT_RUN_START) {
            // A text ending inside a run ends the walk there.
            if (start + 2 >= size) break;
            const int length = static_cast<unsigned char>(e_.text[start + 1]);
            const int command = static_cast<unsigned char>(e_.text[start + 2]);
            e_.position += 2;
            e_.codeBytes += 3;
            if (!Command(start, length, command)) break;
        } else if (c == '\n') {
            LineEnd();
        } else if (c != '\r') {
            if (!w_.draw && static_cast<unsigned char>(c) < 0x80 && e_.waitFrames <= 0 && e_.waitingForKey == 0) {
                // The walk's own count and step of this one: the run is counted and stepped whole.
                --w_.items;
                e_.position = start;
                MeasureLines();
                continue;
            } else {
                DrawCharacter(e_.text.substr(start, n), n, e_.choiceMode != 0);
            }
        }
        if (e_.choiceMode != 0 && c != TEXT_RUN_START && c != '\n' && c != '\r') AfterChoiceCharacter();
    }
    const size_t rows = e_.lineHeights.size();
    if (lazyHeights_) e_.lineHeights.resize(static_cast<size_t>(std::max(heightRows_, w_.pendingHeights)));
    else if (static_cast<int>(e_.lineHeights.size()) < w_.pendingHeights)
        e_.lineHeights.resize(static_cast<size_t>(w_.pendingHeights), 0);
    if (e_.lineHeights.size() > rows) g_HeightRowsFilled += static_cast<int64_t>(e_.lineHeights.size() - rows);
}

void Walker::LineMetrics(bool heights) {
    const size_t rows = e_.lineHeights.size();
    e_.StoreLineMetrics(w_.lineMax, heights);
    g_HeightRowsFilled += static_cast<int64_t>(e_.lineHeights.size() - rows);
    if (!heights || !lazyHeights_) return;
    const int row = e_.lineIndex;
    heightRows_ = std::max(heightRows_, row + 1);
    if (row >= w_.choiceCount && (dirtyRows_.empty() || dirtyRows_.back() != row)) dirtyRows_.push_back(row);
}

void Walker::CutHeights() {
    const size_t count = static_cast<size_t>(w_.choiceCount);
    if (w_.draw) {
        // A drawing walk leaves a shared measure's rows shared when they agree.
        e_.lineHeights.resize(count, 0);
        return;
    }
    if (lazyHeights_ && dirtyRows_.empty() && e_.lineHeights.size() >= count) {
        // No row given a height since the last cut (a line past the
        // choices): nothing to zero.
        heightRows_ = w_.choiceCount;
        return;
    }
    Text_LineList& h = e_.lineHeights.Mut();
    if (!lazyHeights_) {
        if (h.size() > count) {
            const size_t rows = h.size();
            h.resize(count);
            h.resize(rows, 0);
            g_HeightRowsFilled += static_cast<int64_t>(rows - count);
        }
        lazyHeights_ = true;
    } else {
        for (const int row : dirtyRows_)
            if (static_cast<size_t>(row) < h.size()) h.set(static_cast<size_t>(row), 0);
        g_HeightRowsFilled += static_cast<int64_t>(dirtyRows_.size());
    }
    dirtyRows_.clear();
    if (h.size() < count) {
        g_HeightRowsFilled += static_cast<int64_t>(count - h.size());
        h.resize(count, 0);
    }
    heightRows_ = w_.choiceCount;
}

}  // namespace text_render

struct Game_TextEngine::MeasureState {
    text_render::WalkKey key;
    uint64_t textId = 0;
    // The engine as the measuring walk left it (its lists stay in place).
    text_render::EngineScalars end;
    int measuredRows = 0, scale2 = 1;
    int64_t items = 0;
    // The walk started from cleared metrics (as a reset leaves them), and
    // the rows of lineHeights it left (a drawing walk may add or cut rows of
    // no height, never change one).
    bool fromClear = false;
    size_t heightRows = 0;
};

namespace {

int64_t g_WalksRun = 0;

// The walk's start: what it derives from the screen, the settings and the
// picture's turn and scale.
Walk StartWalk(const Game_TextEngine& e, bool draw, double angle, double scaleX, double scaleY) {
    const ScreenGeometry geo = Text_Geometry();
    Walk w;
    w.draw = draw;
    w.paint = draw;
    w.version = geo.dataVersion;
    w.angle = w.version < 230 ? 0.0 : angle;
    w.renderPercent = g_FontCache.renderPercent == 200 ? 200 : 100;
    const int r = w.renderPercent / 100;
    w.sx = r * scaleX;
    w.sy = r * scaleY;
    w.pixelScale = geo.scale;
    w.scale2 = 2 * geo.scale;
    w.baseline = w.version <= 202 ? 2 : w.scale2;
    if (w.renderPercent == 200) {
        w.scale2 = std::max(1, w.scale2 / 2);
        w.baseline = std::max(1, w.baseline / 2);
    }
    w.tileSize = geo.tileSize;
    w.screenW = geo.width;
    w.screenH = geo.height;
    w.thickness = Font_GetTextThickness();
    w.aaMode = g_FontCache.antialiasIndex;
    w.textSpacing = Text_TextSpacing();
    w.shadow = g_Screen.textShadow;
    if (e.choiceMode != 0) w.choiceCount = std::max(0, Text_PendingChoiceCount());
    return w;
}

text_render::WalkKey KeyOf(const Game_TextEngine& e, const Walk& w) {
    text_render::WalkKey k;
    k.version = w.version;
    k.scale = w.pixelScale;
    k.tileSize = w.tileSize;
    k.renderPercent = w.renderPercent;
    k.thickness = w.thickness;
    k.aaMode = w.aaMode;
    k.textSpacing = w.textSpacing;
    k.shadow = w.shadow;
    k.choiceCount = w.choiceCount;
    k.choiceMode = e.choiceMode;
    k.defaultFontSize = g_Screen.defaultFontSize;
    k.rubySize = g_Screen.rubySize;
    k.textSpeed = g_Screen.textSpeed;
    k.lineSpacing = Text_LineSpacing();
    k.choiceSpacing = Text_ChoiceSpacing();
    k.softMode = Text_SoftMode() ? 1 : 0;
    k.paletteSize = static_cast<int>(e.palette.size());
    k.imageOffsetY = e.imageOffsetY;
    k.plainFontType = g_FontCache.plainFontType;
    k.edgeFontType = g_FontCache.edgeFontType;
    k.codePage = g_FontCache.codePage;
    k.icons = Text_IconsGeneration();
    // The slots a text can pick, as a handle asked for would find them: the
    // cache adds a fifth (the text entry's) at its first handle, which no
    // walk reads.
    const auto& sets = g_FontCache.slotCharSets;
    const auto& faces = g_FontCache.slotFaces;
    k.slotCharSets.assign(sets.begin(), sets.begin() + std::min<ptrdiff_t>(std::ssize(sets), FONT_SLOT_COUNT));
    k.slotCharSets.resize(FONT_SLOT_COUNT, KITCHARSET_UTF8);
    k.slotFaces.assign(faces.begin(), faces.begin() + std::min<ptrdiff_t>(std::ssize(faces), FONT_SLOT_COUNT));
    k.slotFaces.resize(FONT_SLOT_COUNT);
    k.defaultFace = g_FontCache.defaultFace;
    k.waitHeld = e.waitFrames > 0;
    k.waitPosition = e.waitPosition;
    k.keyWaitPosition = e.keyWaitPosition;
    k.waitingForKey = e.waitingForKey;
    return k;
}

// The walk's own start of the engine's fields.
void StartEngine(Game_TextEngine& e, const Walk& w) {
    e.position = e.penX = e.penY = e.lineIndex = e.codeBytes = 0;
    e.colour = e.fontSlot = e.edgeSize = 0;
    e.fontSize = Game_TextEngine::AdjustFontSize(g_Screen.defaultFontSize);
    e.edgeColour = e.shadowColour = -1;
    e.scale2 = w.scale2;
    g_FontCache.GetHandle(0, e.fontSize * w.scale2 / 2, w.thickness, 0, -1);
}

EngineScalars SaveEngine(const Game_TextEngine& e) {
    EngineScalars s;
    s.position = e.position;
    s.penX = e.penX;
    s.penY = e.penY;
    s.lineIndex = e.lineIndex;
    s.codeBytes = e.codeBytes;
    s.colour = e.colour;
    s.fontSize = e.fontSize;
    s.edgeSize = e.edgeSize;
    s.fontSlot = e.fontSlot;
    s.edgeColour = e.edgeColour;
    s.shadowColour = e.shadowColour;
    s.waitPosition = e.waitPosition;
    s.waitFrames = e.waitFrames;
    s.keyWaitPosition = e.keyWaitPosition;
    s.waitingForKey = e.waitingForKey;
    s.autoClose = e.autoClose;
    s.revealSpeed = e.revealSpeed;
    s.revealProgress = e.revealProgress;
    return s;
}

void LoadEngine(Game_TextEngine& e, const EngineScalars& s) {
    e.position = s.position;
    e.penX = s.penX;
    e.penY = s.penY;
    e.lineIndex = s.lineIndex;
    e.codeBytes = s.codeBytes;
    e.colour = s.colour;
    e.fontSize = s.fontSize;
    e.edgeSize = s.edgeSize;
    e.fontSlot = s.fontSlot;
    e.edgeColour = s.edgeColour;
    e.shadowColour = s.shadowColour;
    e.waitPosition = s.waitPosition;
    e.waitFrames = s.waitFrames;
    e.keyWaitPosition = s.keyWaitPosition;
    e.waitingForKey = s.waitingForKey;
    e.autoClose = s.autoClose;
    e.revealSpeed = s.revealSpeed;
    e.revealProgress = s.revealProgress;
}

// Whether what chunk k draws can reach the screen, the picture placed, turned
// and scaled as this frame's walk has it. Wide of the mark on purpose: a
// chunk let through is walked and its drawings culled one by one.
bool ChunkOnScreen(const Checkpoint& k, const Game_TextEngine& e, const Walk& w, double c, double sn) {
    if (!k.drawsAny) return false;
    const double grow = std::max({std::abs(w.sx), std::abs(w.sy), 1.0});
    const double margin = k.reach * grow + 2.0 * w.tileSize * w.pixelScale + 16.0;
    double left = 1e300, right = -1e300, top = 1e300, bottom = -1e300;
    for (const double px : {k.minX, k.maxX})
        for (const double py : {k.minY, k.maxY}) {
            const double dx = px * w.sx, dy = py * w.sy;
            const double x = e.originX + dx * c - dy * sn, y = e.originY + dx * sn + dy * c;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    return right >= -margin && left <= w.screenW + margin && bottom >= -margin && top <= w.screenH + margin;
}

// The last place a frame's walk may start from with the engine's waits as
// they stand: no item before it meets a wait that holds (a timed wait's
// frames, a key awaited) or one that fires (a run past where the last of its
// kind fired). The walk breaks at a held timed wait on reaching waitPosition
// - 1, at a held key wait on stepping past keyWaitPosition, and on the item
// after a wait that fires.
int64_t WaitLimit(const Text_DrawLayout& layout, const Game_TextEngine& e) {
    int64_t limit = INT64_MAX;
    if (e.waitFrames > 0) {
        limit = int64_t{e.waitPosition} - 1;
    } else {
        const auto q = std::upper_bound(layout.timedWaits.begin(), layout.timedWaits.end(), e.waitPosition);
        if (q != layout.timedWaits.end()) limit = int64_t{*q} - 1;
    }
    if (e.waitingForKey != 0) {
        limit = std::min<int64_t>(limit, e.keyWaitPosition);
    } else {
        const auto q = std::upper_bound(layout.keyWaits.begin(), layout.keyWaits.end(), e.keyWaitPosition);
        if (q != layout.keyWaits.end()) limit = std::min<int64_t>(limit, int64_t{*q} - 1);
    }
    return limit;
}

}  // namespace

int64_t Game_TextEngine::LayoutWalks() { return g_WalksRun; }

int64_t Game_TextEngine::HeightRowsFilled() { return g_HeightRowsFilled; }

void Game_TextEngine::ClearMetrics() {
    keptMetrics_ = false;
    metricsClear_ = true;
    lineWidths.clear();
    lineTops.clear();
    lineHeights.clear();
    maxLineWidth = 0;
    maxLinePixelWidth = 0;
    measured_.reset();
}

void Game_TextEngine::MeasureWalk() {
    measuredRows_ = 0;
    Walk w = StartWalk(*this, false, 0.0, 1.0, 1.0);
    const text_render::WalkKey key = KeyOf(*this, w);
    StartEngine(*this, w);
    text_render::Walker walker(*this, w);
    walker.Run();
    walkItems_ = w.items;
    ++g_WalksRun;
    metricsGen_ = Text_NewIdentity();
    // Inside a script's command (a picture's text measured) the walk is the
    // script's work.
    ScriptWork_Charge(static_cast<uint64_t>(w.items) * TEXT_LAYOUT_UNITS_PER_ITEM);
    auto m = std::make_shared<MeasureState>();
    m->key = key;
    m->textId = textId_;
    m->end = SaveEngine(*this);
    m->measuredRows = measuredRows_;
    m->scale2 = scale2;
    m->items = w.items;
    m->fromClear = metricsClear_;
    m->heightRows = lineHeights.size();
    metricsClear_ = false;
    measured_ = std::move(m);
}

bool Game_TextEngine::HoldsOwnMeasure() const { return measured_ && measured_->textId == textId_; }

bool Game_TextEngine::MeasureKept() {
    if (!measured_ || measured_->textId != textId_ || (keptMetrics_ && !measured_->fromClear)) return false;
    ScriptWork_Charge(TEXT_KEPT_LOOKUP_UNITS);
    const Walk w = StartWalk(*this, false, 0.0, 1.0, 1.0);
    if (!(KeyOf(*this, w) == measured_->key)) return false;
    // The lists are as that walk left them; the fields it sets, as it set
    // them (the reveal's fields it never sets).
    EngineScalars s = SaveEngine(*this);
    const EngineScalars& m = measured_->end;
    s.position = m.position;
    s.penX = m.penX;
    s.penY = m.penY;
    s.lineIndex = m.lineIndex;
    s.codeBytes = m.codeBytes;
    s.colour = m.colour;
    s.fontSize = m.fontSize;
    s.edgeSize = m.edgeSize;
    s.fontSlot = m.fontSlot;
    s.edgeColour = m.edgeColour;
    s.shadowColour = m.shadowColour;
    LoadEngine(*this, s);
    measuredRows_ = measured_->measuredRows;
    scale2 = measured_->scale2;
    if (keptMetrics_ || choiceMode != 0) lineHeights.resize(measured_->heightRows, 0);
    else lineHeights.resize(std::max(lineHeights.size(), measured_->heightRows), 0);
    keptMetrics_ = false;
    walkItems_ = 0;
    g_FontCache.GetHandle(0, AdjustFontSize(g_Screen.defaultFontSize) * w.scale2 / 2, w.thickness, 0, -1);
    return true;
}

void Game_TextEngine::PrepareDraw() {
    if (!HasText()) return;
    if (SourceChanged()) {
        ResetText();
        ScriptWork_Charge(Interp_TextCopyUnits(sourceText.size()));
    }
    if (paletteDirty != 0) BuildPalette();
    if (keptMetrics_) ClearMetrics();
    const Walk base = StartWalk(*this, true, 0.0, 1.0, 1.0);
    text_render::WalkKey key = KeyOf(*this, base);
    // The layout passes every wait: what the waits stand at is no part of it.
    key.waitHeld = false;
    key.waitPosition = key.keyWaitPosition = key.waitingForKey = 0;
    ScriptWork_Charge(TEXT_KEPT_LOOKUP_UNITS);
    if (!drawLayout_ || drawLayout_->textId != textId_ || drawLayout_->metricsGen != metricsGen_ ||
        !(drawLayout_->key == key)) {
        auto layout = std::make_shared<Text_DrawLayout>();
        layout->textId = textId_;
        layout->metricsGen = metricsGen_;
        layout->key = std::move(key);
        Checkpoint start;
        start.e = SaveEngine(*this);
        Walk w = base;
        StartEngine(*this, w);
        const EngineScalars walkStart = SaveEngine(*this);
        LoadEngine(*this, start.e);
        start.e = walkStart;
        start.w = w;
        layout->chunks.push_back(std::move(start));
        drawLayout_ = std::move(layout);
        ++g_WalksRun;
    }
    Text_DrawLayout& layout = *drawLayout_;
    const int64_t reveal = RevealUnits(revealProgress);
    if (layout.complete || layout.chunks.back().w.need > reveal) return;

    // The walk on from its last chunk until a chunk starts past what this
    // reveal reaches (or a wait or the text's end stops it), the reveal
    // itself aside; what it does to the engine and its lists is undone after
    // (a frame's walk does its own).
    const EngineScalars kept = SaveEngine(*this);
    const Text_SharedLines keptHeights = choiceMode != 0 ? lineHeights : Text_SharedLines();
    const size_t keptHeightRows = lineHeights.size(), keptPixelRows = linePixelWidths.size();
    const int keptRows = measuredRows_;
    const Checkpoint from = layout.chunks.back();
    LoadEngine(*this, from.e);
    revealProgress = 2.0e9;
    // No wait holds the layout (it notes them and passes).
    waitFrames = 0;
    waitingForKey = 0;
    Walk w = from.w;
    w.draw = true;
    w.paint = false;
    w.record = &layout;
    w.recordUntil = reveal;
    w.stopAt = INT_MAX;
    text_render::Walker walker(*this, w);
    walker.Run();
    layout.complete = !w.paused;
    ScriptWork_Charge(static_cast<uint64_t>(w.items - from.w.items) * TEXT_LAYOUT_UNITS_PER_ITEM);
    LoadEngine(*this, kept);
    if (choiceMode != 0) lineHeights = keptHeights;
    else lineHeights.resize(keptHeightRows);
    linePixelWidths.resize(keptPixelRows);
    measuredRows_ = keptRows;
}

void Game_TextEngine::Render(bool draw, double angle, double scaleX, double scaleY) {
    walkItems_ = 0;
    if (!HasText()) return;
    if (!draw) {
        if (SourceChanged()) {
            ResetText();
            // The text is held by reference; a new one is read through once
            // (for its speed run).
            ScriptWork_Charge(Interp_TextCopyUnits(sourceText.size()));
        }
        if (paletteDirty != 0) BuildPalette();
        if (MeasureKept()) return;
        if (keptMetrics_) ClearMetrics();
        MeasureWalk();
        return;
    }
    PrepareDraw();
    const Text_DrawLayout& layout = *drawLayout_;
    if (layout.chunks.empty()) return;
    Walk base = StartWalk(*this, true, angle, scaleX, scaleY);
    scale2 = base.scale2;
    g_FontCache.GetHandle(0, AdjustFontSize(g_Screen.defaultFontSize) * base.scale2 / 2, base.thickness, 0, -1);

    // The last chunk this frame's reveal reaches the start of, before the
    // first wait that stops this frame's walk.
    const int64_t reveal = RevealUnits(revealProgress);
    const int64_t limit = WaitLimit(layout, *this);
    size_t last = 0;
    {
        size_t lo = 0, hi = layout.chunks.size();
        while (hi - lo > 1) {
            const size_t mid = (lo + hi) / 2;
            if (layout.chunks[mid].w.need <= reveal && layout.chunks[mid].e.position <= limit) lo = mid;
            else hi = mid;
        }
        last = lo;
    }
    const EngineScalars live = SaveEngine(*this);
    const size_t liveHeights = lineHeights.size(), livePixelRows = linePixelWidths.size();
    const int liveRows = measuredRows_;
    // The engine and the walk at the start of chunk i, as this frame's walk
    // would have them there.
    auto restore = [&](size_t i, Walk& w) {
        const Checkpoint& k = layout.chunks[i];
        EngineScalars s = k.e;
        s.revealProgress = std::max(live.revealProgress, k.w.followMax);
        if (!k.w.speedSet) s.revealSpeed = live.revealSpeed;
        if (!k.w.autoCloseSet) s.autoClose = live.autoClose;
        // The layout fired no wait: the waits stand as the engine has them.
        s.waitFrames = live.waitFrames;
        s.waitPosition = live.waitPosition;
        s.keyWaitPosition = live.keyWaitPosition;
        s.waitingForKey = live.waitingForKey;
        LoadEngine(*this, s);
        w = k.w;
        w.draw = w.paint = true;
        w.angle = base.angle;
        w.sx = base.sx;
        w.sy = base.sy;
        w.screenW = base.screenW;
        w.screenH = base.screenH;
        w.stopAt = INT_MAX;
        w.record = nullptr;
        const size_t heights = k.w.sawCharacter ? static_cast<size_t>(std::max(w.choiceCount, k.w.lineHeightsSize))
                                                : std::max(liveHeights, static_cast<size_t>(k.w.lineHeightsSize));
        lineHeights.resize(heights, 0);
        linePixelWidths.resize(std::max(livePixelRows, static_cast<size_t>(k.w.pixelWidthsGrow)), 0);
        measuredRows_ = std::max(liveRows, k.w.pixelWidthsGrow);
    };
    // The chunks before it that reach the screen, drawn as the walk draws
    // them; the rest would draw nothing.
    const double cosA = std::cos(base.angle), sinA = std::sin(base.angle);
    for (size_t i = 0; i < last; ++i) {
        if (!ChunkOnScreen(layout.chunks[i], *this, base, cosA, sinA)) continue;
        Walk w;
        restore(i, w);
        w.stopAt = layout.chunks[i + 1].e.position;
        text_render::Walker walker(*this, w);
        walker.Run();
    }
    // From there on the walk goes as it always did, up to where the reveal
    // or a wait stops it, and leaves the engine as it always left it.
    Walk w;
    restore(last, w);
    text_render::Walker walker(*this, w);
    walker.Run();
    walkItems_ = w.items;
}
