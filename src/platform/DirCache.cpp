#include "platform/DirCache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <list>
#include <system_error>
#include <unordered_map>

#include "platform/FileWorkRates.h"
#include "platform/ScriptWork.h"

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

namespace {

// A folder's names kept in memory, with what the folder was when they were read.
struct Listing {
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    // The folder's last change lay well before the read: a later change
    // gives it other times.
    bool settled = false;
    size_t entries = 0;
    // The bytes of the entries' names as the folder gave them.
    uint64_t nameBytes = 0;
    // The memory the kept names take (their keys, names and table).
    uint64_t bytesKept = 0;
    // Each key (Plat_FolderKey) with the first name in byte order that has it.
    std::unordered_map<std::string, std::string> byKey;
};

struct FolderId {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FolderId& o) const { return device == o.device && inode == o.inode; }
};
struct FolderIdHash {
    size_t operator()(const FolderId& id) const { return std::hash<uint64_t>()(id.device * 0x9E3779B97F4A7C15ull ^ id.inode); }
};

// What the listings kept take is bounded by their bytes (long names take
// more than short ones), and by their count: past either, the listings
// used least recently go, whole (a lookup there then reads its folder
// again, as before there was memory). A listing larger than the whole
// bound is never kept.
constexpr size_t kMaxListings = 4096;

// The memory a kept name takes: its table node (the key and name strings'
// own parts, the link and the hash, with the allocator's header) and the
// bucket pointing at it, and the bytes of a string too long to sit inside
// its own part.
constexpr uint64_t kEntryBytes = 112;
uint64_t HeapBytes(const std::string& s) { return s.size() > 15 ? s.size() + 1 + 16 : 0; }

struct Kept {
    Listing listing;
    std::list<FolderId>::iterator used;  // its place in s_Used
};

std::mutex s_ListingMutex;
std::unordered_map<FolderId, Kept, FolderIdHash> s_Listings;
// The kept folders, the one used most recently first.
std::list<FolderId> s_Used;
uint64_t s_BytesKept = 0;
std::atomic<uint64_t> s_MaxBytesKept{PLAT_FOLDER_NAMES_KEPT_BYTES};
std::atomic<uint64_t> s_FolderReads{0};
std::atomic<int64_t> s_SettledNs{PLAT_LISTING_SETTLED_NS};

int64_t Ns(const struct timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// Reads the folder open as dirFd (left open) into a listing.
bool ReadListing(int dirFd, const struct stat& st, Listing& out) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return false;
    DIR* dir = ::fdopendir(listFd);
    if (dir == nullptr) {
        ::close(listFd);
        return false;
    }
    s_FolderReads.fetch_add(1);
    out = Listing();
    out.modifiedNs = Ns(st.st_mtim);
    out.changedNs = Ns(st.st_ctim);
    const int64_t readAt = Ns(now);
    out.settled = std::max(out.modifiedNs, out.changedNs) < readAt - s_SettledNs.load();
    while (const dirent* e = ::readdir(dir)) {
        const std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        ++out.entries;
        out.nameBytes += n.size();
        auto [it, added] = out.byKey.try_emplace(Plat_FolderKey(n), n);
        if (added) {
            out.bytesKept += kEntryBytes + HeapBytes(it->first) + HeapBytes(it->second);
        } else if (n < it->second) {
            out.bytesKept += HeapBytes(n);
            out.bytesKept -= std::min(out.bytesKept, HeapBytes(it->second));
            it->second = n;
        }
    }
    ::closedir(dir);
    return true;
}

void Forget(std::unordered_map<FolderId, Kept, FolderIdHash>::iterator it) {
    s_BytesKept -= it->second.listing.bytesKept;
    s_Used.erase(it->second.used);
    s_Listings.erase(it);
}

std::string Answer(const Listing& listing, const std::string& key) {
    const auto found = listing.byKey.find(key);
    return found == listing.byKey.end() ? std::string() : found->second;
}

std::string Find(int dirFd, const std::string& name) {
    struct stat st {};
    if (::fstat(dirFd, &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    const FolderId id{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    const std::string key = Plat_FolderKey(name);
    std::lock_guard lock(s_ListingMutex);
    auto it = s_Listings.find(id);
    const bool kept = it != s_Listings.end() && it->second.listing.settled &&
                      it->second.listing.modifiedNs == Ns(st.st_mtim) && it->second.listing.changedNs == Ns(st.st_ctim);
    if (kept) {
        // Answered from memory: charged what that costs, not the read it spares.
        ScriptWork_Charge(FileWork_FolderKeptUnits(name.size()));
        s_Used.splice(s_Used.begin(), s_Used, it->second.used);
        return Answer(it->second.listing, key);
    }
    Listing fresh;
    if (!ReadListing(dirFd, st, fresh)) return {};
    ScriptWork_Charge(FileWork_FolderReadUnits(fresh.entries, fresh.nameBytes));
    if (it != s_Listings.end()) Forget(it);
    const uint64_t maxBytes = s_MaxBytesKept.load();
    // Too large to keep: answered from this read alone.
    if (fresh.bytesKept > maxBytes) return Answer(fresh, key);
    while (!s_Used.empty() && (s_Listings.size() >= kMaxListings || s_BytesKept + fresh.bytesKept > maxBytes))
        Forget(s_Listings.find(s_Used.back()));
    s_Used.push_front(id);
    s_BytesKept += fresh.bytesKept;
    Kept& k = s_Listings[id];
    k.listing = std::move(fresh);
    k.used = s_Used.begin();
    return Answer(k.listing, key);
}

}  // namespace

std::string Plat_FolderKey(const std::string& name) {
    size_t n = name.size();
    while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '.')) --n;
    std::string key = name.substr(0, n);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return key;
}

std::string Plat_FolderEntryNoCase(int dirFd, const std::string& name) { return Find(dirFd, name); }

std::string Plat_FolderEntryNoCaseAt(const std::string& folderPath, const std::string& name) {
    const int fd = ::open(folderPath.empty() ? "." : folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string found = Find(fd, name);
    ::close(fd);
    return found;
}

void Plat_ForgetFolderListings() {
    std::lock_guard lock(s_ListingMutex);
    s_Listings.clear();
    s_Used.clear();
    s_BytesKept = 0;
}

uint64_t Plat_FolderNamesBytesKept() {
    std::lock_guard lock(s_ListingMutex);
    return s_BytesKept;
}

void Plat_SetFolderNamesKeptBytesForTests(uint64_t bytes) {
    s_MaxBytesKept.store(bytes > 0 ? bytes : PLAT_FOLDER_NAMES_KEPT_BYTES);
}

uint64_t Plat_FolderReads() { return s_FolderReads.load(); }

void Plat_SetListingSettledForTests(int64_t ns) { s_SettledNs.store(ns >= 0 ? ns : PLAT_LISTING_SETTLED_NS); }
