#include "data/archive/ArchiveCodec.h"

#include <cstring>

namespace {

uint32_t LoadLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int64_t Fail(std::string* error, const char* text) {
    if (error) *error = text;
    return -1;
}

// Copies a match that may overlap its own output. Chunks double while the
// source trails the destination by less than the length, which gives the same
// bytes as a byte-by-byte copy.
inline void CopyMatch(uint8_t* dst, size_t distance, size_t length) {
    const uint8_t* src = dst - distance;
    if (distance >= length) {
        std::memcpy(dst, src, length);
        return;
    }
    if (distance == 1) {
        std::memset(dst, *src, length);
        return;
    }
    // Everything written so far repeats with period `distance`, and `done` stays a
    // multiple of it, so the bytes from one period back are always ready to copy.
    size_t done = 0;
    while (done < length) {
        size_t n = done + distance;
        if (n > length - done) n = length - done;
        std::memcpy(dst + done, src, n);  // src..src+n ends at or before dst+done
        done += n;
    }
}

}  // namespace

int64_t Archive_LzDecode(const uint8_t* stream, size_t len, uint8_t* out, size_t outCap,
                         std::string* error) {
    if (!stream || len < ARCHIVE_LZ_HEADER_SIZE) return Fail(error, "LZ stream shorter than its header");
    const uint32_t decodedSize = LoadLe32(stream);
    const uint32_t streamSize = LoadLe32(stream + 4);
    if (!out) return decodedSize;
    if (streamSize < ARCHIVE_LZ_HEADER_SIZE || streamSize > len)
        return Fail(error, "LZ stream size outside the stored bytes");
    if (decodedSize > outCap) return Fail(error, "LZ decoded size larger than the output");

    const uint8_t escape = stream[8];
    const uint8_t* in = stream + ARCHIVE_LZ_HEADER_SIZE;
    const uint8_t* const inEnd = stream + streamSize;
    uint8_t* o = out;
    uint8_t* const oEnd = out + decodedSize;

    while (in < inEnd) {
        // Literal runs are the common case: copy bytes up to the next escape.
        uint8_t b = *in++;
        if (b != escape) {
            if (o == oEnd) return Fail(error, "LZ stream produces more than its decoded size");
            *o++ = b;
            continue;
        }
        if (in == inEnd) return Fail(error, "LZ stream ends inside a token");
        uint8_t c = *in++;
        if (c == escape) {
            if (o == oEnd) return Fail(error, "LZ stream produces more than its decoded size");
            *o++ = escape;
            continue;
        }
        uint32_t m = c > escape ? uint32_t(c) - 1 : c;
        uint32_t length = m >> 3;
        if (m & 4) {
            if (in == inEnd) return Fail(error, "LZ stream ends inside a token");
            length |= uint32_t(*in++) << 5;
        }
        length += ARCHIVE_LZ_MIN_MATCH;
        uint32_t distBytes = (m & 3) + 1;
        if (distBytes == 4) return Fail(error, "LZ match with an invalid distance code");
        if (size_t(inEnd - in) < distBytes) return Fail(error, "LZ stream ends inside a token");
        uint32_t distance = in[0];
        if (distBytes > 1) distance |= uint32_t(in[1]) << 8;
        if (distBytes > 2) distance |= uint32_t(in[2]) << 16;
        in += distBytes;
        distance += 1;
        if (distance > size_t(o - out)) return Fail(error, "LZ match reaches before the start of the output");
        if (length > size_t(oEnd - o)) return Fail(error, "LZ stream produces more than its decoded size");
        CopyMatch(o, distance, length);
        o += length;
    }
    if (o != oEnd) return Fail(error, "LZ stream ends before its decoded size");
    return decodedSize;
}
