/*
 * Appends values to a growing byte vector in little-endian order, and each method returns the
 * writer so calls can be chained. Text goes through Encode, which keeps UTF-8 as it is or converts
 * it to the code page of the writer's locale. RawStr or ShortStr then frames the bytes. The Patch
 * methods rewrite bytes already in the buffer, so a caller can reserve a field and fill it once a
 * later size or offset is known.
 */
#include "writer/ByteWriter.h"

#include "data/TextEncoding.h"

ByteWriter& ByteWriter::U8(uint8_t v) {
    bytes_.push_back(v);
    return *this;
}

ByteWriter& ByteWriter::I16(int16_t v) {
    // The cast to unsigned makes the shifts well defined for negative values: -2 becomes 0xFFFE
    // and is stored as FE FF.
    const auto u = static_cast<uint16_t>(v);
    bytes_.push_back(static_cast<uint8_t>(u));
    bytes_.push_back(static_cast<uint8_t>(u >> 8));
    return *this;
}

ByteWriter& ByteWriter::I32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(u >> (8 * i)));
    return *this;
}

ByteWriter& ByteWriter::U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
}

ByteWriter& ByteWriter::Bytes(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
    return *this;
}

std::string ByteWriter::Encode(std::string_view utf8) const {
    return utf8_ ? std::string(utf8) : Text_Utf8ToCodePage(utf8, locale_);
}

ByteWriter& ByteWriter::Str(std::string_view utf8) {
    return RawStr(Encode(utf8));
}

ByteWriter& ByteWriter::RawStr(std::string_view bytes) {
    // The count includes the trailing NUL, so "abc" is written as 04 00 00 00, then 'a' 'b' 'c',
    // then 00.
    I32(static_cast<int32_t>(bytes.size() + 1));
    Bytes(bytes);
    return U8(0);
}

ByteWriter& ByteWriter::ShortStr(std::string_view bytes) {
    // The length must fit in one byte, so a longer text keeps only its first 255 bytes, and no NUL
    // follows.
    const size_t n = bytes.size() < 255 ? bytes.size() : 255;
    U8(static_cast<uint8_t>(n));
    return Bytes(bytes.data(), n);
}

ByteWriter& ByteWriter::Header10(char kind, const uint8_t seeds[3], uint8_t check) {
    const uint8_t s0 = seeds != nullptr ? seeds[0] : 0;
    const uint8_t s1 = seeds != nullptr ? seeds[1] : 0;
    const uint8_t s2 = seeds != nullptr ? seeds[2] : 0;
    U8(s0).U8('V').U8(check).U8(s1).U8('O').U8('R');
    U8(utf8_ ? 'U' : 0);
    U8('N').U8(static_cast<uint8_t>(kind)).U8(s2);
    return *this;
}

void ByteWriter::PatchU8(size_t offset, uint8_t v) {
    if (offset < bytes_.size()) bytes_[offset] = v;
}

void ByteWriter::PatchI32(size_t offset, int32_t v) {
    // The check is split in two so that offset + 4 cannot overflow. A patch that would run past
    // the end writes nothing at all, not even part of the value.
    if (offset > bytes_.size() || bytes_.size() - offset < 4) return;
    const auto u = static_cast<uint32_t>(v);
    for (size_t i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<uint8_t>(u >> (8 * i));
}
