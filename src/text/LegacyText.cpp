#include "text/EncodedText.h"

#include <algorithm>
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
    // Built into a new text in one walk: an insert per run would move the
    // rest of the text each time, which a long text full of runs makes slow.
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    size_t i = 0;
    while (i < text.size()) {
        const uint8_t length =
            text[i] == TEXT_RUN_START && i + 1 < text.size() ? kLegacyLength[static_cast<uint8_t>(text[i + 1])] : 0;
        if (length == 0) {
            out += text[i++];
            continue;
        }
        // The start byte, the new length byte, then the command and parameter
        // bytes of the run (L - 1 of them), which are never looked up.
        out += TEXT_RUN_START;
        out += static_cast<char>(length);
        const size_t end = std::min(text.size(), i + length);
        out.append(text, i + 1, end - (i + 1));
        i = end;
    }
    return out;
}

namespace {

// Appends the source code of a run of length byte 2 whose command byte is
// command (nothing for a command without one).
void AppendSourceCode(std::string& out, uint8_t command) {
    if (const char* code = SourceCode(command)) out += code;
}

}  // namespace

std::string Text_RestoreCodes(std::string text) {
    if (text.find(TEXT_RUN_START) == std::string::npos) return text;
    // The rule: replace the first head 01 02 found from the start (with its
    // command byte) by its source code, again and again; when none is left,
    // remove the first run 01 05 found from the start (six bytes, or what is
    // left of them) and begin again. Searching from the start each time is
    // slow on long texts, so the same result is built in two walks.
    //
    // A source code holds no byte 01, so a replacement makes no new head; a
    // run without a source code (never written by the expansion) and a
    // removed run leave nothing, and the byte before them may then join the
    // byte after them into a new head. Such a head is always the first one,
    // so each walk keeps its output free of heads and only looks at its end.
    //
    // Walk 1 replaces every 01 02 head; a head cut off at the end of the
    // text takes the command byte 0, which has no source code.
    std::string plain;
    plain.reserve(text.size());
    for (const char ch : text) {
        plain += ch;
        const size_t n = plain.size();
        if (n >= 3 && plain[n - 3] == TEXT_RUN_START && plain[n - 2] == 0x02) {
            const auto command = static_cast<uint8_t>(plain[n - 1]);
            plain.resize(n - 3);
            AppendSourceCode(plain, command);
        }
    }
    if (plain.size() >= 2 && plain[plain.size() - 2] == TEXT_RUN_START && plain.back() == 0x02)
        plain.resize(plain.size() - 2);

    // Walk 2 removes the 01 05 runs from the left, each as soon as its six
    // bytes are in. The text has no 01 02 head now; one appears only where a
    // removal joins two bytes, and is replaced before any later run is
    // looked at, as the rule does. Only the first 01 05 head counts: any head
    // inside its six bytes goes with it.
    std::string out;
    out.reserve(plain.size());
    size_t run = std::string::npos;  // start of the first 01 05 head in out
    for (const char ch : plain) {
        out += ch;
        const size_t n = out.size();
        if (n >= 3 && out[n - 3] == TEXT_RUN_START && out[n - 2] == 0x02) {
            const auto command = static_cast<uint8_t>(out[n - 1]);
            out.resize(n - 3);
            AppendSourceCode(out, command);
            continue;
        }
        if (run == std::string::npos && n >= 2 && out[n - 2] == TEXT_RUN_START && out[n - 1] == 0x05) run = n - 2;
        if (run != std::string::npos && n - run == 6) {
            out.resize(run);
            run = std::string::npos;
        }
    }
    if (run != std::string::npos) out.resize(run);  // a run cut off at the end goes with the rest
    if (out.size() >= 2 && out[out.size() - 2] == TEXT_RUN_START && out.back() == 0x02) out.resize(out.size() - 2);
    return out;
}
