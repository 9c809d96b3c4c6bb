#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Builds game-data bytes the way the editor writes them: little-endian values,
// strings as an int32 count that includes the NUL, the text in the file's
// encoding, then the NUL. The mirror of the reader in gamedata/DataReader.h.
class ByteWriter {
public:
    // utf8: strings are written as they stand (the file's 'U' flag); otherwise
    // they are converted to the code page of locale.
    explicit ByteWriter(bool utf8 = true, const char* locale = "jpn_jpn.932")
        : utf8_(utf8), locale_(locale) {}

    ByteWriter& U8(uint8_t v);
    ByteWriter& I8(int8_t v) { return U8(static_cast<uint8_t>(v)); }
    ByteWriter& I16(int16_t v);
    ByteWriter& I32(int32_t v);
    ByteWriter& U32(uint32_t v) { return I32(static_cast<int32_t>(v)); }
    ByteWriter& U64(uint64_t v);
    ByteWriter& Bytes(const void* data, size_t n);
    ByteWriter& Bytes(std::string_view bytes) { return Bytes(bytes.data(), bytes.size()); }
    // A string from UTF-8 text, in the file's encoding.
    ByteWriter& Str(std::string_view utf8);
    // A string from bytes as they stand (already in the file's encoding).
    ByteWriter& RawStr(std::string_view bytes);
    // The one-byte-length short string of move commands, never converted.
    ByteWriter& ShortStr(std::string_view bytes);

    // The 10-byte data-file header: seeds at 0, 3 and 9, the check byte at 2,
    // 'U' at 6 when the strings are UTF-8, the kind letter at 8.
    ByteWriter& Header10(char kind, const uint8_t seeds[3] = nullptr, uint8_t check = 0);

    // Overwrites bytes already written; out-of-range patches are ignored.
    void PatchU8(size_t offset, uint8_t v);
    void PatchI32(size_t offset, int32_t v);

    size_t Size() const { return bytes_.size(); }
    bool Utf8() const { return utf8_; }
    const std::vector<uint8_t>& Data() const { return bytes_; }
    std::vector<uint8_t> Take() { return std::move(bytes_); }
    // The encoded bytes of a text, as Str() would store them (without count and NUL).
    std::string Encode(std::string_view utf8) const;

private:
    std::vector<uint8_t> bytes_;
    bool utf8_;
    const char* locale_;
};
