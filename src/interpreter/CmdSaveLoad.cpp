// Commands 220 to 222: event scripts save the game into a slot, load one, and
// read or write single variables of a slot without loading it. The slot is a
// number (files "Save/SaveDataNN.sav") or a string variable holding the whole
// file name. The slot cache and the file work belong to the save manager.
#include "interpreter/CmdSaveLoad.h"

#include <string>

#include "catalog/MessageCatalog.h"
#include "data/PathSafety.h"
#include "data/TextUtil.h"
#include "interpreter/CmdServices.h"
#include "interpreter/Dispatch.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/GameVariables.h"
#include "interpreter/ScriptPosition.h"
#include "save/SaveManager.h"
#include "shell/ErrorReporter.h"
#include "shell/GameSystem.h"

namespace {

constexpr int kSave = 0, kLoad = 1, kLoadRecording = 2;

struct Slot {
    int number = 0;
    std::string prefix = SAVE_DEFAULT_PREFIX;
};

// A file name from a string variable: the encoded backslash and doubled
// backslashes become single ones.
std::string PlainName(const std::string& text) {
    return Text_ReplaceAll(Text_ReplaceAll(text, "\x01\x02\x01", "\\"), "\\\\", "\\");
}

// Command 220 tells a number from a string by the string reading: a code that
// names no string reads "<<ERROR>>".
Slot SlotByStringTest(Game_Interpreter& in) {
    const int32_t code = in.Arg(2);
    const std::string text = in.ReadStringArg(code);
    if (text == "<<ERROR>>") return {in.ReadIntArg(code), SAVE_DEFAULT_PREFIX};
    return {0, PlainName(text)};
}

Slot SlotByNumericTest(Game_Interpreter& in) {
    const int32_t code = in.Arg(2);
    if (Var_IsNumeric(code)) return {in.ReadIntArg(code), SAVE_DEFAULT_PREFIX};
    return {0, PlainName(in.ReadStringArg(code))};
}

// A slot file must stay inside the save folder and fit a file name; anything
// else is refused with the report, and nothing is read or written.
bool SlotAllowed(const Slot& slot) {
    if (Path_IsSafeRelative(slot.prefix, 1) && !Save_SlotName(slot.number, slot.prefix).empty()) return true;
    Err_Report(true, Msg_Translate("エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"), slot.prefix,
               Interp_DescribeLocation());
    return false;
}

// The variable inside the save: int 3, or the value of the variable int 3
// names when bit 0 of int 4 is set.
int32_t SlotCode(Game_Interpreter& in) {
    const bool indirect = in.currentCommand->intArgs.size() > 4 && (in.Arg(4) & 1);
    return indirect ? in.ReadIntArg(in.Arg(3)) : in.Arg(3);
}

bool SaveOrLoad(Game_Interpreter& in) {
    Save_FlushPending();
    const Slot slot = SlotByStringTest(in);
    if (!SlotAllowed(slot)) return true;
    switch (in.Arg(1)) {
    case kSave:
        g_SaveManager.SaveSlot(slot.number, slot.prefix);
        return true;
    case kLoad:
        if (in.isParallel) {
            Err_Report(true, Msg_Translate("【エラー】クラッシュの危険があるため、並列実行イベント内でのロードはできません！"),
                       Interp_DescribeLocation(), "");
            return true;
        }
        // The load, the transition and the stop of every run happen now, so
        // nothing else runs in the game that is left. This interpreter lives
        // on until its run returns (the load sets it aside); a failed load
        // leaves the game as it was and the run goes on at once.
        if (!g_SaveManager.LoadSlot(slot.number, true, false, slot.prefix)) {
            // A load that failed after the game was already made fresh leaves
            // nothing to go on with: every run stops as after a load.
            if (g_System.titleReentry) g_AbortEvents = 1;
            return true;
        }
        if (g_CmdServices.transitionsDrawn && g_CmdServices.transitionExecute) g_CmdServices.transitionExecute(false);
        g_AbortEvents = 1;
        g_Screen.interpreter.EndRun();
        g_System.messageWaiter = nullptr;
        g_System.choiceWaiter = nullptr;
        return true;
    case kLoadRecording:
        if (g_SaveManager.LoadSlot(slot.number, false, true, slot.prefix)) g_AbortEvents = 1;
        return true;
    default:
        return true;
    }
}

bool ReadSaveData(Game_Interpreter& in) {
    const Slot slot = SlotByNumericTest(in);
    const int32_t code = SlotCode(in);
    if (!SlotAllowed(slot)) return true;
    const int32_t target = in.Arg(1);
    if (Var_IsNumeric(target))
        in.StoreInt(target, g_SaveManager.ReadSlotInt(slot.number, code, slot.prefix));
    else
        in.StoreString(target, g_SaveManager.ReadSlotString(slot.number, code, slot.prefix));
    return true;
}

bool WriteSaveData(Game_Interpreter& in) {
    const Slot slot = SlotByNumericTest(in);
    const int32_t code = SlotCode(in);
    if (!SlotAllowed(slot)) return true;
    const int32_t source = in.Arg(1);
    if (Var_IsNumeric(source))
        g_SaveManager.WriteSlotInt(slot.number, code, in.ReadIntArg(source), slot.prefix);
    else
        g_SaveManager.WriteSlotString(slot.number, code, in.ReadStringArg(source), slot.prefix);
    return true;
}

}  // namespace

void Interp_RegisterSaveLoadCommands() {
    Interp_RegisterCommand(220, SaveOrLoad, CMD_RESULT);
    Interp_RegisterCommand(221, ReadSaveData, CMD_RESULT);
    Interp_RegisterCommand(222, WriteSaveData, CMD_RESULT);
}
