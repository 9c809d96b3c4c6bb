#include <cstdio>

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    std::fprintf(stderr, "vorn-player: the game shell is not built yet; nothing to run.\n");
    return 2;
}
