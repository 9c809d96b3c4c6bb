/*
 * Tests conversion between locale code pages, UTF-8 and UTF-16 text. A locale string carries its
 * code page as the number after the dot. The cases cover lossless round trips, bytes glibc refuses
 * that must still get Windows' values, damaged input that yields a default character while
 * conversion goes on, unmappable text that becomes '?', the language-to-locale table with its
 * fallback, escaped runs that pass through untouched, and independent use from several threads at
 * once.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "data/TextEncoding.h"

namespace {

// One sample: a locale, the bytes in its code page, and the UTF-8 text those bytes must match.
struct CodePageCase {
    const char* locale;
    std::string bytes;  // in the code page
    std::string utf8;
};

// Each case decodes bytes and encodes the text back to the same bytes.
TEST(TextEncoding, CodePageRoundTrips) {
    const CodePageCase cases[] = {
        {"jpn_jpn.932", "\x82\xa0\x82\xa2", "あい"},
        {"jpn_jpn.932", "C:\\a\\\x95\x5c", "C:\\a\\表"},  // 0x5C stays a backslash, also as a trail byte
        {"jpn_jpn.932", "\x81\x60", "\xef\xbd\x9e"},      // U+FF5E, as Windows maps it
        {"jpn_jpn.932", "\x87\x40", "①"},
        {"jpn_jpn.932", "\xb1", "ｱ"},
        {"KOR_KOR.949", "\xc7\xd1\x81\x41", "한갂"},
        {"cht_hkg.950", "\xa4\xa4\xa3\xe1", "中€"},
        {"chs_chn.936", "\xd6\xd0\x80", "中€"},
        {"ENU_USA.1252", "\x80\xe9", "€é"},
        {"DEU_DEU.1252", "Stra\xdf" "e", "Straße"},
        {"ENU_USA.1252", "plain ascii", "plain ascii"},
    };
    // Both directions are checked, so each case must survive decoding and re-encoding with no byte
    // changed.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.utf8);
        EXPECT_EQ(Text_CodePageToUtf8(c.bytes, c.locale), c.utf8);
        EXPECT_EQ(Text_Utf8ToCodePage(c.utf8, c.locale), c.bytes);
    }
}

// Only decoding is checked here: these bytes map to Windows' values, and the UTF-8 text need not
// encode back to them.
TEST(TextEncoding, BytesGlibcRefusesGetWindowsValues) {
    const CodePageCase cases[] = {
        {"jpn_jpn.932", "a\x80", "a\xc2\x80"},
        {"jpn_jpn.932", "\xa0\xfd\xfe\xff", "\xef\xa3\xb0\xef\xa3\xb1\xef\xa3\xb2\xef\xa3\xb3"},
        {"ENU_USA.1252", "\x81\x8d\x8f\x90\x9d", "\xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(Text_CodePageToUtf8(c.bytes, c.locale), c.utf8);
    }
}

TEST(TextEncoding, DamagedBytesBecomeDefaultCharacterAndTextGoesOn) {
    // A lead byte with a bad trail byte, and one cut off by the end.
    EXPECT_EQ(Text_CodePageToUtf8("a\x82\x20z", "jpn_jpn.932"), "a\xe3\x83\xbb z");
    // A lead byte cut off by the end of the input still yields code page 932's default character
    // and is not dropped.
    EXPECT_EQ(Text_CodePageToUtf8("ab\x82", "jpn_jpn.932"), "ab\xe3\x83\xbb");
    // Under 949 the same kind of cut gives '?', so the default character depends on the code page.
    EXPECT_EQ(Text_CodePageToUtf8("x\xc7", "KOR_KOR.949"), "x?");
}

TEST(TextEncoding, UnmappableCharactersBecomeQuestionMark) {
    EXPECT_EQ(Text_Utf8ToCodePage("a€b", "jpn_jpn.932"), "a?b");
    EXPECT_EQ(Text_Utf8ToCodePage("あ", "ENU_USA.1252"), "?");
    EXPECT_EQ(Text_Utf8ToCodePage("x\xff" "y", "jpn_jpn.932"), "x?y");  // malformed UTF-8
}

TEST(TextEncoding, LocaleTableAndFallback) {
    EXPECT_EQ(Text_LocaleCodePage(Text_LocaleForLanguage(0)), 932);
    EXPECT_EQ(Text_LocaleCodePage(Text_LocaleForLanguage(2)), 949);
    EXPECT_EQ(Text_LocaleCodePage(Text_LocaleForLanguage(6)), 1252);
    EXPECT_EQ(Text_LocaleCodePage(Text_LocaleForLanguage(7)), 1252);
    // Indices 6 and 7, and the out-of-range -1, all resolve to a 1252 locale, so unknown languages
    // fall back to it.
    EXPECT_EQ(Text_LocaleCodePage(Text_LocaleForLanguage(-1)), 1252);
    // A locale with no dot, or with nothing after its dot, yields code page 0.
    EXPECT_EQ(Text_LocaleCodePage("nodot"), 0);
    EXPECT_EQ(Text_LocaleCodePage("x."), 0);
}

TEST(TextEncoding, WideConversions) {
    const std::string text = "Aあ😀";
    const std::u16string wide = Text_Utf8ToWide(text);
    EXPECT_EQ(wide, u"Aあ😀");
    EXPECT_EQ(Text_WideToUtf8(wide), text);
    // A leading U+FEFF before other text is dropped, but on its own it becomes '?'.
    EXPECT_EQ(Text_WideToCodePage(u"\uFEFFA", "ENU_USA.1252"), "A");
    EXPECT_EQ(Text_WideToCodePage(u"\uFEFF", "ENU_USA.1252"), "?");
    // An unpaired surrogate is no error: it yields one fixed three-byte sequence.
    EXPECT_EQ(Text_WideToUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");
}

// A run starts at 0x01, and its bytes are copied unchanged between converted text on either side.
TEST(TextEncoding, EscapedRunsPassThroughUnchanged) {
    const std::string run = "\x01\x03\x02\x05";
    const std::string in = "\x93\xfa\x96\x7b" + run + "\x8c\xea";
    EXPECT_EQ(Text_CodePageToUtf8Escaped(in, "jpn_jpn.932"), "日本" + run + "語");

    struct Case {
        const char* name;
        std::string bytes;
    };
    // These are no runs: the whole text goes through the plain conversion.
    const Case plain[] = {
        {"length 16", std::string("\x82\xa0\x01\x10xyz", 7)},
        {"length 0", std::string("\x82\xa0\x01\x00xyz", 7)},
        {"cut by the end", std::string("\x82\xa0\x01\x05z", 5)},
        {"0x01 last", std::string("\x82\xa0\x01", 3)},
    };
    // Lengths 0 and 16, a run cut by the end, or a final 0x01 are not runs, so the escaped call
    // must match the plain one.
    for (const auto& c : plain) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text_CodePageToUtf8Escaped(c.bytes, "jpn_jpn.932"),
                  Text_CodePageToUtf8(c.bytes, "jpn_jpn.932"));
    }
}

// Two threads use each locale, and each does 500 round trips. Each thread writes only its own slot
// of ok, and every thread is joined before the slots are read.
TEST(TextEncoding, ThreadsConvertIndependently) {
    std::vector<std::thread> threads;
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &ok] {
            const char* locale = t % 2 ? "jpn_jpn.932" : "KOR_KOR.949";
            const std::string text = t % 2 ? "あいう" : "한국어";
            int good = 0;
            for (int i = 0; i < 500; ++i) {
                good += Text_CodePageToUtf8(Text_Utf8ToCodePage(text, locale), locale) == text;
            }
            ok[static_cast<size_t>(t)] = good;
        });
    }
    for (auto& th : threads) th.join();
    for (int v : ok) EXPECT_EQ(v, 500);
}

}  // namespace
