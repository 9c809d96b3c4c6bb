#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the MIDI layer needs to know of a Standard MIDI File before the
// synthesiser's player gets it: that it is sound (every chunk inside the file,
// every track closed by its end-of-track event, no running status without a
// status before it), and the tempo map that turns ticks into milliseconds.
struct SmfTempoPoint {
    int64_t tick = 0;
    int64_t usBefore = 0;        // microseconds from the top to this tick
    uint32_t usPerQuarter = 500000;
};

struct SmfInfo {
    int format = 0;
    int trackCount = 0;
    int division = 0;            // ticks per quarter note
    int64_t totalTicks = 0;      // the last end-of-track over every track
    int64_t eventCount = 0;      // every event of every track, end-of-track included
    std::vector<SmfTempoPoint> tempo;  // sorted by tick; the first is at tick 0

    int64_t TicksToMs(int64_t tick) const;
    int64_t MsToTicks(int64_t ms) const;
    int64_t LengthMs() const { return TicksToMs(totalTicks); }
    // Both directions hold at INT64_MAX rather than wrap.
};

// Reads the header and walks every track. False with a reason in `error` for a
// file that is damaged or not a MIDI file.
bool Smf_Parse(const uint8_t* data, size_t size, SmfInfo& info, std::string& error);
