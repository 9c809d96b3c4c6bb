/*
 * Serialises and parses the archive's little-endian header, file entries and directory entries,
 * and provides the name, key and time helpers that readers use. Names are handled per character
 * code: Archive_CodeUnitSize picks 1-, 2- or 4-byte units. Upper-casing and component splitting
 * skip double-byte trail bytes and wider units with nonzero high bytes. As a result,
 * Archive_MakeNameForm gives equal forms for names that differ only in ASCII case. Keys come from
 * a key string through zlib's CRC-32 and are applied as a position-based XOR, so deciphering can
 * start at any offset.
 */
#include "data/archive/ArchiveFormat.h"

#include "data/archive/ArchiveSettings.h"

#include <zlib.h>

// Writes the least significant byte first, matching Archive_Le16/32/64.
void Archive_PutLe16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Archive_PutLe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Archive_PutLe64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// These are the character codes the format accepts; Archive_ParseHeader replaces any other value
// with 932.
bool Archive_IsKnownCharCode(uint32_t c) {
    switch (c) {
    case 932: case 936: case 949: case 950: case 1252: case 1200: case 1201:
    case 65001: case 32764: case 32766: case 32767:
        return true;
    default:
        return false;
    }
}

// Reads only the first 49 of the 64 bytes (2+2+4+4*8+4+4+1), field by field in order.
ArchiveHeader Archive_ParseHeader(const uint8_t* p) {
    ArchiveHeader h;
    h.magic = Archive_Le16(p);
    h.version = Archive_Le16(p + 2);
    h.blockSize = Archive_Le32(p + 4);
    h.dataStart = Archive_Le64(p + 8);
    h.blockOffset = Archive_Le64(p + 16);
    h.fileTableOffset = Archive_Le64(p + 24);
    h.dirTableOffset = Archive_Le64(p + 32);
    h.charCode = Archive_Le32(p + 40);
    if (!Archive_IsKnownCharCode(h.charCode)) h.charCode = 932;
    h.flags = Archive_Le32(p + 44);
    h.huffmanSpanK = p[48];
    return h;
}

void Archive_WriteHeader(const ArchiveHeader& h, std::vector<uint8_t>& out) {
    Archive_PutLe16(out, h.magic);
    Archive_PutLe16(out, h.version);
    Archive_PutLe32(out, h.blockSize);
    Archive_PutLe64(out, h.dataStart);
    Archive_PutLe64(out, h.blockOffset);
    Archive_PutLe64(out, h.fileTableOffset);
    Archive_PutLe64(out, h.dirTableOffset);
    Archive_PutLe32(out, h.charCode);
    Archive_PutLe32(out, h.flags);
    out.push_back(h.huffmanSpanK);
    // Pads the 49 written bytes with 15 zeros to reach the 64-byte ARCHIVE_HEADER_SIZE.
    out.insert(out.end(), 15, 0);
}

// Nine 64-bit fields at 8-byte steps make up the 72-byte ARCHIVE_FILE_ENTRY_SIZE, in the order the
// writer below uses.
ArchiveFileEntry Archive_ParseFileEntry(const uint8_t* p) {
    ArchiveFileEntry e;
    e.nameOffset = Archive_Le64(p);
    e.attributes = Archive_Le64(p + 8);
    e.creationTime = Archive_Le64(p + 16);
    e.accessTime = Archive_Le64(p + 24);
    e.writeTime = Archive_Le64(p + 32);
    e.dataOffset = Archive_Le64(p + 40);
    e.size = Archive_Le64(p + 48);
    e.lzSize = Archive_Le64(p + 56);
    e.huffmanSize = Archive_Le64(p + 64);
    return e;
}

void Archive_WriteFileEntry(const ArchiveFileEntry& e, std::vector<uint8_t>& out) {
    for (uint64_t v : {e.nameOffset, e.attributes, e.creationTime, e.accessTime, e.writeTime, e.dataOffset,
                       e.size, e.lzSize, e.huffmanSize})
        Archive_PutLe64(out, v);
}

// Four 64-bit fields make up the 32-byte ARCHIVE_DIR_ENTRY_SIZE, in the writer's order.
ArchiveDirEntry Archive_ParseDirEntry(const uint8_t* p) {
    return {Archive_Le64(p), Archive_Le64(p + 8), Archive_Le64(p + 16), Archive_Le64(p + 24)};
}

void Archive_WriteDirEntry(const ArchiveDirEntry& e, std::vector<uint8_t>& out) {
    for (uint64_t v : {e.fileEntryOffset, e.parentDirOffset, e.count, e.firstFileEntryOffset})
        Archive_PutLe64(out, v);
}

// 1201 and 32767 store a unit's low byte last, at index 1 and 3 as LowByteIndex gives.
size_t Archive_CodeUnitSize(uint32_t charCode) {
    switch (charCode) {
    case 1200: case 1201:
        return 2;
    case 32766: case 32767:
        return 4;
    default:
        return 1;
    }
}

namespace {

// Gives the lead bytes of the double-byte codes 932, 936, 949 and 950; in other codes no byte
// starts a pair.
bool IsLeadByte(uint32_t charCode, uint8_t b) {
    switch (charCode) {
    case 932:
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936: case 949: case 950:
        return b >= 0x81 && b <= 0xFE;
    default:
        return false;
    }
}

// Index of the byte that holds a code unit's value in the low 8 bits.
size_t LowByteIndex(uint32_t charCode) {
    switch (charCode) {
    case 1201: return 1;
    case 32767: return 3;
    default: return 0;
    }
}

}  // namespace

std::string Archive_UpperName(uint32_t charCode, std::string_view name) {
    std::string out(name);
    const size_t unit = Archive_CodeUnitSize(charCode);
    if (unit > 1) {
        const size_t low = LowByteIndex(charCode);
        // A trailing partial unit is left as it is.
        for (size_t i = 0; i + unit <= out.size(); i += unit) {
            bool small = true;
            for (size_t k = 0; k < unit; ++k)
                if (k != low && out[i + k] != 0) small = false;
            uint8_t c = uint8_t(out[i + low]);
            if (small && c >= 'a' && c <= 'z') out[i + low] = char(c - 32);
        }
        return out;
    }
    for (size_t i = 0; i < out.size(); ++i) {
        uint8_t c = uint8_t(out[i]);
        if (IsLeadByte(charCode, c)) {
            ++i;  // the trail byte may look like a letter
            continue;
        }
        if (c >= 'a' && c <= 'z') out[i] = char(c - 32);
    }
    return out;
}

size_t Archive_NameLength(uint32_t charCode, const uint8_t* bytes, size_t maxLen) {
    const size_t unit = Archive_CodeUnitSize(charCode);
    size_t i = 0;
    // Stops at the first all-zero unit, or when less than one unit remains within maxLen. The
    // result is always a multiple of the unit size.
    while (i + unit <= maxLen) {
        bool zero = true;
        for (size_t k = 0; k < unit; ++k)
            if (bytes[i + k] != 0) zero = false;
        if (zero) break;
        i += unit;
    }
    return i;
}

namespace {

// The length of the first path component, in bytes, honouring code units so a
// 0x2F or 0x5C inside a wider unit or a double-byte character is not a separator.
size_t ComponentLength(uint32_t charCode, std::string_view path) {
    const size_t unit = Archive_CodeUnitSize(charCode);
    if (unit > 1) {
        const size_t low = LowByteIndex(charCode);
        size_t i = 0;
        for (; i + unit <= path.size(); i += unit) {
            bool small = true;
            for (size_t k = 0; k < unit; ++k)
                if (k != low && path[i + k] != 0) small = false;
            char c = path[i + low];
            if (small && (c == '/' || c == '\\' || c == 0)) break;
        }
        return i;
    }
    size_t i = 0;
    while (i < path.size()) {
        uint8_t c = uint8_t(path[i]);
        if (c == '/' || c == '\\' || c == 0) break;
        // A lead byte in the last position counts as one byte, so the length never passes the end.
        if (IsLeadByte(charCode, c) && i + 1 < path.size())
            i += 2;
        else
            ++i;
    }
    return i;
}

}  // namespace

ArchiveNameForm Archive_MakeNameForm(uint32_t charCode, std::string_view path, size_t* consumed) {
    size_t len = ComponentLength(charCode, path);
    if (consumed) *consumed = len;
    ArchiveNameForm form;
    // Adds one unit more than needed when len is a multiple of 4, so the form always ends in at
    // least one zero byte. Len 0 gives 1 unit, len 3 gives 1 unit, and len 4 gives 2 units (8
    // bytes).
    size_t units = (len + 4) / 4;
    if (units > 0xFFFF) units = 0xFFFF;  // longer than any stored name can be
    form.units = uint16_t(units);
    form.upper = Archive_UpperName(charCode, path.substr(0, len));
    // The zero padding counts in the parity and in comparison. When units was clamped, this also
    // cuts the text to 0xFFFF*4 bytes.
    form.upper.resize(units * 4, '\0');
    uint16_t parity = 0;
    // The parity is the byte sum modulo 65536.
    for (char c : form.upper) parity = uint16_t(parity + uint8_t(c));
    form.parity = parity;
    return form;
}

ArchiveKey Archive_MakeKey(std::string_view keyString) {
    std::string s(keyString);
    if (s.size() < 4) s += ARCHIVE_DEFAULT_KEY_STRING;
    std::string even, odd;
    // Splits the characters by position: "abcdef" gives "ace" and "bdf".
    for (size_t i = 0; i < s.size(); ++i) (i % 2 == 0 ? even : odd) += s[i];
    uLong c1 = crc32(0L, reinterpret_cast<const Bytef*>(even.data()), uInt(even.size()));
    uLong c2 = crc32(0L, reinterpret_cast<const Bytef*>(odd.data()), uInt(odd.size()));
    ArchiveKey key;
    // Key bytes 0..3 are c1 taken least significant first, and bytes 4..6 are the low three bytes
    // of c2. The top byte of c2 is not used.
    for (int i = 0; i < 4; ++i) key[i] = uint8_t(c1 >> (8 * i));
    for (int i = 0; i < 3; ++i) key[4 + i] = uint8_t(c2 >> (8 * i));
    return key;
}

void Archive_XorDecipher(uint8_t* bytes, size_t len, uint64_t position, const ArchiveKey& key) {
    // The key index starts from the stream position, so deciphering can begin mid-stream: position
    // 10 starts at key[3].
    size_t k = size_t(position % ARCHIVE_KEY_SIZE);
    for (size_t j = 0; j < len; ++j) {
        bytes[j] ^= key[k];
        if (++k == ARCHIVE_KEY_SIZE) k = 0;
    }
}

std::string Archive_EffectiveKeyString(std::string_view keyString) {
    if (keyString.empty()) return ARCHIVE_DEFAULT_KEY_STRING;
    // Strings longer than ARCHIVE_MAX_KEY_STRING are cut to that length.
    return std::string(keyString.substr(0, ARCHIVE_MAX_KEY_STRING));
}

int64_t Archive_FileTimeToUnix(uint64_t fileTime) {
    // This is the Unix epoch in 100 ns ticks since 1601, with 10,000,000 ticks per second.
    const uint64_t epoch = 116444736000000000ull;
    // Before 1970 the positive difference is divided and then negated, so the result truncates
    // toward zero.
    if (fileTime < epoch) return -int64_t((epoch - fileTime) / 10000000ull);
    return int64_t((fileTime - epoch) / 10000000ull);
}

uint64_t Archive_UnixToFileTime(int64_t unixSeconds) {
    const int64_t epoch = 11644473600ll;  // seconds between 1601 and 1970
    // Times before 1601 clamp to 0, the earliest file time.
    if (unixSeconds < -epoch) return 0;
    return uint64_t(unixSeconds + epoch) * 10000000ull;
}
