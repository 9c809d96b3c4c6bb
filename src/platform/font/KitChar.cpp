/*
 * Decodes and encodes UTF-8 for the font layer and measures one character's bytes in the kit's
 * code pages. FontText_Next and KitChar_GetCharBytes share Utf8Length, which refuses continuation
 * bytes, the overlong leads C0 and C1, and leads past F4.
 */
#include "platform/font/FontText.h"
#include "platform/font/KitFont.h"

namespace {

// Byte count a lead byte announces, or -1 when it can start no sequence; E0 and F0 leads can still
// give overlong or out-of-range values, which FontText_Next rejects after decoding.
int Utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return -1;
}

bool IsTrail(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

// A cp of 0x200000 or more would spill into the lead byte's prefix bits, hence the caller's bound.
void FontText_Append(uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Example: E3 81 82 gives n 3; cp starts at 0xE3 & 0x0F = 3, then becomes 0xC1, then 0x3042. Every
// refusal moves one byte only, so the following byte is tried again as a lead.
uint32_t FontText_Next(const char* text, size_t length, size_t* pos) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    const size_t p = *pos;
    const unsigned char lead = s[p];
    const int n = Utf8Length(lead);
    if (n == 1) {
        *pos = p + 1;
        return lead;
    }
    // length - p is the number of bytes left; a sequence longer than that is cut off and refused.
    if (n < 0 || length - p < static_cast<size_t>(n)) {
        *pos = p + 1;
        return 0xFFFD;
    }
    uint32_t cp = lead & (0xFF >> (n + 1));
    for (int i = 1; i < n; ++i) {
        if (!IsTrail(s[p + i])) {
            *pos = p + 1;
            return 0xFFFD;
        }
        cp = (cp << 6) | (s[p + i] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
        *pos = p + 1;
        return 0xFFFD;
    }
    *pos = p + static_cast<size_t>(n);
    return cp;
}

int KitChar_GetCharBytes(int codePage, const char* p) {
    if (!p) return -1;
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    const unsigned char lead = s[0];
    switch (codePage) {
        case 65001: {
            int n = Utf8Length(lead);
            // Check the trail bytes rather than trusting the lead: a sequence
            // cut short by the end of the string must not step over its zero.
            for (int i = 1; i < n; ++i)
                if (!IsTrail(s[i])) return -1;
            return n;
        }
        case 932:
            // A lead followed by a zero byte counts as one byte, so the terminator is never
            // stepped over; the 936, 949 and 950 branch does the same.
            return ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) && s[1] != 0 ? 2 : 1;
        case 936:
        case 949:
        case 950:
            return lead >= 0x81 && lead <= 0xFE && s[1] != 0 ? 2 : 1;
        default:
            return 1;
    }
}
