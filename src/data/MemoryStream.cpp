/*
 * Two StreamReadOps tables let media loaders read either a file stream or a byte block through the
 * same six calls. The file table forwards each call to g_FileStreamOps as it stands when the call
 * is made. The memory table works on a MemoryStream record made by MemoryStream_Create, which
 * borrows the caller's bytes, and its Close deletes only that record.
 */
#include "data/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace {

int64_t MemTell(void* source) {
    return static_cast<MemoryStream*>(source)->pos;
}

// Offsets count from 0, pos or size, and the sum is clamped into [0, size] with eof cleared, so a
// seek never fails: size 10, pos 4, FILE_SEEK_CUR with -7 gives -3, clamped to 0.
int MemSeek(void* source, int64_t offset, int origin) {
    auto* m = static_cast<MemoryStream*>(source);
    int64_t base = 0;
    if (origin == FILE_SEEK_CUR) base = m->pos;
    else if (origin == FILE_SEEK_END) base = m->size;
    else if (origin != FILE_SEEK_SET) offset = 0;  // any other origin: position 0
    int64_t target = 0;
    if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : m->size;
    m->pos = std::clamp<int64_t>(target, 0, m->size);
    m->eof = false;
    return 0;
}

// eof is set only by a call that starts at or past the end, not by one that drains the last bytes.
// With 6 bytes left, itemSize 4 and count 3 copy 6 bytes and return 2.
size_t MemRead(void* buffer, size_t itemSize, size_t count, void* source) {
    auto* m = static_cast<MemoryStream*>(source);
    if (m->pos >= m->size) {
        m->eof = true;
        return 0;
    }
    if (itemSize == 0 || count == 0) return 0;
    const auto remaining = static_cast<uint64_t>(m->size - m->pos);
    uint64_t want = 0;
    // A product that overflows saturates, so the min below still picks the bytes remaining.
    if (__builtin_mul_overflow(static_cast<uint64_t>(itemSize), static_cast<uint64_t>(count), &want)) {
        want = UINT64_MAX;
    }
    const uint64_t n = std::min(want, remaining);
    std::memcpy(buffer, m->data + m->pos, static_cast<size_t>(n));
    m->pos += static_cast<int64_t>(n);
    // A remainder shorter than one item still counts as one item.
    return static_cast<size_t>((n + itemSize - 1) / itemSize);
}

int MemEof(void* source) {
    return static_cast<MemoryStream*>(source)->eof ? -1 : 0;
}

int MemIdle(void*) {
    return 1;
}

int MemClose(void* source) {
    delete static_cast<MemoryStream*>(source);
    return 0;
}

// Going through the global on each call lets the table, built once, follow any later change of
// g_FileStreamOps.
int64_t FileTell(void* s) { return g_FileStreamOps.Tell(s); }
int FileSeek(void* s, int64_t offset, int origin) { return g_FileStreamOps.Seek(s, offset, origin); }
size_t FileRead(void* b, size_t i, size_t c, void* s) { return g_FileStreamOps.Read(b, i, c, s); }
int FileEof(void* s) { return g_FileStreamOps.Eof(s); }
int FileIdle(void* s) { return g_FileStreamOps.IdleCheck(s); }
int FileClose(void* s) { return g_FileStreamOps.Close(s); }

}  // namespace

const StreamReadOps& File_StreamReadOps() {
    static const StreamReadOps ops = {FileTell, FileSeek, FileRead, FileEof, FileIdle, FileClose};
    return ops;
}

const StreamReadOps& Memory_StreamReadOps() {
    static const StreamReadOps ops = {MemTell, MemSeek, MemRead, MemEof, MemIdle, MemClose};
    return ops;
}

MemoryStream* MemoryStream_Create(const void* data, size_t size) {
    auto* m = new MemoryStream;
    m->data = static_cast<const uint8_t*>(data);
    m->size = static_cast<int64_t>(size);
    return m;
}
