#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/EncodedText.h"

namespace {

std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

const std::string kColour19 = B({1, 6, 2, 0x0E, 0x0E, 0x21, 1});  // \c[19]

TEST(EncodedText, FindStepsOverRunsForShortNeedles) {
    const std::string text = kColour19 + "x!";
    struct Case { std::string needle; int from; int want; } cases[] = {
        {"!", 0, 8},                       // the plain byte, not the digit byte inside the run
        {"x!", 0, 7},                      // two bytes: still steps over the run
        {std::string("\x21\x01x", 3), 0, -1},  // three bytes across the run end: not found
        {kColour19.substr(0, 4), 0, 0},    // four bytes: plain search looks inside runs
        {"", 0, -1},
        {"", 5, -1},
        {B({1}), 0, 0},                    // a needle starting with 0x01 finds the run start
        {B({1}), 1, 6},                    // ... and the closing byte inside the run
        {"x", 9, -1},
        {"!", -4, 8},
        {"zz", 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.needle + " from " + std::to_string(c.from));
        EXPECT_EQ(Text_FindSkippingCodes(text, c.needle, c.from), c.want);
    }
}

// Needles of four bytes or more are plain searches: the first position where
// the needle stands, runs or not. Checked against the definition on texts
// made of few letters, where partial matches overlap most.
TEST(EncodedText, LongNeedleFindsTheFirstPlainMatch) {
    auto plain = [](const std::string& text, const std::string& needle, size_t from) {
        for (size_t p = from; p + needle.size() <= text.size(); ++p)
            if (text.compare(p, needle.size(), needle) == 0) return static_cast<int32_t>(p);
        return int32_t{-1};
    };
    struct Case { std::string text; std::string needle; int from; int want; } cases[] = {
        {"aaaaaaab", "aaab", 0, 4},
        {"abababac", "ababac", 0, 2},
        {"abababac", "ababac", 3, -1},
        {"abcabcabd", "abcabd", 1, 3},
        {"aaaa", "aaaaa", 0, -1},       // longer than the text
        {"xaaaa", "aaaa", 2, -1},        // only part of it left after from
        {"xaaaa", "aaaa", 1, 1},
        {"xaaaa", "aaaa", 9, -1},        // from past the end
        {"aaaa", "aaaa", -3, 0},
        {kColour19 + "x!", kColour19.substr(2, 5), 0, 2},  // inside a run
        {"ab" + kColour19 + "ab" + kColour19, "ab" + kColour19.substr(0, 3), 1, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.needle + " from " + std::to_string(c.from));
        EXPECT_EQ(Text_FindSkippingCodes(c.text, c.needle, c.from), c.want);
    }
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        std::string text, needle;
        const int letters = 1 + round % 3;
        for (size_t i = 0, n = 20 + random() % 60; i < n; ++i) text += static_cast<char>('a' + random() % letters);
        for (size_t i = 0, n = 4 + random() % 8; i < n; ++i) needle += static_cast<char>('a' + random() % letters);
        const size_t from = random() % 30;
        SCOPED_TRACE(text + " / " + needle + " from " + std::to_string(from));
        EXPECT_EQ(Text_FindSkippingCodes(text, needle, static_cast<int32_t>(from)), plain(text, needle, from));
    }
}

// Short needles over texts long enough to be passed many bytes a step,
// checked against the rule itself, a byte at a time: a run (0x01, its
// length, ...) is stepped over unless the needle starts with 0x01, and a
// match may run into a run's bytes. Texts of few letters and runs of every
// length put matches and run starts at every place in a step, at its ends
// and at the text's end.
TEST(EncodedText, ShortNeedleMatchesTheByteWalkOnLongTexts) {
    auto walk = [](const std::string& text, const std::string& needle, size_t p, uint64_t& runs) {
        const size_t k = needle.size();
        for (; text.size() >= k && p < text.size() - (k - 1); ++p) {
            if (needle[0] != 1 && text[p] == 1) {
                ++runs;
                if (p + 1 >= text.size()) return int32_t{-1};
                p += static_cast<unsigned char>(text[p + 1]);
                continue;
            }
            if (text.compare(p, k, needle) == 0) return static_cast<int32_t>(p);
        }
        return int32_t{-1};
    };
    std::mt19937 random(11);
    for (int round = 0; round < 3000; ++round) {
        const int letters = 1 + round % 3;
        std::string text;
        const size_t n = random() % 400;
        while (text.size() < n) {
            if (random() % 23 == 0) text += B({1, static_cast<int>(random() % 8)});
            else text += static_cast<char>('a' + random() % letters);
        }
        std::string needle;
        for (size_t i = 0, m = 1 + random() % 3; i < m; ++i)
            needle += random() % 9 == 0 ? '\x01' : static_cast<char>('a' + random() % letters);
        if (round % 50 == 0) needle = "z";  // nowhere: every step passed
        const size_t from = random() % 4 == 0 ? random() % (n + 2) : 0;
        uint64_t wantRuns = 0;
        const int32_t want = walk(text, needle, from, wantRuns);
        Text_SearchWork work;
        SCOPED_TRACE(::testing::PrintToString(text) + " / " + ::testing::PrintToString(needle) + " from " +
                     std::to_string(from));
        EXPECT_EQ(Text_FindSkippingCodes(text, needle, static_cast<int32_t>(from), &work), want);
        EXPECT_EQ(work.runs, wantRuns);
    }
}

// A long needle follows bytes one at a time only from where its first three
// bytes stand: none in a text without them, each byte once in a text of its
// first letter (a partial match everywhere).
TEST(EncodedText, LongNeedleCountsTheBytesItFollows) {
    struct Case { std::string text; std::string needle; int32_t want; uint64_t followed; } cases[] = {
        {std::string(1000, 'x'), "abcd", -1, 0},
        {std::string(1000, 'x') + "abcd", "abcd", 1000, 4},
        {std::string(1000, 'x') + "abce" + std::string(100, 'x'), "abcd", -1, 4},
        {std::string(1000, 'a'), "aaab", -1, 1000},  // a partial match from the first byte on
        {std::string(1000, 'a') + "b", "aaab", 997, 1001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.needle + " in " + std::to_string(c.text.size()));
        Text_SearchWork work;
        EXPECT_EQ(Text_FindSkippingCodes(c.text, c.needle, 0, &work), c.want);
        EXPECT_EQ(work.followed, c.followed);
        EXPECT_EQ(work.runs, 0u);
    }
}

// A 1 MiB needle that fails only at its last byte, in an 8 MiB text of its
// first letter: a search comparing the needle afresh at every position does
// eight million million steps and never ends here.
TEST(EncodedText, LongNeedleInLongTextFinishes) {
    const std::string text(size_t{8} << 20, 'a');
    const std::string needle = std::string(size_t{1} << 20, 'a') + "b";
    EXPECT_EQ(Text_FindSkippingCodes(text, needle, 0), -1);
    std::string ending = text;
    ending.back() = 'b';
    EXPECT_EQ(Text_FindSkippingCodes(ending, needle, 0), static_cast<int32_t>(ending.size() - needle.size()));
    EXPECT_EQ(Text_FindSkippingCodes(ending, needle, 5), static_cast<int32_t>(ending.size() - needle.size()));
}

TEST(EncodedText, FindStopsAtRunCutOffByTheEnd) {
    EXPECT_EQ(Text_FindSkippingCodes(B({'a', 1}), "b", 0), -1);
    EXPECT_EQ(Text_FindSkippingCodes(B({'a', 1, 9}), "b", 0), -1);
}

TEST(EncodedText, StripRemovesRunsAndKeepsRubyBase) {
    struct Case { const char* name; std::string in; std::string want; } cases[] = {
        {"ruby", B({1, 2, 9}) + "base,ruby]after", "baseafter"},
        {"ruby without comma", B({1, 2, 9}) + "base" + kColour19 + "x", "base" + kColour19 + "x"},
        {"formatting", "a" + kColour19 + "b" + B({1, 2, 5}) + "c" + B({1, 4, 0x11, 0x0F, 1}) + "d", "abcd"},
        {"escaped backslash", B({1, 2, 1}) + "n", "\\n"},
        {"image", B({1, 2, 0x17}) + "pic/a.png]tail", "tail"},
        {"sharp image without bracket", "x" + B({1, 2, 0x22}) + "pic", "x"},
        {"cut-off run", "ab" + B({1, 6}), "ab"},
        {"run length past end", "ab" + B({1, 200, 2, 3}), "ab"},
        {"utf-8", "日本" + kColour19 + "語", "日本語"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text_StripCodes(c.in), c.want);
    }
}

TEST(EncodedText, UnescapeTurnsBackslashRunsOnly) {
    EXPECT_EQ(Text_UnescapeBackslashes("C:" + B({1, 2, 1}) + "Games"), "C:\\Games");
    const std::string withColour = "a" + kColour19 + B({1, 2, 1}) + B({1, 2, 1});
    EXPECT_EQ(Text_UnescapeBackslashes(withColour), "a" + kColour19 + "\\\\");
}

TEST(EncodedText, DigitBytes) {
    std::string out;
    Text_AppendDigits3(out, 9999);
    EXPECT_EQ(out, B({0x10, 0x2A, 0x1D}));
    out.clear();
    Text_AppendDigits2(out, 10000);
    EXPECT_EQ(out, B({0xAA, 0x1E}));
    EXPECT_EQ(Text_ReadDigits2(reinterpret_cast<const unsigned char*>(out.data())), 10000);
    out.clear();
    Text_AppendDigits3(out, 65535);
    EXPECT_EQ(Text_ReadDigits3(reinterpret_cast<const unsigned char*>(out.data())), 65535);
    for (char c : out) EXPECT_GE(static_cast<unsigned char>(c), 0x0E);
}

TEST(LegacyText, UpgradeAddsLengthBytes) {
    struct Case { const char* name; std::string in; std::string want; } cases[] = {
        {"colour", B({1, 2, 0x0E, 0x0E, 0x21, 1}) + "x", kColour19 + "x"},
        {"move x with text", B({1, 0x18, 0x5F, 0x16, 1}) + "abc", B({1, 5, 0x18, 0x5F, 0x16, 1}) + "abc"},
        {"backslash", "a" + B({1, 1}) + "b", "a" + B({1, 2, 1}) + "b"},
        {"sharp icon", B({1, 0x1F, 0x0E, 0x0E, 0x1A}), B({1, 5, 0x1F, 0x0E, 0x0E, 0x1A})},
        {"unknown pair", B({1, 0x08}) + "x", B({1, 0x08}) + "x"},
        {"lone start at end", "x" + B({1}), "x" + B({1})},
        {"two runs", B({1, 5, 1, 0x13}), B({1, 2, 5, 1, 2, 0x13})},
        {"plain", "héllo\r\n", "héllo\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text_UpgradeLegacyCodes(c.in), c.want);
    }
}

TEST(LegacyText, RestoreGivesSourceCodesAndDropsLengthFiveRuns) {
    const std::string fontSize = B({1, 5, 3, 0x0E, 0x2A, 1});
    const std::string icon = B({1, 5, 0x16, 0x0E, 0x0E, 0x11});
    const std::string slot = B({1, 4, 0x11, 0x0F, 1});
    const std::string space = B({1, 4, 0x12, 0x1D, 0x16});
    const std::string speed = B({1, 6, 0x0C, 0x0E, 0x0E, 0x10, 1});
    const std::string spacing = B({1, 3, 7, 100});
    struct Case { const char* name; std::string in; std::string want; } cases[] = {
        {"plain runs", B({1, 2, 5}) + B({1, 2, 0x14}) + B({1, 2, 0x15}) + B({1, 2, 0x10}), "\\E<C><R>\\^"},
        {"image", B({1, 2, 0x17}) + "a.png]", "\\img[a.png]"},
        {"backslash", B({1, 2, 1}) + "v[1]", "\\v[1]"},
        {"length five removed", "a" + fontSize + "b" + icon + "c", "abc"},
        {"others kept", kColour19 + spacing + slot + space + speed, kColour19 + spacing + slot + space + speed},
        {"unknown plain run dropped", "a" + B({1, 2, 0x30}) + "b", "ab"},
        {"cut-off head", "a" + B({1, 5, 3}), "a"},
        {"no runs", "plain", "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text_RestoreCodes(c.in), c.want);
    }
}

// Restoring edits one run at a time, each found from the start: every plain
// run first, then the first run of length 5, then the plain runs again. A run
// that leaves nothing joins the bytes around it, which may make a new run.
TEST(LegacyText, RestoreFollowsEditsThatJoinNewRuns) {
    const std::string fontSize = B({1, 5, 3, 0x0E, 0x2A, 1});
    const std::string icon = B({1, 5, 0x16, 0x0E, 0x0E, 0x11});
    struct Case { const char* name; std::string in; std::string want; } cases[] = {
        // 01 [01 02 30] 02 05: the dropped run joins 01 and 02 into \E.
        {"a dropped run joins a plain run", B({1, 1, 2, 0x30, 2, 5}), "\\E"},
        // The plain run inside the first length-5 run goes first: <C> then
        // fills the last two of its six bytes.
        {"plain runs before length-5 runs", B({1, 5, 0x18, 0x5F, 0x16, 1, 2, 0x14}), "C>"},
        {"plain run inside a length-5 run", B({1, 5, 'a', 'b', 1, 2, 5, 'c'}), "c"},
        // 01 [01 05 ...] 05 ...: the removal makes the next length-5 run.
        {"a removal joins a length-5 run", B({1}) + fontSize + B({5, 3, 0x0E, 0x2A, 1}) + "z", "z"},
        {"a removal joins a plain run", B({1}) + icon + B({2, 5}) + "x", "\\Ex"},
        // The closing byte of a length-5 run and the 02 after it are a head.
        {"a closing byte starts a plain run", B({1}) + fontSize + B({2, 5}) + "x", B({1}) + "Ex"},
        // The first head from the start takes the backslash run's command byte.
        {"heads overlap", B({1, 2, 1, 2, 5}), "\\" + B({2, 5})},
        {"plain head cut off", "a" + B({1, 2}), "a"},
        {"dropped runs join from the end back", B({1, 1, 1, 2, 0x30, 2, 0x30, 2, 0x14}), "<C>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text_RestoreCodes(c.in), c.want);
    }
}

// The restoring rule edit by edit, as stated, for comparison on many texts.
std::string RestoreByRule(std::string text) {
    const std::string head2 = B({1, 2}), head5 = B({1, 5});
    const auto code = [](uint8_t command) -> std::string {
        switch (command) {
            case 1: return "\\";
            case 5: return "\\E";
            case 6: return "\\N";
            case 9: return "\\r[";
            case 11: return "\\<";
            case 14: return "\\.";
            case 15: return "\\!";
            case 16: return "\\^";
            case 19: return "<L>";
            case 20: return "<C>";
            case 21: return "<R>";
            case 23: return "\\img[";
            case 26: return "\\A+";
            case 27: return "\\A-";
            case 32: return "\\>";
            case 34: return "\\imgS[";
            case 40: return "\\sh+";
            case 41: return "\\sh-";
            default: return "";
        }
    };
    for (;;) {
        size_t at = text.find(head2);
        if (at != std::string::npos) {
            const uint8_t command = at + 2 < text.size() ? static_cast<uint8_t>(text[at + 2]) : 0;
            text.replace(at, std::min<size_t>(3, text.size() - at), code(command));
            continue;
        }
        at = text.find(head5);
        if (at == std::string::npos) return text;
        text.erase(at, std::min<size_t>(6, text.size() - at));
    }
}

TEST(LegacyText, RestoreOfManySmallTextsGivesWhatTheRuleGives) {
    std::mt19937 random(11);
    const char alphabet[] = {0x01, 0x01, 0x02, 0x05, 0x05, 0x14, 0x30, 'a'};
    for (int i = 0; i < 50000; ++i) {
        std::string text;
        for (int n = static_cast<int>(random() % 16); n > 0; --n) text += alphabet[random() % sizeof alphabet];
        SCOPED_TRACE(testing::PrintToString(text));
        ASSERT_EQ(Text_RestoreCodes(text), RestoreByRule(text));
    }
}

// A megabyte of runs, and of runs that only removals join: each edit made
// from the start would take the rest of the text with it.
TEST(LegacyText, MegabyteTextsTakeOnePass) {
    const size_t n = size_t{1} << 18;
    std::string shadows, fonts, joined(n, '\x01'), legacy;
    for (size_t i = 0; i < n; ++i) {
        shadows += B({1, 2, 0x29});
        fonts += B({1, 5, 3, 0x0E, 0x2A, 1});
        legacy += B({1, 5});
    }
    joined += B({1, 5, 3, 0x0E, 0x2A, 1});
    for (size_t i = 0; i < n; ++i) joined += B({5, 3, 0x0E, 0x2A, 1});
    std::string restored;
    for (size_t i = 0; i < n; ++i) restored += "\\sh-";
    EXPECT_EQ(Text_RestoreCodes(shadows), restored);
    EXPECT_EQ(Text_RestoreCodes(fonts + "end"), "end");
    EXPECT_EQ(Text_RestoreCodes(joined), "");
    std::string upgraded;
    for (size_t i = 0; i < n; ++i) upgraded += B({1, 2, 5});
    EXPECT_EQ(Text_UpgradeLegacyCodes(legacy), upgraded);
}

}  // namespace
