#include "text/EncodedText.h"

#include <array>

namespace {

// Legacy command byte -> the length byte of its current run (0: no row).
// Legacy 0x1F becomes the current icon run 01 05 1F: every row keeps its
// command byte, and a sharp icon is what later texts hold under it.
constexpr std::array<uint8_t, 256> LegacyLengths() {
    std::array<uint8_t, 256> t{};
    t[0x01] = 2; t[0x02] = 6; t[0x11] = 4; t[0x03] = 5; t[0x04] = 5; t[0x05] = 2; t[0x06] = 2;
    t[0x07] = 3; t[0x09] = 2; t[0x20] = 2; t[0x0B] = 2; t[0x0C] = 6; t[0x0E] = 2; t[0x0F] = 2;
    t[0x10] = 2; t[0x12] = 4; t[0x13] = 2; t[0x14] = 2; t[0x15] = 2; t[0x16] = 5; t[0x17] = 2;
    t[0x18] = 5; t[0x19] = 5; t[0x1A] = 2; t[0x1B] = 2; t[0x1D] = 5; t[0x1E] = 5; t[0x1F] = 5;
    return t;
}
constexpr std::array<uint8_t, 256> kLegacyLength = LegacyLengths();

// The source code of a run without parameters; null when the command has none.
const char* SourceCode(uint8_t command) {
    switch (command) {
        case RUN_BACKSLASH: return "\\";
        case RUN_EDGE_ON: return "\\E";
        case RUN_EDGE_OFF: return "\\N";
        case RUN_RUBY: return "\\r[";
        case RUN_REVEAL_FOLLOW_OFF: return "\\<";
        case RUN_WAIT: return "\\.";
        case RUN_KEY_WAIT: return "\\!";
        case RUN_AUTO_CLOSE: return "\\^";
        case RUN_ALIGN_LEFT: return "<L>";
        case RUN_ALIGN_CENTRE: return "<C>";
        case RUN_ALIGN_RIGHT: return "<R>";
        case RUN_IMAGE: return "\\img[";
        case RUN_ANTIALIAS_ON: return "\\A+";
        case RUN_ANTIALIAS_OFF: return "\\A-";
        case RUN_REVEAL_FOLLOW_ON: return "\\>";
        case RUN_IMAGE_SHARP: return "\\imgS[";
        case RUN_SHADOW_ON: return "\\sh+";
        case RUN_SHADOW_OFF: return "\\sh-";
        default: return nullptr;
    }
}

}  // namespace

std::string Text_UpgradeLegacyCodes(std::string text) {
    if (text.find(TEXT_RUN_START) == std::string::npos) return text;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != TEXT_RUN_START || i + 1 >= text.size()) continue;
        const uint8_t length = kLegacyLength[static_cast<uint8_t>(text[i + 1])];
        if (length == 0) continue;
        text.insert(i + 1, 1, static_cast<char>(length));
        i += length;  // to the last byte of the upgraded run
    }
    return text;
}

std::string Text_RestoreCodes(std::string text) {
    static const std::string kHead2("\x01\x02", 2);
    static const std::string kHead5("\x01\x05", 2);
    // Each step replaces or removes one run found from the start, so the
    // number of runs falls every time and the walk ends. A length-2 run of a
    // command without a source code (never written by the expansion) is
    // dropped, and a cut-off head is dropped with the rest of the text.
    for (;;) {
        size_t at = text.find(kHead2);
        if (at != std::string::npos) {
            const uint8_t command = at + 2 < text.size() ? static_cast<uint8_t>(text[at + 2]) : 0;
            const char* code = SourceCode(command);
            text.replace(at, std::min<size_t>(3, text.size() - at), code != nullptr ? code : "");
            continue;
        }
        at = text.find(kHead5);
        if (at == std::string::npos) return text;
        text.erase(at, std::min<size_t>(6, text.size() - at));
    }
}
