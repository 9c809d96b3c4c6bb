/*
 * Turns a MapData into the bytes of a map file and then seals them. The order is a 20-byte zeroed
 * header, the format letter and map header, then either every layer cell or a single -1, then each
 * event with its pages. Each event and the whole map are closed by a zero byte. Move routes and
 * command lists are written by the shared event writers. The finished buffer goes to
 * Writer_SealDataFile as a map file only after every byte is in place.
 */
#include "writer/MapWriter.h"

#include "writer/ByteWriter.h"
#include "writer/EventWriter.h"

namespace {

void WritePage(ByteWriter& w, const EventPageData& p) {
    w.U8(0).I32(p.graphicNumber).Str(p.graphicFile);
    w.U8(p.direction).U8(p.pattern).U8(p.opacity).U8(p.drawByte).U8(p.startKind);
    for (uint8_t op : p.condOps) w.U8(op);
    for (int32_t v : p.condVars) w.I32(v);
    for (int32_t v : p.condValues) w.I32(v);
    Writer_MoveRoute(w, p.route);
    Writer_EventCommands(w, p.commands);
    // pageBytes is stored verbatim after an int32 count of its length.
    w.I32(static_cast<int32_t>(p.pageBytes.size()));
    w.Bytes(p.pageBytes.data(), p.pageBytes.size());
    w.U8(0);
}

void WriteEvent(ByteWriter& w, const MapEventData& e) {
    w.U8(0).I32(0).I32(e.id).Str(e.name).I32(e.x).I32(e.y);
    // The count comes from pages.size(), not the pageCount field, so the stored count always
    // matches the pages written below.
    w.I32(static_cast<int32_t>(e.pages.size()));
    w.I32(static_cast<int32_t>(e.eventBytes.size()));
    w.Bytes(e.eventBytes.data(), e.eventBytes.size());
    for (const auto& p : e.pages) WritePage(w, p);
    w.U8(0);
}

}  // namespace

std::vector<uint8_t> Writer_MapFile(const MapData& map, const MapWriteOptions& options) {
    ByteWriter w(options.seal.utf8);
    // Twenty zero bytes fill the header space, which reaches the seal step as part of the finished
    // buffer.
    w.Bytes(std::string(20, '\0'));
    w.I32(0).U8(options.letter);
    const MapHeader& h = map.header;
    w.Str(h.name).I32(h.tileSet).I32(h.width).I32(h.height).I32(static_cast<int32_t>(map.events.size()));
    if (options.layers) {
        for (const auto& layer : map.layers) {
            // Layers, then columns, then cells: the innermost vector's values come out
            // consecutively.
            for (const auto& column : layer) {
                for (int32_t cell : column) w.I32(cell);
            }
        }
    } else {
        w.I32(-1);
    }
    for (const auto& e : map.events) WriteEvent(w, e);
    w.U8(0);
    std::vector<uint8_t> file = w.Take();
    Writer_SealDataFile(file, DATAFILE_MAP, options.seal);
    return file;
}

MapEventData Writer_MakeEvent(int32_t id, int32_t x, int32_t y, std::vector<EventPageData> pages,
                              const std::string& name) {
    MapEventData e;
    e.id = id;
    e.name = name;
    e.x = x;
    e.y = y;
    e.pages = std::move(pages);
    // Read from e.pages after the move, since the pages parameter is left moved-from.
    e.pageCount = static_cast<int32_t>(e.pages.size());
    return e;
}
