/*
 * LZ-codes a buffer into a header followed by a byte stream. In the stream, the least frequent
 * byte value acts as an escape: it starts each match token, and a literal equal to it is written
 * twice. Matches are found through hash chains over 4-byte prefixes, limited to a 1 MiB window.
 * Once the stream is done, the header receives the decoded size and the whole output size as
 * 32-bit little-endian values; the escape byte goes at offset 8.
 */
#include "writer/archive/ArchiveEncoders.h"

#include "data/archive/ArchiveCodec.h"
#include "data/archive/ArchiveFormat.h"

#include <algorithm>

namespace {

constexpr int HASH_BITS = 16;
constexpr int MAX_CHAIN = 24;
constexpr size_t WINDOW = size_t(1) << 20;

inline uint32_t Hash4(const uint8_t* p) {
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return (v * 2654435761u) >> (32 - HASH_BITS);
}

// The mode byte m packs three fields. Bits 3..7 hold the low five bits of the length above the
// minimum. Bit 2 flags an extra byte holding the rest of that length. Bits 0..1 hold the number of
// distance bytes less one. If m is escape or higher it is written one higher, so escape followed
// by escape still means a literal. Example: a length excess of 40 and a distance of 300 (d=299)
// give m = 8<<3|4|1 = 69, then the byte 1, then the bytes 0x2B, 0x01.
void PutMatch(std::vector<uint8_t>& out, uint8_t escape, uint32_t length, uint32_t distance) {
    const uint32_t l = length - ARCHIVE_LZ_MIN_MATCH;
    const uint32_t d = distance - 1;
    const uint32_t distCode = d < 0x100 ? 0 : d < 0x10000 ? 1 : 2;
    uint32_t m = (l & 31) << 3 | distCode;
    if (l >= 32) m |= 4;
    out.push_back(escape);
    out.push_back(uint8_t(m >= escape ? m + 1 : m));
    if (l >= 32) out.push_back(uint8_t(l >> 5));
    for (uint32_t i = 0; i <= distCode; ++i) out.push_back(uint8_t(d >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> Archive_LzEncode(const uint8_t* data, size_t len) {
    size_t counts[256] = {};
    for (size_t i = 0; i < len; ++i) ++counts[data[i]];
    // min_element returns the first minimum, so ties go to the lowest byte value.
    const uint8_t escape = uint8_t(std::min_element(counts, counts + 256) - counts);

    std::vector<uint8_t> out(ARCHIVE_LZ_HEADER_SIZE, 0);
    out.reserve(len + len / 8 + 16);
    out[8] = escape;

    // head holds the latest position for each hash, and prev links each position to the previous
    // one with the same hash; -1 ends a chain. Positions within 4 bytes of the end are never
    // inserted.
    std::vector<int64_t> head(size_t(1) << HASH_BITS, -1);
    std::vector<int64_t> prev(len, -1);
    auto insert = [&](size_t pos) {
        if (pos + 4 > len) return;
        uint32_t h = Hash4(data + pos);
        prev[pos] = head[h];
        head[h] = int64_t(pos);
    };

    size_t i = 0;
    while (i < len) {
        uint32_t bestLen = 0, bestDist = 0;
        if (i + ARCHIVE_LZ_MIN_MATCH <= len) {
            const size_t maxLen = std::min<size_t>(ARCHIVE_LZ_MAX_MATCH, len - i);
            int64_t cand = head[Hash4(data + i)];
            for (int chain = 0; cand >= 0 && chain < MAX_CHAIN; ++chain, cand = prev[size_t(cand)]) {
                const size_t c = size_t(cand);
                // Chain positions only decrease, so every candidate after this one is also beyond
                // the window.
                if (i - c > WINDOW) break;
                // A candidate that differs at offset bestLen cannot beat the current best, so it
                // is skipped without a full compare.
                if (bestLen < maxLen && data[c + bestLen] != data[i + bestLen]) continue;
                size_t l = 0;
                while (l < maxLen && data[c + l] == data[i + l]) ++l;
                if (l > bestLen) {
                    bestLen = uint32_t(l);
                    bestDist = uint32_t(i - c);
                    if (l == maxLen) break;
                }
            }
        }
        // A match token costs up to 6 bytes; shorter far matches do not pay.
        bool worth = false;
        if (bestLen >= ARCHIVE_LZ_MIN_MATCH) {
            // The cost counts the escape and mode bytes, an optional length byte and one to three
            // distance bytes; a match is kept only if it is longer than this cost.
            const uint32_t cost = 2 + (bestLen - 4 >= 32 ? 1 : 0) +
                                  (bestDist <= 0x100 ? 1 : bestDist <= 0x10000 ? 2 : 3);
            worth = bestLen > cost;
        }
        if (worth) {
            PutMatch(out, escape, bestLen, bestDist);
            // Every covered position enters the chains, so later searches can match into this run.
            for (size_t k = 0; k < bestLen; ++k) insert(i + k);
            i += bestLen;
        } else {
            if (data[i] == escape) out.push_back(escape);
            out.push_back(data[i]);
            insert(i);
            ++i;
        }
    }
    const uint32_t decoded = uint32_t(len);
    const uint32_t streamSize = uint32_t(out.size());
    for (int k = 0; k < 4; ++k) {
        out[k] = uint8_t(decoded >> (8 * k));
        out[4 + k] = uint8_t(streamSize >> (8 * k));
    }
    return out;
}
