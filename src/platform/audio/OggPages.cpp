#include "platform/audio/OggPages.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <string.h>

#include "platform/audio/VorbisSetup.h"

namespace {

// Where the next capture pattern at or after `from` begins; `size` when none
// does. Searched a window at a time, so a search that finds one soon reads
// no further (a sanitizer's check of memmem reads the whole span asked).
size_t NextCapture(const uint8_t* data, size_t from, size_t size) {
    constexpr size_t kWindow = size_t{1} << 16;
    while (from + 4 <= size) {
        const size_t span = std::min(size - from, kWindow + 3);
        if (const void* hit = ::memmem(data + from, span, "OggS", 4))
            return size_t(static_cast<const uint8_t*>(hit) - data);
        from += kWindow;
    }
    return size;
}

}  // namespace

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
        const size_t next = NextCapture(data, at + 1, size);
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

namespace {

// The streams of the link being read.
struct LinkStreams {
    struct Stream {
        uint32_t serial = 0;
        int64_t told = -1;      // its last page that told a position, by its number among the pages met
        bool sounding = false;  // a page of it has told a position past 0: its headers are behind
    };
    std::vector<Stream> streams;
    int64_t first = 0;  // the link's first page

    // What the decoders step back over from page `end` (the link's end) to
    // the stream of the link that told a position last the longest ago.
    int64_t StepsBackFrom(int64_t end) const {
        int64_t most = 0;
        for (const Stream& st : streams) most = std::max(most, end - (st.told >= 0 ? st.told + 1 : first));
        return most;
    }
};

}  // namespace

bool OggPages_CountStreams(const uint8_t* data, size_t size, size_t limit, OggPages_Streams* out) {
    *out = OggPages_Streams();
    int64_t work = VorbisSetup_WorkFor(size);
    LinkStreams link;
    int64_t pages = 0;
    bool lastBegan = false;  // the page before began a stream
    size_t at = 0;
    while (at + 27 <= size) {
        const size_t p = NextCapture(data, at, size);
        work -= int64_t(p - at);
        if (work < 0) return false;
        if (p + 27 > size) break;
        at = p + 1;
        size_t len = 0;
        uint64_t cost = 0;
        const bool page = OggPages_At(data + p, size - p, &len, &cost);
        work -= int64_t(cost);
        if (work < 0) return false;
        if (!page) continue;
        const uint8_t* h = data + p;
        const uint32_t serial = uint32_t(h[14]) | uint32_t(h[15]) << 8 | uint32_t(h[16]) << 16 | uint32_t(h[17]) << 24;
        // Header byte 5, bit 2: the page begins its stream.
        const bool begins = (h[5] & 2) != 0;
        if (begins) {
            if (++out->streams > int64_t(limit)) return true;
            if (!lastBegan) {  // a new link: the one before ends here
                out->stepsBack += link.StepsBackFrom(pages);
                link = LinkStreams();
                link.first = pages;
            }
            link.streams.push_back({serial});
        }
        lastBegan = begins;
        // Bytes 6..13: the granule position, all ones when the page tells none.
        int64_t granule = 0;
        for (int i = 13; i >= 6; --i) granule = int64_t(uint64_t(granule) << 8 | h[i]);
        for (LinkStreams::Stream& st : link.streams) {
            if (st.serial != serial) continue;
            if (granule != -1) st.told = pages;
            if (granule > 0) st.sounding = true;
            if (!st.sounding) out->headerBytes += int64_t(len);
        }
        ++pages;
    }
    out->stepsBack += link.StepsBackFrom(pages);
    return true;
}
