#pragma once
#include <string>
#include <string_view>

// Game data is authored on a case-insensitive file system that also ignores
// trailing blanks and dots in names. These helpers find the file that such a
// path means on a case-sensitive disk.

// "\" becomes "/".
std::string Path_Normalize(std::string_view path);

// The on-disk spelling of path: each component that does not exist as written
// is matched against its folder's listing ignoring ASCII case and trailing
// blanks and dots. Components from the first one without a match on are kept
// as written, so a path for a new file reuses every existing folder (and an
// existing file of the same name in another case). Separators come out as "/".
std::string Path_ResolveCase(std::string_view path);

// Case-insensitive (ASCII) wildcard match of a name against a pattern with '*'
// and '?'. "*.*" matches every name, as folder searches expect.
bool Path_WildcardMatch(std::string_view pattern, std::string_view name);

// Forgets cached folder listings (a lookup that misses reads its folder again
// anyway, so this only frees memory).
void Path_ClearResolveCache();
