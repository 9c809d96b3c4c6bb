// CRs in expanded texts: every CR the scan finds is dropped, and the text's
// codes are handled in the text without them, on either road: the results,
// the cuts at the bound and the units of CR-dense texts, by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "TextTestSupport.h"
#include "catalog/MessageCatalog.h"
#include "data/TextUtil.h"
#include "gamedata/Database.h"
#include "interpreter/GameVariables.h"
#include "interpreter/VarCode.h"
#include "interpreter/WorkMeter.h"
#include "picture/GameScreen.h"
#include "platform/Format.h"
#include "platform/ScriptWork.h"
#include "text/EncodedText.h"
#include "text/TextExpand.h"
#include "text/TextServices.h"

namespace {

struct Expanded {
    std::string text;
    uint64_t units = 0;
    std::vector<std::vector<std::string>> reports;
};

struct Call {
    bool valueOnly = false;
    bool wrap = false;
    std::string prefix, suffix;
    bool atLine = false;
};

class TextExpandCr : public ::testing::Test {
protected:
    void SetUp() override {
        g_EnglishUi = 1;
        std::array<int, VAR_SET_COUNT> sizes{};
        sizes[0] = 100;
        sizes[1] = 10;
        g_Variables.Reset(2, sizes);
        g_Variables.strings.assign(20, std::string());
        g_Variables.intSets[0][1] = 7;
        g_Variables.intSets[0][2] = 12;
        g_Variables.intSets[0][7] = 42;
        g_Variables.intSets[1][3] = -5;
        g_Variables.strings[1] = "a\rb\\v[1]\r";
        g_Variables.strings[2] = "str\\v[1]";
        g_Variables.strings[3] = "\r\n\\v[2]\r\\c[2]]\r";
        g_Variables.strings[6] = "  \r 0\r0";
        g_Variables.screen = &screen_;
        screen_.atLineNumber = 31;
        screen_.messagePrefix = "p\r";
        screen_.messageSuffix = "\rs";
        g_Variables.commonSelfInts.assign(2, std::vector<int32_t>(100, 0));
        g_Variables.commonSelfStrings.assign(2, std::vector<std::string>(5));
        g_Variables.commonSelfStrings[0][0] = "five\r";
        savedUser_ = g_UserDB;
        savedVariable_ = g_VariableDB;
        savedSystem_ = g_SystemDB;
        g_UserDB = DataBase();
        g_UserDB.kind = DB_KIND_USER;
        g_UserDB.types.resize(4);
        g_UserDB.tables.resize(4);
        g_UserDB.types[3].name = "It\rems";
        g_UserDB.types[3].dataNames = {"a", "b", "c", "d", "Sw\rord\\v[1]\r"};
        g_UserDB.tables[3].itemCodes = {1000, 2000};
        g_UserDB.tables[3].rows.assign(5, DBRecord());
        g_UserDB.tables[3].rows[4].ints = {1234};
        g_UserDB.tables[3].rows[4].strings = {"sharp \r\\v[7]\r\n\\c[\r1]"};
        g_UserDB.tables[2].itemCodes = {1000, 1001};
        g_UserDB.tables[2].rows.assign(2, DBRecord());
        g_UserDB.tables[2].rows[1].ints = {0, 1001};
        // Type 2, data 1 of the other two databases: a number and a text.
        for (const auto& [db, kind] : {std::pair{&g_VariableDB, DB_KIND_VARIABLE}, std::pair{&g_SystemDB, DB_KIND_SYSTEM}}) {
            *db = DataBase();
            db->kind = kind;
            db->types.resize(3);
            db->tables.resize(3);
            db->tables[2].itemCodes = {1000, 2000};
            db->tables[2].rows.assign(2, DBRecord());
            db->tables[2].rows[1].ints = {1101};
            db->tables[2].rows[1].strings = {"c\r\\v[1]\r"};
        }
    }
    void TearDown() override {
        g_Variables.screen = nullptr;
        g_UserDB = savedUser_;
        g_VariableDB = savedVariable_;
        g_SystemDB = savedSystem_;
        g_TextExpandShortRoad = true;
    }

    template <typename F>
    Expanded Run(F expand) {
        Expanded out;
        scope_.world().reports.clear();
        g_CommandWorkThisFrame = 0;
        {
            ScriptWorkScope command;
            out.text = expand();
        }
        out.units = static_cast<uint64_t>(g_CommandWorkThisFrame);
        out.reports = scope_.world().reports;
        return out;
    }
    Expanded Now(const std::string& text, const Call& call = {}) {
        return Run([&] {
            return Text_ExpandCodes(1, 0, 1, call.valueOnly, call.wrap, &call.prefix, &call.suffix, call.atLine, text);
        });
    }
    // The text on both roads: the same result, units and reports.
    Expanded Both(const std::string& text) {
        g_TextExpandShortRoad = false;
        const Expanded full = Now(text);
        g_TextExpandShortRoad = true;
        const Expanded shortRoad = Now(text);
        EXPECT_EQ(shortRoad.text, full.text);
        EXPECT_EQ(shortRoad.units, full.units);
        EXPECT_EQ(shortRoad.reports, full.reports);
        return full;
    }
    static std::string Shown(const std::string& text) {
        std::string out;
        for (const char c : text.substr(0, 300)) {
            if (c == '\r') out += "\\r";
            else if (c == '\n') out += "\\n";
            else if (static_cast<unsigned char>(c) < 0x20) out += "^" + std::to_string(c);
            else out += c;
        }
        return text.size() > 300 ? out + "..." : out;
    }

    TextServicesScope scope_;
    Game_Screen screen_;
    DataBase savedUser_, savedVariable_, savedSystem_;
};

}  // namespace

// CRs alone, before line feeds, inside a code's brackets and beside codes
// are dropped; a value said by a code keeps its own CRs (its text is not
// scanned again).
TEST_F(TextExpandCr, CrsAreDroppedWhereverTheyStand) {
    const struct {
        std::string text, want;
    } cases[] = {
        {"a\rb", "ab"},
        {"\r\n\r\n", "\n\n"},
        {"\r\r\r", ""},
        {"\\v[1\r2]", "5"},
        {"\\v[\r1]\r\\v[2]\r", "712"},
        {"x\\v[1]\r\ny", "x7\ny"},
        {"\\s[2]\r", "str\\v[1]"},
        {"\\s[6]", "  \r 0\r0"},
    };
    g_Variables.intSets[0][12] = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(Shown(c.text));
        const Expanded got = Both(c.text);
        EXPECT_EQ(got.text, c.want);
        EXPECT_TRUE(got.reports.empty());
    }
}

// Texts whose expansion passes the bound, with CRs among the values said
// and the bound falling among the bytes between CRs: the result is the
// first TEXT_EXPAND_LIMIT bytes of the text without its CRs, and the cut is
// reported once.
TEST_F(TextExpandCr, TextsPastTheBoundAreCutAtItsBytes) {
    const size_t limit = TEXT_EXPAND_LIMIT;
    g_Variables.strings[4] = std::string(limit, 'x');
    g_Variables.strings[9] = std::string(limit - 1000, 'z');
    std::string crParts, crLfParts, abHalf, aLfHalf;
    for (int k = 0; k < 1000; ++k) {
        crParts += "ab\r";
        crLfParts += "a\r\n";
    }
    for (int k = 0; k < 500; ++k) {
        abHalf += "ab";
        aLfHalf += "a\n";
    }
    const struct {
        std::string text, want;
    } cases[] = {
        {"\\s[4]\r\\s[4]\r\\s[4]", std::string(limit, 'x')},
        {"\r\\s[4]\r\\s[4]\r\n\r\\s[4]\r", std::string(limit, 'x')},
        {"a\r\r\\s[4]\\s[4]\r\rb", "a" + std::string(limit - 1, 'x')},
        {"\\s[9]" + crParts + "\\s[4]", std::string(limit - 1000, 'z') + abHalf},
        {"\\s[9]" + crLfParts + "\\s[4]", std::string(limit - 1000, 'z') + aLfHalf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Shown(c.text));
        const Expanded got = Both(c.text);
        EXPECT_EQ(got.text.size(), limit);
        EXPECT_TRUE(got.text == c.want) << "the result differs at byte "
                                        << std::mismatch(got.text.begin(), got.text.end(), c.want.begin(),
                                                         c.want.end()).first - got.text.begin();
        EXPECT_EQ(got.reports.size(), 1u);
    }
}

// The units of CR-dense texts, by hand from the rates (36 a code and a piece
// of the tail put in front or taken off, 3 for every 16 bytes the scan for
// codes passes and 8 a place it looks at, 6 a "]" noted, 1 per 2 bytes
// walked, 1 per 64 bytes searched and copied, and
// a copy 6 more, 12 more again for a text of 16 bytes or more). A CR
// is a code: its step, its piece put in front (the CR and the bytes up to the
// next code, walked for white space from the CR, and for zeros, the CR
// alone), the CR taken off (the rest walked again, both classes): 108 and a
// look; the text before a CR that a code does not begin is put in front as a
// piece (36 and its walks).
TEST_F(TextExpandCr, CrsDrawTheirRatesUnits) {
    g_Variables.intSets[0][12] = 5;
    std::string crLf, aCr;
    for (int k = 0; k < 1000; ++k) crLf += "\r\n";
    for (int k = 0; k < 500; ++k) aCr += "a\r";
    struct Case {
        std::string text, want;
        uint64_t units;
    } cases[] = {
        // The CR 108 and the "a" put in front 36: 144; a look 8; the text's
        // 3 bytes passed: 1; walked: the CR's piece "\rb" 2 + 1, the "b"
        // again 1 + 1, the "a" 1 + 1: 7, 4 units; searched 2 x 2 + 2 (the
        // text as it was): 1; the result copied: 1 + 6. 144 + 8 + 1 + 4 + 1
        // + 7 = 165.
        {"a\rb", "ab", 165},
        // 1,000 CRs, each 108 + 8; the text's 2,000 bytes passed: 375; each
        // piece "\r\n" walked 2 + 1, its line feed again 1 + 1: 5,000
        // walked, 2,500 units; searched 2 x 2,000: 63; 1,000 line feeds
        // copied: 16 + 6 + 12. 116,000 + 375 + 2,500 + 63 + 34 = 118,972.
        {crLf, std::string(1000, '\n'), 118972},
        // 500 CRs, each 108 + 8: the last one's piece is the CR alone (1 + 1
        // walked, taken off whole), every other "\ra" (2 + 1, then 1 + 1);
        // the first "a" put in front: 36, 1 + 1 walked; the text's 1,000
        // bytes passed: 3,000 / 16, 188; 2,499 walked, 1,250 units; searched
        // 2,000: 32; 500 copied: 8 + 6 + 12. 58,000 + 36 + 188 + 1,250 + 32
        // + 26 = 59,532.
        {aCr, std::string(500, 'a'), 59532},
        // A number a CR splits, \v[1\r2]: the CR 108 and its look 8 (its
        // piece "\r2]" walked 2 + 1, then "2]" 1 + 1); the code's step, its
        // piece (the backslash 1 + 1), the number read (the "1" once a class
        // and the digits to the "]", 3), taken off with the rest of the CR's
        // piece (two pieces once: 72), the value "5" put in front (36, walked
        // 1 + 1, copied and searched): 8 steps 288; looks 16; one "]" 6;
        // the text's 7 bytes passed: 21 / 16, 2; walked 5 + 2 + 2 + 3 + 2 =
        // 14, 7 units; searched 2 x 6 + 2 and the value's 2: 1; copied the
        // value and the result: 2 x (1 + 6). 288 + 16 + 6 + 2 + 7 + 1 + 14 =
        // 334.
        {"\\v[1\r2]", "5", 334},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.text));
        const Expanded now = Now(c.text);
        EXPECT_EQ(now.text, c.want);
        // Each expansion draws 24 for its call besides.
        EXPECT_EQ(now.units, 24 + c.units);
    }
}
