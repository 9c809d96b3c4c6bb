#include "shell/ServiceLinks.h"

#include <cstdint>
#include <string>
#include <vector>

#include "data/DataServices.h"
#include "data/FileHandle.h"
#include "gamedata/MapData.h"
#include "interpreter/CmdServices.h"
#include "interpreter/GameVariables.h"
#include "interpreter/VarServices.h"
#include "map/MapServices.h"
#include "picture/GraphicLoad.h"
#include "platform/PlatOs.h"
#include "platform/graphics/KitGraph.h"
#include "text/EncodedText.h"
#include "text/TextServices.h"

namespace {

// Reads a whole file through the file layer, so images inside data archives
// load like loose ones. Sizes that do not fit in memory are refused.
bool ReadThroughFileLayer(const std::string& path, std::vector<uint8_t>& out) {
    const int64_t size = File_GetSize(path);
    if (size < 0 || static_cast<uint64_t>(size) > (uint64_t{1} << 31)) return false;
    const int handle = File_Open(path);
    if (handle == 0) return false;
    out.assign(static_cast<size_t>(size), 0);
    const int64_t got = size == 0 ? 0 : File_Read(out.data(), out.size(), handle);
    KitHandle_Close(handle);
    if (got != size) {
        out.clear();
        return false;
    }
    return true;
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

}  // namespace

void Shell_LinkServices() {
    Gfx_SetFileReader(ReadThroughFileLayer);
    Data_SetClipboardHook(Plat_SetClipboardText);
    g_PageConditionReadInt = ReadPageCondition;
    g_VarServices.upgradeLegacyCodes = UpgradeLegacy;
    g_CmdServices.messageBox = ScriptMessageBox;
    g_CmdServices.copyToClipboard = ScriptClipboard;
    g_TextServices.loadCachedGraphic = TextCachedGraphic;
    Map_LinkServices();
}
