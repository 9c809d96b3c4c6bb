#include "data/TextEncoding.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

const char* const g_LocaleTable[LOCALE_TABLE_SIZE] = {
    "jpn_jpn.932", "jpn_jpn.932", "KOR_KOR.949", "cht_hkg.950",
    "chs_chn.936", "ENU_USA.1252", "DEU_DEU.1252",
};

int g_LanguageSetting = 0;

namespace {

constexpr int CP_UTF8_NUMBER = 65001;

// glibc names that match the Windows tables. SHIFT_JIS must not be used: it
// turns 0x5C into a yen sign, where every path and escape relies on '\'.
const char* IconvName(int codePage) {
    switch (codePage) {
    case 932: return "CP932";
    case 949: return "CP949";
    case 950: return "CP950";
    case 936: return "CP936";
    case 1252: return "CP1252";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 32766: return "UTF-32LE";
    case 32767: return "UTF-32BE";
    default: return nullptr;
    }
}

// iconv descriptors are not thread-safe; each thread keeps its own, opened on
// first use and reset before each conversion.
struct IconvCache {
    struct Entry {
        int codePage = 0;
        bool toUtf8 = false;
        iconv_t cd = reinterpret_cast<iconv_t>(-1);
    };
    std::array<Entry, 24> entries{};  // every code page, both directions
    size_t used = 0;

    ~IconvCache() {
        for (size_t i = 0; i < used; ++i) {
            if (entries[i].cd != reinterpret_cast<iconv_t>(-1)) {
                iconv_close(entries[i].cd);
            }
        }
    }

    iconv_t Get(int codePage, bool toUtf8) {
        for (size_t i = 0; i < used; ++i) {
            if (entries[i].codePage == codePage && entries[i].toUtf8 == toUtf8) {
                iconv(entries[i].cd, nullptr, nullptr, nullptr, nullptr);
                return entries[i].cd;
            }
        }
        const char* name = IconvName(codePage);
        if (name == nullptr) {
            return reinterpret_cast<iconv_t>(-1);
        }
        iconv_t cd = toUtf8 ? iconv_open("UTF-8", name) : iconv_open(name, "UTF-8");
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            return cd;
        }
        if (used == entries.size()) {
            iconv_close(cd);
            return reinterpret_cast<iconv_t>(-1);
        }
        entries[used++] = Entry{codePage, toUtf8, cd};
        return cd;
    }
};

thread_local IconvCache t_Iconv;

void AppendUtf8(std::string& out, uint32_t cp) {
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

// Decodes one UTF-8 character at text[i]; advances i. Malformed input gives
// U+FFFD and moves on by one byte.
uint32_t NextUtf8(std::string_view text, size_t& i) {
    const auto b0 = static_cast<uint8_t>(text[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    uint32_t cp = 0;
    uint32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
    else { ++i; return 0xFFFD; }
    if (i + static_cast<size_t>(len) > text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += static_cast<size_t>(len);
    return cp;
}

int Utf8SequenceLength(uint8_t lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// Windows maps a few single bytes that glibc refuses; without these a text
// with them would lose characters that the editor showed.
bool WindowsOnlyByte(int codePage, uint8_t b, uint32_t& cp) {
    if (codePage == 932) {
        switch (b) {
        case 0x80: cp = 0x0080; return true;
        case 0xA0: cp = 0xF8F0; return true;
        case 0xFD: cp = 0xF8F1; return true;
        case 0xFE: cp = 0xF8F2; return true;
        case 0xFF: cp = 0xF8F3; return true;
        default: return false;
        }
    }
    if (codePage == 1252) {
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) {
            cp = b;
            return true;
        }
    }
    return false;
}

// The character Windows puts for bytes a code page does not define.
uint32_t DecodeDefaultChar(int codePage) {
    return codePage == 932 ? 0x30FB : '?';
}

bool IsAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<uint8_t>(c) >= 0x80) return false;
    }
    return true;
}

// Plain UTF-8 passes through, with malformed sequences replaced.
std::string CleanUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        AppendUtf8(out, NextUtf8(text, i));
    }
    return out;
}

bool IsUtf8CodePage(int codePage) {
    return codePage == CP_UTF8_NUMBER || codePage == 0;
}

bool IsAsciiCompatible(int codePage) {
    return codePage == 932 || codePage == 949 || codePage == 950 || codePage == 936 ||
           codePage == 1252;
}

}  // namespace

const char* Text_LocaleForLanguage(int setting) {
    if (setting < 0 || setting >= LOCALE_TABLE_SIZE) {
        return "ENU_USA.1252";
    }
    return g_LocaleTable[setting];
}

const char* Text_DataLocale() {
    return Text_LocaleForLanguage(g_LanguageSetting);
}

int Text_LocaleCodePage(const char* locale) {
    if (locale == nullptr) return 0;
    std::string_view name(locale);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return 0;
    int value = 0;
    for (size_t i = dot + 1; i < name.size(); ++i) {
        const char c = name[i];
        if (c < '0' || c > '9' || value > 100000) break;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::u16string Text_Utf8ToWide(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        uint32_t cp = NextUtf8(text, i);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Text_WideToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a lone surrogate
        }
        AppendUtf8(out, cp);
    }
    return out;
}

namespace {

// Runs iconv over the whole input. Where it refuses the input (a byte or
// character the other side lacks, or a sequence cut short), onRefused appends
// a replacement and returns how many input bytes it stands for; the text is
// never cut short.
template <typename OnRefused>
std::string ConvertAll(iconv_t cd, std::string_view input, size_t sizeHint, OnRefused onRefused) {
    std::string out;
    out.resize(sizeHint + 16);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    size_t outPos = 0;
    while (inLeft > 0) {
        if (out.size() - outPos < 16) {
            out.resize(out.size() * 2);
        }
        char* outPtr = out.data() + outPos;
        size_t outLeft = out.size() - outPos;
        const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        outPos = static_cast<size_t>(outPtr - out.data());
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        std::string piece;
        const size_t skip = std::min(inLeft, onRefused(std::string_view(in, inLeft), piece));
        if (out.size() - outPos < piece.size() + 16) {
            out.resize(out.size() * 2 + piece.size());
        }
        std::memcpy(out.data() + outPos, piece.data(), piece.size());
        outPos += piece.size();
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(outPos);
    return out;
}

}  // namespace

std::string Text_CodePageNumberToUtf8(std::string_view bytes, int codePage) {
    if (IsUtf8CodePage(codePage) || (IsAsciiCompatible(codePage) && IsAscii(bytes))) {
        return CleanUtf8(bytes);
    }
    iconv_t cd = t_Iconv.Get(codePage, true);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return CleanUtf8(bytes);  // unknown code page: keep what can be kept
    }
    // A refused byte is mapped as Windows maps it, or becomes the default
    // character; the conversion goes on after that one byte.
    return ConvertAll(cd, bytes, bytes.size() * 3, [codePage](std::string_view rest, std::string& piece) {
        uint32_t cp = 0;
        if (!WindowsOnlyByte(codePage, static_cast<uint8_t>(rest[0]), cp)) {
            cp = DecodeDefaultChar(codePage);
        }
        AppendUtf8(piece, cp);
        return size_t{1};
    });
}

std::string Text_Utf8ToCodePageNumber(std::string_view text, int codePage) {
    if (IsUtf8CodePage(codePage) || (IsAsciiCompatible(codePage) && IsAscii(text))) {
        return std::string(text);
    }
    iconv_t cd = t_Iconv.Get(codePage, false);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::string(text);
    }
    // A character the code page lacks (or malformed UTF-8) becomes the
    // default character, as Windows writes it, and the next character follows.
    return ConvertAll(cd, text, text.size() * 2, [](std::string_view rest, std::string& piece) {
        piece = "?";
        return static_cast<size_t>(Utf8SequenceLength(static_cast<uint8_t>(rest[0])));
    });
}

std::string Text_CodePageToUtf8(std::string_view bytes, const char* locale) {
    return Text_CodePageNumberToUtf8(bytes, Text_LocaleCodePage(locale));
}

std::string Text_Utf8ToCodePage(std::string_view text, const char* locale) {
    return Text_Utf8ToCodePageNumber(text, Text_LocaleCodePage(locale));
}

std::string Text_WideToCodePage(std::u16string_view text, const char* locale) {
    if (text.size() >= 2 && (text[0] == 0xFEFF || text[0] == 0xFFFE)) {
        text.remove_prefix(1);
    }
    return Text_Utf8ToCodePage(Text_WideToUtf8(text), locale);
}

std::string Text_CodePageToUtf8Escaped(std::string_view bytes, const char* locale) {
    if (bytes.find('\x01') == std::string_view::npos) {
        return Text_CodePageToUtf8(bytes, locale);
    }
    std::string out;
    size_t pending = 0;  // start of the piece not yet converted
    size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] != '\x01') {
            ++i;
            continue;
        }
        // A run is 0x01, L (1..15), then L-1 bytes. A bad length, or a run cut
        // short by the end of the text, is no run: the text is converted whole.
        if (i + 1 >= bytes.size()) {
            return Text_CodePageToUtf8(bytes, locale);
        }
        const auto len = static_cast<uint8_t>(bytes[i + 1]);
        if (len == 0 || len >= 16 || i + 1 + len > bytes.size()) {
            return Text_CodePageToUtf8(bytes, locale);
        }
        out += Text_CodePageToUtf8(bytes.substr(pending, i - pending), locale);
        out.append(bytes.substr(i, static_cast<size_t>(len) + 1));
        i += static_cast<size_t>(len) + 1;
        pending = i;
    }
    out += Text_CodePageToUtf8(bytes.substr(pending), locale);
    return out;
}
