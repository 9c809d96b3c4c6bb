#pragma once
#include <string>

// Folder creation and file copies that event scripts ask for. The caller has
// checked the paths and placed them below the game folder; these only make the
// operations safe on the disk.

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
