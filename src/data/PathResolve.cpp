/*
 * Finds the on-disk spelling of a path written for a case-insensitive file system.
 * Path_ResolveCase normalizes separators and returns the path at once when it exists as written.
 * Otherwise it walks the components left to right, keeping each one that exists and asking
 * FindInFolder, backed by the cached folder listings, for a match of each one that does not. After
 * the first miss the remaining components are copied unchanged. Path_WildcardMatch is a separate
 * backtracking matcher, and Path_ClearResolveCache drops the cached listings.
 */
#include "data/PathResolve.h"

#include <algorithm>
#include <filesystem>

#include "platform/DirCache.h"

namespace fs = std::filesystem;

namespace {

char FoldAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The entry of folder that name means, or empty when there is none. The
// folder's names are kept while it is unchanged (platform/DirCache.h), so
// a name looked for again reads nothing; files made or removed since are
// seen.
std::string FindInFolder(const std::string& folder, std::string_view name) {
    // A name of blanks and dots only is compared whole: only its own
    // spelling, looked for before, could mean it.
    const std::string wanted(name);
    if (Plat_FolderKey(wanted).empty()) return {};
    std::string found = Plat_FolderEntryNoCaseAt(folder, wanted);
    if (found.empty()) return {};
    std::string full = folder;
    if (!full.empty() && full.back() != '/') full += '/';
    full += found;
    std::error_code ec;
    // symlink_status checks the entry itself, so a dangling link still counts as found, while an
    // entry removed since the listing was cached does not.
    return fs::exists(fs::symlink_status(full, ec)) ? found : std::string();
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
    // Leading slashes collapse to a single "/", so "//g/a" resolves as "/g/a".
    if (normal[0] == '/') {
        result = "/";
        while (pos < normal.size() && normal[pos] == '/') ++pos;
    }
    bool matching = true;
    // Running up to size handles the last component. Empty components from doubled or trailing
    // slashes add only a separator, so "a//b" comes out "a/b".
    while (pos <= normal.size()) {
        size_t next = normal.find('/', pos);
        if (next == std::string::npos) next = normal.size();
        const std::string_view comp = std::string_view(normal).substr(pos, next - pos);
        if (!comp.empty()) {
            std::string chosen(comp);
            // "." and ".." are kept as written, with no lookup.
            if (matching && comp != "." && comp != "..") {
                const std::string candidate = result + chosen;
                if (!fs::exists(fs::symlink_status(candidate, ec))) {
                    std::string folder = result.empty() ? std::string() : result;
                    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
                    const std::string found = FindInFolder(folder, comp);
                    if (found.empty()) {
                        // From here on, components are appended as written, so in "/g/Data/new/x"
                        // the part "new/x" is kept when no entry of Data matches "new".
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
            // On a later mismatch the last star swallows one more character and matching resumes
            // after it: for "a*c" against "abbc" the star takes one b, then two, and then c
            // matches.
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

void Path_ClearResolveCache() { Plat_ForgetFolderListings(); }
