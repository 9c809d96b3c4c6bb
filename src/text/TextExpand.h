#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Text-code kinds reported by Text_ScanCodes.
enum TextCodeKind : int32_t {
    CODE_ESCAPED_BACKSLASH = 1, CODE_LONE_BACKSLASH = 2,
    CODE_VAR = 10,  // 11..19: spare sets 1..9
    CODE_STRING = 20, CODE_SELF = 30, CODE_COMMON_SELF = 31, CODE_SYS = 40, CODE_SYS_STRING = 41,
    CODE_USER_DB = 50, CODE_VARIABLE_DB = 51, CODE_SYSTEM_DB = 52,
    CODE_CR = 100, CODE_COLOUR = 101, CODE_FONT = 102, CODE_FONT_SIZE = 103, CODE_LINE_HEIGHT = 104,
    CODE_EDGE_ON = 105, CODE_EDGE_OFF = 106, CODE_LETTER_SPACING = 107, CODE_RUBY = 108,
    CODE_REVEAL_FOLLOW_ON = 112, CODE_REVEAL_FOLLOW_OFF = 113, CODE_SPEED = 114, CODE_WAIT = 116,
    CODE_KEY_WAIT = 117, CODE_AUTO_CLOSE = 120, CODE_LINE_GAP = 122, CODE_ALIGN_LEFT = 123,
    CODE_ALIGN_CENTRE = 124, CODE_ALIGN_RIGHT = 125, CODE_ICON = 126, CODE_IMAGE = 127, CODE_MOVE_X = 130,
    CODE_MOVE_Y = 131, CODE_ANTIALIAS_ON = 132, CODE_ANTIALIAS_OFF = 133, CODE_SET_X = 135, CODE_SET_Y = 136,
    CODE_ICON_SHARP = 137, CODE_EDGE_COLOUR = 141, CODE_IMAGE_SHARP = 142, CODE_EDGE_WIDTH = 143,
    CODE_SHADOW_COLOUR = 144, CODE_ICON_SIZE = 145, CODE_LINE_START_X = 146, CODE_FONT_GROW = 147,
    CODE_SHADOW_ON = 148, CODE_SHADOW_OFF = 149, CODE_PICTURE_TEXT = 150,
};

// Appends every text code of text, in text order, as a kind and the byte
// position of its first character. valueOnly records only the value codes.
// Returns the places it looked at closely (a backslash, a "<", a CR, a run's
// start), beside which every other byte is passed by quickly.
size_t Text_ScanCodes(const std::string& text, std::vector<int32_t>& kinds, std::vector<int32_t>& positions,
                    bool valueOnly);

// Expanded texts longer than this are cut to it, with one report: data names
// and string cells bring codes of their own into the second pass, so a small
// game could otherwise ask for gigabytes.
inline constexpr size_t TEXT_EXPAND_LIMIT = size_t{8} << 20;

// Expands the text codes of a source text into encoded text. The ids name the
// calling script (for \self and \cself). valueOnly leaves formatting codes,
// backslashes and CR bytes alone; wrap adds prefix and suffix (either may be
// null); allowAtLine takes off a leading "@n" line into system variable 0.
std::string Text_ExpandCodes(int32_t eventId, int32_t commonEventId, int32_t mapId, bool valueOnly, bool wrap,
                             const std::string* prefix, const std::string* suffix, bool allowAtLine,
                             std::string text);
// Where one text's expansion lies in the text the join made.
struct Text_JoinedPart {
    size_t start = 0;
    size_t length = 0;
};
// Each of `texts` expanded (scan mode 0, unwrapped) and appended to *out in
// order, each followed by `separator`; parts[i] says where text i's
// expansion lies. Every expansion's length is known before any of them is
// written, so room for exactly all of them is taken once and each is made
// straight into *out: no text is made apart and copied in, and nothing
// written there moves.
void Text_ExpandJoined(std::string* out, std::vector<std::string> texts, char separator, int32_t eventId,
                       int32_t commonEventId, int32_t mapId, std::vector<Text_JoinedPart>* parts);

// A short text whose codes each say a number written in place takes a short
// road that makes the same text and draws the same units as the full
// expansion; tests turn it off to compare the two.
extern bool g_TextExpandShortRoad;

// A decimal number as the codes read it: leading white space, an optional
// sign, digits up to the first other byte (0 without digits), saturated to
// the int32 range.
int32_t Text_ParseNumber(const std::string& text, size_t from);
