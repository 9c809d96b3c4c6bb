#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/KitTime.h"
#include "platform/audio/KitMovie.h"
#include "platform/audio/MovieInternal.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/audio/SoundData.h"
#include "platform/audio/SoundMixer.h"
#include "platform/audio/VorbisSetup.h"
#include "platform/graphics/GraphStore.h"

namespace {

// Pictures above these sizes are refused before anything is allocated for them.
constexpr uint32_t MOVIE_MAX_SIDE = 4096;
constexpr uint64_t MOVIE_MAX_PIXELS = 4096ull * 2304ull;
// The most frames a movie may count; far beyond any real file. A movie whose
// count is not found near its end counts this many until it plays to its end.
constexpr int64_t MOVIE_MAX_FRAMES = int64_t{1} << 40;
// The frame count is looked for in the file's last slice of this size first
// (an ordinary movie's last picture page lies there), then by bisecting the
// file with probes of this size, so that a movie followed by a long sound
// track, another stream or a hole of a terabyte has its count found at open
// without reading more than a few MiB of it.
constexpr uint64_t MOVIE_COUNT_SLICE = 512 * 1024;
constexpr uint64_t MOVIE_COUNT_PROBE = 128 * 1024;
// Bytes without a single page of a stream the player decodes (the picture or
// the sound) that end the file for a reader: a movie has no such gap, since
// its streams are laid side by side in time; a hole, a damaged tail or a file
// stuffed with pages of a stream nobody plays does.
constexpr uint64_t MOVIE_MAX_GAP = uint64_t{1} << 20;
// The most bytes of the file the picture reads, and the most frames it
// decodes, in one call: a frame far ahead is reached over the next calls.
// Both pass what an ordinary movie needs at a frame (40 Mbit/s is 5 MiB a
// second); a 4K keyframe, or a seek from the keyframe before the place, may
// take a few frames.
constexpr uint64_t MOVIE_PICTURE_READ_STEP = uint64_t{8} << 20;
constexpr int MOVIE_PICTURE_STEP_FRAMES = 64;
// Packets passed over without decoding in one call (after a seek, those
// between where the reading lands and the keyframe).
constexpr int MOVIE_PICTURE_STEP_PASSES = 65536;
// A seek looks for its place by bisecting the file: each probe takes the
// first page with a position that begins within this reach of where it
// looks.
constexpr uint64_t MOVIE_SEEK_REACH = uint64_t{1} << 20;
// A seek of the sound track lands this far before the place sought, so that
// the track's page before that place (the one that primes the decoder) is
// read: a muxer lays a page about where the time it ends at lies, and lays
// pages of a second or less.
constexpr int64_t MOVIE_TRACK_SEEK_MARGIN_US = 1500000;
// A place this little ahead of where the sound track is read is reached by
// passing over its pages from there, not by a seek.
constexpr int64_t MOVIE_TRACK_SKIP_AHEAD_US = 2000000;
// The highest frame a page of the sound track may claim, whatever the
// movie's length: its sums stay far from the end of 64 bits.
constexpr int64_t MOVIE_TRACK_MAX_FRAME = int64_t{1} << 62;
// The sound track is decoded as the movie plays, this far ahead of the voice
// that plays it, into a ring of this many seconds.
constexpr int MOVIE_TRACK_RING_SECONDS = 4;
// The most bytes of the file the sound track reads in one call (opening, or
// topping its ring up at a frame): no frame waits on more, however the file
// is laid out.
constexpr uint64_t MOVIE_TRACK_READ_STEP = uint64_t{4} << 20;
// The most bytes of one packet of the sound track (its headers included): a
// real one is a few KiB; a "packet" spread over pages past this ends the track.
constexpr long MOVIE_TRACK_MAX_PACKET = 4L << 20;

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

// The streams whose pages keep a reader of the file going: those the player
// decodes. None while they are still being found, when every page does.
struct Movie_Played {
    int serial[2] = {0, 0};
    int count = 0;
    void Add(int s) {
        if (count < 2 && !Has(s)) serial[count++] = s;
    }
    bool Has(int s) const {
        for (int i = 0; i < count; ++i)
            if (serial[i] == s) return true;
        return false;
    }
};

// The next page of the file through `sync` (0 at the end, -1 for bytes
// skipped to find a page), feeding it a slice at a time from `fed` on: the
// sync state never holds more than a slice and the page being read, however
// large the file. `lastPage` is where `fed` stood at the last page of a
// stream in `played` (of any stream while it is empty): a MiB fed after it
// without one is the end, whatever pages of other streams stand in it.
int Movie_PageOut(KitMovieReader& file, ogg_sync_state& sync, uint64_t& fed, uint64_t& lastPage, ogg_page& page,
                  const Movie_Played& played) {
    for (;;) {
        const int r = ogg_sync_pageout(&sync, &page);
        if (r == 1 && (played.count == 0 || played.Has(ogg_page_serialno(&page)))) lastPage = fed;
        if (r != 0) return r;
        if (fed >= file.Size() || fed - lastPage > MOVIE_MAX_GAP) return 0;
        const size_t n = static_cast<size_t>(std::min<uint64_t>(MOVIE_FEED_BYTES, file.Size() - fed));
        char* buf = ogg_sync_buffer(&sync, static_cast<long>(n));
        if (!buf) return 0;
        const size_t got = file.ReadAt(fed, buf, n);
        if (got == 0) return 0;  // the file ends early or cannot be read: its end
        ogg_sync_wrote(&sync, static_cast<long>(got));
        fed += got;
    }
}

// The pages of a span of the file, each with where it begins, read a slice at
// a time: those that begin before `end` (the last read whole).
class Movie_PageScan {
public:
    Movie_PageScan(KitMovieReader& file, uint64_t start, uint64_t end)
        : file_(file), at_(start), fed_(start), end_(std::min(end, file.Size())) {
        ogg_sync_init(&sync_);
    }
    ~Movie_PageScan() { ogg_sync_clear(&sync_); }
    Movie_PageScan(const Movie_PageScan&) = delete;
    Movie_PageScan& operator=(const Movie_PageScan&) = delete;

    bool Next(ogg_page& page, uint64_t& at) {
        for (;;) {
            const long r = ogg_sync_pageseek(&sync_, &page);
            if (r > 0) {
                at = at_;
                at_ += static_cast<uint64_t>(r);
                return at < end_;
            }
            if (r < 0) {
                at_ += static_cast<uint64_t>(-r);
                continue;
            }
            const uint64_t last = std::min(file_.Size(), end_ + MOVIE_MAX_PAGE_BYTES);
            if (at_ >= end_ || fed_ >= last) return false;
            const size_t n = static_cast<size_t>(std::min<uint64_t>(MOVIE_FEED_BYTES, last - fed_));
            char* buf = ogg_sync_buffer(&sync_, static_cast<long>(n));
            if (!buf) return false;
            const size_t got = file_.ReadAt(fed_, buf, n);
            if (got == 0) return false;
            ogg_sync_wrote(&sync_, static_cast<long>(got));
            fed_ += got;
        }
    }

private:
    KitMovieReader& file_;
    ogg_sync_state sync_{};
    uint64_t at_, fed_, end_;
};

// Where to read from to meet the last page whose key is at most `limit`:
// where that page begins, or the top of the file when no such page is found.
// `key` gives a page's key, -1 for a page that tells none (another stream's,
// or one whose position is missing or past the movie). The file is bisected,
// each probe taking the key of the first page with one that begins within a
// reach of where it looks; a probe that finds none counts as past the place
// (a tail without the movie's pages). Keys rise through a good file; in a
// bad one the place found is wrong, never the work: a probe per halving,
// then one span read in order. `found` is the key of the page found (-1).
uint64_t Movie_Bisect(KitMovieReader& file, const std::function<int64_t(const ogg_page&)>& key, int64_t limit,
                      int64_t* found = nullptr) {
    uint64_t lo = 0, hi = file.Size();
    while (hi - lo > MOVIE_SEEK_REACH) {
        const uint64_t mid = lo + (hi - lo) / 2;
        Movie_PageScan scan(file, mid, mid + MOVIE_SEEK_REACH);
        ogg_page page;
        uint64_t at = 0;
        int64_t k = -1;
        while (k < 0 && scan.Next(page, at)) k = key(page);
        if (k >= 0 && k <= limit) lo = mid;
        else hi = mid;
    }
    // The last page at or before the limit between lo and hi (the first
    // probe after hi found none that is).
    uint64_t best = 0;
    int64_t bestKey = -1;
    Movie_PageScan scan(file, lo, hi + MOVIE_SEEK_REACH);
    ogg_page page;
    uint64_t at = 0;
    while (scan.Next(page, at)) {
        const int64_t k = key(page);
        if (k < 0) continue;
        if (k > limit) break;
        best = at;
        bestKey = k;
    }
    if (found) *found = bestKey;
    return best;
}

// What a reader's next step found.
enum class Movie_Got { Some, Later, End };

// One Theora stream read from its file as it plays, decoded frame by frame.
// A frame behind, or far ahead, is reached from the keyframe before it: the
// reading jumps to where the file holds that keyframe (found by bisecting the
// file on the pages' positions), and decodes from there.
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
    int Serial() const { return serial_; }

    // The sound track's pages keep the picture's reader going too: those of
    // the Vorbis stream found among the first pages until the track is
    // known, then those of the track that plays (none when it is left out).
    void SoundPlayed(bool played, int serial) {
        soundSerial_ = serial;
        hasSound_ = played;
        soundKnown_ = true;
    }

    // The frame a page of the stream completes, -1 for another stream's page,
    // one without a position, or one that claims a frame past the movie.
    int64_t PageFrame(const ogg_page& page) const {
        if (!dec_ || ogg_page_serialno(&page) != serial_) return -1;
        const ogg_int64_t gp = ogg_page_granulepos(&page);
        if (gp < 0) return -1;
        const int64_t frame = th_granule_frame(dec_, gp);
        return frame >= 0 && frame < totalFrames_ ? frame : -1;
    }

    // Decodes towards frame `target` and writes the last decoded picture into
    // `surface`; a call reads and decodes at most a step, and the calls that
    // follow go on towards where they are asked. False when nothing new was
    // shown.
    bool ShowFrame(int64_t target, Surface& surface) {
        if (!dec_) return false;
        // A frame far ahead is looked for again only once the place has
        // moved on by a step since it last was.
        if (target < current_ || (target - current_ > MOVIE_PICTURE_STEP_FRAMES &&
                                  (!checked_ || target - checkedTarget_ > MOVIE_PICTURE_STEP_FRAMES))) {
            if (!SeekNear(target)) return false;
        }
        const uint64_t stop = fed_ + MOVIE_PICTURE_READ_STEP;
        bool decoded = false;
        int decodes = 0, passes = 0;
        while (current_ < target && decodes < MOVIE_PICTURE_STEP_FRAMES && passes < MOVIE_PICTURE_STEP_PASSES) {
            ogg_packet op;
            const Movie_Got got = NextPacket(op, stop);
            if (got == Movie_Got::Later) break;
            if (got == Movie_Got::End) {
                if (DecodeHeld()) decoded = true;  // the stream's last keyframe
                // The stream ends here: a movie whose count was not found
                // near the end of its file learns it now.
                if (!countKnown_) {
                    totalFrames_ = std::max<int64_t>(1, current_ + 1);
                    countKnown_ = true;
                }
                break;
            }
            const int64_t frame = current_ + 1;
            // Of keyframes that follow one another before the place only the
            // last is decoded: each is kept until a packet that needs it
            // comes. Since a jump, packets before the keyframe it is made
            // for are passed over.
            const bool key = th_packet_iskeyframe(&op) == 1;
            if (key && frame < target) {
                held_.assign(op.packet, op.packet + op.bytes);
                current_ = frame;
                ++passes;
                continue;
            }
            if (!decoding_ && frame < keyframe_) {
                held_.clear();
                current_ = frame;
                ++passes;
                continue;
            }
            if (key) held_.clear();  // the place's own keyframe needs none before it
            if (DecodeHeld()) decoded = true;
            decoding_ = true;
            ++decodes;
            ogg_int64_t granule = -1;
            const int r = th_decode_packetin(dec_, &op, &granule);
            current_ = frame;
            if (r == 0) decoded = true;  // a damaged packet: the last picture stays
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
        Movie_Played played;
        if (streamOpen_) played.Add(serial_);
        if (streamOpen_ && hasSound_) played.Add(soundSerial_);
        return Movie_PageOut(*file_, sync, fed, lastPage_, page, played);
    }

    // Readies the reading for frame `target`, behind or far ahead: from the
    // keyframe before it, which the last page at or before it tells, the
    // reading starting at the stream's last page before that keyframe (or at
    // the top). Decoding on from the current frame serves when no keyframe
    // lies between. False when the stream cannot be read again.
    bool SeekNear(int64_t target) {
        const auto frameOf = [this](const ogg_page& page) { return PageFrame(page); };
        int64_t frame = -1;
        const uint64_t near = Movie_Bisect(*file_, frameOf, target, &frame);
        const int64_t keyframe = frame >= 0 ? KeyframeAt(near) : 0;
        // On its way to that keyframe already (a jump takes a few calls).
        const bool onItsWay = !decoding_ && keyframe == keyframe_ && current_ < keyframe_;
        // Or decoding on from here reaches it.
        if (onItsWay || (target >= current_ && keyframe <= current_ && decoding_)) {
            checked_ = true;
            checkedTarget_ = target;
            return true;
        }
        checked_ = false;
        int64_t before = -1;
        const uint64_t at = keyframe > 0 ? Movie_Bisect(*file_, frameOf, keyframe - 1, &before) : 0;
        if (before < 0 || !JumpTo(at)) {
            if (!Restart()) return false;
        }
        keyframe_ = keyframe;
        decoding_ = false;
        held_.clear();
        return true;
    }

    // Decodes the keyframe kept, if any; true when it gave a picture.
    bool DecodeHeld() {
        if (held_.empty()) return false;
        ogg_packet kept{};
        kept.packet = held_.data();
        kept.bytes = static_cast<long>(held_.size());
        ogg_int64_t granule = -1;
        const bool shown = th_decode_packetin(dec_, &kept, &granule) == 0;
        held_.clear();
        decoding_ = true;
        return shown;
    }

    // Reads on from the stream's page that begins at `at`: the packets that
    // end on it are passed over (the first of them began on a page before),
    // and the frame of the last one is where the stream stands. False when
    // no page of the stream with a frame begins there.
    bool JumpTo(uint64_t at) {
        ogg_sync_reset(&sync_);
        ogg_stream_reset(&stream_);
        fed_ = lastPage_ = at;
        havePending_ = false;
        ogg_page page;
        if (PageOut(sync_, fed_, page) != 1) return false;
        const int64_t frame = PageFrame(page);
        if (frame < 0) return false;
        ogg_stream_pagein(&stream_, &page);
        ogg_packet op;
        while (ogg_stream_packetout(&stream_, &op) != 0) {
        }
        current_ = frame;
        return true;
    }

    // The keyframe that the stream's page at `at` tells (0 for none).
    int64_t KeyframeAt(uint64_t at) {
        Movie_PageScan scan(*file_, at, at + 1);
        ogg_page page;
        uint64_t where = 0;
        if (!scan.Next(page, where) || PageFrame(page) < 0) return 0;
        const int shift = info_.keyframe_granule_shift;
        const ogg_int64_t gp = ogg_page_granulepos(&page);
        return std::max<int64_t>(0, th_granule_frame(dec_, (gp >> shift) << shift));
    }

    // A Vorbis stream's first page, met before the sound track is known: its
    // pages keep the reading going from then on.
    void NoteSound(const ogg_page& page) {
        if (soundKnown_ || hasSound_ || !ogg_page_bos(&page) || page.body_len < 7 ||
            std::memcmp(page.body, "\x01vorbis", 7) != 0)
            return;
        soundSerial_ = ogg_page_serialno(&page);
        hasSound_ = true;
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
        decoding_ = checked_ = false;
        keyframe_ = 0;
        held_.clear();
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
                serial_ = ogg_page_serialno(&page);
                streamOpen_ = true;
                headers_ = 1;
            } else {
                ogg_stream_clear(&probe);
                NoteSound(page);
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
                NoteSound(page);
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

    // The stream's next packet; Later once the reading has passed `stop`.
    Movie_Got NextPacket(ogg_packet& op, uint64_t stop) {
        if (havePending_) {
            havePending_ = false;
            op = pending_;
            return Movie_Got::Some;
        }
        for (;;) {
            const int got = ogg_stream_packetout(&stream_, &op);
            if (got == 1) return Movie_Got::Some;
            if (got < 0) continue;  // a gap in the stream
            if (fed_ >= stop) return Movie_Got::Later;
            ogg_page page;
            const int r = PageOut(sync_, fed_, page);
            if (r < 0) continue;
            if (r == 0) return Movie_Got::End;
            ogg_stream_pagein(&stream_, &page);
        }
    }

    // The frame count from the granule position of the stream's last page:
    // looked for in the file's last slice, and when none of the stream's
    // pages is there, by bisecting the file: a probe that finds a page of the
    // stream lies before its last page, one that finds none (a hole, another
    // stream's pages) after it. Opening a movie reads its last slice and a
    // probe per halving, never a whole hole. 0 when no page of the stream
    // with a position is found.
    int64_t CountFrames() {
        const uint64_t size = file_->Size();
        const uint64_t tail = size > MOVIE_COUNT_SLICE ? size - MOVIE_COUNT_SLICE : 0;
        bool any = false;
        int64_t best = LastFrameIn(tail, size, any);
        if (best < 0) {
            uint64_t lo = 0, hi = tail;  // the last page begins in [lo, hi)
            while (hi - lo > MOVIE_COUNT_PROBE) {
                const uint64_t mid = lo + (hi - lo) / 2;
                const int64_t found = LastFrameIn(mid, mid + MOVIE_COUNT_PROBE, any);
                if (any) {
                    lo = mid;
                    best = std::max(best, found);
                } else {
                    hi = mid;
                }
            }
            best = std::max(best, LastFrameIn(lo, hi, any));
        }
        // A damaged granule position may claim any frame; the count must
        // still leave room for the length in microseconds.
        return best < 0 ? 0 : std::min<int64_t>(best, MOVIE_MAX_FRAMES - 1) + 1;
    }

    // The last frame that a page of the stream beginning in [start, end)
    // completes (-1 for none), reading that span in one go with room for a
    // page that runs past it; `any` tells whether a page of the stream begins
    // there at all.
    int64_t LastFrameIn(uint64_t start, uint64_t end, bool& any) {
        any = false;
        const uint64_t size = file_->Size();
        if (start >= size) return -1;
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
            if (at < end && ogg_page_serialno(&page) == serial_) {
                any = true;
                const ogg_int64_t gp = ogg_page_granulepos(&page);
                if (gp >= 0) last = std::max<int64_t>(last, th_granule_frame(dec_, gp));
            }
            at += static_cast<uint64_t>(r);
        }
        ogg_sync_clear(&sync);
        return last;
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
    int serial_ = 0;
    bool streamOpen_ = false;
    th_info info_{};
    th_comment comment_{};
    th_setup_info* setup_ = nullptr;
    th_dec_ctx* dec_ = nullptr;
    ogg_packet pending_{};
    bool havePending_ = false;
    int headers_ = 0;
    int64_t current_ = -1;
    bool decoding_ = false;  // a keyframe has been decoded since the top or the jump
    int64_t keyframe_ = 0;   // the frame decoding starts at after a jump
    std::vector<unsigned char> held_;  // a keyframe passed since, kept until a packet needs it
    bool checked_ = false;   // a place far ahead was found to need no jump:
    int64_t checkedTarget_ = 0;  // this one
    int soundSerial_ = 0;
    bool hasSound_ = false;
    bool soundKnown_ = false;
    int64_t frameUs_ = 1;
    int64_t totalFrames_ = 0;
    bool countKnown_ = false;
    bool outOfMemory_ = false;
};

// A page kept as its bytes (the decoder's primer after a seek).
struct KeptPage {
    std::vector<uint8_t> bytes;
    long headerLen = 0;
    void Keep(const ogg_page& page) {
        bytes.assign(page.header, page.header + page.header_len);
        bytes.insert(bytes.end(), page.body, page.body + page.body_len);
        headerLen = page.header_len;
    }
    ogg_page Page() {
        ogg_page p{};
        p.header = bytes.data();
        p.header_len = headerLen;
        p.body = bytes.data() + headerLen;
        p.body_len = static_cast<long>(bytes.size()) - headerLen;
        return p;
    }
};

// The file's Vorbis stream, if it has one, read from its own reader of the
// file's pages and decoded as the movie plays into the ring of a fed voice:
// opening reads the file's first pages up to the track's headers; each
// top-up decodes what the ring has room for, reading at most a step of the
// file. Nothing of the track is kept but the ring and the decoder, so a
// track costs the same whatever its length, and a movie shown again reads
// nothing twice. The track ends at its last page, at the file's end, or at a
// MiB of the file without a page of the picture or of the track (between two
// pages of the track lies the picture of their time, megabytes of it in a
// movie of a high rate).
class VorbisTrack {
public:
    ~VorbisTrack() {
        if (blockOpen_) vorbis_block_clear(&vb_);
        if (dspOpen_) vorbis_dsp_clear(&vd_);
        if (streamOpen_) ogg_stream_clear(&stream_);
        vorbis_comment_clear(&vc_);
        vorbis_info_clear(&vi_);
        ogg_sync_clear(&sync_);
    }

    // Finds the stream among the file's first pages and reads its headers.
    // False for a movie without a sound track it can play, or when the ring
    // and the decoder do not fit in the memory budget for sounds and movies.
    bool Open(KitMovieReader* file, const TheoraStream* picture) {
        file_ = file;
        picture_ = picture;
        vorbis_info_init(&vi_);
        vorbis_comment_init(&vc_);
        ogg_sync_init(&sync_);
        ogg_page page;
        // Every stream begins on the file's first pages.
        while (!streamOpen_) {
            const int r = PageOut(page);
            if (r < 0) continue;
            if (r == 0 || !ogg_page_bos(&page)) return false;
            if (page.body_len >= 7 && std::memcmp(page.body, "\x01vorbis", 7) == 0) {
                serial_ = ogg_page_serialno(&page);
                ogg_stream_init(&stream_, serial_);
                streamOpen_ = true;
                lastPage_ = fed_;
                ogg_stream_pagein(&stream_, &page);
            }
        }
        int headers = 0;
        int64_t headerBytes = 0;
        VorbisSetup_Cost tables;
        while (headers < 3) {
            ogg_packet op;
            const int got = ogg_stream_packetout(&stream_, &op);
            if (got < 0) return false;
            if (got == 1) {
                // The setup header is read before libvorbis builds tables of
                // whatever size it declares.
                if (headers == 2 && !VorbisSetup_Check(op.packet, size_t(op.bytes), &tables)) return false;
                if (vorbis_synthesis_headerin(&vi_, &vc_, &op) != 0) return false;
                headerBytes += op.bytes;
                ++headers;
                continue;
            }
            if (fed_ > MOVIE_TRACK_READ_STEP || NextPage(page, MOVIE_TRACK_READ_STEP) != Movie_Got::Some)
                return false;
        }
        if (vi_.channels < 1 || vi_.channels > SND_MAX_FILE_CHANNELS || vi_.rate < SND_MIN_RATE ||
            vi_.rate > SND_MAX_RATE)
            return false;
        const int channels = vi_.channels == 1 ? 1 : 2;
        const int capacity = static_cast<int>(vi_.rate) * MOVIE_TRACK_RING_SECONDS;
        // The ring, and the decoder: its buffers of two blocks a channel and
        // the tables it builds from the setup header.
        const int64_t ring = int64_t{capacity} * channels * static_cast<int64_t>(sizeof(int16_t));
        const int64_t decoder = int64_t{vi_.channels} * vorbis_info_blocksize(&vi_, 1) * 16 + 8 * headerBytes +
                                int64_t(tables.bytes);
        charge_ = Snd_TakeMemory(ring + decoder);
        if (!charge_) return false;
        // Builds the decoding tables now: a setup header that fails here is
        // refused before anything plays.
        if (vorbis_synthesis_init(&vd_, &vi_) != 0) return false;
        dspOpen_ = true;
        vorbis_block_init(&vd_, &vb_);
        blockOpen_ = true;
        channels_ = channels;
        feed_ = std::make_shared<Snd_Feed>(channels, capacity);
        return true;
    }

    int Rate() const { return static_cast<int>(vi_.rate); }
    int Serial() const { return serial_; }

    // The movie's length in the track's frames: a page claiming a frame past
    // it tells nothing.
    void SetLength(int64_t frames) { lengthFrames_ = std::clamp<int64_t>(frames, 0, MOVIE_TRACK_MAX_FRAME); }
    std::shared_ptr<Snd_Feed> Feed() const { return feed_; }

    // Readies the track to hand over frames from `frame` on, the voice being
    // there already: what the ring holds or is still to come from where the
    // decoder stands serves when the place lies at or after it; a place a
    // little ahead of where the file is read is reached by passing over the
    // pages that end before it without decoding them; any other place by
    // reading again from where the file holds it, found by bisecting the file
    // on the pages' times (or from the top, for a place near it).
    void SeekTo(int64_t frame) {
        Snd_Mixer& m = Snd_TheMixer();
        std::unique_lock<std::mutex> g(m.lock);
        Snd_Feed& f = *feed_;
        const int64_t low = f.count > 0 ? f.first : pending_.empty() ? pos_ : pendingStart_;
        if (skipTo_ < 0 && low >= 0 && frame >= low && (ended_ || frame - pos_ <= vi_.rate)) return;  // decoding on reaches it
        f.count = 0;
        pending_.clear();
        const int64_t ahead = static_cast<int64_t>(static_cast<__int128>(MOVIE_TRACK_SKIP_AHEAD_US) * vi_.rate / 1000000);
        if (!ended_ && readTo_ >= 0 && frame >= readTo_ && frame - readTo_ <= ahead) {
            skipTo_ = frame;  // the last page read, kept, ends before it
            return;
        }
        f.ended = false;
        g.unlock();
        Land(frame);
    }

    // Decodes into the ring what it has room for, reading at most a step
    // of the file.
    void Fill() {
        if (!feed_ || finished_) return;
        const uint64_t stop = fed_ + MOVIE_TRACK_READ_STEP;
        for (;;) {
            if (!PushPending()) return;  // the ring is full
            float** pcm = nullptr;
            const int ready = vorbis_synthesis_pcmout(&vd_, &pcm);
            if (ready > 0) {
                if (pos_ >= 0 && pos_ <= MOVIE_TRACK_MAX_FRAME) {
                    Fold(pcm, ready);
                    pos_ += ready;
                }
                vorbis_synthesis_read(&vd_, ready);
                continue;
            }
            if (ended_) {
                Snd_Mixer& m = Snd_TheMixer();
                std::lock_guard<std::mutex> g(m.lock);
                feed_->ended = true;
                finished_ = true;
                return;
            }
            ogg_packet op;
            const int got = ogg_stream_packetout(&stream_, &op);
            if (got < 0) continue;  // a gap in the stream
            if (got == 1) {
                if (skipHeaders_ > 0) {
                    --skipHeaders_;
                    continue;
                }
                const bool audio = vorbis_synthesis(&vb_, &op) == 0;
                if (audio) vorbis_synthesis_blockin(&vd_, &vb_);
                // After a seek, the last packet a page completes tells the
                // track frame that the decoded frames end at; from the top,
                // and once told, frames are counted (a page's claim never
                // moves sound already decoded). A claim past the movie is
                // no claim.
                if (audio && pos_ < 0 && op.granulepos >= 0 && op.granulepos <= lengthFrames_ && !op.e_o_s)
                    pos_ = std::max<int64_t>(0, op.granulepos - vorbis_synthesis_pcmout(&vd_, nullptr));
                if (op.e_o_s) End();
                continue;
            }
            ogg_page page;
            const Movie_Got next = NextPage(page, stop);
            if (next == Movie_Got::Later) return;  // on at the next frame
            if (next == Movie_Got::End) End();
        }
    }

private:
    int PageOut(ogg_page& page) {
        Movie_Played played;
        if (streamOpen_) played.Add(serial_);
        if (streamOpen_ && picture_) played.Add(picture_->Serial());
        return Movie_PageOut(*file_, sync_, fed_, lastPage_, page, played);
    }

    // The stream's next page into the stream state (or passed over while
    // seeking); Later once the reading has passed `stop` (a seek's passing
    // over goes on at the next call), End at the track's end.
    Movie_Got NextPage(ogg_page& page, uint64_t stop) {
        for (;;) {
            if (fed_ >= stop) return Movie_Got::Later;
            const int r = PageOut(page);
            if (r < 0) continue;  // skipped bytes; a MiB of them ends the track
            if (r == 0) return Movie_Got::End;
            if (ogg_page_serialno(&page) != serial_) continue;
            const ogg_int64_t gp = ogg_page_granulepos(&page);
            if (gp >= 0 && gp <= lengthFrames_) readTo_ = gp;
            if (skipTo_ >= 0) {
                if (gp >= 0 && gp <= skipTo_) {
                    if (ogg_page_eos(&page)) return Movie_Got::End;  // the track ends before the place
                    primer_.Keep(page);  // ends before the place sought
                    continue;
                }
                // The page that holds the place sought: decoding starts again
                // from the page before it, whose last packet primes the
                // decoder and tells the frame the next one begins at.
                skipTo_ = -1;
                skipHeaders_ = 0;  // passed over on the way
                ogg_stream_reset(&stream_);
                vorbis_synthesis_restart(&vd_);
                pos_ = -1;
                if (!primer_.bytes.empty()) {
                    ogg_page before = primer_.Page();
                    ogg_stream_pagein(&stream_, &before);
                }
            }
            ogg_stream_pagein(&stream_, &page);
            primer_.Keep(page);  // primes the decoder should a seek a little ahead pass over the next pages
            // A packet spread over pages past any real one's size.
            if (stream_.body_fill - stream_.body_returned > MOVIE_TRACK_MAX_PACKET) return Movie_Got::End;
            return Movie_Got::Some;
        }
    }

    void End() { ended_ = true; }

    // Reads the file again for the place `frame`: from its top, passing over
    // the three headers, for a place near it; else from where the file holds
    // the time a margin before the place, passing over the track's pages
    // that end before it.
    void Land(int64_t frame) {
        const int64_t us = static_cast<int64_t>(static_cast<__int128>(frame) * 1000000 / vi_.rate);
        uint64_t at = 0;
        if (us > MOVIE_TRACK_SEEK_MARGIN_US) {
            const auto timeOf = [this](const ogg_page& page) { return PageUs(page); };
            at = Movie_Bisect(*file_, timeOf, us - MOVIE_TRACK_SEEK_MARGIN_US);
        }
        ogg_sync_reset(&sync_);
        fed_ = lastPage_ = at;
        ogg_stream_reset(&stream_);
        vorbis_synthesis_restart(&vd_);
        primer_.bytes.clear();
        pending_.clear();
        ended_ = finished_ = false;
        readTo_ = -1;
        if (at == 0) {
            skipHeaders_ = 3;
            pos_ = 0;
            skipTo_ = frame > vi_.rate ? frame : -1;
        } else {
            skipHeaders_ = 0;
            pos_ = -1;
            skipTo_ = frame;
        }
    }

    // The time in microseconds that a page of the track or of the picture
    // ends at; -1 for any other page, or a claim past the movie.
    int64_t PageUs(const ogg_page& page) const {
        if (ogg_page_serialno(&page) == serial_) {
            const ogg_int64_t gp = ogg_page_granulepos(&page);
            if (gp < 0 || gp > lengthFrames_) return -1;
            return static_cast<int64_t>(static_cast<__int128>(gp) * 1000000 / vi_.rate);
        }
        const int64_t frame = picture_ ? picture_->PageFrame(page) : -1;
        if (frame < 0) return -1;
        const __int128 us = static_cast<__int128>(frame) * picture_->FrameUs();
        return us > INT64_MAX ? INT64_MAX : static_cast<int64_t>(us);
    }

    // Decoded frames, folded to one or two channels (even channels left, odd
    // right), into pending_.
    void Fold(float** pcm, int frames) {
        pendingStart_ = pos_;
        pending_.resize(static_cast<size_t>(frames) * static_cast<size_t>(channels_));
        for (int i = 0; i < frames; ++i) {
            float acc[2] = {0, 0};
            int cnt[2] = {0, 0};
            for (int ch = 0; ch < vi_.channels; ++ch) {
                const int side = channels_ == 1 ? 0 : ch & 1;
                acc[side] += pcm[ch][i];
                ++cnt[side];
            }
            for (int c = 0; c < channels_; ++c) {
                const float v = cnt[c] ? acc[c] / static_cast<float>(cnt[c]) : 0.0f;
                const float clamped = v == v ? std::clamp(v, -1.0f, 1.0f) : 0.0f;  // NaN from a broken stream
                pending_[static_cast<size_t>(i) * static_cast<size_t>(channels_) + static_cast<size_t>(c)] =
                    static_cast<int16_t>(std::lrint(clamped * 32767.0f));
            }
        }
    }

    // Hands pending frames to the ring; false when some are left (it is full).
    bool PushPending() {
        if (pending_.empty()) return true;
        const int frames = static_cast<int>(pending_.size() / static_cast<size_t>(channels_));
        int used = 0;
        {
            Snd_Mixer& m = Snd_TheMixer();
            std::lock_guard<std::mutex> g(m.lock);
            used = feed_->Push(pendingStart_, pending_.data(), frames);
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(used) * channels_);
        pendingStart_ += used;
        return pending_.empty();
    }

    KitMovieReader* file_ = nullptr;
    ogg_sync_state sync_{};
    uint64_t fed_ = 0;
    uint64_t lastPage_ = 0;
    ogg_stream_state stream_{};
    int serial_ = 0;
    bool streamOpen_ = false;
    vorbis_info vi_{};
    vorbis_comment vc_{};
    vorbis_dsp_state vd_{};
    bool dspOpen_ = false;
    vorbis_block vb_{};
    bool blockOpen_ = false;
    int channels_ = 0;
    int skipHeaders_ = 0;
    int64_t skipTo_ = -1;  // pages ending before this frame are passed over
    KeptPage primer_;
    int64_t pos_ = 0;  // the track frame of the next decoded frame; -1 until a page tells it
    int64_t readTo_ = -1;  // the frame the last page of the track read ends at; -1 unknown
    int64_t lengthFrames_ = MOVIE_TRACK_MAX_FRAME;
    const TheoraStream* picture_ = nullptr;
    bool ended_ = false;     // no packet follows
    bool finished_ = false;  // and the ring has been told
    std::vector<int16_t> pending_;
    int64_t pendingStart_ = 0;
    std::shared_ptr<Snd_Feed> feed_;
    std::shared_ptr<Snd_MemoryTicket> charge_;
};

struct Movie {
    ~Movie() {
        if (sound != -1) KitSound_Delete(sound);
    }
    // A file image held in memory, in the memory budget; null for a movie
    // read from its file.
    std::shared_ptr<Snd_MemoryTicket> ticket;
    std::unique_ptr<KitMovieReader> file;  // before the stream, which reads it
    TheoraStream stream;
    std::unique_ptr<VorbisTrack> track;  // the sound track, null without one
    int sound = -1;                      // the voice that plays it, -1 without one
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

    // Tells the sound track the movie's length (which a movie counted as it
    // plays learns late), with a minute of room for a track that runs on
    // after the picture.
    void TellTrackLength() {
        if (!track) return;
        const __int128 frames = static_cast<__int128>(LengthUs()) * track->Rate() / 1000000 + 60 * track->Rate();
        track->SetLength(frames > INT64_MAX ? INT64_MAX : static_cast<int64_t>(frames));
    }
};

// Made at the first movie, so it goes at exit before anything that was there
// before it: a movie still open then closes its file in the layers above.
std::map<int, std::unique_ptr<Movie>>& Movies() {
    static std::map<int, std::unique_ptr<Movie>> movies;
    return movies;
}

// Puts the sound track at the movie's time.
void Movie_SeekSound(Movie& m) {
    if (m.sound == -1) return;
    const int64_t frame =
        static_cast<int64_t>(static_cast<__int128>(m.movieUs) * m.track->Rate() / 1000000);
    if (Plat_SoundFeedSeek(m.sound, frame) != 0) return;
    m.TellTrackLength();
    m.track->SeekTo(frame);
    m.track->Fill();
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
        Movie_SeekSound(m);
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
    if (m.playing && m.track) {
        m.TellTrackLength();
        m.track->Fill();
    }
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
    // The sound track, when there is one: its headers now, its sound as it plays.
    auto track = std::make_unique<VorbisTrack>();
    if (track->Open(m->file.get(), &m->stream)) {
        m->sound = Plat_SoundOpenFeed(track->Feed(), track->Rate());
        if (m->sound != -1) {
            m->track = std::move(track);
            m->TellTrackLength();
        }
    }
    m->stream.SoundPlayed(m->track != nullptr, m->track ? m->track->Serial() : 0);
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
    Movie_SeekSound(*m);
    // A track that had ended before the place it left plays again from there.
    if (m->playing) Movie_SyncSound(*m, false);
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
