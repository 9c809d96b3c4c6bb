#include "shell/StartupOptions.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr size_t kMaxTokens = 50;
constexpr size_t kExaminedTokens = 40;
constexpr size_t kMaxTokenBytes = 255;

std::string CutToken(const std::string& token) {
    if (token.size() <= kMaxTokenBytes) return token;
    size_t cut = kMaxTokenBytes;
    while (cut > 0 && (static_cast<unsigned char>(token[cut]) & 0xC0) == 0x80) --cut;
    return token.substr(0, cut);
}
}  // namespace

CommandLineOptions Shell_ParseCommandLine(const std::vector<std::string>& args) {
    CommandLineOptions opt;
    std::vector<std::string> tokens;
    for (size_t i = 0; i < args.size() && i < kMaxTokens; ++i) tokens.push_back(CutToken(args[i]));
    const size_t examined = std::min(tokens.size(), kExaminedTokens);
    for (size_t i = 0; i < examined; ++i) {
        const std::string& t = tokens[i];
        if (t.empty()) break;
        if (t == "Test_Of_Main") {
            opt.testPlay = 1;
        } else if (t == "Use_Debug_Window") {
            opt.debugWindow = 1;
        } else if (t == "-f") {
            if (i + 1 >= tokens.size() || tokens[i + 1].empty()) {
                opt.error = "-f";
                break;
            }
            opt.dataDirName = tokens[i + 1] + "/";
            ++i;
        }
    }
    return opt;
}

ScreenSetup Shell_ComputeScreen(int tileOption, int width, int height, int snapOption) {
    ScreenSetup s;
    if (tileOption == 48 || tileOption == 40 || tileOption == 32 || tileOption == 16) s.tileSize = tileOption;
    if (snapOption >= 1) {
        int best = 0;
        long long bestSum = -1;
        for (int i = 0; i < static_cast<int>(std::size(SHELL_STANDARD_SIZES)); ++i) {
            const long long sum = std::llabs(static_cast<long long>(width) - SHELL_STANDARD_SIZES[i].width) +
                                  std::llabs(static_cast<long long>(height) - SHELL_STANDARD_SIZES[i].height);
            if (bestSum < 0 || sum < bestSum) {
                bestSum = sum;
                best = i;
            }
        }
        width = SHELL_STANDARD_SIZES[best].width;
        height = SHELL_STANDARD_SIZES[best].height;
    }
    s.scale = width == 320 && height == 240 ? 2 : 1;
    s.width = width * s.scale;
    s.height = height * s.scale;
    return s;
}

int Shell_FramesPerUpdate(int frameRate) { return 60 / std::clamp(frameRate, 1, 60); }
