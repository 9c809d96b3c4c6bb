#include "shell/GameFolders.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "data/PathResolve.h"

namespace fs = std::filesystem;

namespace {

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// An entry of the folder, in any letter case.
bool Holds(const std::string& folder, const std::string& name, bool wantFolder) {
    std::error_code ec;
    const std::string path = Path_ResolveCase(WithSlash(folder) + name);
    return wantFolder ? fs::is_directory(path, ec) : fs::is_regular_file(path, ec);
}

bool HoldsData(const std::string& folder, const std::string& name, const std::string& archiveExt) {
    return Holds(folder, name, true) || Holds(folder, name + archiveExt, false);
}

GameLayout AsDataFolder(const fs::path& folder) {
    const std::string name = folder.filename().string();
    if (name.empty()) return {WithSlash(folder.string()), "Data/"};
    return {WithSlash(folder.parent_path().string()), name + "/"};
}

}  // namespace

GameLayout Shell_FindGameLayout(const std::string& named, const std::string& launchDir,
                                const std::string& archiveExt) {
    if (named.empty()) return {WithSlash(launchDir.empty() ? std::string("/") : launchDir), "Data/"};
    fs::path folder = named[0] == '/' ? fs::path(named) : fs::path(WithSlash(launchDir) + named);
    folder = folder.lexically_normal();
    // "game/" and "game" are the same folder.
    if (!folder.has_filename() && folder.has_parent_path() && folder != folder.root_path())
        folder = folder.parent_path();
    const std::string path = folder.string();
    std::error_code ec;
    if (HoldsData(path, "BasicData", archiveExt)) return AsDataFolder(folder);
    if (!fs::is_directory(Path_ResolveCase(path), ec) && fs::is_regular_file(Path_ResolveCase(path + archiveExt), ec))
        return AsDataFolder(folder);
    if (HoldsData(path, "Data", archiveExt)) return {WithSlash(path), "Data/"};
    return AsDataFolder(folder);
}

std::string Shell_OwnWriteFolderName(const std::string& root) {
    std::string path = root;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // FNV-1a over the root's path: stable from run to run and machine to machine.
    uint32_t hash = 2166136261u;
    for (unsigned char c : path) {
        hash ^= c;
        hash *= 16777619u;
    }
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") name = "game";
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", hash);
    return "vorn-player/" + name + "-" + hex;
}

std::string Shell_ChooseWriteFolder(const std::string& root, const std::string& configured, bool rootWritable,
                                    const std::string& userDataDir) {
    if (!configured.empty()) return WithSlash(configured);
    if (rootWritable) return WithSlash(root);
    if (userDataDir.empty()) return {};
    return WithSlash(WithSlash(userDataDir) + Shell_OwnWriteFolderName(root));
}
