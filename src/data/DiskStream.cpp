// The disk set of stream operations: plain files read-only, folder searches
// and the current folder, all through the case-insensitive resolver.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "data/FileStreamOps.h"
#include "data/GameFiles.h"
#include "data/PathResolve.h"

namespace fs = std::filesystem;

// The seek target goes to std::fseek as a long, so a narrower long would truncate large offsets.
static_assert(sizeof(long) >= 8, "std::fseek needs 64-bit offsets");

namespace {

// Position and size are tracked here rather than asked of the FILE, so Tell, Seek and Read work
// against the size taken at open.
struct DiskFile {
    std::FILE* file = nullptr;
    int64_t size = 0;
    int64_t pos = 0;
    bool eof = false;
    bool async = false;
};

// useCache and blockRead have no effect on disk streams.
FileStream DiskOpen(const char* path, int /*useCache*/, int /*blockRead*/, int async) {
    if (path == nullptr) return nullptr;
    // Opened before anything is asked about it, never through a link below
    // the game's folders and never blocking: what is read is what was checked.
    uint64_t size = 0;
    std::FILE* f = GameFiles_OpenPath(path, nullptr, &size);
    if (f == nullptr) return nullptr;
    auto* d = new DiskFile;
    d->file = f;
    // Caps the size at INT64_MAX so the signed arithmetic in Seek and Read stays in range.
    d->size = static_cast<int64_t>(std::min<uint64_t>(size, INT64_MAX));
    d->async = async != 0;
    return d;
}

int DiskClose(FileStream stream) {
    auto* d = static_cast<DiskFile*>(stream);
    if (d == nullptr) return -1;
    // The record is freed even when fclose fails, so the stream is gone after any call.
    const int r = std::fclose(d->file) == 0 ? 0 : -1;
    delete d;
    return r;
}

int64_t DiskTell(FileStream stream) {
    return stream != nullptr ? static_cast<DiskFile*>(stream)->pos : -1;
}

int DiskSeek(FileStream stream, int64_t offset, int origin) {
    auto* d = static_cast<DiskFile*>(stream);
    if (d == nullptr) return -1;
    int64_t base = 0;
    if (origin == FILE_SEEK_CUR) base = d->pos;
    else if (origin == FILE_SEEK_END) base = d->size;
    else if (origin != FILE_SEEK_SET) return -1;
    // Saturating add: offsets come from callers that may pass anything.
    int64_t target = 0;
    // Example: pos near INT64_MAX plus a large positive offset overflows and lands at size; an
    // overflow from a negative offset lands at 0.
    if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : d->size;
    // Out-of-range targets are clamped rather than refused, so FILE_SEEK_END with offset 10 lands
    // exactly on the size.
    target = std::clamp<int64_t>(target, 0, d->size);
    if (std::fseek(d->file, static_cast<long>(target), SEEK_SET) != 0) return -1;
    d->pos = target;
    // Any successful seek clears the end-of-file flag.
    d->eof = false;
    return 0;
}

size_t DiskRead(void* buffer, size_t itemSize, size_t count, FileStream stream) {
    auto* d = static_cast<DiskFile*>(stream);
    if (d == nullptr || itemSize == 0) return 0;
    if (d->pos >= d->size) {
        d->eof = true;
        return 0;
    }
    const auto left = static_cast<uint64_t>(d->size - d->pos);
    // Only whole items are read: with 10 bytes left and itemSize 4, count drops to 2 and 8 bytes
    // are read; with 3 left, count becomes 0 and eof is set.
    const uint64_t fit = left / itemSize;
    if (count > fit) count = static_cast<size_t>(fit);
    if (count == 0) {
        d->eof = true;
        return 0;
    }
    // Reads bytes, then reports whole items; after a short read pos counts the bytes actually
    // read, which may end partway through an item.
    const size_t got = std::fread(buffer, 1, itemSize * count, d->file);
    d->pos += static_cast<int64_t>(got);
    return got / itemSize;
}

int DiskEof(FileStream stream) {
    // Returns -1, not 1, once the end was reached.
    return stream != nullptr && static_cast<DiskFile*>(stream)->eof ? -1 : 0;
}

// Disk reads finish at once, so the idle check always reports done.
int DiskIdleCheck(FileStream) {
    return 1;
}

int DiskIsInArchive(FileStream) {
    return 0;
}

int DiskSetCurrentDir(const char* path) {
    if (path == nullptr) return -1;
    std::error_code ec;
    // The path is first matched case-insensitively; any failure returns -1.
    fs::current_path(Path_ResolveCase(path), ec);
    return ec ? -1 : 0;
}

int DiskGetCurrentDir(std::string* out) {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (ec || out == nullptr) return -1;
    *out = cwd.string();
    return 0;
}

int DiskGetCurrentDirSized(std::string* out, size_t capacity) {
    std::string cwd;
    // capacity counts a terminating zero: a 5-character folder needs a capacity of at least 6.
    if (DiskGetCurrentDir(&cwd) != 0 || cwd.size() + 1 > capacity) return -1;
    *out = std::move(cwd);
    return 0;
}

FileDateTime LocalDate(fs::file_time_type t) {
    const auto sys = std::chrono::file_clock::to_sys(t);
    const std::time_t tt = std::chrono::system_clock::to_time_t(sys);
    std::tm tm{};
    localtime_r(&tt, &tm);
    // tm_year counts from 1900 and tm_mon from 0, hence the adjustments.
    return FileDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

FileFindInfo Describe(const fs::directory_entry& entry) {
    FileFindInfo info;
    std::error_code ec;
    info.name = entry.path().filename().string();
    info.directory = entry.is_directory(ec) ? 1 : 0;
    if (!info.directory) {
        const auto size = entry.file_size(ec);
        info.size = ec ? 0 : static_cast<int64_t>(size);
    }
    const auto stamp = entry.last_write_time(ec);
    if (!ec) {
        info.lastWrite = LocalDate(stamp);
        info.created = info.lastWrite;  // no creation date on most Linux file systems
    }
    return info;
}

// Results are gathered in full at FindFirst; FindNext only walks this list, so later changes in
// the folder are not seen.
struct Search {
    std::vector<FileFindInfo> found;
    size_t next = 0;
};

std::mutex s_SearchMutex;
// Ids come from s_NextSearch, starting at 1, so a valid id is positive and -1 can signal failure.
std::map<int64_t, Search> s_Searches;
int64_t s_NextSearch = 1;

int64_t DiskFindFirst(const char* pattern, FileFindInfo* info) {
    if (pattern == nullptr || *pattern == '\0') return -1;
    // Trailing slashes are trimmed, but a lone "/" is kept.
    std::string normal = Path_Normalize(pattern);
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    const size_t slash = normal.rfind('/');
    const std::string folderPart = slash == std::string::npos ? std::string() : normal.substr(0, slash + 1);
    const std::string namePart = slash == std::string::npos ? normal : normal.substr(slash + 1);

    Search search;
    std::error_code ec;
    // Without wildcards the path is looked up directly and yields at most one entry.
    if (namePart.find_first_of("*?") == std::string::npos) {
        const std::string resolved = Path_ResolveCase(normal);
        const fs::directory_entry entry(resolved, ec);
        if (ec || !entry.exists(ec)) return -1;
        search.found.push_back(Describe(entry));
    } else {
        const std::string folder = folderPart.empty() ? std::string(".") : Path_ResolveCase(folderPart);
        std::vector<fs::directory_entry> entries;
        // A folder error ends the walk quietly, keeping whatever matched so far.
        for (fs::directory_iterator d(folder, ec), end; !ec && d != end; d.increment(ec)) {
            if (Path_WildcardMatch(namePart, d->path().filename().string())) entries.push_back(*d);
        }
        // Sorted by file name, so results come in a fixed order.
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
        for (const auto& e : entries) search.found.push_back(Describe(e));
        // A wildcard with no match fails instead of opening an empty search.
        if (search.found.empty()) return -1;
    }
    // The first result is handed out here, so next starts at 1.
    if (info != nullptr) *info = search.found[0];
    search.next = 1;
    // The lock is taken only to publish the search; the folder walk above runs without it.
    std::lock_guard lock(s_SearchMutex);
    const int64_t id = s_NextSearch++;
    s_Searches.emplace(id, std::move(search));
    return id;
}

int DiskFindNext(int64_t id, FileFindInfo* info) {
    std::lock_guard lock(s_SearchMutex);
    auto it = s_Searches.find(id);
    if (it == s_Searches.end() || it->second.next >= it->second.found.size()) return -1;
    if (info != nullptr) *info = it->second.found[it->second.next];
    ++it->second.next;
    return 0;
}

int DiskFindClose(int64_t id) {
    std::lock_guard lock(s_SearchMutex);
    // An unknown id is ignored and still returns 0.
    s_Searches.erase(id);
    return 0;
}

}  // namespace

const FileStreamOps& File_DiskStreamOps() {
    // The entries must follow the member order of FileStreamOps.
    static const FileStreamOps ops = {
        DiskOpen,      DiskClose,         DiskTell,          DiskSeek,
        DiskRead,      DiskEof,           DiskIdleCheck,     DiskIsInArchive,
        DiskSetCurrentDir, DiskGetCurrentDir, DiskGetCurrentDirSized, DiskFindFirst,
        DiskFindNext,  DiskFindClose,
    };
    return ops;
}
