#pragma once
#include "data/archive/Archive.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One open member of an archive. A compressed member is decoded whole when it
// is opened; a raw one is read (and deciphered) from the archive as asked.
class ArchiveStream {
public:
    // Opens the member at `path` (in the archive's character code). Null when
    // the member is missing or cannot be decoded; `error` says why.
    static std::unique_ptr<ArchiveStream> Open(Archive& archive, std::string_view path, std::string* error);

    uint64_t Size() const { return entry_.size; }
    uint64_t Tell() const { return position_; }
    // Origins 0 start, 1 current, 2 end; the target is clamped to 0..size.
    int Seek(int64_t offset, int origin);
    // Returns the bytes delivered divided by `itemSize`; -1 when the archive
    // cannot be read.
    int64_t Read(void* buffer, size_t itemSize, size_t count);
    bool Eof() const { return eof_; }
    bool IsDecoded() const { return decoded_; }

private:
    ArchiveStream() = default;

    const Archive* archive_ = nullptr;
    ArchiveFileEntry entry_;
    ArchiveKey key_{};
    bool decoded_ = false;
    std::vector<uint8_t> content_;
    ArchiveFileHandle file_;  // disk archives: the member's own handle
    uint64_t position_ = 0;
    bool eof_ = false;
};

// The whole content of a member; false (with `error`) when missing or damaged.
bool Archive_ReadMember(Archive& archive, std::string_view path, std::vector<uint8_t>& out, std::string* error);
