#pragma once
#include <string>
#include <string_view>

// True when a path that a game script gives may be used below the game folder.
// Refused: empty paths, absolute paths (a leading "/" or "\"), network paths,
// any "." or ".." component, ".." after the first byte, ':' (drives, streams),
// '%' (environment variables), "./" and ".\" anywhere, NUL bytes; with the
// strict flag also "../" and "..\". Every caller passes strict 1.
bool Path_IsSafeRelative(std::string_view path, int strict = 1);

// The one road from a file name that game data gives (a map file named in the
// system database, an image, a ".common" file, a line of the icon list) to a
// path: root + name when the name passes Path_IsSafeRelative (strict), else
// empty, and the caller treats the file as missing.
std::string Path_JoinGameName(std::string_view root, std::string_view name);

// True for names ending in ".avi", ".mpg", ".mp4" or ".ogv", any case.
bool Path_IsMovieFile(std::string_view name);
