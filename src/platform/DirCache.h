#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Directory listings kept in memory, for resolving file names that game data
// wrote on a case-insensitive file system. Listings are sorted by name (bytes),
// so every walk over a folder sees the same order. Entries stay until the folder
// is invalidated (the program invalidates what it writes into).
struct DirEntry {
    std::string name;
    bool isDir = false;
};

class DirCache {
public:
    // The sorted entries of `dir` ("." and ".." left out); empty when it cannot be read.
    std::vector<DirEntry> List(const std::string& dir);
    // The real name in `dir` that equals `name` under ASCII case folding: the exact
    // name when it exists, else the first match in sorted order; empty when none.
    std::string FindNoCase(const std::string& dir, const std::string& name);
    // Resolves a relative path ("/" separated) component by component under `root`;
    // returns the path with real names, or empty when a component is missing.
    std::string ResolveNoCase(const std::string& root, const std::string& relative);

    void Invalidate(const std::string& dir);
    void Clear();

private:
    const std::vector<DirEntry>& Load(const std::string& dir);

    std::mutex mutex_;
    std::map<std::string, std::vector<DirEntry>> listings_;
};

// The program's one cache.
DirCache& Plat_DirCache();

// ASCII-only case-insensitive equality (names are UTF-8; only A-Z fold).
bool Plat_EqualsNoCase(const std::string& a, const std::string& b);
