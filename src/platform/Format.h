#pragma once
#include <cstdarg>
#include <string>

// printf-style formatting into a std::string. Formats written for the Microsoft
// run time spell 64-bit integers "%I64d" / "%I64u" / "%I64x"; glibc would read
// the I as a flag and 64 as a width, so they are rewritten to "%lld" and friends
// before formatting. Every format that comes from data or from the message
// catalogue goes through here.
std::string Fmt_Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt_FormatV(const char* format, va_list args);

// The same rewrite on its own: "%I64d" -> "%lld", "%I64u" -> "%llu", "%I64x" -> "%llx".
std::string Fmt_RewriteMsFormat(const char* format);
