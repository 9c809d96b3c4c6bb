#pragma once
#include <string_view>

// True when a path that a game script gives may be used below the game folder.
// Refused: empty paths, absolute paths (a leading "/" or "\"), network paths,
// any "." or ".." component, ".." after the first byte, ':' (drives, streams),
// '%' (environment variables), "./" and ".\" anywhere, NUL bytes; with the
// strict flag also "../" and "..\". Every caller passes strict 1.
bool Path_IsSafeRelative(std::string_view path, int strict = 1);

// True for names ending in ".avi", ".mpg", ".mp4" or ".ogv", any case.
bool Path_IsMovieFile(std::string_view name);
