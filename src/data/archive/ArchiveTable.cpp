// The table of open archives, the lookup of the archive that stands for a folder
// of a path, the settings start-up hands over, and preloading.
#include "data/archive/ArchiveMount.h"

#include "data/FileHelpers.h"
#include "data/FullPath.h"
#include "data/GameFiles.h"
#include "data/PathResolve.h"
#include "data/TextEncoding.h"
#include "data/archive/ArchiveDiscovery.h"
#include "data/archive/ArchiveSettings.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Archive_SetExtension stores only extensions of 1 to 63 characters; a longer one leaves it empty,
// like an empty one.
std::string s_Extension;                // without the dot; empty: "DXA"
// Unset and empty both reach Archive::OpenImage and Archive::OpenDisk as an empty key string.
std::optional<std::string> s_KeyString;
// Unset means the folder Path_GetExeDir gives.
std::optional<std::string> s_LookupRoot;
// Set by OpenCachedAs on each failure; when the archive itself refused to open, the text is
// prefixed by its disk path.
std::string s_LastError;
// Archives whose failure to open was already reported (see ReportUnreadable).
std::set<std::string> s_Reported;  // archives reported since the log was started
std::vector<std::string> s_Unreadable;  // every report of the run, each once (stderr, boxes)
void (*s_UnreadableLog)(const std::string& line) = nullptr;

// Entries are emptied in place when closed and refilled by later opens, so an index stays tied to
// its archive while it is open. s_TableCount counts the entries that hold an archive.
std::vector<ArchiveTableEntry> s_Table;  // index stable; a closed entry has no archive
int s_TableCount = 0;

struct LastLookup {
    int index = -1;
    std::string path;       // the archive's path with its extension
    std::string baseUpper;  // that path without .extension, upper case
} s_LastLookup;

// Only ASCII letters change; bytes of multibyte UTF-8 characters stay as they are, so the
// case-blind comparisons here are case-blind for ASCII alone.
std::string AsciiUpper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return s;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && AsciiUpper(a) == AsciiUpper(b);
}

// An archive that exists but cannot be opened (cut short, damaged, or packed
// with a key other than the game's) makes every file in it look missing, and
// the messages the player then sees say "not found". The true reason goes to
// stderr (and the player's error log) once per archive, beside those messages.
void ReportUnreadable(const std::string& diskPath, const std::string& error) {
    // A failed insert means this archive was already reported since the set was last cleared, so
    // nothing is printed or logged.
    if (!s_Reported.insert(diskPath).second) return;
    const std::string line = "The data archive " + diskPath + " cannot be read (" + error +
                             "): it is damaged, or it was packed with a key that does not match this game's.";
    // s_Unreadable is never cleared, so after Archive_ForgetReportedFailures a repeated line
    // reaches the log callback again but not stderr or the list.
    if (std::find(s_Unreadable.begin(), s_Unreadable.end(), line) == s_Unreadable.end()) {
        s_Unreadable.push_back(line);
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    if (s_UnreadableLog) s_UnreadableLog(line);
}

// The root is made absolute and trailing slashes are stripped, except that "/" stays "/", which
// Archive_FindForPath treats as every folder being below it.
std::string LookupRoot() {
    std::string root = File_MakeFullPath(s_LookupRoot ? *s_LookupRoot : Path_GetExeDir());
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

// Opens a new entry, or reuses one stored under `storedPath`.
int OpenCachedAs(const std::string& storedPath, const std::string& diskPath, int hint, bool wholeFile) {
    // A hint counts only when its entry is open and stored under exactly this path. Otherwise the
    // table is searched ignoring ASCII case, so differently cased spellings of one archive share
    // an entry.
    if (hint >= 0 && hint < int(s_Table.size()) && s_Table[size_t(hint)].archive &&
        s_Table[size_t(hint)].path == storedPath) {
        ++s_Table[size_t(hint)].refCount;
        return hint;
    }
    for (size_t i = 0; i < s_Table.size(); ++i) {
        if (s_Table[i].archive && EqualIgnoringCase(s_Table[i].path, storedPath)) {
            ++s_Table[i].refCount;
            return int(i);
        }
    }
    // A full table first drops entries whose count is 0 or below; the open fails only when that
    // frees nothing.
    if (s_TableCount >= ARCHIVE_TABLE_SIZE) Archive_CloseUnused(false);
    if (s_TableCount >= ARCHIVE_TABLE_SIZE) {
        s_LastError = "too many open archives";
        return -1;
    }
    // A link, FIFO or folder in the archive's place is no archive file.
    uint64_t size = 0;
    std::FILE* file = GameFiles_OpenPath(diskPath, nullptr, &size);
    if (file == nullptr) {
        s_LastError = "no archive file";
        return -1;
    }
    const std::string key = s_KeyString ? *s_KeyString : std::string();
    std::unique_ptr<Archive> archive;
    std::string error;
    // A whole-file open reads the file into memory, and a failed allocation or short read becomes
    // the error text instead of an exception. A disk open closes this file and lets
    // Archive::OpenDisk reopen the path itself.
    if (wholeFile) {
        std::vector<uint8_t> image;
        try {
            image.resize(static_cast<size_t>(size));
        } catch (const std::bad_alloc&) {
            error = "not enough memory for the archive image";
        } catch (const std::length_error&) {
            error = "not enough memory for the archive image";
        }
        if (error.empty() && std::fread(image.data(), 1, image.size(), file) != image.size())
            error = "archive file cannot be read";
        std::fclose(file);
        if (error.empty()) archive = Archive::OpenImage(std::move(image), key, true, &error);
    } else {
        std::fclose(file);
        archive = Archive::OpenDisk(diskPath, key, &error);
    }
    // An archive that exists but is refused is reported; a missing file above only sets
    // s_LastError.
    if (!archive) {
        s_LastError = diskPath + ": " + error;
        ReportUnreadable(diskPath, error);
        return -1;
    }
    // The first empty entry is reused, and the vector grows only when there is none. The new entry
    // starts at a count of 1 for this caller.
    size_t index = 0;
    while (index < s_Table.size() && s_Table[index].archive) ++index;
    if (index == s_Table.size()) s_Table.emplace_back();
    s_Table[index] = ArchiveTableEntry{1, std::move(archive), storedPath, diskPath};
    ++s_TableCount;
    return int(index);
}

// Writes the low `bytes` bytes of v, most significant first when bigEndian. Example: v 0x263A in 2
// bytes gives 26 3A big-endian and 3A 26 little-endian.
void PutUnit(std::string& out, uint32_t v, int bytes, bool bigEndian) {
    for (int i = 0; i < bytes; ++i) {
        int shift = bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
        out += char(uint8_t(v >> shift));
    }
}

}  // namespace

// Codes 65001 and 32764 pass the bytes through. Codes 1200 and 1201 write 16-bit units, little-
// and big-endian. Codes 32766 and 32767 write one 32-bit code point per character, little- and
// big-endian. Every other code goes to the code-page converter.
std::string Archive_FromUtf8(uint32_t charCode, const std::string& utf8) {
    switch (charCode) {
    case 65001:
    case 32764:
        return utf8;
    case 1200:
    case 1201: {
        std::string out;
        for (char16_t u : Text_Utf8ToWide(utf8)) PutUnit(out, u, 2, charCode == 1201);
        return out;
    }
    case 32766:
    case 32767: {
        std::u16string w = Text_Utf8ToWide(utf8);
        std::string out;
        for (size_t i = 0; i < w.size(); ++i) {
            uint32_t cp = w[i];
            // A high surrogate followed by a low one is joined into one code point; an unpaired
            // one is written as it stands. Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
            // = 0x1F600.
            if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000)
                cp = 0x10000 + ((cp - 0xD800) << 10) + (w[++i] - 0xDC00);
            PutUnit(out, cp, 4, charCode == 32767);
        }
        return out;
    }
    default:
        return Text_Utf8ToCodePageNumber(utf8, int(charCode));
    }
}

// Reverses Archive_FromUtf8 for the same codes. The loop bounds drop a trailing odd byte in the
// 16-bit forms and 1 to 3 trailing bytes in the 32-bit forms.
std::string Archive_ToUtf8(uint32_t charCode, const std::string& bytes) {
    switch (charCode) {
    case 65001:
    case 32764:
        return bytes;
    case 1200:
    case 1201: {
        std::u16string w;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            uint8_t a = uint8_t(bytes[i]), b = uint8_t(bytes[i + 1]);
            w += char16_t(charCode == 1201 ? (a << 8 | b) : (b << 8 | a));
        }
        return Text_WideToUtf8(w);
    }
    case 32766:
    case 32767: {
        std::u16string w;
        for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
            uint32_t cp = 0;
            for (int k = 0; k < 4; ++k) {
                uint32_t byte = uint8_t(bytes[i + size_t(k)]);
                cp |= byte << (charCode == 32767 ? 8 * (3 - k) : 8 * k);
            }
            // Values past the Unicode range become U+FFFD, and values above 0xFFFF are split back
            // into a surrogate pair.
            if (cp >= 0x110000) cp = 0xFFFD;
            if (cp >= 0x10000) {
                w += char16_t(0xD800 + ((cp - 0x10000) >> 10));
                w += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                w += char16_t(cp);
            }
        }
        return Text_WideToUtf8(w);
    }
    default:
        return Text_CodePageNumberToUtf8(bytes, int(charCode));
    }
}

void Archive_SetExtension(const std::string& extension) {
    Archive_InitLayer();
    s_Extension = !extension.empty() && extension.size() <= 63 ? extension : std::string();
}

void Archive_SetKeyString(const char* keyString) {
    Archive_InitLayer();
    if (!keyString) {
        s_KeyString.reset();
        return;
    }
    std::string k(keyString);
    // Longer strings are cut to ARCHIVE_MAX_KEY_STRING bytes. An empty string is kept, and opens
    // then pass it on just as they do with no key.
    if (k.size() > ARCHIVE_MAX_KEY_STRING) k.resize(ARCHIVE_MAX_KEY_STRING);
    s_KeyString = k;
}

// The cached lookup is dropped because a folder found under the old root may not lie below the new
// one.
void Archive_SetLookupRoot(const std::string& folder) {
    s_LookupRoot = folder;
    s_LastLookup = LastLookup{};
}

const std::string& Archive_LastError() { return s_LastError; }

void Archive_ForgetReportedFailures() { s_Reported.clear(); }

const std::vector<std::string>& Archive_UnreadableReports() { return s_Unreadable; }

void Archive_SetUnreadableLog(void (*log)(const std::string& line)) { s_UnreadableLog = log; }

int Archive_OpenCached(const std::string& path, int indexHint, bool wholeFile) {
    // The path is stored in the table as given but opened as Path_ResolveCase spells it on disk.
    return OpenCachedAs(path, Path_ResolveCase(path), indexHint, wholeFile);
}

// A path under the folder of the last hit reuses that entry. Otherwise each folder of the absolute
// path below the lookup root is tried as <folder>.<ext>, shortest first, and the first that opens
// wins. Each success raises that entry's count by one.
int Archive_FindForPath(const std::string& path, int* archiveIndex, std::string* inArchivePath) {
    const std::string full = File_MakeFullPath(path);
    const std::string upper = AsciiUpper(full);
    int index = -1;
    std::string rest;

    // The prefix test is case-blind and needs a '/' right after the folder, so /GAME/DATA does not
    // match /GAME/DATA2/x.
    if (s_LastLookup.index >= 0 && upper.size() > s_LastLookup.baseUpper.size() &&
        upper.compare(0, s_LastLookup.baseUpper.size(), s_LastLookup.baseUpper) == 0 &&
        upper[s_LastLookup.baseUpper.size()] == '/') {
        // Opening with the cached index as hint only raises that entry's count.
        index = Archive_OpenCached(s_LastLookup.path, s_LastLookup.index, false);
        if (index < 0) return -1;
        // `rest` keeps the path's own case; only the matching uses upper case.
        rest = full.substr(s_LastLookup.baseUpper.size() + 1);
    } else {
        const std::string root = AsciiUpper(LookupRoot());
        const std::string ext = s_Extension.empty() ? "DXA" : s_Extension;
        // Every folder of the path below the lookup root, shortest first; the
        // file name itself is never tried.
        size_t pos = 1;
        // Example: with root /game and full path /game/data/img/a.png, the walk tries
        // /game/data.DXA, then /game/data/img.DXA. /game is not below the root, and the loop
        // returns -1 after the last slash.
        while (true) {
            const size_t slash = full.find('/', pos);
            if (slash == std::string::npos) return -1;
            if (slash == pos) return -1;  // an empty component ends the walk
            const std::string folder = full.substr(0, slash);
            const std::string folderUpper = upper.substr(0, slash);
            // The folder must extend the root past a '/', so the root folder itself is never a
            // candidate, unless the root is "/".
            const bool below = root == "/" || (folderUpper.size() > root.size() &&
                                               folderUpper.compare(0, root.size(), root) == 0 &&
                                               folderUpper[root.size()] == '/');
            if (below) {
                const std::string candidate = folder + "." + ext;
                index = Archive_OpenCached(candidate, -1, false);
                if (index >= 0) {
                    rest = full.substr(slash + 1);
                    // Only a walk hit updates the cache; a hit on the cached folder leaves it as
                    // it is.
                    s_LastLookup = LastLookup{index, candidate, folderUpper};
                    break;
                }
            }
            pos = slash + 1;
        }
    }
    if (archiveIndex) *archiveIndex = index;
    // The rest is converted with the character code of the archive just found. Both branches
    // return before this point when no archive opened, so index is valid here.
    if (inArchivePath) *inArchivePath = Archive_FromUtf8(s_Table[size_t(index)].archive->CharCode(), rest);
    return 0;
}

// Closed entries keep their slot for reuse. The cached lookup is dropped when it named a closed
// entry, so the fast path never reopens a stale index.
void Archive_CloseUnused(bool all) {
    for (size_t i = 0; i < s_Table.size(); ++i) {
        if (s_Table[i].archive && (all || s_Table[i].refCount <= 0)) {
            s_Table[i] = ArchiveTableEntry{};
            --s_TableCount;
            if (s_LastLookup.index == int(i)) s_LastLookup = LastLookup{};
        }
    }
}

// Null for an index out of range or an entry with no archive.
const ArchiveTableEntry* Archive_TableEntry(int index) {
    if (index < 0 || index >= int(s_Table.size()) || !s_Table[size_t(index)].archive) return nullptr;
    return &s_Table[size_t(index)];
}

ArchiveTableEntry* Archive_MutableTableEntry(int index) {
    return const_cast<ArchiveTableEntry*>(Archive_TableEntry(index));
}

int Archive_TableCount() { return s_TableCount; }

// The async argument is unused: the file is read whole into memory now.
int Archive_Preload(const std::string& path, int /*async*/) {
    Archive_InitLayer();
    const std::string full = File_MakeFullPath(path);
    // Stored upper-cased, as release looks it up; read from disk as spelled.
    return OpenCachedAs(AsciiUpper(full), Path_ResolveCase(full), -1, true) >= 0 ? 0 : -1;
}

// Matches exactly the upper-cased full path that Archive_Preload stores. It lowers that count no
// further than 0, then closes every archive at 0 or below, not only this one.
void Archive_Release(const std::string& path) {
    const std::string key = AsciiUpper(File_MakeFullPath(path));
    for (ArchiveTableEntry& e : s_Table) {
        if (e.archive && e.path == key) {
            if (e.refCount > 0) --e.refCount;
            Archive_CloseUnused(false);
            return;
        }
    }
}

// MemAvailable is read in kB; with no /proc/meminfo or no such line the budget is 0. Example:
// 8,000,000 kB gives 8,192,000,000 / 10 * 6 = 4,915,200,000 bytes, which the cap brings down to
// 3,145,728,000.
uint64_t Archive_PreloadBudget() {
    uint64_t availableKb = 0;
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        if (line.rfind("MemAvailable:", 0) == 0) {
            std::istringstream(line.substr(13)) >> availableKb;
            break;
        }
    }
    const uint64_t budget = availableKb * 1024 / 10 * 6;
    return budget < ARCHIVE_PRELOAD_BUDGET_CAP ? budget : ARCHIVE_PRELOAD_BUDGET_CAP;
}

std::vector<std::string> Archive_PreloadForStartup(const std::string& baseDir, const std::string& dataDirName,
                                                   uint64_t budget) {
    // Trailing slashes and backslashes are dropped from the name, and baseDir gets one, so "data/"
    // and "data" give the same candidates.
    std::string name = dataDirName;
    while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.pop_back();
    std::string base = baseDir;
    if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
    // Preloading always looks for ".vorn", whatever extension the descriptor chose.
    std::vector<std::string> candidates;
    // An empty name: the data folder is baseDir itself, and only the archives in it count.
    const std::string single = name.empty() ? std::string() : Path_ResolveCase(base + name + ".vorn");
    std::error_code ec;
    // A regular file <base><name>.vorn is preloaded alone; otherwise the data folder's own
    // archives are listed.
    if (!single.empty() && fs::is_regular_file(single, ec)) {
        candidates.push_back(single);
    } else if (name.empty() || !fs::is_symlink(fs::symlink_status(Path_ResolveCase(base + name), ec))) {
        // A data folder that is a link is never listed: it is not the game's.
        const std::string gameFolder = name.empty() ? base : Path_ResolveCase(base + name) + "/";
        for (const std::string& file : Archive_ListFolderArchives(gameFolder, ".vorn"))
            candidates.push_back(gameFolder + file);
    }
    std::vector<std::string> preloaded;
    for (const std::string& path : candidates) {
        const uint64_t size = fs::file_size(path, ec);
        // A file that cannot be sized, is empty, reaches 128 MiB or reaches the budget left is
        // skipped. A failed preload costs no budget. Example: with a budget of 200 MiB, files of
        // 100 and 120 MiB give one load, since 120 reaches the 100 left.
        if (ec || size == 0 || size >= ARCHIVE_PRELOAD_FILE_LIMIT || size >= budget) continue;
        if (Archive_Preload(path) != 0) continue;
        budget -= size;
        preloaded.push_back(path);
    }
    return preloaded;
}
