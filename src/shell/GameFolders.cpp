#include "shell/GameFolders.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "data/archive/ArchiveDiscovery.h"
#include "platform/PlatOs.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxNameBytes = 255;  // one part of a path, on every Linux file system

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string WithoutSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// Every extension a data archive may have, the game's own first.
std::vector<std::string> ArchiveExtensions(const std::string& archiveExt) {
    std::vector<std::string> exts;
    if (!archiveExt.empty()) exts.push_back(archiveExt);
    for (const char* ext : g_ArchiveExtList)
        if (ext != archiveExt) exts.emplace_back(ext);
    return exts;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
        const char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

// An entry of the folder, in any letter case. The folder's own path is taken
// as it is: a "\" in it is part of a name, never a separator.
bool Holds(const std::string& folder, const std::string& name, bool wantFolder) {
    std::error_code ec;
    const auto fits = [&](const fs::path& p) {
        return wantFolder ? fs::is_directory(p, ec) : fs::is_regular_file(p, ec);
    };
    if (fits(fs::path(folder) / name)) return true;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (SameIgnoringCase(it->path().filename().string(), name) && fits(it->path())) return true;
    return false;
}

bool HoldsData(const std::string& folder, const std::string& name, const std::vector<std::string>& exts) {
    if (Holds(folder, name, true)) return true;
    for (const std::string& ext : exts)
        if (Holds(folder, name + ext, false)) return true;
    return false;
}

std::string Resolved(const std::string& path) { return Plat_RealPath(path); }

bool IsDataName(const std::string& name) { return SameIgnoringCase(name, "Data"); }

std::string ParentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name cut to at most max bytes, never inside a UTF-8 character.
std::string CutName(const std::string& name, size_t max) {
    if (name.size() <= max) return name;
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    return name.substr(0, n);
}

}  // namespace

GameLayout Shell_FindGameLayout(const std::string& named, const std::string& launchDir,
                                const std::string& archiveExt) {
    const std::vector<std::string> exts = ArchiveExtensions(archiveExt);
    const std::string given = named.empty()                  ? launchDir
                              : named[0] == '/'              ? named
                                                             : WithSlash(launchDir) + named;
    GameLayout layout;
    layout.folder = WithoutSlash(given.empty() ? std::string("/") : given);
    const std::string folder = Resolved(layout.folder);
    std::error_code ec;
    if (!folder.empty() && fs::is_directory(folder, ec)) {
        layout.folder = folder;
        const std::string name = NameOf(folder);
        if (HoldsData(folder, "BasicData", exts)) {
            layout.isGame = true;
            if (IsDataName(name) && folder != "/") {
                layout.root = WithSlash(ParentOf(folder));
                layout.dataDirName = name + "/";
            } else {
                layout.root = WithSlash(folder);
            }
        } else if (HoldsData(folder, "Data", exts)) {
            layout.isGame = true;
            layout.root = WithSlash(folder);
            layout.dataDirName = "Data/";
        }
        return layout;
    }
    // A packed game named by its data folder: the archive stands for it.
    const std::string parent = Resolved(ParentOf(layout.folder));
    const std::string name = NameOf(layout.folder);
    if (folder.empty() && !parent.empty() && IsDataName(name) && HoldsData(parent, name, exts)) {
        layout.folder = WithSlash(parent) + name;
        layout.isGame = true;
        layout.root = WithSlash(parent);
        layout.dataDirName = name + "/";
    }
    return layout;
}

std::string Shell_GameFolderWants(const std::string& archiveExt) {
    const std::string ext = archiveExt.empty() ? std::string(g_ArchiveExtList[0]) : archiveExt;
    return "BasicData, Data/ or a data archive (Data" + ext + ", BasicData" + ext + ")";
}

std::string Shell_OwnWriteFolderName(const std::string& root) {
    const std::string path = WithoutSlash(root);
    // FNV-1a, 64 bits, over the root's path: stable from run to run and
    // machine to machine, and too wide for two games to meet by chance.
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : path) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    std::string name = NameOf(path);
    for (char& c : name)
        if (c == '\\') c = '_';
    if (name.empty() || name == "." || name == ".." || name == "/") name = "game";
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return "vorn-player/" + CutName(name, kMaxNameBytes - 17) + "-" + hex;
}

std::string Shell_ChooseWriteFolder(const std::string& root, const std::string& configured, bool rootWritable,
                                    const std::string& userDataDir) {
    if (!configured.empty()) return WithSlash(configured);
    if (rootWritable) return WithSlash(root);
    if (userDataDir.empty()) return {};
    return WithSlash(WithSlash(userDataDir) + Shell_OwnWriteFolderName(root));
}
