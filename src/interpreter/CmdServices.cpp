#include "interpreter/CmdServices.h"

#include <algorithm>

Cmd_Services g_CmdServices;

namespace {
// Length of the encoded run starting at pos (0x01, L, then L - 1 bytes), or 0
// when no run starts there. A run cut short by the end of the text takes the rest.
size_t RunLength(const std::string& text, size_t pos) {
    if (text[pos] != '\x01' || pos + 1 >= text.size()) return 0;
    const size_t length = static_cast<unsigned char>(text[pos + 1]) + size_t{1};
    return std::min(length < 2 ? size_t{2} : length, text.size() - pos);
}
}  // namespace

std::string Cmd_ExpandCodes(const std::string& text, int eventId, int commonEventId, int mapId, int scanMode,
                            bool wrap, const std::string& prefix, const std::string& suffix, bool leadingLine) {
    if (g_CmdServices.expandCodes)
        return g_CmdServices.expandCodes(text, eventId, commonEventId, mapId, scanMode, wrap, prefix, suffix,
                                         leadingLine);
    return wrap ? prefix + text + suffix : text;
}

std::string Cmd_StripCodes(const std::string& text) {
    if (g_CmdServices.stripCodes) return g_CmdServices.stripCodes(text);
    std::string plain;
    for (size_t i = 0; i < text.size();) {
        const size_t run = RunLength(text, i);
        if (run == 0) {
            plain += text[i++];
            continue;
        }
        if (run == 3 && text[i + 1] == '\x02' && text[i + 2] == '\x01') plain += '\\';
        i += run;
    }
    return plain;
}

int Cmd_FindSkippingCodes(const std::string& text, const std::string& search, int start) {
    if (search.empty() || start < 0) return -1;
    for (size_t i = static_cast<size_t>(start); i < text.size();) {
        if (text.compare(i, search.size(), search) == 0) return static_cast<int>(i);
        const size_t run = RunLength(text, i);
        i += run ? run : 1;
    }
    return -1;
}
