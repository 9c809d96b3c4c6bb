#include "platform/PlayersFiles.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/KitTime.h"
#include "platform/SafeFile.h"

namespace {

// What the player left a file at: its size, and how many of those bytes are its own.
struct Entry {
    uint64_t size = 0;
    uint64_t own = 0;
};

struct Record {
    std::mutex lock;
    std::string folder;  // ends in "/"; empty: nothing is recorded
    std::string parent;
    std::string name;
    std::map<std::string, Entry> entries;
    bool changed = false;  // entries differ from what the record on disk holds
    bool written = false;  // the record was written in this run (at lastWriteUs)
    int64_t lastWriteUs = 0;
};

Record& R() {
    static Record r;
    return r;
}

// A record of this size holds tens of thousands of screenshots; a larger one
// is no record of ours and is read as empty.
constexpr uint64_t kRecordMaxBytes = uint64_t{4} << 20;

// One line a file: "<size> <own bytes> <name>"; the name runs to the line's end.
std::map<std::string, Entry> Parse(const std::string& text) {
    std::map<std::string, Entry> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const size_t a = line.find(' ');
        const size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
        if (b == std::string::npos || a == 0 || b == a + 1 || b + 1 >= line.size()) continue;
        const std::string name = line.substr(b + 1);
        if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) continue;
        const auto number = [](const std::string& s, uint64_t* v) {
            if (s.empty() || s.size() > 19 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return false;
            *v = std::stoull(s);
            return true;
        };
        Entry e;
        if (!number(line.substr(0, a), &e.size) || !number(line.substr(a + 1, b - a - 1), &e.own) || e.own > e.size)
            continue;
        out[name] = e;
    }
    return out;
}

// Writes the record (replaced whole, never half). Called with the lock held.
void Save(Record& r) {
    r.changed = false;
    r.written = true;
    r.lastWriteUs = KitTime_GetMicroseconds();
    std::string text;
    for (const auto& [name, e] : r.entries)
        text += std::to_string(e.size) + " " + std::to_string(e.own) + " " + name + "\n";
    if (text.empty()) {
        SafeFile_Remove(r.parent, r.name);
        return;
    }
    // Written every few seconds at most, so it is durable at once.
    SafeFile_Write(r.parent, r.name, text.data(), text.size(), SAFE_SYNC_NOW);
}

// The name, as the disk spells it, of the file at path when it lies at the
// top of the recorded folder; empty otherwise. Called with the lock held.
std::string NameInFolder(const Record& r, const std::string& path) {
    if (r.folder.empty() || path.size() <= r.folder.size() || path.compare(0, r.folder.size(), r.folder) != 0)
        return {};
    const std::string rest = path.substr(r.folder.size());
    if (rest.find('/') != std::string::npos || rest.find('\\') != std::string::npos) return {};
    const std::string found = SafeFile_Resolve(r.folder, rest);
    const size_t slash = found.find_last_of('/');
    return slash == std::string::npos ? found : found.substr(slash + 1);
}

// The size of the regular file name at the folder's top, or false.
bool SizeOf(const Record& r, const std::string& name, uint64_t* size) {
    SafeFileInfo info;
    if (SafeFile_Stat(r.folder, name, &info) != SAFE_OK || !info.isFile) return false;
    *size = info.size;
    return true;
}

}  // namespace

void PlayersFiles_Open(const std::string& folder, const std::string& parent, const std::string& recordName) {
    Record& r = R();
    const std::lock_guard<std::mutex> hold(r.lock);
    if (!r.folder.empty() && r.changed) Save(r);  // what the record open before still owed its file
    r.folder = folder;
    if (!r.folder.empty() && r.folder.back() != '/') r.folder += '/';
    r.parent = parent;
    r.name = recordName;
    r.entries.clear();
    r.changed = false;
    r.written = false;
    std::vector<uint8_t> bytes;
    if (SafeFile_Read(parent, recordName, bytes, kRecordMaxBytes) != SAFE_OK) return;
    r.entries = Parse(std::string(bytes.begin(), bytes.end()));
    // A file deleted or written by someone else since is no longer the player's alone.
    bool dropped = false;
    for (auto it = r.entries.begin(); it != r.entries.end();) {
        uint64_t size = 0;
        if (SizeOf(r, it->first, &size) && size == it->second.size) {
            ++it;
        } else {
            it = r.entries.erase(it);
            dropped = true;
        }
    }
    if (dropped) Save(r);
}

void PlayersFiles_Close() {
    Record& r = R();
    const std::lock_guard<std::mutex> hold(r.lock);
    if (!r.folder.empty() && r.changed) Save(r);
    r.folder.clear();
    r.changed = false;
    r.entries.clear();
}

uint64_t PlayersFiles_OwnBytes(const std::string& name, uint64_t size) {
    Record& r = R();
    const std::lock_guard<std::mutex> hold(r.lock);
    const auto it = r.entries.find(name);
    if (it == r.entries.end() || it->second.size != size) return 0;
    return it->second.own;
}

void PlayersFiles_Wrote(const std::string& path, uint64_t own) {
    Record& r = R();
    const std::lock_guard<std::mutex> hold(r.lock);
    const std::string name = NameInFolder(r, path);
    if (name.empty()) return;
    uint64_t size = 0;
    if (SizeOf(r, name, &size))
        r.entries[name] = Entry{size, std::min(own, size)};
    else
        r.entries.erase(name);
    r.changed = true;
}

void PlayersFiles_Appended(const std::string& path, uint64_t bytes) {
    Record& r = R();
    const std::lock_guard<std::mutex> hold(r.lock);
    const std::string name = NameInFolder(r, path);
    if (name.empty()) return;
    uint64_t size = 0;
    const bool there = SizeOf(r, name, &size);
    const auto it = r.entries.find(name);
    const Entry before = it == r.entries.end() ? Entry{} : it->second;
    // Only what the record holds, and these bytes after it: a file that was
    // not there before (the append made it) starts at nothing.
    if (there && size >= bytes && before.size == size - bytes)
        r.entries[name] = Entry{size, before.own + bytes};
    else if (it != r.entries.end())
        r.entries.erase(it);
    else
        return;
    r.changed = true;
}

void PlayersFiles_Removed(const std::string& path) {
    Record& r = R();
    const std::lock_guard<std::mutex> hold(r.lock);
    const std::string name = NameInFolder(r, path);
    if (!name.empty() && r.entries.erase(name) != 0) r.changed = true;
}

void PlayersFiles_Flush() {
    Record& r = R();
    const std::lock_guard<std::mutex> hold(r.lock);
    if (r.folder.empty() || !r.changed) return;
    // A clock set back (a virtual one started again) counts as time gone by.
    const int64_t since = KitTime_GetMicroseconds() - r.lastWriteUs;
    if (r.written && since >= 0 && since < PLAYERS_FILES_WRITE_EVERY_US) return;
    Save(r);
}

void PlayersFiles_FlushNow() {
    Record& r = R();
    const std::lock_guard<std::mutex> hold(r.lock);
    if (!r.folder.empty() && r.changed) Save(r);
}
