#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The data archive container: a 64-byte header, a header block (name table, file
// table, directory table) and the members' stored bytes, all little-endian.

constexpr uint16_t ARCHIVE_MAGIC = 0x5844;  // "DX"
constexpr uint16_t ARCHIVE_VERSION = 8;
constexpr size_t ARCHIVE_HEADER_SIZE = 64;
constexpr size_t ARCHIVE_FILE_ENTRY_SIZE = 72;
constexpr size_t ARCHIVE_DIR_ENTRY_SIZE = 32;
constexpr uint64_t ARCHIVE_NONE = ~uint64_t(0);
constexpr uint64_t ARCHIVE_ATTR_DIRECTORY = 0x10;
constexpr uint32_t ARCHIVE_FLAG_NO_KEY = 1;
constexpr uint32_t ARCHIVE_FLAG_BLOCK_RAW = 2;
constexpr uint8_t ARCHIVE_SPAN_WHOLE = 255;
constexpr size_t ARCHIVE_KEY_SIZE = 7;
constexpr size_t ARCHIVE_MAX_FILE_KEY_STRING = 2040;

using ArchiveKey = std::array<uint8_t, ARCHIVE_KEY_SIZE>;

struct ArchiveHeader {
    uint16_t magic = ARCHIVE_MAGIC;
    uint16_t version = ARCHIVE_VERSION;
    uint32_t blockSize = 0;
    uint64_t dataStart = 0;
    uint64_t blockOffset = 0;
    uint64_t fileTableOffset = 0;
    uint64_t dirTableOffset = 0;
    uint32_t charCode = 65001;
    uint32_t flags = 0;
    uint8_t huffmanSpanK = ARCHIVE_SPAN_WHOLE;

    uint32_t ArchiveType() const { return flags >> 16; }
};

struct ArchiveFileEntry {
    uint64_t nameOffset = 0;
    uint64_t attributes = 0;
    uint64_t creationTime = 0;
    uint64_t accessTime = 0;
    uint64_t writeTime = 0;
    uint64_t dataOffset = 0;  // a directory: its entry in the directory table
    uint64_t size = 0;
    uint64_t lzSize = ARCHIVE_NONE;
    uint64_t huffmanSize = ARCHIVE_NONE;

    bool IsDirectory() const { return (attributes & ARCHIVE_ATTR_DIRECTORY) != 0; }
    bool IsLz() const { return lzSize != ARCHIVE_NONE; }
    bool IsHuffman() const { return huffmanSize != ARCHIVE_NONE; }
};

struct ArchiveDirEntry {
    uint64_t fileEntryOffset = 0;
    uint64_t parentDirOffset = ARCHIVE_NONE;
    uint64_t count = 0;
    uint64_t firstFileEntryOffset = 0;
};

// The comparable form of one name: its length in 4-byte units, the 16-bit sum of
// the upper-case bytes, and the upper-case bytes zero-padded to 4n.
struct ArchiveNameForm {
    uint16_t units = 0;
    uint16_t parity = 0;
    std::string upper;  // 4 * units bytes
    bool operator==(const ArchiveNameForm&) const = default;
};

// Little-endian helpers over a byte buffer the caller has bounds-checked.
inline uint16_t Archive_Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t Archive_Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t Archive_Le64(const uint8_t* p) {
    return uint64_t(Archive_Le32(p)) | uint64_t(Archive_Le32(p + 4)) << 32;
}
void Archive_PutLe16(std::vector<uint8_t>& out, uint16_t v);
void Archive_PutLe32(std::vector<uint8_t>& out, uint32_t v);
void Archive_PutLe64(std::vector<uint8_t>& out, uint64_t v);

// Reads a header from 64 bytes; the character code falls back to 932 when it is
// not one the format knows.
ArchiveHeader Archive_ParseHeader(const uint8_t* bytes);
void Archive_WriteHeader(const ArchiveHeader& h, std::vector<uint8_t>& out);
ArchiveFileEntry Archive_ParseFileEntry(const uint8_t* bytes);
void Archive_WriteFileEntry(const ArchiveFileEntry& e, std::vector<uint8_t>& out);
ArchiveDirEntry Archive_ParseDirEntry(const uint8_t* bytes);
void Archive_WriteDirEntry(const ArchiveDirEntry& e, std::vector<uint8_t>& out);
bool Archive_IsKnownCharCode(uint32_t charCode);

// Bytes of one code unit of a character code (2 for UTF-16, 4 for UTF-32, else 1).
size_t Archive_CodeUnitSize(uint32_t charCode);
// Raises 'a'..'z' to 'A'..'Z' in the archive's character code, leaving the trail
// bytes of double-byte characters and every other character as they are.
std::string Archive_UpperName(uint32_t charCode, std::string_view name);
// The name form of one path component (the text up to the first slash or
// backslash); `consumed` receives the component's byte length.
ArchiveNameForm Archive_MakeNameForm(uint32_t charCode, std::string_view path, size_t* consumed = nullptr);
// Byte length of a name stored zero-padded: up to its first zero code unit.
size_t Archive_NameLength(uint32_t charCode, const uint8_t* bytes, size_t maxLen);

// Keys: a 7-byte key from a key string (CRC-32 of its even and odd bytes; strings
// under 4 bytes get the default key string appended first).
ArchiveKey Archive_MakeKey(std::string_view keyString);
// XORs byte j with key[(position + j) mod 7]; its own inverse.
void Archive_XorDecipher(uint8_t* bytes, size_t len, uint64_t position, const ArchiveKey& key);
// The key string an archive is read with: the setting, or the default when the
// setting is empty.
std::string Archive_EffectiveKeyString(std::string_view keyString);

// Windows file time (100 ns since 1601) to a Unix time in seconds.
int64_t Archive_FileTimeToUnix(uint64_t fileTime);
uint64_t Archive_UnixToFileTime(int64_t unixSeconds);
