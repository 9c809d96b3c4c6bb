/*
 * Command-line entry that writes the demo game into the folder named. A folder already holding
 * files is refused unless --force is given, then Demo_WriteGame writes it and any error text it
 * returns is printed. Exits 0 on success or help, 1 when the folder is taken or writing fails, and
 * 2 on a usage error.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "demo/DemoGame.h"
#include "writer/GameFolderWriter.h"

// Writes the bundled demo game (the village) as a data folder (BasicData and
// the rest inside the folder named):
//   vorn-make-demo FOLDER [--force]
// FOLDER must be new or empty unless --force is given.
int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "usage: vorn-make-demo FOLDER [--force]\n"
        "Writes the demo game (the village) as a data folder: BasicData and the rest go into\n"
        "FOLDER, which must be new or empty. FOLDER plays as a game of its own; for a game's\n"
        "root as shipped, name its data folder: vorn-make-demo GAME/Data, then ./play GAME.\n"
        "  --force   write into FOLDER even when it holds files (a game's are replaced)\n";
    // Help is honoured only as the sole argument; next to other arguments, -h falls through to the
    // usage error below.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const char* folder = nullptr;
    bool force = false;
    // --force may stand before or after the folder.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--force") == 0) {
            force = true;
        } else if (argv[i][0] == '-' || argv[i][0] == '\0' || folder != nullptr) {
            std::fputs(kUsage, stderr);
            return 2;
        } else {
            folder = argv[i];
        }
    }
    // Only --force was given, or nothing at all.
    if (folder == nullptr) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!force && Writer_FolderIsTaken(folder)) {
        std::fprintf(stderr, "vorn-make-demo: %s already holds files; give --force to write over them\n", folder);
        return 1;
    }
    std::string error;
    if (!Demo_WriteGame(folder, &error)) {
        std::fprintf(stderr, "vorn-make-demo: could not write %s\n", error.c_str());
        return 1;
    }
    return 0;
}
