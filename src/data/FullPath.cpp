/*
 * Builds absolute "/"-separated paths: the normalized path's components are pushed onto a stack
 * seeded with the current folder's components (unless the path is absolute), "." and empty
 * segments dropped and ".." popping one, then joined with a leading "/". The final component is
 * appended unresolved. The two split helpers cut names at the last separator or dot.
 */
#include "data/FullPath.h"

#include <vector>

#include "data/FileStreamOps.h"
#include "data/PathResolve.h"

namespace {

// Asks the sized query with room for 3072 bytes first, then the unsized one; "/" when both are
// missing or fail.
std::string CurrentFolder() {
    std::string cwd;
    if (g_FileStreamOps.GetCurrentDirSized != nullptr &&
        g_FileStreamOps.GetCurrentDirSized(&cwd, 3072) == 0) {
        return cwd;
    }
    if (g_FileStreamOps.GetCurrentDir != nullptr && g_FileStreamOps.GetCurrentDir(&cwd) == 0) {
        return cwd;
    }
    return "/";
}

void PushComponent(std::vector<std::string>& parts, std::string_view comp) {
    if (comp.empty() || comp == ".") return;
    // A ".." on an empty stack is dropped, so the result never climbs above the root.
    if (comp == "..") {
        if (!parts.empty()) parts.pop_back();
        return;
    }
    parts.emplace_back(comp);
}

// Splits a normalized path into its components, resolving "." and "..".
void AddComponents(std::vector<std::string>& parts, std::string_view path, std::string* last) {
    size_t pos = 0;
    while (true) {
        const size_t next = path.find('/', pos);
        if (next == std::string_view::npos) {
            // The final segment goes to last untouched: "/a/b/.." gives "/a/b/..", and a trailing
            // "/" leaves last empty.
            if (last != nullptr) *last = std::string(path.substr(pos));
            else PushComponent(parts, path.substr(pos));
            return;
        }
        PushComponent(parts, path.substr(pos, next - pos));
        pos = next + 1;
    }
}

}  // namespace

std::string File_MakeFullPath(std::string_view path, const char* currentDir) {
    const std::string normal = Path_Normalize(path);
    std::vector<std::string> parts;
    const bool absolute = !normal.empty() && normal[0] == '/';
    if (!absolute) {
        const std::string base = Path_Normalize(currentDir != nullptr ? currentDir : CurrentFolder());
        AddComponents(parts, base, nullptr);
    }
    std::string last;
    if (!normal.empty()) {
        AddComponents(parts, normal, &last);
    }
    std::string out;
    for (const auto& p : parts) {
        out += '/';
        out += p;
    }
    // An empty path yields just the base; a base at the root has no components, so "/" is
    // returned.
    if (normal.empty()) {
        return out.empty() ? "/" : out;
    }
    // With last empty (a path ending in "/"), the result ends in "/": "x/" from "/home" gives
    // "/home/x/".
    out += '/';
    out += last;
    return out;
}

void File_SplitPath(std::string_view path, std::string* name, std::string* folder) {
    // ":" counts as a separator too, so "d:f" splits into folder "d" and name "f".
    const size_t cut = path.find_last_of("/\\:");
    if (cut == std::string_view::npos) {
        if (name != nullptr) *name = std::string(path);
        if (folder != nullptr) folder->clear();
        return;
    }
    if (name != nullptr) *name = std::string(path.substr(cut + 1));
    if (folder != nullptr) *folder = std::string(path.substr(0, cut));
}

void File_SplitExtension(std::string_view name, std::string* base, std::string* extension) {
    // Only the last dot splits: "a.tar.gz" gives base "a.tar" and extension "gz"; ".cfg" gives an
    // empty base.
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        if (base != nullptr) *base = std::string(name);
        if (extension != nullptr) extension->clear();
        return;
    }
    if (base != nullptr) *base = std::string(name.substr(0, dot));
    if (extension != nullptr) *extension = std::string(name.substr(dot + 1));
}
