/*
 * Checks a Standard MIDI File from memory and builds the tempo map that turns ticks into
 * milliseconds. Smf_Parse reads the header, passes each MTrk chunk to WalkTrack, and WalkTrack
 * counts events and collects raw tempo changes. Smf_Parse then sorts those changes into cumulative
 * SmfTempoPoint entries. TicksToMs and MsToTicks binary-search that map, and every product goes
 * through saturating helpers so huge files clamp at INT64_MAX instead of wrapping.
 */
#include "platform/midi/SmfFile.h"

#include <algorithm>
#include <climits>

namespace {

// MIDI files store numbers big-endian, most significant byte first.
uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint16_t Be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

// A variable-length number of at most four bytes; false when it runs past `end`
// or goes on longer.
bool ReadVarLen(const uint8_t*& p, const uint8_t* end, uint32_t& value) {
    // Seven bits come from each byte, and a set top bit means another follows: 0x81 0x00 gives
    // 128. A fifth continuation byte fails.
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (p >= end) return false;
        uint8_t b = *p++;
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80)) return true;
    }
    return false;
}

// Bytes of data after a channel status.
int ChannelDataBytes(uint8_t status) {
    uint8_t kind = status & 0xF0;
    // Program change (0xC_) and channel pressure (0xD_) carry one data byte; the other channel
    // messages carry two.
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

// a * b / d for a >= 0, 0 < b, 0 < d, held at INT64_MAX instead of wrapping:
// a file of huge delta times at the slowest tempo passes 64 bits in microseconds.
int64_t MulDivSat(int64_t a, int64_t b, int64_t d) {
    // Splitting a into q*d + r computes q*b + r*b/d without forming a*b. For a=7, b=500000, d=480:
    // q=0, r=7, part=7291.
    if (a <= 0) return 0;
    const int64_t q = a / d, r = a % d;
    if (q > INT64_MAX / b) return INT64_MAX;
    const int64_t whole = q * b;
    const int64_t part = r > INT64_MAX / b ? INT64_MAX : r * b / d;  // r < d, so small for any sane d
    return whole > INT64_MAX - part ? INT64_MAX : whole + part;
}

int64_t AddSat(int64_t a, int64_t b) { return a > INT64_MAX - b ? INT64_MAX : a + b; }

// A tempo change as found in a track, before the map is sorted and accumulated.
struct RawTempo {
    int64_t tick;
    uint32_t usPerQuarter;
};

// Adds every event, end-of-track included, to `events` and appends each tempo change; sets
// trackTicks only on reaching end-of-track.
bool WalkTrack(const uint8_t* p, const uint8_t* end, int trackNo, int64_t& trackTicks, std::vector<RawTempo>& tempos,
               int64_t& events, std::string& error) {
    const std::string where = "track " + std::to_string(trackNo) + ": ";
    int64_t tick = 0;
    uint8_t running = 0;
    while (p < end) {
        uint32_t delta;
        if (!ReadVarLen(p, end, delta)) {
            error = where + "bad delta time";
            return false;
        }
        tick += delta;  // at most 2^28 a byte of the file: 64 bits hold any file
        // A track whose last event is cut short leaves the loop and is reported as lacking an
        // end-of-track event.
        if (p >= end) break;
        ++events;
        uint8_t status = *p;
        if (status == 0xFF) {
            if (end - p < 2) break;
            uint8_t type = p[1];
            p += 2;
            uint32_t len;
            if (!ReadVarLen(p, end, len) || len > size_t(end - p)) {
                error = where + "meta event runs past the track";
                return false;
            }
            if (type == 0x51 && len == 3) tempos.push_back({tick, (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]});
            p += len;
            if (type == 0x2F) {
                trackTicks = tick;
                return true;
            }
            // Meta and system exclusive events cancel running status, so a data byte right after
            // one is refused.
            running = 0;
        } else if (status == 0xF0 || status == 0xF7) {
            ++p;
            uint32_t len;
            if (!ReadVarLen(p, end, len) || len > size_t(end - p)) {
                error = where + "system exclusive runs past the track";
                return false;
            }
            p += len;
            running = 0;
        } else if (status >= 0xF1) {
            error = where + "system message not allowed in a file";
            return false;
        } else {
            if (status & 0x80) {
                running = status;
                ++p;
            } else if (running == 0) {
                error = where + "running status without a status before it";
                return false;
            }
            // With running status, p already sits on the first data byte.
            int n = ChannelDataBytes(running);
            if (end - p < n) break;
            for (int i = 0; i < n; ++i) {
                if (p[i] & 0x80) {
                    error = where + "data byte out of range";
                    return false;
                }
            }
            p += n;
        }
    }
    error = where + "no end-of-track event";
    return false;
}

}  // namespace

bool Smf_Parse(const uint8_t* data, size_t size, SmfInfo& info, std::string& error) {
    info = SmfInfo{};
    if (!data || size < 14 || Be32(data) != 0x4D546864 /* MThd */) {
        error = "not a MIDI file";
        return false;
    }
    uint32_t headerLen = Be32(data + 4);
    // size is at least 14 here, so size - 8 cannot wrap; the header must end inside the file.
    if (headerLen < 6 || headerLen > size - 8) {
        error = "bad header length";
        return false;
    }
    int format = Be16(data + 8);
    int tracks = Be16(data + 10);
    int division = Be16(data + 12);
    if (format > 2) {
        error = "unknown format " + std::to_string(format);
        return false;
    }
    if (tracks == 0) {
        error = "no tracks";
        return false;
    }
    // A set top bit means time-code division; zero would divide by zero in the tempo map.
    if (division == 0 || (division & 0x8000)) {
        error = "time code divisions are not supported";
        return false;
    }
    std::vector<RawTempo> tempos;
    // Only MTrk chunks count toward the header's track count; bytes after the last such track are
    // never looked at.
    size_t pos = 8 + size_t(headerLen);
    int found = 0;
    int64_t total = 0;
    int64_t events = 0;
    while (found < tracks) {
        if (size - pos < 8) {
            error = "file ends before track " + std::to_string(found);
            return false;
        }
        uint32_t id = Be32(data + pos);
        uint32_t len = Be32(data + pos + 4);
        pos += 8;
        if (len > size - pos) {
            error = "chunk length runs past the end of the file";
            return false;
        }
        if (id == 0x4D54726B /* MTrk */) {
            int64_t ticks = 0;
            if (!WalkTrack(data + pos, data + pos + len, found, ticks, tempos, events, error)) return false;
            // The file's length is that of its longest track.
            total = std::max(total, ticks);
            ++found;
        }
        pos += len;  // other chunk kinds are skipped
    }
    info.format = format;
    info.trackCount = tracks;
    info.division = division;
    info.totalTicks = total;
    info.eventCount = events;

    // The tempo map: a stable sort keeps the later of two changes at one tick.
    std::stable_sort(tempos.begin(), tempos.end(), [](const RawTempo& a, const RawTempo& b) { return a.tick < b.tick; });
    // The default point at tick 0 gives every tick a segment; a tempo change at tick 0 overwrites
    // it through the equal-tick branch.
    info.tempo.push_back({0, 0, 500000});
    for (const RawTempo& t : tempos) {
        if (t.usPerQuarter == 0) continue;
        SmfTempoPoint& last = info.tempo.back();
        if (t.tick == last.tick) {
            last.usPerQuarter = t.usPerQuarter;
            continue;
        }
        // With division 480 and 500000 at tick 0, a change at tick 960 starts at 960*500000/480 =
        // 1,000,000 microseconds.
        int64_t us = AddSat(last.usBefore, MulDivSat(t.tick - last.tick, last.usPerQuarter, division));
        info.tempo.push_back({t.tick, us, t.usPerQuarter});
    }
    return true;
}

int64_t SmfInfo::TicksToMs(int64_t tick) const {
    // The first point is at tick 0 and tick is positive, so upper_bound never returns begin and it
    // - 1 is valid.
    if (tick <= 0 || division <= 0 || tempo.empty()) return 0;
    auto it = std::upper_bound(tempo.begin(), tempo.end(), tick,
                               [](int64_t t, const SmfTempoPoint& p) { return t < p.tick; });
    const SmfTempoPoint& p = *(it - 1);
    // Continuing the example with 250000 from tick 960, tick 1200 gives 1,000,000 + 240*250000/480
    // = 1,125,000 us, or 1125 ms.
    return AddSat(p.usBefore, MulDivSat(tick - p.tick, p.usPerQuarter, division)) / 1000;
}

int64_t SmfInfo::MsToTicks(int64_t ms) const {
    if (ms <= 0 || division <= 0 || tempo.empty()) return 0;
    // The inverse search over usBefore: 1125 ms lands on the tick-960 point and gives back 960 +
    // 125000*480/250000 = 1200.
    const int64_t us = ms > INT64_MAX / 1000 ? INT64_MAX : ms * 1000;
    auto it = std::upper_bound(tempo.begin(), tempo.end(), us,
                               [](int64_t u, const SmfTempoPoint& p) { return u < p.usBefore; });
    const SmfTempoPoint& p = *(it - 1);
    return AddSat(p.tick, MulDivSat(us - p.usBefore, division, p.usPerQuarter));
}
