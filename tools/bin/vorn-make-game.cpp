#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "writer/GameFolderWriter.h"

// Writes a minimal game folder for whole-program runs:
//   vorn-make-game FOLDER [FRAME_RATE] [--no-common-events] [--restart-script] [--csv-import NAME]
// --restart-script: a parallel common event restarts the program at once
// (command 10001, sub-code 14).
// --csv-import NAME: a parallel common event reads the CSV file NAME (in the
// game folder) into the first 20 rows of the system database's BGM list,
// every frame (command 251).
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: vorn-make-game FOLDER [FRAME_RATE] [--no-common-events] [--restart-script] "
                     "[--csv-import NAME]\n");
        return 2;
    }
    std::string folder = argv[1];
    if (folder.back() != '/') folder += '/';
    int rate = 60;
    bool commonEvents = true;
    bool restart = false;
    std::string csv;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-common-events") == 0)
            commonEvents = false;
        else if (std::strcmp(argv[i], "--restart-script") == 0)
            restart = true;
        else if (std::strcmp(argv[i], "--csv-import") == 0 && i + 1 < argc)
            csv = argv[++i];
        else
            rate = std::atoi(argv[i]);
    }
    GameFolderPlan plan = Writer_DefaultGameFolder(rate);
    plan.commonEvents = commonEvents;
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
