#include "text/CodeEdit.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/EncodedText.h"

// Finding the first match from the start again after each edit, and moving
// the rest of the text on each edit, makes a long text with many matches take
// minutes. These walks give the same results in one pass each.

namespace {

// Needles of this length or more are plain searches.
constexpr size_t kPlainNeedle = 4;

// The longest proper prefix of needle[0..i] that is also its suffix, for
// every i (the failure table of a Knuth-Morris-Pratt search).
std::vector<uint32_t> FailureTable(std::string_view needle) {
    std::vector<uint32_t> fail(needle.size(), 0);
    uint32_t q = 0;
    for (size_t i = 1; i < needle.size(); ++i) {
        while (q > 0 && needle[i] != needle[q]) q = fail[q - 1];
        if (needle[i] == needle[q]) ++q;
        fail[i] = q;
    }
    return fail;
}

uint32_t Step(std::string_view needle, const std::vector<uint32_t>& fail, uint32_t q, char ch) {
    while (q > 0 && needle[q] != ch) q = fail[q - 1];
    return needle[q] == ch ? q + 1 : 0;
}

// The first match of a short needle at or after from, as
// Text_FindSkippingCodes finds it; npos when there is none.
size_t FindShort(std::string_view text, std::string_view needle, size_t from) {
    const size_t k = needle.size();
    const bool skipRuns = needle[0] != TEXT_RUN_START;
    for (size_t p = from; text.size() >= k && p < text.size() - (k - 1); ++p) {
        if (skipRuns && text[p] == TEXT_RUN_START) {
            if (p + 1 >= text.size()) return std::string_view::npos;
            p += static_cast<unsigned char>(text[p + 1]);
            continue;
        }
        if (text.compare(p, k, needle) == 0) return p;
    }
    return std::string_view::npos;
}

// Long needles: a removal leaves the output free of matches, so the next
// match is the first to end, which the search state kept for every output
// byte finds as the bytes come in.
std::string RemovePlain(std::string_view text, std::string_view needle) {
    const std::vector<uint32_t> fail = FailureTable(needle);
    std::string out;
    std::vector<uint32_t> state;  // matched length after each byte of out
    out.reserve(text.size());
    state.reserve(text.size());
    for (const char ch : text) {
        const uint32_t q = Step(needle, fail, state.empty() ? 0 : state.back(), ch);
        out += ch;
        state.push_back(q);
        if (q == needle.size()) {
            out.resize(out.size() - needle.size());
            state.resize(state.size() - needle.size());
        }
    }
    return out;
}

// Short needles: the search from the start is replayed as the bytes come in.
// It looks at a position once the bytes it reads there are in (the run's
// length byte, or the needle's k bytes); a match is then the last k bytes of
// the output and goes. The search from the start over the shortened text
// looks at the same positions as before, except those whose look read a
// removed byte (at most the two before the match): those are looked at again.
std::string RemoveShort(std::string_view text, std::string_view needle) {
    const size_t k = needle.size();
    const bool skipRuns = needle[0] != TEXT_RUN_START;
    std::string out;
    std::vector<uint8_t> looked;  // 1 where the search stopped at a position of out
    out.reserve(text.size());
    looked.reserve(text.size());
    auto reads = [&](size_t p) { return skipRuns && out[p] == TEXT_RUN_START ? size_t{2} : k; };
    size_t next = 0;  // the next position the search looks at
    for (const char ch : text) {
        out += ch;
        looked.push_back(0);
        while (next < out.size() && next + reads(next) <= out.size()) {
            const size_t p = next;
            looked[p] = 1;
            if (skipRuns && out[p] == TEXT_RUN_START) {
                next = p + static_cast<unsigned char>(out[p + 1]) + 1;
                continue;
            }
            if (out.compare(p, k, needle) != 0) {
                next = p + 1;
                continue;
            }
            out.resize(p);
            looked.resize(p);
            next = p;
            for (size_t back = p >= 2 ? p - 2 : 0; back < p; ++back) {
                if (looked[back] && back + reads(back) > p) {
                    std::fill(looked.begin() + static_cast<std::ptrdiff_t>(back), looked.end(), 0);
                    next = back;
                    break;
                }
            }
        }
    }
    return out;
}

}  // namespace

std::string Text_RemoveAllSkippingCodes(std::string_view text, std::string_view needle) {
    if (needle.empty() || needle.size() > text.size()) return std::string(text);
    return needle.size() >= kPlainNeedle ? RemovePlain(text, needle) : RemoveShort(text, needle);
}

bool Text_ReplaceAllSkippingCodes(std::string_view text, std::string_view needle, std::string_view with,
                                  size_t limit, std::string* out) {
    std::string result;
    size_t from = 0;  // the first byte of text not yet copied
    auto add = [&](size_t match) {
        if (result.size() + (match - from) + with.size() > limit) return false;
        result.append(text, from, match - from);
        result.append(with);
        from = match + needle.size();
        return true;
    };
    if (!needle.empty() && needle.size() <= text.size()) {
        if (needle.size() >= kPlainNeedle) {
            const std::vector<uint32_t> fail = FailureTable(needle);
            uint32_t q = 0;
            for (size_t i = 0; i < text.size(); ++i) {
                q = Step(needle, fail, q, text[i]);
                if (q < needle.size()) continue;
                if (!add(i + 1 - needle.size())) return false;
                q = 0;
            }
        } else {
            for (size_t at = FindShort(text, needle, 0); at != std::string_view::npos;
                 at = FindShort(text, needle, from)) {
                if (!add(at)) return false;
            }
        }
    }
    if (result.size() + (text.size() - from) > limit) return false;
    result.append(text, from, text.size() - from);
    *out = std::move(result);
    return true;
}
