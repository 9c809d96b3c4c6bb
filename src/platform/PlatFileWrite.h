#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Replaces the file at path with the given bytes so that the old file survives
// any failure: the bytes go to a fresh temporary file in the same folder, which
// is flushed to the disk and only then renamed over the old one, the folder
// flushed after: the file is durable when the call returns (a save). A
// symbolic link at path is replaced, never written through. The folder of
// path is one the player chose; a name a game gave goes through
// platform/SafeFile.h.
enum PlatWriteResult {
    PLAT_WRITE_OK = 0,
    PLAT_WRITE_CANNOT_CREATE,  // the temporary file could not be made (rights, missing folder)
    PLAT_WRITE_FAILED,         // writing, flushing or the rename failed; the old file is as it was
};
PlatWriteResult Plat_WriteFileReplacing(const std::string& path, const uint8_t* data, size_t size);

// A test stand-in that makes the next writes fail after `bytes` bytes (as a
// full disk would); -1 turns it off.
void Plat_SetWriteFailureAfter(int64_t bytes);
