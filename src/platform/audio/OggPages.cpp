#include "platform/audio/OggPages.h"

#include <ogg/ogg.h>

#include <cstring>
#include <string.h>

#include "platform/audio/VorbisSetup.h"

bool OggPages_At(const uint8_t* p, size_t n, size_t* len, uint64_t* cost) {
    *cost = 0;
    if (n < 27 || std::memcmp(p, "OggS", 4) != 0) return false;
    const size_t segments = p[26];
    *cost = 27;
    if (n < 27 + segments) return false;
    *cost += segments;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += p[27 + i];
    const size_t length = 27 + segments + body;
    if (n < length) return false;
    *cost += body;
    uint8_t header[27 + 255];
    std::memcpy(header, p, 27 + segments);
    ogg_page page{};
    page.header = header;
    page.header_len = long(27 + segments);
    page.body = const_cast<uint8_t*>(p + 27 + segments);
    page.body_len = long(body);
    ogg_page_checksum_set(&page);
    if (std::memcmp(header + 22, p + 22, 4) != 0) return false;
    *len = length;
    return true;
}

bool OggPages_Keep(std::vector<uint8_t>& image) {
    const size_t size = image.size();
    int64_t work = VorbisSetup_WorkFor(size);
    uint8_t* data = image.data();
    // Pages are moved down over what was dropped; the search reads only
    // bytes past everything kept so far, so nothing it reads was moved.
    size_t kept = 0;
    size_t at = 0;
    while (at + 27 <= size) {
        size_t len = 0;
        uint64_t cost = 0;
        const bool page = OggPages_At(data + at, size - at, &len, &cost);
        work -= int64_t(cost);
        if (work < 0) return false;
        if (page) {
            if (kept != at) std::memmove(data + kept, data + at, len);
            kept += len;
            at += len;
            continue;
        }
        const void* hit = ::memmem(data + at + 1, size - at - 1, "OggS", 4);
        const size_t next = hit ? size_t(static_cast<const uint8_t*>(hit) - data) : size;
        work -= int64_t(next - at);
        if (work < 0) return false;
        at = next;
    }
    if (kept == size) return true;
    image.resize(kept);
    // What was dropped is no longer held (a file of a few pages and a long tail).
    if (image.capacity() - kept > (size_t{1} << 20)) image.shrink_to_fit();
    return true;
}

int64_t OggPages_CountStreams(const uint8_t* data, size_t size, size_t limit) {
    int64_t work = VorbisSetup_WorkFor(size);
    size_t streams = 0;
    size_t at = 0;
    while (at + 27 <= size) {
        const void* hit = ::memmem(data + at, size - at, "OggS", 4);
        const size_t p = hit ? size_t(static_cast<const uint8_t*>(hit) - data) : size;
        work -= int64_t(p - at);
        if (work < 0) return -1;
        if (p + 27 > size) break;
        size_t len = 0;
        uint64_t cost = 0;
        const bool page = OggPages_At(data + p, size - p, &len, &cost);
        work -= int64_t(cost);
        if (work < 0) return -1;
        // Header byte 5, bit 2: the page begins its stream.
        if (page && (data[p + 5] & 2) != 0 && ++streams > limit) break;
        at = p + 1;
    }
    return int64_t(streams);
}
