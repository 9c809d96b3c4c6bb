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

// The check of a view looks at every byte of it: a sequence cut by the view's
// end, or broken past a long run of ASCII (read eight bytes at a time), at
// any place of that run's last eight bytes.
TEST(TextUtil, Utf8ValidityOfAView) {
    using namespace std::string_literals;
    EXPECT_TRUE(Text_IsValidUtf8(std::string_view()));
    EXPECT_TRUE(Text_IsValidUtf8("a\0b"s));  // a NUL is one byte of the view
    for (size_t before = 0; before < 20; ++before) {
        SCOPED_TRACE(before);
        const std::string ascii(before, 'a');
        EXPECT_TRUE(Text_IsValidUtf8(ascii + "\xe3\x81\x82" + ascii));
        EXPECT_FALSE(Text_IsValidUtf8(ascii + "\xe3\x81"));        // cut by the end
        EXPECT_FALSE(Text_IsValidUtf8(ascii + "\xe3\x81" + ascii)); // broken
        EXPECT_FALSE(Text_IsValidUtf8(ascii + "\xff" + ascii));
        EXPECT_FALSE(Text_IsValidUtf8(std::string_view(ascii + "\xe3\x81\x82").substr(0, before + 2)));
    }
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
