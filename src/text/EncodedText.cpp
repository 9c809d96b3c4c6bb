#include "text/EncodedText.h"

#include <algorithm>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The first position in [p, last) where a needle of K bytes (1 to 3) starts,
// or, when Runs, where a run starts; last when there is none. The caller
// keeps K - 1 bytes readable past last. Sixteen positions are looked at in
// one step: a long text is passed at about the speed memory gives it, where
// a byte-by-byte walk of a text that holds the needle's first byte
// everywhere took 1 to 2 ns a byte.
template <size_t K, bool Runs>
size_t NextStop(const char* t, size_t p, size_t last, const char* needle) {
#if defined(__SSE2__)
    const __m128i n0 = _mm_set1_epi8(needle[0]);
    const __m128i n1 = _mm_set1_epi8(K > 1 ? needle[1] : 0);
    const __m128i n2 = _mm_set1_epi8(K > 2 ? needle[2] : 0);
    const __m128i runStart = _mm_set1_epi8(TEXT_RUN_START);
    auto stops = [&](size_t i) {
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
        __m128i m = _mm_cmpeq_epi8(b0, n0);
        if constexpr (K > 1)
            m = _mm_and_si128(m, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + 1)), n1));
        if constexpr (K > 2)
            m = _mm_and_si128(m, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + 2)), n2));
        if constexpr (Runs) m = _mm_or_si128(m, _mm_cmpeq_epi8(b0, runStart));
        return m;
    };
    // Four steps at a time while nothing is found, one mask tested for all.
    while (p + 64 <= last) {
        const __m128i m[4] = {stops(p), stops(p + 16), stops(p + 32), stops(p + 48)};
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(m[0], m[1]), _mm_or_si128(m[2], m[3]))) == 0) {
            p += 64;
            continue;
        }
        for (const __m128i& step : m) {
            const int bits = _mm_movemask_epi8(step);
            if (bits != 0) return p + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(bits)));
            p += 16;
        }
    }
    while (p + 16 <= last) {
        const int bits = _mm_movemask_epi8(stops(p));
        if (bits != 0) return p + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(bits)));
        p += 16;
    }
#endif
    for (; p < last; ++p) {
        if (Runs && t[p] == TEXT_RUN_START) return p;
        if (t[p] != needle[0]) continue;
        if (K > 1 && t[p + 1] != needle[1]) continue;
        if (K > 2 && t[p + 2] != needle[2]) continue;
        return p;
    }
    return last;
}

template <bool Runs>
size_t NextStopOf(const char* t, size_t p, size_t last, std::string_view needle) {
    switch (needle.size()) {
        case 1: return NextStop<1, Runs>(t, p, last, needle.data());
        case 2: return NextStop<2, Runs>(t, p, last, needle.data());
        default: return NextStop<3, Runs>(t, p, last, needle.data());
    }
}

// The first match at or after from, in time linear in the text and the needle
// however they repeat (Knuth-Morris-Pratt): a search that compares the needle
// afresh at every position takes n x m steps, hours for a long needle in a
// long text of one letter. While no match is under way the search jumps to
// the next place the needle's first three bytes stand (no match starts
// before it); the bytes it then follows one at a time are counted.
size_t FindPlain(std::string_view text, std::string_view needle, size_t from, Text_SearchWork* work) {
    const size_t k = needle.size();
    if (from > text.size() || k > text.size() - from) return std::string_view::npos;
    // fail[i]: the longest proper prefix of needle[0..i] that is also its suffix.
    std::vector<uint32_t> fail(k, 0);
    for (uint32_t q = 0, i = 1; i < k; ++i) {
        while (q > 0 && needle[i] != needle[q]) q = fail[q - 1];
        if (needle[i] == needle[q]) ++q;
        fail[i] = q;
    }
    const char* t = text.data();
    const size_t starts = text.size() - 2;  // where three bytes can still stand
    uint64_t followed = 0;
    size_t found = std::string_view::npos;
    uint32_t q = 0;
    for (size_t i = from; i < text.size(); ++i) {
        if (q == 0) {
            i = NextStop<3, false>(t, i, starts, needle.data());
            if (i >= starts) break;
        }
        ++followed;
        while (q > 0 && t[i] != needle[q]) q = fail[q - 1];
        if (t[i] == needle[q]) ++q;
        if (q == k) {
            found = i + 1 - k;
            break;
        }
    }
    if (work != nullptr) work->followed += followed;
    return found;
}

}  // namespace

int32_t Text_FindSkippingCodes(std::string_view text, std::string_view needle, int32_t from, Text_SearchWork* work) {
    const size_t k = needle.size();
    if (k == 0) return -1;
    size_t p = from < 0 ? 0 : static_cast<size_t>(from);
    if (k >= 4) {
        const size_t at = FindPlain(text, needle, p, work);
        return at == std::string_view::npos ? -1 : static_cast<int32_t>(at);
    }
    if (text.size() < k) return -1;
    const char* t = text.data();
    const size_t last = text.size() - (k - 1);  // a match starts before this
    const bool skipRuns = needle[0] != TEXT_RUN_START;
    while (p < last) {
        p = skipRuns ? NextStopOf<true>(t, p, last, needle) : NextStopOf<false>(t, p, last, needle);
        if (p >= last) return -1;
        if (!skipRuns || t[p] != TEXT_RUN_START) return static_cast<int32_t>(p);
        // A run: on past its last byte.
        if (work != nullptr) ++work->runs;
        if (p + 1 >= text.size()) return -1;
        p += static_cast<size_t>(static_cast<unsigned char>(t[p + 1])) + 1;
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
