// The picture event command (150): its flags word and arguments decoded into
// the range shows, moves, erases and the cancelling of delayed commands.
//
// Arguments are numbered after the command code. All but the flags word (1)
// and the tone (13) are read through the interpreter's variable reader;
// arguments the command line does not hold read as 0.
#include <algorithm>

#include "catalog/MessageCatalog.h"
#include "gamedata/EventCommand.h"
#include "interpreter/CmdMessage.h"
#include "interpreter/CmdServices.h"
#include "interpreter/Dispatch.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/ScriptPosition.h"
#include "map/GameMap.h"
#include "picture/GamePicture.h"
#include "picture/PictureCommand.h"
#include "text/EncodedText.h"

namespace {

enum PictureOperation { OP_SHOW = 0, OP_MOVE = 1, OP_ERASE = 2, OP_CANCEL = 3 };

// Every picture of the list whose number lies in first..last.
template <typename Fn>
void ForExisting(int32_t first, int32_t last, Fn fn) {
    for (Game_Picture& p : g_Pictures.pictures)
        if (p.number >= first && p.number <= last) fn(p);
}

// A name from a string variable: its encoded runs back as codes, and line
// breaks as the two characters backslash and n unless they are kept.
std::string NameFromVariable(Game_Interpreter& in, int32_t code, bool keepLineBreaks) {
    const std::string restored = Text_RestoreCodes(in.ReadStringArg(code));
    if (keepLineBreaks) return restored;
    std::string out;
    for (char c : restored) {
        if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

bool OperatePicture(Game_Interpreter& in) {
    const EventCommand& cmd = *in.currentCommand;
    const size_t count = cmd.intArgs.size();
    auto R = [&in](size_t i) { return in.ReadIntArg(in.Arg(i)); };
    const int32_t flags = in.Arg(1);
    const int32_t operation = flags & 0xF;
    const int32_t sourceKind = (flags >> 4) & 0xF;
    const int32_t blend = (flags >> 8) & 0xF;
    const int32_t anchor = (flags >> 12) & 0xF;
    const bool relative = ((flags >> 16) & 0xF) == 1;
    const int32_t zoomMode = (flags >> 20) & 0xF;
    const bool isRange = (flags & 0x1000000) != 0;
    const bool followsMap = (flags & 0x2000000) != 0;
    const bool corners = (flags & 0x4000000) != 0;
    const bool piecesTiled = (flags & 0x8000000) != 0;

    // The other end of a range sits where each operation keeps it.
    int32_t first = R(2);
    int32_t last = first;
    if (isRange) {
        const size_t endArg = operation == OP_CANCEL ? 3 : operation == OP_ERASE ? 6 : 15;
        if (count > endArg) last = R(endArg);
    }
    if (last < first) std::swap(first, last);

    if (operation == OP_CANCEL) {
        Cmd_PictureWatchTrace(first, last, Msg_Translate("Delay Reset"), 0);
        ForExisting(first, last, [](Game_Picture& p) {
            // What is cancelled leaves room for new delayed commands at once.
            g_Pictures.queued = std::max<int64_t>(0, g_Pictures.queued - static_cast<int64_t>(p.queuedArgs.size()));
            p.queuedArgs.clear();
            p.queuedTexts.clear();
        });
        return true;
    }
    const int32_t frames = R(3);
    if (operation == OP_ERASE) {
        const int32_t delay = count > 4 ? R(4) : 0;
        Cmd_PictureWatchTrace(first, last, Msg_Translate("Delete"), delay);
        // An erase keeps the picture's tone while it fades.
        ForExisting(first, last, [&](Game_Picture& p) { p.Erase(frames, delay, PICTURE_KEEP_TONE_BIT); });
        Picture_ReportQueueFull(first, last);
        return true;
    }
    if (operation != OP_SHOW && operation != OP_MOVE) return true;
    int32_t tone = count > 13 ? in.Arg(13) : 0x646464;
    if (tone & 0x2000000) {
        const int32_t r = std::clamp(R(16), 0, 200), g = std::clamp(R(17), 0, 200), b = std::clamp(R(18), 0, 200);
        tone = (tone & PICTURE_KEEP_TONE_BIT) | (r << 16) | (g << 8) | b;
    }
    const int32_t delay = count > 14 ? R(14) : 0;
    Cmd_PictureWatchTrace(first, last, operation == OP_SHOW ? Msg_Translate("New") : Msg_Translate("Move"), delay);
    if (operation == OP_SHOW && sourceKind > 4) return true;

    const int32_t columns = R(4), rows = R(5), pattern = R(6), opacity = R(7), x = R(8), y = R(9);
    const int32_t zoom = R(10), angle = R(11);
    int32_t zoomX = 100, zoomY = 100;
    switch (zoomMode) {
    case 0: zoomX = zoomY = zoom; break;
    case 1: zoomY = zoom; break;
    case 2: zoomX = zoom; break;
    case 3: zoomX = zoom; zoomY = R(19); break;
    case 4: zoomX = zoomY = PICTURE_KEEP; break;
    default: break;
    }
    const int32_t blendWord = blend + (piecesTiled ? 0x200 : followsMap ? 0x100 : 0);

    if (operation == OP_MOVE) {
        int32_t c[6] = {0, 0, 0, 0, 0, 0};
        if (corners)
            for (int k = 0; k < 6; ++k) c[k] = R(20 + static_cast<size_t>(k));
        ForExisting(first, last, [&](Game_Picture& p) {
            if (corners)
                p.MoveEx(x, y, c[0], c[1], c[2], c[3], c[4], c[5], pattern, opacity, blend, frames,
                         PICTURE_KEEP, PICTURE_KEEP, PICTURE_KEEP, tone, delay, relative);
            else
                p.Move(x, y, pattern, opacity, blend, frames, zoomX, zoomY, angle, tone, delay, relative);
            p.moveOrigin[0] = g_Map.mapId;
            p.moveOrigin[1] = g_RunningEventId;
            p.moveOrigin[2] = g_RunningCommonEventId;
            p.moveOrigin[3] = g_RunningLine;
        });
        Picture_ReportQueueFull(first, last);
        return true;
    }

    if (sourceKind == 2) {
        std::string text = Cmd_ExpandCodes(in.StringArg(0), in.eventId, in.commonEventId, in.mapId);
        Picture_ShowTextRange(first, last, std::move(text), x, y, pattern, opacity, blendWord, frames, zoomX, zoomY, angle,
                              anchor, tone, delay, relative);
        return true;
    }
    // A window picture named by a variable (source 4) keeps its line breaks.
    const std::string name = sourceKind == 1 || sourceKind == 4 ? NameFromVariable(in, in.Arg(12), sourceKind == 4)
                                                                : in.StringArg(0);
    if (corners && sourceKind <= 1) {
        const int32_t c[8] = {x, y, R(20), R(21), R(22), R(23), R(24), R(25)};
        Picture_ShowExRange(first, last, name, columns, rows, c, pattern, opacity, blendWord, frames, PICTURE_KEEP,
                            PICTURE_KEEP, PICTURE_KEEP, anchor, tone, delay, relative);
        return true;
    }
    Picture_ShowRange(first, last, name, columns, rows, x, y, pattern, opacity, blendWord, frames, zoomX, zoomY,
                      angle, anchor, tone, delay, relative, sourceKind == 3 || sourceKind == 4);
    return true;
}

}  // namespace

void Picture_RegisterCommands() { Interp_RegisterCommand(150, OperatePicture, CMD_NEXT); }
