#include "platform/PlatOs.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/DisplayLoss.h"
#include "platform/Headless.h"
#include "platform/PlatBackend.h"
#include "platform/PlatConfig.h"
#include "platform/PlatProcess.h"
#include "platform/SafeFile.h"

int Plat_MessageBox(const std::string& caption, const std::string& text, int buttons) {
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    if (PlatBackend* b = Plat_Backend()) return b->MessageBox(caption, text, buttons);
    if (Plat_Config().headless) {
        Headless_Record("messagebox [" + caption + "] " + text);
        return 1;
    }
    // A display that did not answer the window shows no box either.
    if (Plat_SdlDisplayFailed()) return 1;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return 1;  // stderr is all there is
    // Without a window manager a box of the system's, or zenity's, never gets
    // the keyboard; the player's own box window takes it.
    if (!Plat_SdlNoWindowManager()) {
        // A display lost while the box waits is told in the player's words:
        // Xlib's own line (the box runs on a connection of its own) is
        // silenced, and the display is asked again once the box has ended.
        Plat_QuietDisplayLossReports();
        const bool answered = Plat_SdlDisplayAnswers();
        const auto shown = [answered] {
            if (answered && !Plat_SdlDisplayAnswers()) Plat_SdlDisplayLostUnderBox();
            return 1;
        };
        // Before the window exists (start-up failures): a box of its own when a display answers.
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr) == 0) return shown();
        if (answered && !Plat_SdlDisplayAnswers()) return shown();
        // A desktop without X11 message boxes: zenity, given the texts as arguments
        // (0 and 1 are its answers; anything else means it could not show the box).
        const int zenity =
            Plat_RunAndWait({"zenity", "--error", "--no-markup", "--title=" + caption, "--text=" + text});
        if (zenity == 0 || zenity == 1) return shown();
    }
    // Neither: the player draws the box in a window of its own.
    const int drawn = Plat_SdlStandaloneBox(caption, text, buttons);
    return drawn > 0 ? drawn : 1;
}

bool Plat_SetClipboardText(const std::string& utf8) {
    PlatBackend* b = Plat_Backend();
    return b && b->SetClipboard(utf8);
}

std::string Plat_GetClipboardText() {
    PlatBackend* b = Plat_Backend();
    return b ? b->GetClipboard() : std::string();
}

std::vector<PlatMonitor> Plat_GetMonitors() {
    PlatBackend* b = Plat_Backend();
    if (b) return b->Monitors();
    PlatMonitor m;
    m.bounds = {0, 0, 1920, 1080};
    m.usable = m.bounds;
    return {m};
}

int Plat_MonitorUnderCursor() {
    PlatBackend* b = Plat_Backend();
    return b ? b->MonitorUnderCursor() : 0;
}

// X11 reports 24 bits for ordinary true-colour desktops; the program would
// take that as a 24-bit mode and refuse window mode, so true colour is 32.
int Plat_DesktopDepth() { return 32; }

void Plat_FullScreenClientSize(int* w, int* h) {
    int bw = 0, bh = 0;
    if (PlatBackend* b = Plat_Backend(); b && b->FullScreenClientSize(bw, bh)) {
        if (w) *w = bw;
        if (h) *h = bh;
        return;
    }
    const std::vector<PlatMonitor> mons = Plat_GetMonitors();
    int index = Plat_MonitorUnderCursor();
    if (index < 0 || index >= static_cast<int>(mons.size())) index = 0;
    const PlatRect r = mons.empty() ? PlatRect{0, 0, 1920, 1080} : mons[static_cast<size_t>(index)].usable;
    if (w) *w = r.w;
    if (h) *h = r.h;
}

int Plat_MaximizeWindow() {
    Plat_State().window.maximized = true;
    if (PlatBackend* b = Plat_Backend()) b->ApplyMaximized();
    Plat_CallHook(KIT_WM_SYSCOMMAND, KIT_SC_MAXIMIZE, 0);
    return 0;
}

int Plat_RestoreWindow() {
    Plat_State().window.maximized = false;
    if (PlatBackend* b = Plat_Backend()) b->ApplyMaximized();
    Plat_CallHook(KIT_WM_SYSCOMMAND, KIT_SC_RESTORE, 0);
    return 0;
}

bool Plat_IsWindowMaximized() { return Plat_State().window.maximized; }

bool Plat_GetWindowRect(PlatRect& out) {
    PlatBackend* b = Plat_Backend();
    return b && b->GetWindowRect(out);
}

int Plat_ConfineMouse(bool on) {
    Plat_State().window.confineMouse = on;
    if (PlatBackend* b = Plat_Backend()) b->ApplyConfine();
    return 0;
}

bool Plat_IsPrintScreenDown() {
    PlatBackend* b = Plat_Backend();
    return b && b->IsPrintScreenDown();
}

std::string Plat_LocaleLanguageNameFrom(const char* lcAll, const char* lcMessages, const char* lang) {
    const char* chosen = nullptr;
    for (const char* v : {lcAll, lcMessages, lang}) {
        if (v && *v) {
            chosen = v;
            break;
        }
    }
    if (!chosen) return "English";
    static const struct {
        const char* code;
        const char* name;
    } kNames[] = {{"ja", "Japanese"}, {"ko", "Korean"},  {"zh", "Chinese"}, {"en", "English"}, {"de", "German"},
                  {"fr", "French"},   {"es", "Spanish"}, {"it", "Italian"}, {"ru", "Russian"}, {"pt", "Portuguese"}};
    for (const auto& n : kNames) {
        if (std::strncmp(chosen, n.code, 2) == 0 && (chosen[2] == '\0' || chosen[2] == '_' || chosen[2] == '.' ||
                                                     chosen[2] == '@'))
            return n.name;
    }
    return "English";  // C, POSIX and languages without a name here
}

std::string Plat_LocaleLanguageName() {
    return Plat_LocaleLanguageNameFrom(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

PlatOsVersion Plat_GetOsVersion() { return PlatOsVersion(); }

uint64_t Plat_AvailableMemoryBytes() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    uint64_t value = 0;
    std::string unit;
    while (in >> key >> value) {
        std::getline(in, unit);
        if (key == "MemAvailable:") return value * 1024;
    }
    return 0;
}

uint64_t Plat_ProcessMemoryBytes() {
    std::ifstream in("/proc/self/statm");
    uint64_t size = 0, resident = 0;
    if (!(in >> size >> resident)) return 0;
    const long page = sysconf(_SC_PAGESIZE);
    return resident * static_cast<uint64_t>(page > 0 ? page : 4096);
}

namespace {
int64_t g_FreeDiskStandIn = -1;
}

void Plat_SetFreeDiskBytes(int64_t bytes) { g_FreeDiskStandIn = bytes; }

int64_t Plat_FreeDiskBytes(const std::string& path) {
    if (g_FreeDiskStandIn >= 0) return g_FreeDiskStandIn;
    struct statvfs s {};
    if (statvfs(path.empty() ? "." : path.c_str(), &s) != 0) return -1;
    const unsigned __int128 bytes = static_cast<unsigned __int128>(s.f_bavail) * s.f_frsize;
    return bytes > static_cast<unsigned __int128>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(bytes);
}

namespace {
std::string& ChosenWriteDir() {
    static std::string dir;
    return dir;
}
bool g_NoWriteFolder = false;
}  // namespace

std::string Plat_WriteDir() {
    if (g_NoWriteFolder) return {};
    return ChosenWriteDir().empty() ? Plat_Config().writeDir : ChosenWriteDir();
}

void Plat_SetWriteDir(const std::string& dir) {
    ChosenWriteDir() = dir;
    g_NoWriteFolder = false;
}

void Plat_SetNoWriteFolder() {
    ChosenWriteDir().clear();
    g_NoWriteFolder = true;
}

bool Plat_HasNoWriteFolder() { return g_NoWriteFolder; }

bool Plat_IsWritableFolder(const std::string& dir) {
    struct stat st {};
    // The mode bits count as well as access(): the superuser passes access()
    // for every folder, and a folder that grants no one the right to write
    // (an installed game) is not written by the superuser either.
    return !dir.empty() && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && ::access(dir.c_str(), W_OK) == 0;
}

bool Plat_SameFolder(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return !a.empty() && !b.empty() && ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
           S_ISDIR(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string Plat_RealPath(const std::string& path) {
    if (path.empty()) return {};
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return {};
    std::string out(real);
    std::free(real);
    return out;
}

std::string Plat_FolderWithoutBackslash(const std::string& folder) {
    if (folder.find('\\') == std::string::npos) return folder;
    // Kept open for the rest of the run: the name stays valid as long as the
    // descriptor lives, wherever the folder is moved.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return folder;
    return "/proc/self/fd/" + std::to_string(fd) + (!folder.empty() && folder.back() == '/' ? "/" : "");
}

std::string Plat_UserDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The XDG rules ignore a relative value.
    if (xdg != nullptr && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share";
    return {};
}

std::string Plat_WritePath(const std::string& defaultDir, const std::string& name) {
    if (g_NoWriteFolder) return {};
    const std::string chosen = Plat_WriteDir();
    const std::string& dir = chosen.empty() ? defaultDir : chosen;
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool Plat_CopyFileNoFollow(const std::string& from, const std::string& to) {
    const size_t a = from.find_last_of('/'), b = to.find_last_of('/');
    if (a == std::string::npos || b == std::string::npos) return false;
    SafeFileInfo info;
    // A link at the target is refused (not replaced), as callers expect.
    const SafeFileError at = SafeFile_Stat(to.substr(0, b), to.substr(b + 1), &info);
    if (at != SAFE_OK && at != SAFE_NOT_FOUND) return false;
    return SafeFile_Copy(a == 0 ? "/" : from.substr(0, a), from.substr(a + 1), b == 0 ? "/" : to.substr(0, b),
                         to.substr(b + 1)) == SAFE_OK;
}
