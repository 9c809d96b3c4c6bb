#pragma once
// Runs a shell command and measures the most memory it held, for game runs
// that check what the player takes from a file built to take the machine.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

// Runs a shell command; its exit status, and in `peak` the largest resident
// set of the command and everything it waited for (the player under the shell
// and `timeout`), in bytes.
inline int RunMeasured(const std::string& command, int64_t& peak) {
    peak = -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0) return -1;
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid) return -1;
    peak = int64_t{usage.ru_maxrss} * 1024;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
