#include "platform/PlatProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/Headless.h"
#include "platform/KitSys.h"
#include "platform/MemoryCeiling.h"
#include "platform/PlatBackend.h"
#include "platform/PlatConfig.h"
#include "platform/PlayersFiles.h"
#include "platform/SafeFile.h"

extern char** environ;

namespace {

std::vector<std::string> g_Args;

constexpr const char* kRestartWritten = "VORN_RESTART_WRITTEN";

// A count of bytes in decimal digits, as Plat_Relaunch writes it; anything
// else (signs, blanks, more than fits) is refused.
bool Proc_ParseBytes(const char* text, uint64_t* out) {
    uint64_t v = 0;
    if (text == nullptr || *text == '\0') return false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        const uint64_t digit = static_cast<uint64_t>(*p - '0');
        if (v > (UINT64_MAX - digit) / 10) return false;
        v = v * 10 + digit;
    }
    *out = v;
    return true;
}

// The environment for the new copy: this one's, with the run's count in
// place of any count it held.
std::vector<std::string> Proc_RestartEnvironment(uint64_t runWritten) {
    std::vector<std::string> env;
    const std::string prefix = std::string(kRestartWritten) + "=";
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        if (std::string(*e).compare(0, prefix.size(), prefix) != 0) env.emplace_back(*e);
    if (runWritten > 0) env.push_back(prefix + std::to_string(runWritten));
    return env;
}

std::vector<char*> Proc_Argv(const std::vector<std::string>& args) {
    std::vector<char*> v;
    v.reserve(args.size() + 1);
    for (const std::string& a : args) v.push_back(const_cast<char*>(a.c_str()));
    v.push_back(nullptr);
    return v;
}

std::string Proc_Join(const std::vector<std::string>& argv) {
    std::string s;
    for (const std::string& a : argv) {
        if (!s.empty()) s += ' ';
        s += '"' + a + '"';
    }
    return s;
}

const char* Proc_GetEnv(const char* name) { return std::getenv(name); }

}  // namespace

void Plat_StartProcess() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);

    // Only the variables are read here: the write folder is made (and a bad
    // variable reported) by start-up, after the player's own switches.
    PlatConfig cfg;
    std::string error;
    if (!Plat_ParseConfig(Proc_GetEnv, cfg, error)) return;
    const int64_t ceiling =
        cfg.memoryCeilingBytes > 0 ? cfg.memoryCeilingBytes : Plat_DefaultMemoryCeiling(Plat_MachineMemory());
    if (!Plat_StartMemoryCeiling(ceiling))
        std::fprintf(stderr, "vorn-player: the memory ceiling of %lld MiB could not be set; the player runs without one\n",
                     static_cast<long long>(ceiling >> 20));
}

void Plat_SetArgs(int argc, char** argv) {
    Plat_LaunchDir();  // pinned before start-up moves the current folder
    Plat_RelaunchWritten();  // taken before anything is started
    g_Args.clear();
    for (int i = 0; i < argc; ++i) g_Args.emplace_back(argv[i] ? argv[i] : "");
}

const std::vector<std::string>& Plat_Args() { return g_Args; }

std::string Plat_ExecutablePath() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    return std::string(buf, static_cast<size_t>(n));
}

std::string Plat_ExecutableDir() {
    const std::string exe = Plat_ExecutablePath();
    const size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : exe.substr(0, slash);
}

int Plat_Spawn(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return -1;
    std::vector<char*> args = Proc_Argv(argv);
    // The player ignores SIGPIPE; the programs it starts get the default back
    // (an ignored signal stays ignored across exec).
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) return -1;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (spawned != 0) return -1;
    Plat_LiftMemoryCeilingFor(static_cast<int>(pid));
    return static_cast<int>(pid);
}

int Plat_RunAndWait(const std::vector<std::string>& argv) {
    const int pid = Plat_Spawn(argv);
    if (pid < 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Plat_ShellOpen(const std::string& path) {
    if (PlatBackend* b = Plat_Backend()) return b->ShellOpen(path);
    if (Plat_Config().headless) {
        Headless_Record("shell-open " + path);
        return true;
    }
    return Plat_Spawn({"xdg-open", path}) > 0;
}

uint64_t Plat_RelaunchWritten() {
    static const uint64_t written = [] {
        const char* text = std::getenv(kRestartWritten);
        if (text == nullptr) return uint64_t{0};
        uint64_t v = 0;
        if (!Proc_ParseBytes(text, &v)) {
            std::fprintf(stderr, "vorn-player: %s is no count of bytes; passed over\n", kRestartWritten);
            v = 0;
        }
        unsetenv(kRestartWritten);
        return v;
    }();
    return written;
}

void Plat_Relaunch(uint64_t runWritten) {
    std::vector<std::string> argv = g_Args;
    const std::string exe = Plat_ExecutablePath();
    if (!exe.empty()) {
        if (argv.empty()) argv.push_back(exe);
        else argv[0] = exe;
    }
    if (Plat_Config().headless) {
        std::string record = "relaunch " + Proc_Join(argv);
        if (runWritten > 0) record += " " + std::string(kRestartWritten) + "=" + std::to_string(runWritten);
        Headless_Record(record);
        KitSys_End();
        PlayersFiles_FlushNow();
        SafeFile_SyncWritten();
        std::fflush(nullptr);
        std::_Exit(0);
    }
    KitSys_End();
    // The new copy measures the game's folder from the record at its start;
    // what this run wrote is on the disk before it goes.
    PlayersFiles_FlushNow();
    SafeFile_SyncWritten();
    std::fflush(nullptr);
    // Start-up moved into the game's folder; the new copy starts where this one
    // was started, so relative arguments and settings mean what they meant.
    if (!Plat_LaunchDir().empty() && chdir(Plat_LaunchDir().c_str()) != 0)
        std::fprintf(stderr, "vorn-player: cannot return to %s\n", Plat_LaunchDir().c_str());
    // The new copy takes this process's place (same id, same terminal).
    if (!argv.empty()) {
        std::vector<char*> args = Proc_Argv(argv);
        const std::vector<std::string> envText = Proc_RestartEnvironment(runWritten);
        std::vector<char*> env = Proc_Argv(envText);
        execve(args[0], args.data(), env.data());
        std::fprintf(stderr, "vorn-player: cannot start %s again\n", args[0]);
    }
    std::_Exit(1);
}

void Plat_AskSchedulerSlice(uint64_t ns) {
#ifdef SYS_sched_setattr
    struct {
        uint32_t size;
        uint32_t policy;
        uint64_t flags;
        int32_t nice;
        uint32_t priority;
        uint64_t runtime, deadline, period;
    } attr{};
    attr.size = sizeof(attr);
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    if (errno != 0) return;
    attr.policy = 0;  // SCHED_OTHER, at the thread's own nice value
    attr.nice = nice;
    attr.runtime = ns;
    syscall(SYS_sched_setattr, 0, &attr, 0);
#else
    (void)ns;
#endif
}
