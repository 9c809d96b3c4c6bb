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
