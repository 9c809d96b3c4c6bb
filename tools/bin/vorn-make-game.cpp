#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "writer/GameFolderWriter.h"

// Writes a minimal game folder for whole-program runs:
//   vorn-make-game FOLDER [FRAME_RATE] [--no-common-events] [--restart-script] [--csv-import NAME] [--force]
// FOLDER must be new or empty unless --force is given.
// --restart-script: a parallel common event restarts the program at once
// (command 10001, sub-code 14).
// --csv-import NAME: a parallel common event reads the CSV file NAME (in the
// game folder) into the first 20 rows of the system database's BGM list,
// every frame (command 251).
// --midi: the game uses MIDI, so the player loads its MIDI synthesiser and a
// SoundFont at start.
namespace {

constexpr const char* kUsage =
    "usage: vorn-make-game FOLDER [FRAME_RATE] [--no-common-events] [--restart-script] [--csv-import NAME] [--midi]\n"
    "                      [--force]\n"
    "Writes a minimal game folder (a blank map) into FOLDER, which must be new or empty.\n"
    "  FRAME_RATE          1..60 (default 60)\n"
    "  --no-common-events  leave out BasicData/CommonEvent.dat\n"
    "  --restart-script    a parallel common event restarts the program at once\n"
    "  --csv-import NAME   a parallel common event imports the CSV file NAME every frame\n"
    "  --midi              the game uses MIDI (the player loads its synthesiser at start)\n"
    "  --force             write into FOLDER even when it holds files (a game's are replaced)\n";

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
    bool force = false;
    bool midi = false;
    std::string csv;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) return Usage(true);
        if (std::strcmp(a, "--no-common-events") == 0) {
            commonEvents = false;
        } else if (std::strcmp(a, "--restart-script") == 0) {
            restart = true;
        } else if (std::strcmp(a, "--force") == 0) {
            force = true;
        } else if (std::strcmp(a, "--midi") == 0) {
            midi = true;
        } else if (std::strcmp(a, "--csv-import") == 0 && i + 1 < argc) {
            csv = argv[++i];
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
    if (!force && Writer_FolderIsTaken(folder)) {
        std::fprintf(stderr, "vorn-make-game: %s already holds files; give --force to write over them\n",
                     folder.c_str());
        return 1;
    }
    if (folder.back() != '/') folder += '/';
    GameFolderPlan plan = Writer_DefaultGameFolder(rate);
    plan.commonEvents = commonEvents;
    if (midi) plan.gameDat.options[3] = 1;
    if (restart) {
        EventCommand cmd;
        cmd.intArgs = {10001, 14};
        plan.parallelScript = {cmd};
    }
    if (!csv.empty()) {
        // Type 1 (the BGM list) of the system database (selector 1), from row
        // 0, 20 rows, operation 0 (import).
        EventCommand cmd;
        cmd.intArgs = {251, 1, 0, 0, 1 << 8, 20};
        cmd.stringArgs = {csv};
        plan.parallelScript.push_back(cmd);
    }
    if (!Writer_WriteGameFolder(folder, plan)) {
        std::fprintf(stderr, "vorn-make-game: could not write %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
