#pragma once
#include "data/archive/ArchiveFormat.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One open data archive: its header, the decoded header block, and either the
// whole file image in memory or the path of the file on disk. Opening checks
// every table offset, name, directory link and member range against the block
// and the file, so later lookups and reads stay inside them.

// A read-only handle on an archive file; each member stream of a disk archive
// keeps one of its own.
class ArchiveFileHandle {
public:
    ArchiveFileHandle() = default;
    explicit ArchiveFileHandle(const std::string& path);
    ~ArchiveFileHandle();
    ArchiveFileHandle(ArchiveFileHandle&& other) noexcept;
    ArchiveFileHandle& operator=(ArchiveFileHandle&& other) noexcept;
    ArchiveFileHandle(const ArchiveFileHandle&) = delete;
    ArchiveFileHandle& operator=(const ArchiveFileHandle&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    uint64_t Size() const { return size_; }
    bool ReadAt(uint64_t offset, uint8_t* dst, size_t len);

private:
    std::FILE* file_ = nullptr;
    uint64_t size_ = 0;
    uint64_t pos_ = 0;
};

// One entry found by a folder search inside an archive.
struct ArchiveFindRecord {
    std::string name;  // in its own case, in the archive's character code
    bool isDirectory = false;
    uint64_t size = 0;
    uint64_t creationTime = 0;  // Windows file times; 0 for "." and ".."
    uint64_t writeTime = 0;
};

struct ArchiveSearch {
    uint64_t dirOffset = 0;
    uint64_t position = 0;  // entries, then ".", then ".."
    std::string pattern;    // upper-case name pattern
};

class Archive {
public:
    // Opens from a whole file image. With `decipherImage` the members are
    // deciphered in place once, so reads need no key work.
    static std::unique_ptr<Archive> OpenImage(std::vector<uint8_t> image, std::string_view keyString,
                                              bool decipherImage, std::string* error);
    // Opens a file on disk: the header block is read now, members on demand.
    static std::unique_ptr<Archive> OpenDisk(const std::string& path, std::string_view keyString,
                                             std::string* error);

    const ArchiveHeader& Header() const { return header_; }
    uint32_t CharCode() const { return header_.charCode; }
    bool IsMemory() const { return isMemory_; }
    bool NoKey() const { return (header_.flags & ARCHIVE_FLAG_NO_KEY) != 0; }
    bool ImageDeciphered() const { return imageDeciphered_; }
    const std::string& Path() const { return path_; }
    const std::string& KeyString() const { return keyString_; }
    const std::vector<uint8_t>& Image() const { return image_; }
    uint64_t FileSize() const { return fileSize_; }

    // Moves the current directory along `path` ("." stays, "/" or "\" goes to
    // the root, ".." to the parent). On failure the current directory stays
    // where the walk stopped unless `restore`, and `failed` gets the name form
    // of the component that was not found.
    bool ChangeDir(std::string_view path, bool restore, ArchiveNameForm* failed = nullptr);
    uint64_t CurrentDir() const { return currentDir_; }

    // A member (not a directory) by path from the current directory, and the
    // directory it lies in.
    bool FindEntry(std::string_view path, ArchiveFileEntry* entry, uint64_t* dirOffset);

    // Folder search with '*' and '?'.
    bool FindFirst(std::string_view pattern, ArchiveSearch& search, ArchiveFindRecord& record);
    bool FindNext(ArchiveSearch& search, ArchiveFindRecord& record) const;

    // The per-file key string: the key string, the member's upper-case name, the
    // names of its directories from the innermost out (root excluded).
    std::string MakeFileKeyString(uint64_t dirOffset, const ArchiveFileEntry& entry) const;
    ArchiveKey MakeFileKey(uint64_t dirOffset, const ArchiveFileEntry& entry) const;

    // Bytes the member occupies in the file.
    uint64_t StoredLength(const ArchiveFileEntry& entry) const;
    uint64_t StoredOffset(const ArchiveFileEntry& entry) const { return header_.dataStart + entry.dataOffset; }

    // Reads stored bytes at a file offset (from the image, or through `handle`
    // for a disk archive).
    bool ReadStored(uint64_t offset, uint8_t* dst, size_t len, ArchiveFileHandle* handle) const;

    // Decodes a compressed member whole into `out` (S bytes): deciphers, undoes
    // the Huffman coding (whole or head and tail) and the LZ coding.
    bool DecodeMember(const ArchiveFileEntry& entry, const ArchiveKey& key, ArchiveFileHandle* handle,
                      std::vector<uint8_t>& out, std::string* error) const;

    // The member's absolute offset and size S; false when missing.
    bool GetFileInfo(std::string_view path, uint64_t* position, uint64_t* size);

    // Deciphers every member of the image in place.
    void DecipherImage();

    // The name of a file entry in its own case (empty for the root).
    std::string EntryName(const ArchiveFileEntry& entry) const;

private:
    Archive() = default;
    bool Load(const std::vector<uint8_t>& headerBytes, ArchiveFileHandle* handle, std::string* error);
    bool Validate(std::string* error);
    bool FindInDir(uint64_t dirOffset, const ArchiveNameForm& form, bool wantDirectory,
                   ArchiveFileEntry* entry) const;
    ArchiveDirEntry DirAt(uint64_t dirOffset) const;
    ArchiveFileEntry FileAt(uint64_t fileOffset) const;
    bool NameMatches(uint64_t nameOffset, const ArchiveNameForm& form) const;
    std::string UpperNameAt(uint64_t nameOffset) const;

    ArchiveHeader header_;
    std::vector<uint8_t> block_;
    std::vector<uint8_t> image_;
    bool isMemory_ = false;
    bool imageDeciphered_ = false;
    std::string path_;
    uint64_t fileSize_ = 0;
    uint64_t currentDir_ = 0;
    std::string keyString_;
    ArchiveKey key_{};
};

// True when `name` (upper case) matches `pattern` (upper case) with '*' for any
// run and '?' for any one character.
bool Archive_WildcardMatch(std::string_view pattern, std::string_view name);
