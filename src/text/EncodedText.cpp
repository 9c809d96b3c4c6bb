#include "text/EncodedText.h"

#include <algorithm>
#include <vector>

void Text_AppendDigits3(std::string& out, int value) {
    value = std::clamp(value, 0, 65535);
    out += static_cast<char>(value / 4096 + TEXT_DIGIT_BIAS);
    out += static_cast<char>((value / 64) % 64 + TEXT_DIGIT_BIAS);
    out += static_cast<char>(value % 64 + TEXT_DIGIT_BIAS);
}

void Text_AppendDigits2(std::string& out, int value) {
    // The high digit is a whole byte, so a value may reach (255 - 14) * 64 + 63.
    value = std::clamp(value, 0, (255 - TEXT_DIGIT_BIAS) * 64 + 63);
    out += static_cast<char>(value / 64 + TEXT_DIGIT_BIAS);
    out += static_cast<char>(value % 64 + TEXT_DIGIT_BIAS);
}

int Text_ReadDigits3(const unsigned char* p) {
    return (p[0] - TEXT_DIGIT_BIAS) * 4096 + (p[1] - TEXT_DIGIT_BIAS) * 64 + (p[2] - TEXT_DIGIT_BIAS);
}

int Text_ReadDigits2(const unsigned char* p) { return (p[0] - TEXT_DIGIT_BIAS) * 64 + (p[1] - TEXT_DIGIT_BIAS); }

std::string Text_PlainRun(uint8_t command) { return std::string{TEXT_RUN_START, 0x02, static_cast<char>(command)}; }

namespace {

// The first match at or after from, in time linear in the text and the needle
// however they repeat (Knuth-Morris-Pratt): a search that compares the needle
// afresh at every position takes n x m steps, hours for a long needle in a
// long text of one letter.
size_t FindPlain(std::string_view text, std::string_view needle, size_t from) {
    const size_t k = needle.size();
    if (from > text.size() || k > text.size() - from) return std::string_view::npos;
    // fail[i]: the longest proper prefix of needle[0..i] that is also its suffix.
    std::vector<uint32_t> fail(k, 0);
    for (uint32_t q = 0, i = 1; i < k; ++i) {
        while (q > 0 && needle[i] != needle[q]) q = fail[q - 1];
        if (needle[i] == needle[q]) ++q;
        fail[i] = q;
    }
    uint32_t q = 0;
    for (size_t i = from; i < text.size(); ++i) {
        while (q > 0 && text[i] != needle[q]) q = fail[q - 1];
        if (text[i] == needle[q]) ++q;
        if (q == k) return i + 1 - k;
    }
    return std::string_view::npos;
}

}  // namespace

int32_t Text_FindSkippingCodes(std::string_view text, std::string_view needle, int32_t from) {
    const size_t k = needle.size();
    if (k == 0) return -1;
    size_t p = from < 0 ? 0 : static_cast<size_t>(from);
    if (k >= 4) {
        const size_t at = FindPlain(text, needle, p);
        return at == std::string_view::npos ? -1 : static_cast<int32_t>(at);
    }
    const bool skipRuns = needle[0] != TEXT_RUN_START;
    for (; text.size() >= k && p < text.size() - (k - 1); ++p) {
        if (skipRuns && text[p] == TEXT_RUN_START) {
            if (p + 1 >= text.size()) return -1;
            p += static_cast<unsigned char>(text[p + 1]);  // to the run's last byte
            continue;
        }
        // The needle's first byte first, in place: a call to compare at
        // every byte cost a search four times a walk's time.
        if (text[p] != needle[0]) continue;
        size_t j = 1;
        while (j < k && text[p + j] == needle[j]) ++j;
        if (j == k) return static_cast<int32_t>(p);
    }
    return -1;
}

std::string Text_StripCodes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t p = 0;
    while (p < text.size()) {
        if (text[p] != TEXT_RUN_START) {
            out += text[p++];
            continue;
        }
        if (p + 2 >= text.size()) break;  // a cut-off run ends the text
        const size_t length = static_cast<unsigned char>(text[p + 1]);
        const uint8_t command = static_cast<uint8_t>(text[p + 2]);
        const size_t next = p + length + 1;
        if (command == RUN_BACKSLASH) {
            out += '\\';
            p = next;
        } else if (command == RUN_RUBY) {
            p = next;
            const size_t comma = text.find(',', std::min(p, text.size()));
            if (comma == std::string_view::npos) {
                if (p < text.size()) out.append(text.substr(p));
                break;
            }
            out.append(text.substr(p, comma - p));
            const size_t close = text.find(']', comma);
            p = close == std::string_view::npos ? text.size() : close + 1;
        } else if (command == RUN_IMAGE || command == RUN_IMAGE_SHARP) {
            const size_t close = text.find(']', std::min(next, text.size()));
            p = close == std::string_view::npos ? text.size() : close + 1;
        } else {
            p = next;
        }
    }
    return out;
}

std::string Text_UnescapeBackslashes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t p = 0; p < text.size();) {
        if (text.compare(p, 3, std::string_view("\x01\x02\x01", 3)) == 0) {
            out += '\\';
            p += 3;
        } else {
            out += text[p++];
        }
    }
    return out;
}
