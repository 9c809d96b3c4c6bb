#include "text/TextEngine.h"

#include <algorithm>
#include <cstring>

#include "gamedata/Database.h"
#include "interpreter/WorkMeter.h"
#include "platform/ScriptWork.h"
#include "platform/font/KitFont.h"
#include "platform/graphics/KitDraw.h"
#include "text/EncodedText.h"
#include "text/TextServices.h"

Game_TextEngine::Game_TextEngine() {
    KitFont_SetDefaultType(KITFONT_ANTIALIAS_8X8);
    KitFont_SetDefaultThickness(5);
}

namespace {

// A whole text compared with another, read from memory that need not be in
// the cache: charged as a large copy's bytes are.
uint64_t CompareUnits(size_t bytes) {
    return INTERP_LARGE_COPY_UNITS * uint64_t{bytes} / INTERP_LARGE_COPY_BYTES;
}

// Two texts compared: nothing to read when they are one text held twice or
// differ in length.
uint64_t CompareUnits(const Text_SharedString& a, const Text_SharedString& b) {
    return a.SameAs(b) || a.size() != b.size() ? 0 : CompareUnits(a.size());
}

// Where a text's first speed run starts (npos for none). Searched once a
// text: the pictures of a range share one text, and each restarts its reveal.
// The search skips to each run's start byte, and a laid-out text has one a
// line, so it looks for the run whole.
size_t SpeedRunAt(const Text_SharedString& text) {
    static std::weak_ptr<const std::string> searched;
    static size_t found = std::string::npos;
    if (text.SameAs(searched)) return found;
    const std::string& s = text;
    static constexpr char kRun[3] = {'\x01', '\x06', '\x0C'};
    const void* hit = ::memmem(s.data(), s.size(), kRun, sizeof kRun);
    found = hit == nullptr ? std::string::npos : static_cast<size_t>(static_cast<const char*>(hit) - s.data());
    searched = text.Watch();
    return found;
}

}  // namespace

uint64_t Text_NewIdentity() {
    static uint64_t last = 0;
    return ++last;
}

void Game_TextEngine::ResetText() {
    taken_ = false;
    // The same text again (a choice window opened on the same choices) is
    // neither copied nor measured again: its metrics stay for the measure
    // that follows, which reuses them or clears them as a reset would.
    const bool same = !sourceText.empty() && text == sourceText && textId_ != 0;
    ScriptWork_Charge(CompareUnits(text, sourceText));
    if (same) {
        keptMetrics_ = true;
    } else {
        text = sourceText;
        textId_ = Text_NewIdentity();
        ClearMetrics();
    }
    // The text as set is the one laid out: held once.
    lastText = text;
    RestartReveal();
}

void Game_TextEngine::TakeText(std::string& source) {
    const bool same = taken_ && !source.empty() && text == source && textId_ != 0;
    if (text.size() == source.size()) ScriptWork_Charge(CompareUnits(source.size()));
    sourceText.clear();
    lastText.clear();
    taken_ = !source.empty();
    if (same) {
        keptMetrics_ = true;
    } else {
        // Moved in, not copied: nothing to charge past the compare.
        text = std::move(source);
        source.clear();
        textId_ = Text_NewIdentity();
        ClearMetrics();
    }
    RestartReveal();
}

bool Game_TextEngine::SourceChanged() {
    if (taken_ && !sourceText.empty()) taken_ = false;
    return !taken_ && (sourceText != lastText || text.empty());
}

void Game_TextEngine::RestartReveal() {
    if (instant != 0) {
        revealProgress = 1'000'000.0;
    } else {
        previousReveal = 0.0;
        revealProgress = 0.0;
    }
    waitPosition = waitFrames = keyWaitPosition = codeBytes = 0;
    waitingForKey = autoClose = 0;
    // The first update must not reveal past a speed run, so the speed it sets
    // takes over from there.
    const size_t speedRun = SpeedRunAt(text);
    if (speedRun != std::string::npos) {
        const double frames = Text_Geometry().framesPerUpdate;
        revealSpeed = std::max(1.0, std::min(revealSpeed, (static_cast<double>(speedRun) + 1.0) * 30.0 / frames));
    }
}

namespace {

// The layout a shared measure keeps: the text and the inputs of the engine
// it was walked from, and the engine as the walk left it (its strings aside).
struct SharedLayout {
    int depth = 0;
    bool kept = false;
    uint8_t instant = 0, choiceMode = 0;
    double revealSpeed = 0.0, previousReveal = 0.0;
    std::vector<uint32_t> palette;
    // The engine as the walk left it.
    struct Result {
        // The text walked (which equals its source text), shared.
        Text_SharedString text;
        Text_SharedLines lineWidths, lineTops, lineHeights, linePixelWidths;
        // linePixelWidths holds exactly the rows the walk wrote (the rest 0):
        // what an engine that held none would have after its own walk.
        bool cleanPixelWidths = false;
        Game_TextEngine::MeasuredSize size;
        int penX = 0, penY = 0, lineIndex = 0, position = 0, colour = 0, fontSize = 0, edgeSize = 0;
        double revealSpeed = 0.0, revealProgress = 0.0, previousReveal = 0.0;
        int fontSlot = 0;
        uint8_t waitingForKey = 0, autoClose = 0;
        int waitPosition = 0, waitFrames = 0, keyWaitPosition = 0, maxLineWidth = 0, maxLinePixelWidth = 0;
        int codeBytes = 0, scale2 = 1, edgeColour = -1, shadowColour = -1, measuredRows = 0;
        uint64_t textId = 0, metricsGen = 0;
        std::shared_ptr<const Game_TextEngine::MeasureState> measured;
        std::shared_ptr<Text_DrawLayout> drawLayout;
    } result;
    int64_t walks = 0;
};

SharedLayout& Shared() {
    static SharedLayout shared;
    return shared;
}

// Whether a measure of this engine would be the kept one's walk: a new text
// (the walk starts it afresh) with the same inputs.
bool SameLayout(const SharedLayout& k, const Game_TextEngine& e) {
    return k.kept && (e.sourceText != e.lastText || e.text.empty()) && e.instant == k.instant &&
           e.choiceMode == k.choiceMode && e.revealSpeed == k.revealSpeed && e.previousReveal == k.previousReveal &&
           e.palette == k.palette && k.result.text == e.sourceText;
}

}  // namespace

Text_SharedMeasure::Text_SharedMeasure() { ++Shared().depth; }

Text_SharedMeasure::~Text_SharedMeasure() {
    SharedLayout& k = Shared();
    if (--k.depth > 0) return;
    k.kept = false;
    k.palette.clear();
    k.result = SharedLayout::Result();
}

int64_t Text_SharedMeasure::WalksRun() { return Shared().walks; }

namespace {

// The bytes of the line metrics a shared measure copies into an engine.
uint64_t MetricsBytes(const Game_TextEngine& e) {
    return 4 * uint64_t{e.lineWidths.size() + e.lineTops.size() + e.lineHeights.size() + e.linePixelWidths.size()};
}

}  // namespace

void Game_TextEngine::Measure(int* width, int* height) {
    SharedLayout& k = Shared();
    // An engine given its own text again keeps its own measure: cheaper than
    // the shared one's copies.
    const bool ownKept = k.depth > 0 && HoldsOwnMeasure() && !text.empty() && text == sourceText;
    if (k.depth > 0 && HoldsOwnMeasure()) ScriptWork_Charge(CompareUnits(text, sourceText));
    if (k.depth > 0 && !sourceText.empty() && choiceMode == 0 && !ownKept) {
        if (paletteDirty != 0) BuildPalette();
        if (SameLayout(k, *this)) {
            // What the walk would have left, but for the rows of
            // linePixelWidths it did not write (it keeps old entries there).
            // The text and the line metrics are the walked engine's, held by
            // reference: the compare above is what this engine reads of them.
            const SharedLayout::Result& r = k.result;
            ScriptWork_Charge(CompareUnits(r.text, sourceText));
            lastText = r.text;
            text = r.text;
            penX = r.penX;
            penY = r.penY;
            lineIndex = r.lineIndex;
            position = r.position;
            colour = r.colour;
            fontSize = r.fontSize;
            edgeSize = r.edgeSize;
            revealSpeed = r.revealSpeed;
            revealProgress = r.revealProgress;
            previousReveal = r.previousReveal;
            lineWidths = r.lineWidths;
            lineTops = r.lineTops;
            lineHeights = r.lineHeights;
            const size_t rows = static_cast<size_t>(r.measuredRows);
            if (linePixelWidths.empty() && r.cleanPixelWidths) {
                linePixelWidths = r.linePixelWidths;
            } else {
                ScriptWork_Charge(Interp_TextCopyUnits(4 * uint64_t{rows}));
                if (linePixelWidths.size() < rows) linePixelWidths.resize(rows, 0);
                Text_LineList& own = linePixelWidths.Mut();
                for (size_t i = 0; i < rows && i < r.lineWidths.size(); ++i)
                    if (r.lineWidths[i] > 0) own.set(i, r.linePixelWidths[i]);
            }
            fontSlot = r.fontSlot;
            waitingForKey = r.waitingForKey;
            autoClose = r.autoClose;
            waitPosition = r.waitPosition;
            waitFrames = r.waitFrames;
            keyWaitPosition = r.keyWaitPosition;
            maxLineWidth = r.maxLineWidth;
            maxLinePixelWidth = r.maxLinePixelWidth;
            codeBytes = r.codeBytes;
            scale2 = r.scale2;
            edgeColour = r.edgeColour;
            shadowColour = r.shadowColour;
            walkItems_ = 0;
            measuredRows_ = r.measuredRows;
            textId_ = r.textId;
            metricsGen_ = r.metricsGen;
            measured_ = r.measured;
            drawLayout_ = r.drawLayout;
            measuredSize_ = r.size;
            keptMetrics_ = false;
        } else {
            const bool fresh = sourceText != lastText || text.empty();
            const uint8_t keptInstant = instant;
            const double keptSpeed = revealSpeed, keptPrevious = previousReveal;
            Render(false, 0.0, 1.0, 1.0);
            PrepareDraw();
            ++k.walks;
            k.kept = fresh;
            if (fresh) {
                k.instant = keptInstant;
                k.choiceMode = choiceMode;
                k.revealSpeed = keptSpeed;
                k.previousReveal = keptPrevious;
                k.palette = palette;
                k.result.text = text;
                k.result.lineWidths = lineWidths;
                k.result.lineTops = lineTops;
                k.result.lineHeights = lineHeights;
                k.result.linePixelWidths = linePixelWidths;
                // One look at each row the walk made.
                ScriptWork_Charge(Interp_TextCopyUnits(MetricsBytes(*this)));
                bool clean = linePixelWidths.size() == static_cast<size_t>(measuredRows_);
                for (size_t i = 0; clean && i < linePixelWidths.size(); ++i)
                    clean = linePixelWidths[i] == 0 || (i < lineWidths.size() && lineWidths[i] > 0);
                k.result.cleanPixelWidths = clean;
                k.result.penX = penX;
                k.result.penY = penY;
                k.result.lineIndex = lineIndex;
                k.result.position = position;
                k.result.colour = colour;
                k.result.fontSize = fontSize;
                k.result.edgeSize = edgeSize;
                k.result.revealSpeed = revealSpeed;
                k.result.revealProgress = revealProgress;
                k.result.previousReveal = previousReveal;
                k.result.fontSlot = fontSlot;
                k.result.waitingForKey = waitingForKey;
                k.result.autoClose = autoClose;
                k.result.waitPosition = waitPosition;
                k.result.waitFrames = waitFrames;
                k.result.keyWaitPosition = keyWaitPosition;
                k.result.maxLineWidth = maxLineWidth;
                k.result.maxLinePixelWidth = maxLinePixelWidth;
                k.result.codeBytes = codeBytes;
                k.result.scale2 = scale2;
                k.result.edgeColour = edgeColour;
                k.result.shadowColour = shadowColour;
                k.result.measuredRows = measuredRows_;
                k.result.textId = textId_;
                k.result.metricsGen = metricsGen_;
                k.result.measured = measured_;
                k.result.drawLayout = drawLayout_;
            }
        }
    } else {
        Render(false, 0.0, 1.0, 1.0);
        PrepareDraw();
    }
    int w = 0, h = 0;
    MeasuredSize& m = measuredSize_;
    if (!HasText()) {
    } else if (m.known && m.widths.SameAs(lineWidths) && m.tops.SameAs(lineTops) && m.heights.SameAs(lineHeights)) {
        w = m.width;
        h = m.height;
    } else {
        w = lineWidths.get().Max(0);
        h = Text_LineList::MaxSum(lineTops, lineHeights, 0);
        m = {lineWidths, lineTops, lineHeights, w, h, true};
    }
    // The engines a shared measure serves hold the same lists.
    if (k.depth > 0 && k.kept && k.result.lineWidths.SameAs(lineWidths) && k.result.lineTops.SameAs(lineTops) &&
        k.result.lineHeights.SameAs(lineHeights))
        k.result.size = measuredSize_;
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
}

uint32_t Game_TextEngine::GetPaletteColor(int index) const {
    if (index >= 0 && index < static_cast<int>(palette.size())) return palette[index];
    return KitDraw_MakeColor(0, 0, 0);
}

void Game_TextEngine::BuildPalette() {
    paletteDirty = 0;
    palette.clear();
    const int rows = std::max(0, g_SystemDB.DB_GetDataCount(12));
    for (int i = 0; i < rows; ++i) {
        const int r = std::max(0, static_cast<int>(g_SystemDB.DB_ReadInt(12, i, 0)));
        const int g = std::max(0, static_cast<int>(g_SystemDB.DB_ReadInt(12, i, 1)));
        const int b = std::max(0, static_cast<int>(g_SystemDB.DB_ReadInt(12, i, 2)));
        palette.push_back(KitDraw_MakeColor(r, g, b));
    }
}

int Game_TextEngine::AdjustFontSize(int requested) {
    const ScreenGeometry geo = Text_Geometry();
    const int version = geo.dataVersion;
    int n = requested;
    if (geo.scale >= 2) {
        if (version < 220) n = std::min(n, 80);
        n = std::max(n, 2);
        switch (n) {
            case 4: n = 3; break;
            case 5: n = 6; break;
            case 9: n = 8; break;
            case 11: n = 10; break;
            case 13: n = 12; break;
            default: break;
        }
        return std::min(n, 128 / geo.scale);
    }
    int minimum = 4;
    if (version < 220) {
        n = std::min(n, 128);
        minimum = 7;
    }
    n = std::max(n, minimum);
    switch (n) {
        case 8: n = 7; break;
        case 10:
        case 11: n = 9; break;
        case 13: n = 12; break;
        case 18: n = 17; break;
        case 22: n = 21; break;
        case 26: n = 25; break;
        default: break;
    }
    return std::min(n, 128);
}

void Game_TextEngine::UpdateLineMetrics(int lineHeight) { StoreLineMetrics(lineHeight, true); }

void Game_TextEngine::StoreLineMetrics(int lineHeight, bool heights) {
    const size_t need = static_cast<size_t>(std::max(0, lineIndex)) + 1;
    measuredRows_ = std::max(measuredRows_, static_cast<int>(need));
    // Pixels to units: at the common scale the pen's own value, with no
    // division (a line's cost is mostly this call).
    const int s2 = std::max(1, scale2);
    const int w = s2 == 2 ? penX : penX * 2 / s2;
    const int top = s2 == 2 ? penY : penY * 2 / s2;
    const size_t line = need - 1;
    if (lineIndex >= 0 && lineWidths.size() == line && lineTops.size() == line && linePixelWidths.size() == line) {
        // A line's first metrics: added as they are rather than as a row of
        // zeros then set.
        const bool wider = w > 0;
        lineWidths.Mut().push_back(wider ? w : 0);
        linePixelWidths.Mut().push_back(wider ? penX : 0);
        lineTops.Mut().push_back(top);
        if (wider) {
            maxLineWidth = std::max(maxLineWidth, w);
            maxLinePixelWidth = std::max(maxLinePixelWidth, penX);
        }
    } else {
        for (Text_SharedLines* list : {&lineWidths, &lineTops, &linePixelWidths}) {
            if (list->size() < need) list->resize(need, 0);
        }
        if (w > lineWidths[lineIndex]) {
            lineWidths.Mut().set(lineIndex, w);
            linePixelWidths.Mut().set(lineIndex, penX);
            maxLineWidth = std::max(maxLineWidth, w);
            maxLinePixelWidth = std::max(maxLinePixelWidth, penX);
        }
        lineTops.Mut().set(lineIndex, top);
    }
    if (heights) {
        if (lineHeights.size() < need) lineHeights.resize(need, 0);
        lineHeights.Mut().set(lineIndex, lineHeight);
    }
}
