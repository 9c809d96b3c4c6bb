#include "platform/midi/SoundFontSize.h"

#include "platform/audio/VorbisSetup.h"

#include <ogg/ogg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace {

// Chunk headers looked at on one level: a real SoundFont has three lists on
// the top and at most nine chunks in one.
constexpr int kMaxChunks = 64;
constexpr int64_t kHeaderBytes = 46;  // one sample header
constexpr uint16_t kCompressed = 0x10;

bool ReadAt(int fd, int64_t at, void* out, size_t n) {
    auto* p = static_cast<uint8_t*>(out);
    while (n > 0) {
        const ssize_t r = ::pread(fd, p, n, static_cast<off_t>(at));
        if (r <= 0) return false;
        p += r;
        at += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

struct Chunk {
    char id[4];
    int64_t body = 0;  // where its data starts
    int64_t size = 0;  // its data, cut to what the file holds
};

// The chunks of one level, between begin and end (end within the file).
std::vector<Chunk> Chunks(int fd, int64_t begin, int64_t end) {
    std::vector<Chunk> out;
    int64_t at = begin;
    while (at + 8 <= end && int(out.size()) < kMaxChunks) {
        uint8_t h[8];
        if (!ReadAt(fd, at, h, 8)) break;
        Chunk c;
        std::memcpy(c.id, h, 4);
        c.body = at + 8;
        c.size = std::min<int64_t>(U32(h + 4), end - c.body);
        out.push_back(c);
        at = c.body + c.size + (c.size & 1);
    }
    return out;
}

// The list of that form among chunks, or null.
const Chunk* FindList(int fd, const std::vector<Chunk>& chunks, const char* form) {
    for (const Chunk& c : chunks) {
        char f[4];
        if (std::memcmp(c.id, "LIST", 4) == 0 && c.size >= 4 && ReadAt(fd, c.body, f, 4) && std::memcmp(f, form, 4) == 0)
            return &c;
    }
    return nullptr;
}

const Chunk* Find(const std::vector<Chunk>& chunks, const char* id) {
    for (const Chunk& c : chunks)
        if (std::memcmp(c.id, id, 4) == 0) return &c;
    return nullptr;
}

int64_t SaturatingAdd(int64_t a, int64_t b) { return a > SOUNDFONT_PAST_ANY_BUDGET - b ? SOUNDFONT_PAST_ANY_BUDGET : a + b; }

// The most an Ogg page takes: its 27-byte header, 255 lacing values and 255
// segments of 255 bytes.
constexpr int64_t kMaxPage = 27 + 255 + 255 * 255;
// Bytes read at a time while looking for pages.
constexpr int64_t kWindow = int64_t{1} << 20;

// The highest frame count any Ogg page in [begin, end) of the file claims
// (its granule position; -1, a page where no packet ends, claims none), or -1
// once `work` (bytes read and checksummed) passes `workLeft`.
int64_t HighestGranule(int fd, int64_t begin, int64_t end, int64_t& workLeft, std::vector<uint8_t>& buf) {
    int64_t bufStart = begin;
    int64_t highest = 0;
    int64_t pos = begin;
    std::vector<uint8_t> header(size_t(27 + 255));
    while (pos + 27 <= end) {
        // A window from pos: a page that starts in its first kWindow bytes
        // lies whole in it.
        const int64_t want = std::min(end - pos, kWindow + kMaxPage);
        workLeft -= want;
        if (workLeft < 0) return -1;
        if (buf.size() < size_t(want)) buf.resize(size_t(want));
        if (!ReadAt(fd, pos, buf.data(), size_t(want))) return highest;
        bufStart = pos;
        const int64_t bufEnd = bufStart + want;
        const int64_t searchEnd = bufEnd == end ? bufEnd : bufStart + kWindow;
        int64_t at = pos;
        while (at + 27 <= std::min(searchEnd + 3, bufEnd)) {
            const uint8_t* base = buf.data() + (at - bufStart);
            const void* hit = ::memmem(base, size_t(std::min(searchEnd + 3, bufEnd) - at), "OggS", 4);
            if (!hit) break;
            const int64_t p = at + (static_cast<const uint8_t*>(hit) - base);
            at = p + 1;
            if (p >= searchEnd || p + 27 > bufEnd) break;
            const uint8_t* h = buf.data() + (p - bufStart);
            const int segments = h[26];
            if (p + 27 + segments > bufEnd) continue;
            int64_t body = 0;
            for (int i = 0; i < segments; ++i) body += h[27 + i];
            const int64_t length = 27 + segments + body;
            if (p + length > bufEnd) continue;
            workLeft -= length;
            if (workLeft < 0) return -1;
            // The page's own checksum, as the decoder checks it.
            std::memcpy(header.data(), h, size_t(27 + segments));
            ogg_page page{};
            page.header = header.data();
            page.header_len = 27 + segments;
            page.body = const_cast<uint8_t*>(h + 27 + segments);
            page.body_len = long(body);
            ogg_page_checksum_set(&page);
            if (std::memcmp(header.data() + 22, h + 22, 4) != 0) continue;
            uint64_t granule = 0;
            for (int i = 7; i >= 0; --i) granule = granule << 8 | h[6 + i];
            if (granule == ~uint64_t{0}) continue;
            highest = std::max<int64_t>(highest, int64_t(std::min<uint64_t>(granule, uint64_t(SOUNDFONT_PAST_ANY_BUDGET))));
        }
        if (bufEnd == end) break;
        pos = searchEnd;
    }
    return highest;
}

}  // namespace

int64_t SoundFont_SampleBytes(int fd, int64_t* decoderBytes) {
    if (decoderBytes) *decoderBytes = 0;
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    const int64_t fileSize = st.st_size;
    uint8_t riff[12];
    if (fileSize < 12 || !ReadAt(fd, 0, riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "sfbk", 4) != 0)
        return -1;
    const int64_t end = std::min<int64_t>(fileSize, 8 + int64_t{U32(riff + 4)});
    const std::vector<Chunk> top = Chunks(fd, 12, end);
    const Chunk* sdta = FindList(fd, top, "sdta");
    if (!sdta) return -1;
    const std::vector<Chunk> samples = Chunks(fd, sdta->body + 4, sdta->body + sdta->size);
    const Chunk* smpl = Find(samples, "smpl");
    if (!smpl) return -1;
    const Chunk* sm24 = Find(samples, "sm24");
    const int64_t frames = smpl->size / 2;
    const int64_t frameBytes = sm24 ? 3 : 2;
    const int64_t chunkBytes = smpl->size + (sm24 ? sm24->size : 0);

    // The header ranges, each cut to the sample chunk as the synthesiser cuts it.
    int64_t rangeBytes = 0;
    // Each distinct compressed range is read once.
    std::map<std::pair<int64_t, int64_t>, int64_t> decoded;
    std::vector<uint8_t> window;
    int64_t workLeft = SOUNDFONT_SCAN_FACTOR * smpl->size + (int64_t{1} << 20);
    // The setup headers of the compressed ranges are read on a meter of
    // their own, as large.
    int64_t setupWorkLeft = workLeft;
    int64_t tables = 0;
    if (const Chunk* pdta = FindList(fd, top, "pdta")) {
        const std::vector<Chunk> presets = Chunks(fd, pdta->body + 4, pdta->body + pdta->size);
        if (const Chunk* shdr = Find(presets, "shdr")) {
            const int64_t count = std::min(shdr->size / kHeaderBytes, SOUNDFONT_MAX_SAMPLES);
            std::vector<uint8_t> block(size_t(256 * kHeaderBytes));
            for (int64_t i = 0; i < count;) {
                const int64_t n = std::min<int64_t>(256, count - i);
                if (!ReadAt(fd, shdr->body + i * kHeaderBytes, block.data(), size_t(n * kHeaderBytes))) break;
                for (int64_t k = 0; k < n; ++k) {
                    const uint8_t* h = block.data() + k * kHeaderBytes;
                    const int64_t start = U32(h + 20);
                    const int64_t stop = U32(h + 24);
                    if ((U16(h + 44) & kCompressed) != 0) {
                        // Start and end count bytes of the compressed data;
                        // the end byte itself is read too.
                        const int64_t b = std::min(start, smpl->size);
                        const int64_t e = std::max(b, std::min(stop + 1, smpl->size));
                        auto [it, fresh] = decoded.try_emplace({b, e}, 0);
                        if (fresh) {
                            it->second = HighestGranule(fd, smpl->body + b, smpl->body + e, workLeft, window);
                            if (it->second < 0) return SOUNDFONT_PAST_ANY_BUDGET;
                            // The decoder builds its tables from the range's
                            // setup header, one sample at a time.
                            const int64_t at = smpl->body + b;
                            VorbisSetup_Cost cost;
                            const bool passes = VorbisSetup_CheckOgg(
                                [fd, at](uint64_t from, uint8_t* out, size_t n) {
                                    return ReadAt(fd, at + int64_t(from), out, n);
                                },
                                uint64_t(e - b), &setupWorkLeft, &cost);
                            if (setupWorkLeft < 0) return SOUNDFONT_PAST_ANY_BUDGET;
                            if (!passes) return SOUNDFONT_REFUSED_SAMPLE;
                            tables = std::max(tables, int64_t(std::min<uint64_t>(cost.bytes, SOUNDFONT_PAST_ANY_BUDGET)));
                        }
                        if (it->second < 0) return SOUNDFONT_PAST_ANY_BUDGET;
                        rangeBytes = SaturatingAdd(rangeBytes, SaturatingAdd(it->second, it->second));
                    } else {
                        const int64_t f = std::max<int64_t>(0, std::min(stop, frames) - std::min(start, frames));
                        rangeBytes = SaturatingAdd(rangeBytes, f * frameBytes);
                    }
                }
                i += n;
            }
        }
    }
    if (decoderBytes) *decoderBytes = tables;
    return std::max(chunkBytes, rangeBytes);
}
