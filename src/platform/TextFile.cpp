#include "platform/TextFile.h"

#include <cstdio>

std::string Txt_ToCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += c;
    }
    return out;
}

bool Txt_WriteCrLf(const std::string& path, const std::string& text, bool append) {
    const std::string data = Txt_ToCrLf(text);
    const std::string target = append ? path : path + ".tmp";
    std::FILE* f = std::fopen(target.c_str(), append ? "ab" : "wb");
    if (!f) return false;
    const bool wrote = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    const bool closed = std::fclose(f) == 0;
    if (append) return wrote && closed;
    if (!wrote || !closed || std::rename(target.c_str(), path.c_str()) != 0) {
        std::remove(target.c_str());
        return false;
    }
    return true;
}
