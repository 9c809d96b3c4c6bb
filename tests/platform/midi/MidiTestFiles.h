#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

// Standard MIDI Files written byte by byte for the tests.
namespace midi_test {

inline void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
}
inline void PutVarLen(std::vector<uint8_t>& v, uint32_t x) {
    uint8_t bytes[4];
    int n = 0;
    do {
        bytes[n++] = uint8_t(x & 0x7F);
        x >>= 7;
    } while (x);
    while (n > 1) v.push_back(uint8_t(bytes[--n] | 0x80));
    v.push_back(bytes[0]);
}

// One track's events: delta time then the event bytes, added in order.
struct Track {
    std::vector<uint8_t> bytes;
    Track& Ev(uint32_t delta, std::initializer_list<uint8_t> ev) {
        PutVarLen(bytes, delta);
        bytes.insert(bytes.end(), ev);
        return *this;
    }
    Track& Tempo(uint32_t delta, uint32_t usPerQuarter) {
        return Ev(delta, {0xFF, 0x51, 0x03, uint8_t(usPerQuarter >> 16), uint8_t(usPerQuarter >> 8), uint8_t(usPerQuarter)});
    }
    Track& End(uint32_t delta) { return Ev(delta, {0xFF, 0x2F, 0x00}); }
};

inline std::vector<uint8_t> File(std::initializer_list<Track> tracks, uint16_t division = 480, uint16_t format = 1) {
    std::vector<uint8_t> v = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    v.push_back(uint8_t(format >> 8));
    v.push_back(uint8_t(format));
    v.push_back(0);
    v.push_back(uint8_t(tracks.size()));
    v.push_back(uint8_t(division >> 8));
    v.push_back(uint8_t(division));
    for (const Track& t : tracks) {
        v.insert(v.end(), {'M', 'T', 'r', 'k'});
        Put32(v, uint32_t(t.bytes.size()));
        v.insert(v.end(), t.bytes.begin(), t.bytes.end());
    }
    return v;
}

// One note (program `program`, key `key`) held for `holdTicks`, then the track
// ends `tailTicks` later; 120 beats a minute at 480 ticks a beat, so 960 ticks
// are a second.
inline std::vector<uint8_t> OneNote(int key, uint32_t holdTicks, uint32_t tailTicks, int program = 0, int channel = 0) {
    Track t;
    uint8_t ch = uint8_t(channel);
    t.Ev(0, {uint8_t(0xC0 | ch), uint8_t(program)})
        .Ev(0, {uint8_t(0x90 | ch), uint8_t(key), 100})
        .Ev(holdTicks, {uint8_t(0x80 | ch), uint8_t(key), 0})
        .End(tailTicks);
    return File({t}, 480, 0);
}

}  // namespace midi_test
