#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class DataReader;

// One step of a move route. The text is kept as the bytes stored: move-command
// texts are never converted between code pages.
struct MoveCommand {
    uint8_t code = 0;
    std::vector<int32_t> args;
    std::string text;

    // Reads one command from the data-file cursor (fromSave false) or from the
    // save stream (fromSave true). False when the source ran out.
    bool Read(bool fromSave);
    bool ReadFrom(DataReader& in);
    bool ReadFromSave();
};

// A move route with the movement settings an event page hands to its character.
// Files store the four settings in the order 1, 2, 3, 0.
struct MoveRoute {
    static constexpr int32_t MAX_COMMANDS = 65536;

    uint8_t setting0 = 0;
    uint8_t setting1 = 3;
    uint8_t setting2 = 3;
    uint8_t setting3 = 3;
    uint8_t pageFlags = 3;
    uint8_t routeFlags = 2;  // bit 0 repeat, bit 1 skip blocked steps, bit 2 command 201 waits
    std::vector<MoveCommand> commands;

    // False when the route is refused (a command count outside 0..65536, which
    // leaves `commands` as it was) or the source ran out.
    bool Read(bool fromSave);
    bool ReadFrom(DataReader& in);
    // Reads the route from the save stream; false (with the stream's overrun
    // flag set) when the image ends inside it or its command count is refused.
    bool ReadFromSave();
    // Writes the route into the save stream; in its measuring pass only the
    // position advances. Command texts have a byte length there: longer texts
    // keep their first 254 bytes, cut at a character boundary.
    bool WriteSave() const;

    // The fewest bytes a route takes in a save or data file: its six setting
    // bytes and the command count.
    static constexpr size_t MIN_BYTES = 10;
};

// One script line: integer arguments with the command code first, an indent,
// string arguments and at most one move route. Jump targets and variable
// pointers belong to the pre-link pass and are empty after a read.
struct EventCommand {
    static constexpr int CODE_END = -1;

    std::vector<int32_t> intArgs{0};
    uint8_t indent = 0;
    std::vector<std::string> stringArgs;
    std::vector<MoveRoute> moveRoutes;
    std::vector<int32_t> jumpTargets;
    std::vector<int32_t*> varPointers;

    int32_t Code() const { return intArgs.empty() ? 0 : intArgs[0]; }

    // Reads one command at the data-file cursor. Whatever an earlier read left
    // (routes, jump targets, variable pointers) is cleared first. False when the
    // bytes cannot be a command (a count byte of 128 or more, a refused route,
    // a file that ends inside the command); the caller treats the file as damaged.
    bool Read();
    bool ReadFrom(DataReader& in);
};

// Ends a script as every reader must: the last command gets code -1. A list that
// is empty, or whose last command has no arguments, gets a {-1} command appended
// instead, so nothing is written outside a list.
void EventCommand_EndList(std::vector<EventCommand>& commands);

// The fewest bytes one stored event command takes, for checking counts.
size_t EventCommand_MinBytes();

// The comparison of page conditions and common-event start conditions, by the
// operator nibble: 0 >, 1 >=, 2 =, 3 <=, 4 <, 5 !=, 6 all bits of right set in
// left; 7..15 never hold.
bool Event_CompareHolds(uint8_t op, int32_t left, int32_t right);
