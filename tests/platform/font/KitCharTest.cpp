/*
 * Checks how many bytes one character takes for each code page. Under 65001, an invalid lead, a
 * stray trail byte or a truncated sequence gives -1, and an empty string counts as 1. Under code
 * page 932, a lone lead byte at the end counts as 1.
 */
#include "platform/font/KitFont.h"

#include <gtest/gtest.h>

TEST(KitChar, CharBytesFollowTheCodePage) {
    struct Case {
        int codePage;
        const char* text;
        int bytes;
    } cases[] = {
        {65001, "A", 1},        {65001, "", 1},           {65001, "\xC3\xA9", 2},
        {65001, "あ", 3},       {65001, "\xF0\x9F\x98\x80", 4},
        {65001, "\x81", -1},    // a trail byte starts nothing
        {65001, "\xC0\xAF", -1},  // overlong lead
        {65001, "\xE3\x81", -1},  // cut off by the end of the string
        {65001, "\xE3" "A" "\x81", -1},
        {932, "\x82\xA0", 2},   {932, "\xA0", 1},         {932, "\x82", 1},
        {949, "\xB0\xA1", 2},   {1252, "\xE9", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.codePage) + " " + c.text);
        EXPECT_EQ(KitChar_GetCharBytes(c.codePage, c.text), c.bytes);
    }
    EXPECT_EQ(KitChar_GetCharBytes(65001, nullptr), -1);
}
