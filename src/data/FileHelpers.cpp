#include "data/FileHelpers.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "catalog/MessageCatalog.h"
#include "data/DataServices.h"
#include "data/GameFiles.h"
#include "data/PathResolve.h"
#include "platform/Format.h"
#include "platform/PlatOs.h"
#include "platform/PlayersFiles.h"
#include "platform/SafeFile.h"

namespace fs = std::filesystem;

namespace {

std::string WithCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

bool AppendBytes(const std::string& path, const std::string& bytes) {
    return SafeFile_AppendPath(path, bytes.data(), bytes.size()) == SAFE_OK;
}

void SplitPath(const std::string& path, std::string* folder, std::string* name) {
    const size_t slash = path.find_last_of('/');
    *folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

}  // namespace

std::string Path_GetExeDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "./";
    return WithSlash(exe.parent_path().string());
}

std::string Path_CreateParentDirs(std::string_view relative, const std::string& base) {
    std::error_code ec;
    fs::current_path(Path_ResolveCase(base), ec);
    // Every ".." goes, found from the start again after each removal (so
    // "...." leaves nothing), and doubled slashes of the base become one:
    // built in one walk each, as a long name would make repeated searches slow.
    std::string rel;
    for (const char ch : Path_Normalize(relative)) {
        rel += ch;
        if (rel.size() >= 2 && rel[rel.size() - 2] == '.' && ch == '.') rel.resize(rel.size() - 2);
    }
    std::string folder;
    for (const char ch : Path_Normalize(base)) {
        if (ch != '/' || folder.empty() || folder.back() != '/') folder += ch;
    }
    folder = WithSlash(folder);

    const size_t lastSlash = rel.rfind('/');
    // Folders that exist in another case are reused, and none is made through a link.
    if (rel.size() > 1 && lastSlash != std::string::npos && lastSlash > 0)
        SafeFile_MakeFolders(folder, rel.substr(0, lastSlash));
    fs::current_path(Path_ResolveCase(base), ec);
    return lastSlash == std::string::npos ? rel : rel.substr(lastSlash + 1);
}

namespace {
std::string& ErrorLogFolder() {
    static std::string folder;
    return folder;
}
}  // namespace

void File_SetErrorLogFolder(const std::string& folder) { ErrorLogFolder() = folder; }

std::string File_ErrorLogPath() { return Path_ResolveCase(Plat_WritePath(ErrorLogFolder(), ERROR_LOG_NAME)); }

std::string File_CutLine(std::string_view line, size_t max) {
    if (line.size() <= max) return std::string(line);
    const size_t room = max < 3 ? 0 : max - 3;
    // i only ever stands where a cut is allowed: at a character's first
    // byte, outside escape runs.
    size_t cut = 0;
    size_t i = 0;
    while (i <= room) {
        cut = i;
        if (i >= line.size()) break;
        if (line[i] == 0x01 && i + 1 < line.size()) {
            const size_t run = static_cast<size_t>(static_cast<unsigned char>(line[i + 1])) + 1;
            i += run < 2 ? 2 : run;
            continue;
        }
        ++i;
        while (i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) ++i;
    }
    return std::string(line.substr(0, cut)) + "...";
}

int File_AppendErrorLog(std::string_view line) {
    const std::string path = File_ErrorLogPath();
    // A report may carry any text a script made (a name of megabytes, for
    // one); the log keeps a line's start, and stops growing at its bound, so
    // a report in a loop never fills the disk.
    std::string bytes = WithCrLf(File_CutLine(line)) + "\r\n";
    std::string folder, name;
    SplitPath(path, &folder, &name);
    SafeFileInfo info;
    const uint64_t held = SafeFile_Stat(folder, name, &info) == SAFE_OK && info.isFile ? info.size : 0;
    if (held >= ERROR_LOG_MAX_BYTES) return 0;
    if (held + bytes.size() >= ERROR_LOG_MAX_BYTES)
        bytes += WithCrLf(Fmt_Format(Msg_Translate("エラーログが%dMiBに達したため、これより後のエラーは記録しません"),
                                     static_cast<int>(ERROR_LOG_MAX_BYTES >> 20))) +
                 "\r\n";
    // The log is the player's own: its lines never count against the
    // folder's cap (platform/PlayersFiles.h).
    if (AppendBytes(path, bytes)) {
        PlayersFiles_Appended(path, bytes.size());
        return 1;
    }
    SafeFile_Remove(folder, name);
    if (AppendBytes(path, bytes)) PlayersFiles_Wrote(path);
    return 0;
}

int File_WriteText(std::string_view text, const std::string& path) {
    // Written beside the target and renamed over it, so a failed write never
    // leaves half a file where the old one was.
    const std::string bytes = WithCrLf(text);
    if (SafeFile_WritePath(path, bytes.data(), bytes.size()) != SAFE_OK) {
        Data_MessageBox(
            Fmt_Format(Msg_Translate("%sに書き込めませんでした。\r\nアクセス権限などをご確認下さい。"), path.c_str()),
            Msg_Translate("書き込みエラー"));
        return 0;
    }
    return 1;
}

namespace {

// True when path, with every link on its way resolved, lies below fence (a
// resolved folder ending in "/"). A destination that is a link itself, or that
// sits behind a folder link pointing elsewhere, would send the write outside.
bool StaysInside(const std::string& path, const std::string& fence) {
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(path, ec))) return false;
    const std::string real = fs::weakly_canonical(path, ec).string();
    return !ec && real.size() > fence.size() && real.compare(0, fence.size(), fence) == 0;
}

int MoveTree(const std::string& source, const std::string& target, const std::string& fence) {
    const std::string from = WithSlash(Path_ResolveCase(source));
    const std::string to = WithSlash(Path_ResolveCase(target));
    std::error_code ec;
    if (!fs::is_directory(from, ec) || SameIgnoringCase(from, to)) return 0;
    fs::create_directory(to, ec);
    if (!fs::is_directory(to, ec)) return 0;

    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator d(from, ec), end; !ec && d != end; d.increment(ec)) entries.push_back(*d);
    if (ec) return 0;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        // A link is left where it is: following it would move (and delete)
        // files from wherever it points.
        if (entry.is_symlink(ec)) continue;
        // An entry of the same name in another case is replaced, not doubled.
        const std::string dest = Path_ResolveCase(to + name);
        // Nothing is written through a link: such an entry stays where it is.
        if (!StaysInside(dest, fence)) continue;
        if (entry.is_directory(ec)) {
            if (MoveTree(entry.path().string(), dest, fence) == 0) return 0;
            fs::remove(entry.path(), ec);  // stays when something was left in it
        } else {
            // Opened without following links, so a link made since the check
            // above still refuses the write.
            if (!Plat_CopyFileNoFollow(entry.path().string(), dest)) return 0;
            fs::remove(entry.path(), ec);
            if (ec) return 0;
        }
    }
    return 1;
}

}  // namespace

int Path_MoveDirectory(const std::string& source, const std::string& target) {
    if (source.empty() || target.empty()) return 0;
    std::error_code ec;
    // Every destination stays below the target as it resolves now.
    const std::string fence = WithSlash(fs::weakly_canonical(Path_ResolveCase(target), ec).string());
    if (ec) return 0;
    const int moved = MoveTree(source, target, fence);
    Path_ClearResolveCache();
    return moved;
}

void File_MergeStagedDownloads(const std::string& gameFolder) {
    std::string root = Path_Normalize(gameFolder);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    const std::string staging = Path_ResolveCase(root + "/" + STAGING_FOLDER_NAME);
    std::error_code ec;
    // A staging folder that is a link would move, and delete, files from
    // wherever it points.
    if (fs::is_symlink(fs::symlink_status(staging, ec)) || !fs::is_directory(staging, ec)) return;
    Path_MoveDirectory(staging, root);
    fs::remove(staging, ec);  // fails, and keeps the folder, when something was left
}

bool File_RenameNoReplace(const std::string& from, const std::string& to, SafeFileError* error) {
    // Below one of the game's folders that folder is the base, and no link
    // below it is followed (a game names these files: a map, a data file);
    // elsewhere the file's own folder.
    std::string fromBase, fromName, toBase, toName;
    GameFiles_SplitBase(from, &fromBase, &fromName);
    GameFiles_SplitBase(to, &toBase, &toName);
    // Files are only ever moved aside within their folder.
    const auto folderOf = [](const std::string& name) { return name.substr(0, name.find_last_of('/') + 1); };
    SafeFileError e = SAFE_BAD_NAME;
    if (fromBase == toBase && folderOf(fromName) == folderOf(toName))
        e = SafeFile_RenameNoReplace(fromBase, fromName, toName);
    if (error) *error = e;
    return e == SAFE_OK;
}
