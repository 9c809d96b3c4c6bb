#include <gtest/gtest.h>

#include "data/DataServices.h"
#include "data/TextUtil.h"

TEST(TextUtil, UrlEncode) {
    EXPECT_EQ(Text_UrlEncode("a b&c/é"), "a+b&c%2F%C3%A9");
    EXPECT_EQ(Text_UrlEncode("*-.=_~"), "*-.=_%7E");
}

TEST(TextUtil, Base64) {
    const struct {
        std::string in, out;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
                 {std::string("\xff\x00\xfe", 3), "/wD+"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(Text_Base64Encode(c.in.data(), c.in.size()), c.out);
    }
}

TEST(TextUtil, Utf8ValidityAndWidth) {
    EXPECT_FALSE(Text_IsValidUtf8("\xc3\x28"));
    EXPECT_TRUE(Text_IsValidUtf8("\xe3\x81\x82"));
    EXPECT_TRUE(Text_IsValidUtf8(""));
    EXPECT_FALSE(Text_IsValidUtf8(nullptr));
    EXPECT_FALSE(Text_IsValidUtf8("\xe3\x81"));  // cut short by the end
    EXPECT_EQ(Text_Utf8DisplayWidth("Aｱあ"), 4);
    EXPECT_EQ(Text_Utf8DisplayWidth("\tAB"), 2);
    EXPECT_EQ(Text_Utf8DisplayWidth("\xe3\x81"), 2);  // a cut sequence ends the walk
}

TEST(TextUtil, ReplaceAllAndNumbers) {
    EXPECT_EQ(Text_ReplaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(Text_ReplaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(Text_ReplaceAll("a.b.c", ".", ""), "abc");
    EXPECT_EQ(Text_IntToString(-2147483647 - 1), "-2147483648");
}

namespace {
std::string s_Clip;
bool CaptureClip(const std::string& text) {
    s_Clip = text;
    return true;
}
}  // namespace

TEST(TextUtil, ClipboardGoesThroughHookAndRefusesEmptyText) {
    Data_SetClipboardHook(nullptr);
    EXPECT_FALSE(Text_CopyToClipboard("x"));
    Data_SetClipboardHook(CaptureClip);
    EXPECT_FALSE(Text_CopyToClipboard(""));
    EXPECT_TRUE(Text_CopyToClipboard("あ"));
    EXPECT_EQ(s_Clip, "あ");
    Data_SetClipboardHook(nullptr);
}
