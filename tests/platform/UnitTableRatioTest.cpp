// The unit table's rows of file, database, CSV and image work
// (bench/UnitTableBench.cpp), as the charges give them: each case draws the
// units worked out by hand from the rates, and the processor time the bench
// measured for one call of it (release build, its thread's processor time
// on a machine loaded by others' builds, at load 7 to 9; the writes,
// folders and JPEG from one run of every row at load 5 to 8, the cells
// assigned into new memory from one on the machine at rest, the loaded
// machine's pages costing twice as much) over those units lies within half
// to twice a unit's nominal 1.5 ns. A rate changed so far that a row
// leaves those bounds fails here until the table is measured again; no
// time is taken here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "data/TempDir.h"
#include "gamedata/Database.h"
#include "platform/DirCache.h"
#include "platform/PngWrite.h"
#include "platform/SafeFile.h"
#include "platform/Surface.h"
#include "platform/graphics/ImageCodec.h"
#include "support/ScriptWorkDrawn.h"
#include "writer/DatabaseWriter.h"

namespace {

constexpr double kNominalNs = 1.5;

struct Row {
    std::string what;
    std::function<void()> call;
    uint64_t units;
    double measuredNs;  // a call's processor time on the bench
};

void ExpectRows(const std::vector<Row>& rows) {
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const auto [inside, outside] = ScriptWork_DrawnInsideAndOutside(r.call);
        EXPECT_EQ(inside, r.units);
        EXPECT_EQ(outside, 0u);
        const double ratio = r.measuredNs / (static_cast<double>(r.units) * kNominalNs);
        EXPECT_GE(ratio, 0.5);
        EXPECT_LE(ratio, 2.0);
    }
}

uint64_t Up(uint64_t a, uint64_t b) { return (a + b - 1) / b; }
uint64_t Cached(uint64_t n, uint64_t beyond) {
    const uint64_t first = std::min<uint64_t>(n, uint64_t{1} << 20);
    return Up(first, 64) + Up(n - first, beyond);
}

// The bench's image of `bytes` / 4 noise pixels, a row of 256 at most.
Surface Noise(size_t bytes) {
    const int pixels = static_cast<int>(std::max<size_t>(bytes / 4, 1));
    Surface s(std::min(pixels, 256), std::max(pixels / 256, 1));
    uint32_t x = 777;
    for (uint32_t& px : s.pixels) {
        x = x * 1664525 + 1013904223;
        px = 0xFF000000u | (x >> 8);
    }
    return s;
}

// Reads whole: 12,000 a file and 1 for every 16 bytes. Writes over a file
// there before: 36,000 a write, 1 for every 10 bytes of its first MiB and 1
// for every 3 after. Cells: 10 a call; read into a new text, 8 for its
// allocation (16 bytes or more), 1 for every 64 bytes of the first MiB
// and every 32 after; assigned over the cell's own memory 1 for every 64
// bytes of the first MiB and every 32 after; into new memory 64 and 3 a
// byte.
TEST(UnitTableRatio, FileAndCellRowsDrawTheirUnitsWithinTheMeasuredBounds) {
    TempDir dir;
    const std::string base = dir.Path();
    // Row k holds the texts of the k-th size: item 0 to be read, item 1 to
    // be assigned over, item 2 to be assigned into afresh.
    DataBase db = Writer_EmptyDatabase(DB_KIND_VARIABLE);
    Writer_AddType(db, "T", "SSS", 6);
    std::vector<Row> rows;
    int row = 0;
    // The bench's processor time of a call, ns (0: the row is left out).
    // The writes' passes end with the frame's sync, inside their time.
    struct Size {
        size_t bytes;
        double readNs, writeNs, cellReadNs, assignNs, assignNewNs;
    };
    const Size sizes[] = {
        {1, 14537, 52526, 22, 10, 0},
        {64, 14850, 53310, 38, 20, 367},
        {4096, 20391, 55578, 127, 103, 16279},
        {65536, 24908, 68193, 950, 1424, 261115},
        {size_t{1} << 20, 95805, 378500, 30513, 33035, 4190143},
        {size_t{8} << 20, 1581739, 6035618, 332500, 493609, 36545668},
    };
    for (const Size& z : sizes) {
        const size_t n = z.bytes;
        const std::string name = "f" + std::to_string(n);
        const std::string text(n, 'x');
        ASSERT_EQ(SafeFile_Write(base, name, text.data(), text.size()), SAFE_OK);
        const std::string at = " of " + std::to_string(n) + " bytes";
        rows.push_back({"a read" + at, [base, name, n] {
                            std::vector<uint8_t> out;
                            EXPECT_EQ(SafeFile_Read(base, name, out, n), SAFE_OK);
                        },
                        12000 + Up(n, 16), z.readNs});
        if (z.writeNs > 0)
            rows.push_back({"a write" + at, [base, name, text] {
                                EXPECT_EQ(SafeFile_Write(base, name, text.data(), text.size()), SAFE_OK);
                            },
                            36000 + Up(std::min<uint64_t>(n, 1 << 20), 10) +
                                Up(n - std::min<uint64_t>(n, 1 << 20), 3),
                            z.writeNs});
        db.DB_WriteString(0, row, 0, text);
        db.DB_WriteString(0, row, 1, text);
        rows.push_back({"a cell read" + at, [&db, row, n] { EXPECT_EQ(db.DB_ReadString(0, row, 0).size(), n); },
                        10 + (n >= 16 ? 8 : 0) + Cached(n, 32), z.cellReadNs});
        // Over a cell that holds a text of the same size.
        rows.push_back({"a cell assigned over its memory" + at, [&db, row, text] {
                            db.DB_AssignString(0, row, 1, text);
                        },
                        10 + Cached(n, 32), z.assignNs});
        // Into a cell emptied first (a text of 16 bytes or more does not fit
        // an empty text's own room; the bench's fresh row).
        if (z.assignNewNs > 0)
            rows.push_back({"a cell assigned into new memory" + at, [&db, row, text] {
                                db.DB_WriteString(0, row, 2, std::string());
                                db.DB_AssignString(0, row, 2, text);
                            },
                            10 + 64 + 3 * n, z.assignNewNs});
        ++row;
    }
    ExpectRows(rows);
}

// A name the kept names answer: 9,000 and 4 a byte of the name, found or
// not. A folder read from the disk: 14,000, 200 an entry and 4 a byte of
// the entries' names (12 bytes each). A listing: 10,000, 120 an entry and
// 20 for each of its sort's comparisons (log2 of the entries an entry).
TEST(UnitTableRatio, FolderRowsDrawTheirUnitsWithinTheMeasuredBounds) {
    TempDir dir;
    // The folders are made here, just before they are read: their listings
    // answer at once, as those of folders made long before do.
    Plat_SetListingSettledForTests(0);
    std::vector<Row> rows;
    struct Size {
        uint64_t entries;
        double readNs, missNs, hitNs, listNs;
    };
    const Size sizes[] = {
        {1, 27535, 10702, 10342, 19192},
        {64, 47896, 10923, 11023, 40385},
        {4096, 1195651, 8135, 8206, 1418584},
    };
    for (const Size& z : sizes) {
        const std::string folder = dir / ("names" + std::to_string(z.entries));
        std::filesystem::create_directories(folder);
        for (uint64_t k = 0; k < z.entries; ++k) std::ofstream(folder + "/nnnnnn" + std::to_string(100000 + k));
        uint64_t depth = 0;
        while ((uint64_t{1} << depth) < z.entries) ++depth;
        const std::string at = " of " + std::to_string(z.entries) + " entries";
        // The read first: it forgets every listing kept and keeps this
        // folder's, which answers the two after it.
        rows.push_back({"a folder read" + at,
                        [folder] {
                            Plat_ForgetFolderListings();
                            EXPECT_EQ(Plat_FolderEntryNoCaseAt(folder, "none.png"), "");
                        },
                        14000 + z.entries * (200 + 4 * 12), z.readNs});
        if (z.missNs > 0)
            rows.push_back({"a miss the kept names answer" + at,
                            [folder] { EXPECT_EQ(Plat_FolderEntryNoCaseAt(folder, "none.png"), ""); },
                            9000 + 4 * 8, z.missNs});
        rows.push_back({"a name in another case the kept names answer" + at,
                        [folder] { EXPECT_EQ(Plat_FolderEntryNoCaseAt(folder, "NNNNNN100000"), "nnnnnn100000"); },
                        9000 + 4 * 12, z.hitNs});
        rows.push_back({"a listing" + at,
                        [folder] {
                            std::vector<std::string> names;
                            EXPECT_EQ(SafeFile_List(folder, "", names), SAFE_OK);
                        },
                        10000 + z.entries * 120 + z.entries * depth * 20, z.listNs});
        ExpectRows(rows);
        rows.clear();
    }
    Plat_SetListingSettledForTests(-1);
}

// A CSV pass (its rows counted): 30 and 5 units for every 4 bytes after
// the header line (19 bytes). An image of noise: PNG 2,000 and its pixels
// by brackets (the first 2,048 at 40, those up to 32,768 at 120, the rest
// at 200), JPEG 4,000 and 9 for every 2 pixels.
TEST(UnitTableRatio, CsvAndImageRowsDrawTheirUnitsWithinTheMeasuredBounds) {
    DataBase db = Writer_EmptyDatabase(DB_KIND_USER);
    Writer_AddType(db, "T", std::string(8, 'S'), 1);
    std::vector<Row> rows;
    struct Size {
        size_t bytes;
        double csvNs, pngNs, jpegNs;
    };
    const Size sizes[] = {
        {64, 167, 6233, 6593},
        {4096, 6530, 97370, 18948},
        {65536, 200094, 3648173, 120489},
        {size_t{1} << 20, 3467861, 100531680, 2114745},
    };
    for (const Size& z : sizes) {
        const size_t n = z.bytes;
        std::string csv;
        while (csv.size() < n) csv += "\"ab\",cd,1,\"e\"\"f\",\r\n";
        csv.resize(n);
        const uint64_t pixels = std::max<uint64_t>(n / 4, 1);
        const std::string at = " of " + std::to_string(n) + " bytes";
        rows.push_back({"a CSV pass" + at, [&db, csv] { db.DB_ReadCsvText(csv, 0, 0, 1 << 30, false); },
                        30 + Up(5 * (n - 19), 4), z.csvNs});
        rows.push_back({"a PNG" + at,
                            [n] {
                                std::string out;
                                EXPECT_TRUE(Plat_EncodePng(Noise(n), out));
                            },
                            2000 + 40 * std::min<uint64_t>(pixels, 2048) +
                                120 * (std::clamp<uint64_t>(pixels, 2048, 32768) - 2048) +
                                200 * (std::max<uint64_t>(pixels, 32768) - 32768),
                            z.pngNs});
        rows.push_back({"a JPEG" + at,
                        [n] {
                            std::vector<uint8_t> out;
                            EXPECT_TRUE(Gfx_EncodeJpeg(Noise(n), 90, false, out));
                        },
                        4000 + Up(9 * pixels, 2), z.jpegNs});
    }
    ExpectRows(rows);
}

}  // namespace
