#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/MessageCatalog.h"
#include "data/TempDir.h"
#include "data/TextEncoding.h"
#include "gamedata/Database.h"
#include "gamedata/DatabaseReport.h"
#include "writer/DatabaseWriter.h"

namespace {

std::vector<std::vector<std::string>> g_reports;
void RecordReport(const std::string& a, const std::string& b, const std::string& c) { g_reports.push_back({a, b, c}); }

// Type 0: a number item "num" and a text item "text", with `rows` rows.
class DatabaseCsvTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_reports.clear();
        g_EnglishUi = 0;
        DB_SetReportHook(RecordReport);
        db = DataBase();
        db.kind = DB_KIND_USER;
        Writer_AddType(db, "T", "NS", 4);
        db.types[0].itemNames = {"num", "text"};
    }
    void TearDown() override { DB_SetReportHook(nullptr); }

    int Num(int d) { return db.tables[0].rows[static_cast<size_t>(d)].ints[0]; }
    std::string Text(int d) { return db.tables[0].rows[static_cast<size_t>(d)].strings[0]; }

    DataBase db;
};

const std::string kHeader = "\xEF\xBB\xBF\"num\",\"text\",\r\n";

}  // namespace

TEST_F(DatabaseCsvTest, ExportWritesSignatureHeaderAndRowsByteForByte) {
    db.DB_WriteInt(0, 1, 0, 5);
    db.DB_WriteString(0, 1, 1, "ab");
    db.DB_WriteInt(0, 2, 0, -12);
    db.DB_WriteString(0, 2, 1, "");
    TempDir dir;
    ASSERT_TRUE(db.DB_ExportCsv(dir / "out.csv", 0, 1, 2));
    EXPECT_EQ(TempDir::Read(dir / "out.csv"), kHeader + "5,\"ab\",\r\n-12,\"\",\r\n");
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(DatabaseCsvTest, ExportReimportsQuotesCommasLineBreaksAndCodesExactly) {
    const std::vector<std::string> texts = {"say \"hi\", then go", "line1\r\nline2", "\x01\x03\"q", "\"\"", ",,"};
    for (size_t i = 0; i < texts.size() && i < 4; ++i) db.DB_WriteString(0, static_cast<int>(i), 1, texts[i]);
    db.DB_EnsureDataCount(0, 5);
    db.DB_WriteString(0, 4, 1, texts[4]);
    for (int d = 0; d < 5; ++d) db.DB_WriteInt(0, d, 0, d == 3 ? INT32_MIN : 1000 * d - 7);
    db.types[0].itemNames = {"n\"um", "te,xt"};

    TempDir dir;
    ASSERT_TRUE(db.DB_ExportCsv(dir / "a.csv", 0, 0, 5));
    const std::string bytes = TempDir::Read(dir / "a.csv");
    // A quote outside an escape run is doubled; the run's own quote stays single.
    EXPECT_NE(bytes.find("\"say \"\"hi\"\", then go\","), std::string::npos);
    EXPECT_NE(bytes.find("\"\x01\x03\"q\","), std::string::npos);

    DataBase copy = db;
    copy.DB_EnsureDataCount(0, 0);
    copy.DB_EnsureDataCount(0, 5);
    EXPECT_EQ(copy.DB_ImportCsv(dir / "a.csv", 0, 0, 100, false), 5);
    EXPECT_EQ(copy.DB_ImportCsv(dir / "a.csv", 0, 0, 100, true), 5);
    for (int d = 0; d < 5; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(copy.tables[0].rows[d].ints, db.tables[0].rows[d].ints);
        EXPECT_EQ(copy.tables[0].rows[d].strings, db.tables[0].rows[d].strings);
    }
    // The file written again from the copy is the same file.
    ASSERT_TRUE(copy.DB_ExportCsv(dir / "b.csv", 0, 0, 5));
    EXPECT_EQ(TempDir::Read(dir / "b.csv"), bytes);
}

TEST_F(DatabaseCsvTest, ImportFieldRules) {
    struct Case {
        const char* name;
        std::string body;  // after the header line
        int result;
        std::vector<int> nums;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {"doubled quotes", "1,\"a\"\"b\",\r\n", 1, {1}, {"a\"b"}},
        {"comma in quotes", "2,\"a,b\",\r\n", 1, {2}, {"a,b"}},
        {"line break in quotes keeps CR LF", "3,\"a\nb\",\r\n", 1, {3}, {"a\r\nb"}},
        {"empty fields", ",,\r\n", 1, {0}, {""}},
        {"more fields than items", "4,\"x\",9,\"y\",\r\n", 1, {4}, {"x"}},
        {"leading number with blanks and junk", "  -42abc,plain,\r\n", 1, {-42}, {"plain"}},
        {"last line without LF: quoted field stored", "5,\"z\"", 1, {5}, {"z"}},
        {"last line without LF: open field not stored", "6,zz", 1, {6}, {"r0i1"}},
        {"two rows", "7,\"p\",\n8,\"q\",\n", 2, {7, 8}, {"p", "q"}},
        {"saturated number", "99999999999,\"s\",\r\n", 1, {INT32_MAX}, {"s"}},
        {"bytes after a closing quote are dropped", "\"9\"x,\"t\"y,\r\n", 1, {9}, {"t"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const std::string text = kHeader + c.body;
        EXPECT_EQ(db.DB_ReadCsvText(text, 0, 0, 100, false), c.result);
        EXPECT_EQ(db.DB_ReadCsvText(text, 0, 0, 100, true), c.result);
        for (size_t d = 0; d < c.nums.size(); ++d) {
            EXPECT_EQ(Num(static_cast<int>(d)), c.nums[d]);
            EXPECT_EQ(Text(static_cast<int>(d)), c.texts[d]);
        }
    }
}

// The measuring pass tells the bytes the writing pass then stores, field by
// field, and changes nothing itself; quoted texts mixing the bytes that end,
// double or drop (CR) inside quotes with escape runs and plain runs.
TEST_F(DatabaseCsvTest, MeasuredTextsAreTheTextsStored) {
    struct Case {
        const char* name;
        std::string header;  // with a signature the text is UTF-8
        std::string body;
        std::vector<int> nums;
        std::vector<std::string> texts;
        int64_t newBytes;
        size_t longest;
    };
    const std::string plainHeader = "h,h,\r\n";
    const std::vector<Case> cases = {
        // a b (CR dropped) LF -> CR LF, c d, "" -> ", e, escape run of 4, ",f"
        {"every quoted rule in one text", kHeader, "1,\"ab\r\ncd\"\"e\x01\x03xy,f\",\r\n", {1},
         {"ab\r\ncd\"e\x01\x03xy,f"}, 14, 14},
        {"an empty text and a long one", kHeader, "2,\"\",\r\n3,\"long text here\",\r\n", {2, 3},
         {"", "long text here"}, 14, 14},
        {"a bare text and a lone CR", kHeader, "4,bare,\r\n5,\"a\rb\",\r\n", {4, 5}, {"bare", "ab"}, 6, 4},
        {"a quoted text in three rows", kHeader, "6,\"x\",\n7,\"yy\",\n8,\"zzz\",\n", {6, 7, 8},
         {"x", "yy", "zzz"}, 6, 3},
        // Code page 932: 82 A0 is "あ" (3 bytes in UTF-8), the line break CR LF.
        {"code page text", plainHeader, "9,\"\x82\xA0\n\",\r\n", {9}, {"あ\r\n"}, 5, 5},
    };
    const int saved = g_LanguageSetting;
    g_LanguageSetting = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const std::string text = c.header + c.body;
        const int rows = static_cast<int>(c.texts.size());
        DB_CsvTexts measured;
        EXPECT_EQ(db.DB_ReadCsvText(text, 0, 0, 100, true, &measured), rows);
        EXPECT_EQ(measured.newBytes, c.newBytes);
        EXPECT_EQ(measured.longest, c.longest);
        EXPECT_EQ(measured.oldBytes, 4 * rows);  // "r0i1", "r1i1", ...
        EXPECT_EQ(Text(0), "r0i1");              // measured, not stored
        EXPECT_EQ(db.DB_ReadCsvText(text, 0, 0, 100, true), rows);
        for (int d = 0; d < rows; ++d) {
            EXPECT_EQ(Num(d), c.nums[static_cast<size_t>(d)]);
            EXPECT_EQ(Text(d), c.texts[static_cast<size_t>(d)]);
        }
    }
    g_LanguageSetting = saved;
}

// The counting pass keeps its state on plain bytes: a last line without an
// end whose only field is bare is not counted (the writing pass, which counts
// it, does not store it).
TEST_F(DatabaseCsvTest, CountingPassLeavesTheStateOnPlainBytes) {
    struct Case {
        const char* name;
        std::string body;
        int counted, written;
    } cases[] = {
        {"a lone bare field", "5", 0, 1},
        {"a row, then a lone bare field", "1,\"a\",\r\n2", 1, 2},
        {"a bare field after a comma", "7,x", 1, 1},
        {"a lone quoted field", "\"q\"", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const std::string text = kHeader + c.body;
        EXPECT_EQ(db.DB_ReadCsvText(text, 0, 0, 100, false), c.counted);
        EXPECT_EQ(db.DB_ReadCsvText(text, 0, 0, 100, true), c.written);
    }
}

TEST_F(DatabaseCsvTest, ImportWithoutLineBreakRowLimitAndStartRow) {
    EXPECT_EQ(db.DB_ReadCsvText("", 0, 0, 10, true), 1);
    EXPECT_EQ(db.DB_ReadCsvText("\"num\",\"text\",", 0, 0, 10, true), 1);
    EXPECT_EQ(Num(0), 0);  // nothing stored

    std::string ten = kHeader;
    for (int i = 0; i < 10; ++i) ten += std::to_string(50 + i) + ",\"t\",\r\n";
    EXPECT_EQ(db.DB_ReadCsvText(ten, 0, 1, 3, true), 3);
    EXPECT_EQ(Num(0), 0);
    EXPECT_EQ(Num(1), 50);
    EXPECT_EQ(Num(3), 52);
    EXPECT_EQ(db.DB_GetDataCount(0), 4);
}

TEST_F(DatabaseCsvTest, CodePageTextIsConvertedAndEscapeRunsPassUnchanged) {
    const int saved = g_LanguageSetting;
    g_LanguageSetting = 0;  // Japanese: code page 932
    // "あ" in code page 932 is 82 A0; not valid UTF-8 and no signature.
    const std::string text = std::string("h,h,\r\n1,\"\x82\xA0\x01\x02\x82\",\r\n");
    EXPECT_EQ(db.DB_ReadCsvText(text, 0, 0, 10, true), 1);
    EXPECT_EQ(Text(0), "あ\x01\x02\x82");
    g_LanguageSetting = saved;
}

TEST_F(DatabaseCsvTest, MissingFileIsReportedAndChangesNothing) {
    TempDir dir;
    const DataBase before = db;
    EXPECT_EQ(db.DB_ImportCsv(dir / "none.csv", 0, 0, 10, true), 0);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0][0], "読み込みエラー");
    EXPECT_NE(g_reports[0][1].find("none.csv"), std::string::npos);
    EXPECT_EQ(db.tables[0].rows[1].ints, before.tables[0].rows[1].ints);
}

TEST_F(DatabaseCsvTest, ExportRefusesShortNameListsAndUnwritablePaths) {
    TempDir dir;
    db.types[0].itemNames = {"num"};
    EXPECT_FALSE(db.DB_ExportCsv(dir / "short.csv", 0, 0, 1));
    EXPECT_FALSE(std::filesystem::exists(dir / "short.csv"));
    db.types[0].itemNames = {"num", "text"};
    EXPECT_FALSE(db.DB_ExportCsv(dir / "no/such/folder.csv", 0, 0, 1));
    EXPECT_FALSE(db.DB_ExportCsv(dir / "x.csv", 5, 0, 1));  // no such type
}

// An import stores each text into its cell's own memory where it fits, so a
// loop importing texts of one size touches no fresh memory; and a cell never
// keeps much more memory than its text (the bound on all strings counts
// texts): a short text over a long one gets memory of its size.
TEST_F(DatabaseCsvTest, ImportedTextsReuseTheCellsMemoryOnlyWhereItFits) {
    const std::string longText(size_t{1} << 20, 'L');
    const std::string longCsv = kHeader + "1,\"" + longText + "\",\r\n";
    ASSERT_EQ(db.DB_ReadCsvText(longCsv, 0, 0, 1, true), 1);
    ASSERT_EQ(Text(0), longText);
    const char* memory = db.tables[0].rows[0].strings[0].data();
    const std::string otherLong(longText.size() - 10, 'M');
    ASSERT_EQ(db.DB_ReadCsvText(kHeader + "2,\"" + otherLong + "\",\r\n", 0, 0, 1, true), 1);
    EXPECT_EQ(Text(0), otherLong);
    EXPECT_EQ(db.tables[0].rows[0].strings[0].data(), memory);
    ASSERT_EQ(db.DB_ReadCsvText(kHeader + "3,\"abc\",\r\n", 0, 0, 1, true), 1);
    EXPECT_EQ(Text(0), "abc");
    EXPECT_LT(db.tables[0].rows[0].strings[0].capacity(), 1024u);
    // The same for a short text a script stores over a long one.
    ASSERT_TRUE(db.DB_WriteString(0, 1, 1, longText));
    ASSERT_TRUE(db.DB_WriteString(0, 1, 1, "x"));
    EXPECT_EQ(Text(1), "x");
    EXPECT_LT(db.tables[0].rows[1].strings[0].capacity(), 1024u);
}

// Hostile texts: a file of one-byte cells, one quoted cell running to the
// end of the file, and UTF-8 text whose last character is cut (then the
// whole file is read as the game's code page, as any text that is not UTF-8).
TEST_F(DatabaseCsvTest, HostileTextsParseAsTheRulesSay) {
    Writer_AddType(db, "W", std::string(50, 'S'), 1);
    std::string ones = "h\r\n";
    for (int d = 0; d < 3; ++d) {
        for (int c = 0; c < 50; ++c) ones += static_cast<char>('a' + (d + c) % 26) + std::string(",");
        ones += "\r\n";
    }
    db.DB_EnsureDataCount(1, 3);
    EXPECT_EQ(db.DB_ReadCsvText(ones, 1, 0, 10, true), 3);
    for (int d = 0; d < 3; ++d)
        for (int c = 0; c < 50; ++c)
            EXPECT_EQ(db.DB_ReadString(1, d, c), std::string(1, static_cast<char>('a' + (d + c) % 26)));

    // Never closed: the field is not stored, the row is counted.
    EXPECT_EQ(db.DB_ReadCsvText(kHeader + "7,\"" + std::string(100000, 'q') + "\r\n,x", 0, 0, 10, true), 1);
    EXPECT_EQ(Num(0), 7);
    EXPECT_EQ(Text(0), "r0i1");

    const int saved = g_LanguageSetting;
    g_LanguageSetting = 0;  // Japanese: code page 932
    // "\xE3\x81\x82" is "あ" in UTF-8; cut at the end, the file is not UTF-8
    // and each byte is read as code page 932 (E3 81 a character, 82 cut).
    EXPECT_EQ(db.DB_ReadCsvText("h,h,\r\n1,\"\xE3\x81\x82\",\r\n2,\"\xE3\x81", 0, 0, 10, true), 2);
    EXPECT_EQ(Text(0), Text_CodePageToUtf8Escaped("\xE3\x81\x82", Text_DataLocale()));
    EXPECT_NE(Text(0), "\xE3\x81\x82");
    g_LanguageSetting = saved;
}
