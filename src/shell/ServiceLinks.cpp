#include "shell/ServiceLinks.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "data/DataServices.h"
#include "data/FileHandle.h"
#include "gamedata/MapData.h"
#include "interpreter/CmdKeyInput.h"
#include "interpreter/CmdServices.h"
#include "interpreter/GameVariables.h"
#include "interpreter/InterpServices.h"
#include "interpreter/VarServices.h"
#include "map/MapServices.h"
#include "map/TileMap.h"
#include "picture/GraphicLoad.h"
#include "picture/PictureCommand.h"
#include "picture/ScreenMask.h"
#include "picture/ScreenTransition.h"
#include "platform/PlatOs.h"
#include "platform/audio/KitSound.h"
#include "platform/graphics/KitGraph.h"
#include "shell/GameIni.h"
#include "shell/ShellGlobals.h"
#include "text/EncodedText.h"
#include "text/TextServices.h"

namespace {

// Reads a whole file through the file layer, so images inside data archives
// load like loose ones. Sizes that do not fit in memory are refused.
bool ReadThroughFileLayer(const std::string& path, std::vector<uint8_t>& out) {
    return File_ReadWhole(path, out, uint64_t{1} << 31);
}

int32_t ReadPageCondition(int32_t code) { return g_Variables.ReadInt(code); }

std::string UpgradeLegacy(const std::string& text) { return Text_UpgradeLegacyCodes(text); }

void ScriptMessageBox(const std::string& caption, const std::string& text) { Plat_MessageBox(caption, text); }

// Images inside text share the map's graphic cache: loaded once per map.
int TextCachedGraphic(const std::string& name) {
    if (name.empty() || !Graphic_LoadCached(name, 1, 1, 0)) return -1;
    return Graphic_Handle(Graphic_Entry(name), 0);
}

void ScriptClipboard(const std::string& utf8) { Plat_SetClipboardText(utf8); }

// The player settings that copy every shown message to the clipboard.
bool MessagesToClipboard() { return g_MainTextToClipBoard >= 1 && g_ClipBoardUse >= 1; }

// The length of a sound file a script names (already checked to stay inside
// the game folder): decoded once and let go.
int32_t ScriptSoundLength(const std::string& path) {
    const int handle = KitSound_LoadFile(g_BaseDir + path);
    if (handle < 0) return -1;
    const int64_t ms = KitSound_GetLengthTime(handle);
    KitSound_Delete(handle);
    return ms < 0 ? -1 : static_cast<int32_t>(std::min<int64_t>(ms, INT32_MAX));
}

}  // namespace

void Shell_LinkServices() {
    Gfx_SetFileReader(ReadThroughFileLayer);
    Data_SetClipboardHook(Plat_SetClipboardText);
    g_PageConditionReadInt = ReadPageCondition;
    g_VarServices.upgradeLegacyCodes = UpgradeLegacy;
    g_CmdServices.messageBox = ScriptMessageBox;
    g_CmdServices.copyToClipboard = ScriptClipboard;
    g_CmdServices.messageToClipboard = MessagesToClipboard;
    g_CmdServices.soundFileLength = ScriptSoundLength;
    g_CmdServices.transitionSetup = Transition_Setup;
    g_CmdServices.transitionPrepare = Transition_Prepare;
    g_TileMapMaskOn = Mask_IsOn;
    g_InterpServices.pollKeyInput = Interp_PollKeyInput;
    g_TextServices.loadCachedGraphic = TextCachedGraphic;
    Map_LinkServices();
    Picture_RegisterCommands();
}
