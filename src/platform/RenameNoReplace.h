#pragma once
#include <string>

// Result of Plat_RenameNoReplace.
enum PlatRenameResult {
    PLAT_RENAME_OK = 0,
    PLAT_RENAME_EXISTS = 1,  // the target already exists; nothing was moved
    PLAT_RENAME_FAILED = -1  // any other failure (missing source, read-only folder, ...)
};

// Moves a file to a new name without ever replacing a file that already has that
// name (POSIX rename would silently overwrite it).
PlatRenameResult Plat_RenameNoReplace(const std::string& from, const std::string& to);
