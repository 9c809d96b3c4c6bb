#pragma once
#include <string>
#include <string_view>

// Absolute paths for matching paths against archive files. "\" and "/" both
// separate on input; the result uses "/". A leading separator (or two, which
// name a network share elsewhere) starts at the root; there are no drives.
// "." and ".." are resolved in every component that a separator follows, never
// climbing above the root; the last component is kept as written. Case is kept.
// currentDir null: the current folder from g_FileStreamOps.
std::string File_MakeFullPath(std::string_view path, const char* currentDir = nullptr);

// Splits at the last "/", "\" or ":"; the folder excludes that separator.
// Without one the folder is empty and the name is the whole path.
void File_SplitPath(std::string_view path, std::string* name, std::string* folder);
// Splits a file name at its last '.'; the extension excludes the dot and is
// empty without one.
void File_SplitExtension(std::string_view name, std::string* base, std::string* extension);
