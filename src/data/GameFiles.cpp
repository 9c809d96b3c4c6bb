#include "data/GameFiles.h"

#include "data/FileHandle.h"
#include "data/PathResolve.h"
#include "platform/PlatOs.h"

std::string g_BaseDir;
std::string g_DataRoot;
std::string g_DataDirName;

namespace {

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// The loose folders a read looks in, in order, each once.
std::vector<std::string> ReadFolders(bool withDataFolder = true) {
    std::vector<std::string> folders;
    for (const std::string& f :
         {GameFiles_WriteFolder(), WithSlash(g_BaseDir), withDataFolder ? WithSlash(g_DataRoot) : std::string()}) {
        if (f.empty()) continue;
        bool seen = false;
        for (const std::string& s : folders) seen = seen || s == f;
        if (!seen) folders.push_back(f);
    }
    return folders;
}

// Called once no loose file of the name exists: the file layer then finds
// it only in an archive that stands for a folder of the path.
bool InArchive(const std::string& path) { return File_Exists(path); }

}  // namespace

std::string GameFiles_WriteFolder() {
    // No write folder: empty, which every safe call refuses as a base.
    if (Plat_HasNoWriteFolder()) return {};
    const std::string dir = Plat_WriteDir();
    return WithSlash(dir.empty() ? g_BaseDir : dir);
}

SafeFileError GameFiles_Write(const std::string& name, const void* data, size_t size) {
    return SafeFile_Write(GameFiles_WriteFolder(), name, data, size, SAFE_MAKE_FOLDERS);
}

std::string GameFiles_DataPath(const std::string& name) {
    const std::string write = GameFiles_WriteFolder();
    if (!write.empty() && write != WithSlash(g_BaseDir)) {
        SafeFileInfo info;
        if (SafeFile_Stat(write, g_DataDirName + name, &info) == SAFE_OK && info.isFile)
            return SafeFile_Resolve(write, g_DataDirName + name);
    }
    return g_DataRoot + name;
}

SafeFileError GameFiles_ReadData(const std::string& name, std::vector<uint8_t>& out, uint64_t maxBytes) {
    out.clear();
    const std::string write = GameFiles_WriteFolder();
    if (!write.empty() && write != WithSlash(g_BaseDir)) {
        // A data folder named by an absolute path has no copy in the write
        // folder: the safe reader refuses that name, and the data folder answers.
        const SafeFileError e = SafeFile_Read(write, g_DataDirName + name, out, maxBytes);
        if (e != SAFE_NOT_FOUND && e != SAFE_BAD_NAME) return e;
    }
    const SafeFileError e = SafeFile_Read(g_DataRoot, name, out, maxBytes);
    if (e != SAFE_NOT_FOUND) return e;
    if (!InArchive(g_DataRoot + name)) return SAFE_NOT_FOUND;
    return File_ReadWhole(g_DataRoot + name, out, maxBytes) ? SAFE_OK : SAFE_IO;
}

std::string GameFiles_Locate(const std::string& name) {
    const std::vector<std::string> folders = ReadFolders();
    for (const std::string& f : folders) {
        SafeFileInfo info;
        const SafeFileError e = SafeFile_Stat(f, name, &info);
        if (e == SAFE_BAD_NAME) return {};
        if (e != SAFE_NOT_FOUND) return f;  // found, or refused there: never looked past
    }
    for (const std::string& f : folders)
        if (InArchive(f + name)) return f;
    return {};
}

namespace {

SafeFileError ReadFrom(const std::vector<std::string>& folders, const std::string& name, std::vector<uint8_t>& out,
                       uint64_t maxBytes) {
    out.clear();
    for (const std::string& f : folders) {
        const SafeFileError e = SafeFile_Read(f, name, out, maxBytes);
        if (e != SAFE_NOT_FOUND) return e;
    }
    for (const std::string& f : folders) {
        if (!InArchive(f + name)) continue;
        return File_ReadWhole(f + name, out, maxBytes) ? SAFE_OK : SAFE_IO;
    }
    return SAFE_NOT_FOUND;
}

}  // namespace

SafeFileError GameFiles_Read(const std::string& name, std::vector<uint8_t>& out, uint64_t maxBytes) {
    return ReadFrom(ReadFolders(), name, out, maxBytes);
}

SafeFileError GameFiles_ReadRootFile(const std::string& name, std::vector<uint8_t>& out, uint64_t maxBytes) {
    return ReadFrom(ReadFolders(false), name, out, maxBytes);
}

std::FILE* GameFiles_OpenPath(const std::string& path, SafeFileError* error, uint64_t* size) {
    const std::string normal = Path_Normalize(path);
    std::string base;
    for (const std::string& f : {GameFiles_WriteFolder(), WithSlash(g_BaseDir), WithSlash(g_DataRoot)}) {
        const std::string folder = Path_Normalize(f);
        if (folder.size() > base.size() && normal.size() > folder.size() && normal.compare(0, folder.size(), folder) == 0)
            base = folder;
    }
    std::string name;
    if (!base.empty()) {
        size_t from = base.size();
        while (from < normal.size() && normal[from] == '/') ++from;
        name = normal.substr(from);
    } else {
        // A file outside the game's folders: its folder (in any letter case,
        // as before) is the base.
        const size_t slash = normal.find_last_of('/');
        if (slash == std::string::npos) {
            base.assign(1, '.');  // assign(1, c): gcc 12 misreads a literal here as an overlapping copy
            name = normal;
        } else {
            base = slash == 0 ? std::string("/") : Path_ResolveCase(normal.substr(0, slash));
            name = normal.substr(slash + 1);
        }
    }
    return SafeFile_OpenRead(base, name, error, size);
}
