#pragma once
// For tests that run the built player as a command, from a folder of their
// own, and read back its exit code and what it printed.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "data/TempDir.h"

// s in single quotes for the shell, a quote inside made safe.
inline std::string PlayerRun_Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct PlayerRunResult {
    int code = -1;
    std::string out;  // stdout and stderr
};

// Runs `player` headless from `cwd` with the arguments (already quoted) and
// extra environment settings (VORN_WRITE_DIR is not inherited); `prefix` goes
// before the program (a user switch). What it printed lands in outFile too.
inline PlayerRunResult PlayerRun_Run(const std::string& player, const std::string& cwd, const std::string& args,
                                     const std::string& env, const std::string& outFile,
                                     const std::string& prefix = "") {
    const std::string command = "cd " + PlayerRun_Quote(cwd) + " && env -u VORN_WRITE_DIR VORN_HEADLESS=1 LANG=C " +
                                "SDL_AUDIODRIVER=dummy " + env + " timeout 120 " + prefix + " " +
                                PlayerRun_Quote(player) + " " + args + " > " + PlayerRun_Quote(outFile) + " 2>&1";
    const int status = std::system(command.c_str());
    PlayerRunResult r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = TempDir::Read(outFile);
    return r;
}
