#pragma once
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Counts what happens to the files of some folders, as the kernel tells it
// (inotify): a file opened or renamed into place, by this process or
// another. So a test sees how often the player opened a file or wrote one
// over, without timing anything. The kernel folds an event into the one
// before it when both are the same and not yet read: watch the event that
// comes between two of those counted (IN_CLOSE with IN_OPEN, IN_MOVED_FROM
// with IN_MOVED_TO) so that none is folded.
class FileEvents {
public:
    // Watches `folders` for the events of `mask` (IN_OPEN | IN_CLOSE, ...).
    FileEvents(const std::vector<std::string>& folders, uint32_t mask) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (const std::string& f : folders) {
            const int wd = fd_ >= 0 ? ::inotify_add_watch(fd_, f.c_str(), mask) : -1;
            if (wd >= 0) folders_[wd] = f;
            ok_ = ok_ && wd >= 0;
        }
    }
    ~FileEvents() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileEvents(const FileEvents&) = delete;
    FileEvents& operator=(const FileEvents&) = delete;

    bool Ok() const { return fd_ >= 0 && ok_; }

    // The events of `mask` met so far for `name` in `folder` (every watched
    // folder when empty); the count goes on from one call to the next.
    int Count(const std::string& name, uint32_t mask, const std::string& folder = {}) {
        Drain();
        int n = 0;
        for (const auto& [at, count] : counts_)
            if (at.name == name && (at.mask & mask) && (folder.empty() || folders_[at.wd] == folder)) n += count;
        return n;
    }
    // Whether the kernel dropped events (its queue ran over).
    bool Overflowed() {
        Drain();
        return overflow_;
    }

private:
    void Drain() {
        alignas(inotify_event) char buf[64 * 1024];
        for (;;) {
            const ssize_t got = ::read(fd_, buf, sizeof buf);
            if (got <= 0) return;
            for (ssize_t at = 0; at < got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                if (e->mask & IN_Q_OVERFLOW) overflow_ = true;
                if (e->len > 0) ++counts_[Key{e->wd, e->mask, std::string(e->name)}];
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
    }

    int fd_ = -1;
    bool ok_ = true;
    bool overflow_ = false;
    std::map<int, std::string> folders_;
    struct Key {
        int wd;
        uint32_t mask;
        std::string name;
        bool operator<(const Key& o) const {
            return wd != o.wd ? wd < o.wd : mask != o.mask ? mask < o.mask : name < o.name;
        }
    };
    std::map<Key, int> counts_;
};
