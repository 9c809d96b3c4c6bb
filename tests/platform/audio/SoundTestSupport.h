#pragma once
#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>
#include <vector>

#include "platform/audio/KitSound.h"
#include "writer/SoundWriter.h"
#include "writer/VorbisSetupWriter.h"

// A mono ramp whose every sample tells its own frame: frame i holds (i % 2048) x 16,
// so a wrong position or a wrong loop jump shows as a wrong value.
inline int16_t RampSample(int64_t i) { return static_cast<int16_t>((i % 2048) * 16); }

inline std::vector<int16_t> Ramp(int frames) {
    std::vector<int16_t> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) s[static_cast<size_t>(i)] = RampSample(i);
    return s;
}

inline float RampValue(int64_t i) { return RampSample(i) / 32768.0f; }

// A sound made from bytes under given creation settings.
inline int LoadSound(const std::vector<uint8_t>& bytes, int option = 0, int dataType = 0) {
    KitSound_SetCreateOption(option);
    KitSound_SetCreateDataType(dataType);
    return KitSound_LoadFromMemory(bytes.data(), bytes.size());
}

// Mixes `frames` frames and returns the left channel.
inline std::vector<float> PullLeft(int frames) {
    std::vector<float> mix(static_cast<size_t>(frames) * 2);
    Plat_SoundPull(mix.data(), frames);
    std::vector<float> left(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) left[static_cast<size_t>(i)] = mix[static_cast<size_t>(i) * 2];
    return left;
}

// The page CRC of an Ogg file: polynomial 0x04C11DB7, not reflected, over the
// page with its CRC field zero.
// A byte at a time through a table, so that files of many thousands of pages
// are made in moments.
inline uint32_t OggCrc(const uint8_t* p, size_t n) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t crc = i << 24;
            for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
            t[i] = crc;
        }
        return t;
    }();
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i) crc = (crc << 8) ^ table[(crc >> 24) ^ p[i]];
    return crc;
}

// Sets the CRC of every page again, so that a changed byte reaches the decoder.
inline void FixOggCrcs(std::vector<uint8_t>& f) {
    size_t at = 0;
    while (at + 27 <= f.size() && std::memcmp(f.data() + at, "OggS", 4) == 0) {
        const size_t segments = f[at + 26];
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += f[at + 27 + i];
        const size_t len = 27 + segments + body;
        if (at + len > f.size()) return;
        std::memset(f.data() + at + 22, 0, 4);
        const uint32_t crc = OggCrc(f.data() + at, len);
        for (int i = 0; i < 4; ++i) f[at + 22 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
        at += len;
    }
}

// Where each page of an Ogg file begins and how long it is, in order, up to
// the first byte that begins none.
struct OggPageSpan {
    size_t at, length;
    uint32_t serial;
    int64_t granule;
    bool bos, eos;
};
inline std::vector<OggPageSpan> OggPages(const std::vector<uint8_t>& f) {
    std::vector<OggPageSpan> pages;
    size_t at = 0;
    while (at + 27 <= f.size() && std::memcmp(f.data() + at, "OggS", 4) == 0) {
        const size_t segments = f[at + 26];
        size_t body = 0;
        for (size_t i = 0; i < segments && at + 27 + i < f.size(); ++i) body += f[at + 27 + i];
        const size_t len = 27 + segments + body;
        if (at + len > f.size()) break;
        uint32_t serial = 0;
        for (int i = 0; i < 4; ++i) serial |= static_cast<uint32_t>(f[at + 14 + static_cast<size_t>(i)]) << (8 * i);
        uint64_t granule = 0;
        for (int i = 0; i < 8; ++i) granule |= static_cast<uint64_t>(f[at + 6 + static_cast<size_t>(i)]) << (8 * i);
        pages.push_back(
            {at, len, serial, static_cast<int64_t>(granule), (f[at + 5] & 2) != 0, (f[at + 5] & 4) != 0});
        at += len;
    }
    return pages;
}

// An Ogg page of stream `serial` with the lacing values and body given, its
// CRC set.
inline std::vector<uint8_t> OggPageLaced(uint32_t serial, uint32_t sequence, uint8_t flags, int64_t granule,
                                         const std::vector<uint8_t>& lacing, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> page = {'O', 'g', 'g', 'S', 0, flags};
    for (int i = 0; i < 8; ++i) page.push_back(static_cast<uint8_t>(static_cast<uint64_t>(granule) >> (8 * i)));
    for (int i = 0; i < 4; ++i) page.push_back(static_cast<uint8_t>(serial >> (8 * i)));
    for (int i = 0; i < 4; ++i) page.push_back(static_cast<uint8_t>(sequence >> (8 * i)));
    page.insert(page.end(), 4, uint8_t{0});
    page.push_back(static_cast<uint8_t>(lacing.size()));
    page.insert(page.end(), lacing.begin(), lacing.end());
    page.insert(page.end(), body.begin(), body.end());
    const uint32_t crc = OggCrc(page.data(), page.size());
    for (int i = 0; i < 4; ++i) page[22 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
    return page;
}

// One Ogg page of stream `serial` holding whole `packets`; `flags` 2 begins
// the stream; CRC set.
inline std::vector<uint8_t> OggPageOfPackets(uint32_t serial, uint32_t sequence, uint8_t flags, int64_t granule,
                                             const std::vector<std::vector<uint8_t>>& packets) {
    std::vector<uint8_t> lacing, body;
    for (const std::vector<uint8_t>& p : packets) {
        lacing.insert(lacing.end(), p.size() / 255, uint8_t{255});
        lacing.push_back(static_cast<uint8_t>(p.size() % 255));
        body.insert(body.end(), p.begin(), p.end());
    }
    return OggPageLaced(serial, sequence, flags, granule, lacing, body);
}

// One Ogg page of stream `serial`: `body` laid in segments of 255 bytes and
// a last shorter one (none when `runsOn`, so that its packet goes on on the
// next page); `flags` 1 continues a packet, 2 begins the stream; CRC set.
inline std::vector<uint8_t> OggPageOf(uint32_t serial, uint32_t sequence, uint8_t flags, int64_t granule,
                                      const std::vector<uint8_t>& body, bool runsOn = false) {
    std::vector<uint8_t> lacing(body.size() / 255, 255);
    if (!runsOn) lacing.push_back(static_cast<uint8_t>(body.size() % 255));
    return OggPageLaced(serial, sequence, flags, granule, lacing, body);
}

// The whole packets of a file of one stream (`pages` its pages) on its pages
// before the first that ends a packet of samples (granule above 0), and that
// page's index in `pages` (their count when there is none).
struct OggHeaderPacketsAndEnd {
    std::vector<std::vector<uint8_t>> packets;
    size_t end = 0;
};
inline OggHeaderPacketsAndEnd OggHeaderPackets(const std::vector<uint8_t>& clip,
                                               const std::vector<OggPageSpan>& pages) {
    std::vector<std::vector<uint8_t>> packets(1);
    size_t at = 0;
    for (; at < pages.size() && pages[at].granule <= 0; ++at) {
        const OggPageSpan& p = pages[at];
        const size_t segments = clip[p.at + 26];
        size_t body = p.at + 27 + segments;
        for (size_t i = 0; i < segments; ++i) {
            const size_t n = clip[p.at + 27 + i];
            packets.back().insert(packets.back().end(), clip.begin() + static_cast<long>(body),
                                  clip.begin() + static_cast<long>(body + n));
            body += n;
            if (n < 255) packets.emplace_back();
        }
    }
    packets.pop_back();
    return {packets, at};
}

// A movie of a picture stream alone cut in two: its top, one first page
// holding its three headers (so that whatever follows it is read as the
// first pages of other streams), and the rest, its pages of pictures.
struct OggTopAndRest {
    std::vector<uint8_t> top, rest;
};
inline OggTopAndRest OggHeadersOnOnePage(const std::vector<uint8_t>& clip) {
    const std::vector<OggPageSpan> pages = OggPages(clip);
    const auto [packets, at] = OggHeaderPackets(clip, pages);
    if (at == 0 || at >= pages.size() || packets.size() != 3) return {};
    // A stream's first page is its page 0 (the pictures' pages then follow
    // a gap in the numbering, which a reader passes over).
    return {OggPageOfPackets(pages[0].serial, 0, 2, 0, packets),
            std::vector<uint8_t>(clip.begin() + static_cast<long>(pages[at].at), clip.end())};
}

// `clip` with a hundred bytes of its sound track's setup header turned over
// (its pages' CRCs set again, so the damage reaches the reader); empty when
// it has no such header.
inline std::vector<uint8_t> WithDamagedSoundSetup(std::vector<uint8_t> clip) {
    const char* setup = "\x05vorbis";
    const auto it = std::search(clip.begin(), clip.end(), setup, setup + 7);
    if (it == clip.end() || clip.end() - it < 200) return {};
    for (auto at = it + 40; at < it + 140; ++at) *at ^= 0xFF;
    FixOggCrcs(clip);
    return clip;
}

// The first page of samples of a file's Vorbis stream (not its last page):
// null when there is none.
inline const OggPageSpan* OggFirstVorbisSamplePage(const std::vector<uint8_t>& f,
                                                   const std::vector<OggPageSpan>& pages) {
    uint32_t serial = 0;
    bool found = false;
    for (const OggPageSpan& p : pages) {
        const size_t body = p.at + 27 + f[p.at + 26];
        if (p.bos && body + 7 <= f.size() && std::memcmp(f.data() + body, "\x01vorbis", 7) == 0) {
            serial = p.serial;
            found = true;
        }
    }
    for (const OggPageSpan& p : pages)
        if (found && p.serial == serial && p.granule > 0 && !p.eos) return &p;
    return nullptr;
}

// `f` with every page's stream serial set to `serial`, CRCs set again: copies
// of one file so made chain as links of their own.
inline std::vector<uint8_t> OggWithSerial(std::vector<uint8_t> f, uint32_t serial) {
    for (const OggPageSpan& p : OggPages(f))
        for (size_t i = 0; i < 4; ++i) f[p.at + 14 + i] = static_cast<uint8_t>(serial >> (8 * i));
    FixOggCrcs(f);
    return f;
}

// `links` copies of the Ogg file `link` chained, of serials 1000, 1001, ...
inline std::vector<uint8_t> OggChained(const std::vector<uint8_t>& link, int links) {
    const std::vector<OggPageSpan> pages = OggPages(link);
    std::vector<uint8_t> f;
    f.reserve(link.size() * static_cast<size_t>(links));
    for (int i = 0; i < links; ++i) {
        const size_t at = f.size();
        f.insert(f.end(), link.begin(), link.end());
        const uint32_t serial = 1000 + static_cast<uint32_t>(i);
        for (const OggPageSpan& p : pages) {
            uint8_t* page = f.data() + at + p.at;
            for (size_t b = 0; b < 4; ++b) page[14 + b] = static_cast<uint8_t>(serial >> (8 * b));
            std::memset(page + 22, 0, 4);
            const uint32_t crc = OggCrc(page, p.length);
            for (size_t b = 0; b < 4; ++b) page[22 + b] = static_cast<uint8_t>(crc >> (8 * b));
        }
    }
    return f;
}

// `links` chained Vorbis streams as a file built to have thousands of them
// lays each (about 180 bytes): a page of the identification header (mono,
// 48 kHz, blocks of 256 and 2048), a page of an empty comment header and the
// smallest setup header, and a last page of four one-byte packets of sound.
inline std::vector<uint8_t> OggTinyVorbisLinks(int links) {
    std::vector<uint8_t> id = {1, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 1, 0x80, 0xBB, 0, 0};
    id.insert(id.end(), 12, uint8_t{0});
    id.insert(id.end(), {0xB8, 1});
    const std::vector<uint8_t> comment = {3, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const std::vector<uint8_t> setup = VorbisSetupWriter_Header({VorbisBookPlan{}});
    const std::vector<uint8_t> sound = {0};
    std::vector<uint8_t> link;
    for (const std::vector<uint8_t>& page :
         {OggPageOfPackets(0, 0, 2, 0, {id}), OggPageOfPackets(0, 1, 0, 0, {comment, setup}),
          OggPageOfPackets(0, 2, 4, 512, {sound, sound, sound, sound})})
        link.insert(link.end(), page.begin(), page.end());
    return OggChained(link, links);
}

// `links` chained Opus streams of about 120 bytes each: the identification
// header (mono, 48 kHz), an empty comment header, and one packet of one byte
// (a frame of 20 ms with nothing coded) on the last page.
inline std::vector<uint8_t> OggTinyOpusLinks(int links) {
    const std::vector<uint8_t> head = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 1, 0, 0, 0x80, 0xBB, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> tags = {'O', 'p', 'u', 's', 'T', 'a', 'g', 's', 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> link;
    for (const std::vector<uint8_t>& page : {OggPageOfPackets(0, 0, 2, 0, {head}), OggPageOfPackets(0, 1, 0, 0, {tags}),
                                             OggPageOfPackets(0, 2, 4, 960, {{0x08}})})
        link.insert(link.end(), page.begin(), page.end());
    return OggChained(link, links);
}

// `file` followed by `pages` empty pages of stream `serial` that tell no
// position (granule -1), one after another or, with `hidden`, all inside the
// body of one page of another stream.
inline std::vector<uint8_t> WithPagesTellingNothing(std::vector<uint8_t> file, uint32_t serial, int pages, bool hidden = false) {
    const std::vector<uint8_t> empty = OggPageLaced(serial, 99, 0, -1, {}, {});
    std::vector<uint8_t> run;
    for (int i = 0; i < pages; ++i) run.insert(run.end(), empty.begin(), empty.end());
    if (hidden) {
        std::vector<uint8_t> carriers;
        for (size_t at = 0; at < run.size(); at += 255 * 255) {
            const std::vector<uint8_t> part(run.begin() + static_cast<long>(at),
                                            run.begin() + static_cast<long>(std::min(run.size(), at + 255 * 254)));
            const std::vector<uint8_t> page = OggPageOf(77, 0, 0, 5, part);
            carriers.insert(carriers.end(), page.begin(), page.end());
        }
        run = carriers;
    }
    file.insert(file.end(), run.begin(), run.end());
    return file;
}

// Every test starts and ends without sounds.
struct SoundReset {
    SoundReset() {
        KitSound_DeleteAll();
        KitSound_SetVolumeCurve(0);
    }
    ~SoundReset() { KitSound_DeleteAll(); }
};
