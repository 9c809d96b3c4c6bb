#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/KitTime.h"
#include "platform/audio/KitMovie.h"
#include "platform/audio/MovieInternal.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/audio/SoundData.h"
#include "platform/audio/SoundMixer.h"
#include "platform/graphics/GraphStore.h"

namespace {

// Pictures above these sizes are refused before anything is allocated for them.
constexpr uint32_t MOVIE_MAX_SIDE = 4096;
constexpr uint64_t MOVIE_MAX_PIXELS = 4096ull * 2304ull;
// The most frames a movie may count; far beyond any real file. A movie whose
// count is not found near its end counts this many until it plays to its end.
constexpr int64_t MOVIE_MAX_FRAMES = int64_t{1} << 40;
// The frame count is looked for in this much of the file's end and no
// further: a movie's last picture page lies within its last few pages, and a
// file padded past that (a hole of a terabyte costs its maker nothing) must
// not be read through before the first frame shows.
constexpr uint64_t MOVIE_COUNT_WINDOW = uint64_t{4} << 20;
// That end is read backwards in slices of this size (each with room for a
// page that begins in it and runs past it).
constexpr uint64_t MOVIE_COUNT_SLICE = 512 * 1024;
// Bytes without a single Ogg page that end the file for its readers: a
// movie has no such gap, a hole or a damaged tail does.
constexpr uint64_t MOVIE_MAX_GAP = uint64_t{1} << 20;
// The sound track is charged to the memory budget in steps of this many bytes
// while its pages are collected.
constexpr int64_t MOVIE_TRACK_CHARGE_STEP = int64_t{1} << 20;

// Bytes handed to an Ogg sync state at a time, and the most one Ogg page
// takes (header of 255 lacing values and 255 segments of 255 bytes).
constexpr size_t MOVIE_FEED_BYTES = 64 * 1024;
constexpr size_t MOVIE_MAX_PAGE_BYTES = 27 + 255 + 255 * 255;

// A movie held in memory: the image handed to KitGraph_CreateFromMemory.
class ImageReader : public KitMovieReader {
public:
    explicit ImageReader(std::vector<uint8_t>&& image) : image_(std::move(image)) {}
    uint64_t Size() const override { return image_.size(); }
    size_t ReadAt(uint64_t offset, void* buffer, size_t n) override {
        if (offset >= image_.size()) return 0;
        n = static_cast<size_t>(std::min<uint64_t>(n, image_.size() - offset));
        std::memcpy(buffer, image_.data() + offset, n);
        return n;
    }

private:
    std::vector<uint8_t> image_;
};

// The next page of the file through `sync` (0 at the end, -1 for bytes
// skipped to find a page), feeding it a slice at a time from `fed` on: the
// sync state never holds more than a slice and the page being read, however
// large the file. `lastPage` is where `fed` stood at the last page found: a
// MiB fed after it without a page is the end.
int Movie_PageOut(KitMovieReader& file, ogg_sync_state& sync, uint64_t& fed, uint64_t& lastPage, ogg_page& page) {
    for (;;) {
        const int r = ogg_sync_pageout(&sync, &page);
        if (r == 1) lastPage = fed;
        if (r != 0 || fed >= file.Size() || fed - lastPage > MOVIE_MAX_GAP) return r;
        const size_t n = static_cast<size_t>(std::min<uint64_t>(MOVIE_FEED_BYTES, file.Size() - fed));
        char* buf = ogg_sync_buffer(&sync, static_cast<long>(n));
        if (!buf) return 0;
        const size_t got = file.ReadAt(fed, buf, n);
        if (got == 0) return 0;  // the file ends early or cannot be read: its end
        ogg_sync_wrote(&sync, static_cast<long>(got));
        fed += got;
    }
}

// One Theora stream read from its file as it plays, decoded frame by frame.
// Seeking back starts again from the first frame.
class TheoraStream {
public:
    ~TheoraStream() { Close(); }

    // `file` is borrowed: its owner keeps it while the stream lives.
    bool Open(KitMovieReader* file) {
        file_ = file;
        if (!Restart()) return false;
        frameUs_ = std::max<int64_t>(1, static_cast<int64_t>(1000000.0 * info_.fps_denominator / info_.fps_numerator));
        totalFrames_ = CountFrames();
        countKnown_ = totalFrames_ > 0;
        if (!countKnown_) totalFrames_ = MOVIE_MAX_FRAMES;  // counted as it plays
        return true;
    }

    // True when the last open failed for want of memory in the budget (not
    // for the file).
    bool OutOfMemory() const { return outOfMemory_; }

    int Width() const { return static_cast<int>(info_.pic_width); }
    int Height() const { return static_cast<int>(info_.pic_height); }
    int64_t FrameUs() const { return frameUs_; }
    int64_t TotalFrames() const { return totalFrames_; }
    int64_t Current() const { return current_; }

    // Decodes up to frame `target` (from the top again when it lies behind) and
    // writes the last decoded picture into `surface`. False when nothing new was shown.
    bool ShowFrame(int64_t target, Surface& surface) {
        if (target < current_) {
            if (!Restart()) return false;
        }
        bool decoded = false;
        while (current_ < target) {
            ogg_packet op;
            if (!NextPacket(op)) {
                // The stream ends here: a movie whose count was not found
                // near the end of its file learns it now.
                if (!countKnown_) {
                    totalFrames_ = std::max<int64_t>(1, current_ + 1);
                    countKnown_ = true;
                }
                break;
            }
            ogg_int64_t granule = -1;
            const int r = th_decode_packetin(dec_, &op, &granule);
            if (r != 0 && r != TH_DUPFRAME) continue;  // a damaged packet: the last picture stays
            ++current_;
            if (r == 0) decoded = true;
        }
        if (decoded) Convert(surface);
        return decoded;
    }

private:
    void Close() {
        if (dec_) th_decode_free(dec_);
        dec_ = nullptr;
        if (setup_) th_setup_free(setup_);
        setup_ = nullptr;
        if (streamOpen_) ogg_stream_clear(&stream_);
        streamOpen_ = false;
        if (syncOpen_) ogg_sync_clear(&sync_);
        syncOpen_ = false;
        th_comment_clear(&comment_);
        th_info_clear(&info_);
    }

    int PageOut(ogg_sync_state& sync, uint64_t& fed, ogg_page& page) {
        return Movie_PageOut(*file_, sync, fed, lastPage_, page);
    }

    // Reads the headers again and stands before the first picture.
    bool Restart() {
        Close();
        th_info_init(&info_);
        th_comment_init(&comment_);
        ogg_sync_init(&sync_);
        syncOpen_ = true;
        fed_ = 0;
        lastPage_ = 0;
        current_ = -1;
        havePending_ = false;
        ogg_page page;
        // Find the Theora stream among the first pages' streams.
        while (!streamOpen_ && PageOut(sync_, fed_, page) == 1) {
            if (!ogg_page_bos(&page)) return false;  // no Theora stream began
            ogg_stream_state probe;
            ogg_stream_init(&probe, ogg_page_serialno(&page));
            ogg_stream_pagein(&probe, &page);
            ogg_packet op;
            if (ogg_stream_packetout(&probe, &op) == 1 && th_decode_headerin(&info_, &comment_, &setup_, &op) > 0) {
                stream_ = probe;
                streamOpen_ = true;
                headers_ = 1;
            } else {
                ogg_stream_clear(&probe);
            }
        }
        if (!streamOpen_) return false;
        // The remaining headers; the first picture packet that follows is kept.
        for (int guard = 0; guard < 100000; ++guard) {
            ogg_packet op;
            const int got = ogg_stream_packetout(&stream_, &op);
            if (got < 0) continue;
            if (got == 0) {
                if (PageOut(sync_, fed_, page) != 1) return false;
                ogg_stream_pagein(&stream_, &page);  // pages of other streams are refused by serial
                continue;
            }
            const int r = th_decode_headerin(&info_, &comment_, &setup_, &op);
            if (r < 0) return false;
            if (r == 0) {
                pending_ = op;
                havePending_ = true;
                break;
            }
            ++headers_;
        }
        if (!havePending_ || headers_ < 3) return false;
        // The decoder's buffers follow the header's sizes: check them first.
        if (info_.pic_width == 0 || info_.pic_height == 0 || info_.frame_width > MOVIE_MAX_SIDE ||
            info_.frame_height > MOVIE_MAX_SIDE ||
            static_cast<uint64_t>(info_.pic_width) * info_.pic_height > MOVIE_MAX_PIXELS ||
            static_cast<uint64_t>(info_.pic_x) + info_.pic_width > info_.frame_width ||
            static_cast<uint64_t>(info_.pic_y) + info_.pic_height > info_.frame_height ||
            info_.fps_numerator == 0 || info_.fps_denominator == 0)
            return false;
        // The decoder's reference frames and per-block state, charged to the
        // memory budget for sounds and movies once per movie (a restart
        // builds the same again).
        if (!decoderCharge_) decoderCharge_ = Snd_TakeMemory(DecoderBytes());
        if (!decoderCharge_) {
            outOfMemory_ = true;
            return false;
        }
        dec_ = th_decode_alloc(&info_, setup_);
        return dec_ != nullptr;
    }

    bool NextPacket(ogg_packet& op) {
        if (havePending_) {
            havePending_ = false;
            op = pending_;
            return true;
        }
        for (;;) {
            const int got = ogg_stream_packetout(&stream_, &op);
            if (got == 1) return true;
            if (got < 0) continue;  // a gap in the stream
            ogg_page page;
            if (PageOut(sync_, fed_, page) != 1) return false;
            ogg_stream_pagein(&stream_, &page);
        }
    }

    // The frame count from the granule position of the stream's last page,
    // found by reading the file's end backwards a slice at a time: opening a
    // long movie reads only its last few MiB. 0 when no page of the stream
    // lies there.
    int64_t CountFrames() {
        const uint64_t size = file_->Size();
        const int serial = stream_.serialno;
        const uint64_t floor = size > MOVIE_COUNT_WINDOW ? size - MOVIE_COUNT_WINDOW : 0;
        uint64_t end = size;  // the pages that begin before end are still to look at
        while (end > floor) {
            const uint64_t start = end - floor > MOVIE_COUNT_SLICE ? end - MOVIE_COUNT_SLICE : floor;
            // A page that begins in the slice may run past it.
            const size_t want = static_cast<size_t>(std::min<uint64_t>(size, end + MOVIE_MAX_PAGE_BYTES) - start);
            ogg_sync_state sync;
            ogg_sync_init(&sync);
            char* buf = ogg_sync_buffer(&sync, static_cast<long>(want));
            const size_t got = buf ? file_->ReadAt(start, buf, want) : 0;
            ogg_sync_wrote(&sync, static_cast<long>(got));
            int64_t last = -1;
            uint64_t at = start;
            ogg_page page;
            for (long r; (r = ogg_sync_pageseek(&sync, &page)) != 0;) {
                if (r < 0) {
                    at += static_cast<uint64_t>(-r);
                    continue;
                }
                if (at < end && ogg_page_serialno(&page) == serial) {
                    const ogg_int64_t gp = ogg_page_granulepos(&page);
                    if (gp >= 0) last = std::max<int64_t>(last, th_granule_frame(dec_, gp));
                }
                at += static_cast<uint64_t>(r);
            }
            ogg_sync_clear(&sync);
            // A damaged granule position may claim any frame; the count must
            // still leave room for the length in microseconds.
            if (last >= 0) return std::min<int64_t>(last, MOVIE_MAX_FRAMES - 1) + 1;
            end = start;
        }
        return 0;
    }

    void Convert(Surface& surface) {
        th_ycbcr_buffer buf;
        if (th_decode_ycbcr_out(dec_, buf) != 0) return;
        const int w = Width(), h = Height();
        if (surface.width != w || surface.height != h) return;
        const int xdec = (info_.pixel_fmt == TH_PF_444) ? 0 : 1;
        const int ydec = (info_.pixel_fmt == TH_PF_420) ? 1 : 0;
        const int px = static_cast<int>(info_.pic_x), py = static_cast<int>(info_.pic_y);
        for (int y = 0; y < h; ++y) {
            const uint8_t* yr = buf[0].data + static_cast<ptrdiff_t>(py + y) * buf[0].stride;
            const uint8_t* ur = buf[1].data + static_cast<ptrdiff_t>((py + y) >> ydec) * buf[1].stride;
            const uint8_t* vr = buf[2].data + static_cast<ptrdiff_t>((py + y) >> ydec) * buf[2].stride;
            uint32_t* out = surface.Row(y);
            for (int x = 0; x < w; ++x) {
                const int cx = (px + x) >> xdec;
                const double Y = 1.164 * (yr[px + x] - 16);
                const double U = ur[cx] - 128, V = vr[cx] - 128;
                const int r = std::clamp(static_cast<int>(std::lround(Y + 1.596 * V)), 0, 255);
                const int g = std::clamp(static_cast<int>(std::lround(Y - 0.813 * V - 0.391 * U)), 0, 255);
                const int b = std::clamp(static_cast<int>(std::lround(Y + 2.018 * U)), 0, 255);
                out[x] = 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
                         static_cast<uint32_t>(b);
            }
        }
    }

    // What the decoder builds for this frame size: four padded frames of the
    // three planes, and about three bytes a pixel of block state and tokens.
    int64_t DecoderBytes() const {
        const int64_t padded = (int64_t{info_.frame_width} + 32) * (int64_t{info_.frame_height} + 32);
        const int64_t planes = info_.pixel_fmt == TH_PF_444 ? 3 * padded
                               : info_.pixel_fmt == TH_PF_422 ? 2 * padded
                                                              : padded * 3 / 2;
        return 4 * planes + 3 * padded;
    }

    std::shared_ptr<Snd_MemoryTicket> decoderCharge_;
    KitMovieReader* file_ = nullptr;
    ogg_sync_state sync_{};
    bool syncOpen_ = false;
    uint64_t fed_ = 0;  // bytes of the file handed to sync_
    uint64_t lastPage_ = 0;  // fed_ at the last page found
    ogg_stream_state stream_{};
    bool streamOpen_ = false;
    th_info info_{};
    th_comment comment_{};
    th_setup_info* setup_ = nullptr;
    th_dec_ctx* dec_ = nullptr;
    ogg_packet pending_{};
    bool havePending_ = false;
    int headers_ = 0;
    int64_t current_ = -1;
    int64_t frameUs_ = 1;
    int64_t totalFrames_ = 0;
    bool countKnown_ = false;
    bool outOfMemory_ = false;
};

// The pages of the file's Vorbis stream, if it has one: on their own they make
// an Ogg Vorbis file that the mixer streams as the movie's sound. A stream
// begins on the first pages of the file, so a movie without sound is read no
// further than its beginning; one with sound up to its track's last page, or
// to a gap of a MiB that holds no page (a hole or a damaged tail). The track
// is charged to the memory budget for sounds and movies as it grows: past the
// budget the movie has no sound (empty), and its picture plays on.
std::vector<uint8_t> Movie_VorbisTrack(KitMovieReader& file) {
    std::vector<uint8_t> track;
    std::vector<std::shared_ptr<Snd_MemoryTicket>> charged;
    int64_t chargedBytes = 0;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    uint64_t fed = 0, lastPage = 0;
    ogg_page page;
    bool found = false;
    int serial = 0;
    for (;;) {
        const int r = Movie_PageOut(file, sync, fed, lastPage, page);
        if (r == 0) break;
        if (r < 0) continue;
        if (!found && !ogg_page_bos(&page)) break;  // the streams' first pages are behind: no sound
        if (!found && ogg_page_bos(&page) && page.body_len >= 7 && std::memcmp(page.body, "\x01vorbis", 7) == 0) {
            found = true;
            serial = ogg_page_serialno(&page);
        }
        if (found && ogg_page_serialno(&page) == serial) {
            const int64_t grown = static_cast<int64_t>(track.size()) + page.header_len + page.body_len;
            if (grown > chargedBytes) {
                // A step ahead where the budget has room, else just what the page needs.
                auto step = Snd_TakeMemory(std::max(grown - chargedBytes, MOVIE_TRACK_CHARGE_STEP));
                if (!step) step = Snd_TakeMemory(grown - chargedBytes);
                if (!step) {
                    ogg_sync_clear(&sync);
                    return {};
                }
                chargedBytes += step->Bytes();
                charged.push_back(std::move(step));
            }
            track.insert(track.end(), page.header, page.header + page.header_len);
            track.insert(track.end(), page.body, page.body + page.body_len);
            if (ogg_page_eos(&page)) break;  // the track's last page
        }
    }
    ogg_sync_clear(&sync);
    // The mixer charges the track it keeps (by its exact size) when it takes it.
    return track;
}

struct Movie {
    ~Movie() {
        if (sound != -1) KitSound_Delete(sound);
    }
    // A file image held in memory, in the memory budget; null for a movie
    // read from its file.
    std::shared_ptr<Snd_MemoryTicket> ticket;
    std::unique_ptr<KitMovieReader> file;  // before the stream, which reads it
    TheoraStream stream;
    int sound = -1;  // the sound track's voice, -1 without one
    std::weak_ptr<Gfx_Pixels> store;
    bool playing = false;
    double rate = 1.0;
    int64_t movieUs = 0;  // the movie's own time
    int64_t lastUs = 0;   // the kit's clock at the last update
    int volume = 10000;

    // Held at the largest time rather than wrapped for a count of frames that
    // no file holds.
    int64_t LengthUs() const {
        const int64_t frames = stream.TotalFrames(), us = stream.FrameUs();
        return frames > INT64_MAX / us ? INT64_MAX : frames * us;
    }
};

// Made at the first movie, so it goes at exit before anything that was there
// before it: a movie still open then closes its file in the layers above.
std::map<int, std::unique_ptr<Movie>>& Movies() {
    static std::map<int, std::unique_ptr<Movie>> movies;
    return movies;
}

// Makes the sound track follow the picture: playing from the movie's time at
// its rate, or stopped.
void Movie_SyncSound(Movie& m, bool reposition) {
    if (m.sound == -1) return;
    if (!m.playing || m.rate <= 0) {
        KitSound_Stop(m.sound);
        return;
    }
    KitSound_SetFrequency(-1, m.sound);
    const int own = KitSound_GetFrequency(m.sound);
    KitSound_SetFrequency(static_cast<int>(std::lround(own * m.rate)), m.sound);
    if (reposition || KitSound_IsPlaying(m.sound) != 1) {
        KitSound_SetPositionTime(m.movieUs / 1000, m.sound);
        KitSound_Play(m.sound, KITSOUND_PLAY_ONCE, 0);
    }
}

// Moves a movie's clock on and shows the frame of its time.
void Movie_Advance(Movie& m) {
    const int64_t now = KitTime_GetMicroseconds();
    if (m.playing) {
        const double step = static_cast<double>(now - m.lastUs) * m.rate;
        if (step > 0) m.movieUs += static_cast<int64_t>(step);
    }
    m.lastUs = now;
    std::shared_ptr<Gfx_Pixels> px = m.store.lock();
    if (px) {
        const int64_t target = std::min(m.movieUs / m.stream.FrameUs(), m.stream.TotalFrames() - 1);
        if (target != m.stream.Current()) m.stream.ShowFrame(target, px->surface);
    }
    // After the frame: a movie counted as it plays learns its length there.
    if (m.movieUs >= m.LengthUs()) {
        m.movieUs = m.LengthUs();
        if (m.playing) {
            m.playing = false;  // a movie stops at its end
            Movie_SyncSound(m, false);
        }
    }
}

// The movie of a graph, brought up to the clock; null when the graph is not a
// movie (or is gone, which also forgets the movie).
Movie* Movie_Find(int graph) {
    auto& movies = Movies();
    auto it = movies.find(graph);
    if (it == movies.end()) return nullptr;
    if (!Gfx_FindGraph(graph) || it->second->store.expired()) {
        movies.erase(it);
        return nullptr;
    }
    Movie_Advance(*it->second);
    return it->second.get();
}

}  // namespace

int Plat_MovieOpen(const uint8_t* data, size_t size) {
    if (!data || size < 4 || std::memcmp(data, "OggS", 4) != 0) return -1;
    return Plat_MovieOpen(std::vector<uint8_t>(data, data + size));
}

int KitMovie_OpenFromImage(std::vector<uint8_t>&& image) { return Plat_MovieOpen(std::move(image)); }

namespace {

// Opens the movie that `file` holds; `ticket` is the memory a file image
// keeps in the budget (null for a file read as it plays). `why` says why
// none opened.
int Movie_Open(std::unique_ptr<KitMovieReader> file, std::shared_ptr<Snd_MemoryTicket> ticket,
               KitMovieFailure* why = nullptr) {
    KitMovieFailure none;
    if (!why) why = &none;
    *why = KitMovieFailure::NotAMovie;
    uint8_t magic[4] = {};
    if (!file || file->ReadAt(0, magic, 4) != 4 || std::memcmp(magic, "OggS", 4) != 0) return -1;
    auto m = std::make_unique<Movie>();
    m->ticket = std::move(ticket);
    m->file = std::move(file);
    if (!m->stream.Open(m->file.get())) {
        if (m->stream.OutOfMemory()) *why = KitMovieFailure::NoMemory;
        return -1;
    }
    // The shown frame is an image like any other, in the image budget.
    *why = KitMovieFailure::NoMemory;
    if (!Gfx_ImageSizeOk(m->stream.Width(), m->stream.Height())) return -1;
    Gfx_Graph g;
    g.store = std::make_shared<Gfx_Pixels>();
    g.store->surface = Surface(m->stream.Width(), m->stream.Height(), 0xFF000000u);
    g.store->Recount();
    g.store->hasAlpha = false;
    g.w = m->stream.Width();
    g.h = m->stream.Height();
    m->stream.ShowFrame(0, g.store->surface);  // the first picture shows before playing
    m->store = g.store;
    m->lastUs = KitTime_GetMicroseconds();
    std::vector<uint8_t> track = Movie_VorbisTrack(*m->file);
    if (!track.empty()) m->sound = Plat_SoundLoadStream(std::move(track));
    const int handle = Gfx_AddGraph(std::move(g));
    if (handle == -1) return -1;
    *why = KitMovieFailure::None;
    Movies()[handle] = std::move(m);
    return handle;
}

}  // namespace

int Plat_MovieOpen(std::vector<uint8_t>&& bytes) {
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0) return -1;
    auto ticket = Snd_TakeMemory(static_cast<int64_t>(bytes.size()));
    if (!ticket) return -1;
    return Movie_Open(std::make_unique<ImageReader>(std::move(bytes)), std::move(ticket));
}

int KitMovie_OpenStream(std::unique_ptr<KitMovieReader> file, std::shared_ptr<Snd_MemoryTicket> held,
                        KitMovieFailure* why) {
    return Movie_Open(std::move(file), std::move(held), why);
}

std::shared_ptr<Snd_MemoryTicket> KitMovie_TakeMemory(uint64_t bytes) {
    if (bytes > static_cast<uint64_t>(INT64_MAX)) return nullptr;
    return Snd_TakeMemory(static_cast<int64_t>(bytes));
}

void Plat_MovieAdvanceAll() {
    auto& movies = Movies();
    for (auto it = movies.begin(); it != movies.end();) {
        if (!Gfx_FindGraph(it->first) || it->second->store.expired()) {
            it = movies.erase(it);
            continue;
        }
        Movie_Advance(*it->second);
        ++it;
    }
}

int KitMovie_Play(int graph, int, int) {
    Movie* m = Movie_Find(graph);
    if (!m) return -1;
    if (m->movieUs >= m->LengthUs()) m->movieUs = 0;  // an ended movie plays again from the top
    m->playing = true;
    m->lastUs = KitTime_GetMicroseconds();
    Movie_SyncSound(*m, true);
    return 0;
}

int KitMovie_Pause(int graph, int) {
    Movie* m = Movie_Find(graph);
    if (!m) return -1;
    m->playing = false;
    Movie_SyncSound(*m, false);
    return 0;
}

int KitMovie_Seek(int graph, int ms) {
    Movie* m = Movie_Find(graph);
    if (!m) return -1;
    m->movieUs = std::clamp<int64_t>(static_cast<int64_t>(ms) * 1000, 0, m->LengthUs());
    Movie_Advance(*m);
    if (m->sound != -1) KitSound_SetPositionTime(m->movieUs / 1000, m->sound);
    return 0;
}

int KitMovie_Tell(int graph) {
    Movie* m = Movie_Find(graph);
    if (!m) return -1;
    return static_cast<int>(std::min<int64_t>(m->movieUs / 1000, INT32_MAX));
}

int KitMovie_GetState(int graph) {
    Movie* m = Movie_Find(graph);
    if (!m) return -1;
    return m->playing ? 1 : 0;
}

int KitMovie_SetVolume(int volume, int graph) {
    Movie* m = Movie_Find(graph);
    if (!m) return -1;
    m->volume = std::clamp(volume, 0, 10000);
    if (m->sound != -1) Plat_SoundSetLinearGain(m->sound, static_cast<float>(m->volume) / 10000.0f);
    return 0;
}

int KitMovie_SetRate(int graph, double rate) {
    Movie* m = Movie_Find(graph);
    if (!m) return -1;
    m->rate = (rate > 0 && std::isfinite(rate)) ? std::min(rate, 64.0) : 0.0;
    Movie_SyncSound(*m, false);
    return 0;
}

int KitMovie_GetTotalFrames(int graph) {
    Movie* m = Movie_Find(graph);
    if (!m) return -1;
    return static_cast<int>(std::min<int64_t>(m->stream.TotalFrames(), INT32_MAX));
}

int KitMovie_GetFrameTime(int graph) {
    Movie* m = Movie_Find(graph);
    if (!m) return -1;
    return static_cast<int>(std::min<int64_t>(m->stream.FrameUs(), INT32_MAX));
}
