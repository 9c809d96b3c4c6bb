#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "text/LineList.h"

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

// A value its copies share until one of them changes it: engines showing
// one text (a range of pictures, copies of an engine) hold one laid-out text
// and one set of line metrics by reference rather than a copy each. Reads go
// straight to the value; Mut() makes it this holder's alone first.
template <class T>
class Text_Shared {
public:
    Text_Shared() : p_(Empty()) {}
    Text_Shared(T value) : p_(std::make_shared<T>(std::move(value))) {}
    Text_Shared& operator=(T value) {
        p_ = std::make_shared<T>(std::move(value));
        return *this;
    }

    const T& get() const { return *p_; }
    operator const T&() const { return *p_; }
    T& Mut() {
        // Called for every line a walk stores: the copy kept out of line.
        if (p_.use_count() != 1) Unshare();
        return const_cast<T&>(*p_);
    }
    // Whether b holds this very value (not merely an equal one).
    bool SameAs(const Text_Shared& b) const { return p_ == b.p_; }
    // A reference to this value that keeps nothing alive, and whether it
    // still names the value held (for a result kept per value).
    std::weak_ptr<const T> Watch() const { return p_; }
    // The value held, shared with a reader outside (which keeps it alive
    // whatever this holder is given next).
    std::shared_ptr<const T> Share() const { return p_; }
    bool SameAs(const std::weak_ptr<const T>& w) const { return w.lock() == p_; }

    size_t size() const { return p_->size(); }
    bool empty() const { return p_->empty(); }
    decltype(auto) operator[](size_t i) const { return (*p_)[i]; }
    decltype(auto) back() const { return p_->back(); }
    auto begin() const { return p_->begin(); }
    auto end() const { return p_->end(); }
    auto data() const { return p_->data(); }
    auto c_str() const { return p_->c_str(); }
    template <class... A>
    auto find(A&&... a) const {
        return p_->find(std::forward<A>(a)...);
    }
    template <class... A>
    auto substr(A&&... a) const {
        return p_->substr(std::forward<A>(a)...);
    }
    void clear() { p_ = Empty(); }
    void swap(Text_Shared& other) noexcept { p_.swap(other.p_); }
    template <class... A>
    void assign(A&&... a) {
        *this = T(std::forward<A>(a)...);
    }
    // A size it has already changes nothing (and shares on).
    template <class... A>
    void resize(size_t n, A&&... a) {
        if (n != p_->size()) Mut().resize(n, std::forward<A>(a)...);
    }
    void reserve(size_t n) {
        if (n > p_->capacity()) Mut().reserve(n);
    }

    friend bool operator==(const Text_Shared& a, const Text_Shared& b) { return a.p_ == b.p_ || *a.p_ == *b.p_; }
    friend bool operator==(const Text_Shared& a, const T& b) { return *a.p_ == b; }

private:
    [[gnu::noinline]] void Unshare() { p_ = std::make_shared<T>(*p_); }
    static const std::shared_ptr<const T>& Empty() {
        static const std::shared_ptr<const T> empty = std::make_shared<T>();
        return empty;
    }
    std::shared_ptr<const T> p_;
};
using Text_SharedString = Text_Shared<std::string>;
using Text_SharedLines = Text_Shared<Text_LineList>;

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

    // The text laid out, the text its owner sets, and the text as the last
    // reset found it: one text held by reference (a range of pictures given
    // one text shares it, and a shared measure shares the laid-out one).
    Text_SharedString text;
    Text_SharedString sourceText;
    Text_SharedString lastText;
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
    Text_SharedLines lineWidths;
    Text_SharedLines lineTops;
    Text_SharedLines lineHeights;
    Text_SharedLines linePixelWidths;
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
    // the text itself moved out of source, no copy made (sourceText and
    // lastText stay empty while the engine shows a taken text; a sourceText
    // the owner sets afterwards replaces it as ever). Taken again, the same
    // text is compared, keeps its measure, and is left in source.
    void TakeText(std::string& source);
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
    // The width and height Measure last gave, with the lists it took them
    // from, held: a list changed since is another list (a long text's
    // measure kept is not read through again for its size).
    struct MeasuredSize {
        Text_SharedLines widths, tops, heights;
        int width = 0, height = 0;
        bool known = false;
    };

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
    MeasuredSize measuredSize_;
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
