// A script's database work draws on the frame's work meter where it is
// done: a text cell read or stored charges the bytes it moves, a CSV text
// the bytes parsed or made; the engine's own reads (a window's skin name,
// a loaded file) charge nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gamedata/Database.h"
#include "support/ScriptWorkDrawn.h"
#include "writer/DatabaseWriter.h"

namespace {

TEST(DatabaseWorkCharge, CellsAndCsvTextsChargeTheBytesTheyMove) {
    DataBase db = Writer_EmptyDatabase(DB_KIND_USER);
    Writer_AddType(db, "T", "NS", 2);  // item 0 a number, item 1 a text
    const size_t big = size_t{8} << 20;
    ASSERT_TRUE(db.DB_WriteString(0, 0, 1, std::string(big, 'x')));
    // After the header line: "1,"abc",\r\n" (10 bytes) twice.
    const std::string csv = "\"n\",\"s\",\r\n1,\"abc\",\r\n2,\"abc\",\r\n";
    std::string exported;
    struct Case {
        const char* what;
        std::function<void()> work;
        uint64_t units;
    };
    const Case cases[] = {
        // 8 MiB copied into a new text in memory the process holds: 10 for
        // the call, 8 for the allocation, 1 for every 64 of the first MiB
        // (16,384) and 1 for every 32 bytes after (229,376); a read that
        // also fills a copy copies it twice.
        {"a cell read", [&] { EXPECT_EQ(db.DB_ReadString(0, 0, 1).size(), big); }, 10 + 8 + 16384 + 229376},
        {"a cell read with a copy", [&] {
             std::string copy;
             db.DB_ReadString(0, 0, 1, &copy);
         }, 10 + 2 * (8 + 16384 + 229376)},
        // A short text ("r1i1"), kept inside its new text: the call and its
        // 4 bytes.
        {"a short cell read", [&] { EXPECT_EQ(db.DB_ReadString(0, 1, 1), "r1i1"); }, 10 + 1},
        // A text made for the store, handed over: a unit a byte.
        {"a cell stored", [&] { db.DB_WriteString(0, 1, 1, std::string(size_t{1} << 20, 'y')); }, 1048576},
        {"a number cell", [&] { db.DB_WriteInt(0, 0, 0, 5); }, 0},
        // A pass's 30, and the rows after the header: 20 bytes, 5 units for
        // every 4.
        {"a CSV text parsed", [&] { EXPECT_EQ(db.DB_ReadCsvText(csv, 0, 0, 2, false), 2); }, 30 + 25},
        // Stopped at its row limit, a pass has parsed only the first row (10
        // bytes: 12.5 units, rounded up).
        {"a CSV pass stopped at one row", [&] { EXPECT_EQ(db.DB_ReadCsvText(csv, 0, 0, 1, false), 1); }, 30 + 13},
        // Measured: the pass and its four fields, 24 units each.
        {"a CSV text measured", [&] {
             DB_CsvTexts texts;
             EXPECT_EQ(db.DB_ReadCsvText(csv, 0, 0, 2, true, &texts), 2);
         }, 30 + 25 + 4 * 24},
        // Written: the pass, its four fields, and the two texts copied into
        // their cells, which hold texts far longer (8 MiB and 1 MiB): into
        // new memory the cells keep, 10 a call and 3 units a byte.
        {"a CSV text written", [&] { EXPECT_EQ(db.DB_ReadCsvText(csv, 0, 0, 2, true), 2); },
         30 + 25 + 4 * 24 + 2 * (10 + 9)},
        // Again: the cells' memory holds the texts, each written over it
        // (10 a call and 1 for every 64 bytes).
        {"a CSV text written again", [&] { EXPECT_EQ(db.DB_ReadCsvText(csv, 0, 0, 2, true), 2); },
         30 + 25 + 4 * 24 + 2 * (10 + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [inside, outside] = ScriptWork_DrawnInsideAndOutside(c.work);
        EXPECT_EQ(inside, c.units);
        EXPECT_EQ(outside, 0u);
    }
    // An export of the two rows: its text, 7 units for every 4 bytes
    // (rounded up), and 3 units for each of its four fields; its cells are
    // read where they lie.
    db.DB_WriteString(0, 0, 1, std::string(big, 'x'));
    db.DB_WriteString(0, 1, 1, "short");
    const auto [inside, outside] = ScriptWork_DrawnInsideAndOutside([&] { exported = db.DB_FormatCsv(0, 0, 2); });
    EXPECT_EQ(inside, (7 * exported.size() + 3) / 4 + 3 * 4);
    EXPECT_EQ(outside, 0u);
}

// Rows a type is lengthened by draw their making: 150 units a row and its
// cells' memory at 2 units a byte (a number cell's 4 bytes, a text cell's
// 32), so a row of two numbers and a text 150 + 2 x 40 = 230; and 2 for
// each row already there that the change looks at or moves.
TEST(DatabaseWorkCharge, RowsMadeChargeTheRowsAndTheirCells) {
    const DataBase shape = [] {
        DataBase db = Writer_EmptyDatabase(DB_KIND_VARIABLE);
        Writer_AddType(db, "T", "NNS", 1);
        return db;
    }();
    struct Case {
        const char* what;
        int before;
        std::function<void()> work;
        uint64_t units;
    };
    const Case cases[] = {
        {"10,000 rows made", 0, [] { g_VariableDB.DB_EnsureDataCount(0, 10000); }, 10000 * 230},
        {"a row made after 9,999", 9999, [] { g_VariableDB.DB_EnsureDataCount(0, 10000); }, 230 + 9999 * 2},
        {"rows cut", 100, [] { g_VariableDB.DB_EnsureDataCount(0, 40); }, 40 * 2},
        {"100 rows inserted before 40", 50, [] { EXPECT_TRUE(DB_InsertVariableData(0, 10, 100)); }, 100 * 230 + 40 * 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_VariableDB = shape;
        g_VariableDB.DB_EnsureDataCount(0, c.before);
        g_CommandWorkThisFrame = 0;
        {
            ScriptWorkScope scope;
            c.work();
        }
        EXPECT_EQ(static_cast<uint64_t>(g_CommandWorkThisFrame), c.units);
        g_CommandWorkThisFrame = 0;
    }
    // The engine's own rows draw nothing.
    g_VariableDB = shape;
    g_VariableDB.DB_EnsureDataCount(0, 10000);
    EXPECT_EQ(g_CommandWorkThisFrame, 0);
    g_VariableDB = DataBase();
}

}  // namespace
