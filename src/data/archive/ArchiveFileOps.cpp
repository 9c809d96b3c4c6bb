// The archive-aware set of stream operations: open files in numbered slots,
// member streams or disk streams behind them, and folder searches that look
// inside an archive when a folder of the pattern is one.
#include "data/archive/ArchiveMount.h"

#include "data/archive/ArchiveStream.h"

#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>

namespace {

// One open stream: either a disk stream from the underlying ops or a member stream of the archive
// at archiveIndex. `used` marks the slot as taken, and resetting the slot to a default one frees
// it.
struct ArchiveFileSlot {
    bool used = false;
    bool inArchive = false;
    FileStream disk = nullptr;
    int archiveIndex = -1;
    std::unique_ptr<ArchiveStream> member;
};

// One open search: either an archive search with the table index it holds a reference on, or a
// disk search id.
struct SearchState {
    bool inArchive = false;
    int archiveIndex = -1;
    ArchiveSearch search;
    int64_t diskSearch = -1;
};

// Held by OpenFile, CloseFile and Archive_EndLayer around slot-table and count changes.
std::mutex s_Lock;
std::vector<ArchiveFileSlot> s_Slots;
int s_SlotsInUse = 0;
// Ids come from s_NextSearch and are not reused within a run.
std::map<int64_t, SearchState> s_Searches;
int64_t s_NextSearch = 0;
bool s_Registered = false;

const FileStreamOps& Disk() { return File_DiskStreamOps(); }

// The kit's log stands here until the platform serves one.
void KitLog(const char* line) { std::fputs(line, stderr); }

// A handle is the slot index with the ARCHIVE_STREAM_TAG bits set. A value without the tag, with
// bits above 32, past the table or naming a free slot yields null, so the callers return -1 or 0.
ArchiveFileSlot* SlotOf(FileStream stream) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(stream);
    if ((v & ARCHIVE_STREAM_TAG) != ARCHIVE_STREAM_TAG || (v >> 32) != 0) return nullptr;
    const size_t slot = v & ~uintptr_t(ARCHIVE_STREAM_TAG);
    if (slot >= s_Slots.size() || !s_Slots[slot].used) return nullptr;
    return &s_Slots[slot];
}

// Balances each successful Archive_FindForPath in this file. The count is never taken below zero.
void DropReference(int index) {
    if (ArchiveTableEntry* e = Archive_MutableTableEntry(index))
        if (e->refCount > 0) --e->refCount;
}

// Returns false without filling the slot when no archive covers the path or the member cannot be
// opened. In the second case the reference taken by the lookup is given back.
bool TryArchive(ArchiveFileSlot& slot, const char* path) {
    int index = -1;
    std::string inPath;
    if (Archive_FindForPath(path, &index, &inPath) != 0) return false;
    std::string error;
    std::unique_ptr<ArchiveStream> member =
        ArchiveStream::Open(*Archive_MutableTableEntry(index)->archive, inPath, &error);
    if (!member) {
        DropReference(index);
        return false;
    }
    slot.inArchive = true;
    slot.archiveIndex = index;
    slot.member = std::move(member);
    return true;
}

bool TryDisk(ArchiveFileSlot& slot, const char* path, int useCache, int blockRead, int async) {
    slot.disk = Disk().Open(path, useCache, blockRead, async);
    slot.inArchive = false;
    return slot.disk != nullptr;
}

// With 0, archives are tried before disk. With any other value, disk is tried before archives.
int s_Priority = 0;

FileStream OpenFile(const char* path, int useCache, int blockRead, int async) {
    if (!path) return nullptr;
    std::lock_guard<std::mutex> lock(s_Lock);
    // Slots are allocated on the first open, and at that point unused archives are closed with the
    // non-forcing flag.
    if (s_Slots.empty()) {
        s_Slots.resize(ARCHIVE_FILE_SLOTS);
        Archive_CloseUnused(false);
    }
    // Because fewer than ARCHIVE_FILE_SLOTS slots are in use, the scan below always finds a free
    // one.
    if (s_SlotsInUse >= ARCHIVE_FILE_SLOTS) {
        KitLog("同時に開けるファイルの数が限界を超えました\n");
        return nullptr;
    }
    size_t n = 0;
    while (s_Slots[n].used) ++n;
    ArchiveFileSlot& slot = s_Slots[n];
    bool ok;
    if (s_Priority == 0)
        ok = TryArchive(slot, path) || TryDisk(slot, path, useCache, blockRead, async);
    else
        ok = TryDisk(slot, path, useCache, blockRead, async) || TryArchive(slot, path);
    if (!ok) {
        // Clears anything a failed attempt left in the slot.
        slot = ArchiveFileSlot{};
        return nullptr;
    }
    slot.used = true;
    ++s_SlotsInUse;
    // Slot 2, for example, becomes the handle 2 | ARCHIVE_STREAM_TAG.
    return reinterpret_cast<FileStream>(uintptr_t(n) | ARCHIVE_STREAM_TAG);
}

int CloseFile(FileStream stream) {
    std::lock_guard<std::mutex> lock(s_Lock);
    ArchiveFileSlot* slot = SlotOf(stream);
    if (!slot) return -1;
    int result = 0;
    if (slot->inArchive) {
        // The member stream is destroyed before its archive's reference is dropped, so the archive
        // is still counted while the stream goes away.
        slot->member.reset();
        DropReference(slot->archiveIndex);
    } else {
        result = Disk().Close(slot->disk);
    }
    *slot = ArchiveFileSlot{};
    --s_SlotsInUse;
    return result;
}

int64_t TellFile(FileStream stream) {
    ArchiveFileSlot* slot = SlotOf(stream);
    if (!slot) return -1;
    return slot->inArchive ? int64_t(slot->member->Tell()) : Disk().Tell(slot->disk);
}

int SeekFile(FileStream stream, int64_t offset, int origin) {
    ArchiveFileSlot* slot = SlotOf(stream);
    if (!slot) return -1;
    return slot->inArchive ? slot->member->Seek(offset, origin) : Disk().Seek(slot->disk, offset, origin);
}

size_t ReadFile(void* buffer, size_t itemSize, size_t count, FileStream stream) {
    ArchiveFileSlot* slot = SlotOf(stream);
    if (!slot || !buffer) return 0;
    if (!slot->inArchive) return Disk().Read(buffer, itemSize, count, slot->disk);
    int64_t n = slot->member->Read(buffer, itemSize, count);
    // A negative member read is reported as 0 items.
    return n < 0 ? 0 : size_t(n);
}

int EofFile(FileStream stream) {
    ArchiveFileSlot* slot = SlotOf(stream);
    if (!slot) return -1;
    // A member at its end reports -1, otherwise 0.
    return slot->inArchive ? (slot->member->Eof() ? -1 : 0) : Disk().Eof(slot->disk);
}

// Reports 1 for every stream.
int IdleFile(FileStream) { return 1; }

int IsInArchive(FileStream stream) {
    ArchiveFileSlot* slot = SlotOf(stream);
    if (!slot) return -1;
    return slot->inArchive ? 1 : 0;
}

int SetCurrentDir(const char* path) { return Disk().SetCurrentDir(path); }
int GetCurrentDir(std::string* out) { return Disk().GetCurrentDir(out); }
int GetCurrentDirSized(std::string* out, size_t capacity) {
    // The disk ops may leave the sized getter null. In that case the unsized getter is used and
    // `capacity` is ignored.
    return Disk().GetCurrentDirSized ? Disk().GetCurrentDirSized(out, capacity) : Disk().GetCurrentDir(out);
}

FileDateTime LocalDate(uint64_t fileTime) {
    // A zero file time gives a zeroed date.
    if (fileTime == 0) return FileDateTime{};
    const std::time_t t = std::time_t(Archive_FileTimeToUnix(fileTime));
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return FileDateTime{};
    // struct tm counts years from 1900 and months from 0.
    return FileDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void Describe(const Archive& archive, const ArchiveFindRecord& r, FileFindInfo* info) {
    if (!info) return;
    info->name = Archive_ToUtf8(archive.CharCode(), r.name);
    info->directory = r.isDirectory ? 1 : 0;
    // Sizes past INT64_MAX are clamped so they cannot turn negative.
    info->size = int64_t(r.size > uint64_t(INT64_MAX) ? INT64_MAX : r.size);
    info->created = LocalDate(r.creationTime);
    info->lastWrite = LocalDate(r.writeTime);
}

int64_t FindFirstFile(const char* pattern, FileFindInfo* info) {
    if (!pattern) return -1;
    SearchState state;
    int index = -1;
    std::string inPattern;
    if (Archive_FindForPath(pattern, &index, &inPattern) == 0) {
        // A folder of the pattern is an archive: only the archive is searched.
        Archive& archive = *Archive_MutableTableEntry(index)->archive;
        ArchiveFindRecord record;
        // When nothing matches, the lookup's reference is returned and -1 reported. On a match the
        // reference stays with the search until FindCloseFile.
        if (!archive.FindFirst(inPattern, state.search, record)) {
            DropReference(index);
            return -1;
        }
        Describe(archive, record, info);
        state.inArchive = true;
        state.archiveIndex = index;
    } else {
        state.diskSearch = Disk().FindFirst(pattern, info);
        if (state.diskSearch < 0) return -1;
    }
    // The id is taken only once the search has started, so failed searches use up no id.
    const int64_t id = s_NextSearch++;
    s_Searches.emplace(id, std::move(state));
    return id;
}

int FindNextFile(int64_t search, FileFindInfo* info) {
    auto it = s_Searches.find(search);
    if (it == s_Searches.end()) return -1;
    SearchState& s = it->second;
    if (!s.inArchive) return Disk().FindNext(s.diskSearch, info);
    const ArchiveTableEntry* e = Archive_TableEntry(s.archiveIndex);
    if (!e) return -1;
    ArchiveFindRecord record;
    // False ends the search with -1. The archive reference is still held until FindCloseFile.
    if (!e->archive->FindNext(s.search, record)) return -1;
    Describe(*e->archive, record, info);
    return 0;
}

int FindCloseFile(int64_t search) {
    auto it = s_Searches.find(search);
    // An unknown id counts as already closed.
    if (it == s_Searches.end()) return 0;
    if (it->second.inArchive)
        DropReference(it->second.archiveIndex);
    else
        Disk().FindClose(it->second.diskSearch);
    s_Searches.erase(it);
    return 0;
}

// The functions are listed positionally, so their order must follow the fields of FileStreamOps.
const FileStreamOps s_Ops = {OpenFile,      CloseFile,     TellFile,      SeekFile,          ReadFile,
                             EofFile,       IdleFile,      IsInArchive,   SetCurrentDir,     GetCurrentDir,
                             GetCurrentDirSized, FindFirstFile, FindNextFile, FindCloseFile};

}  // namespace

const FileStreamOps& Archive_StreamOps() { return s_Ops; }

// Registers the set with the file layer once; later calls do nothing.
void Archive_InitLayer() {
    if (s_Registered) return;
    s_Registered = true;
    File_SetArchiveStreamOps(&s_Ops);
}

void Archive_SetPriority(int flag) {
    // Setting the priority also registers the layer.
    Archive_InitLayer();
    s_Priority = flag;
}

bool Archive_ServesFirst(const std::string& path, uint64_t* size, bool* packed, std::string* identity) {
    // Only while the file layer reads through this set, archives first.
    if (g_FileStreamOps.Open != s_Ops.Open || s_Priority != 0) return false;
    int index = -1;
    std::string inPath;
    if (Archive_FindForPath(path, &index, &inPath) != 0) return false;
    ArchiveFileEntry entry;
    uint64_t dirOffset = 0;
    const bool found = Archive_MutableTableEntry(index)->archive->FindEntry(inPath, &entry, &dirOffset);
    // The member's key is made from its name and its folders' (its entry and
    // its folder's), its bytes from where its data lies and how it is packed.
    if (found && identity)
        *identity = Archive_TableEntry(index)->diskPath + "|" + std::to_string(dirOffset) + "|" +
                    std::to_string(entry.nameOffset) + "|" + std::to_string(entry.dataOffset) + "|" +
                    std::to_string(entry.size) + "|" + std::to_string(entry.lzSize) + "|" +
                    std::to_string(entry.huffmanSize);
    DropReference(index);
    if (found && size) *size = entry.size;
    // A zero-size member counts as unpacked whatever its lz and huffman sizes say.
    if (found && packed) *packed = entry.size > 0 && (entry.IsLz() || entry.IsHuffman());
    return found;
}

int Archive_OpenSlotCount() { return s_SlotsInUse; }

// Closes the disk streams and disk searches, and resetting each slot destroys its member stream.
// Archive_CloseUnused(true) runs only after every slot and search has been cleared.
void Archive_EndLayer() {
    {
        std::lock_guard<std::mutex> lock(s_Lock);
        for (ArchiveFileSlot& slot : s_Slots) {
            if (!slot.used) continue;
            if (!slot.inArchive) Disk().Close(slot.disk);
            slot = ArchiveFileSlot{};
        }
        s_SlotsInUse = 0;
    }
    for (auto& [id, s] : s_Searches)
        if (!s.inArchive) Disk().FindClose(s.diskSearch);
    s_Searches.clear();
    Archive_CloseUnused(true);
}
