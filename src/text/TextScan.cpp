#include "text/TextExpand.h"

#include <cstring>
#include <string_view>

namespace {

struct CodeForm {
    const char* code;  // the fixed characters, backslash first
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

bool Matches(std::string_view text, size_t p, const char* code) {
    const size_t n = std::strlen(code);
    return p + n <= text.size() && text.compare(p, n, code) == 0;
}

template <size_t N>
int32_t TryForms(std::string_view text, size_t p, const CodeForm (&forms)[N]) {
    for (const CodeForm& form : forms) {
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

size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

void Text_ScanCodes(const std::string& text, std::vector<int32_t>& kinds, std::vector<int32_t>& positions,
                    bool valueOnly) {
    const auto record = [&](int32_t kind, size_t at) {
        if (valueOnly && !IsValueKind(kind)) return;
        kinds.push_back(kind);
        positions.push_back(static_cast<int32_t>(at));
    };
    for (size_t p = 0; p < text.size(); ++p) {
        const char c = text[p];
        if (c == 0x01) {
            if (p + 1 >= text.size()) break;
            p += static_cast<unsigned char>(text[p + 1]);
        } else if (c == '\r') {
            record(CODE_CR, p);
        } else if (c == '<') {
            if (p + 2 < text.size() && text[p + 2] == '>') {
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
        } else if (c == '\\') {
            if (p + 1 >= text.size() || !IsCodeLetter(text[p + 1])) {
                record(CODE_LONE_BACKSLASH, p);
            } else if (text[p + 1] == '\\') {
                record(CODE_ESCAPED_BACKSLASH, p);
                ++p;
            } else if (const int32_t kind = LetterCode(text, p); kind != 0) {
                record(kind, p);
            }
        } else {
            p += Utf8Length(static_cast<unsigned char>(c)) - 1;
        }
    }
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
