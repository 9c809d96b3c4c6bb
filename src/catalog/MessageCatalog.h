#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalog/MsgKey.h"

// The interface language: 0 Japanese, 1 English; any other value shows
// "<ERROR STRING>" for every message until it takes 0 or 1 again. It is 1 when
// the program starts; start-up sets it from the system's language
// (Msg_ProvisionalEnglishUi), then the game-data and save readers from the game.
// Atomic because the transfer worker looks its messages up while the main
// thread may be changing it.
extern std::atomic<int32_t> g_EnglishUi;

// The text returned for a message with no entry, and for every message while
// the language is neither 0 nor 1.
inline constexpr const char* MSG_ERROR_STRING = "<ERROR STRING>";

// The text to show for an engine message in the current interface language:
// the message itself in Japanese, its English twin in English. The result is
// zero-terminated UTF-8 that never changes and lives as long as the program, so
// a text taken in one language keeps it after the language changes, and any
// thread may look up. A message that is a printf format is looked up first and
// the result formatted after, with the message's arguments:
//   Fmt_Format(Msg_Translate("マップファイル %s がありません"), name.c_str())
const char* Msg_Translate(MsgKey key);

// The same text as UTF-16, for places that need wide text.
std::u16string Msg_TranslateWide(MsgKey key);

// The lookup for a message known only at run time: the whole text must equal a
// key exactly (no folding of width, case, spaces or line breaks); anything else
// gives "<ERROR STRING>".
const char* Msg_TranslateText(std::string_view message);

// Whether a POSIX locale name ("ja_JP.UTF-8", "ja") names the Japanese language.
bool Msg_IsJapaneseLocale(std::string_view localeName);

// The interface language that start-up uses before any game data is read: 0 when
// the user's message locale (LC_ALL, else LC_MESSAGES, else LANG, the first one
// set and not empty) is Japanese, else 1.
int32_t Msg_ProvisionalEnglishUi();
