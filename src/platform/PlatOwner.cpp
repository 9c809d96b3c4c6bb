/*
 * Reports the process's effective user id and, through stat with links followed, the owner of a
 * path that must be a directory.
 */
#include "platform/PlatOwner.h"

#include <sys/stat.h>
#include <unistd.h>

uint32_t Plat_EffectiveUserId() { return static_cast<uint32_t>(::geteuid()); }

bool Plat_FolderOwnerId(const std::string& folder, uint32_t* uid) {
    struct stat st {};
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    *uid = static_cast<uint32_t>(st.st_uid);
    return true;
}
