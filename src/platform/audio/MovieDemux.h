#pragma once
#include <ogg/ogg.h>

#include <cstdint>
#include <functional>

#include "platform/audio/KitMovie.h"

// The movie reader's demultiplexer: the file's pages, the bisection that
// finds a place in the file, and the one meter that bounds what all movies
// together read and decode in a frame. The picture (MoviePicture.h) and the
// sound track (MovieTrack.h) each read the file through a cursor of their own
// and draw on the same meter; a loop that finds the meter spent stops and
// goes on at the next frame.

// What reading and decoding movies cost, in every unit the work is done in.
struct Movie_Work {
    uint64_t bytes = 0;     // bytes of a movie file read
    uint64_t pages = 0;     // Ogg pages parsed
    uint64_t packets = 0;   // packets taken out of pages, passed over or decoded
    uint64_t decodes = 0;   // sound packets decoded
    uint64_t pictures = 0;  // pictures decoded
    uint64_t probes = 0;    // bisection probes begun
};

// The most one frame may spend, for all movies together: four 1080p movies
// of 10 MiB a second need under 2 MiB, a few pages and packets and a picture
// each at a frame; a seek of one of them, a few probes that each read up to a
// frame's pages (2 MiB and more) and a jump to a keyframe.
inline constexpr Movie_Work MOVIE_FRAME_WORK = {uint64_t{16} << 20, 4096, 8192, 512, 32, 64};

enum class Movie_Unit { Bytes, Pages, Packets, Decodes, Pictures, Probes };

// True while some of the unit is left this frame.
bool Movie_Left(Movie_Unit unit);
void Movie_Draw(Movie_Unit unit, uint64_t n = 1);

// What each draw weighs in the work units of KitMovie_WorkDone (about 3 ns
// each, the interpreter's), set against the time the work takes (release
// build, one core of a loaded machine, bench/MovieBench.cpp's ns_per_unit): a
// byte read and copied into the sync buffer is about a unit (opens that read
// 450 MiB of comment headers came to 2.9 ns a unit); a page parsed and a
// packet taken out of it, their headers checked and their bodies copied, ~200
// ns; a sound packet decoded (a Vorbis block of up to 8 KiB of samples) ~10
// us; a picture decoded, a call of ~30 us and 2 units a pixel of its coded
// frame (1920 x 1088 took 11 ms with its conversion to pixels, 1280 x 720
// 4.9 ms: 2.6 and 2.7 ns a unit); a probe, a seek and a fresh sync state, ~3
// us; an open (begun or finished) allocates decoders and buffers and may
// start a decoder thread, ~1 ms (ten opens of a 16 x 16 movie took 11 ms).
inline constexpr uint64_t MOVIE_UNITS_PER_BYTE = 1;
inline constexpr uint64_t MOVIE_UNITS_PER_PAGE = 64;
inline constexpr uint64_t MOVIE_UNITS_PER_PACKET = 64;
inline constexpr uint64_t MOVIE_UNITS_PER_DECODE = 3000;
inline constexpr uint64_t MOVIE_UNITS_PER_PICTURE = 10000;
inline constexpr uint64_t MOVIE_UNITS_PER_PIXEL = 2;
inline constexpr uint64_t MOVIE_UNITS_PER_PROBE = 1000;
inline constexpr uint64_t MOVIE_UNITS_PER_OPEN = 300000;
// A picture decoded from a coded frame of `pixels`: one of the meter's
// pictures, counted at its call and its size.
void Movie_DrawPicture(uint64_t pixels);
// An open begun (a graph handed out) or finished (its decoders made): counted
// in the units of work done, not bounded by the meter (an open's own reads
// are, as Movie_OpenMayBegin says).
void Movie_DrawOpen();
// True while an open, or a return to a stream's top, may begin this frame:
// the meter has bytes and pages left. Its own reads are bounded and drawn
// whole, so a frame spends its bound and one open's reads at most; one that
// finds the meter spent waits for the next frame.
bool Movie_OpenMayBegin();
// A new frame: the meter is full again. The frame just ended counts towards
// the most spent in a frame, which VORN_MOVIE_WORK names a file to write to.
void Movie_NewFrame();
Movie_Work Movie_MostInAFrame();
// The most units of work (KitMovie_WorkDone's) done in a frame, the frame
// going on counted.
uint64_t Movie_MostUnitsInAFrame();
// Test support: the meter full and the record cleared; the bound of a frame
// set (units of 0 keep MOVIE_FRAME_WORK's), so that a test sees each loop
// stop at its unit and go on at the next frame.
void Movie_ResetMeter();
void Movie_SetFrameBound(const Movie_Work& bound);

// What a reader found.
enum class Movie_Got { Some, Later, End };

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
    bool Keeps(const ogg_page& page) const { return count == 0 || Has(ogg_page_serialno(&page)); }
};

// Bytes without a single page of a stream the player decodes that end the
// file for a reader: a movie has no such gap, since its streams are laid side
// by side in time; a hole, a damaged tail or a file stuffed with pages of a
// stream nobody plays does.
inline constexpr uint64_t MOVIE_MAX_GAP = uint64_t{1} << 20;

// The most pages an open (or a return to the top) reads for a stream's
// headers: a real movie lays its streams' first pages and their headers on a
// handful, and a file of one-byte pages reaches no further than this.
inline constexpr uint64_t MOVIE_HEADER_PAGES = 256;

// The pages of a file read in order from a place, each with where it begins,
// a slice at a time: the sync state never holds more than a slice and the
// page being read. A metered cursor stops (Later) when the frame's meter has
// no bytes or pages left; an unmetered one (opening a movie) only draws.
class Movie_PageCursor {
public:
    Movie_PageCursor();
    ~Movie_PageCursor();
    Movie_PageCursor(const Movie_PageCursor&) = delete;
    Movie_PageCursor& operator=(const Movie_PageCursor&) = delete;

    // `feed` bytes are read at a time: a reader that expects to find what it
    // looks for in a page or two (a movie's first page) reads little.
    void Reset(KitMovieReader* file, uint64_t at, size_t feed = 64 * 1024);
    // The next page; End at the file's end, where it cannot be read, or a
    // gap past MOVIE_MAX_GAP without a page of a stream in `played`.
    Movie_Got Next(ogg_page& page, uint64_t& at, const Movie_Played& played, bool metered = true);
    uint64_t Position() const { return pos_; }

private:
    KitMovieReader* file_ = nullptr;
    ogg_sync_state sync_{};
    uint64_t pos_ = 0;       // where the next page is looked for
    uint64_t fed_ = 0;       // bytes handed to the sync state
    uint64_t lastPage_ = 0;  // fed_ at the last page of a played stream
    size_t feed_ = 64 * 1024;
};

// Where to read from to meet the last page whose key is at most a limit:
// that page's beginning, or the top of the file when none is found. `key`
// gives a page's key, -1 for a page that tells none. Each probe reads on
// from the middle of the span left until it meets a page with a key; pages
// of a played stream without one (the pages of a picture larger than any
// probe) widen it, and only the span's end or a gap past MOVIE_MAX_GAP
// without a played page closes it as past the place. Work is drawn from the
// meter: Step stops when it is spent and goes on at the next call.
class Movie_Bisection {
public:
    using Key = std::function<int64_t(const ogg_page&)>;
    void Start(uint64_t size, int64_t limit);
    bool Active() const { return active_; }
    // True once the place is found (At, Found); false while it goes on.
    bool Step(KitMovieReader& file, const Key& key, const Movie_Played& played);
    uint64_t At() const { return bestAt_; }
    int64_t Found() const { return bestKey_; }
    int64_t FoundGranule() const { return bestGranule_; }

private:
    // Within this span the rest is read in order.
    static constexpr uint64_t kSpan = 256 * 1024;
    bool active_ = false;
    bool probing_ = false;
    bool scanning_ = false;
    uint64_t lo_ = 0, hi_ = 0, mid_ = 0;
    int64_t limit_ = 0;
    uint64_t bestAt_ = 0;
    int64_t bestKey_ = -1;
    int64_t bestGranule_ = -1;
    Movie_PageCursor cursor_;
};
