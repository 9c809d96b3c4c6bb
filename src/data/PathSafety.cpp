#include "data/PathSafety.h"

namespace {

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// True when a part of the path ("/" and "\" both separate) is one of the two.
bool HasComponent(std::string_view path, std::string_view a, std::string_view b) {
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t next = path.find_first_of("/\\", pos);
        if (next == std::string_view::npos) next = path.size();
        const std::string_view comp = path.substr(pos, next - pos);
        if (comp == a || comp == b) return true;
        pos = next + 1;
    }
    return false;
}

bool HasDotComponent(std::string_view path) { return HasComponent(path, ".", ".."); }

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool Path_IsSafeRelative(std::string_view path, int strict) {
    // On this system a leading separator is the root, so the path would leave
    // the game folder; "." and ".." components (even alone) name no file in it.
    if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
    if (Contains(path, std::string_view("\0", 1))) return false;
    if (HasDotComponent(path)) return false;
    if (path.size() >= 3 && path.find("..", 1) != std::string_view::npos) return false;
    if (Contains(path, ":") || Contains(path, "%")) return false;
    if (Contains(path, ".\\") || Contains(path, "./")) return false;
    if (strict >= 1 && (Contains(path, "../") || Contains(path, "..\\"))) return false;
    return true;
}

bool Path_StaysInFolder(std::string_view name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    if (Contains(name, std::string_view("\0", 1))) return false;
    return !HasComponent(name, "..", "..");
}

std::string Path_JoinFileName(std::string_view root, std::string_view name) {
    if (!Path_StaysInFolder(name)) return std::string();
    std::string path(root);
    path += name;
    return path;
}

bool Path_IsMovieFile(std::string_view name) {
    if (name.size() < 4 || name[name.size() - 4] != '.') return false;
    std::string_view ext = name.substr(name.size() - 3);
    char e[3] = {Lower(ext[0]), Lower(ext[1]), Lower(ext[2])};
    const std::string_view low(e, 3);
    return low == "avi" || low == "mpg" || low == "mp4" || low == "ogv";
}
