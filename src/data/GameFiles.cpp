#include "data/GameFiles.h"

#include "data/FileHandle.h"
#include "data/PathResolve.h"
#include "data/PathSafety.h"
#include "data/archive/ArchiveMount.h"
#include "data/WriteQuota.h"
#include "platform/FileWorkRates.h"
#include "platform/PlatOs.h"
#include "platform/ScriptWork.h"

std::string g_BaseDir;
std::string g_DataRoot;
std::string g_DataDirName;

namespace {

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// A place a loose file is read from: the base opened as the player chose it,
// and the part of the name below it that the game's own entries make up.
// The data folder is reached from the root (base root, prefix "Data/"), so a
// link the game ships in its root's place of the data folder is refused like
// any link inside the game's folders.
struct Place {
    std::string base;
    std::string prefix;
    // False when the place holds no loose files: a data folder whose entry in
    // the root is a link is no data folder, and only the archive that stands
    // for it (Data.vorn beside the link) answers for it.
    bool loose = true;
    // True for the write folder's copy of the game's folders (the write
    // folder apart from the root): it holds what the game wrote or
    // downloaded, which comes after the archives the game shipped.
    bool ownCopy = false;
};

// True when the data folder is a folder of the root (the shipped layout);
// false when it is the root itself or lies elsewhere.
bool DataFolderInRoot() { return !g_DataDirName.empty() && g_DataDirName[0] != '/' && !g_BaseDir.empty(); }

Place DataFolderPlace() {
    if (DataFolderInRoot()) {
        std::string entry = g_DataDirName;
        while (!entry.empty() && entry.back() == '/') entry.pop_back();
        SafeFileInfo info;
        const bool linked = SafeFile_Stat(WithSlash(g_BaseDir), entry, &info) == SAFE_LINK;
        return {WithSlash(g_BaseDir), g_DataDirName, !linked};
    }
    return {WithSlash(g_DataRoot), {}};
}

// The places a read of a name from the root looks in, each once, in groups:
// a group is asked whole (archives, the write folder's copy, loose files)
// before the next. First the root's own place (the write folder's copy, the
// root): an archive answers there only for a name below the folder it
// stands for ("Data/x" from Data.vorn), never "x" from Data.vorn's "x".
// Then, with withDataFolder and only when the root's place holds nothing,
// the data folder's (its archive, the write folder's copy of it, the loose
// data folder), for names given relative to the data folder.
std::vector<std::vector<Place>> ReadPlaces(bool withDataFolder = true) {
    std::vector<std::vector<Place>> groups(1);
    std::vector<std::string> seen;
    const auto add = [&groups, &seen](Place p) {
        if (p.base.empty()) return;
        std::string at = p.base + p.prefix;
        for (const std::string& s : seen)
            if (s == at) return;
        seen.push_back(std::move(at));
        groups.back().push_back(std::move(p));
    };
    const std::string write = GameFiles_WriteFolder();
    add({write, {}, true, write != WithSlash(g_BaseDir)});
    add({WithSlash(g_BaseDir), {}});
    if (withDataFolder) {
        groups.emplace_back();
        if (!GameFiles_DataCopyFolder().empty()) add({write, g_DataDirName, true, true});
        add(DataFolderPlace());
        if (groups.back().empty()) groups.pop_back();
    }
    return groups;
}

// Called once no loose file of the name exists: the file layer then finds
// it only in an archive that stands for a folder of the path.
bool InArchive(const std::string& path) { return File_Exists(path); }

// True when path lies below folder (both "/"-separated): rest then holds the
// part below it.
bool Below(const std::string& path, const std::string& folder, std::string* rest) {
    if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
    size_t from = folder.size();
    while (from < path.size() && path[from] == '/') ++from;
    *rest = path.substr(from);
    return !rest->empty();
}

}  // namespace

std::string GameFiles_WriteFolder() {
    // No write folder: empty, which every safe call refuses as a base.
    if (Plat_HasNoWriteFolder()) return {};
    const std::string dir = Plat_WriteDir();
    return WithSlash(dir.empty() ? g_BaseDir : dir);
}

SafeFileError GameFiles_Write(const std::string& name, const void* data, size_t size) {
    const std::string folder = GameFiles_WriteFolder();
    // What a game writes is bounded (data/WriteQuota.h).
    const int64_t cost = WriteQuota_Cost(folder, name, size);
    if (!WriteQuota_Take(cost)) return SAFE_TOO_LARGE;
    const SafeFileError e = SafeFile_Write(folder, name, data, size, SAFE_MAKE_FOLDERS);
    if (e != SAFE_OK) WriteQuota_Give(cost);
    return e;
}

std::string GameFiles_DataPath(const std::string& name) {
    // An archive's member comes before the write folder's copy, as for a read.
    if (Archive_ServesFirst(g_DataRoot + name)) return g_DataRoot + name;
    const std::string write = GameFiles_WriteFolder();
    if (!write.empty() && write != WithSlash(g_BaseDir)) {
        SafeFileInfo info;
        if (SafeFile_Stat(write, g_DataDirName + name, &info) == SAFE_OK && info.isFile)
            return SafeFile_Resolve(write, g_DataDirName + name);
    }
    return g_DataRoot + name;
}

namespace {

// Reads the member that an archive standing for a folder of path holds,
// when the file layer answers path from it before any loose file.
// SAFE_NOT_FOUND when it does not (no such archive or member, loose files
// first, or a member that cannot be opened: the loose file is read then).
SafeFileError ReadArchived(const std::string& path, std::vector<uint8_t>& out, uint64_t maxBytes) {
    uint64_t size = 0;
    if (!Archive_ServesFirst(path, &size)) return SAFE_NOT_FOUND;
    if (size > maxBytes) return SAFE_TOO_LARGE;
    FileStream stream = g_FileStreamOps.Open(path.c_str(), 0, 1, 0);
    if (stream == nullptr) return SAFE_NOT_FOUND;
    SafeFileError e = SAFE_NOT_FOUND;
    if (g_FileStreamOps.IsInArchive(stream) == 1) {
        out.assign(static_cast<size_t>(size), 0);
        e = size == 0 || g_FileStreamOps.Read(out.data(), 1, out.size(), stream) == out.size() ? SAFE_OK : SAFE_IO;
        ScriptWork_Charge(FileWork_MemberReadUnits(out.size()) + FileWork_BufferFreshUnits(out.size()));
        if (e != SAFE_OK) out.clear();
    }
    g_FileStreamOps.Close(stream);
    return e;
}

// A name walked in a place: each of its parts opened or asked of the
// system (platform/FileWorkRates.h), found or not. Charged before the walk,
// so a read of a deep name that is nowhere costs its walks too.
void ChargeWalk(const Place& p, const std::string& name) {
    uint64_t parts = 0;
    bool inPart = false;
    for (const std::string* s : {&p.prefix, &name}) {
        for (const char c : *s) {
            const bool separator = c == '/' || c == '\\';
            if (!separator && !inPart) ++parts;
            inPart = !separator;
        }
        inPart = false;
    }
    ScriptWork_Charge(parts * FILE_WORK_PATH_PART_UNITS);
}

std::string LooseIdentity(const SafeFileInfo& info) {
    return "file:" + std::to_string(info.device) + ":" + std::to_string(info.inode) + ":" + std::to_string(info.size) +
           ":" + std::to_string(info.modifiedNs) + ":" + std::to_string(info.changedNs);
}

// Reads name as the file layer orders the places: the member of an archive
// that stands for a folder of a place's path (the root's, the data
// folder's) first; then the loose files, the write folder's copy first;
// then an archive standing for a folder of a place no archive was asked for
// (or, with loose files first, of any place). A loose file refused in a
// place (a link, a FIFO, too large) is the answer: never looked past.
// With archivesFirst false the loose files come first everywhere (saves: a
// save the player just wrote is never hidden behind a shipped one).
SafeFileError ReadFrom(const std::vector<Place>& places, const std::string& name, std::vector<uint8_t>& out,
                       uint64_t maxBytes, bool archivesFirst = true, std::string* identity = nullptr) {
    File_InitLayer();
    out.clear();
    if (identity) identity->clear();
    if (archivesFirst) {
        for (const Place& p : places) {
            if (p.ownCopy) continue;
            std::string member;
            if (identity) Archive_ServesFirst(p.base + p.prefix + name, nullptr, nullptr, &member);
            const SafeFileError e = ReadArchived(p.base + p.prefix + name, out, maxBytes);
            if (e == SAFE_OK && identity && !member.empty()) *identity = "member:" + member;
            if (e != SAFE_NOT_FOUND) return e;
        }
    }
    for (const Place& p : places) {
        if (!p.loose) continue;
        // Told before the read: a file changed in between then tells
        // another identity than the one kept for these bytes, never the same.
        SafeFileInfo info;
        if (identity) ChargeWalk(p, name);
        const bool told = identity && SafeFile_Stat(p.base, p.prefix + name, &info) == SAFE_OK && info.isFile;
        ChargeWalk(p, name);
        const SafeFileError e = SafeFile_Read(p.base, p.prefix + name, out, maxBytes);
        if (e == SAFE_OK && told) *identity = LooseIdentity(info);
        if (e != SAFE_NOT_FOUND) return e;
    }
    for (const Place& p : places) {
        const std::string path = p.base + p.prefix + name;
        if (archivesFirst && !p.ownCopy && Archive_ServesFirst(path)) continue;  // asked above; could not be read
        if (!InArchive(path)) continue;
        const int64_t size = File_GetSize(path);
        if (size >= 0 && static_cast<uint64_t>(size) > maxBytes) return SAFE_TOO_LARGE;
        return File_ReadWhole(path, out, maxBytes) ? SAFE_OK : SAFE_IO;
    }
    return SAFE_NOT_FOUND;
}

// What ReadFrom would read for name, told without reading it (*identity):
// "member:" and the archive member's identity, or "file:" and the loose
// file's (its device and inode, size and change times), so every spelling
// and every link of one file tells the same, and a file changed since tells
// another. SAFE_NOT_FOUND as ReadFrom; SAFE_OK with an empty identity when
// the answer would come from elsewhere (the file layer's own archive
// lookups).
SafeFileError IdentifyFrom(const std::vector<Place>& places, const std::string& name, std::string* identity) {
    File_InitLayer();
    identity->clear();
    for (const Place& p : places) {
        if (p.ownCopy) continue;
        std::string member;
        if (Archive_ServesFirst(p.base + p.prefix + name, nullptr, nullptr, &member)) {
            *identity = "member:" + member;
            return SAFE_OK;
        }
    }
    for (const Place& p : places) {
        if (!p.loose) continue;
        SafeFileInfo info;
        ChargeWalk(p, name);
        const SafeFileError e = SafeFile_Stat(p.base, p.prefix + name, &info);
        if (e == SAFE_NOT_FOUND) continue;
        if (e != SAFE_OK) return e;
        if (!info.isFile) return SAFE_NOT_FILE;
        *identity = LooseIdentity(info);
        return SAFE_OK;
    }
    for (const Place& p : places)
        if (InArchive(p.base + p.prefix + name)) return SAFE_OK;
    return SAFE_NOT_FOUND;
}

}  // namespace

std::string GameFiles_DataCopyFolder() {
    // The game's own copy, when it writes elsewhere than its root. A data
    // folder named by an absolute path has no such copy.
    const std::string write = GameFiles_WriteFolder();
    if (!write.empty() && write != WithSlash(g_BaseDir) && (g_DataDirName.empty() || g_DataDirName[0] != '/'))
        return write + g_DataDirName;
    return {};
}

SafeFileError GameFiles_ReadData(const std::string& name, std::vector<uint8_t>& out, uint64_t maxBytes,
                                 std::string* identity) {
    out.clear();
    if (identity) identity->clear();
    // Any byte but a separator may be part of a file's name ("50%.png",
    // "town..v2.mps"); a name that would leave the folder is no file of it.
    if (!Path_StaysInFolder(name)) return SAFE_BAD_NAME;
    std::vector<Place> places;
    if (!GameFiles_DataCopyFolder().empty()) places.push_back({GameFiles_WriteFolder(), g_DataDirName, true, true});
    places.push_back(DataFolderPlace());
    return ReadFrom(places, name, out, maxBytes, true, identity);
}

std::string GameFiles_DataIdentity(const std::string& name) {
    std::string identity;
    if (!Path_StaysInFolder(name)) return identity;
    std::vector<Place> places;
    if (!GameFiles_DataCopyFolder().empty()) places.push_back({GameFiles_WriteFolder(), g_DataDirName, true, true});
    places.push_back(DataFolderPlace());
    IdentifyFrom(places, name, &identity);
    return identity;
}

std::string GameFiles_Identity(const std::string& name) {
    std::string identity;
    for (const std::vector<Place>& places : ReadPlaces())
        if (IdentifyFrom(places, name, &identity) != SAFE_NOT_FOUND) return identity;
    return {};
}

namespace {

// Where name is found among one group of places, in the order of ReadFrom;
// empty when none holds it. *stop when the name is refused (a bad name):
// no further group is asked then.
std::string LocateIn(const std::vector<Place>& places, const std::string& name, bool* archived, bool* stop) {
    for (const Place& p : places) {
        if (p.ownCopy || !Archive_ServesFirst(p.base + p.prefix + name)) continue;
        if (archived) *archived = true;
        return p.base + p.prefix;
    }
    for (const Place& p : places) {
        if (!p.loose) continue;
        SafeFileInfo info;
        ChargeWalk(p, name);
        const SafeFileError e = SafeFile_Stat(p.base, p.prefix + name, &info);
        if (e == SAFE_BAD_NAME) {
            *stop = true;
            return {};
        }
        if (e != SAFE_NOT_FOUND) return p.base + p.prefix;  // found, or refused there: never looked past
    }
    for (const Place& p : places) {
        if (!InArchive(p.base + p.prefix + name)) continue;
        if (archived) *archived = true;
        return p.base + p.prefix;
    }
    return {};
}

}  // namespace

std::string GameFiles_Locate(const std::string& name, bool* archived) {
    if (archived) *archived = false;
    bool stop = false;
    for (const std::vector<Place>& places : ReadPlaces()) {
        std::string folder = LocateIn(places, name, archived, &stop);
        if (!folder.empty() || stop) return folder;
    }
    return {};
}

SafeFileError GameFiles_Read(const std::string& name, std::vector<uint8_t>& out, uint64_t maxBytes,
                             std::string* identity) {
    SafeFileError e = SAFE_NOT_FOUND;
    for (const std::vector<Place>& places : ReadPlaces()) {
        e = ReadFrom(places, name, out, maxBytes, true, identity);
        if (e != SAFE_NOT_FOUND) break;
    }
    return e;
}

SafeFileError GameFiles_ReadRootFile(const std::string& name, std::vector<uint8_t>& out, uint64_t maxBytes) {
    return ReadFrom(ReadPlaces(false).front(), name, out, maxBytes, false);
}

std::string GameFiles_FullPath(const std::string& path) {
    if (path.empty() || path[0] == '/' || g_BaseDir.empty()) return path;
    return WithSlash(g_BaseDir) + path;
}

SafeFileError GameFiles_ReadPath(const std::string& path, std::vector<uint8_t>& out, uint64_t maxBytes) {
    out.clear();
    const std::string full = Path_Normalize(GameFiles_FullPath(path));
    std::string rest;
    // The data folder first: it lies below the root.
    if (Below(full, Path_Normalize(WithSlash(g_DataRoot)), &rest)) return GameFiles_ReadData(rest, out, maxBytes);
    if (Below(full, Path_Normalize(WithSlash(g_BaseDir)), &rest)) {
        if (!Path_StaysInFolder(rest)) return SAFE_BAD_NAME;
        return GameFiles_ReadRootFile(rest, out, maxBytes);
    }
    // A file outside the game's folders (one the user named): opened as it is.
    const int64_t size = File_GetSize(full);
    if (size < 0) return SAFE_NOT_FOUND;
    if (static_cast<uint64_t>(size) > maxBytes) return SAFE_TOO_LARGE;
    return File_ReadWhole(full, out, maxBytes) ? SAFE_OK : SAFE_IO;
}

std::string GameFiles_FoundPath(const std::string& path) {
    const std::string full = Path_Normalize(GameFiles_FullPath(path));
    std::string rest;
    if (Below(full, Path_Normalize(WithSlash(g_DataRoot)), &rest)) return GameFiles_DataPath(rest);
    const std::string write = GameFiles_WriteFolder();
    if (!write.empty() && write != WithSlash(g_BaseDir) && Below(full, Path_Normalize(WithSlash(g_BaseDir)), &rest)) {
        SafeFileInfo info;
        if (SafeFile_Stat(write, rest, &info) == SAFE_OK && info.isFile) return SafeFile_Resolve(write, rest);
    }
    return full;
}

bool GameFiles_SplitBase(const std::string& path, std::string* base, std::string* name) {
    // A relative path is the root's: the current folder is the root while a
    // game runs, and every file of one folder is opened alike.
    const std::string normal = Path_Normalize(GameFiles_FullPath(path));
    // The write folder and the root are the bases the player chose; the data
    // folder is reached from the root (see DataFolderPlace), unless it lies
    // elsewhere.
    base->clear();
    for (const std::string& f :
         {GameFiles_WriteFolder(), WithSlash(g_BaseDir), DataFolderInRoot() ? std::string() : WithSlash(g_DataRoot)}) {
        if (f.empty()) continue;
        const std::string folder = Path_Normalize(f);
        if (folder.size() > base->size() && normal.size() > folder.size() &&
            normal.compare(0, folder.size(), folder) == 0)
            *base = folder;
    }
    if (!base->empty()) {
        size_t from = base->size();
        while (from < normal.size() && normal[from] == '/') ++from;
        *name = normal.substr(from);
        return true;
    }
    // A file outside the game's folders: its folder (in any letter case,
    // as before) is the base.
    const size_t slash = normal.find_last_of('/');
    if (slash == std::string::npos) {
        base->assign(1, '.');  // assign(1, c): gcc 12 misreads a literal here as an overlapping copy
        *name = normal;
    } else {
        *base = slash == 0 ? std::string("/") : Path_ResolveCase(normal.substr(0, slash));
        *name = normal.substr(slash + 1);
    }
    return false;
}

std::FILE* GameFiles_OpenPath(const std::string& path, SafeFileError* error, uint64_t* size) {
    std::string base, name;
    GameFiles_SplitBase(path, &base, &name);
    return SafeFile_OpenRead(base, name, error, size);
}
