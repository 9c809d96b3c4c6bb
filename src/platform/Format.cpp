/*
 * Rewrites Microsoft-style I64 length modifiers to ll, then formats with vsnprintf into a
 * std::string. It tries a 256-byte stack buffer first and, when the result is longer, formats a
 * second time into a buffer of the exact size.
 */
#include "platform/Format.h"

#include <cstdio>
#include <cstring>
#include <vector>

std::string Fmt_RewriteMsFormat(const char* format) {
    std::string out;
    out.reserve(std::strlen(format) + 8);
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        out += '%';
        ++p;
        // "%%" is copied whole so its second percent is not read as the start of a conversion.
        if (*p == '%') {
            out += '%';
            continue;
        }
        // Copy flags, width and precision, then look for the I64 length.
        while (*p && std::strchr("-+ #0123456789.*", *p)) out += *p++;
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            out += "ll";
            p += 3;
        }
        // A format ending in a lone '%' (or '%' and flags) keeps what was copied and stops here.
        if (!*p) break;
        out += *p;
    }
    return out;
}

std::string Fmt_FormatV(const char* format, va_list args) {
    const std::string fixed = Fmt_RewriteMsFormat(format);
    va_list copy;
    // vsnprintf uses up a va_list, so the first pass works on a copy and the second pass can still
    // use args.
    va_copy(copy, args);
    char small[256];
    // The format is ours after the rewrite; callers pass catalogue texts through here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int n = std::vsnprintf(small, sizeof small, fixed.c_str(), copy);
    va_end(copy);
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), fixed.c_str(), args);
#pragma GCC diagnostic pop
    return std::string(big.data(), static_cast<size_t>(n));
}

std::string Fmt_Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = Fmt_FormatV(format, args);
    va_end(args);
    return s;
}
