/*
 * Turns catalogue rows into interface text. A MsgKey's row index, or a run-time text found by
 * binary search over the rows sorted by key, selects either the key itself or its English text.
 * The choice follows g_EnglishUi, which is read again on every lookup. The sorted index is built
 * once, on the first run-time lookup, and the compile-time check that no key appears twice
 * guarantees that search finds at most one match. Wide results are converted from the same UTF-8
 * text, with code points above 0xFFFF split into surrogate pairs.
 */
#include "catalog/MessageCatalog.h"

#include <algorithm>
#include <array>
#include <cstdlib>

std::atomic<int32_t> g_EnglishUi{1};

namespace {

// Runs only at compile time, through the static_assert below, so the check over every pair of rows
// costs nothing when the program runs.
constexpr bool KeysAreUnique() {
  for (int i = 0; i < MSG_ROW_COUNT; ++i)
    for (int j = i + 1; j < MSG_ROW_COUNT; ++j)
      if (g_MsgRows[i].key == g_MsgRows[j].key) return false;
  return true;
}
static_assert(KeysAreUnique(), "a message stands twice in catalog/Messages.inc");

// Row numbers sorted by key, for the run-time lookup by whole text.
const std::array<int, MSG_ROW_COUNT>& SortedRows() {
  // A function-local static, so the sort runs once, on the first call; concurrent first calls wait
  // for it under the language's rules for static initialisation.
  static const std::array<int, MSG_ROW_COUNT> sorted = [] {
    std::array<int, MSG_ROW_COUNT> rows{};
    for (int i = 0; i < MSG_ROW_COUNT; ++i) rows[i] = i;
    std::sort(rows.begin(), rows.end(),
              [](int a, int b) { return g_MsgRows[a].key < g_MsgRows[b].key; });
    return rows;
  }();
  return sorted;
}

const char* TextOfRow(int row) {
  switch (g_EnglishUi.load()) {
    case 0: return g_MsgRows[row].key.data();
    case 1: return g_MsgRows[row].english.data();
    default: return MSG_ERROR_STRING;
  }
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t cp = msg_detail::DecodeUtf8(text, pos);
    // Example: U+1F600 minus 0x10000 is 0xF600; 0xF600 >> 10 is 0x3D, giving 0xD83D, and 0xF600 &
    // 0x3FF is 0x200, giving 0xDE00.
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

}  // namespace

const char* Msg_Translate(MsgKey key) { return TextOfRow(key.Index()); }

std::u16string Msg_TranslateWide(MsgKey key) { return Utf8ToUtf16(TextOfRow(key.Index())); }

const char* Msg_TranslateText(std::string_view message) {
  const auto& sorted = SortedRows();
  // lower_bound gives the first row whose key is not less than the text, so the equality test
  // below turns a prefix or a near miss into the error string.
  auto it = std::lower_bound(sorted.begin(), sorted.end(), message,
                             [](int row, std::string_view text) { return g_MsgRows[row].key < text; });
  if (it == sorted.end() || g_MsgRows[*it].key != message) return MSG_ERROR_STRING;
  return TextOfRow(*it);
}

bool Msg_IsJapaneseLocale(std::string_view localeName) {
  // language[_territory][.codeset][@modifier]
  std::string_view language = localeName.substr(0, localeName.find_first_of("_.@"));
  // find_first_of gives npos when no separator occurs, and substr then keeps the whole name, so
  // "ja" alone matches while "jav" does not.
  return language == "ja";
}

int32_t Msg_ProvisionalEnglishUi() {
  // The first variable that is set and not empty decides, even when it names another language; an
  // empty one is passed over as if it were unset.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return Msg_IsJapaneseLocale(value) ? 0 : 1;
  }
  return 1;
}
