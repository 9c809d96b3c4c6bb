#pragma once
// Data files of many lines built straight as bytes (a list of millions of
// EventCommand records would itself take the memory the tests measure): a
// blank line is 4 zero bytes (no argument, indent 0, no text, no route), a
// one-argument line 8 bytes (code 0).
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/CommonEventData.h"
#include "gamedata/MapData.h"
#include "writer/ByteWriter.h"
#include "writer/CommonEventWriter.h"
#include "writer/MapWriter.h"

inline std::string BlankLines_Lines(int64_t count, bool oneArgument) {
    if (!oneArgument) return std::string(static_cast<size_t>(count) * 4, '\0');
    const std::string one = std::string("\x01", 1) + std::string(7, '\0');
    std::string out;
    out.reserve(static_cast<size_t>(count) * 8);
    for (int64_t i = 0; i < count; ++i) out += one;
    return out;
}

// CommonEvent.dat: the given events, then `events` events of the oldest
// layout (block 1 only) of `lines` lines each, whose bytes are `body`, then
// the events `last`; `lastAt`, when given, receives the offset at which they
// start.
inline std::vector<uint8_t> BlankLines_CommonEventsOf(const std::vector<CommonEventData>& first, int events,
                                                      int64_t lines, const std::string& body,
                                                      const std::vector<CommonEventData>& last = {},
                                                      size_t* lastAt = nullptr) {
    ByteWriter w;
    w.Bytes(std::string(10, '\0'));
    w.U8(0xC9).I32(static_cast<int32_t>(first.size() + last.size()) + events);
    for (const auto& ce : first) Writer_CommonEventRecord(w, ce);
    for (int i = 0; i < events; ++i) {
        w.U8(1).I32(static_cast<int32_t>(first.size()) + i).U8(0x20).I32(2000000).I32(0).U8(0).U8(0).Str("e");
        w.I32(static_cast<int32_t>(lines)).Bytes(body);
        w.I32(0).U8(0x8E);
    }
    if (lastAt) *lastAt = w.Size();
    for (const auto& ce : last) Writer_CommonEventRecord(w, ce);
    w.U8(0x90);
    std::vector<uint8_t> file = w.Take();
    DataFileSealOptions seal;
    seal.kindLetter = 'C';
    Writer_SealDataFile(file, DATAFILE_STANDARD, seal);
    return file;
}

// CommonEvent.dat: the given events, then `events` events of the oldest
// layout (block 1 only) of `lines` lines each.
inline std::vector<uint8_t> BlankLines_CommonEvents(const std::vector<CommonEventData>& first, int events,
                                                    int64_t lines, bool oneArgument) {
    return BlankLines_CommonEventsOf(first, events, lines, BlankLines_Lines(lines, oneArgument));
}

// A map of width x height tiles with one event at (1, 1) of `pages` pages,
// each of `lines` lines.
inline std::vector<uint8_t> BlankLines_Map(int width, int height, int pages, int64_t lines, bool oneArgument) {
    MapData map;
    map.header.name = "m";
    map.header.width = width;
    map.header.height = height;
    map.InitLayers();
    std::vector<uint8_t> file = Writer_MapFile(map);
    file.pop_back();  // the closing byte; the event goes before it
    // The event count follows the 20-byte header, the stored number, the
    // letter, the name ("m": 4 + 2 bytes), the tile set, width and height.
    file[20 + 4 + 1 + 6 + 4 + 4 + 4] = 1;
    ByteWriter w;
    w.U8(0).I32(0).I32(0).Str("big").I32(1).I32(1).I32(pages).I32(0);
    const std::string body = BlankLines_Lines(lines, oneArgument);
    for (int p = 0; p < pages; ++p) {
        w.U8(0).I32(-1).Str("").U8(2).U8(1).U8(255).U8(0).U8(0);
        w.Bytes(std::string(4, '\x20'));
        for (int k = 0; k < 8; ++k) w.I32(0);
        w.U8(3).U8(3).U8(3).U8(0).U8(3).U8(2).I32(0);  // the route: settings, no step
        w.I32(static_cast<int32_t>(lines)).Bytes(body);
        w.I32(3).Bytes(std::string(3, '\0')).U8(0);
    }
    w.U8(0);  // the event's last byte
    w.U8(0);  // the map's closing byte
    const std::vector<uint8_t> events = w.Take();
    file.insert(file.end(), events.begin(), events.end());
    return file;
}
