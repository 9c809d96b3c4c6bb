/*
 * Keeps one process-wide meter of what all movies read and decode in a frame, and builds on it a
 * page cursor and a bisection over a file's Ogg pages. Each draw adds its raw count to the frame's
 * spent work and its weighted units to the frame, lifetime and in-command totals. Movie_NewFrame
 * folds the ended frame into the per-unit maxima, writes the record when any grew, and empties the
 * frame. Movie_Bisection owns a cursor: it probes from the middle while the span exceeds kSpan,
 * then scans the rest in order. Both stop when the meter is spent and resume from their saved
 * state at the next call.
 */
#include "platform/audio/MovieDemux.h"

#include <algorithm>
#include <cstdio>

#include "platform/PlatConfig.h"
#include "platform/ScriptWork.h"

namespace {

// spent and units are emptied by each Movie_NewFrame; most and mostUnits only by Movie_ResetMeter;
// bound changes only in Movie_SetFrameBound.
struct Movie_MeterState {
    Movie_Work spent;  // this frame
    Movie_Work most;   // in any frame
    Movie_Work bound = MOVIE_FRAME_WORK;
    uint64_t units = 0;       // the weighted work of this frame
    uint64_t mostUnits = 0;   // of any frame
    uint64_t totalUnits = 0;  // since the player started, never reset
    // Of those, the units done inside a script's command on this thread (not
    // under the engine's own frames a report's box pumps there): what a
    // command made movies do, and nothing a clock paced.
    uint64_t commandUnits = 0;
};

Movie_MeterState& Meter() {
    // A function-local static: one meter for the whole process, built on first use.
    static Movie_MeterState meter;
    return meter;
}

uint64_t& Field(Movie_Work& w, Movie_Unit unit) {
    // Reached only for a value outside the six listed units, so a write through it touches no real
    // field.
    static uint64_t scratch = 0;
    switch (unit) {
    case Movie_Unit::Bytes: return w.bytes;
    case Movie_Unit::Pages: return w.pages;
    case Movie_Unit::Packets: return w.packets;
    case Movie_Unit::Decodes: return w.decodes;
    case Movie_Unit::Pictures: return w.pictures;
    case Movie_Unit::Probes: return w.probes;
    }
    return scratch;
}

uint64_t Weight(Movie_Unit unit) {
    switch (unit) {
    case Movie_Unit::Bytes: return MOVIE_UNITS_PER_BYTE;
    case Movie_Unit::Pages: return MOVIE_UNITS_PER_PAGE;
    case Movie_Unit::Packets: return MOVIE_UNITS_PER_PACKET;
    case Movie_Unit::Decodes: return MOVIE_UNITS_PER_DECODE;
    case Movie_Unit::Pictures: return MOVIE_UNITS_PER_PICTURE;
    case Movie_Unit::Probes: return MOVIE_UNITS_PER_PROBE;
    }
    return 0;
}

// Clamps instead of wrapping: SaturatingAdd(UINT64_MAX - 1, 5) gives UINT64_MAX, not 3.
uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

void AddUnits(uint64_t units) {
    Movie_MeterState& m = Meter();
    m.units = SaturatingAdd(m.units, units);
    m.totalUnits = SaturatingAdd(m.totalUnits, units);
    // Only work done while ScriptWork_Counting() holds reaches commandUnits, which nothing here
    // resets.
    if (ScriptWork_Counting()) m.commandUnits = SaturatingAdd(m.commandUnits, units);
}

uint64_t Bound(Movie_Unit unit) { return Field(Meter().bound, unit); }

// The most spent in a frame, written where VORN_MOVIE_WORK says each time it
// grows, so that a run that is cut off still leaves its record.
void WriteRecord(const Movie_Work& w, uint64_t units) {
    const std::string& path = Plat_Config().movieWorkPath;
    // With no path configured, the record is kept in memory only.
    if (path.empty()) return;
    // "w" truncates, so the file holds only the newest record; a file that cannot be opened is
    // passed over.
    if (FILE* f = std::fopen(path.c_str(), "w")) {
        const auto u = [](uint64_t v) { return static_cast<unsigned long long>(v); };
        std::fprintf(f,
                     "bytes %llu\npages %llu\npackets %llu\ndecodes %llu\npictures %llu\nprobes %llu\n"
                     "units %llu\n",
                     u(w.bytes), u(w.pages), u(w.packets), u(w.decodes), u(w.pictures), u(w.probes), u(units));
        std::fclose(f);
    }
}

}  // namespace

// Checked before a draw, so the last draw may overshoot: with 4095 of 4096 pages spent this is
// true, and one more page makes it false.
bool Movie_Left(Movie_Unit unit) { return Field(Meter().spent, unit) < Bound(unit); }

bool Movie_OpenMayBegin() { return Movie_Left(Movie_Unit::Bytes) && Movie_Left(Movie_Unit::Pages); }

// Example: Movie_Draw(Pages, 3) adds 3 to spent.pages and 3 * 64 = 192 to the units.
void Movie_Draw(Movie_Unit unit, uint64_t n) {
    uint64_t& f = Field(Meter().spent, unit);
    f = SaturatingAdd(f, n);
    const uint64_t w = Weight(unit);
    AddUnits(n > UINT64_MAX / w ? UINT64_MAX : n * w);
}

// Adds units only; spent is untouched, so an open never makes Movie_Left false.
void Movie_DrawOpen() { AddUnits(MOVIE_UNITS_PER_OPEN); }

// Example: a 1920 x 1088 frame is one picture of 10000 units plus 2,088,960 * 2 = 4,177,920 pixel
// units.
void Movie_DrawPicture(uint64_t pixels) {
    Movie_Draw(Movie_Unit::Pictures);
    AddUnits(pixels > UINT64_MAX / MOVIE_UNITS_PER_PIXEL ? UINT64_MAX : pixels * MOVIE_UNITS_PER_PIXEL);
}

uint64_t KitMovie_WorkDone() { return Meter().commandUnits; }

// The frame under way has not been folded into mostUnits yet, so it is compared here.
uint64_t Movie_MostUnitsInAFrame() { return std::max(Meter().mostUnits, Meter().units); }

void Movie_NewFrame() {
    Movie_MeterState& m = Meter();
    bool grew = false;
    for (Movie_Unit u : {Movie_Unit::Bytes, Movie_Unit::Pages, Movie_Unit::Packets, Movie_Unit::Decodes,
                         Movie_Unit::Pictures, Movie_Unit::Probes}) {
        // Each unit's maximum may come from a different frame, so the record is not one frame's.
        if (Field(m.spent, u) > Field(m.most, u)) {
            Field(m.most, u) = Field(m.spent, u);
            grew = true;
        }
    }
    if (m.units > m.mostUnits) {
        m.mostUnits = m.units;
        grew = true;
    }
    m.spent = Movie_Work{};
    m.units = 0;
    // Written only when a maximum grew, not every frame.
    if (grew) WriteRecord(m.most, m.mostUnits);
}

Movie_Work Movie_MostInAFrame() {
    Movie_Work most = Meter().most;
    for (Movie_Unit u : {Movie_Unit::Bytes, Movie_Unit::Pages, Movie_Unit::Packets, Movie_Unit::Decodes,
                         Movie_Unit::Pictures, Movie_Unit::Probes})
        Field(most, u) = std::max(Field(most, u), Field(Meter().spent, u));
    return most;
}

void Movie_ResetMeter() {
    Movie_MeterState& m = Meter();
    // bound, totalUnits and commandUnits are kept.
    m.spent = m.most = Movie_Work{};
    m.units = m.mostUnits = 0;
}

void Movie_SetFrameBound(const Movie_Work& bound) {
    Movie_MeterState& m = Meter();
    // Restored first so fields set by an earlier call do not linger; e.g. pages 10 with other
    // fields 0 sets only the page bound.
    m.bound = MOVIE_FRAME_WORK;
    Movie_Work asked = bound;
    for (Movie_Unit u : {Movie_Unit::Bytes, Movie_Unit::Pages, Movie_Unit::Packets, Movie_Unit::Decodes,
                         Movie_Unit::Pictures, Movie_Unit::Probes})
        if (Field(asked, u) != 0) Field(m.bound, u) = Field(asked, u);
}

Movie_PageCursor::Movie_PageCursor() { ogg_sync_init(&sync_); }
Movie_PageCursor::~Movie_PageCursor() { ogg_sync_clear(&sync_); }

void Movie_PageCursor::Reset(KitMovieReader* file, uint64_t at, size_t feed) {
    file_ = file;
    // A feed of 0 becomes 1 so that reading still moves on.
    feed_ = std::max<size_t>(1, feed);
    // Drops bytes buffered for the old place; the gap is counted afresh from `at`.
    ogg_sync_reset(&sync_);
    pos_ = fed_ = lastPage_ = at;
}

Movie_Got Movie_PageCursor::Next(ogg_page& page, uint64_t& at, const Movie_Played& played, bool metered) {
    if (!file_) return Movie_Got::End;
    for (;;) {
        // Checked before each page, so a metered cursor stops between pages, never inside one.
        if (metered && !Movie_Left(Movie_Unit::Pages)) return Movie_Got::Later;
        const long r = ogg_sync_pageseek(&sync_, &page);
        if (r > 0) {
            Movie_Draw(Movie_Unit::Pages);
            // `at` is where the page begins; pos_ moves past its r bytes.
            at = pos_;
            pos_ += static_cast<uint64_t>(r);
            // A played stream's page restarts the gap from the bytes fed so far, not from the
            // page's own offset.
            if (played.Keeps(page)) lastPage_ = fed_;
            return Movie_Got::Some;
        }
        if (r < 0) {
            // A negative result is bytes skipped before a page is found.
            pos_ += static_cast<uint64_t>(-r);
            continue;
        }
        const uint64_t size = file_->Size();
        // Needs more bytes: End at the file's end or once more than MOVIE_MAX_GAP bytes were fed
        // since a played page.
        if (fed_ >= size || fed_ - lastPage_ > MOVIE_MAX_GAP) return Movie_Got::End;
        if (metered && !Movie_Left(Movie_Unit::Bytes)) return Movie_Got::Later;
        const size_t n = static_cast<size_t>(std::min<uint64_t>(feed_, size - fed_));
        char* buf = ogg_sync_buffer(&sync_, static_cast<long>(n));
        if (!buf) return Movie_Got::End;
        const size_t got = file_->ReadAt(fed_, buf, n);
        Movie_Draw(Movie_Unit::Bytes, got);
        if (got == 0) return Movie_Got::End;  // cannot be read: its end
        ogg_sync_wrote(&sync_, static_cast<long>(got));
        fed_ += got;
    }
}

void Movie_Bisection::Start(uint64_t size, int64_t limit) {
    active_ = true;
    probing_ = scanning_ = false;
    lo_ = 0;
    hi_ = size;
    limit_ = limit;
    bestAt_ = 0;
    bestKey_ = bestGranule_ = -1;
}

bool Movie_Bisection::Step(KitMovieReader& file, const Key& key, const Movie_Played& played) {
    // Not started, or already finished: nothing is left to find.
    if (!active_) return true;
    for (;;) {
        if (!probing_ && !scanning_) {
            // E.g. a 1 MiB file: spans of 1 MiB and 512 KiB are probed; at 256 KiB the rest is
            // scanned.
            if (hi_ - lo_ > kSpan) {
                // Checked before drawing, so a spent meter leaves the span and flags as they are.
                if (!Movie_Left(Movie_Unit::Probes)) return false;
                Movie_Draw(Movie_Unit::Probes);
                mid_ = lo_ + (hi_ - lo_) / 2;
                cursor_.Reset(&file, mid_);
                probing_ = true;
            } else {
                cursor_.Reset(&file, lo_);
                scanning_ = true;
            }
        }
        ogg_page page;
        uint64_t at = 0;
        const Movie_Got got = cursor_.Next(page, at, played);
        // probing_ or scanning_ and the cursor are kept, so the next call reads on where this one
        // stopped.
        if (got == Movie_Got::Later) return false;
        if (probing_) {
            // Nothing with a key from the middle to the span's end, or to a
            // gap no movie holds: the place lies before the middle.
            if (got == Movie_Got::End || at >= hi_) {
                hi_ = mid_;
                probing_ = false;
                continue;
            }
            const int64_t k = key(page);
            if (k < 0) continue;  // widens
            if (k <= limit_) {
                // The page found lies at or past mid_ and qualifies, so the span's low end moves
                // up to it.
                lo_ = at;
                bestAt_ = at;
                bestKey_ = k;
                bestGranule_ = ogg_page_granulepos(&page);
            } else {
                // Too far: the place lies before the middle.
                hi_ = mid_;
            }
            probing_ = false;
            continue;
        }
        // The span left, read in order: the last page at or before the limit.
        if (got == Movie_Got::End || at >= hi_) break;
        const int64_t k = key(page);
        if (k < 0) continue;
        // The first key above the limit ends the scan, keeping the last found at or below it.
        if (k > limit_) break;
        bestAt_ = at;
        bestKey_ = k;
        bestGranule_ = ogg_page_granulepos(&page);
    }
    // With nothing found, At stays 0 (the file's top) and Found -1.
    scanning_ = false;
    active_ = false;
    return true;
}
