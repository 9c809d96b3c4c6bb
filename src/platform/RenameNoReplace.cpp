/*
 * Moves a file without replacing an existing one, through renameat2 with RENAME_NOREPLACE where
 * the kernel offers it, else a hard link under the new name and removal of the old.
 */
#include "platform/RenameNoReplace.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <sys/syscall.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

PlatRenameResult Plat_RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef SYS_renameat2
    if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return PLAT_RENAME_OK;
    if (errno == EEXIST)
        return PLAT_RENAME_EXISTS;
    // EINVAL or ENOSYS means the kernel or file system lacks renameat2, so the link path is tried.
    if (errno != EINVAL && errno != ENOSYS)
        return PLAT_RENAME_FAILED;
#endif
    // Filesystems without renameat2: a hard link also refuses an existing name.
    if (link(from.c_str(), to.c_str()) != 0)
        return errno == EEXIST ? PLAT_RENAME_EXISTS : PLAT_RENAME_FAILED;
    if (unlink(from.c_str()) != 0) {
        // The new link is dropped so the file keeps only its old name.
        unlink(to.c_str());
        return PLAT_RENAME_FAILED;
    }
    return PLAT_RENAME_OK;
}
