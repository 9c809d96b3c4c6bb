#include "data/PathResolve.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace {

char FoldAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The name as Windows compares it: trailing blanks and dots ignored, unless
// that would leave nothing or "." / "..".
std::string_view StripTrailing(std::string_view name) {
    size_t end = name.size();
    while (end > 0 && (name[end - 1] == ' ' || name[end - 1] == '.')) --end;
    const std::string_view stripped = name.substr(0, end);
    if (stripped.empty() || stripped == "." || stripped == "..") return name;
    return stripped;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    a = StripTrailing(a);
    b = StripTrailing(b);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

// Sorted, so a choice between names that differ only in case is stable.
using Listing = std::vector<std::string>;

std::mutex s_CacheMutex;
std::unordered_map<std::string, Listing> s_Cache;

bool ReadListing(const std::string& folder, Listing& out) {
    std::error_code ec;
    out.clear();
    const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
    for (fs::directory_iterator d(dir, ec), end; !ec && d != end; d.increment(ec)) {
        out.push_back(d->path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return !ec;
}

std::string Match(const Listing& names, const std::string& folder, std::string_view name) {
    std::error_code ec;
    for (const auto& candidate : names) {
        if (SameNameIgnoringCase(candidate, name)) {
            std::string full = folder;
            if (!full.empty() && full.back() != '/') full += '/';
            full += candidate;
            if (fs::exists(fs::symlink_status(full, ec))) return candidate;
        }
    }
    return {};
}

// The entry of folder that name means, or empty when there is none. A cached
// listing answers first; a miss reads the folder again, so files made or
// removed since are seen.
std::string FindInFolder(const std::string& folder, std::string_view name) {
    std::lock_guard lock(s_CacheMutex);
    auto it = s_Cache.find(folder);
    if (it != s_Cache.end()) {
        std::string found = Match(it->second, folder, name);
        if (!found.empty()) return found;
    }
    Listing listing;
    if (!ReadListing(folder, listing)) {
        s_Cache.erase(folder);
        return {};
    }
    std::string found = Match(listing, folder, name);
    if (s_Cache.size() > 4096) s_Cache.clear();
    s_Cache.insert_or_assign(folder, std::move(listing));
    return found;
}

}  // namespace

std::string Path_Normalize(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string Path_ResolveCase(std::string_view path) {
    std::string normal = Path_Normalize(path);
    std::error_code ec;
    if (normal.empty() || fs::exists(fs::symlink_status(normal, ec))) {
        return normal;
    }
    std::string result;
    size_t pos = 0;
    if (normal[0] == '/') {
        result = "/";
        while (pos < normal.size() && normal[pos] == '/') ++pos;
    }
    bool matching = true;
    while (pos <= normal.size()) {
        size_t next = normal.find('/', pos);
        if (next == std::string::npos) next = normal.size();
        const std::string_view comp = std::string_view(normal).substr(pos, next - pos);
        if (!comp.empty()) {
            std::string chosen(comp);
            if (matching && comp != "." && comp != "..") {
                const std::string candidate = result + chosen;
                if (!fs::exists(fs::symlink_status(candidate, ec))) {
                    std::string folder = result.empty() ? std::string() : result;
                    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
                    const std::string found = FindInFolder(folder, comp);
                    if (found.empty()) {
                        matching = false;
                    } else {
                        chosen = found;
                    }
                }
            }
            result += chosen;
        }
        if (next == normal.size()) break;
        if (!result.empty() && result.back() != '/') result += '/';
        pos = next + 1;
    }
    return result;
}

bool Path_WildcardMatch(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*") pattern = "*";
    size_t p = 0, n = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

void Path_ClearResolveCache() {
    std::lock_guard lock(s_CacheMutex);
    s_Cache.clear();
}
