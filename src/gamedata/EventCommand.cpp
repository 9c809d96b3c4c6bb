#include "gamedata/EventCommand.h"

#include <algorithm>
#include <cstring>

#include "gamedata/DataReader.h"
#include "gamedata/GamedataLoad.h"

MoveRouteSaveStream g_MoveRouteSaveStream;

namespace {

// A move command takes at least its code, argument count and text length.
constexpr size_t MOVE_COMMAND_MIN_BYTES = 3;
// An event command takes at least its three count bytes, indent and route byte.
constexpr size_t EVENT_COMMAND_MIN_BYTES = 4;

// Text of a stored byte run: the bytes before the first NUL.
std::string TextUpToNul(const std::vector<uint8_t>& bytes) {
    auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    return std::string(bytes.begin(), end);
}

// Writes into the save image at the stream position, or only advances the
// position in the measuring pass. The image grows when it is too short.
void SavePut(const void* data, size_t n) {
    MoveRouteSaveStream& s = g_MoveRouteSaveStream;
    if (!s.measureOnly && s.out != nullptr) {
        if (s.out->size() < s.outPos + n) s.out->resize(s.outPos + n);
        if (n > 0) std::memcpy(s.out->data() + s.outPos, data, n);
    }
    s.outPos += n;
}

void SavePutByte(uint8_t v) { SavePut(&v, 1); }

void SavePutInt(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    const uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                          static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
    SavePut(b, 4);
}

}  // namespace

bool MoveCommand::ReadFrom(DataReader& in) {
    code = in.ReadByte();
    const uint8_t a = in.ReadByte();
    if (in.Failed() || !in.CountFits(a, 4)) {
        in.Fail();
        return false;
    }
    args.assign(a, 0);
    for (auto& v : args) v = in.ReadInt();
    const uint8_t len = in.ReadByte();
    std::vector<uint8_t> bytes = in.ReadBytes(len);
    if (in.Failed()) return false;
    text = TextUpToNul(bytes);
    return true;
}

bool MoveCommand::Read(bool fromSave) {
    if (!fromSave) return ReadFrom(g_DataReader);
    return g_MoveRouteSaveStream.in != nullptr && ReadFrom(*g_MoveRouteSaveStream.in);
}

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
    return Gamedata_ReadRecords(commands, static_cast<size_t>(k), [&](MoveCommand& c) { return c.ReadFrom(in); });
}

bool MoveRoute::Read(bool fromSave) {
    if (!fromSave) return ReadFrom(g_DataReader);
    return g_MoveRouteSaveStream.in != nullptr && ReadFrom(*g_MoveRouteSaveStream.in);
}

bool MoveRoute::WriteSave() const {
    SavePutByte(setting1);
    SavePutByte(setting2);
    SavePutByte(setting3);
    SavePutByte(setting0);
    SavePutByte(pageFlags);
    SavePutByte(routeFlags);
    SavePutInt(static_cast<int32_t>(commands.size()));
    for (const auto& c : commands) {
        SavePutByte(c.code);
        // The count is one byte: never write more arguments than it can announce,
        // or the rest of the save would be read out of step.
        const size_t a = std::min<size_t>(c.args.size(), 255);
        SavePutByte(static_cast<uint8_t>(a));
        for (size_t i = 0; i < a; ++i) SavePutInt(c.args[i]);
        // Length byte = text length + 1 (the NUL), modulo 256: texts keep at most
        // 254 bytes in saves, which older saves rely on.
        const uint8_t stored = static_cast<uint8_t>((c.text.size() + 1) & 0xFF);
        SavePutByte(stored);
        std::string withNul = c.text;
        withNul.push_back('\0');
        SavePut(withNul.data(), stored);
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
    intArgs.assign(static_cast<size_t>(n), 0);
    for (auto& v : intArgs) v = in.ReadInt();
    indent = in.ReadByte();
    const int8_t m = in.ReadSignedByte();
    if (m < 0 || !in.CountFits(m, 4)) {
        in.Fail();
        return false;
    }
    stringArgs.assign(static_cast<size_t>(m), std::string{});
    for (auto& s : stringArgs) s = in.ReadString();
    const int8_t route = in.ReadSignedByte();
    if (route > 0) {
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
