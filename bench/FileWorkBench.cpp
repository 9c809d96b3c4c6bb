// The rates at which a script's file, database, CSV and image work draws on
// the frame's meter (platform/FileWorkRates.h). Each row runs one primitive
// as a command would (inside a ScriptWorkScope) on the largest input a
// command hands it, and reports ns_per_unit: its time over the units it
// charged. A unit is meant to be about 1.5 ns of one core: the slowest case
// of each kind sets its rate, so that it sits at 1.0 to 1.8 ns a unit as the
// text rows do, and the kind's other cases draw more than they cost. Work
// that waits on the disk draws fixed units too (no clock is read, so a
// game's frames are the same on every machine). A write waits on no disk:
// its open, rename and folder lookups are a floor set from the empty write's
// row here (its ms over 1.5 ns), its bytes and a copy's reads rates set from
// the 64 MiB rows, the frame's sync of what it wrote made between passes,
// outside their time, as a frame's end makes it; the sync a save waits for
// has a floor of its own from the durable write's row, on an ordinary disk,
// quiet. SaveBench's rows do the same for saves.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AsCommand.h"
#include "CommandWorld.h"
#include "data/GameFiles.h"
#include "gamedata/Database.h"
#include "platform/DirCache.h"
#include "platform/PngWrite.h"
#include "platform/SafeFile.h"
#include "platform/Surface.h"
#include "platform/graphics/ImageCodec.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/WorkMeter.h"
#include "writer/DatabaseWriter.h"
#include "writer/EventWriter.h"

namespace {

struct BenchFolder {
    std::string path;
    BenchFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vorn-filework-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        path = tmpl;
    }
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

BenchFolder& Folder() {
    static BenchFolder folder;
    return folder;
}

std::vector<uint8_t> Noise(size_t bytes) {
    std::vector<uint8_t> data(bytes);
    uint32_t x = 12345;
    for (uint8_t& b : data) {
        x = x * 1103515245 + 12345;
        b = static_cast<uint8_t>(x >> 24);
    }
    return data;
}

constexpr size_t kBigFile = size_t{64} << 20;  // a copy of 64 MB, as a hostile game asks

// Memory the last pass freed given back to the system, so the next pass's
// copies land in fresh pages (the slowest case, and a game's loop meets it
// whenever the allocator hands memory back).
void GiveMemoryBack() { ::malloc_trim(0); }

void BM_FileReadWhole(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0));
    const std::vector<uint8_t> data = Noise(bytes);
    SafeFile_Write(Folder().path, "read.bin", data.data(), data.size());
    // A small read lands in memory in use, as a game's loop of them does.
    Bench_AsCommand(state, [&] { if (bytes >= (size_t{1} << 20)) GiveMemoryBack(); }, [&] {
        std::vector<uint8_t> out;
        SafeFile_Read(Folder().path, "read.bin", out, bytes);
        benchmark::DoNotOptimize(out.data());
    });
}
BENCHMARK(BM_FileReadWhole)->Arg(4096)->Arg(kBigFile)->Unit(benchmark::kMillisecond);

// The frame's end between passes: a frame of small writes syncs once for
// hundreds of them, a frame of large ones for two or three.
void FrameEnd(size_t bytes, int64_t* passes) {
    if (bytes >= (size_t{1} << 20) || ++*passes % 256 == 0) SafeFile_SyncWritten();
}

void BM_FileWrite(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0));
    const std::vector<uint8_t> data = Noise(bytes);
    int64_t passes = 0;
    Bench_AsCommand(state, [&] { FrameEnd(bytes, &passes); },
                    [&] { SafeFile_Write(Folder().path, "write.bin", data.data(), data.size()); });
    SafeFile_SyncWritten();
}
// Empty (the floor alone), a settings file of 2,000 bytes, 4,096 bytes and 64 MiB.
BENCHMARK(BM_FileWrite)->Arg(0)->Arg(2000)->Arg(4096)->Arg(kBigFile)->Unit(benchmark::kMillisecond);

// A write durable when it returns (a save): its flushes wait on the disk.
void BM_FileWriteDurable(benchmark::State& state) {
    const std::vector<uint8_t> data = Noise(static_cast<size_t>(state.range(0)));
    Bench_AsCommand(state, [&] { SafeFile_Write(Folder().path, "durable.bin", data.data(), data.size(), SAFE_SYNC_NOW); });
}
BENCHMARK(BM_FileWriteDurable)->Arg(0)->Arg(4096)->Unit(benchmark::kMillisecond);

// A frame's end after 200 small writes, each to a file of its own: one
// wait on the disk for all (ms; drawn from no meter).
void BM_FrameSync(benchmark::State& state) {
    const std::vector<uint8_t> data = Noise(2000);
    double total = 0;
    int64_t passes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 200; ++i) SafeFile_Write(Folder().path, "f" + std::to_string(i) + ".txt", data.data(), data.size());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        SafeFile_SyncWritten();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++passes;
    }
    state.counters["ms"] = passes > 0 ? total * 1000 / static_cast<double>(passes) : 0;
}
BENCHMARK(BM_FrameSync)->Unit(benchmark::kMillisecond);

void BM_FileCopy(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0));
    const std::vector<uint8_t> data = Noise(bytes);
    SafeFile_Write(Folder().path, "from.bin", data.data(), data.size());
    int64_t passes = 0;
    Bench_AsCommand(state, [&] { FrameEnd(bytes, &passes); },
                    [&] { SafeFile_Copy(Folder().path, "from.bin", Folder().path, "copy.bin"); });
    SafeFile_SyncWritten();
}
BENCHMARK(BM_FileCopy)->Arg(4096)->Arg(kBigFile)->Unit(benchmark::kMillisecond);

// A folder of many files a game ships (20,000 pictures whose names share a
// long head, or 30,000 names of one to three letters, the quickest to
// compare and so the most a sort's time goes to the names' count), made
// once; "" for the bench's folder, which holds a few files.
std::string ManyFolder(int kind) {
    if (kind < 0) return Folder().path;
    static std::string made[2];
    std::string& path = made[kind];
    if (!path.empty()) return path;
    path = Folder().path + (kind == 0 ? "/pictures" : "/short");
    std::filesystem::create_directories(path);
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const int count = kind == 0 ? 20000 : 30000;
    for (int k = 0; k < count; ++k) {
        std::string name;
        if (kind == 0) {
            name = "picture_of_the_town_" + std::to_string(100000 + k) + ".png";
        } else {
            for (int v = k + 1; v > 0; v = (v - 1) / 62) name += kLetters[(v - 1) % 62];
        }
        SafeFile_Write(path, name, "", 0);
    }
    return path;
}

// A folder listed as a script's folder list reads it: every entry read
// from the disk and sorted.
void BM_FolderList(benchmark::State& state) {
    const std::string folder = ManyFolder(static_cast<int>(state.range(0)));
    Bench_AsCommand(state, [&] {
        std::vector<std::string> names;
        SafeFile_List(folder, "", names);
        benchmark::DoNotOptimize(names.data());
    });
}
BENCHMARK(BM_FolderList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A name looked up and not found, as a script's read (122), its file
// test and a call of a ".common" file by name (300) look: in the write
// folder, the root, the data folder; its root a folder of a few files, of
// 20,000 or of 30,000.
void BM_MissingLookup(benchmark::State& state) {
    const std::string root = ManyFolder(static_cast<int>(state.range(0))) + "/";
    const int kind = static_cast<int>(state.range(1));
    const std::string savedBase = g_BaseDir, savedRoot = g_DataRoot, savedName = g_DataDirName;
    g_BaseDir = root;
    g_DataDirName = "Data/";
    g_DataRoot = root + g_DataDirName;
    static const char* const kLabels[] = {"read", "file test", "data file", "read, no listing kept"};
    state.SetLabel(kLabels[kind]);
    int k = 0;
    Bench_AsCommand(state, [&] { if (kind == 3) Plat_ForgetFolderListings(); }, [&] {
        // A new name each pass, as a game's loop over names it builds.
        const std::string name = "Missing" + std::to_string(k++ % 64) + ".common";
        std::vector<uint8_t> out;
        if (kind == 0 || kind == 3) benchmark::DoNotOptimize(GameFiles_Read(name, out, 1 << 20));
        else if (kind == 1) benchmark::DoNotOptimize(GameFiles_Locate(name));
        else benchmark::DoNotOptimize(GameFiles_ReadPath(name, out, 1 << 20));
    });
    g_BaseDir = savedBase;
    g_DataRoot = savedRoot;
    g_DataDirName = savedName;
}
BENCHMARK(BM_MissingLookup)->ArgsProduct({{-1, 0, 1}, {0, 1, 2, 3}})->Unit(benchmark::kMicrosecond);

constexpr size_t kBigCell = size_t{8} << 20;  // the longest text a string holds

DataBase& CellDatabase() {
    static DataBase db = [] {
        DataBase d = Writer_EmptyDatabase(DB_KIND_VARIABLE);
        Writer_AddType(d, "T", "SS", 2);
        return d;
    }();
    return db;
}

// A read copies the cell into fresh memory.
void BM_CellRead(benchmark::State& state) {
    DataBase& db = CellDatabase();
    db.DB_WriteString(0, 0, 0, std::string(kBigCell, 'x'));
    std::string copy;
    Bench_AsCommand(
        state,
        [&] {
            copy = std::string();
            GiveMemoryBack();
        },
        [&] { copy = db.DB_ReadString(0, 0, 0); });
}
BENCHMARK(BM_CellRead)->Unit(benchmark::kMillisecond);

void BM_CellStore(benchmark::State& state) {
    DataBase& db = CellDatabase();
    const std::string text(kBigCell, 'y');
    // The store takes a text made for it, as the variable store hands it one.
    Bench_AsCommand(state, [&] { db.DB_WriteString(0, 1, 0, text); });
}
BENCHMARK(BM_CellStore)->Unit(benchmark::kMillisecond);

// A text stored from where it lies (a CSV field) into a cell without room
// for it: a copy into fresh memory.
void BM_CellAssign(benchmark::State& state) {
    DataBase& db = CellDatabase();
    const std::string text(kBigCell, 'z');
    Bench_AsCommand(
        state,
        [&] {
            db.DB_WriteString(0, 1, 0, std::string());
            GiveMemoryBack();
        },
        [&] { db.DB_AssignString(0, 1, 0, text); });
}
BENCHMARK(BM_CellAssign)->Unit(benchmark::kMillisecond);

// 16 MB of CSV (the largest an import reads): numbers in 50 columns, short
// quoted texts in 50 columns (a field every few bytes), long texts, or
// one-byte bare texts (a field every two bytes).
std::string CsvText(int kind) {
    std::string text = "header\r\n";
    while (text.size() < (size_t{16} << 20)) {
        for (int c = 0; c < 50; ++c) {
            if (kind == 0) text += std::to_string(c * 12345) + ",";
            else if (kind == 1) text += "\"a\"\"b\",";
            else if (kind == 3) text += "x,";
            else text += "\"" + std::string(4000, 'z') + "\",";
        }
        text += "\r\n";
    }
    return text;
}

// One pass over 16 MB: 0 writes (into cells that hold texts of the same
// sizes), 1 counts the rows, 2 measures the texts.
void BM_CsvPass(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const int pass = static_cast<int>(state.range(1));
    DataBase db = Writer_EmptyDatabase(DB_KIND_USER);
    Writer_AddType(db, "T", kind == 0 ? std::string(50, 'N') : std::string(50, 'S'), 1);
    const std::string text = CsvText(kind);
    const int rows = db.DB_ReadCsvText(text, 0, 0, 1 << 30, false);
    db.DB_EnsureDataCount(0, rows);
    db.DB_ReadCsvText(text, 0, 0, rows, true);
    Bench_AsCommand(state, [&] {
        DB_CsvTexts texts;
        benchmark::DoNotOptimize(db.DB_ReadCsvText(text, 0, 0, rows, pass != 1, pass == 2 ? &texts : nullptr));
    });
}
BENCHMARK(BM_CsvPass)->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

// An import of a 16 MB file as a game makes it: two rows of 8,000,000-byte
// texts read once into fresh memory, then measured, counted and written, in
// the same passes as the command.
void BM_CsvImportFile(benchmark::State& state) {
    const std::string text(8000000, 't');
    const std::string csv = "\"a\",\"b\",\r\n1,\"" + text + "\",\r\n2,\"" + text + "\",\r\n";
    SafeFile_Write(Folder().path, "rows.csv", csv.data(), csv.size());
    const std::string savedBase = g_BaseDir;
    g_BaseDir = Folder().path + "/";
    DataBase db = Writer_EmptyDatabase(DB_KIND_USER);
    Writer_AddType(db, "T", "NS", 2);
    // Into cells without room for the texts (the first import of a loop).
    Bench_AsCommand(state, [&] {
        db.DB_WriteString(0, 0, 1, std::string());
        db.DB_WriteString(0, 1, 1, std::string());
        GiveMemoryBack();
    }, [&] {
        std::vector<uint8_t> bytes;
        db.DB_ReadCsvNamed("rows.csv", "rows.csv", bytes);
        const std::string_view csvText = DB_CsvView(bytes);
        DB_CsvTexts texts;
        db.DB_ReadCsvText(csvText, 0, 0, 2, true, &texts);
        db.DB_ReadCsvText(csvText, 0, 0, 2, false);
        db.DB_ReadCsvText(csvText, 0, 0, 2, true);
    });
    g_BaseDir = savedBase;
}
BENCHMARK(BM_CsvImportFile)->Unit(benchmark::kMillisecond);

// A held frame of an endless loop of imports of 20,000 short rows (a
// number and two short texts each; command 251 into a type of the user
// database, which takes the first 10,000), as the interpreter runs it, where
// a field's work (its cell looked up, its number read or its text stored)
// is most of the cost and sets the field's rate: the first frame spends the
// meter, the second (timed in the thread's processor time) is the held
// frame of a known spender. frame_ms is meant to be about the meter's
// nominal time (0.3 s).
void BM_CsvImportHeldFrame(benchmark::State& state) {
    std::string csv = "\"n\",\"a\",\"b\",\r\n";
    for (int r = 0; r < 20000; ++r) csv += std::to_string(r) + ",\"ab\",cd,\r\n";
    SafeFile_Write(Folder().path, "short.csv", csv.data(), csv.size());
    const std::string savedBase = g_BaseDir;
    g_BaseDir = Folder().path + "/";
    Bench_SetupCommands();
    g_UserDB = Writer_EmptyDatabase(DB_KIND_USER);
    Writer_AddType(g_UserDB, "T", "NSS", 1);
    std::vector<EventCommand> list = {Writer_MakeCommand({170}),
                                      Writer_MakeCommand({251, 0, 0, 0, 2 << 8, 20000}, {"short.csv"}),
                                      Writer_MakeCommand({498}), Writer_MakeCommand({-1})};
    list[1].indent = 1;
    const auto cpu = [] {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    g_InterpCommandBudget = INT32_MAX;  // the guard never stops the loop here
    double worst = 0, units = 0;
    for (auto _ : state) {
        Game_Interpreter in;
        in.StartExternalRun(&list, -1, -1);
        Interp_ResetWorkMeter();
        for (int frame = 0; frame < 2; ++frame) {
            g_CommandsThisFrame = 0;
            Interp_BeginFrameWork();
            const double start = cpu();
            in.RunFrame();
            const double secs = cpu() - start;
            if (frame == 1 && secs > worst) {
                worst = secs;
                units = static_cast<double>(g_CommandWorkThisFrame);
            }
        }
    }
    g_InterpCommandBudget = INTERP_COMMAND_BUDGET;
    g_BaseDir = savedBase;
    state.counters["frame_ms"] = worst * 1000;
    state.counters["ns_per_unit"] = units > 0 ? worst * 1e9 / units : 0;
    state.counters["rows"] = g_UserDB.DB_GetDataCount(0);
}
BENCHMARK(BM_CsvImportHeldFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

// 10,000 rows of 50 short cells, two rows of 8,000,000-byte texts, or
// 10,000 rows of 100 number cells (a field every two bytes), made into a CSV
// text in fresh memory.
void BM_CsvExport(benchmark::State& state) {
    DataBase db = Writer_EmptyDatabase(DB_KIND_USER);
    const bool longTexts = state.range(0) == 1;
    const int rows = longTexts ? 2 : 10000;
    Writer_AddType(db, "T",
                   longTexts ? std::string("NS")
                   : state.range(0) == 2 ? std::string(100, 'N')
                                         : std::string(25, 'N') + std::string(25, 'S'),
                   1);
    db.DB_EnsureDataCount(0, rows);
    for (int d = 0; d < rows; ++d) {
        if (longTexts) db.DB_WriteString(0, d, 1, std::string(8000000, 't'));
        else if (state.range(0) == 0)
            for (int i = 25; i < 50; ++i) db.DB_WriteString(0, d, i, "a \"quoted\" text");
    }
    Bench_AsCommand(state, GiveMemoryBack, [&] { benchmark::DoNotOptimize(db.DB_FormatCsv(0, 0, rows)); });
}
BENCHMARK(BM_CsvExport)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A type lengthened by 10,000 rows (as far as an import takes it) of 1
// number cell, 100 number cells or 100 text cells, into fresh memory; and a
// type of 9,999 rows of 100 cells lengthened by one, which looks at the rows
// already there.
void BM_RowsMade(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    DataBase db = Writer_EmptyDatabase(DB_KIND_USER);
    Writer_AddType(db, "T", kind == 0 ? std::string("N") : std::string(100, kind == 2 ? 'S' : 'N'), 1);
    const int before = kind == 3 ? 9999 : 0;
    Bench_AsCommand(
        state,
        [&] {
            db.DB_EnsureDataCount(0, before);
            GiveMemoryBack();
        },
        [&] { db.DB_EnsureDataCount(0, kind == 3 ? before + 1 : 10000); });
}
BENCHMARK(BM_RowsMade)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A screen of noise (the hardest picture to compress) and a flat one.
Surface Screen(bool noise) {
    Surface s(640, 480);
    uint32_t x = 777;
    for (uint32_t& p : s.pixels) {
        x = x * 1664525 + 1013904223;
        p = noise ? (0xFF000000u | (x >> 8)) : 0xFF336699u;
    }
    return s;
}

void BM_PngEncode(benchmark::State& state) {
    const Surface s = Screen(state.range(0) != 0);
    Bench_AsCommand(state, [&] {
        std::string out;
        Plat_EncodePng(s, out);
        benchmark::DoNotOptimize(out.data());
    });
}
BENCHMARK(BM_PngEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_JpegEncode(benchmark::State& state) {
    const Surface s = Screen(state.range(0) != 0);
    Bench_AsCommand(state, [&] {
        std::vector<uint8_t> out;
        Gfx_EncodeJpeg(s, 95, true, out);
        benchmark::DoNotOptimize(out.data());
    });
}
BENCHMARK(BM_JpegEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
