/*
 * Maps small integer handles to streams opened through g_FileStreamOps. A table of slots, guarded
 * by one mutex, holds each stream with a generation count. A handle encodes both slot and
 * generation, so an old handle stops matching once its slot is reused. Calls look the stream up
 * under the lock and then run the stream operations outside it. KitHandle_Close also passes
 * graphics-store handles on by their tag, and File_EndLayer closes every handle still open.
 */
#include "data/FileHandle.h"
#include "platform/FileWorkRates.h"
#include "platform/KitLog.h"
#include "platform/ScriptWork.h"
#include "platform/graphics/GraphStore.h"
#include "platform/graphics/KitGraph.h"

#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

// Handle value: bits 0..15 hold the slot + 1, bits 16..30 the slot's
// generation. A slot whose generation would wrap is retired for good, so a
// handle value is never issued twice.
constexpr uint32_t GENERATION_LIMIT = 0x7FFF;

// A retired slot is never handed out again.
struct Slot {
    FileStream stream = nullptr;
    uint32_t generation = 0;
    bool live = false;
    bool retired = false;
};

std::mutex s_Mutex;
std::vector<Slot> s_Slots;
// Number of live slots, kept at most FILE_MAX_HANDLES.
size_t s_Live = 0;

int MakeHandle(size_t index, uint32_t generation) {
    // Example: slot index 2 with generation 5 gives (5 << 16) | 3 = 0x50003. Since the generation
    // stays at most 0x7FFF, the sign bit is never set and handles are positive.
    return static_cast<int>((generation << 16) | static_cast<uint32_t>(index + 1));
}

Slot* FindSlot(int handle) {
    if (handle <= 0) return nullptr;
    const auto value = static_cast<uint32_t>(handle);
    // The low 16 bits hold slot + 1, so 0 never names a slot.
    const size_t index = (value & 0xFFFF);
    if (index == 0 || index > s_Slots.size()) return nullptr;
    Slot& slot = s_Slots[index - 1];
    // A handle issued before the slot was reused carries an older generation and is rejected here.
    if (!slot.live || slot.generation != (value >> 16)) return nullptr;
    return &slot;
}

int AddHandle(FileStream stream) {
    std::lock_guard lock(s_Mutex);
    // The live limit is checked first; free slots are then reused lowest index first, before the
    // table grows.
    if (s_Live >= FILE_MAX_HANDLES) return 0;
    size_t index = s_Slots.size();
    for (size_t i = 0; i < s_Slots.size(); ++i) {
        if (!s_Slots[i].live && !s_Slots[i].retired) {
            index = i;
            break;
        }
    }
    if (index == s_Slots.size()) {
        if (s_Slots.size() >= FILE_MAX_HANDLES) return 0;  // every free slot retired
        s_Slots.emplace_back();
    }
    Slot& slot = s_Slots[index];
    slot.live = true;
    slot.stream = stream;
    ++s_Live;
    return MakeHandle(index, slot.generation);
}

// Frees the slot; returns its stream (null for an invalid handle).
FileStream RemoveHandle(int handle) {
    std::lock_guard lock(s_Mutex);
    Slot* slot = FindSlot(handle);
    if (slot == nullptr) return nullptr;
    FileStream stream = slot->stream;
    slot->stream = nullptr;
    slot->live = false;
    // Each close bumps the generation, so the next handle from this slot differs; past
    // GENERATION_LIMIT the slot is retired instead.
    if (++slot->generation > GENERATION_LIMIT) slot->retired = true;
    --s_Live;
    return stream;
}

}  // namespace

void File_InitLayer() {
    static std::once_flag once;
    // call_once makes the log lines appear at most once, even when several threads open their
    // first files together.
    std::call_once(once, [] {
        // The log is on only in test play; off, it is not even located.
        if (KitLog_IsEnabled() == 0) return;
        KitLog_Write("ファイルアクセス処理の初期化...");
        KitLog_Write("成功\n");
    });
}

int File_Open(const std::string& path, int async) {
    File_InitLayer();
    if (g_FileStreamOps.Open == nullptr) return 0;
    FileStream stream = g_FileStreamOps.Open(path.c_str(), 0, 1, async != 0 ? 1 : 0);
    if (stream == nullptr) return 0;
    const int handle = AddHandle(stream);
    // A full table closes the fresh stream so it is not left open, and returns 0.
    if (handle == 0) g_FileStreamOps.Close(stream);
    return handle;
}

FileStream File_HandleStream(int handle) {
    std::lock_guard lock(s_Mutex);
    Slot* slot = FindSlot(handle);
    return slot != nullptr ? slot->stream : nullptr;
}

int64_t File_Read(void* buffer, size_t size, int handle) {
    FileStream stream = File_HandleStream(handle);
    if (stream == nullptr) return -1;
    // A zero-size read returns 0 without touching the stream, but only after the handle has proved
    // valid.
    if (size == 0) return 0;
    return static_cast<int64_t>(g_FileStreamOps.Read(buffer, 1, size, stream));
}

int64_t File_GetSize(const std::string& path) {
    if (g_FileStreamOps.Open == nullptr) return -1;
    // Measures through a second stream of its own, leaving any handle on the same path untouched.
    FileStream stream = g_FileStreamOps.Open(path.c_str(), 0, 1, 0);
    if (stream == nullptr) return -1;
    g_FileStreamOps.Seek(stream, 0, FILE_SEEK_END);
    const int64_t size = g_FileStreamOps.Tell(stream);
    g_FileStreamOps.Close(stream);
    return size;
}

int File_Seek(int handle, int64_t offset) {
    FileStream stream = File_HandleStream(handle);
    if (stream == nullptr) return -1;
    return g_FileStreamOps.Seek(stream, offset, FILE_SEEK_SET) == 0 ? 0 : -1;
}

int64_t File_HandleSize(int handle) {
    FileStream stream = File_HandleStream(handle);
    if (stream == nullptr) return -1;
    // The size without moving the stream: seek to the end and back.
    const int64_t pos = g_FileStreamOps.Tell(stream);
    g_FileStreamOps.Seek(stream, 0, FILE_SEEK_END);
    const int64_t size = g_FileStreamOps.Tell(stream);
    g_FileStreamOps.Seek(stream, pos, FILE_SEEK_SET);
    return size;
}

int File_IsInArchive(int handle) {
    FileStream stream = File_HandleStream(handle);
    if (stream == nullptr) return -1;
    // Any value other than 1 from the stream counts as not in an archive.
    return g_FileStreamOps.IsInArchive(stream) == 1 ? 1 : 0;
}

bool File_ReadWhole(const std::string& path, std::vector<uint8_t>& out, uint64_t maxBytes) {
    out.clear();
    const int handle = File_Open(path);
    if (handle == 0) return false;
    // The size comes from a separate open of the path while the bytes come through the handle;
    // success needs the read to return exactly that size.
    const int64_t size = File_GetSize(path);
    // A file over maxBytes fails without being read; an empty file succeeds with an empty vector.
    bool ok = size >= 0 && static_cast<uint64_t>(size) <= maxBytes;
    if (ok && size > 0) {
        out.assign(static_cast<size_t>(size), 0);
        ok = File_Read(out.data(), out.size(), handle) == size;
        // Charges script work both for the read and for filling a new buffer of that many bytes.
        ScriptWork_Charge(FileWork_MemberReadUnits(out.size()) + FileWork_BufferFreshUnits(out.size()));
    }
    KitHandle_Close(handle);
    // On any failure the vector ends empty.
    if (!ok) out.clear();
    return ok;
}

int KitHandle_Close(int handle) {
    FileStream stream = RemoveHandle(handle);
    if (stream == nullptr) {
        // Masks are closed with the same call as files; the graphics store
        // knows its own handles by their tag.
        if ((handle & GFX_TAG_MASK) == GFX_MASK_TAG) return KitHandle_Delete(handle);
        return -1;
    }
    g_FileStreamOps.Close(stream);
    return 0;
}

std::string File_DescribeHandle(int handle) {
    FileStream stream = File_HandleStream(handle);
    if (stream == nullptr) return {};
    const int64_t pos = g_FileStreamOps.Tell(stream);
    // The size without moving the stream: seek to the end and back.
    g_FileStreamOps.Seek(stream, 0, FILE_SEEK_END);
    const int64_t size = g_FileStreamOps.Tell(stream);
    g_FileStreamOps.Seek(stream, pos, FILE_SEEK_SET);
    char line[160];
    // snprintf truncates the text to fit the 160-byte buffer.
    std::snprintf(line, sizeof line, "Handle:0x%08x Type:Normal    FileSize:%" PRId64 " CurrentPos:%" PRId64,
                  static_cast<unsigned>(handle), size, pos);
    return line;
}

void File_EndLayer() {
    // Handles are collected under the lock and closed after it is released, because
    // KitHandle_Close takes the same non-recursive mutex through RemoveHandle.
    std::vector<int> live;
    {
        std::lock_guard lock(s_Mutex);
        for (size_t i = 0; i < s_Slots.size(); ++i) {
            if (s_Slots[i].live) live.push_back(MakeHandle(i, s_Slots[i].generation));
        }
    }
    for (int h : live) KitHandle_Close(h);
}

int File_LiveHandleCount() {
    std::lock_guard lock(s_Mutex);
    return static_cast<int>(s_Live);
}

int64_t File_FindFirst(const std::string& pattern, FileFindInfo* info) {
    if (g_FileStreamOps.FindFirst == nullptr) return -1;
    return g_FileStreamOps.FindFirst(pattern.c_str(), info);
}

int File_FindNext(int64_t search, FileFindInfo* info) {
    if (g_FileStreamOps.FindNext == nullptr) return -1;
    return g_FileStreamOps.FindNext(search, info);
}

int File_FindClose(int64_t search) {
    // A negative id comes from a failed FindFirst and is ignored, returning 0.
    if (g_FileStreamOps.FindClose == nullptr || search < 0) return 0;
    return g_FileStreamOps.FindClose(search);
}

bool File_Exists(const std::string& path) {
    // Existence means FindFirst found at least one entry, so a pattern with wildcards counts as
    // existing when any name matches it.
    const int64_t search = File_FindFirst(path, nullptr);
    if (search < 0) return false;
    File_FindClose(search);
    return true;
}
