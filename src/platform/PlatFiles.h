#pragma once
#include <string>

// Folder creation and file copies on paths whose folders the caller chose;
// both go through platform/SafeFile.h. A name a game gave with folders in it
// goes to SafeFile_MakeFolders / SafeFile_Copy with its base instead.

// Creates one folder (its parent must exist), mode 0755. True when it was made
// or a folder of that name is already there.
bool Plat_CreateFolder(const std::string& path);

// Copies a plain file to `to`, replacing what is there only once the copy is
// complete: the bytes go to a fresh temporary file beside `to`, which is then
// renamed over it. A missing or unreadable source, a source that is not a
// plain file, a destination that is a folder or a full disk all fail with the
// destination untouched and no temporary file left behind. A symbolic link at
// `to` is replaced by the copy, never written through. False on any failure.
bool Plat_CopyFileReplacing(const std::string& from, const std::string& to);
