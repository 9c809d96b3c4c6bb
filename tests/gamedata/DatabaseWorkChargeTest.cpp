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
        // 8 MiB copied at 3 units a byte; a read that also fills a copy copies it twice.
        {"a cell read", [&] { EXPECT_EQ(db.DB_ReadString(0, 0, 1).size(), big); }, 25165824},
        {"a cell read with a copy", [&] {
             std::string copy;
             db.DB_ReadString(0, 0, 1, &copy);
         }, 50331648},
        // A text made for the store, handed over: a unit a byte.
        {"a cell stored", [&] { db.DB_WriteString(0, 1, 1, std::string(size_t{1} << 20, 'y')); }, 1048576},
        {"a number cell", [&] { db.DB_WriteInt(0, 0, 0, 5); }, 0},
        // The rows after the header: 20 bytes, a unit each.
        {"a CSV text parsed", [&] { EXPECT_EQ(db.DB_ReadCsvText(csv, 0, 0, 2, false), 2); }, 20},
        // Stopped at its row limit, a pass has parsed only the first row.
        {"a CSV pass stopped at one row", [&] { EXPECT_EQ(db.DB_ReadCsvText(csv, 0, 0, 1, false), 1); }, 10},
        // Measured: the pass and its four fields, 4 units each.
        {"a CSV text measured", [&] {
             DB_CsvTexts texts;
             EXPECT_EQ(db.DB_ReadCsvText(csv, 0, 0, 2, true, &texts), 2);
         }, 20 + 4 * 4},
        // Written: the pass, its four fields, and the two texts copied into
        // their cells at 3 units a byte.
        {"a CSV text written", [&] { EXPECT_EQ(db.DB_ReadCsvText(csv, 0, 0, 2, true), 2); }, 20 + 4 * 4 + 3 * 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [inside, outside] = ScriptWork_DrawnInsideAndOutside(c.work);
        EXPECT_EQ(inside, c.units);
        EXPECT_EQ(outside, 0u);
    }
    // An export of the two rows: its text, 3 units a byte, 4 units for each
    // of its four fields, and the cells it read (copied).
    db.DB_WriteString(0, 0, 1, std::string(big, 'x'));
    db.DB_WriteString(0, 1, 1, "short");
    const auto [inside, outside] = ScriptWork_DrawnInsideAndOutside([&] { exported = db.DB_FormatCsv(0, 0, 2); });
    EXPECT_EQ(inside, 3 * exported.size() + 4 * 4 + 3 * (8388608 + 5));
    EXPECT_EQ(outside, 0u);
}

}  // namespace
