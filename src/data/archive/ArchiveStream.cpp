/*
 * Opens one archive member and serves positioned reads from it. Open finds the entry and, for disk
 * archives, opens a handle of its own on the archive file. It derives the member key unless the
 * archive has none. For LZ or Huffman members it decodes everything into content_ and drops the
 * handle. Read then copies from content_, or for stored members reads at the stored offset plus
 * the position and deciphers there. Seek only moves the position and clears the end flag.
 */
#include "data/archive/ArchiveStream.h"

#include <cstring>

std::unique_ptr<ArchiveStream> ArchiveStream::Open(Archive& archive, std::string_view path, std::string* error) {
    std::unique_ptr<ArchiveStream> s(new ArchiveStream());
    uint64_t dir = 0;
    if (!archive.FindEntry(path, &s->entry_, &dir)) {
        if (error) *error = "no such member";
        return nullptr;
    }
    s->archive_ = &archive;
    // A zero-size member opens no file and derives no key; its first Read returns 0 and sets the
    // end flag.
    if (s->entry_.size == 0) return s;  // no stored bytes to read
    if (!archive.IsMemory()) {
        s->file_ = ArchiveFileHandle(archive.Path());
        if (!s->file_.IsOpen()) {
            if (error) *error = "archive file cannot be opened";
            return nullptr;
        }
    }
    if (!archive.NoKey()) s->key_ = archive.MakeFileKey(dir, s->entry_);
    if (s->entry_.size > 0 && (s->entry_.IsLz() || s->entry_.IsHuffman())) {
        if (!archive.DecodeMember(s->entry_, s->key_, &s->file_, s->content_, error)) return nullptr;
        s->decoded_ = true;
        s->file_ = ArchiveFileHandle();  // everything is in memory now
    }
    return s;
}

int ArchiveStream::Seek(int64_t offset, int origin) {
    int64_t base = 0;
    if (origin == 1)
        base = int64_t(position_);
    else if (origin == 2)
        base = int64_t(entry_.size);
    else if (origin != 0)
        return -1;
    // Saturate instead of overflowing on absurd offsets.
    int64_t target;
    if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : INT64_MAX;
    if (target < 0) target = 0;
    // The target is clamped to the member. Example: with size 100, Seek(-10, 2) gives 90, and a
    // following Seek(50, 1) gives 100.
    position_ = uint64_t(target) > entry_.size ? entry_.size : uint64_t(target);
    eof_ = false;
    return 0;
}

int64_t ArchiveStream::Read(void* buffer, size_t itemSize, size_t count) {
    if (itemSize == 0 || count == 0) return 0;
    if (eof_) return 0;
    if (position_ >= entry_.size) {
        eof_ = true;
        return 0;
    }
    uint64_t want = count > UINT64_MAX / itemSize ? UINT64_MAX : uint64_t(itemSize) * count;
    const uint64_t left = entry_.size - position_;
    const size_t n = size_t(want < left ? want : left);
    uint8_t* dst = static_cast<uint8_t*>(buffer);
    if (decoded_) {
        std::memcpy(dst, content_.data() + position_, n);
    } else {
        if (!archive_->ReadStored(archive_->StoredOffset(entry_) + position_, dst, n, &file_)) return -1;
        // The offset handed over is entry_.size plus position_, so reading a member in pieces
        // passes the same offsets as reading it in one go.
        if (!archive_->NoKey() && !archive_->ImageDeciphered())
            Archive_XorDecipher(dst, n, entry_.size + position_, key_);
    }
    position_ += n;
    eof_ = false;
    // Only whole items are counted, but every byte delivered advances the position. Example:
    // itemSize 4 with 10 bytes left delivers 10 bytes, returns 2 and moves the position by 10.
    return int64_t(n / itemSize);
}

bool Archive_ReadMember(Archive& archive, std::string_view path, std::vector<uint8_t>& out, std::string* error) {
    std::unique_ptr<ArchiveStream> s = ArchiveStream::Open(archive, path, error);
    if (!s) return false;
    out.resize(size_t(s->Size()));
    // A short read counts as a failure here.
    if (s->Read(out.data(), 1, out.size()) != int64_t(out.size())) {
        if (error) *error = "member cannot be read";
        return false;
    }
    return true;
}
