#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <vector>

#include "platform/BackBuffer.h"
#include "platform/ScriptWork.h"
#include "platform/font/KitFont.h"
#include "shell/GameSystem.h"
#include "text/EncodedText.h"
#include "text/FontCache.h"
#include "text/TextEngine.h"
#include "text/TextExpand.h"

namespace {

const char* kSource =
    "The quick brown fox \\c[1]jumps\\c[0] over the lazy dog.\n"
    "日本語のテキストも表示します。\\E縁取り\\N\n"
    "<C>\\f[30]Centred line\\f[21]\n";

void SetUpFonts() {
    Game_FontCache::Flush();
    g_FontCache.defaultFace = "DejaVu Sans";
    g_FontCache.slotFaces.assign(5, "DejaVu Sans");
    g_FontCache.slotCharSets.assign(5, 7);
    g_FontCache.antialiasIndex = 1;
    g_FontCache.plainFontType = 34;
    g_FontCache.edgeFontType = 35;
}

int CharacterCount(const std::string& text) {
    int n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80 && c >= 0x20;
    return n;
}

// Characters expanded from source text per second.
void BM_TextExpand(benchmark::State& state) {
    const std::string source(kSource);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Text_ExpandCodes(0, 0, 0, false, false, nullptr, nullptr, false, source));
    }
    state.SetItemsProcessed(state.iterations() * CharacterCount(source));
}
BENCHMARK(BM_TextExpand);

// One expansion of a short text a command sets or compares: without a
// code, with one, with two (a value of a number and a string's), inside a
// command (the meter charged) as a script's command expands it.
void BM_TextExpandShort(benchmark::State& state) {
    static const char* const kTexts[] = {"abc", "abc\\v[1]", "x\\v[1]y\\s[6]"};
    const std::string source = kTexts[state.range(0)];
    const ScriptWorkScope command;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Text_ExpandCodes(0, 0, 0, false, false, nullptr, nullptr, false, source));
    }
    g_CommandWorkThisFrame = 0;
    state.SetLabel(source);
}
BENCHMARK(BM_TextExpandShort)->DenseRange(0, 2);

// Characters laid out (measuring walk) per second. A fresh engine each time:
// one given the same text again keeps its measure.
void BM_TextLayout(benchmark::State& state) {
    SetUpFonts();
    const std::string text = Text_ExpandCodes(0, 0, 0, false, false, nullptr, nullptr, false, kSource);
    const int chars = CharacterCount(kSource);
    for (auto _ : state) {
        state.PauseTiming();
        auto e = std::make_unique<Game_TextEngine>();
        e->sourceText = text;
        state.ResumeTiming();
        e->Render(false, 0.0, 1.0, 1.0);
        benchmark::DoNotOptimize(e->lineWidths.size());
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * chars);
}
BENCHMARK(BM_TextLayout);

// Characters drawn per second (the whole revealed text, as every frame does).
void BM_TextDraw(benchmark::State& state) {
    SetUpFonts();
    Plat_ResizeBackBuffer(640, 480);
    Game_TextEngine e;
    e.instant = 1;
    e.sourceText = Text_ExpandCodes(0, 0, 0, false, false, nullptr, nullptr, false, kSource);
    int w = 0, h = 0;
    e.Measure(&w, &h);
    const int chars = CharacterCount(kSource);
    for (auto _ : state) e.Render(true, 0.0, 1.0, 1.0);
    state.SetItemsProcessed(state.iterations() * chars);
}
BENCHMARK(BM_TextDraw);

// A kept measure and drawing layout looked up, as a move of a string picture
// or a show of the same text again does (TEXT_KEPT_LOOKUP_UNITS): the time
// of one, beside the measuring walk of the short text above.
void BM_TextKeptMeasure(benchmark::State& state) {
    SetUpFonts();
    Game_TextEngine e;
    e.sourceText = Text_ExpandCodes(0, 0, 0, false, false, nullptr, nullptr, false, kSource);
    e.Measure(nullptr, nullptr);
    for (auto _ : state) {
        int w = 0, h = 0;
        e.Measure(&w, &h);
        benchmark::DoNotOptimize(w + h);
    }
}
BENCHMARK(BM_TextKeptMeasure);

// A frame's draw of a text shown whole, by its length: arg 0 the short text
// above; 1 a text of 2,097,152 lines of "abc" (8 MiB) with its last lines on
// the screen; 2 the same turned by 0.1 radian; 3 one line of 8 MiB, its end
// on the screen. The long texts cost about what the short one does: a frame
// draws the chunks of the kept layout that reach the screen and walks only
// the chunk the reveal stands in.
void BM_TextLongDraw(benchmark::State& state) {
    SetUpFonts();
    Plat_ResizeBackBuffer(640, 480);
    const int kind = static_cast<int>(state.range(0));
    std::string source = kSource;
    double up = 0.0;
    if (kind == 1 || kind == 2) {
        source = "abc\n";
        while (source.size() < (size_t{8} << 20)) source += source;
        up = (source.size() / 4 - 10) * 27.0;
    } else if (kind == 3) {
        source.assign(size_t{8} << 20, 'W');
    }
    Game_TextEngine e;
    e.instant = 1;
    e.sourceText = Text_ExpandCodes(0, 0, 0, false, false, nullptr, nullptr, false, source);
    e.Measure(nullptr, nullptr);
    e.revealProgress = 5.0e7;
    e.originX = kind == 3 ? static_cast<float>(-(double(e.maxLinePixelWidth) - 600.0)) : 20.0f;
    e.originY = static_cast<float>(20.0 - up);
    const double angle = kind == 2 ? 0.1 : 0.0;
    e.Render(true, angle, 1.0, 1.0);
    for (auto _ : state) e.Render(true, angle, 1.0, 1.0);
    state.counters["walks"] = static_cast<double>(Game_TextEngine::LayoutWalks());
}
BENCHMARK(BM_TextLongDraw)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Baseline: the same characters drawn as plain lines straight through the
// kit, one call per line, with no walk.
void BM_TextDrawBaseline(benchmark::State& state) {
    SetUpFonts();
    Plat_ResizeBackBuffer(640, 480);
    const std::string plain = Text_StripCodes(Text_ExpandCodes(0, 0, 0, false, false, nullptr, nullptr, false, kSource));
    std::vector<std::string> lines;
    for (size_t start = 0; start < plain.size();) {
        size_t end = plain.find('\n', start);
        if (end == std::string::npos) end = plain.size();
        lines.push_back(plain.substr(start, end - start));
        start = end + 1;
    }
    const int handle = g_FontCache.GetHandle(0, 21, 5, 0, -1);
    const int chars = CharacterCount(kSource);
    for (auto _ : state) {
        int y = 0;
        for (const std::string& line : lines) {
            KitString_Draw(0, y, line.c_str(), 0xFFFFFF, handle, 0);
            y += 27;
        }
    }
    state.SetItemsProcessed(state.iterations() * chars);
}
BENCHMARK(BM_TextDrawBaseline);

// The walk's items (characters, runs and line ends) laid out per second by
// a measure, for long texts of each kind (262,160 items or 8,208 lines): the
// rate a measure
// charges the meter (TEXT_LAYOUT_UNITS_PER_ITEM) is set from the slowest.
// Arg 0: short lines ("abc\n"); 1: one long line; 2: a line of Japanese
// characters (two or three bytes, glyphs cached); 3: short lines dense with
// runs (colours, sizes, pen moves); 4: choice mode, every line past the
// choices; 5: 6,000 different ideographs in turn (each advance measured by
// the font in the first walk, charged by it, then kept); 6: short lines each
// unlike the line before ("abc\n", "bbc\n", ...), which the measure walks
// one by one where it takes the copies of a line repeated at once.
void BM_TextLayoutItems(benchmark::State& state) {
    SetUpFonts();
    const int kind = static_cast<int>(state.range(0));
    std::string source;
    switch (kind) {
        case 0:
            for (int i = 0; i < 8192 + 16; ++i) source += "abc\n";
            break;
        case 1: source.assign(262144 + 16, 'W'); break;
        case 2:
            for (int i = 0; i < 262144 / 4; ++i) source += "日本語の";
            break;
        case 3:
            for (int i = 0; i < 8192 + 16; ++i) source += "\\c[2]a\\f[30]b\\mx[3]c\\c[0]d\n";
            break;
        case 4:
            for (int i = 0; i < 8192 + 16; ++i) source += "choice\n";
            break;
        case 6:
            for (int i = 0; i < 8192 + 16; ++i) {
                source += static_cast<char>('a' + i % 26);
                source += "bc\n";
            }
            break;
        default:
            // 6,000 different ideographs in turn: the walk lays them out
            // from the advances the font kept after measuring each once.
            for (int i = 0; i < 262144 / 8; ++i) {
                const uint32_t cp = 0x4E00 + static_cast<uint32_t>(i % 6000);
                source += static_cast<char>(0xE0 | (cp >> 12));
                source += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                source += static_cast<char>(0x80 | (cp & 0x3F));
            }
            break;
    }
    g_System.choiceCount = 4;
    const std::string expanded = Text_ExpandCodes(0, 0, 0, false, false, nullptr, nullptr, false, source);
    int64_t items = 0;
    for (auto _ : state) {
        // A fresh engine each time: one given the same text again keeps its
        // measure and walks nothing.
        state.PauseTiming();
        auto e = std::make_unique<Game_TextEngine>();
        e->choiceMode = kind == 4 ? 1 : 0;
        e->instant = 1;
        e->sourceText = expanded;
        state.ResumeTiming();
        e->Render(false, 0.0, 1.0, 1.0);
        items = e->LastWalkItems();
        benchmark::DoNotOptimize(e->lineWidths.size());
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * items);
    state.counters["ns_per_item"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(items), benchmark::Counter::kIsRate |
                                                                              benchmark::Counter::kInvert);
}
BENCHMARK(BM_TextLayoutItems)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The choice window's work on choices with lines past the four choices, by
// the count of lines (arg 1: 4,000 x 1, 4 or 16): its measure of a fresh
// engine and two frames drawn at once. Arg 0 the kind of line: 0 a pen move
// and a letter ("\mx[1]a"), 1 a ruby and a letter ("\r[a,b]c"), 2 line ends alone, 3 a
// letter (the plain case). Linear work keeps the time a line the same at
// every count (time_per_line).
void BM_ChoiceLinesPastTheChoices(benchmark::State& state) {
    SetUpFonts();
    Plat_ResizeBackBuffer(640, 480);
    const int kind = static_cast<int>(state.range(0));
    const int lines = 4000 * static_cast<int>(state.range(1));
    const char* line = kind == 0 ? "\\mx[1]a\n" : kind == 1 ? "\\r[a,b]c\n" : kind == 2 ? "\n" : "a\n";
    std::string source = "A\nB\nC\nD\n";
    for (int i = 0; i < lines; ++i) source += line;
    g_System.choiceCount = 4;
    const std::string expanded = Text_ExpandCodes(0, 0, 0, false, false, nullptr, nullptr, false, source);
    for (auto _ : state) {
        state.PauseTiming();
        auto e = std::make_unique<Game_TextEngine>();
        e->choiceMode = 1;
        e->instant = 1;
        e->sourceText = expanded;
        state.ResumeTiming();
        e->Render(false, 0.0, 1.0, 1.0);
        for (int frame = 0; frame < 2; ++frame) e->Render(true, 0.0, 1.0, 1.0);
        benchmark::DoNotOptimize(e->lineHeights.size());
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
    state.counters["time_per_line"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * lines, benchmark::Counter::kIsRate |
                                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChoiceLinesPastTheChoices)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 4, 16}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

}  // namespace
