// The names an X window is given for a title: _NET_WM_NAME in UTF-8, WM_NAME
// as STRING (Latin-1) or, for any other title, COMPOUND_TEXT. Every value is
// worked out by hand from the titles' code points.
#include <gtest/gtest.h>

#include <string>

#include "platform/XWindowTitle.h"

TEST(XWindowTitle, EachTitleHasItsNamesInBothEncodings) {
    const std::string fffd = "\xEF\xBF\xBD";
    const struct Case {
        const char* what;
        std::string title, utf8, legacy;
        bool compound;
    } cases[] = {
        {"ASCII", "Plain Title", "Plain Title", "Plain Title", false},
        {"accented: Latin-1 bytes", "Caf\xC3\xA9 \xC3\x9Cn\xC3\xAF", "Caf\xC3\xA9 \xC3\x9Cn\xC3\xAF", "Caf\xE9 \xDCn\xEF",
         false},
        {"tab and newline stay", "A\tB\nC", "A\tB\nC", "A\tB\nC", false},
        {"en dash (U+2013): a UTF-8 segment", "Garden \xE2\x80\x93 Path", "Garden \xE2\x80\x93 Path",
         "Garden \x1B%G\xE2\x80\x93\x1B%@ Path", true},
        {"Japanese alone", "\xE6\x9D\x91\xE3\x81\xAE", "\xE6\x9D\x91\xE3\x81\xAE",
         "\x1B%G\xE6\x9D\x91\xE3\x81\xAE\x1B%@", true},
        {"Latin-1 and Japanese: Latin-1 stands in GR", "\xC3\xA9\xE6\x9D\x91!", "\xC3\xA9\xE6\x9D\x91!",
         "\xE9\x1B%G\xE6\x9D\x91\x1B%@!", true},
        {"beyond the BMP", "a\xF0\x9F\x8E\xAE", "a\xF0\x9F\x8E\xAE", "a\x1B%G\xF0\x9F\x8E\xAE\x1B%@", true},
        {"a byte that is no UTF-8", "A\xFF" "B", "A" + fffd + "B", "A\x1B%G" + fffd + "\x1B%@B", true},
        {"a sequence cut short at the end", "A\xE2\x80", "A" + fffd, "A\x1B%G" + fffd + "\x1B%@", true},
        {"an overlong slash", "\xC0\xAF", fffd + fffd, "\x1B%G" + fffd + fffd + "\x1B%@", true},
        {"a surrogate", "\xED\xA0\x80", fffd, "\x1B%G" + fffd + "\x1B%@", true},
        {"C0, DEL and C1 controls", std::string("a\x01" "b\x7F" "c\xC2\x85", 7), "a" + fffd + "b" + fffd + "c" + fffd,
         "a\x1B%G" + fffd + "\x1B%@" "b\x1B%G" + fffd + "\x1B%@" "c\x1B%G" + fffd + "\x1B%@", true},
        {"empty", "", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const XTitleNames names = Plat_XTitleNames(c.title);
        EXPECT_EQ(names.utf8, c.utf8);
        EXPECT_EQ(names.legacy, c.legacy);
        EXPECT_EQ(names.compound, c.compound);
    }
}

// Each name holds the leading characters that fit in the bytes given it, in
// its own encoding: never half a character, half an escape or an open UTF-8
// segment. Sizes are counted by hand (U+FFFD and the en dash take 3 bytes in
// UTF-8, an emoji 4, each COMPOUND_TEXT escape 3).
TEST(XWindowTitle, EachNameIsCutAtACharactersEdgeToTheBytesItMayHold) {
    const std::string fffd = "\xEF\xBF\xBD", dash = "\xE2\x80\x93", emoji = "\xF0\x9F\x98\x80";
    const std::string open = "\x1B%G", close = "\x1B%@";
    const struct Case {
        const char* what;
        std::string title;
        size_t most;
        std::string utf8, legacy;
        bool compound;
    } cases[] = {
        {"ASCII that fits exactly", "abcdef", 6, "abcdef", "abcdef", false},
        {"one byte over", "abcdefg", 6, "abcdef", "abcdef", false},
        {"a character that would pass the end is left out whole", "abcd" + dash, 6, "abcd", "abcd", false},
        {"a character that ends at the limit stays", "abc" + dash, 6, "abc" + dash, "abc", false},
        {"an emoji one byte short", "ab" + emoji, 5, "ab", "ab", false},
        {"an emoji to the byte", "ab" + emoji, 6, "ab" + emoji, "ab", false},
        {"a segment with its closing escape to the byte", "a" + dash, 10, "a" + dash, "a" + open + dash + close, true},
        {"no room for the closing escape: the segment stays out", "a" + dash, 9, "a" + dash, "a", false},
        {"a segment closed before what cannot follow", "a" + dash + dash + "b", 13, "a" + dash + dash + "b",
         "a" + open + dash + dash + close, true},
        {"plain after a segment to the byte", "a" + dash + dash + "b", 14, "a" + dash + dash + "b",
         "a" + open + dash + dash + close + "b", true},
        {"ill-formed bytes grow threefold before the cut", "\xFF\xFF\xFF", 8, fffd + fffd, "", false},
        {"and in a segment", "\xFF\xFF\xFF", 12, fffd + fffd + fffd, open + fffd + fffd + close, true},
        {"a sequence cut short is one replacement", "\xE2\x80x", 3, fffd, "", false},
        {"controls are replacements too", "\x01\x02", 5, fffd, "", false},
        {"Latin-1 is one byte in the legacy name, two in UTF-8", "\xC3\xA9\xC3\xA9\xC3\xA9", 4, "\xC3\xA9\xC3\xA9",
         "\xE9\xE9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const XTitleNames names = Plat_XTitleNames(c.title, c.most);
        EXPECT_EQ(names.utf8, c.utf8);
        EXPECT_EQ(names.legacy, c.legacy);
        EXPECT_EQ(names.compound, c.compound);
    }
}

// Titles as long as a game's data may make them come out at the title bar's
// size: 4,096 bytes of UTF-8 at most, the legacy name no longer.
TEST(XWindowTitle, AHugeTitleComesOutAtTheTitleBarsSize) {
    const std::string fffd = "\xEF\xBF\xBD";
    auto repeat = [](const std::string& s, size_t n) {
        std::string out;
        out.reserve(s.size() * n);
        for (size_t i = 0; i < n; ++i) out += s;
        return out;
    };
    ASSERT_EQ(kXTitleNameBytes, 4096u);
    {
        SCOPED_TRACE("5.5 MiB of 0xFF: 1,365 replacements, 1,363 between the escapes");
        const XTitleNames names = Plat_XTitleNames(std::string(5632 * 1024, '\xFF'));
        EXPECT_EQ(names.utf8, repeat(fffd, 1365));
        EXPECT_EQ(names.legacy, "\x1B%G" + repeat(fffd, 1363) + "\x1B%@");
        EXPECT_TRUE(names.compound);
    }
    {
        SCOPED_TRACE("16 MiB of ASCII");
        const XTitleNames names = Plat_XTitleNames(std::string(16 << 20, 'A'));
        EXPECT_EQ(names.utf8, std::string(4096, 'A'));
        EXPECT_EQ(names.legacy, std::string(4096, 'A'));
        EXPECT_FALSE(names.compound);
    }
    {
        // 0, 1, ..., 255 over and over: no two bytes in a row make a
        // character, so printable ASCII, tab and newline stand and every other
        // byte is one U+FFFD. A round is 95 + 2 + 159 * 3 = 574 bytes; seven
        // rounds and the eighth's first 26 bytes (9 replacements, tab,
        // newline, 16 replacements) make 4,095.
        SCOPED_TRACE("64 KiB of every byte value");
        std::string title;
        for (int i = 0; i < 65536; ++i) title += static_cast<char>(i & 0xFF);
        std::string want;
        for (unsigned char b : title) {
            const std::string c = (b >= 0x20 && b <= 0x7E) || b == '\t' || b == '\n' ? std::string(1, b) : fffd;
            if (want.size() + c.size() > 4096) break;
            want += c;
        }
        ASSERT_EQ(want.size(), 4095u);
        const XTitleNames names = Plat_XTitleNames(title);
        EXPECT_EQ(names.utf8, want);
        // The legacy name: after the first opening escape a round takes 586
        // bytes (27, close 3, tab and newline 2, open 3, 63, close 3, 95 ASCII,
        // open 3, 387), its last run going on into the next round's. Six
        // rounds make 3,519; the seventh's first 127 characters bring 3,718
        // with the last segment open, and 125 replacements there with the
        // closing escape make 4,096 to the byte: 6 * 256 + 252 characters.
        EXPECT_TRUE(names.compound);
        EXPECT_EQ(names.legacy.size(), 4096u);
        EXPECT_EQ(names.legacy.compare(names.legacy.size() - 3, 3, "\x1B%@"), 0);
        std::string plain, wantPlain;
        for (size_t i = 0; i < names.legacy.size();) {
            if (names.legacy.compare(i, 3, "\x1B%G") == 0 || names.legacy.compare(i, 3, "\x1B%@") == 0) i += 3;
            else plain += names.legacy[i++];
        }
        for (size_t i = 0; i < 6 * 256 + 252; ++i) {
            const unsigned char b = static_cast<unsigned char>(title[i]);
            wantPlain += (b >= 0x20 && b <= 0x7E) || b == '\t' || b == '\n' ? std::string(1, static_cast<char>(b)) : fffd;
        }
        EXPECT_EQ(plain, wantPlain);
    }
}
