/*
 * Builds a playable sound from a file image: it tells WAVE, Ogg Vorbis and Ogg Opus apart by their
 * content, checks the headers against the play limits, and then either decodes every frame to
 * 16-bit PCM or keeps the image to stream from. Snd_Build opens one decoder per format: WaveStream
 * reads samples straight from the image, VorbisStream reads through memory callbacks, and
 * OpusStream uses libopusfile's memory open. DecodeAll drains that decoder, and OpenDecoder later
 * makes new ones for streamed sounds. Before an Ogg decoder opens, what it will hold is priced
 * (link shares, headers, Vorbis tables) and held by a budget ticket for the decoder's life. The
 * budget is a process-wide atomic total that tickets add to and give back.
 */
#include "platform/audio/SoundData.h"

#include <opus/opusfile.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/PlatConfig.h"
#include "platform/audio/OggPages.h"
#include "platform/audio/VorbisSetup.h"

namespace {

// Byte 3 is widened to unsigned before its shift of 24, so values of 0x80 and up never shift into
// an int's sign bit.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Clamps to -1..1, scales by 32767 and rounds to nearest: 0.5 gives 16383.5, which lrint's default
// ties-to-even mode makes 16384; -1.0 gives -32767, so -32768 is never produced.
int16_t FloatToS16(float v) {
    if (!(v == v)) return 0;  // NaN from a broken stream
    const float s = std::clamp(v, -1.0f, 1.0f) * 32767.0f;
    return static_cast<int16_t>(std::lrint(s));
}

// ---- WAVE ----------------------------------------------------------------

struct WaveHeader {
    int formatTag = 0;
    int channels = 0;
    int rate = 0;
    int blockAlign = 0;
    int bits = 0;
    size_t dataOffset = 0;
    size_t dataSize = 0;
    bool hasData = false;
    bool hasLoop = false;
    int64_t loopStart = 0, loopEnd = 0;  // end inclusive, as the chunk has it
};

// Walks the RIFF chunks from byte 12. A later fmt, data or smpl chunk overwrites what an earlier
// one set. Fields are read only when both the chunk's declared length and the bytes actually
// present cover them.
bool Wave_Parse(const uint8_t* p, size_t size, WaveHeader& h, std::string& why) {
    if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) {
        why = "not a WAVE file";
        return false;
    }
    bool hasFmt = false;
    size_t pos = 12;
    while (pos + 8 <= size) {
        const uint8_t* c = p + pos;
        const uint32_t len = Le32(c + 4);
        const size_t body = pos + 8;
        // The bytes present after the chunk's 8-byte header, which is not always its declared
        // length.
        const size_t avail = size - body;
        if (std::memcmp(c, "fmt ", 4) == 0 && len >= 16 && avail >= 16) {
            h.formatTag = Le16(c + 8);
            h.channels = Le16(c + 10);
            // Clamped so the cast to int stays in range; any rate above SND_MAX_RATE is refused
            // further down anyway.
            h.rate = static_cast<int>(std::min<uint32_t>(Le32(c + 12), 0x7FFFFFFF));
            h.blockAlign = Le16(c + 20);
            h.bits = Le16(c + 22);
            // WAVE_FORMAT_EXTENSIBLE names the real format in its sub-format GUID.
            if (h.formatTag == 0xFFFE && len >= 40 && avail >= 40) h.formatTag = Le16(c + 32);
            hasFmt = true;
        } else if (std::memcmp(c, "data", 4) == 0) {
            h.dataOffset = body;
            h.dataSize = std::min<size_t>(len, avail);  // a truncated file plays what it has
            h.hasData = true;
        } else if (std::memcmp(c, "smpl", 4) == 0 && len >= 36 && avail >= 36) {
            // In the smpl body the loop count sits at offset 28 and the first loop record at 36,
            // with start and end as its fields at 8 and 12; 60 bytes cover that record, and only
            // the first loop is used.
            const uint32_t loops = Le32(c + 8 + 28);
            if (loops >= 1 && len >= 60 && avail >= 60) {
                h.hasLoop = true;
                h.loopStart = Le32(c + 8 + 36 + 8);
                h.loopEnd = Le32(c + 8 + 36 + 12);
            }
        }
        if (len > size - body) break;  // the chunk runs past the end: nothing follows
        // Chunks are padded to even length: a chunk of length 5 puts the next one at body + 6.
        pos = body + len + (len & 1);
    }
    if (!hasFmt || !h.hasData) {
        why = "WAVE file without fmt or data chunk";
        return false;
    }
    const bool pcm = h.formatTag == 1 && (h.bits == 8 || h.bits == 16 || h.bits == 24 || h.bits == 32);
    const bool flt = h.formatTag == 3 && h.bits == 32;
    if (!pcm && !flt) {
        why = "WAVE sample format not served";
        return false;
    }
    // Channels of at least 1 and bits of at least 8 make blockAlign at least 1, so Snd_Build's
    // division by it is defined, and the check keeps WaveStream's per-frame stride equal to the
    // file's.
    if (h.channels < 1 || h.channels > SND_MAX_FILE_CHANNELS || h.rate < SND_MIN_RATE || h.rate > SND_MAX_RATE ||
        h.blockAlign != h.channels * h.bits / 8) {
        why = "WAVE header out of range";
        return false;
    }
    return true;
}

// One frame of a WAVE file's samples, folded to out channels.
void Wave_Frame(const uint8_t* src, int fileChannels, int bits, bool isFloat, int outChannels, int16_t* out) {
    float acc[2] = {0, 0};
    int count[2] = {0, 0};
    const int bytes = bits / 8;
    for (int ch = 0; ch < fileChannels; ++ch) {
        const uint8_t* s = src + static_cast<size_t>(ch) * static_cast<size_t>(bytes);
        float v;
        if (isFloat) {
            uint32_t u = Le32(s);
            std::memcpy(&v, &u, 4);
        } else if (bits == 8) {
            // 8-bit WAVE samples are unsigned, centred on 128.
            v = (static_cast<int>(s[0]) - 128) / 128.0f;
        } else if (bits == 16) {
            v = static_cast<int16_t>(Le16(s)) / 32768.0f;
        } else if (bits == 24) {
            // The three bytes fill the top of an int32 so the sign comes from the last byte;
            // dividing by 256 brings it back to 24 bits: bytes 00 00 80 give 0x80000000, then
            // -8388608, then -1.0.
            int32_t x = static_cast<int32_t>((s[0] << 8) | (s[1] << 16) | (static_cast<uint32_t>(s[2]) << 24));
            v = static_cast<float>(x / 256) / 8388608.0f;
        } else {
            v = static_cast<float>(static_cast<int32_t>(Le32(s))) / 2147483648.0f;
        }
        const int side = outChannels == 1 ? 0 : ch & 1;
        acc[side] += v;
        ++count[side];
    }
    // A side that no file channel feeds is written as silence rather than divided by zero.
    for (int c = 0; c < outChannels; ++c) out[c] = FloatToS16(count[c] ? acc[c] / count[c] : 0.0f);
}

// Reads frames straight out of the kept image at a frame position of its own. It keeps a reference
// to the Snd_Data it was made from, so that object must outlive the decoder.
class WaveStream : public Snd_Decoder {
public:
    explicit WaveStream(const Snd_Data& d) : d_(d) {}
    int Read(int16_t* out, int frames) override {
        const int64_t left = d_.frames - pos_;
        // At or past the end this gives 0 frames, which Snd_Decoder reads as the end of the
        // stream.
        const int n = static_cast<int>(std::clamp<int64_t>(left, 0, frames));
        const size_t block = static_cast<size_t>(d_.waveFileChannels) * static_cast<size_t>(d_.waveBits / 8);
        const uint8_t* base = d_.image->data() + d_.waveOffset;
        for (int i = 0; i < n; ++i)
            Wave_Frame(base + static_cast<size_t>(pos_ + i) * block, d_.waveFileChannels, d_.waveBits, d_.waveFloat,
                       d_.channels, out + static_cast<size_t>(i) * static_cast<size_t>(d_.channels));
        pos_ += n;
        return n;
    }
    bool Seek(int64_t frame) override {
        // Seeking to exactly `frames` is allowed; the next Read then returns 0.
        if (frame < 0 || frame > d_.frames) return false;
        pos_ = frame;
        return true;
    }

private:
    const Snd_Data& d_;
    int64_t pos_ = 0;
};

// ---- Ogg Vorbis ------------------------------------------------------------

struct MemSource {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
};

// A stdio-style read over memory: it copies at most the bytes left and reports the number of whole
// items of `size`. A size of 0 returns before the division.
size_t Mem_Read(void* ptr, size_t size, size_t nmemb, void* src) {
    MemSource* m = static_cast<MemSource*>(src);
    if (size == 0) return 0;
    const size_t want = size * nmemb;
    const size_t n = std::min(want, m->size - m->pos);
    std::memcpy(ptr, m->data + m->pos, n);
    m->pos += n;
    return n / size;
}

// Any whence other than SEEK_SET or SEEK_CUR counts from the end. A target outside 0..size is
// refused with -1 and the position is left as it was.
int Mem_Seek(void* src, ogg_int64_t offset, int whence) {
    MemSource* m = static_cast<MemSource*>(src);
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(m->pos) : static_cast<int64_t>(m->size);
    const int64_t to = base + offset;
    if (to < 0 || to > static_cast<int64_t>(m->size)) return -1;
    m->pos = static_cast<size_t>(to);
    return 0;
}

long Mem_Tell(void* src) { return static_cast<long>(static_cast<MemSource*>(src)->pos); }

// Wraps an OggVorbis_File whose MemSource points into the caller's image, so the image must
// outlive the stream. Its Read folds every link's channels to outChannels_ the way Wave_Frame
// does.
class VorbisStream : public Snd_Decoder {
public:
    ~VorbisStream() override {
        if (open_) ov_clear(&vf_);
    }
    // `heldBytes`: what the decoder holds beside the image (Snd_Data::
    // decoderBytes), held in the budget while it lives.
    bool Open(const std::vector<uint8_t>& image, int64_t heldBytes, bool* outOfMemory = nullptr) {
        // The ticket is taken before the library allocates anything, and it is released with the
        // stream.
        held_ = Snd_TakeMemory(heldBytes);
        if (!held_) {
            if (outOfMemory) *outOfMemory = true;
            return false;
        }
        src_.data = image.data();
        src_.size = image.size();
        // No close callback: the library does not own the memory it reads.
        ov_callbacks cb{Mem_Read, Mem_Seek, nullptr, Mem_Tell};
        open_ = ov_open_callbacks(&src_, &vf_, nullptr, 0, cb) == 0;
        // When the open succeeds but the tables fail to build, open_ stays true, so the destructor
        // still clears the file.
        if (!open_ || !DecoderBuilds()) return false;
        // Opened on a file of chained links, libvorbisfile reads on from the
        // second link, passing the first one's samples by; set at the first
        // byte again, it reads every link from the top.
        return ov_streams(&vf_) == 1 || ov_raw_seek(&vf_, 0) == 0;
    }
    OggVorbis_File& File() { return vf_; }
    void SetOutChannels(int c) { outChannels_ = c; }

    int Read(int16_t* out, int frames) override {
        int done = 0;
        int spins = 0;
        while (done < frames) {
            float** pcm = nullptr;
            int link = 0;
            const long got = ov_read_float(&vf_, &pcm, frames - done, &link);
            if (got == OV_HOLE) {
                // At most 64 holes are skipped per Read call; after that it returns what it has.
                if (++spins > 64) break;
                continue;
            }
            if (got <= 0) break;
            const vorbis_info* vi = ov_info(&vf_, link);
            // When a link has no info, fileCh is 0 and the frames are written as silence.
            const int fileCh = vi ? vi->channels : 0;
            for (long i = 0; i < got; ++i) {
                float acc[2] = {0, 0};
                int cnt[2] = {0, 0};
                for (int ch = 0; ch < fileCh; ++ch) {
                    const int side = outChannels_ == 1 ? 0 : ch & 1;
                    acc[side] += pcm[ch][i];
                    ++cnt[side];
                }
                for (int c = 0; c < outChannels_; ++c)
                    out[static_cast<size_t>(done + i) * static_cast<size_t>(outChannels_) + static_cast<size_t>(c)] =
                        FloatToS16(cnt[c] ? acc[c] / cnt[c] : 0.0f);
            }
            done += static_cast<int>(got);
        }
        return done;
    }
    bool Seek(int64_t frame) override { return ov_pcm_seek(&vf_, frame) == 0; }

private:
    // The setup header is taken apart when the file opens, but its codebooks
    // and mappings are only turned into decoding tables when the first packet
    // is decoded. A damaged header that passes the first step fails the
    // second, and the library's seek goes on decoding with the half-made
    // tables (a division by zero). Every link's tables are built once here,
    // so such a file is refused before anything plays or seeks.
    bool DecoderBuilds() {
        for (long i = 0; i < ov_streams(&vf_); ++i) {
            vorbis_info* vi = ov_info(&vf_, static_cast<int>(i));
            if (!vi) return false;
            // The state is built and cleared at once; only whether building succeeds matters here.
            vorbis_dsp_state vd;
            if (vorbis_synthesis_init(&vd, vi) != 0) return false;  // the library clears what it made
            vorbis_dsp_clear(&vd);
        }
        return true;
    }

    std::shared_ptr<Snd_MemoryTicket> held_;
    MemSource src_;
    OggVorbis_File vf_{};
    bool open_ = false;
    int outChannels_ = 2;
};

}  // namespace

// ---- Memory budget ---------------------------------------------------------

namespace {
// Bytes held by all live tickets. g_SndBudgetOverride is 0 when the configured budget applies.
std::atomic<int64_t> g_SndLiveBytes{0};
std::atomic<int64_t> g_SndBudgetOverride{0};
}  // namespace

Snd_MemoryTicket::~Snd_MemoryTicket() { g_SndLiveBytes.fetch_sub(bytes_); }

int64_t Snd_LiveMemory() { return g_SndLiveBytes.load(); }

int64_t Snd_MemoryBudget() {
    const int64_t o = g_SndBudgetOverride.load();
    return o > 0 ? o : Plat_Config().soundBudgetBytes;
}

void Snd_SetMemoryBudget(int64_t bytes) { g_SndBudgetOverride.store(bytes > 0 ? bytes : 0); }

// Reserves without a lock. A failing compare_exchange_weak reloads `live` and the check runs
// again. Testing bytes > budget - live keeps live + bytes from overflowing: with a budget of 1000,
// live 900 and a request of 150, 150 > 100 and null is returned. A request of 0 still gets a
// ticket, and a negative one gets null.
std::shared_ptr<Snd_MemoryTicket> Snd_TakeMemory(int64_t bytes) {
    if (bytes < 0) return nullptr;
    const int64_t budget = Snd_MemoryBudget();
    int64_t live = g_SndLiveBytes.load();
    do {
        if (bytes > budget - live) return nullptr;
    } while (!g_SndLiveBytes.compare_exchange_weak(live, live + bytes));
    return std::make_shared<Snd_MemoryTicket>(bytes);
}

namespace {

// ---- Ogg Opus --------------------------------------------------------------

class OpusStream : public Snd_Decoder {
public:
    ~OpusStream() override {
        if (of_) op_free(of_);
    }
    // Reads the caller's image in place, so the image must outlive the stream; the library's error
    // code is not used.
    bool Open(const std::vector<uint8_t>& image, int64_t heldBytes, bool* outOfMemory = nullptr) {
        held_ = Snd_TakeMemory(heldBytes);
        if (!held_) {
            if (outOfMemory) *outOfMemory = true;
            return false;
        }
        int err = 0;
        of_ = op_open_memory(image.data(), image.size(), &err);
        return of_ != nullptr;
    }
    OggOpusFile* File() { return of_; }
    int Read(int16_t* out, int frames) override {
        int done = 0;
        int spins = 0;
        while (done < frames) {
            // The buffer size is given in values (two per frame), and the result counts frames,
            // always stereo, which is why Snd_Build sets two channels for Opus.
            const int got = op_read_stereo(of_, out + static_cast<size_t>(done) * 2, (frames - done) * 2);
            if (got == OP_HOLE) {
                if (++spins > 64) break;
                continue;
            }
            if (got <= 0) break;
            done += got;
        }
        return done;
    }
    bool Seek(int64_t frame) override { return op_pcm_seek(of_, frame) == 0; }

private:
    std::shared_ptr<Snd_MemoryTicket> held_;
    OggOpusFile* of_ = nullptr;
};

// Decodes every frame into out.pcm, growing with what really comes out (never
// sized by the header's claim alone).
void DecodeAll(Snd_Decoder& dec, Snd_Data& out) {
    std::vector<int16_t> pcm;
    pcm.reserve(static_cast<size_t>(std::min<int64_t>(out.frames, static_cast<int64_t>(out.rate) * 10)) *
                static_cast<size_t>(out.channels));
    int16_t buf[4096 * 2];
    const int chunk = 4096;
    for (;;) {
        const int n = dec.Read(buf, chunk);
        if (n <= 0) break;
        pcm.insert(pcm.end(), buf, buf + static_cast<size_t>(n) * static_cast<size_t>(out.channels));
        if (static_cast<int64_t>(pcm.size() / static_cast<size_t>(out.channels)) >= out.frames) break;
    }
    const int64_t got = static_cast<int64_t>(pcm.size() / static_cast<size_t>(out.channels));
    if (got < out.frames) out.frames = got;  // a stream shorter than its header says
    pcm.resize(static_cast<size_t>(out.frames) * static_cast<size_t>(out.channels));
    out.pcm = std::move(pcm);
}

// What a decoder library keeps of an Ogg image's links, read before it opens
// the image (OggPages_CountStreams): each stream's share, and its headers.
// False with the reason past the few streams a sound holds, or when the
// libraries' search for the links' lengths would step back over more pages
// than a sound's links end with.
bool LinkBytes(const std::vector<uint8_t>& img, int64_t* bytes, std::string& why) {
    OggPages_Streams found;
    if (!OggPages_CountStreams(img.data(), img.size(), OGG_MAX_STREAMS, &found)) {
        why = "Ogg pages past what a search for them is given";
        return false;
    }
    *bytes = found.streams * SND_OGG_STREAM_BYTES + found.headerBytes;
    // Counting stops past the limit, so 65 here stands for any larger number.
    if (found.streams > int64_t{OGG_MAX_STREAMS}) {
        why = "more chained Ogg streams than a sound holds";
        return false;
    }
    if (found.stepsBack > OGG_MAX_STEPS_BACK) {
        why = "Ogg links ending in pages past what a search for their lengths is given";
        return false;
    }
    return true;
}

// Byte 26 of an Ogg page header is its segment count, and the segment table follows the 27 header
// bytes. The final check makes sure the magic lies within the image.
bool IsOggWith(const std::vector<uint8_t>& img, const char* magic, size_t len) {
    if (img.size() < 28 + len || std::memcmp(img.data(), "OggS", 4) != 0) return false;
    // The first page holds the stream's identification header right after its segment table.
    const size_t segs = img[26];
    const size_t at = 27 + segs;
    return at + len <= img.size() && std::memcmp(img.data() + at, magic, len) == 0;
}

}  // namespace

// A string shorter than a prefix compares unequal, and a value strtoll cannot read becomes 0. With
// LOOPSTART=1000 and LOOPLENGTH=500 the area is 1000..1500; LOOPLENGTH=500 alone gives 0..500. A
// negative start counts as none.
bool Snd_LoopAreaFromComments(const std::vector<std::string>& comments, int64_t totalFrames, int64_t& start,
                              int64_t& end) {
    int64_t s = -1, len = -1;
    for (const std::string& c : comments) {
        if (c.compare(0, 10, "LOOPSTART=") == 0) s = std::strtoll(c.c_str() + 10, nullptr, 10);
        else if (c.compare(0, 11, "LOOPLENGTH=") == 0) len = std::strtoll(c.c_str() + 11, nullptr, 10);
    }
    if (comments.empty() || (s < 0 && len <= 0)) return false;
    if (s < 0) {
        start = 0;
        end = len;
    } else if (len <= 0) {
        start = s;
        end = totalFrames;
    } else {
        start = s;
        // Saturates instead of overflowing when start plus length passes INT64_MAX.
        end = s > INT64_MAX - len ? INT64_MAX : s + len;
    }
    return true;
}

// Each call opens a new decoder. Ogg decoders each take a ticket for decoderBytes and give null
// when the budget is full; a decoded sound, whose image was dropped, gives null.
std::unique_ptr<Snd_Decoder> Snd_Data::OpenDecoder() const {
    if (!image) return nullptr;
    switch (format) {
    case Snd_Format::Wave: return std::make_unique<WaveStream>(*this);
    case Snd_Format::Vorbis: {
        auto d = std::make_unique<VorbisStream>();
        if (!d->Open(*image, decoderBytes)) return nullptr;
        d->SetOutChannels(channels);
        return d;
    }
    case Snd_Format::Opus: {
        auto d = std::make_unique<OpusStream>();
        if (!d->Open(*image, decoderBytes)) return nullptr;
        return d;
    }
    }
    return nullptr;
}

bool Snd_Build(std::shared_ptr<const std::vector<uint8_t>> image, bool decode, bool wantLoopArea, Snd_Data& out,
               std::string& why, bool* outOfMemory) {
    out = Snd_Data();
    bool noMemory = false;
    // A local stands in when no flag is given, so *outOfMemory can be written unconditionally
    // below.
    if (!outOfMemory) outOfMemory = &noMemory;
    *outOfMemory = false;
    if (!image || image->empty()) {
        why = "empty sound";
        return false;
    }
    const std::vector<uint8_t>& img = *image;
    out.image = image;
    std::unique_ptr<Snd_Decoder> dec;
    if (img.size() >= 12 && std::memcmp(img.data(), "RIFF", 4) == 0) {
        WaveHeader h;
        if (!Wave_Parse(img.data(), img.size(), h, why)) return false;
        out.format = Snd_Format::Wave;
        out.rate = h.rate;
        out.channels = h.channels == 1 ? 1 : 2;
        // Trailing bytes short of a whole frame are dropped: 1000 data bytes at a blockAlign of 6
        // make 166 frames.
        out.frames = static_cast<int64_t>(h.dataSize / static_cast<size_t>(h.blockAlign));
        out.waveOffset = h.dataOffset;
        out.waveFileChannels = h.channels;
        out.waveBits = h.bits;
        out.waveFloat = h.formatTag == 3;
        if (wantLoopArea && h.hasLoop) {
            out.fileLoopStart = h.loopStart;
            // A chunk end of 999 becomes an exclusive end of 1000.
            out.fileLoopEnd = h.loopEnd + 1;  // the chunk's end sample is played
        }
        // The WaveStream refers to `out`, which is alive for the rest of this call.
        dec = out.OpenDecoder();
    } else if (!IsOggWith(img, "\x01vorbis", 7) && !IsOggWith(img, "OpusHead", 8)) {
        why = "unknown sound format";
        return false;
    } else if (int64_t links = 0; !LinkBytes(img, &links, why)) {
        return false;
    } else if (IsOggWith(img, "\x01vorbis", 7)) {
        // The setup headers are read before libvorbis builds its tables
        // from them: a few bytes may declare tables of any size.
        VorbisSetup_Cost tables;
        if (!VorbisSetup_CheckOggImage(img.data(), img.size(), &tables)) {
            why = "Ogg Vorbis setup header past what a decoder is given";
            return false;
        }
        // The table cost is capped at INT64_MAX/2 so adding the link bytes stays in range.
        out.decoderBytes = int64_t(std::min<uint64_t>(tables.bytes, uint64_t{INT64_MAX / 2})) + links;
        auto v = std::make_unique<VorbisStream>();
        if (!v->Open(img, out.decoderBytes, outOfMemory)) {
            why = *outOfMemory ? "no memory left for the decoder's tables" : "damaged Ogg Vorbis stream";
            return false;
        }
        const vorbis_info* vi = ov_info(&v->File(), -1);
        if (!vi || vi->channels < 1 || vi->channels > SND_MAX_FILE_CHANNELS || vi->rate < SND_MIN_RATE ||
            vi->rate > SND_MAX_RATE) {
            why = "Ogg Vorbis header out of range";
            return false;
        }
        // Chained streams must keep one layout: the voice reads them as one.
        for (long i = 1; i < ov_streams(&v->File()); ++i) {
            const vorbis_info* li = ov_info(&v->File(), static_cast<int>(i));
            if (!li || li->channels != vi->channels || li->rate != vi->rate) {
                why = "chained Ogg Vorbis streams of different layouts";
                return false;
            }
        }
        out.format = Snd_Format::Vorbis;
        out.rate = static_cast<int>(vi->rate);
        out.channels = vi->channels == 1 ? 1 : 2;
        v->SetOutChannels(out.channels);
        const ogg_int64_t total = ov_pcm_total(&v->File(), -1);
        // A negative total (a library error) becomes 0 and is refused as a sound without samples.
        out.frames = total > 0 ? total : 0;
        if (wantLoopArea) {
            std::vector<std::string> comments;
            // Only the first link's comments are read; strlen is used when the library gives no
            // lengths.
            if (const vorbis_comment* vc = ov_comment(&v->File(), 0))
                for (int i = 0; i < vc->comments; ++i)
                    comments.emplace_back(vc->user_comments[i],
                                          vc->comment_lengths ? static_cast<size_t>(vc->comment_lengths[i])
                                                              : std::strlen(vc->user_comments[i]));
            int64_t s = 0, e = 0;
            if (Snd_LoopAreaFromComments(comments, out.frames, s, e)) {
                out.fileLoopStart = s;
                out.fileLoopEnd = e;
            }
        }
        dec = std::move(v);
    } else {
        // Opus has no Vorbis tables, so only the link bytes are charged.
        out.decoderBytes = links;
        auto o = std::make_unique<OpusStream>();
        if (!o->Open(img, out.decoderBytes, outOfMemory)) {
            why = *outOfMemory ? "no memory left for the decoder" : "damaged Ogg Opus stream";
            return false;
        }
        const OpusHead* head = op_head(o->File(), -1);
        if (!head || head->channel_count < 1 || head->channel_count > 255) {
            why = "Ogg Opus header out of range";
            return false;
        }
        out.format = Snd_Format::Opus;
        out.rate = 48000;  // Opus always decodes at 48 kHz
        out.channels = 2;
        const ogg_int64_t total = op_pcm_total(o->File(), -1);
        out.frames = total > 0 ? total : 0;
        dec = std::move(o);
    }
    if (!dec) {
        why = "cannot open the sound stream";
        return false;
    }
    if (out.frames <= 0) {
        why = "sound without samples";
        return false;
    }
    // Decoded only when it is at most 180 seconds at the file's rate: at 44100 that is 7,938,000
    // frames. Longer sounds stay streamed.
    if (decode && out.frames <= SND_DECODE_LIMIT_SECONDS * out.rate) {
        DecodeAll(*dec, out);
        if (out.frames <= 0) {
            why = "sound without samples";
            return false;
        }
        // Once decoded, the image is dropped: Streamed() turns false and OpenDecoder gives null.
        out.image.reset();
    }
    return true;
}
