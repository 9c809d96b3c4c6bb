#include <gtest/gtest.h>

#include "TextTestSupport.h"
#include "catalog/MessageCatalog.h"
#include "gamedata/Database.h"
#include "interpreter/GameVariables.h"
#include "interpreter/WorkMeter.h"
#include "picture/GameScreen.h"
#include "platform/ScriptWork.h"
#include "text/EncodedText.h"
#include "text/TextExpand.h"

namespace {

class TextExpand : public ::testing::Test {
protected:
    void SetUp() override {
        g_EnglishUi = 1;
        std::array<int, VAR_SET_COUNT> sizes{};
        sizes[0] = 100;
        sizes[1] = 10;
        g_Variables.Reset(2, sizes);
        g_Variables.strings.assign(20, std::string());
        g_Variables.intSets[0][1] = 7;
        g_Variables.intSets[0][7] = 42;
        g_Variables.intSets[1][3] = -5;
        g_Variables.strings[2] = "str\\v[1]";
        // System values 0 and 1, strings 26 and 27 live in the screen state.
        g_Variables.screen = &screen_;
        screen_.atLineNumber = 31;
        screen_.messageX = 52;
        screen_.messagePrefix = "pre";
        screen_.messageSuffix = "suf";
        // Self values of map 1's event 3 (and neighbours that must not be read).
        g_Variables.mapSelf.assign(3, std::vector<std::vector<int32_t>>(5, std::vector<int32_t>(10, 0)));
        g_Variables.mapSelf[1][3][2] = 632;
        g_Variables.mapSelf[1][3][3] = 633;
        g_Variables.mapSelf[1][2][2] = 622;
        g_Variables.mapSelf[0][3][2] = 32;
        g_Variables.mapSelf[2][3][2] = 232;
        // Common event 1: number slot 2, string slots 5, 6 and 9.
        g_Variables.commonSelfInts.assign(2, std::vector<int32_t>(100, 0));
        g_Variables.commonSelfStrings.assign(2, std::vector<std::string>(5));
        g_Variables.commonSelfInts[1][2] = 712;
        g_Variables.commonSelfInts[0][2] = 702;
        g_Variables.commonSelfStrings[1][0] = "five";
        g_Variables.commonSelfStrings[1][1] = "six";
        g_Variables.commonSelfStrings[1][4] = "nine";
        g_Variables.commonSelfStrings[0][1] = "other six";
        savedUser_ = g_UserDB;
        savedVariable_ = g_VariableDB;
        savedSystem_ = g_SystemDB;
        // User type 3 "Items": data 4 "Sword" with a number item 0 and a string item 1.
        g_UserDB = DataBase();
        g_UserDB.kind = DB_KIND_USER;
        g_UserDB.types.resize(4);
        g_UserDB.tables.resize(4);
        g_UserDB.types[3].name = "Items";
        g_UserDB.types[3].dataNames = {"a", "b", "c", "d", "Sword\\v[1]"};
        g_UserDB.tables[3].itemCodes = {1000, 2000};
        g_UserDB.tables[3].rows.assign(5, DBRecord());
        g_UserDB.tables[3].rows[4].ints = {1234};
        g_UserDB.tables[3].rows[4].strings = {"sharp \\v[7]"};
        // Type 2, data 1, number item 1 in each of the three databases, each its own value.
        auto cell = [](DataBase& db, int kind, int32_t value) {
            db = DataBase();
            db.kind = kind;
            db.types.resize(3);
            db.tables.resize(3);
            db.tables[2].itemCodes = {1000, 1001};
            db.tables[2].rows.assign(2, DBRecord());
            db.tables[2].rows[1].ints = {0, value};
        };
        cell(g_VariableDB, DB_KIND_VARIABLE, 1101);
        cell(g_SystemDB, DB_KIND_SYSTEM, 1301);
        g_UserDB.types.resize(4);
        g_UserDB.tables[2].itemCodes = {1000, 1001};
        g_UserDB.tables[2].rows.assign(2, DBRecord());
        g_UserDB.tables[2].rows[1].ints = {0, 1001};
    }
    void TearDown() override {
        g_Variables.screen = nullptr;
        g_UserDB = savedUser_;
        g_VariableDB = savedVariable_;
        g_SystemDB = savedSystem_;
    }

    std::string Full(const std::string& text) {
        return Text_ExpandCodes(0, 0, 0, false, false, nullptr, nullptr, false, text);
    }
    // The units one expansion draws inside a command.
    uint64_t Units(const std::string& text, std::string* out) {
        g_CommandWorkThisFrame = 0;
        {
            ScriptWorkScope command;
            *out = Full(text);
        }
        return static_cast<uint64_t>(g_CommandWorkThisFrame);
    }
    // A code whose value is a long text of "x" said `codes` times: the
    // result is cut at the limit, and the value is read in place: the result
    // copied and walked by the second pass, a few times over at most (a copy
    // a code would be `codes` copies of the value).
    void ExpectReadOnce(const std::string& code, int codes) {
        SCOPED_TRACE(code);
        scope_.world().reports.clear();
        std::string out;
        std::string text;
        for (int k = 0; k < codes; ++k) text += code;
        const uint64_t units = Units(text, &out);
        ASSERT_EQ(out.size(), TEXT_EXPAND_LIMIT);
        EXPECT_EQ(out.find_first_not_of('x'), std::string::npos);
        EXPECT_EQ(scope_.world().reports.size(), 1u);  // the cut
        EXPECT_LT(units, 4 * (Interp_TextCopyUnits(TEXT_EXPAND_LIMIT) + TEXT_EXPAND_LIMIT / INTERP_SCAN_BYTES_PER_UNIT));
    }
    std::string ValueOnly(const std::string& text) {
        return Text_ExpandCodes(0, 0, 0, true, false, nullptr, nullptr, false, text);
    }

    TextServicesScope scope_;
    Game_Screen screen_;
    DataBase savedUser_, savedVariable_, savedSystem_;
};

TEST_F(TextExpand, ValueAndFormattingCodesBecomeTextAndRuns) {
    struct Case { std::string in; std::string want; } cases[] = {
        {"a\\v[1]b", "a7b"},
        {"\\v[\\v[1]]", "42"},
        {"\\v1[3]", "-5"},
        {"\\s[2]", "str\\v[1]"},  // inserted text stays source in one pass
        {"\\sys[0]", "31"},
        {"\\sys[1]", "52"},
        {"\\sysS[26]", "pre"},
        {"\\sysS[27]", "suf"},
        {"\\c[19]x", Bytes({1, 6, 2, 0x0E, 0x0E, 0x21, 1}) + "x"},
        {"\\c[12000]", Bytes({1, 6, 2, 0x10, 0x2A, 0x1D, 1})},
        {"\\c[-4]", Bytes({1, 6, 2, 0x0E, 0x0E, 0x0E, 1})},
        {"\\font[2]", Bytes({1, 4, 0x11, 0x10, 1})},
        {"\\font[7]", Bytes({1, 4, 0x11, 0x15, 1})},     // the digit as given: 7 + 14
        {"\\font[241]", Bytes({1, 4, 0x11, 0xFF, 1})},   // 255, read as slot 3
        // Past a byte the digit wraps: (n + 14) mod 256, read as slot
        // byte - 14 held to 0..3.
        {"\\font[250]", Bytes({1, 4, 0x11, 0x08, 1})},   // 264 -> 8: slot 0
        {"\\font[258]", Bytes({1, 4, 0x11, 0x10, 1})},   // 272 -> 16: slot 2
        {"\\font[-20]", Bytes({1, 4, 0x11, 0xFA, 1})},   // -6 -> 250: slot 3
        // A NUL (n = 242, -14) or a line feed (252, -4) would cut or split the
        // text: the digit 0 stands for it, the slot 0 such a byte reads as.
        {"\\font[242]", Bytes({1, 4, 0x11, 0x0E, 1})},
        {"\\font[-14]", Bytes({1, 4, 0x11, 0x0E, 1})},
        {"\\font[252]", Bytes({1, 4, 0x11, 0x0E, 1})},
        {"\\font[-4]", Bytes({1, 4, 0x11, 0x0E, 1})},
        {"\\f[1]", Bytes({1, 5, 3, 0x0E, 0x10, 1})},
        {"\\m[99999]", Bytes({1, 5, 4, 0x0E + 10, 0x0E, 1})},  // 640 = 10 x 64
        {"\\-[150]", Bytes({1, 3, 7, 220})},
        {"\\-[-100]", Bytes({1, 3, 7, 0x14})},
        {"\\sp[0]", Bytes({1, 6, 0x0C, 0x1D, 0x4D, 0x4D, 1})},
        {"\\space[-2000]", Bytes({1, 4, 0x12, 0x0E, 0x0E})},
        {"\\i[5]", Bytes({1, 5, 0x16, 0x0E, 0x0E, 0x13})},
        {"\\iS[5]", Bytes({1, 5, 0x1F, 0x0E, 0x0E, 0x13})},
        {"\\cE[-1]", Bytes({1, 5, 0x21, 0x0E, 0x0E, 0x0E})},
        {"\\cS[3]", Bytes({1, 5, 0x24, 0x0E, 0x0E, 0x12})},
        {"\\wE[9]", Bytes({1, 5, 0x23, 0x0E, 0x13, 1})},
        {"\\isize[50]", Bytes({1, 5, 0x25, 0x0E, 0x0E, 0x0E + 50})},
        {"\\mx[-6000]", Bytes({1, 5, 0x18, 0x0E, 0x0E, 1})},
        {"\\E\\N\\.\\!\\^", Bytes({1, 2, 5, 1, 2, 6, 1, 2, 0x0E, 1, 2, 0x0F, 1, 2, 0x10})},
        {"<L><C><R>", Bytes({1, 2, 0x13, 1, 2, 0x14, 1, 2, 0x15})},
        {"\\A+\\A-\\sh+\\sh-\\>\\<",
         Bytes({1, 2, 0x1A, 1, 2, 0x1B, 1, 2, 0x28, 1, 2, 0x29, 1, 2, 0x20, 1, 2, 0x0B})},
        {"\\r[a,b]", Bytes({1, 2, 9}) + "a,b]"},
        {"\\img[x.png]\\imgS[y]", Bytes({1, 2, 0x17}) + "x.png]" + Bytes({1, 2, 0x22}) + "y]"},
        {"a\\qb", "a" + Bytes({1, 2, 1}) + "qb"},
        {"a\\ab", "a\\ab"},
        {"end\\", "end" + Bytes({1, 2, 1})},
        {"\\\\v[1]", Bytes({1, 2, 1}) + "v[1]"},
        {"l1\r\nl2", "l1\nl2"},
        {"日本\\v[1]語", "日本7語"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Full(c.in), c.want);
    }
    // \ay[10]: 5010 = 78 x 64 + 18
    EXPECT_EQ(Full("\\ay[10]"), Bytes({1, 5, 0x1E, 0x0E + 78, 0x0E + 18, 1}));
}

// \self reads the calling map event's value on the given map; \cself reads the
// calling common event's slot, a string for slots 5..9.
TEST_F(TextExpand, SelfCodesReadTheCallersValues) {
    auto expand = [](int eventId, int commonEventId, int mapId, const std::string& text) {
        return Text_ExpandCodes(eventId, commonEventId, mapId, false, false, nullptr, nullptr, false, text);
    };
    EXPECT_EQ(expand(3, 1, 1, "\\self[2]"), "632");
    EXPECT_EQ(expand(3, 1, 1, "\\self[3]"), "633");
    EXPECT_EQ(expand(2, 1, 1, "\\self[2]"), "622");
    EXPECT_EQ(expand(3, 1, 2, "\\self[2]"), "232");
    EXPECT_EQ(expand(3, 1, 1, "\\cself[2]"), "712");
    EXPECT_EQ(expand(3, 0, 1, "\\cself[2]"), "702");
    EXPECT_EQ(expand(3, 1, 1, "\\cself[5]"), "five");
    EXPECT_EQ(expand(3, 1, 1, "\\cself[6]"), "six");
    EXPECT_EQ(expand(3, 1, 1, "\\cself[9]"), "nine");  // the last string slot
    EXPECT_EQ(expand(3, 0, 1, "<\\cself[6]>"), "<other six>");
}

TEST_F(TextExpand, ValueOnlyLeavesFormattingAlone) {
    EXPECT_EQ(ValueOnly("\\c[2]\\v[1]\\\\v[1]\\pic[1]\r\n"), "\\c[2]7\\\\v[1]\\pic[1]\r\n");
}

TEST_F(TextExpand, DatabaseCodesInThreeFormsAndSecondPass) {
    EXPECT_EQ(Full("\\udb[3]"), "Items");
    EXPECT_EQ(Full("\\udb[3:4]"), "Sword7");          // data name: second pass
    EXPECT_EQ(Full("\\udb[3:4:1]"), "sharp 42");      // string cell: second pass
    EXPECT_EQ(Full("\\udb[3:4:0]"), "1234");          // number cell
    // The same cell (type 2, data 1, item 1) in each database.
    EXPECT_EQ(Full("\\udb[2:1:1]"), "1001");
    EXPECT_EQ(Full("\\cdb[2:1:1]"), "1101");
    EXPECT_EQ(Full("\\sdb[2:1:1]"), "1301");
    EXPECT_EQ(Full("\\s[2]\\udb[3]"), "str\\v[1]Items");  // no second pass without a name or cell
    EXPECT_EQ(Full("\\s[2]\\udb[3:4]"), "str7Sword7");
    EXPECT_EQ(Full("\\udb[3] x:4]"), "Sword7");  // a later colon belongs to the code
    EXPECT_TRUE(scope_.world().reports.empty());
    EXPECT_EQ(Full("\\udb[3"), "\\udb[3");
    ASSERT_EQ(scope_.world().reports.size(), 1u);
    EXPECT_EQ(scope_.world().reports[0][0], "ERROR: Cannot find \\?db of ]");
}

TEST_F(TextExpand, ExpansionPastTheLimitIsCutWithOneReport) {
    // A string cell that names itself a thousand times: the first pass
    // inserts it once, the second expands each of its codes into it again.
    std::string cell;
    for (int i = 0; i < 1000; ++i) cell += "\\udb[3:4:1]";
    g_UserDB.tables[3].rows[4].strings = {cell};
    // A string variable larger than the limit on its own.
    g_Variables.strings[3] = std::string(TEXT_EXPAND_LIMIT + 10, 'x');
    for (const char* text : {"\\udb[3:4:1]", "ab\\s[3]", "\\s[3]\\s[3]\\v[1]"}) {
        SCOPED_TRACE(text);
        scope_.world().reports.clear();
        const std::string out = Full(text);
        EXPECT_EQ(out.size(), TEXT_EXPAND_LIMIT);
        ASSERT_EQ(scope_.world().reports.size(), 1u);
        EXPECT_EQ(scope_.world().reports[0][0], "ERROR: The expanded text is too long and was cut at 8388608 bytes");
    }
    scope_.world().reports.clear();
    EXPECT_EQ(Full("ab\\s[3]").substr(0, 4), "abxx");  // the front is kept
}

TEST_F(TextExpand, MissingBracketReportsAndKeepsTheRest) {
    struct Case { std::string in; std::string want; const char* message; } cases[] = {
        {"\\v[1", "7[1", "ERROR: Cannot find \\v[ of ]"},
        {"\\c[3", Bytes({1, 6, 2, 0x0E, 0x0E, 0x11, 1}) + "[3", "ERROR: Cannot find \\?c of ]"},
        {"\\f+[3", Bytes({1, 5, 0x27, 0x0E + 78, 0x0E + 11, 1}) + "+[3", "ERROR: Cannot find \\f+ of ]"},
        {"\\i[3", Bytes({1, 5, 0x16, 0x0E, 0x0E, 0x11}) + "[3", "ERROR: Cannot find \\i of ]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        scope_.world().reports.clear();
        EXPECT_EQ(Full(c.in), c.want);
        ASSERT_EQ(scope_.world().reports.size(), 1u);
        EXPECT_EQ(scope_.world().reports[0][0], c.message);
        EXPECT_EQ(scope_.world().reports[0][1], "where");
    }
}

TEST_F(TextExpand, RangeReports) {
    Full("\\c[12000]");
    ASSERT_EQ(scope_.world().reports.size(), 1u);
    EXPECT_EQ(scope_.world().reports[0][1], "Specified color  > 12000");
    Full("\\font[7]");
    EXPECT_EQ(scope_.world().reports.size(), 2u);
    Full("\\-[150]");
    EXPECT_EQ(scope_.world().reports.size(), 2u);  // only in test play
    scope_.world().testPlay = 1;
    Full("\\-[150]");
    ASSERT_EQ(scope_.world().reports.size(), 3u);
    EXPECT_EQ(scope_.world().reports[2][1], "150");
}

TEST_F(TextExpand, AtLineWrapAndPictureText) {
    const auto message = [](const std::string& text) {
        return Text_ExpandCodes(0, 0, 0, false, false, nullptr, nullptr, true, text);
    };
    EXPECT_EQ(message("@12\nHello"), "Hello");
    EXPECT_EQ(g_Variables.ReadInt(9'000'000), 12);
    g_Variables.WriteInt(9'000'000, 3);
    EXPECT_EQ(message("@12"), "");
    EXPECT_EQ(g_Variables.ReadInt(9'000'000), 3);
    EXPECT_EQ(message("@1234567890\nx"), "x");
    EXPECT_EQ(g_Variables.ReadInt(9'000'000), 0);
    EXPECT_EQ(scope_.world().reports.size(), 1u);

    const std::string prefix = "<\\v[1]>", suffix = "\\E";
    EXPECT_EQ(Text_ExpandCodes(0, 0, 0, false, true, &prefix, &suffix, false, "x"),
              "<7>x" + Bytes({1, 2, 5}));
    scope_.world().pictureTexts = {"", std::string("pic\0tail", 8)};
    EXPECT_EQ(Full("[\\pic[1]]"), "[pic]");
}

TEST(TextScan, KindsAndPositions) {
    std::vector<int32_t> kinds, positions;
    Text_ScanCodes("\\cself[1]\\sysS[2]<C>\\\\v", kinds, positions, false);
    EXPECT_EQ(kinds, (std::vector<int32_t>{CODE_COMMON_SELF, CODE_SYS_STRING, CODE_ALIGN_CENTRE,
                                           CODE_ESCAPED_BACKSLASH}));
    EXPECT_EQ(positions, (std::vector<int32_t>{0, 9, 17, 20}));
    kinds.clear();
    positions.clear();
    Text_ScanCodes("\\v[", kinds, positions, false);  // nothing after the "["
    EXPECT_TRUE(kinds.empty());
}

// The scan passes most bytes by eight at a time and looks at the few that
// can begin a code: a code is found at every place of a word of eight, the
// bytes a character of several bytes owns are stepped over (a backslash
// among them begins nothing), as are the bytes a run's length names, and
// only the places looked at closely are counted.
TEST(TextScan, CodesAreFoundWhereverTheyLieAndOwnedBytesAreSteppedOver) {
    struct Case {
        std::string text;
        std::vector<int32_t> kinds, positions;
        size_t looked;
    } cases[] = {
        {"", {}, {}, 0},
        {"plain text of some length", {}, {}, 0},
        {"\\v[1]", {CODE_VAR}, {0}, 1},
        {"1234567\\v[1]", {CODE_VAR}, {7}, 1},
        {"12345678\\v[1]", {CODE_VAR}, {8}, 1},
        {"123456789abcdef\\v[1]", {CODE_VAR}, {15}, 1},
        {"123456789abcdefg<C>", {CODE_ALIGN_CENTRE}, {16}, 1},
        {"abcdefgh12345678\r", {CODE_CR}, {16}, 1},
        {"abcdefgh1234567\\", {CODE_LONE_BACKSLASH}, {15}, 1},
        // A lead byte owns the bytes it announces, whatever they are.
        {"\xE3\\v[1]", {}, {}, 0},
        {"\xE3\x81\\v[1]", {}, {}, 0},
        {"\xE3\x81\x82\\v[1]", {CODE_VAR}, {3}, 1},
        {"abcdefg\xF0\\s[1]\\s[1]", {CODE_STRING}, {13}, 1},
        // Continuation bytes alone own nothing.
        {"\x81\x82\\v[1]", {CODE_VAR}, {2}, 1},
        // A run's length skips its bytes.
        {"\x01\x05\\v[1]\\v[2]", {CODE_VAR}, {7}, 2},
        {std::string("ab\x01", 3), {}, {}, 1},
        // Backslashes that complete no code are looked at and give nothing.
        {"\\sz\\vx\\", {CODE_LONE_BACKSLASH}, {6}, 3},
        {"<X><L>", {CODE_ALIGN_LEFT}, {3}, 2},
        {"\\\\\\", {CODE_ESCAPED_BACKSLASH, CODE_LONE_BACKSLASH}, {0, 2}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<int32_t> kinds, positions;
        EXPECT_EQ(Text_ScanCodes(c.text, kinds, positions, false), c.looked);
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(positions, c.positions);
    }
}

TEST(TextScan, NumbersSaturate) {
    EXPECT_EQ(Text_ParseNumber("  -12x", 0), -12);
    EXPECT_EQ(Text_ParseNumber("99999999999999", 0), INT32_MAX);
    EXPECT_EQ(Text_ParseNumber("x", 0), 0);
    EXPECT_EQ(Text_ParseNumber("5", 9), 0);
}

}  // namespace

namespace {

std::string Times(const std::string& text, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += text;
    return out;
}

// A number read from a long value needs only the bytes up to its digits: a
// value of megabytes of white space or zeros read by hundreds of codes is
// walked once for the whole expansion, not once a code, and the numbers are
// what a walk reads.
TEST_F(TextExpand, ANumberReadFromALongValueIsNotWalkedAgainByEachCode) {
    constexpr size_t kLong = size_t{2} << 20;
    constexpr int kCodes = 200;
    struct Case { std::string value; const char* code; const char* want; } cases[] = {
        {std::string(kLong, ' ') + "7", "\\v[\\s[1]]", "42"},
        {std::string(kLong, '\t') + "+" + std::string(kLong, '0') + "7]", "\\v[\\s[1]]", "42]"},
        {std::string(kLong, '0') + "1", "\\v[\\s[1]]", "7"},
        {std::string(kLong, ' '), "\\v[\\s[1]]", "0"},
        {"  -" + std::string(kLong, '0'), "\\v[\\s[1]]", "0"},
        // The white space of one value and then of another before the digits.
        {std::string(kLong, ' '), "\\v[\\s[1]\\s[1] 7]", "42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code + std::string(" ") + c.want);
        g_Variables.strings[1] = c.value;
        std::string out;
        const uint64_t units = Units(Times(c.code, kCodes), &out);
        EXPECT_EQ(out, Times(c.want, kCodes));
        // Walking the value once and searching it for "]" and ":" costs a
        // few times its bytes at a walk's rate; a walk a code, kCodes times.
        EXPECT_LT(units, 4 * c.value.size() / INTERP_SCAN_BYTES_PER_UNIT);
    }
}

// A short text whose codes each say a number takes the short road: it gives
// the text, the reports and the units the full expansion gives, and a text
// with any other code, a code inside another's brackets or a long run of
// white space or zeros goes the full way.
TEST_F(TextExpand, TheShortRoadGivesWhatTheFullExpansionGives) {
    const std::string spaces(40, ' '), zeros(40, '0');
    const std::string cases[] = {
        "abc\\v[1]", "\\v[1]", "\\v[1]abc", "a\\v[1]b\\v[7]c", "\\v[1]\\v[7]\\v1[3]",
        "\\v[0]", "\\v[ 7]", "\\v[\t+07]", "\\v[-0001]", "\\v[+]", "\\v[]", "\\v[1x]", "\\v[99999999999999]",
        "\\v[1] 0 0", "\\v[1]00", "  \\v[1]", "00\\v[1]", "\\v[1]]", "\\v[1]:x:]",
        "\\self[2]", "\\cself[2]", "\\cself[6]", "\\sys[0]", "\\sys[1]", "\\v[5000]",
        "x" + spaces + "\\v[1]", "\\v[1]" + spaces + "x", "\\v[" + zeros + "1]", "\\v[" + spaces + "1]",
        "\\v[1" + spaces + "]", "\\v[1]" + std::string(31, ' ') + "x", "\\v[" + std::string(31, '0') + "7]",
        "\\v[\\v[1]]", "\\v[1\\v[1]]", "\\v[1", "\\s[2]", "\\c[1]\\v[1]", "\\v[1]\\\\", "\\udb[3:4]",
        "\\v[1]\\v[1]\\v[1]\\v[1]\\v[1]\\v[1]\\v[1]\\v[1]\\v[1]", "<C>\\v[1]", "\\v[1]\r",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        struct Road {
            std::string out;
            uint64_t units;
            std::vector<std::vector<std::string>> reports;
        } roads[2];
        for (const bool shortRoad : {false, true}) {
            g_TextExpandShortRoad = shortRoad;
            scope_.world().reports.clear();
            g_Variables.mapIdOverride = -1;
            Road& road = roads[shortRoad ? 1 : 0];
            road.units = Units(text, &road.out);
            road.reports = scope_.world().reports;
        }
        g_TextExpandShortRoad = true;
        EXPECT_EQ(roads[1].out, roads[0].out);
        EXPECT_EQ(roads[1].units, roads[0].units);
        EXPECT_EQ(roads[1].reports, roads[0].reports);
    }
    // The valueOnly form of the command road too.
    for (const bool shortRoad : {false, true}) {
        g_TextExpandShortRoad = shortRoad;
        EXPECT_EQ(ValueOnly("\\c[1]a\\v[1]\\E"), "\\c[1]a7\\E");
    }
    g_TextExpandShortRoad = true;
}

// The units an expansion draws, by hand from the rates: 36 a code handled
// and a piece of the tail put in front or taken off, 3 for every 16 bytes
// the scan for codes passes and 8 a place it looks at closely, 6 a "]" or
// ":" noted, 1 per 2 bytes walked, 1 per 64 bytes searched for "]" and ":"
// (twice, once for each) and copied, a copy 6 more and 12 more again for a
// text of 16 bytes or more. The same on the short road and the full one.
TEST_F(TextExpand, AnExpansionDrawsItsRatesUnits) {
    struct Case {
        std::string text, want;
        uint64_t units;
    } cases[] = {
        // 3 bytes passed: 9 / 16, 1.
        {"abc", "abc", 1},
        // 40 bytes passed: 120 / 16, 8.
        {std::string(40, 'a'), std::string(40, 'a'), 8},
        // Two backslashes that complete no code, looked at: 2 x 8, and 6
        // bytes passed: 18 / 16, 2.
        {"\\sz\\sz", "\\sz\\sz", 18},
        // The code (36), its piece (36), the code taken off (36), the value
        // put in front (36), the "a" before it (36): 180; one "]": 6; one
        // look: 8; the text's 7 bytes passed: 21 / 16, 2; walked: the
        // backslash twice 2, the number's white space, zeros and digits 1 +
        // 1 + 2, the "b" twice 2, the "a" twice 2, the value twice 2: 12, 6
        // units; searched: the text twice 14, the value twice 2: 16, 1 unit;
        // the value and the result copied: 2 x (1 + 6). 180 + 6 + 8 + 2 + 6
        // + 1 + 14 = 217.
        {"a\\v[1]b", "a7b", 217},
        // 130 bytes and a code at the end: the same pieces without one after
        // it (144 + 36 for the 130 bytes put in front) 180; "]" 6; look 8;
        // 135 bytes passed: 405 / 16, 26; walked 2 + 4 + 2 (the "x" before)
        // + 2 (the value): 10, 5 units; searched 270 + 2: 5 units; copied 1
        // + 131 bytes: 1 + 6 and 3 + 6 + 12. 180 + 6 + 8 + 26 + 5 + 5 + 28 =
        // 258.
        {std::string(130, 'x') + "\\v[1]", std::string(130, 'x') + "7", 258},
        // An escaped backslash and a byte (the full road): the code, its
        // piece, taken off, the run put in front: 144; look 8; 3 bytes
        // passed: 1; walked 2 (its piece) + 2 (the "x") + 2 (the run): 6, 3
        // units; searched 6 + 6: 1 unit; the run and the result copied: 2 x
        // (1 + 6). 144 + 8 + 1 + 3 + 1 + 14 = 171.
        {"\\\\x", Bytes({1, 2, RUN_BACKSLASH}) + "x", 171},
    };
    for (const Case& c : cases) {
        for (const bool shortRoad : {true, false}) {
            SCOPED_TRACE(c.text + (shortRoad ? " (short road)" : " (full road)"));
            g_TextExpandShortRoad = shortRoad;
            std::string out;
            // Each expansion draws 24 for its call besides.
            EXPECT_EQ(Units(c.text, &out), 24 + c.units);
            EXPECT_EQ(out, c.want);
        }
    }
    g_TextExpandShortRoad = true;
}

// A database cell brought by many codes is read in place: neither copied nor
// searched again by each code; what the result keeps is copied once.
TEST_F(TextExpand, ADatabaseCellBroughtByManyCodesIsReadInPlace) {
    constexpr size_t kLong = size_t{4} << 20;
    constexpr int kCodes = 200;
    for (DataBase* db : {&g_UserDB, &g_VariableDB, &g_SystemDB}) {
        db->tables[2].itemCodes = {1000, 1001, 2000};
        db->tables[2].rows.assign(2, DBRecord{{0, 0}, {std::string(kLong, 'x')}});
    }
    // And a string variable reached through a type below the databases'.
    g_Variables.strings[5] = std::string(kLong, 'x');
    for (const char* code : {"\\udb[2:1:2]", "\\cdb[2:1:2]", "\\sdb[2:1:2]", "\\udb[-997:0:5]"})
        ExpectReadOnce(code, kCodes);
    // A variable database read lengthens its type even read in place.
    std::string out;
    Units("\\cdb[2:5:2]", &out);
    EXPECT_EQ(g_VariableDB.DB_GetDataCount(2), 6);
    EXPECT_EQ(out, "");
}

// A type's or a data's name brought by many codes is read in place as a cell
// is: a long one is neither copied nor searched again by each code.
TEST_F(TextExpand, ADatabaseNameBroughtByManyCodesIsReadInPlace) {
    constexpr size_t kLong = size_t{4} << 20;
    constexpr int kCodes = 200;
    g_UserDB.types[2].name = std::string(kLong, 'x');
    g_UserDB.types[2].dataNames = {"", std::string(kLong, 'x')};
    // Data names of the first text cell, and of a type of the variable database.
    g_SystemDB.tables[2].itemCodes = {1000, 1001, 2000};
    g_SystemDB.tables[2].rows.assign(2, DBRecord{{0, 0}, {std::string(kLong, 'x')}});
    g_SystemDB.tables[2].nameRule = 1;
    g_SystemDB.types[2].dataNames = {"", ""};
    g_UserDB.types[1].dataNames = {"", ""};
    g_UserDB.tables[1].nameRule = 30002;
    g_UserDB.variableDb = &g_VariableDB;
    g_VariableDB.types[2].dataNames = {"", std::string(kLong, 'x')};
    for (const char* code : {"\\udb[2]", "\\udb[2:1]", "\\sdb[2:1]", "\\udb[1:1]"}) ExpectReadOnce(code, kCodes);
}

// A variable database read that lengthens a type moves that type's list of
// data names: names read before it, short or long, are still what they were.
TEST_F(TextExpand, DataNamesReadBeforeARowIsAddedStayWhatTheyWere) {
    const std::string longName(100, 'n');
    g_VariableDB.types[2].dataNames = {"short", longName};
    g_VariableDB.types[2].dataNames.shrink_to_fit();
    // Rows shaped as the type's items (no texts): the cells read so far need
    // no copy when rows are added, so nothing but the names' own rule keeps them.
    for (DBRecord& row : g_VariableDB.tables[2].rows) row.strings.clear();
    const std::string out = Full("\\cdb[2:0]\\cdb[2:1]|\\cdb[2:900:1]|\\cdb[2:0]\\cdb[2:1]");
    EXPECT_EQ(g_VariableDB.DB_GetDataCount(2), 901);
    EXPECT_EQ(out, "short" + longName + "|0|short" + longName);
}

// Texts joined into one: each is its own expansion (none, the short road,
// the full one, a second pass), in order after what the text held, each
// followed by the separator, and each part says where its expansion lies.
// A cell the first reads in place, and whose row a later read lengthens, is
// what it was.
TEST_F(TextExpand, JoinedTextsAreEachTheirExpansionInOrder) {
    const struct Case {
        const char* name;
        std::string before;
        std::vector<std::string> texts;
        std::string want;
        std::vector<std::pair<size_t, size_t>> parts;  // by hand
        int rows = 1;                                    // of variable type 2 after
    } cases[] = {
        {"each road", "", {"Yes", "\\v[1]x", "\\s[2]!", ""}, "Yes\n7x\nstr\\v[1]!\n\n", {{0, 3}, {4, 2}, {7, 9}, {17, 0}}},
        {"second passes after a text", "old\n", {"\\udb[3:4]", "\\udb[3:4:1]"}, "old\nSword7\nsharp 42\n",
         {{4, 6}, {11, 8}}},
        {"a cell read in place, then its row lengthened", "", {"\\cdb[2:0:1]", "\\cdb[2:900:1]"}, "bee\n\n",
         {{0, 3}, {4, 0}}, 901},
        {"nothing", "kept", {}, "kept", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Type 2 of the variable database: three texts, its one row short of
        // the third, so lengthening the type gives it the third and moves
        // its texts. Cell 1 brings cell 0 on a second pass.
        g_VariableDB.tables[2].itemCodes = {2000, 2001, 2002};
        g_VariableDB.tables[2].rows.assign(1, DBRecord{{}, {"bee", "\\cdb[2:0:0]"}});
        g_VariableDB.tables[2].rows[0].strings.shrink_to_fit();
        std::string out = c.before;
        std::vector<Text_JoinedPart> parts;
        Text_ExpandJoined(&out, c.texts, '\n', 0, 0, 0, &parts);
        EXPECT_EQ(out, c.want);
        // Room for what they make, not for the most a code could make.
        EXPECT_LE(out.capacity(), std::max<size_t>(2 * out.size(), 32));
        ASSERT_EQ(parts.size(), c.parts.size());
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].start, c.parts[i].first) << i;
            EXPECT_EQ(parts[i].length, c.parts[i].second) << i;
        }
        EXPECT_EQ(g_VariableDB.DB_GetDataCount(2), c.rows);
    }
}

}  // namespace
