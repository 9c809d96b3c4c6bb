#include "platform/audio/VorbisSetup.h"

#include "platform/audio/OggPages.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <string.h>
#include <vector>

namespace {

// Vorbis packs its fields from the low bit of each byte up.
class BitReader {
public:
    BitReader(const uint8_t* p, size_t size) : p_(p), bits_(uint64_t{size} * 8) {}
    // Up to 32 bits; false once the packet is used up.
    bool Read(int n, uint32_t& v) {
        if (uint64_t(n) > bits_ - pos_) return false;
        v = 0;
        for (int i = 0; i < n; ++i, ++pos_)
            v |= uint32_t((p_[pos_ >> 3] >> (pos_ & 7)) & 1) << i;
        return true;
    }
    bool Skip(uint64_t n) {
        if (n > bits_ - pos_) return false;
        pos_ += n;
        return true;
    }

private:
    const uint8_t* p_;
    uint64_t bits_;
    uint64_t pos_ = 0;
};

int ILog(uint64_t v) {
    int n = 0;
    for (; v; v >>= 1) ++n;
    return n;
}

// The greatest r with r^dims <= entries: the values of a lookup table of
// type 1, whose vectors take every combination of them.
uint64_t Lookup1Values(uint64_t entries, uint64_t dims) {
    if (dims == 0 || entries == 0) return 0;
    uint64_t r = 1;
    for (;;) {
        const uint64_t next = r + 1;
        uint64_t p = 1;
        bool over = false;
        for (uint64_t d = 0; d < dims && !over; ++d) {
            p *= next;
            over = p > entries;
        }
        if (over) return r;
        r = next;
    }
}

struct Book {
    uint64_t dims = 0;
    uint64_t entries = 0;
};

// What libvorbis keeps for one book: its lengths (1 byte an entry), its code
// words, index and lengths for decoding (9), the sort table it builds them
// with, rounded up to 16 bytes an entry; the quantised values (8 bytes each)
// and, with a lookup table, a float for each dimension of each entry.
constexpr uint64_t kBytesPerEntry = 16;
constexpr uint64_t kBytesPerStoredValue = 8;
constexpr uint64_t kBytesPerVectorValue = 4;

bool ReadBooks(BitReader& br, std::vector<Book>& books, VorbisSetup_Cost& cost) {
    uint32_t v = 0;
    if (!br.Read(8, v)) return false;
    const uint32_t count = v + 1;
    uint64_t values = 0;
    for (uint32_t b = 0; b < count; ++b) {
        uint32_t sync = 0, dims = 0, entries = 0;
        if (!br.Read(24, sync) || sync != 0x564342 || !br.Read(16, dims) || !br.Read(24, entries)) return false;
        // libvorbis itself refuses these; past them entries x dims passes 2^24.
        if (ILog(dims) + ILog(entries) > 24) return false;
        if (entries > VORBIS_SETUP_MAX_BOOK_ENTRIES) return false;
        cost.entries += entries;
        if (cost.entries > VORBIS_SETUP_MAX_ENTRIES) return false;
        cost.bytes += kBytesPerEntry * entries;
        uint32_t ordered = 0;
        if (!br.Read(1, ordered)) return false;
        if (ordered) {
            // Runs of entries of one length, each length one more than the last.
            uint32_t length = 0;
            if (!br.Read(5, length)) return false;
            ++length;
            for (uint64_t at = 0; at < entries; ++length) {
                if (length > 32) return false;
                uint32_t run = 0;
                if (!br.Read(ILog(entries - at), run) || run > entries - at) return false;
                at += run;
            }
        } else {
            uint32_t sparse = 0;
            if (!br.Read(1, sparse)) return false;
            for (uint64_t e = 0; e < entries; ++e) {
                uint32_t used = 1;
                if (sparse && !br.Read(1, used)) return false;
                if (used && !br.Skip(5)) return false;
            }
        }
        uint32_t lookup = 0;
        if (!br.Read(4, lookup)) return false;
        if (lookup == 1 || lookup == 2) {
            if (dims == 0 || !br.Skip(64)) return false;  // a vector of no values; the minimum and delta
            uint32_t valueBits = 0;
            if (!br.Read(4, valueBits) || !br.Skip(1)) return false;
            ++valueBits;
            const uint64_t stored = lookup == 1 ? Lookup1Values(entries, dims) : uint64_t{entries} * dims;
            values += uint64_t{entries} * dims;
            if (values > VORBIS_SETUP_MAX_VALUES) return false;
            if (!br.Skip(stored * valueBits)) return false;
            cost.bytes += kBytesPerStoredValue * stored + kBytesPerVectorValue * entries * dims;
        } else if (lookup != 0) {
            return false;
        }
        books.push_back(Book{dims, entries});
    }
    return true;
}

bool ReadBookNumber(BitReader& br, const std::vector<Book>& books) {
    uint32_t v = 0;
    return br.Read(8, v) && v < books.size();
}

bool ReadFloors(BitReader& br, const std::vector<Book>& books) {
    uint32_t v = 0;
    if (!br.Read(6, v)) return false;
    const uint32_t count = v + 1;
    for (uint32_t f = 0; f < count; ++f) {
        uint32_t type = 0;
        if (!br.Read(16, type)) return false;
        if (type == 0) {
            // Order, rate, bark map size, amplitude bits and offset.
            uint32_t n = 0;
            if (!br.Skip(8 + 16 + 16 + 6 + 8) || !br.Read(4, n)) return false;
            for (uint32_t i = 0; i <= n; ++i)
                if (!ReadBookNumber(br, books)) return false;
        } else if (type == 1) {
            uint32_t partitions = 0;
            if (!br.Read(5, partitions)) return false;
            uint32_t partClass[32] = {};
            int maxClass = -1;
            for (uint32_t i = 0; i < partitions; ++i) {
                if (!br.Read(4, partClass[i])) return false;
                maxClass = std::max(maxClass, int(partClass[i]));
            }
            uint32_t classDims[16] = {};
            for (int c = 0; c <= maxClass; ++c) {
                uint32_t sub = 0;
                if (!br.Read(3, classDims[c]) || !br.Read(2, sub)) return false;
                ++classDims[c];
                if (sub && !ReadBookNumber(br, books)) return false;
                for (uint32_t k = 0; k < (1u << sub); ++k) {
                    uint32_t book = 0;
                    if (!br.Read(8, book)) return false;
                    if (book > 0 && book - 1 >= books.size()) return false;
                }
            }
            uint32_t rangeBits = 0;
            if (!br.Skip(2) || !br.Read(4, rangeBits)) return false;
            for (uint32_t i = 0; i < partitions; ++i)
                if (!br.Skip(uint64_t{classDims[partClass[i]]} * rangeBits)) return false;
        } else {
            return false;
        }
    }
    return true;
}

bool ReadResidues(BitReader& br, const std::vector<Book>& books, VorbisSetup_Cost& cost) {
    uint32_t v = 0;
    if (!br.Read(6, v)) return false;
    const uint32_t count = v + 1;
    for (uint32_t r = 0; r < count; ++r) {
        uint32_t type = 0, classifications = 0, classBook = 0;
        if (!br.Read(16, type) || type > 2) return false;
        if (!br.Skip(24 + 24 + 24) || !br.Read(6, classifications) || !br.Read(8, classBook)) return false;
        ++classifications;
        if (classBook >= books.size()) return false;
        uint32_t booksUsed = 0;
        for (uint32_t c = 0; c < classifications; ++c) {
            uint32_t low = 0, more = 0, high = 0;
            if (!br.Read(3, low) || !br.Read(1, more)) return false;
            if (more && !br.Read(5, high)) return false;
            booksUsed += uint32_t(__builtin_popcount(high << 3 | low));
        }
        for (uint32_t i = 0; i < booksUsed; ++i)
            if (!ReadBookNumber(br, books)) return false;
        // The decoder maps every word of the class book to its partition
        // classes: classifications^dims words (never more than the book's
        // entries, or libvorbis refuses), each a pointer and dims ints.
        const Book& cb = books[classBook];
        if (cb.dims == 0) return false;
        uint64_t words = 1;
        for (uint64_t d = 0; d < cb.dims; ++d) {
            words *= classifications;
            if (words > cb.entries) return false;
        }
        cost.bytes += words * (8 + 4 * cb.dims) + uint64_t{classifications} * 8 * 9;
    }
    return true;
}

// ---- Finding the setup headers of an Ogg stream -----------------------------

constexpr size_t kMaxPage = 27 + 255 + 255 * 255;
constexpr uint64_t kWindow = uint64_t{1} << 20;

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// One page read whole: its header and body.
struct Page {
    uint64_t at = 0;
    std::vector<uint8_t> bytes;
    size_t headerLen() const { return 27 + size_t(bytes[26]); }
    int Serial() const { return int(Le32(bytes.data() + 14)); }
    uint32_t Sequence() const { return Le32(bytes.data() + 18); }
    bool Continued() const { return bytes[5] & 1; }
};

bool PageAt(const uint8_t* p, size_t n, size_t* len) {
    uint64_t cost = 0;
    return OggPages_At(p, n, len, &cost);
}

class Walker {
public:
    Walker(const VorbisSetup_ReadAt& read, uint64_t size, int64_t* workLeft)
        : read_(read), size_(size), workLeft_(workLeft) {}

    bool Spend(uint64_t bytes) {
        if (bytes > uint64_t(INT64_MAX)) bytes = uint64_t(INT64_MAX);
        *workLeft_ -= int64_t(bytes);
        return *workLeft_ >= 0;
    }

    // The page at `at` when one lies there whole, its bytes read and counted.
    bool TryPage(uint64_t at, Page& page, bool* outOfWork) {
        uint8_t head[27 + 255];
        const size_t headLen = size_t(std::min<uint64_t>(size_ - at, sizeof head));
        if (headLen < 27) return false;
        if (!Spend(headLen)) {
            *outOfWork = true;
            return false;
        }
        if (!read_(at, head, headLen) || std::memcmp(head, "OggS", 4) != 0 || headLen < 27 + size_t(head[26]))
            return false;
        size_t length = 27 + size_t(head[26]);
        for (size_t i = 0; i < head[26]; ++i) length += head[27 + i];
        if (length > size_ - at) return false;
        if (!Spend(length)) {
            *outOfWork = true;
            return false;
        }
        page.bytes.resize(length);
        size_t len = 0;
        if (!read_(at, page.bytes.data(), length) || !PageAt(page.bytes.data(), length, &len)) return false;
        page.at = at;
        return true;
    }

    // The next page as libogg's sync finds it from `from` on: the page
    // there, or the first whole page after it; false at the end (or when the
    // work runs out: *outOfWork).
    bool NextPage(uint64_t from, Page& page, bool* outOfWork) {
        if (TryPage(from, page, outOfWork)) return true;
        if (*outOfWork) return false;
        constexpr uint64_t kChunk = uint64_t{1} << 16;
        uint8_t chunk[kChunk + 3];
        for (uint64_t at = from + 1; at + 27 <= size_; at += kChunk) {
            const size_t n = size_t(std::min<uint64_t>(size_ - at, kChunk + 3));
            if (!Spend(n)) {
                *outOfWork = true;
                return false;
            }
            if (!read_(at, chunk, n)) return false;
            for (size_t k = 0; k + 4 <= n && k < kChunk;) {
                const void* hit = ::memmem(chunk + k, n - k, "OggS", 4);
                if (!hit) break;
                const size_t p = size_t(static_cast<const uint8_t*>(hit) - chunk);
                if (p >= kChunk) break;
                if (TryPage(at + p, page, outOfWork)) return true;
                if (*outOfWork) return false;
                k = p + 1;
            }
        }
        return false;
    }

    // Follows the stream that starts fresh on `first` to its third packet,
    // as libogg hands the packets over: a page of the stream is taken in the
    // order it comes; on a page that continues a packet when none is open
    // the continued part is dropped; a gap in the page numbers drops the
    // open packet. 1 checked, 0 not a Vorbis stream or never complete, -1
    // refused.
    int Follow(const Page& first, VorbisSetup_Cost* cost) {
        const int serial = first.Serial();
        bool started = false;
        uint32_t nextSequence = 0;
        bool open = false;
        int packet = 0;  // packets complete so far
        std::vector<uint8_t> current;
        if (first.bytes[4] != 0) return 0;  // libogg takes no page of another version
        Page page = first;
        for (;;) {
            if (page.Serial() == serial && page.bytes[4] == 0) {
                if (started && page.Sequence() != nextSequence) {
                    open = false;
                    current.clear();
                }
                nextSequence = page.Sequence() + 1;
                const size_t segments = page.bytes[26];
                const uint8_t* lacing = page.bytes.data() + 27;
                size_t body = page.headerLen();
                size_t s = 0;
                if (page.Continued() && !open) {
                    for (; s < segments; ++s) {
                        body += lacing[s];
                        if (lacing[s] < 255) {
                            ++s;
                            break;
                        }
                    }
                }
                // A walk whose first packet does not begin on its first page
                // is the walk from a later page.
                if (!started && s >= segments) return 0;
                started = true;
                for (; s < segments; ++s) {
                    const size_t n = lacing[s];
                    // Only the first bytes of the first packet tell anything;
                    // the second is passed over.
                    const size_t keep = packet == 0 ? std::min(n, 7 - std::min<size_t>(7, current.size()))
                                        : packet == 2 ? n
                                                      : 0;
                    if (current.size() + keep > VORBIS_SETUP_MAX_PACKET) return -1;
                    current.insert(current.end(), page.bytes.begin() + ptrdiff_t(body),
                                   page.bytes.begin() + ptrdiff_t(body + keep));
                    body += n;
                    if (packet == 0 && current.size() >= 7 && std::memcmp(current.data(), "\x01vorbis", 7) != 0) return 0;
                    if (n == 255) {
                        open = true;
                        continue;
                    }
                    open = false;
                    if (packet == 0 && current.size() < 7) return 0;
                    if (packet == 2) return VorbisSetup_Check(current.data(), current.size(), cost) ? 1 : -1;
                    ++packet;
                    current.clear();
                }
            }
            bool outOfWork = false;
            if (!NextPage(page.at + page.bytes.size(), page, &outOfWork)) return outOfWork ? -1 : 0;
        }
    }

private:
    const VorbisSetup_ReadAt& read_;
    uint64_t size_;
    int64_t* workLeft_;
};

}  // namespace

bool VorbisSetup_Check(const uint8_t* packet, size_t size, VorbisSetup_Cost* cost) {
    VorbisSetup_Cost c;
    if (!packet || size < 7 || packet[0] != 5 || std::memcmp(packet + 1, "vorbis", 6) != 0) return false;
    BitReader br(packet + 7, size - 7);
    std::vector<Book> books;
    if (!ReadBooks(br, books, c)) return false;
    // Time-domain transforms: placeholders, each zero.
    uint32_t v = 0;
    if (!br.Read(6, v)) return false;
    for (uint32_t i = 0; i <= v; ++i) {
        uint32_t t = 0;
        if (!br.Read(16, t) || t != 0) return false;
    }
    if (!ReadFloors(br, books) || !ReadResidues(br, books, c)) return false;
    // Mappings and modes cost a few hundred bytes at most; reading them
    // would need the channel count of the identification header.
    if (cost) *cost = c;
    return true;
}

bool VorbisSetup_CheckOgg(const VorbisSetup_ReadAt& read, uint64_t size, int64_t* workLeft, VorbisSetup_Cost* cost) {
    VorbisSetup_Cost total;
    Walker walker(read, size, workLeft);
    // Every page at any byte: the window holds whole each page that starts
    // in its first kWindow bytes.
    std::vector<uint8_t> buf;
    for (uint64_t from = 0; from + 27 <= size;) {
        const uint64_t want = std::min<uint64_t>(size - from, kWindow + kMaxPage);
        if (!walker.Spend(want)) return false;
        buf.resize(size_t(want));
        if (!read(from, buf.data(), buf.size())) break;
        const uint64_t searchEnd = from + want == size ? want : kWindow;
        for (uint64_t at = 0; at < searchEnd;) {
            const void* hit = ::memmem(buf.data() + at, size_t(std::min<uint64_t>(searchEnd + 3, want) - at), "OggS", 4);
            if (!hit) break;
            const uint64_t p = uint64_t(static_cast<const uint8_t*>(hit) - buf.data());
            if (p >= searchEnd) break;
            at = p + 1;
            size_t len = 0;
            uint64_t checked = 0;
            const bool whole = OggPages_At(buf.data() + p, size_t(want - p), &len, &checked);
            // Every try is charged: a capture pattern at every fourth byte
            // claims a page of kilobytes to checksum each time.
            if (!walker.Spend(checked)) return false;
            if (!whole) continue;
            Page page;
            page.at = from + p;
            page.bytes.assign(buf.begin() + ptrdiff_t(p), buf.begin() + ptrdiff_t(p + len));
            VorbisSetup_Cost one;
            const int r = walker.Follow(page, &one);
            if (r < 0) return false;
            if (r > 0) {
                total.entries += one.entries;
                total.bytes += one.bytes;
            }
        }
        if (from + want == size) break;
        from += kWindow;
    }
    if (cost) *cost = total;
    return true;
}

bool VorbisSetup_CheckOggImage(const uint8_t* data, size_t size, VorbisSetup_Cost* cost) {
    int64_t work = VorbisSetup_WorkFor(size);
    return VorbisSetup_CheckOgg(
        [data, size](uint64_t at, uint8_t* out, size_t n) {
            if (at > size || n > size - at) return false;
            std::memcpy(out, data + at, n);
            return true;
        },
        size, &work, cost);
}
