#include "text/TextExpand.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

struct CodeForm {
    std::string_view code;  // the fixed characters, backslash first
    int32_t kind;
};

// Candidates per letter, tried in this order (the longest match among
// overlapping codes comes where the scan must prefer it).
constexpr CodeForm kCodesC[] = {{"\\cself[", CODE_COMMON_SELF}, {"\\c[", CODE_COLOUR}, {"\\cE[", CODE_EDGE_COLOUR},
                                {"\\cS[", CODE_SHADOW_COLOUR}, {"\\cdb[", CODE_VARIABLE_DB}};
constexpr CodeForm kCodesI[] = {{"\\i[", CODE_ICON}, {"\\img[", CODE_IMAGE}, {"\\iS[", CODE_ICON_SHARP},
                                {"\\imgS[", CODE_IMAGE_SHARP}, {"\\isize[", CODE_ICON_SIZE}};
constexpr CodeForm kCodesF[] = {{"\\f[", CODE_FONT_SIZE}, {"\\font[", CODE_FONT}, {"\\f+[", CODE_FONT_GROW}};
constexpr CodeForm kCodesS[] = {{"\\s[", CODE_STRING},     {"\\sdb[", CODE_SYSTEM_DB}, {"\\self[", CODE_SELF},
                                {"\\sh+", CODE_SHADOW_ON}, {"\\sh-", CODE_SHADOW_OFF}, {"\\sp[", CODE_SPEED},
                                {"\\space[", CODE_LINE_GAP}, {"\\sys[", CODE_SYS},   {"\\sysS[", CODE_SYS_STRING}};
constexpr CodeForm kCodesM[] = {{"\\m[", CODE_LINE_HEIGHT}, {"\\mx[", CODE_MOVE_X}, {"\\my[", CODE_MOVE_Y}};
constexpr CodeForm kCodesA[] = {{"\\ax[", CODE_SET_X}, {"\\ay[", CODE_SET_Y}};
constexpr CodeForm kCodesBigA[] = {{"\\A+", CODE_ANTIALIAS_ON}, {"\\A-", CODE_ANTIALIAS_OFF}};
constexpr CodeForm kCodesOther[] = {{"\\bx[", CODE_LINE_START_X}, {"\\udb[", CODE_USER_DB},
                                    {"\\wE[", CODE_EDGE_WIDTH},    {"\\E", CODE_EDGE_ON},
                                    {"\\N", CODE_EDGE_OFF},        {"\\-[", CODE_LETTER_SPACING},
                                    {"\\r[", CODE_RUBY},           {"\\>", CODE_REVEAL_FOLLOW_ON},
                                    {"\\<", CODE_REVEAL_FOLLOW_OFF}, {"\\.", CODE_WAIT},
                                    {"\\!", CODE_KEY_WAIT},        {"\\^", CODE_AUTO_CLOSE},
                                    {"\\pic[", CODE_PICTURE_TEXT}};

bool IsCodeLetter(char c) { return c != 0 && std::strchr("\\vsbcufmwEN-riaAp><.!^", c) != nullptr; }

bool IsValueKind(int32_t kind) { return (kind >= CODE_VAR && kind <= CODE_SYS_STRING) || (kind >= 50 && kind <= 52); }

bool Matches(std::string_view text, size_t p, std::string_view code) {
    return p + code.size() <= text.size() && text.substr(p, code.size()) == code;
}

template <size_t N>
int32_t TryForms(std::string_view text, size_t p, const CodeForm (&forms)[N]) {
    // Most texts a form is tried on differ from it at the letter after the
    // code's own, which is looked at before the whole form is compared.
    const char third = p + 2 < text.size() ? text[p + 2] : '\0';
    for (const CodeForm& form : forms) {
        if (form.code.size() > 2 && form.code[2] != third) continue;
        if (!Matches(text, p, form.code)) continue;
        // \pic[ needs a byte after its bracket
        if (form.kind == CODE_PICTURE_TEXT && p + 5 >= text.size()) continue;
        return form.kind;
    }
    return 0;
}

// The kind of the code at a backslash that is followed by a code letter; 0
// when the letter completes no code.
int32_t LetterCode(std::string_view text, size_t p) {
    switch (text[p + 1]) {
        case 'v': {
            if (p + 3 < text.size() && text[p + 2] >= '1' && text[p + 2] <= '9' && text[p + 3] == '[')
                return CODE_VAR + (text[p + 2] - '0');
            if (p + 3 < text.size() && text[p + 2] == '[') return CODE_VAR;  // a byte must follow the "["
            return 0;
        }
        case 'c': return TryForms(text, p, kCodesC);
        case 'i': return TryForms(text, p, kCodesI);
        case 'f': return TryForms(text, p, kCodesF);
        case 's': return TryForms(text, p, kCodesS);
        case 'm': return TryForms(text, p, kCodesM);
        case 'a': return TryForms(text, p, kCodesA);
        case 'A': return TryForms(text, p, kCodesBigA);
        default: return TryForms(text, p, kCodesOther);
    }
}

// The bytes that can begin a code: a run's start (0x01), a CR, the "<" of an
// alignment mark, a backslash. Every other byte is passed by, eight at a time
// past the first few.
bool IsSpecial(char b) { return b == 0x01 || b == '\r' || b == '<' || b == '\\'; }

size_t NextSpecial(const char* bytes, size_t p, size_t n) {
    const size_t first = std::min(n, p + 8);
    for (; p < first; ++p) {
        if (IsSpecial(bytes[p])) return p;
    }
    constexpr uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
    // Non-zero when a byte of w is b.
    const auto holds = [](uint64_t w, unsigned char b) {
        const uint64_t x = w ^ (kOnes * b);
        return (x - kOnes) & ~x & kHighs;
    };
    for (; p + 8 <= n; p += 8) {
        uint64_t w;
        std::memcpy(&w, bytes + p, 8);
        if ((holds(w, 0x01) | holds(w, '\r') | holds(w, '<') | holds(w, '\\')) != 0) break;
    }
    while (p < n && !IsSpecial(bytes[p])) ++p;
    return p;
}

size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

size_t Text_ScanCodes(const std::string& text, std::vector<int32_t>& kinds, std::vector<int32_t>& positions,
                      bool valueOnly) {
    const auto record = [&](int32_t kind, size_t at) {
        if (valueOnly && !IsValueKind(kind)) return;
        kinds.push_back(kind);
        positions.push_back(static_cast<int32_t>(at));
    };
    const char* const bytes = text.data();
    const size_t n = text.size();
    size_t looked = 0;
    // The walk steps over the bytes a character's lead byte announces, so
    // the next byte that can begin a code is a place of the walk unless a
    // lead byte among the three before it owns it: then the walk is followed
    // byte by byte up to it.
    for (size_t p = 0; p < n; ++p) {
        const size_t q = NextSpecial(bytes, p, n);
        if (q >= n) break;
        for (size_t r = q >= p + 3 ? q - 3 : p; r < q; ++r) {
            if (static_cast<unsigned char>(bytes[r]) < 0xC0) continue;
            while (p < q) p += Utf8Length(static_cast<unsigned char>(bytes[p]));
            break;
        }
        if (p > q) {
            --p;  // the special byte is owned: go on after the character
            continue;
        }
        p = q;
        ++looked;
        const char c = bytes[p];
        if (c == 0x01) {
            if (p + 1 >= n) break;
            p += static_cast<unsigned char>(text[p + 1]);
        } else if (c == '\r') {
            record(CODE_CR, p);
        } else if (c == '<') {
            if (p + 2 < n && text[p + 2] == '>') {
                const char letter = text[p + 1];
                const int32_t kind = letter == 'C' ? CODE_ALIGN_CENTRE
                                     : letter == 'L' ? CODE_ALIGN_LEFT
                                     : letter == 'R' ? CODE_ALIGN_RIGHT
                                                     : 0;
                if (kind != 0) {
                    record(kind, p);
                    p += 2;
                }
            }
        } else if (p + 1 >= n || !IsCodeLetter(text[p + 1])) {  // a backslash
            record(CODE_LONE_BACKSLASH, p);
        } else if (text[p + 1] == '\\') {
            record(CODE_ESCAPED_BACKSLASH, p);
            ++p;
        } else if (const int32_t kind = LetterCode(text, p); kind != 0) {
            record(kind, p);
        }
    }
    return looked;
}

int32_t Text_ParseNumber(const std::string& text, size_t from) {
    size_t p = from;
    while (p < text.size() && (text[p] == ' ' || (text[p] >= '\t' && text[p] <= '\r'))) ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    int64_t value = 0;
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
        if (value < 10'000'000'000LL) value = value * 10 + (text[p] - '0');
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}
