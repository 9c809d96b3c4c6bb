/*
 * Splits each caller's path into a folder and one last name, then hands the pair to
 * SafeFile_MakeFolders or SafeFile_Copy and reports success as true.
 */
#include "platform/PlatFiles.h"

#include "platform/SafeFile.h"

namespace {

// The folder of a path (the caller's, trusted) and its last part.
void Split(const std::string& path, std::string* folder, std::string* name) {
    // For example, "a/b/c" gives folder "a/b" and name "c", "file" gives "." and "file", and "/x"
    // gives "/" and "x".
    const size_t slash = path.find_last_of('/');
    *folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool Plat_CreateFolder(const std::string& path) {
    std::string folder, name;
    Split(path, &folder, &name);
    return SafeFile_MakeFolders(folder, name) == SAFE_OK;
}

bool Plat_CopyFileReplacing(const std::string& from, const std::string& to) {
    std::string fromFolder, fromName, toFolder, toName;
    Split(from, &fromFolder, &fromName);
    Split(to, &toFolder, &toName);
    // Each side is split on its own, so source and target may lie in different folders.
    return SafeFile_Copy(fromFolder, fromName, toFolder, toName) == SAFE_OK;
}
