#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace text_render {
class Walker;
}

// The most one walk lays out. A text shows in a picture or a window no larger
// than the largest picture, an image of at most 32,768 pixels a side
// (GFX_MAX_IMAGE_SIDE), which holds 8,192 lines of the smallest font (4
// pixels); the walk lays out at most 32 characters, runs or line ends for
// each of those lines. A walk that reaches either stops there, as at the end
// of its text, so the work of one walk is bounded whatever the text, and
// every text smaller than that (the longest credits roll) is laid out whole.
inline constexpr int TEXT_LAYOUT_MAX_LINES = 8192;
inline constexpr int TEXT_LAYOUT_MAX_ITEMS = 32 * TEXT_LAYOUT_MAX_LINES;
// A walk inside a script's command (a picture's text measured by a show or
// a move) is that script's work: units of the frame's meter
// (platform/ScriptWork.h) for each item it lays out, and the copies of the
// text a new text makes (at the copy rate of interpreter/WorkMeter.h). Set
// from the slowest case of bench/TextBench.cpp, BM_TextLayoutItems (release
// build, a walk to the bound, ns an item): short lines 24 to 25, one long
// line 29, Japanese 38, lines dense with runs 25, choice lines past the
// choices 66 to 73; so 50 units (75 ns). Laying out measures advances only,
// never glyphs: an advance a font measures the first time (and the face a
// character falls back to) is the font's own work, charged by the font where
// it is done (platform/font/FontObject.h) and kept for the handle's life.
inline constexpr uint64_t TEXT_LAYOUT_UNITS_PER_ITEM = 50;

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
    // Width and height of the whole text (the measuring walk); 0, 0 when empty.
    void Measure(int* width, int* height);
    uint32_t GetPaletteColor(int index) const;
    static int AdjustFontSize(int requested);
    void UpdateLineMetrics(int lineHeight);
    // Walks the text: draw true draws through the kit, false measures.
    void Render(bool draw, double angle, double scaleX, double scaleY);
    // Items (characters, runs, line ends) the last walk laid out.
    int LastWalkItems() const { return walkItems_; }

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
    int walkItems_ = 0;
    int measuredRows_ = 0;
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
