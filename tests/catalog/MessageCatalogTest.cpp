/*
 * Checks the message catalog: Msg_Translate, Msg_TranslateText and Msg_TranslateWide map a
 * Japanese key to itself while g_EnglishUi is 0 and to its English row while it is 1. Unknown
 * text, and any other language value, gives "<ERROR STRING>". The fixture saves g_EnglishUi,
 * starts each test at 0 and restores the saved value afterwards. Further tests run every row of
 * g_MsgRows through the local printf parser ArgumentKinds, format real templates with Fmt_Format,
 * look up from a worker thread while the language flips, and derive the provisional language from
 * LC_ALL, LC_MESSAGES and LANG.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "catalog/MessageCatalog.h"
#include "platform/Format.h"

namespace {

// Every test starts in Japanese and leaves the flag as it found it.
class MessageCatalog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The load() call shows the flag is atomic, and saving it keeps one test's language out of the
    // next test.
    saved_ = g_EnglishUi.load();
    g_EnglishUi = 0;
  }
  void TearDown() override { g_EnglishUi = saved_; }
  // This 1 is only an initial value; SetUp always overwrites it.
  int32_t saved_ = 1;
};

// Turns a char pointer or string_view result into std::string, so EXPECT_EQ compares and prints
// the text itself.
std::string Str(std::string_view v) { return std::string(v); }

TEST_F(MessageCatalog, LooksUpKnownKeysInBothLanguages) {
  struct Case {
    MsgKey key;
    const char* japanese;
    const char* english;
  };
  const Case cases[] = {
      {"エラー", "エラー", "Error"},
      {"Meiryo", "Meiryo", "MS Gothic"},
      {"□ ", "□ ", "|"},
      {"■ ", "■ ", "/"},
      {"■", "■", "@"},
      {"★", "★", "*"},
      {"Delay Reset", "Delay Reset", "Reset Delay"},
      {"【テストプレイ専用エラー】", "【テストプレイ専用エラー】", "[Display Error]"},
      // Keys that read the same in English, the arrows among them.
      {"←", "←", "←"}, {"↑", "↑", "↑"}, {"→", "→", "→"}, {"↓", "↓", "↓"},
      {";", ";", ";"}, {":", ":", ":"}, {",", ",", ","},
      {"New", "New", "New"}, {"Move", "Move", "Move"}, {"Delete", "Delete", "Delete"},
      {"Effect", "Effect", "Effect"}, {"D", "D", "D"},
      // The reload screen's lines move up one in English: the note above the list goes.
      {"【注意】テストプレイ時はShiftを押しながらF11で全画面化になります（【非テストプレイ時】ならF11だけで全画面化です！）",
       "【注意】テストプレイ時はShiftを押しながらF11で全画面化になります（【非テストプレイ時】ならF11だけで全画面化です！）",
       "- Map File"},
      {"・コモンイベント", "・コモンイベント", "- Common Event"},
      // Only the spacing tells these two apart.
      {"音声ファイル読み込みエラー  BGSにMIDIが設定されています",
       "音声ファイル読み込みエラー  BGSにMIDIが設定されています", "Sound File Read Error  BGS set as MIDI"},
      {"音声ファイル読み込みエラー　SEにMIDIが設定されています",
       "音声ファイル読み込みエラー　SEにMIDIが設定されています", "Sound File Read Error  SE set as MIDI"},
      // Wide literals name the same rows as UTF-8 ones.
      {u"ファイル読み込みエラー", "ファイル読み込みエラー", "File read error"},
      {L"ｺﾓﾝ%d/", "ｺﾓﾝ%d/", "Common%d/"},
      {U"行 ", "行 ", "line "},
  };
  // Each case checks two paths in both languages: the typed MsgKey, and the Japanese text given to
  // Msg_TranslateText as a plain string.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.japanese);
    // The language is reset here because the previous case left it at 1.
    g_EnglishUi = 0;
    EXPECT_STREQ(Msg_Translate(c.key), c.japanese);
    EXPECT_STREQ(Msg_TranslateText(c.japanese), c.japanese);
    g_EnglishUi = 1;
    EXPECT_STREQ(Msg_Translate(c.key), c.english);
    EXPECT_STREQ(Msg_TranslateText(c.japanese), c.english);
  }
}

TEST_F(MessageCatalog, EveryKeyIsFoundInBothLanguages) {
  for (const MsgRow& row : g_MsgRows) {
    SCOPED_TRACE(Str(row.key));
    // Being an ASSERT, a row without English ends the whole test, not just this row.
    ASSERT_FALSE(row.english.empty());
    g_EnglishUi = 0;
    EXPECT_EQ(Str(Msg_TranslateText(row.key)), Str(row.key));
    g_EnglishUi = 1;
    EXPECT_EQ(Str(Msg_TranslateText(row.key)), Str(row.english));
  }
  // Rows are only ever added: a floor catches a lost row without every
  // branch that adds one conflicting on the count.
  EXPECT_GE(MSG_ROW_COUNT, 414);
}

TEST_F(MessageCatalog, TextThatIsNoKeyGivesTheErrorString) {
  const char* misses[] = {
      "",
      "行",                       // the key is "行 " with its blank
      "コモン",                   // the key is " コモン"
      "ｺﾓﾝ",                      // the key is " ｺﾓﾝ"
      "■ID",
      "Game.iniに書き込めませんでした。\nアクセス権限などをご確認下さい。",  // "\n" for "\r\n"
      "音声ファイル読み込みエラー SEにMIDIが設定されています",              // ASCII for ideographic space
      "ｴﾗｰ",                      // half-width for full-width
      "Error",                    // an English text is no key
      "エラー ",
  };
  // Both languages answer a miss with the error string, so neither a near match nor the input text
  // itself ever comes back.
  for (int language : {0, 1}) {
    g_EnglishUi = language;
    for (const char* text : misses) {
      SCOPED_TRACE(std::string(text) + " / language " + std::to_string(language));
      EXPECT_STREQ(Msg_TranslateText(text), "<ERROR STRING>");
    }
  }
}

TEST_F(MessageCatalog, LanguageOtherThanJapaneseOrEnglishGivesTheErrorStringUntilItIsMended) {
  // Both 2 and -1 lie outside 0 and 1 and find no column; the last four lines show that going back
  // to 0 or 1 restores normal lookups.
  g_EnglishUi = 2;
  EXPECT_STREQ(Msg_Translate("エラー"), "<ERROR STRING>");
  EXPECT_STREQ(Msg_TranslateText("エラー"), "<ERROR STRING>");
  EXPECT_EQ(Msg_TranslateWide("エラー"), u"<ERROR STRING>");
  g_EnglishUi = -1;
  EXPECT_STREQ(Msg_Translate("エラー"), "<ERROR STRING>");
  g_EnglishUi = 0;
  EXPECT_STREQ(Msg_Translate("エラー"), "エラー");
  g_EnglishUi = 1;
  EXPECT_STREQ(Msg_Translate("エラー"), "Error");
}

TEST_F(MessageCatalog, OlderResultsKeepTheirLanguage) {
  // These results are taken before the flag flips and before 100 more lookups, and they must still
  // read as they did, so a returned pointer may not point into storage that later calls reuse.
  const char* japanese = Msg_Translate("読み込みエラー");
  std::u16string wide = Msg_TranslateWide("読み込みエラー");
  g_EnglishUi = 1;
  const char* english = Msg_Translate("読み込みエラー");
  // Far more lookups than any ring of results would hold.
  for (int i = 0; i < 100; ++i) Msg_Translate(i % 2 ? MsgKey("エラー") : MsgKey("なし"));
  EXPECT_STREQ(japanese, "読み込みエラー");
  EXPECT_STREQ(english, "Read Error");
  EXPECT_EQ(wide, u"読み込みエラー");
  EXPECT_EQ(Msg_TranslateWide("読み込みエラー"), u"Read Error");
}

TEST_F(MessageCatalog, WideLookupMatchesTheNarrowOne) {
  for (int language : {0, 1}) {
    g_EnglishUi = language;
    // The wide result is a u16string and is compared by value with the u"" literals.
    EXPECT_EQ(Msg_TranslateWide("■ピクチャ詳細一覧 (上下キー・ホイールでページ切り替え / キャンセル･Ctrlで抜ける）"),
              language ? u"* Picture details (Up/Down keys or wheel: change page / Cancel or Ctrl: exit)"
                       : u"■ピクチャ詳細一覧 (上下キー・ホイールでページ切り替え / キャンセル･Ctrlで抜ける）");
  }
}

// The argument types a printf format takes, in order; nullopt when the format is
// malformed or writes through %n. Conversions that take the same argument type
// ("%d", "%x", "% d") count as one kind; "*" width and precision take an int.
std::optional<std::vector<std::string>> ArgumentKinds(std::string_view f) {
  std::vector<std::string> kinds;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    // A lone % at the end, as in "100%", is malformed.
    if (++i >= f.size()) return std::nullopt;
    // A "%%" prints a percent sign and takes no argument.
    if (f[i] == '%') continue;
    while (i < f.size() && std::string_view("-+ #0'").find(f[i]) != std::string_view::npos) ++i;
    // Reads a width or precision; a leading * adds an int argument ahead of the conversion's own,
    // so "%*d" yields {"int", "int"}.
    auto number = [&] {
      if (i < f.size() && f[i] == '*') {
        kinds.push_back("int");
        ++i;
      }
      while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i;
    };
    number();
    if (i < f.size() && f[i] == '.') {
      ++i;
      number();
    }
    std::string length;
    // Two-letter lengths are tried before their one-letter prefixes, so "hh" beats "h" and "ll"
    // beats "l". I64 maps to "ll" and I32 to nothing, so "%I64d" and "%lld" give the same kind.
    for (std::string_view l : {"hh", "h", "ll", "l", "L", "j", "z", "t", "I64", "I32"}) {
      if (f.substr(i, l.size()) == l) {
        length = l == "I64" ? "ll" : l == "I32" ? "" : std::string(l);
        i += l.size();
        break;
      }
    }
    // A format that ends after the flags, width or length has no conversion letter, so it is
    // malformed.
    if (i >= f.size()) return std::nullopt;
    // An 'n' or any unknown letter falls to the final else and gives nullopt.
    const char c = f[i];
    // The length is prefixed to the kind, so "%ld" gives "lint" and "%hhd" gives "hhint".
    if (std::string_view("diouxX").find(c) != std::string_view::npos) kinds.push_back(length + "int");
    else if (std::string_view("fFeEgGaA").find(c) != std::string_view::npos) kinds.push_back(length + "double");
    else if (c == 's') kinds.push_back(length + "string");
    else if (c == 'c') kinds.push_back(length + "char");
    else if (c == 'p') kinds.push_back("pointer");
    else return std::nullopt;
  }
  return kinds;
}

TEST_F(MessageCatalog, ArgumentKindsReadsFormatsAsPrintfDoes) {
  EXPECT_EQ(ArgumentKinds("a %d %s %%"), (std::vector<std::string>{"int", "string"}));
  EXPECT_EQ(ArgumentKinds("%I64d.%I64dms"), (std::vector<std::string>{"llint", "llint"}));
  // "% s" is a space flag and then s; "%*d" gives an int for the * and another for the d, which
  // makes five kinds in all.
  EXPECT_EQ(ArgumentKinds("%5d %.2i % s %*d"), (std::vector<std::string>{"int", "int", "string", "int", "int"}));
  EXPECT_EQ(ArgumentKinds("100%"), std::nullopt);
  EXPECT_EQ(ArgumentKinds("%n"), std::nullopt);
}

// A caller formats the looked-up text with the arguments its Japanese key asks
// for, so an English text that asked for others would read the wrong arguments.
TEST_F(MessageCatalog, EveryEnglishTextTakesTheArgumentsOfItsKeyOrNone) {
  for (const MsgRow& row : g_MsgRows) {
    SCOPED_TRACE(Str(row.key) + " => " + Str(row.english));
    auto key = ArgumentKinds(row.key);
    auto english = ArgumentKinds(row.english);
    // Being ASSERTs, a malformed format in any row ends the test at that row.
    ASSERT_TRUE(key.has_value());
    ASSERT_TRUE(english.has_value());
    // An English text with no conversions passes whatever its key asks for, because unread printf
    // arguments are ignored; otherwise the kinds must match in number, order and length.
    if (!english->empty()) {
      EXPECT_EQ(*english, *key);
    }
  }
}

TEST_F(MessageCatalog, SixtyFourBitFormatsPrintOnLinux) {
  const long long big = 5'000'000'123LL;  // needs all 64 bits
  for (int language : {0, 1}) {
    g_EnglishUi = language;
    SCOPED_TRACE(language);
    // The "%I64d" conversions must consume 64-bit arguments under Fmt_Format, so big and 7LL print
    // as "5000000123.7".
    std::string text = Fmt_Format(
        Msg_Translate("FPS[描画%d=%I64d.%I64dms<%s>/内部%d]ﾏｳｽX%d Y%d/ｽﾌﾟﾗｲﾄ%d枚 [(%d.%dk)Ev処理]=%s"), 60, big, 7LL,
        "bar", 59, 10, 20, 300, 1, 5, "tail");
    EXPECT_NE(text.find("=5000000123.7ms<bar>"), std::string::npos) << text;
    EXPECT_NE(text.find("300"), std::string::npos) << text;
    // The last five characters hold the final %s, which shows every argument before it was read at
    // its proper width.
    EXPECT_EQ(text.substr(text.size() - 5), "=tail") << text;
  }
}

TEST_F(MessageCatalog, SettingsTemplateFormatsTheSameValuesInBothLanguages) {
  // Both languages get the same fourteen arguments, so any difference in the output comes from the
  // template alone.
  auto format = [] {
    return Fmt_Format(
        Msg_Translate(
            "Start=%d\nSoftModeFlag=%d\nWindowModeFlag=%d\nSEandBGM=%d  # 0:SE･BGMなし 1:SEのみ 2:BGMのみ "
            "3:SE+BGMあり\nFrameSkip=%d\nProxy=%s\nProxyPort=%s\nScreenShotFlag=%d\nF12_Reset=%d\nDisplay_Number=%"
            "d\nOld_DirectX_Use=%d\nClipBoard_Use=%d\nMainText_to_ClipBoard=%d\nSelectedText_to_ClipBoard_F2=%d\n"),
        0, 1, 2, 3, 4, "proxy.example", "8080", 7, 8, 9, 10, 11, 12, 13);
  };
  const std::string japanese = format();
  g_EnglishUi = 1;
  const std::string english = format();
  EXPECT_EQ(english,
            "Start=0\nSoftModeFlag=1\nWindowModeFlag=2\nSEandBGM=3  # 0:No Sound 1:Only SE 2:Only BGM 3:SE+BGM ON\n"
            "FrameSkip=4\nProxy=proxy.example\nProxyPort=8080\nScreenShotFlag=7\nF12_Reset=8\nDisplay_Number=9\n"
            "Old_DirectX_Use=10\nClipBoard_Use=11\nMainText_to_ClipBoard=12\nSelectedText_to_ClipBoard_F2=13\n");
  // Only the comment differs.
  EXPECT_EQ(japanese.substr(0, japanese.find('#')), english.substr(0, english.find('#')));
  // Everything from the FrameSkip line onward must also be identical.
  EXPECT_EQ(japanese.substr(japanese.find("\nFrameSkip")), english.substr(english.find("\nFrameSkip")));
}

TEST_F(MessageCatalog, EnglishTextWithoutConversionsIgnoresTheArguments) {
  g_EnglishUi = 1;
  // The English row has no conversions, so "a.png", 2 and 3 are never read.
  EXPECT_EQ(Fmt_Format(Msg_Translate("■ファイル %s (分割 %d,%d)が見つかりません\n"), "a.png", 2, 3), "File Read Error");
  g_EnglishUi = 0;
  EXPECT_EQ(Fmt_Format(Msg_Translate("■ファイル %s (分割 %d,%d)が見つかりません\n"), "a.png", 2, 3),
            "■ファイル a.png (分割 2,3)が見つかりません\n");
}

TEST_F(MessageCatalog, WorkerThreadLooksUpWhileTheLanguageChanges) {
  // The worker looks up 20000 times while the main thread flips g_EnglishUi 20000 times; each
  // result must be one whole column, never a mix of the two and never the error string.
  std::thread worker([] {
    for (int i = 0; i < 20000; ++i) {
      std::string text = Msg_Translate("アクセス制限などの設定をご確認ください");
      // An ASSERT inside the lambda only leaves the worker's lambda, but gtest still records the
      // failure against the test.
      ASSERT_TRUE(text == "アクセス制限などの設定をご確認ください" || text == "Please check your access permissions")
          << text;
    }
  });
  for (int i = 0; i < 20000; ++i) g_EnglishUi = i % 2;
  worker.join();
}

TEST(MessageLanguage, JapaneseLocaleNames) {
  struct Case {
    const char* name;
    bool japanese;
  };
  const Case cases[] = {
      {"ja_JP.UTF-8", true}, {"ja", true},  {"ja_JP", true}, {"ja.eucJP", true}, {"ja@cjk", true},
      {"en_US.UTF-8", false}, {"C", false}, {"POSIX", false}, {"", false},       {"jam_JM", false},
      {"ko_KR", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases accept "ja" alone or followed by '_', '.' or '@', and reject "jam_JM", so the
    // prefix alone is not enough.
    EXPECT_EQ(Msg_IsJapaneseLocale(c.name), c.japanese);
  }
}

TEST(MessageLanguage, ProvisionalLanguageFollowsTheMessageLocale) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    int32_t english;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, 1},
      {nullptr, nullptr, "ja_JP.UTF-8", 0},
      {nullptr, nullptr, "en_GB.UTF-8", 1},
      {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", 0},
      {nullptr, "en_US.UTF-8", "ja_JP.UTF-8", 1},
      {"en_US.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", 1},
      {"ja_JP.UTF-8", "en_US.UTF-8", nullptr, 0},
      {"", "", "ja_JP.UTF-8", 0},  // empty settings count as unset
  };
  auto set = [](const char* name, const char* value) {
    // The setenv and unsetenv calls are POSIX; a null value removes the variable, so an unset
    // variable can be told apart from an empty one.
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcMessages ? c.lcMessages : "-") + " " +
                 (c.lang ? c.lang : "-"));
    set("LC_ALL", c.lcAll);
    set("LC_MESSAGES", c.lcMessages);
    set("LANG", c.lang);
    // The cases require LC_ALL to win over LC_MESSAGES and LC_MESSAGES over LANG, with English (1)
    // when none of them names a Japanese locale.
    EXPECT_EQ(Msg_ProvisionalEnglishUi(), c.english);
  }
}

}  // namespace
