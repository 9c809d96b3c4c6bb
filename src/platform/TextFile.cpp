/*
 * Converts each bare LF to CR LF and writes the result through SafeFile, replacing or appending;
 * true only on SAFE_OK.
 */
#include "platform/TextFile.h"

#include "platform/SafeFile.h"

std::string Txt_ToCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A CR goes in only where none already precedes the LF, so "a\nb\r\n" becomes
        // "a\r\nb\r\n".
        if (c == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += c;
    }
    return out;
}

bool Txt_WriteCrLf(const std::string& path, const std::string& text, bool append) {
    const std::string data = Txt_ToCrLf(text);
    return (append ? SafeFile_AppendPath(path, data.data(), data.size())
                   : SafeFile_WritePath(path, data.data(), data.size())) == SAFE_OK;
}
