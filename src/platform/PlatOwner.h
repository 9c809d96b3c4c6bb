#pragma once
#include <cstdint>
#include <string>

// Who the process runs as and who owns a folder, for the superuser's rule:
// a folder another user owns is never written by the superuser, so the owner
// keeps the right to every file in it.

// The process's effective user id (0: the superuser).
uint32_t Plat_EffectiveUserId();
// The user id owning the folder (links followed); false when it cannot be looked at.
bool Plat_FolderOwnerId(const std::string& folder, uint32_t* uid);
