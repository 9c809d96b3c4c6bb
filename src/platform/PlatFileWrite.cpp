/*
 * Writes the bytes through a SafeFileWriter that syncs at once. A failed open becomes
 * PLAT_WRITE_CANNOT_CREATE, and a failed write or commit becomes PLAT_WRITE_FAILED.
 */
#include "platform/PlatFileWrite.h"

#include "platform/SafeFile.h"

PlatWriteResult Plat_WriteFileReplacing(const std::string& path, const uint8_t* data, size_t size) {
    const size_t slash = path.find_last_of('/');
    // With no slash the folder is the current one, and a slash only at index 0 means the root, so
    // "/save" gives "/" and "save".
    const std::string base = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    SafeFileWriter w;
    if (w.Open(base, name, SAFE_SYNC_NOW) != SAFE_OK) return PLAT_WRITE_CANNOT_CREATE;
    if (w.Write(data, size) != SAFE_OK || w.Commit() != SAFE_OK) return PLAT_WRITE_FAILED;
    return PLAT_WRITE_OK;
}

void Plat_SetWriteFailureAfter(int64_t bytes) { SafeFile_SetWriteFailureAfter(bytes); }
