#include "platform/midi/SoundFontSize.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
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

}  // namespace

int64_t SoundFont_SampleBytes(int fd) {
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
                        // Start and end count bytes of the compressed data.
                        const int64_t b = std::max<int64_t>(0, std::min(stop, smpl->size) - std::min(start, smpl->size));
                        rangeBytes += b * SOUNDFONT_COMPRESSED_FACTOR;
                    } else {
                        const int64_t f = std::max<int64_t>(0, std::min(stop, frames) - std::min(start, frames));
                        rangeBytes += f * frameBytes;
                    }
                }
                i += n;
            }
        }
    }
    return std::max(chunkBytes, rangeBytes);
}
