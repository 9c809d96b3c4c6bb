#pragma once
#include "gamedata/EventCommand.h"
#include "writer/ByteWriter.h"

// Event commands, move routes and move commands in their data-file encoding.
// Counts are written as they stand (a command with 128 or more arguments writes
// a count the reader refuses, which tests rely on).
void Writer_MoveCommand(ByteWriter& w, const MoveCommand& c);
void Writer_MoveRoute(ByteWriter& w, const MoveRoute& r);
void Writer_EventCommand(ByteWriter& w, const EventCommand& c);
void Writer_EventCommands(ByteWriter& w, const std::vector<EventCommand>& list);

// Convenience for tests: a command from its code and arguments.
EventCommand Writer_MakeCommand(std::vector<int32_t> intArgs, std::vector<std::string> stringArgs = {},
                                uint8_t indent = 0);
