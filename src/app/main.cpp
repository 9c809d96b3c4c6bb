#include <string>
#include <vector>

#include "platform/Headless.h"
#include "platform/PlatProcess.h"
#include "shell/Shell.h"

// The player's entry: the arguments after the program name are the game's
// command line (kept whole, so a folder with blanks after -f stays one token);
// the shell starts the game, runs it and shuts down with its exit code.
int main(int argc, char** argv) {
    Plat_SetArgs(argc, argv);
    // Nothing in the player reads frame hashes from memory: a headless run
    // hashes its frames only for a transcript file.
    Headless_SetFrameHashing(false);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    Shell_Shutdown(Shell_Main(args));
}
