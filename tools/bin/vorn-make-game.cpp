#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "writer/GameFolderWriter.h"

// Writes a minimal game folder for whole-program runs:
//   vorn-make-game FOLDER [FRAME_RATE] [--no-common-events] [--restart-script]
// --restart-script: a parallel common event restarts the program at once
// (command 10001, sub-code 14).
namespace {

constexpr const char* kUsage =
    "usage: vorn-make-game FOLDER [FRAME_RATE] [--no-common-events] [--restart-script]\n"
    "Writes a minimal game folder (a blank map) into FOLDER.\n"
    "  FRAME_RATE          1..60 (default 60)\n"
    "  --no-common-events  leave out BasicData/CommonEvent.dat\n"
    "  --restart-script    a parallel common event restarts the program at once\n";

int Usage(bool asked) {
    std::fputs(kUsage, asked ? stdout : stderr);
    return asked ? 0 : 2;
}

bool ParseRate(const char* text, int* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 1 || v > 60) return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    int rate = 60;
    bool rateGiven = false;
    bool commonEvents = true;
    bool restart = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) return Usage(true);
        if (std::strcmp(a, "--no-common-events") == 0) {
            commonEvents = false;
        } else if (std::strcmp(a, "--restart-script") == 0) {
            restart = true;
        } else if (a[0] == '-' || a[0] == '\0') {
            std::fprintf(stderr, "vorn-make-game: unknown option '%s'\n", a);
            return Usage(false);
        } else if (folder.empty()) {
            folder = a;
        } else if (!rateGiven && ParseRate(a, &rate)) {
            rateGiven = true;
        } else {
            std::fprintf(stderr, "vorn-make-game: unexpected argument '%s'\n", a);
            return Usage(false);
        }
    }
    if (folder.empty()) return Usage(false);
    if (folder.back() != '/') folder += '/';
    GameFolderPlan plan = Writer_DefaultGameFolder(rate);
    plan.commonEvents = commonEvents;
    if (restart) {
        EventCommand cmd;
        cmd.intArgs = {10001, 14};
        plan.parallelScript = {cmd};
    }
    if (!Writer_WriteGameFolder(folder, plan)) {
        std::fprintf(stderr, "vorn-make-game: could not write %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
