/*
 * String helpers with no shared state: replacing text, Base64 and form-style URL encoding, a
 * hand-off to the clipboard, a structural UTF-8 check and a cell-width count for UTF-8 text. Each
 * function reads its input once, front to back, and builds a fresh result, so the calls can run in
 * any order.
 */
#include "data/TextUtil.h"

#include <cstring>

#include "data/DataServices.h"

std::string Text_IntToString(int32_t value) {
    return std::to_string(value);
}

std::string Text_ReplaceAll(std::string_view text, std::string_view search,
                            std::string_view replacement) {
    // Without this guard find would match the empty text at the same position every time, and the
    // loop would never advance.
    if (search.empty()) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (true) {
        const size_t hit = text.find(search, pos);
        if (hit == std::string_view::npos) {
            out.append(text.substr(pos));
            return out;
        }
        out.append(text.substr(pos, hit - pos));
        out.append(replacement);
        // Resuming after the match, not inside the inserted text, keeps a replacement that
        // contains the search text from being matched again: replacing "a" by "aa" in "aa" gives
        // "aaaa".
        pos = hit + search.size();
    }
}

std::string Text_Base64Encode(const void* bytes, size_t count) {
    static constexpr char ALPHABET[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // A null pointer with a zero count still gives the empty text; only a null pointer with bytes
    // to read is refused.
    if (bytes == nullptr && count != 0) {
        return std::string();
    }
    const auto* p = static_cast<const uint8_t*>(bytes);
    std::string out;
    out.reserve((count + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        const uint32_t v = (uint32_t{p[i]} << 16) | (uint32_t{p[i + 1]} << 8) | p[i + 2];
        out += ALPHABET[(v >> 18) & 63];
        out += ALPHABET[(v >> 12) & 63];
        out += ALPHABET[(v >> 6) & 63];
        out += ALPHABET[v & 63];
    }
    // The one or two bytes left over are zero-padded to a 24-bit group. One byte gives two letters
    // and "==", two give three letters and "=", so "Ma" (0x4D 0x61) encodes as "TWE=".
    const size_t rest = count - i;
    if (rest > 0) {
        uint32_t v = uint32_t{p[i]} << 16;
        if (rest == 2) v |= uint32_t{p[i + 1]} << 8;
        out += ALPHABET[(v >> 18) & 63];
        out += ALPHABET[(v >> 12) & 63];
        out += rest == 2 ? ALPHABET[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string Text_UrlEncode(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto b = static_cast<uint8_t>(c);
        // Bytes are compared unsigned, so bytes above 0x7F are never taken for letters; each such
        // byte becomes its own %XX, and "a b/" gives "a+b%2F".
        const bool alnum = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
        if (alnum || c == '&' || c == '*' || c == '-' || c == '.' || c == '=' || c == '_') {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += HEX[b >> 4];
            out += HEX[b & 15];
        }
    }
    return out;
}

bool Text_CopyToClipboard(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    // An empty text is refused here and never reaches the platform call.
    return Data_SetClipboardText(text);
}

bool Text_IsValidUtf8(const char* text) {
    if (text == nullptr) {
        return false;
    }
    return Text_IsValidUtf8(std::string_view(text));
}

bool Text_IsValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* const end = p + text.size();
    while (p < end) {
        // Plain ASCII, the bulk of most texts, eight bytes at a time.
        while (end - p >= 8) {
            uint64_t eight;
            std::memcpy(&eight, p, sizeof eight);
            // Any byte with its top bit set ends the fast path, and the byte-by-byte check below
            // takes over from that exact block.
            if ((eight & 0x8080808080808080ull) != 0) break;
            p += 8;
        }
        if (p == end) break;
        int follow = 0;
        // The lead byte alone fixes the length. A continuation byte or 0xF8 and above as a lead is
        // refused; the follow bytes are only checked for the 10xxxxxx pattern, not for the value
        // they encode.
        if (*p < 0x80) follow = 0;
        else if ((*p & 0xE0) == 0xC0) follow = 1;
        else if ((*p & 0xF0) == 0xE0) follow = 2;
        else if ((*p & 0xF8) == 0xF0) follow = 3;
        else return false;
        ++p;
        // A sequence cut by the end of the text is not valid.
        if (end - p < follow) return false;
        for (int k = 0; k < follow; ++k, ++p) {
            if ((*p & 0xC0) != 0x80) return false;
        }
    }
    return true;
}

int Text_Utf8DisplayWidth(std::string_view text) {
    int width = 0;
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<uint8_t>(text[i]);
        size_t len = 0;
        // Printable ASCII counts one cell. Control bytes and DEL fall through to len 0 and count
        // nothing.
        if (b >= 0x20 && b <= 0x7E) {
            ++width;
            ++i;
            continue;
        }
        // 0x80..0xC1, 0xF5 and above are skipped one byte at a time and add no width.
        if (b >= 0xC2 && b <= 0xDF) len = 2;
        else if (b >= 0xE0 && b <= 0xEF) len = 3;
        else if (b >= 0xF0 && b <= 0xF4) len = 4;
        if (len == 0) {
            ++i;
            continue;
        }
        bool halfWidth = false;
        // Only three-byte sequences led by 0xEF can be half-width: 0xBD then 0xA6..0xBF, 0xBE then
        // 0x80..0xBF, or 0xBF then 0x80..0x9F. Another 0xEF letter such as 0xEF 0xBC 0xA1 still
        // counts two.
        if (len == 3 && i + 2 < text.size() && b == 0xEF) {
            const auto b1 = static_cast<uint8_t>(text[i + 1]);
            const auto b2 = static_cast<uint8_t>(text[i + 2]);
            halfWidth = (b1 == 0xBD && b2 >= 0xA6 && b2 <= 0xBF) || (b1 == 0xBE && b2 >= 0x80 && b2 <= 0xBF) ||
                        (b1 == 0xBF && b2 >= 0x80 && b2 <= 0x9F);
        }
        width += halfWidth ? 1 : 2;
        i += len;  // a sequence cut by the end simply ends the walk
    }
    return width;
}
