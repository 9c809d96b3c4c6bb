#pragma once
#include <string>

#include "platform/Surface.h"

// Writes a surface as a 32-bit RGBA PNG (compression level 6). The file is
// written to a temporary name beside the target and renamed into place, so a
// failed write never leaves half a picture under the real name.
// Returns true on success; on failure `error` (when given) says why.
bool Plat_WritePng(const Surface& surface, const std::string& path, std::string* error = nullptr);

// The same below a folder the player chose (base), for a name a game gave
// ("Shots/a.png"): its folders are made, and nothing goes through a link
// (platform/SafeFile.h).
bool Plat_WritePngBelow(const Surface& surface, const std::string& base, const std::string& name,
                        std::string* error = nullptr);

// The same encoding into memory (for hashing, tests and captures).
bool Plat_EncodePng(const Surface& surface, std::string& out, std::string* error = nullptr);
