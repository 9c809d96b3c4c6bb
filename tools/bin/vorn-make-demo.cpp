#include <cstdio>
#include <cstring>
#include <string>

#include "demo/DemoGame.h"

// Writes the bundled demo game (the village) into a folder:
//   vorn-make-demo FOLDER
int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "usage: vorn-make-demo FOLDER\n"
        "Writes the demo game (the village) into FOLDER; ./play runs it.\n";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string error;
    if (!Demo_WriteGame(argv[1], &error)) {
        std::fprintf(stderr, "vorn-make-demo: could not write %s\n", error.c_str());
        return 1;
    }
    return 0;
}
