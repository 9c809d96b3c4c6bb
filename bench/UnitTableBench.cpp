// The meter's unit row by row: for each primitive a script's commands
// charge the frame's work meter with, at sizes from 1 byte to 8 MiB, the
// nanoseconds a unit takes (x_nominal: that time over 1.5 ns, the unit's
// nominal time; every row should sit within 0.5 to 2). Each row runs its
// primitive as a command does (inside a ScriptWorkScope, so it charges
// exactly what the game's commands charge), many times a pass:
//  - warm: each result dropped before the next call, so the next lands in
//    memory the process already holds, as a game's loop of them does;
//  - fresh: the pass's results all kept until it ends, after the memory of
//    the pass before was given back to the system, so each lands in pages
//    the process takes anew (their faults included). A text a game keeps
//    is a text stored: the text rows keep theirs in the variable store,
//    which grows past the most it held (its fresh charge included).
// Times are the thread's processor time (a machine loaded by others' work
// stretches wall time, not this).
// Run: vorn_bench --benchmark_filter=BM_UnitTable (a release build; the
// table in src/interpreter/README.md is its output).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KanjiList.h"
#include "data/GameFiles.h"
#include "gamedata/Database.h"
#include "CommandWorld.h"
#include "gamedata/CommonEventData.h"
#include "interpreter/CmdEventControl.h"
#include "interpreter/CmdServices.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/LineKinds.h"
#include "interpreter/PreLink.h"
#include "interpreter/GameVariables.h"
#include "interpreter/WorkMeter.h"
#include "platform/DirCache.h"
#include "platform/PngWrite.h"
#include "platform/SafeFile.h"
#include "platform/ScriptWork.h"
#include "platform/Surface.h"
#include "platform/font/FontHandles.h"
#include "platform/font/FontObject.h"
#include "platform/font/KitFont.h"
#include "platform/graphics/ImageCodec.h"
#include "text/EncodedText.h"
#include "writer/DatabaseWriter.h"
#include "writer/EventWriter.h"

namespace {

constexpr double kNominalNs = 1.5;
constexpr std::array<size_t, 6> kSizes = {1, 64, 4096, 65536, size_t{1} << 20, size_t{8} << 20};

struct UnitFolder {
    std::string path;
    UnitFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vorn-units-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        path = tmpl;
    }
    ~UnitFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

UnitFolder& Folder() {
    static UnitFolder folder;
    return folder;
}

// What a call made: a text, or bytes.
struct Made {
    std::string text;
    std::vector<uint8_t> bytes;
    Made() = default;
    Made(std::string t) : text(std::move(t)) {}
};

// A primitive: made ready for a size (outside the time), then called; a
// call returns what it made, kept for the pass in the fresh rows.
struct Primitive {
    const char* name;
    std::function<void(size_t)> ready;
    std::function<Made(size_t)> call;
    // Sizes past this are not asked of it (a command never hands it more).
    size_t maxSize = size_t{8} << 20;
    // False for a primitive that keeps nothing it makes (its fresh row
    // would be its warm one).
    bool makes = true;
    // Before each pass, outside its time.
    std::function<void()> pass = [] {};
    // Before each pass of the warm rows and the fresh rows alike, outside
    // its time.
    std::function<void()> eachPass = [] {};
    // At the end of each pass, inside its time (the frame's end, for work
    // a game finishes there).
    std::function<void()> endPass = [] {};
    // The most calls a pass makes (a glyph is made once: a pass makes no
    // more than the face has).
    size_t maxCalls = 20000;
};


std::string Text(size_t bytes, char c = 'x') { return std::string(bytes, c); }

// The row's memory, and the calls made in its pass so far.
bool s_Fresh = false;
size_t s_Call = 0;

// The processor time of this thread, in seconds.
double ThreadSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A text made by a call, where its row keeps it: in a string of its own
// when fresh (the store grows), dropped when warm.
Made KeepText(std::string text) {
    if (!s_Fresh) return Made(std::move(text));
    g_Variables.WriteString(3000002 + static_cast<int32_t>(s_Call), nullptr, std::move(text));
    return Made();
}

// The variable store afresh, string 1 holding `n` bytes.
void StoreWith(size_t n) {
    std::array<int, VAR_SET_COUNT> sizes{};
    sizes.fill(100);
    g_Variables = Game_Variables(1, sizes);
    g_Variables.WriteString(3000001, nullptr, Text(n));
}

// String 1 searched for `needle`, charged as a string command charges it.
Made Search(size_t n, const std::string& needle) {
    Text_SearchWork work;
    benchmark::DoNotOptimize(Cmd_FindSkippingCodes(*g_Variables.PeekString(3000001), needle, 0, &work));
    ScriptWork_Charge(Interp_SearchUnits(n, work.runs, work.followed));
    return Made();
}

// A folder of `count` empty files whose names are `length` bytes long.
std::string NamesFolder(size_t count, size_t length) {
    const std::string path = Folder().path + "/names" + std::to_string(count) + "x" + std::to_string(length);
    if (std::filesystem::exists(path)) return path;
    std::filesystem::create_directories(path);
    for (size_t k = 0; k < count; ++k) {
        std::string name = std::to_string(100000 + k);
        name = std::string(length > name.size() ? length - name.size() : 0, 'n') + name;
        SafeFile_Write(path, name, "", 0);
    }
    return path;
}

DataBase& Cells() {
    static DataBase db = [] {
        DataBase d = Writer_EmptyDatabase(DB_KIND_VARIABLE);
        Writer_AddType(d, "T", "SS", 2);
        return d;
    }();
    return db;
}

// A database of `rows` rows of one text cell each, all empty: a fresh row
// stores each call's text into a cell of its own.
DataBase& Rows() {
    static DataBase db = [] {
        DataBase d = Writer_EmptyDatabase(DB_KIND_VARIABLE);
        Writer_AddType(d, "R", "S", 20000);
        return d;
    }();
    return db;
}
void EmptyRows() {
    for (int r = 0; r < 20000; ++r) Rows().DB_WriteString(0, r, 0, std::string());
}

// Noise pixels (the hardest image to compress) for the encoders.
Surface Noise(size_t n) {
    const int pixels = static_cast<int>(std::max<size_t>(n / 4, 1));
    Surface s(std::min(pixels, 256), std::max(pixels / 256, 1));
    uint32_t x = 777;
    for (uint32_t& px : s.pixels) {
        x = x * 1664525 + 1013904223;
        px = 0xFF000000u | (x >> 8);
    }
    return s;
}

// The kanji IPAGothic draws, and a handle of the size whose glyph boxes hold
// about `bytes` pixels (sides of 4 to 1,024), made afresh each pass so each
// call makes a glyph anew (kept by the glyph cache, as a text's are).
const std::vector<uint32_t>& Kanji() { return Bench_Kanji(); }
int s_GlyphFont = 0;
size_t s_GlyphNext = 0;
bool s_GlyphFresh = false;
void GlyphFont(size_t bytes, int type, int edge) {
    if (s_GlyphFont > 0) KitFont_Delete(s_GlyphFont);
    if (s_GlyphFresh) FontObject_ForgetGlyphsMost();
    s_GlyphFresh = false;
    const int side = std::clamp(static_cast<int>(std::lround(std::sqrt(static_cast<double>(bytes)))), 4, 1024);
    s_GlyphFont = CreateFontToHandle("IPAGothic", side, 5, type, KITCHARSET_UTF8, edge, 0, -1);
    s_GlyphNext = 0;
}
Made MakeGlyph() {
    FontObject* f = FontHandles_Get(s_GlyphFont);
    if (f != nullptr && !Kanji().empty())
        benchmark::DoNotOptimize(&FontObject_Glyph(*f, Kanji()[s_GlyphNext++ % Kanji().size()]));
    return Made();
}

// The folders' rows take the size as the count of entries (names of 12
// bytes), up to 4,096 (a folder of 65,536 entries costs as much an entry);
// the rows of 200-byte names hold an entry for every 16 bytes of the size
// and one more.
size_t Entries(size_t size) { return std::min<size_t>(std::max<size_t>(size, 1), 4096); }

std::vector<Primitive>& Primitives() {
    static std::vector<Primitive> list = [] {
        StoreWith(0);
        std::vector<Primitive> p;
        // A variable's text read into a new text (the copy every string
        // command makes of its source).
        p.push_back({"text copy", [](size_t n) { StoreWith(n); },
                     [](size_t) -> Made { return g_Variables.ReadString(3000001); }, size_t{8} << 20, false});
        // A copy of string 1 stored (the copy the store charges is the one
        // made to hand it over): in the warm row over the text it replaces
        // (the store having held it), in the fresh row each in a string of
        // its own, so the store grows past the most it held (from a store
        // made afresh each pass).
        static size_t storedSize = 0;
        p.push_back({"text copy stored",
                     [](size_t n) {
                         storedSize = n;
                         StoreWith(n);
                         g_Variables.WriteString(3000002, nullptr, Text(n));
                     },
                     [](size_t) -> Made {
                         g_Variables.WriteString(3000002 + static_cast<int32_t>(s_Fresh ? s_Call : 0), nullptr,
                                                 *g_Variables.PeekString(3000001));
                         return Made();
                     },
                     size_t{8} << 20, true, [] { StoreWith(storedSize); }});
        // A text's codes expanded: plain bytes, and number codes side by side.
        // Fresh: each result stored in a string of its own, as a game
        // keeps one (the store made afresh each pass).
        p.push_back({"expand plain", [](size_t) {},
                     [](size_t n) -> Made {
                         static std::string text;
                         if (text.size() != n) text = Text(n, 'p');
                         return KeepText(Cmd_ExpandCodes(text, -1, -1, 0));
                     },
                     size_t{8} << 20, true, [] { StoreWith(0); }});
        p.push_back({"expand codes", [](size_t) {},
                     [](size_t n) -> Made {
                         static std::string text;
                         if (text.size() != n) {
                             text.clear();
                             text.reserve(n);
                             while (text.size() + 5 <= n) text += "\\v[1]";
                             text.resize(n, 'c');
                         }
                         g_Variables.WriteInt(2000001, 12345);
                         return KeepText(Cmd_ExpandCodes(text, -1, -1, 0));
                     },
                     size_t{8} << 20, true, [] { StoreWith(0); }});
        // A file read whole.
        p.push_back({"file read",
                     [](size_t n) {
                         const std::string t = Text(n, 'r');
                         SafeFile_Write(Folder().path, "read.bin", t.data(), t.size());
                     },
                     [](size_t n) {
                         // Fresh: kept as a command keeps what it reads, in
                         // a string variable of its own (the store charges
                         // the bytes by which the texts kept grow).
                         std::vector<uint8_t> bytes;
                         SafeFile_Read(Folder().path, "read.bin", bytes, n);
                         if (s_Fresh)
                             g_Variables.WriteString(3000002 + static_cast<int32_t>(s_Call), nullptr,
                                                     std::string(bytes.begin(), bytes.end()));
                         Made made;
                         if (!s_Fresh) made.bytes = std::move(bytes);
                         return made;
                     },
                     size_t{8} << 20, true, [] { StoreWith(0); }});
        // The same file written (through a temporary file renamed over it),
        // the pass's files made durable at its end as a frame's are.
        Primitive write{"file write", [](size_t) {},
                        [](size_t n) {
                            static std::string text;
                            if (text.size() != n) text = Text(n, 'w');
                            SafeFile_Write(Folder().path, "write.bin", text.data(), text.size());
                            return Made();
                        },
                        size_t{8} << 20, false};
        write.endPass = [] { SafeFile_SyncWritten(); };
        p.push_back(write);
        // A game file read by name, found in the data folder (its walks in
        // the places before it and its read).
        p.push_back({"game read, found",
                     [](size_t n) {
                         g_BaseDir = Folder().path + "/";
                         g_DataDirName = "Data/";
                         g_DataRoot = g_BaseDir + g_DataDirName;
                         const std::string t = Text(n, 'g');
                         SafeFile_MakeFolders(Folder().path, "Data");
                         SafeFile_Write(g_DataRoot, "Found.txt", t.data(), t.size());
                     },
                     [](size_t) {
                         std::vector<uint8_t> out;
                         GameFiles_Read("Found.txt", out, 1 << 20);
                         return Made();
                     },
                     1, false});
        // A game file read by name, not there (every place walked, every
        // folder looked in: the names kept answer).
        p.push_back({"game read, missing",
                     [](size_t) {
                         g_BaseDir = Folder().path + "/";
                         g_DataDirName = "Data/";
                         g_DataRoot = g_BaseDir + g_DataDirName;
                     },
                     [](size_t) {
                         std::vector<uint8_t> out;
                         GameFiles_Read("Missing.common", out, 1 << 20);
                         return Made();
                     },
                     1, false});
        // A name looked up in a folder of so many entries: read from the
        // disk (nothing kept), or answered by the names kept (a miss).
        p.push_back({"folder read", [](size_t n) { NamesFolder(Entries(n), 12); },
                     [](size_t n) -> Made {
                         Plat_ForgetFolderListings();
                         return Plat_FolderEntryNoCaseAt(NamesFolder(Entries(n), 12), "none.png");
                     },
                     4096, false});
        p.push_back({"folder read, 200-byte names", [](size_t n) { NamesFolder(Entries(n / 16 + 1), 200); },
                     [](size_t n) -> Made {
                         Plat_ForgetFolderListings();
                         return Plat_FolderEntryNoCaseAt(NamesFolder(Entries(n / 16 + 1), 200), "none.png");
                     },
                     4096, false});
        p.push_back({"folder miss, kept", [](size_t n) { Plat_FolderEntryNoCaseAt(NamesFolder(Entries(n), 12), "x"); },
                     [](size_t n) -> Made { return Plat_FolderEntryNoCaseAt(NamesFolder(Entries(n), 12), "none.png"); },
                     4096, false});
        p.push_back({"folder hit, kept", [](size_t n) { Plat_FolderEntryNoCaseAt(NamesFolder(Entries(n), 12), "x"); },
                     [](size_t n) -> Made {
                         // The first entry's name in small letters: found in
                         // another letter case.
                         return Plat_FolderEntryNoCaseAt(NamesFolder(Entries(n), 12), "nnnnnn100000");
                     },
                     4096, false});
        p.push_back({"folder listed", [](size_t n) { NamesFolder(Entries(n), 12); },
                     [](size_t n) {
                         std::vector<std::string> names;
                         SafeFile_List(NamesFolder(Entries(n), 12), "", names);
                         return Made();
                     },
                     4096, false});
        // A database cell read into a new text, and a text stored in one.
        // Fresh: each read kept in a string variable of its own, as a
        // command keeps it (the store charges the bytes the texts kept grow by).
        p.push_back({"cell read", [](size_t n) { Cells().DB_WriteString(0, 0, 0, Text(n)); },
                     [](size_t) -> Made {
                         if (!s_Fresh) return Cells().DB_ReadString(0, 0, 0);
                         g_Variables.WriteString(3000002 + static_cast<int32_t>(s_Call), nullptr,
                                                 Cells().DB_ReadString(0, 0, 0));
                         return Made();
                     },
                     size_t{8} << 20, true, [] { StoreWith(0); }});
        // Warm: over the cell's own memory; fresh: each into an empty cell
        // of its own (as an import's first rows, or texts longer than the
        // cell held), whose memory is new.
        p.push_back({"cell assign", [](size_t) {},
                     [](size_t n) {
                         static std::string text;
                         if (text.size() != n) text = Text(n, 'a');
                         if (s_Fresh) Rows().DB_AssignString(0, static_cast<int>(s_Call), 0, text);
                         else Cells().DB_AssignString(0, 1, 0, text);
                         return Made();
                     },
                     size_t{8} << 20, true, EmptyRows});
        // A CSV text's pass (its rows counted) of so many bytes of short fields.
        p.push_back({"csv pass", [](size_t) {},
                     [](size_t n) {
                         static DataBase db = [] {
                             DataBase d = Writer_EmptyDatabase(DB_KIND_USER);
                             Writer_AddType(d, "T", std::string(8, 'S'), 1);
                             return d;
                         }();
                         static std::string csv;
                         static size_t made = 0;
                         if (made != n) {
                             csv.clear();
                             while (csv.size() < n) csv += "\"ab\",cd,1,\"e\"\"f\",\r\n";
                             csv.resize(n);
                             made = n;
                         }
                         benchmark::DoNotOptimize(db.DB_ReadCsvText(csv, 0, 0, 1 << 30, false));
                         return Made();
                     },
                     size_t{8} << 20, false});
        // A CSV text made from so many bytes of rows of short cells (an
        // export).
        p.push_back({"csv made", [](size_t) {},
                     [](size_t n) {
                         static DataBase db;
                         static size_t made = 0;
                         if (made != n) {
                             // Rows of 8 cells of 6 bytes each, about 56 bytes a row.
                             db = Writer_EmptyDatabase(DB_KIND_USER);
                             const int rows = static_cast<int>(std::max<size_t>(n / 56, 1));
                             Writer_AddType(db, "T", std::string(8, 'S'), rows);
                             for (int r = 0; r < rows; ++r)
                                 for (int c = 0; c < 8; ++c) db.DB_WriteString(0, r, c, "abcdef");
                             made = n;
                         }
                         return Made(db.DB_FormatCsv(0, 0, db.DB_GetDataCount(0)));
                     },
                     size_t{8} << 20, false});
        // An image of size/4 pixels (a row of 256) encoded.
        p.push_back({"png encode", [](size_t) {},
                     [](size_t n) {
                         std::string out;
                         Plat_EncodePng(Noise(n), out);
                         return Made(std::move(out));
                     },
                     size_t{1} << 20, false});
        // A text appended to string 2 in place. Warm: the store has held
        // 8 MiB, and the text is emptied when the next would pass it.
        // Fresh: the text grows past the most the store held (a log built
        // without end), on to the next string at 8 MiB.
        static int32_t appendTarget = 3000002;
        p.push_back({"text append",
                     [](size_t) {
                         StoreWith(0);
                         g_Variables.WriteString(3000002, nullptr, Text(size_t{8} << 20));
                         g_Variables.WriteString(3000002, nullptr, "");
                     },
                     [](size_t n) -> Made {
                         static std::string tail;
                         if (tail.size() != n) tail = Text(n, 'a');
                         if (g_Variables.PeekString(appendTarget)->size() + n > (size_t{8} << 20)) {
                             if (s_Fresh) ++appendTarget;
                             else g_Variables.WriteString(appendTarget, nullptr, "");
                         }
                         g_Variables.AppendString(appendTarget, tail);
                         return Made();
                     },
                     size_t{8} << 20, true, [] {
                         StoreWith(0);
                         appendTarget = 3000002;
                     }});
        // A text searched for what it does not hold (the string operations'
        // searches), charged as a string command charges the bytes it walks
        // and what it stops at: a text of the needle's first letter.
        p.push_back({"text scan", [](size_t n) { StoreWith(n); }, [](size_t n) { return Search(n, "xy"); },
                     size_t{8} << 20, false});
        p.push_back({"jpeg encode", [](size_t) {},
                     [](size_t n) {
                         Made made;
                         Gfx_EncodeJpeg(Noise(n), 90, false, made.bytes);
                         return made;
                     },
                     size_t{8} << 20, false});
        // A glyph made (anti-aliased, and with an edge of radius 4) whose box
        // holds about size pixels, kept by the glyph cache.
        Primitive glyph{"glyph made", [](size_t) {}, [](size_t) { return MakeGlyph(); }, size_t{1} << 20, true};
        static size_t glyphSize = 0;
        glyph.ready = [](size_t n) { glyphSize = n; };
        glyph.eachPass = [] { GlyphFont(glyphSize, KITFONT_ANTIALIAS_8X8, 0); };
        // Fresh: the store's memory given back with the rest, so the glyphs
        // it keeps take pages anew, as when it first grows.
        glyph.pass = [] { s_GlyphFresh = true; };
        glyph.maxCalls = 2000;
        p.push_back(glyph);
        glyph.name = "glyph made, edged";
        glyph.eachPass = [] { GlyphFont(glyphSize, KITFONT_ANTIALIAS_EDGE_8X8, 4); };
        p.push_back(glyph);
        // The same searches where they stop most: a text of escaped
        // backslashes (a run every three bytes, each stepped over), and a
        // needle of four bytes in a text of its first letter (a partial
        // match followed at every byte).
        p.push_back({"text scan, runs",
                     [](size_t n) {
                         StoreWith(0);
                         std::string text;
                         text.reserve(n + 3);
                         while (text.size() < n) text += "\x01\x02\x01";
                         text.resize(n);
                         g_Variables.WriteString(3000001, nullptr, text);
                     },
                     [](size_t n) { return Search(n, "xy"); }, size_t{8} << 20, false});
        p.push_back({"text scan, long needle", [](size_t n) { StoreWith(n); },
                     [](size_t n) { return Search(n, "xxxy"); }, size_t{8} << 20, false});
        return p;
    }();
    return list;
}

void GiveMemoryBack() { ::malloc_trim(0); }

// A row's counters: the time of a unit, over its nominal time, and the units
// a call drew.
void ReportUnits(benchmark::State& state, double seconds, uint64_t units, size_t calls) {
    const double perUnit = units > 0 ? seconds * 1e9 / static_cast<double>(units) : 0;
    state.counters["ns_per_unit"] = perUnit;
    state.counters["x_nominal"] = perUnit / kNominalNs;
    state.counters["units_a_call"] = static_cast<double>(units) / static_cast<double>(state.iterations() * calls);
}

void BM_UnitTable(benchmark::State& state) {
    const size_t which = static_cast<size_t>(state.range(0));
    if (which >= Primitives().size()) {
        state.SkipWithError("no such primitive");
        for (auto _ : state) {}
        return;
    }
    Primitive& prim = Primitives()[which];
    const size_t size = kSizes[static_cast<size_t>(state.range(1))];
    const bool fresh = state.range(2) != 0;
    if (size > prim.maxSize || (fresh && !prim.makes)) {
        state.SkipWithError("not a row of this primitive");
        for (auto _ : state) {}
        return;
    }
    state.SetLabel(std::string(prim.name) + (fresh ? ", fresh" : ", warm") + ", " + std::to_string(size));
    prim.ready(size);
    // A warm row's memory is in use before its first pass: one call made
    // and dropped, its units not counted.
    if (!fresh) {
        prim.eachPass();
        ScriptWorkScope scope;
        benchmark::DoNotOptimize(prim.call(size).text.data());
        g_CommandWorkThisFrame = 0;
    }
    // Enough calls a pass to take a few ms, and no more than 32 MiB of
    // results kept.
    const size_t calls = std::clamp<size_t>((size_t{32} << 20) / std::max<size_t>(size, 1), 1, prim.maxCalls);
    double total = 0;
    uint64_t units = 0;
    std::vector<Made> kept;
    kept.reserve(calls);
    for (auto _ : state) {
        kept.clear();
        kept.shrink_to_fit();
        // The list's own pages touched before the time starts: a call's
        // result kept is the call's cost, the list's faults are not.
        kept.resize(calls);
        kept.clear();
        s_Fresh = fresh;
        s_Call = 0;
        if (fresh) prim.pass();
        prim.eachPass();
        if (fresh) GiveMemoryBack();
        g_CommandWorkThisFrame = 0;
        const double start = ThreadSeconds();
        {
            ScriptWorkScope scope;
            for (size_t k = 0; k < calls; ++k) {
                Made made = prim.call(size);
                ++s_Call;
                if (fresh) kept.push_back(std::move(made));
                else benchmark::DoNotOptimize(made.text.data());
            }
            prim.endPass();
        }
        total += ThreadSeconds() - start;
        units += static_cast<uint64_t>(g_CommandWorkThisFrame);
    }
    g_CommandWorkThisFrame = 0;
    ReportUnits(state, total, units, calls);
}
BENCHMARK(BM_UnitTable)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 24, 1), benchmark::CreateDenseRange(0, 5, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The label jump's rows, timed in the thread's processor time (a loaded
// machine's other work left out). The size is the list's lines for the
// walks, the jump's text's bytes for the lookup and the labels with codes
// looked at for their expansion:
//  - label index built: a run's first jump by text in a list of comments
//    and variable operations (its index built over every line, then the
//    lookup);
//  - label walk: a copy of a linked list (links without loop parents)
//    jumping back over empty loops to its first line, walking the list to
//    the jump;
//  - label lookup: a jump to "\s[1]", string 1 a text of the size, to the
//    label of that text, through an index built before;
//  - labels with codes: a jump to a plain label below so many labels whose
//    texts have codes ("\s[2]" and a number, string 2 = "x"), each expanded.
// Warm: the same list for every call. Cold: calls go round copies of the
// list (96 MiB of lines at least) made before the pass, so each meets lines
// no cache holds, and the indexes built are kept to the pass's end (they
// land in fresh memory).
EventCommand UnitLine(std::vector<int32_t> args, std::vector<std::string> strings = {}) {
    return Writer_MakeCommand(std::move(args), std::move(strings));
}

std::vector<EventCommand> LabelList(int row, size_t size) {
    std::vector<EventCommand> l;
    switch (row) {
        case 0:
            l.push_back(UnitLine({213}, {"end"}));
            for (size_t k = 0; l.size() + 2 < std::max<size_t>(size, 3); ++k)
                l.push_back(k % 2 ? UnitLine({121, 2000001, 2000001, 1, 0}) : UnitLine({103}, {"a comment"}));
            l.push_back(UnitLine({212}, {"end"}));
            break;
        case 1:
            l.push_back(UnitLine({212}, {"L"}));
            while (l.size() + 2 < std::max<size_t>(size, 3)) {
                l.push_back(UnitLine({170}));
                l.push_back(UnitLine({498}));
            }
            l.push_back(UnitLine({213}, {"L"}));
            break;
        case 2:
            l = {UnitLine({212}, {Text(size, 'l')}), UnitLine({213}, {"\\s[1]"})};
            break;
        default:
            for (size_t k = 0; k < size; ++k) l.push_back(UnitLine({212}, {"\\s[2]" + std::to_string(k)}));
            l.push_back(UnitLine({212}, {"end"}));
            l.push_back(UnitLine({213}, {"end"}));
            break;
    }
    l.push_back(UnitLine({-1}));
    return l;
}

// Puts `v` out of every cache.
template <class T>
void Evict(const std::vector<T>& v) {
#if defined(__x86_64__)
    const auto* p = reinterpret_cast<const char*>(v.data());
    const size_t bytes = v.size() * sizeof(T);
    for (size_t b = 0; b < bytes; b += 64) __builtin_ia32_clflush(p + b);
    if (bytes) __builtin_ia32_clflush(p + bytes - 1);
    __builtin_ia32_mfence();
#else
    (void)v;
#endif
}

void BM_UnitTableLabels(benchmark::State& state) {
    const int row = static_cast<int>(state.range(0));
    const size_t size = kSizes[static_cast<size_t>(state.range(1))];
    const bool cold = state.range(2) != 0;
    static const char* const kNames[] = {"label index built", "label walk", "label lookup", "labels with codes"};
    const bool lines = row <= 1;
    if ((lines && (size < 64 || size > (size_t{1} << 20))) || (row == 3 && size > 65536)) {
        state.SkipWithError("not a row of this primitive");
        for (auto _ : state) {}
        return;
    }
    state.SetLabel(std::string(kNames[row]) + (cold ? ", cold" : ", warm") + ", " + std::to_string(size));
    Bench_SetupCommands();
    g_Variables.WriteString(3000001, nullptr, Text(size, 'l'));
    g_Variables.WriteString(3000002, nullptr, "x");
    // The walk's list: a linked common event's, copied.
    std::vector<EventCommand> list = LabelList(row, size);
    if (row == 1) {
        CommonEvent_ResizeList(1);
        g_CommonEvents[0].commands = list;
        Interp_PrelinkCommonEvents();
        list = g_CommonEvents[0].commands;
    }
    const size_t lineBytes = 200;
    const size_t copies =
        cold ? std::max<size_t>(1, (size_t{96} << 20) / std::max<size_t>(list.size() * lineBytes + size, 1)) : 1;
    const size_t work = lines ? list.size() : row == 3 ? size * 64 : size;
    const size_t calls = std::clamp<size_t>((size_t{16} << 20) / std::max<size_t>(work, 1), 1, 20000);
    const int from = row == 0 ? 0 : static_cast<int>(list.size()) - 2;
    const auto jumpOn = [&](Game_Interpreter& in) {
        const std::vector<EventCommand>& l = *in.CommandList();
        in.line = from;
        in.currentCommand = &l[static_cast<size_t>(from)];
        ScriptWorkScope scope;
        benchmark::DoNotOptimize(Cmd_JumpToLabel(in));
    };
    double total = 0;
    uint64_t units = 0;
    if (lines) {
        // One run, live as a script's is when it jumps, holding its list as
        // a map page's or a called common event's run does, with the kinds
        // of its lines. Each call puts the next copy of the list (and its
        // kinds, made as a run makes them) into it: what lies in memory no
        // cache holds in the cold row is the list, not the run's own state
        // (which costs any command of a run gone cold alike). The index
        // rows drop the index before each call, as a new run does; the
        // cold one keeps what each call builds to the pass's end, so the
        // next lands in memory the process takes anew.
        Game_Interpreter in;
        in.StartOwnRun(list, -1, -1);
        std::vector<std::pair<std::vector<EventCommand>, Interp_LineKinds>> store(copies);
        for (auto& [l, kinds] : store) {
            l = list;
            Interp_FillLineKinds(kinds, l);
        }
        // The kinds of a list's lines are a sixtieth of its records, so
        // going round the copies would leave them in the outer cache: the
        // cold row puts every copy's out of the caches before a pass (out
        // of its time) and meets each copy once in it.
        const size_t passCalls = cold ? std::min(calls, copies) : calls;
        for (auto _ : state) {
            std::vector<std::shared_ptr<Interp_LabelIndex>> built;
            if (row == 0 && cold) built.reserve(passCalls);
            if (cold) {
                for (const auto& copy : store) Evict(copy.second.kinds);
                Evict(in.ownKinds.kinds);
            }
            g_CommandWorkThisFrame = 0;
            const double start = ThreadSeconds();
            for (size_t k = 0; k < passCalls; ++k) {
                auto& [l, kinds] = store[k % copies];
                std::swap(in.ownCommands, l);
                std::swap(in.ownKinds, kinds);
                if (row == 0 && cold) built.push_back(std::move(in.labelIndex));
                else if (row == 0) in.labelIndex.reset();
                jumpOn(in);
            }
            total += ThreadSeconds() - start;
            units += static_cast<uint64_t>(g_CommandWorkThisFrame);
        }
    } else {
        // The lookups' runs, one a copy of the list, handed theirs, each
        // with its index built before the pass.
        std::vector<std::vector<EventCommand>> lists(copies, list);
        std::vector<std::unique_ptr<Game_Interpreter>> runs;
        for (auto& l : lists) {
            runs.push_back(std::make_unique<Game_Interpreter>());
            runs.back()->StartExternalRun(&l, -1, -1);
            jumpOn(*runs.back());
        }
        for (auto _ : state) {
            g_CommandWorkThisFrame = 0;
            const double start = ThreadSeconds();
            for (size_t k = 0; k < calls; ++k) jumpOn(*runs[k % copies]);
            total += ThreadSeconds() - start;
            units += static_cast<uint64_t>(g_CommandWorkThisFrame);
        }
    }
    g_CommandWorkThisFrame = 0;
    ReportUnits(state, total, units, lines && cold ? std::min(calls, copies) : calls);
}
BENCHMARK(BM_UnitTableLabels)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 3, 1), benchmark::CreateDenseRange(0, 5, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
