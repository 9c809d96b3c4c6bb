/*
 * Keeps the current stream table g_FileStreamOps and the default it follows: the registered
 * archive set while archive use is on and one is registered, else the disk set. Registering an
 * archive set or toggling archive use replaces the current table only when it held the default
 * just before the change, so a table a caller installed stays in place. Whether a table is the
 * default is judged by comparing all fourteen slots.
 */
#include "data/FileStreamOps.h"

namespace {

// Tables match only when every one of the fourteen function pointers is the same, so a caller's
// table that differs in one slot counts as not default.
bool SameOps(const FileStreamOps& a, const FileStreamOps& b) {
    return a.Open == b.Open && a.Close == b.Close && a.Tell == b.Tell && a.Seek == b.Seek &&
           a.Read == b.Read && a.Eof == b.Eof && a.IdleCheck == b.IdleCheck &&
           a.IsInArchive == b.IsInArchive && a.SetCurrentDir == b.SetCurrentDir &&
           a.GetCurrentDir == b.GetCurrentDir && a.GetCurrentDirSized == b.GetCurrentDirSized &&
           a.FindFirst == b.FindFirst && a.FindNext == b.FindNext && a.FindClose == b.FindClose;
}

bool s_HaveArchiveOps = false;
FileStreamOps s_ArchiveOps{};

}  // namespace

int g_ArchiveUseOff = 0;
FileStreamOps g_FileStreamOps = File_DiskStreamOps();

const FileStreamOps& File_DefaultStreamOps() {
    // A nonzero g_ArchiveUseOff means archive use is off, which selects the disk set even when an
    // archive set is registered.
    if (g_ArchiveUseOff == 0 && s_HaveArchiveOps) {
        return s_ArchiveOps;
    }
    return File_DiskStreamOps();
}

void File_SetArchiveStreamOps(const FileStreamOps* ops) {
    // Taken before s_ArchiveOps changes: compared afterwards, the old default would no longer
    // match and the table would never be refreshed.
    const bool wasDefault = File_IsDefaultStreamOps() != 0;
    s_HaveArchiveOps = ops != nullptr;
    if (ops != nullptr) {
        s_ArchiveOps = *ops;
    }
    if (wasDefault) {
        g_FileStreamOps = File_DefaultStreamOps();
    }
}

void File_InstallStreamOps(const FileStreamOps* ops) {
    g_FileStreamOps = ops != nullptr ? *ops : File_DefaultStreamOps();
}

int File_IsDefaultStreamOps() {
    return SameOps(g_FileStreamOps, File_DefaultStreamOps()) ? 1 : 0;
}

void Archive_SetEnabled(int on) {
    // Any nonzero on gives 0 (archive use on); 0 gives 1. An unchanged setting returns early.
    const int wanted = on == 0 ? 1 : 0;
    if (g_ArchiveUseOff == wanted) {
        return;
    }
    const bool wasDefault = File_IsDefaultStreamOps() != 0;
    g_ArchiveUseOff = wanted;
    if (wasDefault) {
        g_FileStreamOps = File_DefaultStreamOps();
    }
}
