/*
 * Encodes event commands and their optional move route. Each command writes its int arguments,
 * indent and string arguments with one-byte counts. It then writes a flag byte and at most one
 * move route, whose move commands carry texts with a one-byte length.
 */
#include "writer/EventWriter.h"

void Writer_MoveCommand(ByteWriter& w, const MoveCommand& c) {
    w.U8(c.code).U8(static_cast<uint8_t>(c.args.size()));
    for (int32_t v : c.args) w.I32(v);
    // Length byte counts the NUL, as the editor stores it; texts keep 254 bytes.
    const size_t n = c.text.size() < 254 ? c.text.size() : 254;
    w.U8(static_cast<uint8_t>(n + 1)).Bytes(c.text.data(), n).U8(0);
}

void Writer_MoveRoute(ByteWriter& w, const MoveRoute& r) {
    w.U8(r.setting1).U8(r.setting2).U8(r.setting3).U8(r.setting0).U8(r.pageFlags).U8(r.routeFlags);
    w.I32(static_cast<int32_t>(r.commands.size()));
    for (const auto& c : r.commands) Writer_MoveCommand(w, c);
}

void Writer_EventCommand(ByteWriter& w, const EventCommand& c) {
    // The count is cast to one byte, so it wraps above 255.
    w.U8(static_cast<uint8_t>(c.intArgs.size()));
    for (int32_t v : c.intArgs) w.I32(v);
    w.U8(c.indent);
    w.U8(static_cast<uint8_t>(c.stringArgs.size()));
    for (const auto& s : c.stringArgs) w.Str(s);
    // The flag byte is 0 for no route and 1 when one route follows.
    if (c.moveRoutes.empty()) {
        w.U8(0);
    } else {
        w.U8(1);
        // Only the first route in moveRoutes is written.
        Writer_MoveRoute(w, c.moveRoutes.front());
    }
}

void Writer_EventCommands(ByteWriter& w, const std::vector<EventCommand>& list) {
    w.I32(static_cast<int32_t>(list.size()));
    for (const auto& c : list) Writer_EventCommand(w, c);
}

EventCommand Writer_MakeCommand(std::vector<int32_t> intArgs, std::vector<std::string> stringArgs,
                                uint8_t indent) {
    EventCommand c;
    c.intArgs = std::move(intArgs);
    c.stringArgs = std::move(stringArgs);
    c.indent = indent;
    return c;
}
