#include <cstdio>
#include <string>

#include "demo/DemoGame.h"

// Writes the bundled demo game (the village) into a folder:
//   vorn-make-demo FOLDER
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vorn-make-demo FOLDER\n");
        return 2;
    }
    std::string error;
    if (!Demo_WriteGame(argv[1], &error)) {
        std::fprintf(stderr, "vorn-make-demo: could not write %s\n", error.c_str());
        return 1;
    }
    return 0;
}
