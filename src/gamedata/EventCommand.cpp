#include "gamedata/EventCommand.h"

#include <algorithm>

#include "data/ReadBudget.h"
#include "gamedata/DataReader.h"
#include "gamedata/GamedataLoad.h"
#include "save/SaveStream.h"

namespace {

// A move command takes at least its code, argument count and text length.
constexpr size_t MOVE_COMMAND_MIN_BYTES = 3;
// What a save's reader charges for each move command; its writer counts the
// same (save/SaveStream.h).
constexpr int64_t kMoveCommandMemBytes = static_cast<int64_t>(sizeof(MoveCommand));
// An event command takes at least its three count bytes, indent and route byte.
constexpr size_t EVENT_COMMAND_MIN_BYTES = 4;

// Text of a stored byte run: the bytes before the first NUL.
std::string TextUpToNul(const std::vector<uint8_t>& bytes) {
    auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    return std::string(bytes.begin(), end);
}

}  // namespace

bool MoveCommand::ReadFrom(DataReader& in) {
    code = in.ReadByte();
    const uint8_t a = in.ReadByte();
    if (in.Failed() || !in.CountFits(a, 4)) {
        in.Fail();
        return false;
    }
    if (!Gamedata_TakeList(in, a, sizeof(int32_t))) return false;
    args.assign(a, 0);
    for (auto& v : args) v = in.ReadInt();
    const uint8_t len = in.ReadByte();
    std::vector<uint8_t> bytes = in.ReadBytes(len);
    if (in.Failed()) return false;
    text = TextUpToNul(bytes);
    if (text.capacity() > std::string().capacity() && !Gamedata_TakeList(in, static_cast<int64_t>(text.capacity()) + 1, 1))
        return false;
    return true;
}

bool MoveCommand::ReadFromSave() {
    code = Save_ReadByte();
    const uint8_t a = Save_ReadByte();
    if (g_SaveOverrun) return false;
    if (int64_t{a} * 4 > Save_BytesLeft()) {
        g_SaveOverrun = 1;
        return false;
    }
    args.assign(a, 0);
    for (auto& v : args) v = Save_ReadInt();
    // Move-command texts are never converted between code pages.
    text = Save_ReadText(1);
    return !g_SaveOverrun;
}

bool MoveCommand::Read(bool fromSave) { return fromSave ? ReadFromSave() : ReadFrom(g_DataReader); }

bool MoveRoute::ReadFrom(DataReader& in) {
    setting1 = in.ReadByte();
    setting2 = in.ReadByte();
    setting3 = in.ReadByte();
    setting0 = in.ReadByte();
    pageFlags = in.ReadByte();
    routeFlags = in.ReadByte();
    const int32_t k = in.ReadInt();
    if (in.Failed() || k < 0 || k > MAX_COMMANDS) return false;
    if (!in.CountFits(k, MOVE_COMMAND_MIN_BYTES)) {
        in.Fail();
        return false;
    }
    return Gamedata_ReadChargedRecords(in, commands, static_cast<size_t>(k), 0, sizeof(MoveCommand),
                                       [&](MoveCommand& c) { return c.ReadFrom(in); });
}

bool MoveRoute::ReadFromSave() {
    setting1 = Save_ReadByte();
    setting2 = Save_ReadByte();
    setting3 = Save_ReadByte();
    setting0 = Save_ReadByte();
    pageFlags = Save_ReadByte();
    routeFlags = Save_ReadByte();
    const int32_t k = Save_ReadInt();
    if (g_SaveOverrun) return false;
    // A count no route can have leaves the rest of the save out of step: damage.
    if (k < 0 || k > MAX_COMMANDS ||
        !Save_CountFits(k, static_cast<int64_t>(MOVE_COMMAND_MIN_BYTES), kMoveCommandMemBytes)) {
        g_SaveOverrun = 1;
        return false;
    }
    return Gamedata_ReadRecords(commands, static_cast<size_t>(k), [](MoveCommand& c) { return c.ReadFromSave(); });
}

bool MoveRoute::Read(bool fromSave) { return fromSave ? ReadFromSave() : ReadFrom(g_DataReader); }

bool MoveRoute::WriteSave() const {
    Save_WriteByte(setting1);
    Save_WriteByte(setting2);
    Save_WriteByte(setting3);
    Save_WriteByte(setting0);
    Save_WriteByte(pageFlags);
    Save_WriteByte(routeFlags);
    // The count must announce exactly the commands that follow.
    const size_t k = std::min<size_t>(commands.size(), MAX_COMMANDS);
    Save_WriteInt(static_cast<int32_t>(k));
    Save_CountWritten(static_cast<int64_t>(k), kMoveCommandMemBytes);
    for (size_t i = 0; i < k; ++i) {
        const MoveCommand& c = commands[i];
        Save_WriteByte(c.code);
        // The count is one byte: never write more arguments than it can announce,
        // or the rest of the save would be read out of step.
        const size_t a = std::min<size_t>(c.args.size(), 255);
        Save_WriteByte(static_cast<uint8_t>(a));
        for (size_t j = 0; j < a; ++j) Save_WriteInt(c.args[j]);
        // A byte length: the stream keeps at most 254 bytes of the text.
        Save_WriteText(c.text, 1);
    }
    return true;
}

bool EventCommand::ReadFrom(DataReader& in) {
    jumpTargets.clear();
    varPointers.clear();
    moveRoutes.clear();

    const int8_t n = in.ReadSignedByte();
    if (n < 0 || !in.CountFits(n, 4)) {
        in.Fail();
        return false;
    }
    // The record's own one-argument block was charged with the record.
    if (n > 1 && !Gamedata_TakeList(in, n, sizeof(int32_t))) return false;
    intArgs.assign(static_cast<size_t>(n), 0);
    for (auto& v : intArgs) v = in.ReadInt();
    indent = in.ReadByte();
    const int8_t m = in.ReadSignedByte();
    if (m < 0 || !in.CountFits(m, 4) || !Gamedata_TakeList(in, m, sizeof(std::string))) {
        in.Fail();
        return false;
    }
    stringArgs.assign(static_cast<size_t>(m), std::string{});
    for (auto& s : stringArgs) s = Gamedata_ReadText(in);
    const int8_t route = in.ReadSignedByte();
    if (route > 0) {
        if (!Gamedata_TakeList(in, 1, sizeof(MoveRoute))) return false;
        moveRoutes.resize(1);
        // A refused route leaves its move commands unread; what follows could
        // only be parsed out of step, so the command (and its file) is damaged.
        if (!moveRoutes[0].ReadFrom(in)) {
            in.Fail();
            return false;
        }
    }
    return !in.Failed();
}

bool EventCommand::Read() { return ReadFrom(g_DataReader); }

size_t EventCommand_MinBytes() { return EVENT_COMMAND_MIN_BYTES; }

int64_t EventCommand_MemBytes() { return static_cast<int64_t>(sizeof(EventCommand)) + Read_HeapBytes(sizeof(int32_t)); }

void EventCommand_EndList(std::vector<EventCommand>& commands) {
    if (commands.empty() || commands.back().intArgs.empty()) {
        EventCommand end;
        end.intArgs = {EventCommand::CODE_END};
        commands.push_back(std::move(end));
        return;
    }
    commands.back().intArgs[0] = EventCommand::CODE_END;
}

bool Event_CompareHolds(uint8_t op, int32_t left, int32_t right) {
    switch (op & 0x0F) {
    case 0: return left > right;
    case 1: return left >= right;
    case 2: return left == right;
    case 3: return left <= right;
    case 4: return left < right;
    case 5: return left != right;
    case 6: return (left & right) == right;
    default: return false;
    }
}
