#pragma once
// Commands of an event script, as the game-run tests of jumps and of the
// work meter write them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "writer/EventWriter.h"

// The options word of a variable operation (command 121): how the value is
// assigned and the operation that makes it.
inline int32_t Opt(int assign, int op) { return (assign << 8) | (op << 12); }

// A command at an indent (the block it stands in).
inline EventCommand Cmd(std::vector<int32_t> args, int indent = 0, std::vector<std::string> strings = {}) {
    EventCommand c = Writer_MakeCommand(std::move(args), std::move(strings));
    c.indent = static_cast<uint8_t>(indent);
    return c;
}
inline EventCommand Label(const std::string& text, int indent = 0) { return Cmd({212}, indent, {text}); }
inline EventCommand JumpTo(const std::string& text, int indent = 0) { return Cmd({213}, indent, {text}); }
