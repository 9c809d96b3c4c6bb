#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace text_render {
class Walker;
}
struct Text_DrawLayout;

// A walk inside a script's command (a picture's text measured by a show or
// a move, and its drawing layout made there) is that script's work: units of
// the frame's meter (platform/ScriptWork.h) for each item it lays out, and
// the copies of the text a new text makes (at the copy rate of
// interpreter/WorkMeter.h). Set from the slowest case of bench/TextBench.cpp,
// BM_TextLayoutItems (release build, a walk of a long text, ns an item): short lines 24 to 25, one long
// line 29, Japanese 38, lines dense with runs 25, choice lines past the
// choices 66 to 73; so 50 units (75 ns). A measure now lays out a run of
// one-byte characters at once (6 to 14 ns an item on a loaded machine), so
// the rate holds such a walk early, never late. Laying out measures advances only,
// never glyphs: an advance a font measures the first time (and the face a
// character falls back to) is the font's own work, charged by the font where
// it is done (platform/font/FontObject.h) and kept for the handle's life.
inline constexpr uint64_t TEXT_LAYOUT_UNITS_PER_ITEM = 50;
// A kept measure and drawing layout looked up inside a command (what the
// walk reads gathered and compared, the fonts' names among them; the text's
// own compare is part of its copies' charge): 0.22 us in a release build
// (bench/TextBench.cpp, BM_TextKeptMeasure, both looked up), so 300 units.
inline constexpr uint64_t TEXT_KEPT_LOOKUP_UNITS = 300;

// A number never handed out before (texts' and measures' identities).
uint64_t Text_NewIdentity();
// Changes whenever the text icons are loaded again.
uint64_t Text_IconsGeneration();

// The laid-out state of one encoded text and its gradual reveal. Its owner
// (message window, choice window, string picture) sets sourceText, advances
// revealProgress once per frame and calls Render to measure or draw. Copied
// member by member.
class Game_TextEngine {
public:
    Game_TextEngine();

    std::string text;
    std::string sourceText;
    std::string lastText;
    float originX = 0.0f, originY = 0.0f;
    int penX = 0, penY = 0;
    int lineIndex = 0;
    int position = 0;
    int colour = 0;
    int fontSize = 24;
    int edgeSize = 0;
    double revealSpeed = 240.0;
    double revealProgress = 0.0;
    double previousReveal = 0.0;
    uint8_t instant = 0;
    std::vector<int> lineWidths;
    std::vector<int> lineTops;
    std::vector<int> lineHeights;
    std::vector<int> linePixelWidths;
    int fontSlot = 0;
    uint8_t choiceMode = 0;
    uint8_t keyWaitEnabled = 0;
    uint8_t waitingForKey = 0;
    uint8_t autoClose = 0;
    int waitPosition = 0;
    int waitFrames = 0;
    int keyWaitPosition = 0;
    int maxLineWidth = 0;
    int maxLinePixelWidth = 0;
    int codeBytes = 0;
    int imageOffsetY = 0;
    int scale2 = 1;
    uint8_t paletteDirty = 1;
    int edgeColour = -1;
    int shadowColour = -1;
    std::vector<uint32_t> palette;
    int pointSampling = 0;

    void ResetText();
    // Takes a text to lay out as setting sourceText to it and a reset would,
    // with no copy of it kept beside the one laid out (sourceText and
    // lastText stay empty while the engine shows a taken text; a sourceText
    // the owner sets afterwards replaces it as ever). Taken again, the same
    // text is compared, not copied, and keeps its measure.
    void TakeText(const std::string& source);
    // Width and height of the whole text (the measuring walk); 0, 0 when empty.
    void Measure(int* width, int* height);
    uint32_t GetPaletteColor(int index) const;
    static int AdjustFontSize(int requested);
    void UpdateLineMetrics(int lineHeight);
    // Walks the text: draw true draws through the kit, false measures.
    void Render(bool draw, double angle, double scaleX, double scaleY);
    // Items (characters, runs, line ends) the last walk laid out; 0 when it
    // laid out nothing new (a kept measure or drawing layout served it).
    int64_t LastWalkItems() const { return walkItems_; }
    // Lays out for drawing as far as the reveal reaches, so a command that
    // sets a text lays it out (and is charged for it) rather than the frame.
    void PrepareDraw();
    // Walks from a text's start (measures and drawing layouts) of every
    // engine, for tests that a kept layout is not made again.
    static int64_t LayoutWalks();
    // Rows of lineHeights the walks of every engine have added, filled or
    // cleared, for tests that a line costs the same whatever comes before.
    static int64_t HeightRowsFilled();

    // A kept measuring walk's inputs and end (defined with the walk).
    struct MeasureState;

private:
    friend class text_render::Walker;
    void BuildPalette();
    // UpdateLineMetrics; with heights false the line's height is left alone.
    void StoreLineMetrics(int lineHeight, bool heights);
    // Font and draw failures already reported for this engine, so a failing
    // font is reported once per font and size rather than every frame.
    std::set<std::pair<int, int>> reportedFonts_;
    bool reportedDrawFailure_ = false;
    // What the last walk laid out, and how many rows of linePixelWidths the
    // last measuring walk made sure of (a measure shared with another engine
    // copies exactly those).
    int64_t walkItems_ = 0;
    int measuredRows_ = 0;

    // The text as its last reset set it, named by a number no other text
    // content shares (engines given the same text by a shared measure share
    // it), so a kept layout is known to be this text's without comparing it.
    uint64_t textId_ = 0;
    // A measuring walk is kept while nothing it reads changes: a text that
    // is measured again (a move, a choice opened on the same choices) is not
    // walked again. keptMetrics_: a reset of the same text left the line
    // metrics of the last measure in place, for that measure to reuse.
    std::shared_ptr<const MeasureState> measured_;
    bool keptMetrics_ = false;
    // The line metrics are as a reset clears them (no walk since).
    bool metricsClear_ = true;
    // Set anew by every measuring walk that runs, so a drawing layout made
    // with other line metrics (alignment) is known to be stale.
    uint64_t metricsGen_ = 0;
    // The drawing layout: the walk, the reveal aside, kept in chunks as far
    // as the reveal has reached, so a frame draws the chunks on the screen
    // and walks only the chunk where the reveal stands. Shared by copies of
    // the engine and by a range of pictures given the same text (what one
    // lays out further serves them all).
    std::shared_ptr<Text_DrawLayout> drawLayout_;
    void ClearMetrics();
    bool MeasureKept();
    // The text was taken (TakeText) and no sourceText set since.
    bool taken_ = false;
    bool HasText() const { return taken_ || !sourceText.empty(); }
    // The owner set a text not laid out yet (ending a taken text's hold).
    bool SourceChanged();
    // What a reset does past the text: the reveal and the waits afresh.
    void RestartReveal();
    // A measure of this engine's text is kept.
    bool HoldsOwnMeasure() const;
    void MeasureWalk();
    friend class Text_SharedMeasure;
};

// While one is open, the measuring walks of engines given the same text with
// the same inputs lay it out once: a range of pictures showing one text in
// one command measures it for the first picture and copies that layout to the
// rest (nothing a walk reads can change between them). Nests; the layout kept
// is dropped when the outermost closes.
class Text_SharedMeasure {
public:
    Text_SharedMeasure();
    ~Text_SharedMeasure();
    Text_SharedMeasure(const Text_SharedMeasure&) = delete;
    Text_SharedMeasure& operator=(const Text_SharedMeasure&) = delete;

    // Measuring walks run while shares were open (for tests).
    static int64_t WalksRun();
};
