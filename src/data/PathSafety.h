#pragma once
#include <string>
#include <string_view>

// True when a path that a game script gives may be used below the game folder.
// Refused: empty paths, absolute paths (a leading "/" or "\"), network paths,
// any "." or ".." component, ".." after the first byte, ':' (drives, streams),
// '%' (environment variables), "./" and ".\" anywhere, NUL bytes; with the
// strict flag also "../" and "..\". Every caller passes strict 1.
bool Path_IsSafeRelative(std::string_view path, int strict = 1);

// True when a file name that game data gives (an image, a map file, a sound,
// a MIDI file, a line of the icon list) stays inside the folder it is joined
// to: not empty, not absolute (a leading "/" or "\"), no ".." part ("/" and
// "\" both separate), no NUL byte. Every other byte is part of the name
// ("50%.wav", "wind..loop.wav"); a link on the way is the reader's to refuse
// (GameFiles_ReadData). Script paths keep the stricter Path_IsSafeRelative.
bool Path_StaysInFolder(std::string_view name);

// root + name when Path_StaysInFolder(name), else empty: the one road from a
// file name that game data gives to a path; the caller treats a refused one
// as missing.
std::string Path_JoinFileName(std::string_view root, std::string_view name);

// True for names ending in ".avi", ".mpg", ".mp4" or ".ogv", any case.
bool Path_IsMovieFile(std::string_view name);
