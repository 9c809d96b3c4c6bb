#pragma once
#include <cstddef>
#include <string_view>
#include <type_traits>

// One row of the catalogue: an engine message as the code writes it, and the
// text shown for it in an English interface.
struct MsgRow {
  std::string_view key;
  std::string_view english;
};

// Every row, in the order of the data file. The texts are string literals, so
// data() of each view is zero-terminated and lives as long as the program.
inline constexpr MsgRow g_MsgRows[] = {
#define MSG_ROW(key, english) {key, english},
#define MSG_SAME(key) {key, key},
#include "catalog/Messages.inc"
#undef MSG_SAME
#undef MSG_ROW
};

inline constexpr int MSG_ROW_COUNT = static_cast<int>(std::size(g_MsgRows));

namespace msg_detail {

// Reads one code point of UTF-8 at pos and moves pos past it. Only ever run on
// the catalogue's own well-formed texts.
constexpr char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    pos += 1;
    return lead;
  }
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  char32_t cp = lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) cp = (cp << 6) | (byte(pos + i) & 0x3F);
  pos += extra + 1;
  return cp;
}

// Whether a message written as a literal of any character type (UTF-8, UTF-16
// or UTF-32 code units) is exactly the UTF-8 key: same characters, same length.
template <class Ch>
constexpr bool SameText(std::string_view key, const Ch* text, std::size_t length) {
  if constexpr (sizeof(Ch) == 1) {
    if (key.size() != length) return false;
    for (std::size_t i = 0; i < length; ++i)
      if (static_cast<unsigned char>(key[i]) != static_cast<unsigned char>(text[i])) return false;
    return true;
  } else {
    std::size_t pos = 0;
    std::size_t unit = 0;
    while (pos < key.size()) {
      char32_t cp = DecodeUtf8(key, pos);
      if constexpr (sizeof(Ch) == 2) {
        if (cp >= 0x10000) {
          if (unit + 2 > length) return false;
          if (static_cast<char32_t>(text[unit]) != 0xD800 + ((cp - 0x10000) >> 10)) return false;
          if (static_cast<char32_t>(text[unit + 1]) != 0xDC00 + ((cp - 0x10000) & 0x3FF)) return false;
          unit += 2;
          continue;
        }
      }
      if (unit >= length || static_cast<char32_t>(text[unit]) != cp) return false;
      ++unit;
    }
    return unit == length;
  }
}

template <class Ch>
inline constexpr bool IsTextChar =
    std::is_same_v<Ch, char> || std::is_same_v<Ch, char8_t> || std::is_same_v<Ch, char16_t> ||
    std::is_same_v<Ch, char32_t> || std::is_same_v<Ch, wchar_t>;

}  // namespace msg_detail

// An engine message that is a key of the catalogue. It is made only from a
// string literal and only at compile time: a message that is not in the
// catalogue, misspelt by a single space, does not compile. Write the message
// as it stands, in any literal form:
//   Msg_Translate("ファイル読み込みエラー")    Msg_Translate(u"ファイル読み込みエラー")
// A caller that picks one of a few messages picks the key, then looks it up:
//   Msg_Translate(kind == 0 ? MsgKey("ユーザDB") : MsgKey("可変DB"))
//   constexpr MsgKey kPadNames[] = {"ボタン1", "ボタン2"};
class MsgKey {
 public:
  template <class Ch, std::size_t N>
    requires msg_detail::IsTextChar<Ch>
  consteval MsgKey(const Ch (&text)[N]) : index_(Find(text, N - 1)) {}

  constexpr int Index() const { return index_; }
  constexpr const MsgRow& Row() const { return g_MsgRows[index_]; }

 private:
  template <class Ch>
  static consteval int Find(const Ch* text, std::size_t length) {
    for (int i = 0; i < MSG_ROW_COUNT; ++i)
      if (msg_detail::SameText(g_MsgRows[i].key, text, length)) return i;
    throw "this message is not in the catalogue (catalog/Messages.inc)";
  }

  int index_;
};
