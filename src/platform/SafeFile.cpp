#include "platform/SafeFile.h"

#include "platform/DirCache.h"
#include "platform/FileWorkRates.h"
#include "platform/ScriptWork.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace {

std::atomic<int64_t> g_failAfter{-1};

// The file systems written to since they were last made durable, each with
// a descriptor of a folder on it (syncfs takes any descriptor of the file
// system). Writes come from any thread (a download's worker, the settings'
// writer at the ending).
struct Unsynced {
    std::mutex lock;
    std::map<dev_t, int> folders;  // device -> an open folder on it
};
Unsynced& Pending() {
    static Unsynced u;
    return u;
}
std::atomic<uint64_t> g_syncs{0};

// The folder dirFd was just changed (a file replaced, renamed or removed):
// its file system is made durable at the next SafeFile_SyncWritten.
void NoteWritten(int dirFd) {
    struct stat st {};
    if (::fstat(dirFd, &st) != 0) return;
    Unsynced& u = Pending();
    const std::lock_guard<std::mutex> hold(u.lock);
    if (u.folders.count(st.st_dev) != 0) return;
    const int fd = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    // Without a descriptor to spare, the folder is made durable at once.
    if (fd < 0) {
        ::syncfs(dirFd);
        g_syncs.fetch_add(1);
        return;
    }
    u.folders.emplace(st.st_dev, fd);
}

constexpr int kTempTries = 16;
constexpr size_t kCopyChunk = 65536;

// A folder descriptor that closes itself.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            Reset();
            fd_ = o.fd_;
            o.fd_ = -1;
        }
        return *this;
    }
    int Get() const { return fd_; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// Trailing blanks and dots do not change which file a name means on the
// system games are made on.
std::string Stripped(const std::string& part) {
    size_t n = part.size();
    while (n > 0 && (part[n - 1] == ' ' || part[n - 1] == '.')) --n;
    return part.substr(0, n);
}

// The parts of a name; false when the name could leave its base. A trailing
// separator is allowed only where the name is a folder.
bool SplitName(const std::string& name, bool folder, std::vector<std::string>& parts) {
    parts.clear();
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find('\0') != std::string::npos) return false;
    std::string part;
    for (size_t i = 0; i <= name.size(); ++i) {
        const bool end = i == name.size();
        if (end || name[i] == '/' || name[i] == '\\') {
            if (part.empty()) {
                if (end && !folder) return false;
                continue;  // "a//b" is "a/b"
            }
            // "." names the folder it stands in: "./a.png" and "Picture/./a.png"
            // are the names without it, as the name checks admit them. At
            // the end it names a folder, never a file.
            if (part == ".") {
                if (end && !folder) return false;
                part.clear();
                continue;
            }
            if (part == ".." || Stripped(part).empty()) return false;
            parts.push_back(part);
            part.clear();
        } else {
            part += name[i];
        }
    }
    return !parts.empty();
}

SafeFileError FromErrno(int err) {
    switch (err) {
    case ENOENT: return SAFE_NOT_FOUND;
    case ELOOP: return SAFE_LINK;
    case ENOTDIR:
    case EISDIR:
    case ENXIO: return SAFE_NOT_FILE;
    case EEXIST: return SAFE_EXISTS;
    default: return SAFE_IO;
    }
}

// What an entry of the folder is, links not followed.
SafeFileError Kind(int dirFd, const std::string& part, struct stat* st) {
    if (::fstatat(dirFd, part.c_str(), st, AT_SYMLINK_NOFOLLOW) != 0) return FromErrno(errno);
    return S_ISLNK(st->st_mode) ? SAFE_LINK : SAFE_OK;
}

// The entry of the folder that the part means: the exact spelling when it
// exists, else the first (sorted) entry equal to it ignoring ASCII case and
// trailing blanks and dots, else the part without its trailing blanks and
// dots (the name a new entry gets).
// The folder's names are kept while it is unchanged (platform/DirCache.h).
std::string FindEntry(int dirFd, const std::string& part) {
    struct stat st {};
    if (::fstatat(dirFd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return part;
    std::string best = Plat_FolderEntryNoCase(dirFd, part);
    return best.empty() ? Stripped(part) : best;
}

// Opens the folder base (as given; links followed there).
SafeFileError OpenBase(const std::string& base, Fd& out) {
    // No base is no folder: an unset folder never means the current one.
    if (base.empty()) return SAFE_NOT_FOUND;
    const int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return FromErrno(errno);
    out = Fd(fd);
    return SAFE_OK;
}

// Opens one folder below dirFd without following a link; makes it first (with
// `mode`) when asked and missing.
SafeFileError OpenFolder(int dirFd, const std::string& part, bool make, Fd& out, mode_t mode = 0755) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::string real = FindEntry(dirFd, part);
        const int fd = ::openat(dirFd, real.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            out = Fd(fd);
            return SAFE_OK;
        }
        const int err = errno;
        struct stat st {};
        const SafeFileError kind = Kind(dirFd, real, &st);
        if (kind == SAFE_LINK) return SAFE_LINK;
        if (kind == SAFE_OK) return S_ISDIR(st.st_mode) ? FromErrno(err) : SAFE_NOT_FILE;
        if (kind != SAFE_NOT_FOUND || !make) return kind;
        // Another process may make it in between: the open is then tried again.
        if (::mkdirat(dirFd, real.c_str(), mode) != 0 && errno != EEXIST) return FromErrno(errno);
    }
    return SAFE_IO;
}

// Opens the folder that holds the last part of the name; `last` receives that
// part as the folder spells it.
SafeFileError OpenParent(const std::string& base, const std::string& name, bool make, Fd& dir, std::string* last) {
    std::vector<std::string> parts;
    if (!SplitName(name, false, parts)) return SAFE_BAD_NAME;
    Fd cur;
    SafeFileError e = OpenBase(base, cur);
    if (e != SAFE_OK) return e;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        Fd next;
        e = OpenFolder(cur.Get(), parts[i], make, next);
        if (e != SAFE_OK) return e;
        cur = std::move(next);
    }
    *last = FindEntry(cur.Get(), parts.back());
    dir = std::move(cur);
    return SAFE_OK;
}

SafeFileError OpenFolderPath(const std::string& base, const std::string& name, bool make, Fd& dir,
                             mode_t mode = 0755) {
    Fd cur;
    SafeFileError e = OpenBase(base, cur);
    if (e != SAFE_OK || name.empty()) {
        dir = std::move(cur);
        return e;
    }
    std::vector<std::string> parts;
    if (!SplitName(name, true, parts)) return SAFE_BAD_NAME;
    for (const std::string& part : parts) {
        Fd next;
        e = OpenFolder(cur.Get(), part, make, next, mode);
        if (e != SAFE_OK) return e;
        cur = std::move(next);
    }
    dir = std::move(cur);
    return SAFE_OK;
}

bool WriteAll(int fd, const uint8_t* data, size_t size, uint64_t already) {
    size_t done = 0;
    bool ok = true;
    while (done < size) {
        size_t chunk = size - done;
        const int64_t failAfter = g_failAfter.load();
        if (failAfter >= 0) {
            const uint64_t at = already + done;
            if (at >= static_cast<uint64_t>(failAfter)) {
                errno = ENOSPC;
                ok = false;
                break;
            }
            chunk = std::min<uint64_t>(chunk, static_cast<uint64_t>(failAfter) - at);
        }
        const ssize_t n = ::write(fd, data + done, chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // Every write and copy ends here: its bytes are the processor's work of
    // handing them to the kernel (however it splits the call), and the disk
    // work the frame's end waits on, on a meter of its own, so a loop of
    // writes is held by whichever runs out first, whatever the disk takes.
    const int saved = errno;
    ScriptWork_Charge(FileWork_WriteUnits(already + done) - FileWork_WriteUnits(already));
    ScriptWork_HandToDisk(done);
    errno = saved;
    return ok;
}

// Puts the temporary file in the target's place in one step for every
// reader. A rename over an existing file makes some file systems (ext4)
// write the new file's bytes out there and then, at the disk's pace: the
// two names are swapped instead, which is as atomic, and the old file, left
// under the temporary name, is removed (a kill in between leaves it there as
// a stray temporary file, the target new). The bytes then reach the disk
// with the frame's sync. False with errno set on failure; EISDIR when a
// folder took the target's name (it keeps it).
bool ReplaceAtOnce(int dirFd, const std::string& temp, const std::string& target) {
    if (::renameat2(dirFd, temp.c_str(), dirFd, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) {
        if (::renameat2(dirFd, temp.c_str(), dirFd, target.c_str(), RENAME_EXCHANGE) != 0) return false;
        if (::unlinkat(dirFd, temp.c_str(), 0) == 0 || errno != EISDIR) return true;
        // A folder was swapped out: it goes back, and our file is the temporary one again.
        ::renameat2(dirFd, temp.c_str(), dirFd, target.c_str(), RENAME_EXCHANGE);
        errno = EISDIR;
        return false;
    }
    // A file system that swaps no names: the plain rename.
    if (errno != EINVAL && errno != ENOSYS) return false;
    return ::renameat(dirFd, temp.c_str(), dirFd, target.c_str()) == 0;
}

std::string RandomTempName() {
    uint8_t bytes[8] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // Without the kernel's generator the O_EXCL create still guards the
        // name; the name only has to differ from try to try.
        static std::atomic<uint64_t> counter{0};
        uint64_t v = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                     (static_cast<uint64_t>(::getpid()) << 32) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
        for (uint8_t& b : bytes) {
            b = static_cast<uint8_t>(v);
            v >>= 8;
        }
    }
    static const char kHex[] = "0123456789abcdef";
    std::string name = ".vorn-";
    for (uint8_t b : bytes) {
        name += kHex[b >> 4];
        name += kHex[b & 15];
    }
    return name + ".tmp";
}

// Opens the regular file dirFd/real for reading without blocking or following a link.
SafeFileError OpenRegular(int dirFd, const std::string& real, Fd& out, struct stat* st) {
    const int fd = ::openat(dirFd, real.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        struct stat lst {};
        if (Kind(dirFd, real, &lst) == SAFE_LINK) return SAFE_LINK;
        return FromErrno(err);
    }
    out = Fd(fd);
    if (::fstat(fd, st) != 0) return SAFE_IO;
    if (!S_ISREG(st->st_mode)) return SAFE_NOT_FILE;
    return SAFE_OK;
}

}  // namespace

const char* SafeFile_ErrorText(SafeFileError error) {
    switch (error) {
    case SAFE_OK: return "done";
    case SAFE_BAD_NAME: return "the name could leave its folder";
    case SAFE_NOT_FOUND: return "not found";
    case SAFE_LINK: return "a symbolic link is on the way";
    case SAFE_NOT_FILE: return "not a regular file or folder where one is needed";
    case SAFE_TOO_LARGE: return "the file is too large";
    case SAFE_EXISTS: return "the target exists";
    case SAFE_IO: return "the file system refused it";
    }
    return "unknown";
}

void SafeFile_SetWriteFailureAfter(int64_t bytes) { g_failAfter.store(bytes); }

bool SafeFile_SyncWritten() {
    std::map<dev_t, int> folders;
    {
        Unsynced& u = Pending();
        const std::lock_guard<std::mutex> hold(u.lock);
        folders.swap(u.folders);
    }
    // One wait on the disk for each file system, however many files: the
    // bytes of every file replaced since, and the folders' entries naming
    // them, reach the disk together.
    bool ok = true;
    for (const auto& [device, fd] : folders) {
        ok = ::syncfs(fd) == 0 && ok;
        ::close(fd);
        g_syncs.fetch_add(1);
    }
    return ok;
}

bool SafeFile_HasUnsynced() {
    Unsynced& u = Pending();
    const std::lock_guard<std::mutex> hold(u.lock);
    return !u.folders.empty();
}

uint64_t SafeFile_SyncCount() { return g_syncs.load(); }

SafeFileWriter::~SafeFileWriter() { Abort(); }

SafeFileError SafeFileWriter::Open(const std::string& base, const std::string& name, int flags) {
    Abort();
    failure_ = SAFE_OK;
    written_ = 0;
    flags_ = flags;
    Fd dir;
    std::string last;
    SafeFileError e = OpenParent(base, name, (flags & SAFE_MAKE_FOLDERS) != 0, dir, &last);
    if (e != SAFE_OK) return failure_ = e;
    struct stat st {};
    // A folder of that name could never be replaced: refused before any byte.
    if (Kind(dir.Get(), last, &st) == SAFE_OK && S_ISDIR(st.st_mode)) return failure_ = SAFE_NOT_FILE;
    for (int attempt = 0; attempt < kTempTries; ++attempt) {
        const std::string temp = RandomTempName();
        // The new entry is charged with the write's floor.
        const int fd = ::openat(dir.Get(), temp.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
        if (fd >= 0) {
            fd_ = fd;
            dirFd_ = dir.Release();
            tempName_ = temp;
            targetName_ = last;
            return SAFE_OK;
        }
        if (errno != EEXIST) return failure_ = FromErrno(errno);
    }
    return failure_ = SAFE_IO;
}

SafeFileError SafeFileWriter::Write(const void* data, size_t size) {
    if (failure_ != SAFE_OK) return failure_;
    if (fd_ < 0) return SAFE_IO;
    if (!WriteAll(fd_, static_cast<const uint8_t*>(data), size, written_)) {
        Abort();
        return failure_ = SAFE_IO;
    }
    written_ += size;
    return SAFE_OK;
}

SafeFileError SafeFileWriter::Commit() {
    if (failure_ != SAFE_OK) return failure_;
    if (fd_ < 0) return SAFE_IO;
    // The open, the folder lookups and the rename: a fixed floor whatever
    // the size, so a loop of writes ends in the same frame on every machine.
    ScriptWork_Charge(FILE_WORK_WRITE_CALL_UNITS);
    const bool syncNow = (flags_ & SAFE_SYNC_NOW) != 0;
    bool ok = true;
    if (syncNow) {
        // The disk's wait of a file that must be durable before the call
        // returns (a save): a fixed floor too, whatever the disk takes.
        ScriptWork_Charge(FILE_WORK_WRITE_SYNC_UNITS);
        ok = ::fsync(fd_) == 0;
    }
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    // A durable file's bytes are on the disk already: the plain rename costs
    // nothing more.
    if (ok)
        ok = syncNow ? ::renameat(dirFd_, tempName_.c_str(), dirFd_, targetName_.c_str()) == 0
                     : ReplaceAtOnce(dirFd_, tempName_, targetName_);
    if (!ok) {
        const int err = errno;
        Abort();
        return failure_ = err == EISDIR ? SAFE_NOT_FILE : SAFE_IO;
    }
    // The rename is whole at once for every reader. It reaches the disk with
    // the folder's entry: now for a file that must be durable at once, else
    // with every other file written until the next SafeFile_SyncWritten.
    if (syncNow) {
        ::fsync(dirFd_);
        g_syncs.fetch_add(1);
    } else {
        NoteWritten(dirFd_);
    }
    ::close(dirFd_);
    dirFd_ = -1;
    tempName_.clear();
    return SAFE_OK;
}

void SafeFileWriter::Abort() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (dirFd_ >= 0) {
        if (!tempName_.empty()) ::unlinkat(dirFd_, tempName_.c_str(), 0);
        ::close(dirFd_);
    }
    dirFd_ = -1;
    tempName_.clear();
}

SafeFileError SafeFile_Write(const std::string& base, const std::string& name, const void* data, size_t size,
                             int flags) {
    SafeFileWriter w;
    SafeFileError e = w.Open(base, name, flags);
    if (e == SAFE_OK) e = w.Write(data, size);
    if (e == SAFE_OK) e = w.Commit();
    return e;
}

SafeFileError SafeFile_Append(const std::string& base, const std::string& name, const void* data, size_t size,
                              int flags) {
    ScriptWork_Charge(FILE_WORK_APPEND_CALL_UNITS);
    Fd dir;
    std::string last;
    SafeFileError e = OpenParent(base, name, (flags & SAFE_MAKE_FOLDERS) != 0, dir, &last);
    if (e != SAFE_OK) return e;
    // Non-blocking: a FIFO without a reader fails at once instead of waiting.
    const int raw = ::openat(dir.Get(), last.c_str(),
                             O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (raw < 0) {
        const int err = errno;
        struct stat lst {};
        if (Kind(dir.Get(), last, &lst) == SAFE_LINK) return SAFE_LINK;
        return FromErrno(err);
    }
    Fd fd(raw);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) return SAFE_IO;
    if (!S_ISREG(st.st_mode)) return SAFE_NOT_FILE;
    if (!WriteAll(fd.Get(), static_cast<const uint8_t*>(data), size, 0)) return SAFE_IO;
    return ::close(fd.Release()) == 0 ? SAFE_OK : SAFE_IO;
}

SafeFileError SafeFile_MakeFolders(const std::string& base, const std::string& name, unsigned mode) {
    Fd dir;
    return OpenFolderPath(base, name, true, dir, static_cast<mode_t>(mode));
}

SafeFileError SafeFile_MakeFolderPath(const std::string& path, unsigned mode) {
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return SAFE_BAD_NAME;
    // The longest part of the path that is a folder is the base; the rest is
    // made below it, one part at a time.
    std::string base = path;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string rest;
    for (;;) {
        struct stat st {};
        if (::stat(base.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return SAFE_NOT_FILE;
            break;
        }
        if (errno != ENOENT) return FromErrno(errno);
        const size_t slash = base.find_last_of('/');
        const std::string part = base.substr(slash + 1);
        // ".." below a missing folder cannot be made; "." adds nothing.
        if (part == "..") return SAFE_BAD_NAME;
        if (!part.empty() && part != ".") rest = rest.empty() ? part : part + "/" + rest;
        base = slash == 0 ? std::string("/") : base.substr(0, slash);
    }
    if (rest.empty()) return SAFE_OK;
    // A backslash in a part would split it for the name rules above.
    if (rest.find('\\') != std::string::npos) return SAFE_BAD_NAME;
    return SafeFile_MakeFolders(base, rest, mode);
}

SafeFileError SafeFile_Read(const std::string& base, const std::string& name, std::vector<uint8_t>& out,
                            uint64_t maxBytes) {
    out.clear();
    Fd dir;
    std::string last;
    SafeFileError e = OpenParent(base, name, false, dir, &last);
    if (e != SAFE_OK) return e;
    Fd fd;
    struct stat st {};
    e = OpenRegular(dir.Get(), last, fd, &st);
    if (e != SAFE_OK) return e;
    // The file is open: its open, size, reads and close, whatever it holds.
    ScriptWork_Charge(FILE_WORK_READ_CALL_UNITS);
    if (static_cast<uint64_t>(st.st_size) > maxBytes) return SAFE_TOO_LARGE;
    // A buffer too large for the allocator to keep lands in fresh pages,
    // as large as the reads made it (a file that grows while it is read
    // makes it larger than its size told); the caller's own is reused.
    struct FreshCharge {
        const std::vector<uint8_t>& out;
        size_t held;
        ~FreshCharge() {
            if (out.capacity() != held) ScriptWork_Charge(FileWork_BufferFreshUnits(out.capacity()));
        }
    } freshCharge{out, out.capacity()};
    // Read through a small buffer and appended: the bytes land in memory
    // once, never zeroed first (fresh memory costs more than the copy).
    out.reserve(static_cast<size_t>(st.st_size));
    const size_t chunkBytes = static_cast<size_t>(std::clamp<uint64_t>(static_cast<uint64_t>(st.st_size) + 1, 4096, kCopyChunk));
    const std::unique_ptr<uint8_t[]> chunkMemory(new uint8_t[chunkBytes]);
    uint8_t* const chunk = chunkMemory.get();
    for (;;) {
        // The file may change size while it is read; it is never read past the limit.
        if (out.size() >= maxBytes) {
            uint8_t probe = 0;
            const ssize_t more = ::read(fd.Get(), &probe, 1);
            if (more > 0) {
                out.clear();
                return SAFE_TOO_LARGE;
            }
            break;
        }
        const size_t want = static_cast<size_t>(std::min<uint64_t>(maxBytes - out.size(), chunkBytes));
        const ssize_t n = ::read(fd.Get(), chunk, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.clear();
            return SAFE_IO;
        }
        if (n == 0) break;
        out.insert(out.end(), chunk, chunk + n);
        ScriptWork_Charge(FileWork_ReadUnits(static_cast<uint64_t>(n)));
    }
    return SAFE_OK;
}

std::FILE* SafeFile_OpenRead(const std::string& base, const std::string& name, SafeFileError* error,
                             uint64_t* size) {
    SafeFileError ignored = SAFE_OK;
    if (error == nullptr) error = &ignored;
    Fd dir;
    std::string last;
    *error = OpenParent(base, name, false, dir, &last);
    if (*error != SAFE_OK) return nullptr;
    Fd fd;
    struct stat st {};
    *error = OpenRegular(dir.Get(), last, fd, &st);
    if (*error != SAFE_OK) return nullptr;
    // Reads of a regular file never block; the flag only mattered for the open.
    const int fl = ::fcntl(fd.Get(), F_GETFL);
    if (fl >= 0) ::fcntl(fd.Get(), F_SETFL, fl & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd.Get(), "rb");
    if (f == nullptr) {
        *error = SAFE_IO;
        return nullptr;
    }
    fd.Release();
    if (size != nullptr) *size = static_cast<uint64_t>(st.st_size);
    return f;
}

SafeFileError SafeFile_Stat(const std::string& base, const std::string& name, SafeFileInfo* info) {
    *info = SafeFileInfo();
    Fd dir;
    std::string last;
    SafeFileError e = OpenParent(base, name, false, dir, &last);
    if (e != SAFE_OK) return e;
    struct stat st {};
    e = Kind(dir.Get(), last, &st);
    if (e != SAFE_OK) return e;
    info->isFile = S_ISREG(st.st_mode);
    info->isFolder = S_ISDIR(st.st_mode);
    info->size = info->isFile ? static_cast<uint64_t>(st.st_size) : 0;
    info->device = static_cast<uint64_t>(st.st_dev);
    info->inode = static_cast<uint64_t>(st.st_ino);
    info->modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    info->changedNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return SAFE_OK;
}

SafeFileError SafeFile_List(const std::string& base, const std::string& name, std::vector<std::string>& out) {
    out.clear();
    Fd dir;
    SafeFileError e = OpenFolderPath(base, name, false, dir);
    if (e != SAFE_OK) return e;
    DIR* d = ::fdopendir(dir.Get());
    if (d == nullptr) return SAFE_IO;
    dir.Release();
    while (const dirent* entry = ::readdir(d)) {
        const std::string n = entry->d_name;
        if (n != "." && n != "..") out.push_back(n);
    }
    ::closedir(d);
    std::sort(out.begin(), out.end());
    // A script's listing of a folder of many thousand names costs what it
    // reads and sorts.
    ScriptWork_Charge(FileWork_ListUnits(out.size()));
    return SAFE_OK;
}

SafeFileError SafeFile_Remove(const std::string& base, const std::string& name) {
    Fd dir;
    std::string last;
    SafeFileError e = OpenParent(base, name, false, dir, &last);
    if (e != SAFE_OK) return e;
    if (::unlinkat(dir.Get(), last.c_str(), 0) != 0) return FromErrno(errno);
    NoteWritten(dir.Get());
    return SAFE_OK;
}

SafeFileError SafeFile_RenameNoReplace(const std::string& base, const std::string& from, const std::string& to) {
    Fd fromDir, toDir;
    std::string fromLast, toLast;
    SafeFileError e = OpenParent(base, from, false, fromDir, &fromLast);
    if (e != SAFE_OK) return e;
    e = OpenParent(base, to, false, toDir, &toLast);
    if (e != SAFE_OK) return e;
    // Refused at once when the target exists: a check followed by rename()
    // could still overwrite a file made in between.
    if (::renameat2(fromDir.Get(), fromLast.c_str(), toDir.Get(), toLast.c_str(), RENAME_NOREPLACE) != 0)
        return FromErrno(errno);
    NoteWritten(fromDir.Get());
    NoteWritten(toDir.Get());
    return SAFE_OK;
}

SafeFileError SafeFile_Rename(const std::string& base, const std::string& from, const std::string& to, int flags) {
    Fd fromDir, toDir;
    std::string fromLast, toLast;
    SafeFileError e = OpenParent(base, from, false, fromDir, &fromLast);
    if (e != SAFE_OK) return e;
    struct stat st {};
    e = Kind(fromDir.Get(), fromLast, &st);
    if (e != SAFE_OK) return e;
    if (!S_ISREG(st.st_mode)) return SAFE_NOT_FILE;
    e = OpenParent(base, to, (flags & SAFE_MAKE_FOLDERS) != 0, toDir, &toLast);
    if (e != SAFE_OK) return e;
    if (Kind(toDir.Get(), toLast, &st) == SAFE_OK && S_ISDIR(st.st_mode)) return SAFE_NOT_FILE;
    if (::renameat(fromDir.Get(), fromLast.c_str(), toDir.Get(), toLast.c_str()) != 0) return FromErrno(errno);
    NoteWritten(fromDir.Get());
    NoteWritten(toDir.Get());
    return SAFE_OK;
}

SafeFileError SafeFile_Copy(const std::string& fromBase, const std::string& fromName, const std::string& toBase,
                            const std::string& toName, int flags) {
    Fd dir;
    std::string last;
    SafeFileError e = OpenParent(fromBase, fromName, false, dir, &last);
    if (e != SAFE_OK) return e;
    Fd in;
    struct stat st {};
    e = OpenRegular(dir.Get(), last, in, &st);
    if (e != SAFE_OK) return e;
    SafeFileWriter w;
    e = w.Open(toBase, toName, flags);
    if (e != SAFE_OK) return e;
    std::vector<uint8_t> buf(kCopyChunk);
    // The source's bytes at the copy's read rate, charged once for all its
    // reads (however the kernel splits them), whether the copy ends or fails.
    uint64_t read = 0;
    struct ReadCharge {
        const uint64_t& bytes;
        ~ReadCharge() { ScriptWork_Charge(FileWork_CopyReadUnits(bytes)); }
    } charge{read};
    for (;;) {
        const ssize_t n = ::read(in.Get(), buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return SAFE_IO;  // the writer removes its temporary file
        if (n == 0) break;
        read += static_cast<uint64_t>(n);
        e = w.Write(buf.data(), static_cast<size_t>(n));
        if (e != SAFE_OK) return e;
    }
    return w.Commit();
}

namespace {
void SplitPath(const std::string& path, std::string* base, std::string* name) {
    const size_t slash = path.find_last_of('/');
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
    // assign(1, c) rather than a literal: gcc 12 warns wrongly about overlap
    // when a literal is assigned here.
    if (slash == std::string::npos)
        base->assign(1, '.');
    else if (slash == 0)
        base->assign(1, '/');
    else
        *base = path.substr(0, slash);
}
}  // namespace

SafeFileError SafeFile_WritePath(const std::string& path, const void* data, size_t size, int flags) {
    std::string base, name;
    SplitPath(path, &base, &name);
    return SafeFile_Write(base, name, data, size, flags);
}

SafeFileError SafeFile_AppendPath(const std::string& path, const void* data, size_t size) {
    std::string base, name;
    SplitPath(path, &base, &name);
    return SafeFile_Append(base, name, data, size);
}

std::string SafeFile_Resolve(const std::string& base, const std::string& name) {
    std::vector<std::string> parts;
    if (!SplitName(name, true, parts)) return base + name;
    std::string path = base;
    if (!path.empty() && path.back() != '/') path += '/';
    Fd cur;
    if (OpenBase(base, cur) != SAFE_OK) {
        for (size_t i = 0; i < parts.size(); ++i) path += (i ? "/" : "") + parts[i];
        return path;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) path += '/';
        if (cur.Get() < 0) {
            path += parts[i];
            continue;
        }
        const std::string real = FindEntry(cur.Get(), parts[i]);
        path += real;
        const int fd = ::openat(cur.Get(), real.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        cur = Fd(fd);
    }
    return path;
}
