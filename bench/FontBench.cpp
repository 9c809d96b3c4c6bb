#include "KanjiList.h"
#include "platform/BackBuffer.h"
#include "platform/ScriptWork.h"
#include "platform/font/FontDraw.h"
#include "platform/font/FontHandles.h"
#include "platform/font/FontRegistry.h"
#include "platform/font/FontText.h"
#include "platform/font/KitFont.h"
#include "text/FontCache.h"
#include "text/TextEngine.h"
#include "text/TextExpand.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

// Text drawing with a warm glyph cache, in glyphs per second. The width
// measurement walks the same text and cache without drawing: the baseline.
namespace {

const char* kLine = "The quick brown fox jumps over the lazy dog. こんにちは、世界";

int WarmFont(int type, int edge) {
    Plat_ResizeBackBuffer(640, 480);
    int h = CreateFontToHandle("DejaVu Sans", 24, 5, type, KITCHARSET_UTF8, edge, 0, -1);
    if (h > 0) KitString_Draw(0, 0, kLine, 0xFFFFFF, h, 0);  // fills the glyph cache
    return h;
}

int Glyphs() {
    int n = 0;
    for (const char* p = kLine; *p; ++p) n += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
    return n;
}

void Run(benchmark::State& state, int type, int edge, double scale) {
    int h = WarmFont(type, edge);
    if (h <= 0) {
        state.SkipWithError("no font: install fonts-dejavu-core");
        return;
    }
    for (auto _ : state) {
        if (scale == 1.0)
            benchmark::DoNotOptimize(KitString_Draw(8, 100, kLine, 0xFFFFFF, h, 0x000080));
        else
            benchmark::DoNotOptimize(KitString_DrawScaled(8, 100, scale, scale, kLine, 0xFFFFFF, h, 0x000080));
    }
    state.SetItemsProcessed(state.iterations() * Glyphs());
    KitFont_DeleteAll();
}

}  // namespace

static void BM_FontWidthWarm(benchmark::State& state) {
    int h = WarmFont(KITFONT_ANTIALIAS_8X8, 0);
    if (h <= 0) {
        state.SkipWithError("no font: install fonts-dejavu-core");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(KitString_GetWidth(kLine, -1, h));
    state.SetItemsProcessed(state.iterations() * Glyphs());
    KitFont_DeleteAll();
}
BENCHMARK(BM_FontWidthWarm);

static void BM_FontDrawPlainWarm(benchmark::State& state) { Run(state, KITFONT_NORMAL, 0, 1.0); }
BENCHMARK(BM_FontDrawPlainWarm);

static void BM_FontDrawAntialiasEdgeWarm(benchmark::State& state) { Run(state, KITFONT_ANTIALIAS_EDGE_8X8, 2, 1.0); }
BENCHMARK(BM_FontDrawAntialiasEdgeWarm);

static void BM_FontDrawScaledWarm(benchmark::State& state) { Run(state, KITFONT_ANTIALIAS_8X8, 0, 1.5); }
BENCHMARK(BM_FontDrawScaledWarm);

// ---------------------------------------------------------------------------
// What making a glyph costs, first time, by pixel size (arg 1) and kind (arg 0):
//   0 plain, 1 anti-aliased, 2..10 anti-aliased with an edge of radius 1..9,
//   11 bold emboldened (IPAGothic has no bold face), 12 oblique (no italic
//   face), 13 a fallback face (kanji asked of DejaVu Sans: found in another
//   face, the lookup included), 14 a character no face has (private use:
//   every face is searched, then the missing-glyph box is drawn).
// Each glyph is a character the handle has not made before. ns_per_glyph and
// area (the made box, w x h, edges included) set the rates of
// platform/font/FontObject.h; ns_per_unit is the time over the units the
// make charged inside a command, which must stay at or under 1.5.
// BM_FontAdvanceMake measures the same characters' widths only. Sizes run
// largest first: a handle of 300 glyphs of 1,024 pixels holds some 500 MB,
// and the allocator's work after it is freed (tens of ms) would otherwise
// land on the smallest glyphs of the next run.

namespace {

struct MakeKind {
    const char* face;
    int type, edge, thickness, italic;
    bool fallback, missing;
};

MakeKind KindOf(int k) {
    if (k == 0) return {"IPAGothic", KITFONT_NORMAL, 0, 5, 0, false, false};
    if (k == 1) return {"IPAGothic", KITFONT_ANTIALIAS_8X8, 0, 5, 0, false, false};
    if (k <= 10) return {"IPAGothic", KITFONT_ANTIALIAS_EDGE_8X8, k - 1, 5, 0, false, false};
    if (k == 11) return {"IPAGothic", KITFONT_ANTIALIAS_8X8, 0, 9, 0, false, false};
    if (k == 12) return {"IPAGothic", KITFONT_ANTIALIAS_8X8, 0, 5, 1, false, false};
    if (k == 13) return {"DejaVu Sans", KITFONT_ANTIALIAS_8X8, 0, 5, 0, true, false};
    return {"DejaVu Sans", KITFONT_ANTIALIAS_EDGE_8X8, 9, 9, 1, false, true};
}

std::string Utf8(uint32_t cp) {
    std::string s;
    FontText_Append(cp, s);
    return s;
}

// Kanji IPAGothic draws, in order.
const std::vector<uint32_t>& Kanji() { return Bench_Kanji(); }

// Characters a fallback or missing kind has not asked for before in this
// process (the face lookups are remembered for the rest of the run).
size_t g_nextFallback = 0;
uint32_t g_nextMissing = 0xF0000;

void RunMake(benchmark::State& state, bool widthOnly) {
    const int kind = static_cast<int>(state.range(0)), size = static_cast<int>(state.range(1));
    const MakeKind m = KindOf(kind);
    const std::vector<uint32_t>& kanji = Kanji();
    if (kanji.empty()) {
        state.SkipWithError("no IPAGothic: install fonts-ipafont-gothic");
        return;
    }
    Plat_ResizeBackBuffer(64, 64);
    auto create = [&] { return CreateFontToHandle(m.face, size, m.thickness, m.type, KITCHARSET_UTF8, m.edge, m.italic, -1); };
    int h = create();
    size_t next = 0;
    double seconds = 0, area = 0;
    uint64_t units = 0, made = 0;
    for (auto _ : state) {
        uint32_t cp;
        if (m.missing) {
            cp = g_nextMissing++;
        } else if (m.fallback) {
            cp = kanji[g_nextFallback++ % kanji.size()];
        } else {
            if (next == kanji.size()) {
                state.PauseTiming();
                KitFont_Delete(h);
                h = create();
                next = 0;
                state.ResumeTiming();
            }
            cp = kanji[next++];
        }
        const std::string s = Utf8(cp);
        FontObject* f = FontHandles_Get(h);
        g_CommandWorkThisFrame = 0;
        const auto start = std::chrono::steady_clock::now();
        {
            ScriptWorkScope command;
            if (widthOnly)
                benchmark::DoNotOptimize(FontDraw_Width(*f, s.data(), s.size()));
            else
                benchmark::DoNotOptimize(&FontObject_Glyph(*f, cp));
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        units += static_cast<uint64_t>(g_CommandWorkThisFrame);
        g_CommandWorkThisFrame = 0;
        if (!widthOnly) {
            const FontGlyph& g = FontObject_Glyph(*f, cp);
            area += static_cast<double>(g.w) * g.h;
        }
        ++made;
    }
    KitFont_Delete(h);
    state.counters["ns_per_glyph"] = made ? seconds * 1e9 / static_cast<double>(made) : 0;
    state.counters["area"] = made ? area / static_cast<double>(made) : 0;
    state.counters["ns_per_unit"] = units ? seconds * 1e9 / static_cast<double>(units) : 0;
}

void MakeArgs(benchmark::internal::Benchmark* b) {
    for (int kind = 0; kind <= 14; ++kind)
        for (int size : {1024, 256, 128, 64, 32, 16, 8}) b->Args({kind, size});
}

}  // namespace

static void BM_FontGlyphMake(benchmark::State& state) { RunMake(state, false); }
BENCHMARK(BM_FontGlyphMake)->Apply(MakeArgs)->Iterations(300);

static void BM_FontAdvanceMake(benchmark::State& state) { RunMake(state, true); }
BENCHMARK(BM_FontAdvanceMake)->Apply(MakeArgs)->Iterations(300);

// A text of 262,208 items (lines of 31
// characters running through `distinct` different ones in turn), in a text
// engine with IPAGothic: the measuring walk a string picture's show makes,
// inside a command. Arg 0: distinct characters; arg 1: 0 the first walk
// (fonts fresh, the faces each character falls back to remembered from the
// run before), 1 a second walk (fonts kept), 2 a drawing walk after a measure
// (the screen shows a few hundred of them), 3 the first walk of the process
// (the fonts' answers forgotten too: every fallback looked up afresh); arg 2:
// which characters, 0 kanji from U+4E00 (past the kanji IPAGothic has, the
// rest come from fallback faces or the missing box), 1 characters no face has
// (planes 4 to 13, unassigned), 2 the private-use area U+E000..U+F8FF (a few
// in a symbol face, the rest in none).
// ns_per_unit: the walk's time over the units it charged (at most 1.5).
static void BM_FontWalkDistinct(benchmark::State& state) {
    const int distinct = static_cast<int>(state.range(0)), mode = static_cast<int>(state.range(1));
    const int which = static_cast<int>(state.range(2));
    const uint32_t base = which == 1 ? 0x40000 : which == 2 ? 0xE000 : 0x4E00;
    const uint32_t span = which == 2 ? 0x1900 : static_cast<uint32_t>(distinct);
    Game_FontCache::Flush();
    g_FontCache.defaultFace = "IPAGothic";
    g_FontCache.slotFaces.assign(5, "IPAGothic");
    g_FontCache.slotCharSets.assign(5, 7);
    g_FontCache.antialiasIndex = 1;
    g_FontCache.plainFontType = 34;
    g_FontCache.edgeFontType = 35;
    Plat_ResizeBackBuffer(640, 480);
    std::string source;
    for (int i = 0, n = 0; n < 262144 + 64; ++i, ++n) {
        source += Utf8(base + static_cast<uint32_t>(i % distinct) % span);
        if (i % 31 == 30) source += '\n', ++n;
    }
    const std::string expanded = Text_ExpandCodes(0, 0, 0, false, false, nullptr, nullptr, false, source);
    Game_TextEngine e;
    double best = -1;
    uint64_t units = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (mode == 0 || mode == 3) Game_FontCache::Flush();
        if (mode == 3) FontReg_Forget();
        // A fresh engine: one given the same text again keeps its layout.
        e = Game_TextEngine();
        e.sourceText = expanded;
        e.instant = 1;
        if (mode == 2) e.Render(false, 0.0, 1.0, 1.0);
        g_CommandWorkThisFrame = 0;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        {
            ScriptWorkScope command;
            e.Render(mode == 2, 0.0, 1.0, 1.0);
        }
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = best < 0 ? secs : std::min(best, secs);
        units = static_cast<uint64_t>(g_CommandWorkThisFrame);
        g_CommandWorkThisFrame = 0;
    }
    state.counters["walk_ms"] = best * 1000;
    state.counters["items"] = static_cast<double>(e.LastWalkItems());
    state.counters["ns_per_unit"] = units ? best * 1e9 / static_cast<double>(units) : 0;
    Game_FontCache::Flush();
}
BENCHMARK(BM_FontWalkDistinct)
    ->Args({6000, 0, 0})->Args({20000, 0, 0})->Args({20000, 1, 0})->Args({20000, 2, 0})->Args({20000, 3, 0})
    ->Args({262144, 3, 1})->Args({262144, 0, 1})->Args({262144, 1, 1})->Args({6400, 3, 2})->Args({6400, 0, 2})
    ->Iterations(2)->Unit(benchmark::kMillisecond);

// What making a font handle costs (CreateFontToHandle: the face resolved,
// opened once a run, set to the size; FontObject.h FONT_HANDLE_UNITS), by
// face (arg 0: 0 "IPAGothic", 1 "DejaVu Sans", 2 "Meiryo", a name resolved
// through its stand-ins, 3 "Arial"), sizes cycling 4..128 as a text of size
// codes asks for them. Then what its first advances cost (arg 1 = 1): the
// first character a fresh handle measures (the face set up at the handle's
// size) against the next (new_ns, a character not measured before on a
// handle that measured one); and arg 1 = 2, the same next characters with
// the face's size changed in between (another handle measured between
// them), as a text that changes size before each character does.
// ns_per_unit: time over the units charged inside a command (at most 1.5).
static void BM_FontHandleMake(benchmark::State& state) {
    const char* faces[] = {"IPAGothic", "DejaVu Sans", "Meiryo", "Arial"};
    const char* face = faces[state.range(0)];
    const int advances = static_cast<int>(state.range(1));
    const std::vector<uint32_t>& kanji = Kanji();
    if (kanji.empty()) {
        state.SkipWithError("no IPAGothic: install fonts-ipafont-gothic");
        return;
    }
    Plat_ResizeBackBuffer(64, 64);
    // The face opened and its lookups made once, as a running game has.
    KitFont_Delete(CreateFontToHandle(face, 16, 5, KITFONT_ANTIALIAS_8X8, KITCHARSET_UTF8, 0, 0, -1));
    std::vector<int> handles;
    double createSecs = 0, firstSecs = 0, nextSecs = 0;
    uint64_t createUnits = 0, firstUnits = 0, nextUnits = 0, n = 0;
    size_t next = 0;
    auto timed = [&](auto&& work, double& secs, uint64_t& units) {
        g_CommandWorkThisFrame = 0;
        const auto start = std::chrono::steady_clock::now();
        {
            ScriptWorkScope command;
            work();
        }
        secs += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        units += static_cast<uint64_t>(g_CommandWorkThisFrame);
        g_CommandWorkThisFrame = 0;
    };
    int other = CreateFontToHandle(face, 200, 5, KITFONT_ANTIALIAS_8X8, KITCHARSET_UTF8, 0, 0, -1);
    for (auto _ : state) {
        const int size = 4 + static_cast<int>(n % 125);
        int h = -1;
        timed([&] { h = CreateFontToHandle(face, size, 5, KITFONT_ANTIALIAS_8X8, KITCHARSET_UTF8, 0, 0, -1); },
              createSecs, createUnits);
        if (advances > 0 && h > 0) {
            const std::string first = Utf8(kanji[next++ % kanji.size()]);
            const std::string second = Utf8(kanji[next++ % kanji.size()]);
            timed([&] { benchmark::DoNotOptimize(KitString_GetWidth(first.c_str(), -1, h)); }, firstSecs,
                  firstUnits);
            if (advances == 2) {
                const std::string between = Utf8(kanji[next++ % kanji.size()]);
                KitString_GetWidth(between.c_str(), -1, other);
            }
            timed([&] { benchmark::DoNotOptimize(KitString_GetWidth(second.c_str(), -1, h)); }, nextSecs,
                  nextUnits);
        }
        handles.push_back(h);
        ++n;
        if (handles.size() == 125) {
            state.PauseTiming();
            for (int old : handles) KitFont_Delete(old);
            handles.clear();
            state.ResumeTiming();
        }
    }
    for (int old : handles) KitFont_Delete(old);
    KitFont_Delete(other);
    const double per = n ? 1e9 / static_cast<double>(n) : 0;
    state.counters["create_ns"] = createSecs * per;
    state.counters["create_ns_per_unit"] = createUnits ? createSecs * 1e9 / static_cast<double>(createUnits) : 0;
    if (advances > 0) {
        state.counters["first_ns"] = firstSecs * per;
        state.counters["first_ns_per_unit"] = firstUnits ? firstSecs * 1e9 / static_cast<double>(firstUnits) : 0;
        state.counters["new_ns"] = nextSecs * per;
        state.counters["new_ns_per_unit"] = nextUnits ? nextSecs * 1e9 / static_cast<double>(nextUnits) : 0;
    }
}
BENCHMARK(BM_FontHandleMake)
    ->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({3, 0})->Args({0, 1})->Args({1, 1})->Args({0, 2})->Args({1, 2})
    ->Iterations(1000);
