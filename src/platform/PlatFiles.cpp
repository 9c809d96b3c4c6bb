#include "platform/PlatFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

// Writes all of buf; false on any short or failed write.
bool WriteAll(int fd, const char* buf, size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, buf, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        buf += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

bool CopyBytes(int in, int out) {
    char buf[65536];
    for (;;) {
        const ssize_t got = ::read(in, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (!WriteAll(out, buf, static_cast<size_t>(got))) return false;
    }
}

}  // namespace

bool Plat_CreateFolder(const std::string& path) {
    if (path.empty()) return false;
    if (::mkdir(path.c_str(), 0755) == 0) return true;
    struct stat st {};
    return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Plat_CopyFileReplacing(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty()) return false;
    // Non-blocking, so a FIFO named as the source cannot hang the game; only a
    // plain file is copied.
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    // The temporary file lives in the destination's folder so the rename stays
    // on one file system and replaces the destination in one step.
    const size_t slash = to.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : to.substr(0, slash + 1);
    std::vector<char> temp(folder.begin(), folder.end());
    const std::string pattern = (slash == std::string::npos ? "/" : "") + std::string(".vorn-copy-XXXXXX");
    temp.insert(temp.end(), pattern.begin(), pattern.end());
    temp.push_back('\0');
    const int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = ::fchmod(out, 0644) == 0 && CopyBytes(in, out) && ::fsync(out) == 0;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (ok) ok = ::rename(temp.data(), to.c_str()) == 0;
    if (!ok) ::unlink(temp.data());
    return ok;
}
