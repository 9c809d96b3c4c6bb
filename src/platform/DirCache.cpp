#include "platform/DirCache.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

bool Plat_EqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

const std::vector<DirEntry>& DirCache::Load(const std::string& dir) {
    auto it = listings_.find(dir);
    if (it != listings_.end()) return it->second;
    std::vector<DirEntry> entries;
    std::error_code ec;
    for (std::filesystem::directory_iterator d(dir.empty() ? "." : dir, ec), end; !ec && d != end; d.increment(ec)) {
        DirEntry e;
        e.name = d->path().filename().string();
        std::error_code ec2;
        e.isDir = d->is_directory(ec2);
        entries.push_back(std::move(e));
    }
    std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return listings_.emplace(dir, std::move(entries)).first->second;
}

std::vector<DirEntry> DirCache::List(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Load(dir);
}

std::string DirCache::FindNoCase(const std::string& dir, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::vector<DirEntry>& entries = Load(dir);
    std::string found;
    for (const DirEntry& e : entries) {
        if (e.name == name) return e.name;
        if (found.empty() && Plat_EqualsNoCase(e.name, name)) found = e.name;
    }
    return found;
}

std::string DirCache::ResolveNoCase(const std::string& root, const std::string& relative) {
    std::string path = root;
    size_t pos = 0;
    while (pos <= relative.size()) {
        size_t slash = relative.find('/', pos);
        if (slash == std::string::npos) slash = relative.size();
        const std::string part = relative.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return std::string();  // never climbs out of the root
        const std::string real = FindNoCase(path, part);
        if (real.empty()) return std::string();
        path = path.empty() ? real : (path.back() == '/' ? path + real : path + "/" + real);
    }
    return path;
}

void DirCache::Invalidate(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    listings_.erase(dir);
}

void DirCache::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    listings_.clear();
}

DirCache& Plat_DirCache() {
    static DirCache cache;
    return cache;
}
