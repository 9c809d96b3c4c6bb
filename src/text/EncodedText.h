#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Encoded text: UTF-8 with embedded runs "01 L cmd params..." (L = bytes after
// the start byte, 2..6), written by the text-code expansion and acted on by
// the rendering walk. Parameter digits are stored plus 14 so that no run ever
// holds 0x00, 0x01, 0x0A or 0x0D.

inline constexpr char TEXT_RUN_START = 0x01;
inline constexpr int TEXT_DIGIT_BIAS = 14;

// Run commands.
enum TextRunCommand : uint8_t {
    RUN_BACKSLASH = 1, RUN_COLOUR = 2, RUN_FONT_SIZE = 3, RUN_LINE_HEIGHT = 4, RUN_EDGE_ON = 5, RUN_EDGE_OFF = 6,
    RUN_LETTER_SPACING = 7, RUN_RUBY = 9, RUN_REVEAL_FOLLOW_OFF = 11, RUN_SPEED = 12, RUN_WAIT = 14,
    RUN_KEY_WAIT = 15, RUN_AUTO_CLOSE = 16, RUN_FONT_SLOT = 17, RUN_LINE_GAP = 18, RUN_ALIGN_LEFT = 19,
    RUN_ALIGN_CENTRE = 20, RUN_ALIGN_RIGHT = 21, RUN_ICON = 22, RUN_IMAGE = 23, RUN_MOVE_X = 24, RUN_MOVE_Y = 25,
    RUN_ANTIALIAS_ON = 26, RUN_ANTIALIAS_OFF = 27, RUN_SET_X = 29, RUN_SET_Y = 30, RUN_ICON_SHARP = 31,
    RUN_REVEAL_FOLLOW_ON = 32, RUN_EDGE_COLOUR = 33, RUN_IMAGE_SHARP = 34, RUN_EDGE_WIDTH = 35,
    RUN_SHADOW_COLOUR = 36, RUN_ICON_SIZE = 37, RUN_LINE_START_X = 38, RUN_FONT_GROW = 39, RUN_SHADOW_ON = 40,
    RUN_SHADOW_OFF = 41,
};

// Digit writers (values are clamped by the caller) and readers.
void Text_AppendDigits3(std::string& out, int value);   // 0..65535
void Text_AppendDigits2(std::string& out, int value);   // 0..(255-14)*64+63
int Text_ReadDigits3(const unsigned char* p);
int Text_ReadDigits2(const unsigned char* p);

// A run of a command without parameters: 01 02 cmd.
std::string Text_PlainRun(uint8_t command);

// What a search did besides passing bytes, for its caller's bill: the runs
// it stepped over, and the bytes it followed one at a time (a long needle's
// partial matches).
struct Text_SearchWork {
    uint64_t runs = 0;
    uint64_t followed = 0;
};
// The first match of needle at or after from, stepping over runs for needles
// of 1..3 bytes that do not start with 0x01; -1 when there is none or the
// needle is empty. work, when given, is added to.
int32_t Text_FindSkippingCodes(std::string_view text, std::string_view needle, int32_t from,
                               Text_SearchWork* work = nullptr);
// The text without runs: escaped backslashes come back, ruby keeps its base
// text, inline images leave nothing of their name.
std::string Text_StripCodes(std::string_view text);
// Every backslash run becomes one backslash; everything else stays.
std::string Text_UnescapeBackslashes(std::string_view text);

// Texts of saves older than version 125: the two-byte legacy heads gain their
// length byte.
std::string Text_UpgradeLegacyCodes(std::string text);
// Runs without parameters become their source codes again, runs of length 5
// are removed; the other runs stay.
std::string Text_RestoreCodes(std::string text);
