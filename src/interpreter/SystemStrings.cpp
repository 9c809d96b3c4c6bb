/*
 * Maps system string numbers to where their text lives. Character image paths go through the
 * character hooks of g_VarServices, message and map-file strings are fields of the store's screen
 * state, and the data folder name is a global. The remaining numbers use the engine's string
 * hooks. Reading an unlisted number gives an empty string, writing one is dropped, and
 * SetSystemString always returns an empty string.
 */
#include <string>

#include "data/PathSafety.h"
#include "gamedata/DataFolders.h"
#include "interpreter/GameVariables.h"
#include "interpreter/VarServices.h"
#include "picture/GameScreen.h"

// System strings 9,900,000 + n: read 1..55, write 10..51.

namespace {

bool World(Game_Variables& v, int n, std::string* out) {
    out->clear();
    // The output is cleared first, so a missing or refusing hook leaves an empty string. The
    // result tells whether the hook answered.
    return g_VarServices.readSystemString && g_VarServices.readSystemString(v, n, out);
}

void WorldWrite(Game_Variables& v, int n, const std::string& text) {
    if (g_VarServices.writeSystemString) g_VarServices.writeSystemString(v, n, text);
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // Each search restarts from the front, so a replacement that forms a new match is replaced
    // again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from))
        text.replace(at, from.size(), to);
}

// The member a character-image string names: 10 the hero, 11..15 follower 1..5.
int ImageOwner(int n) { return n == 10 ? VAR_CHARACTER_HERO : Var_FollowerRef(n - 10); }

}  // namespace

std::string Var_NormalizeImagePath(std::string path) {
    // An escaped backslash typed in a text is kept as the run 01 02 01.
    ReplaceAll(path, std::string("\x01\x02\x01", 3), "/");
    // Because of the restart, any run of slashes collapses to one: "a///b" becomes "a//b", then
    // "a/b".
    ReplaceAll(path, "//", "/");
    return path;
}

std::string Game_Variables::GetSystemString(int n) {
    std::string text;
    switch (n) {
    case 10: case 11: case 12: case 13: case 14: case 15: {
        const int who = ImageOwner(n);
        if (g_VarServices.characterExists && g_VarServices.characterExists(who) && g_VarServices.characterGraphic)
            return g_VarServices.characterGraphic(who);
        return std::string();
    }
    case 26: return screen ? screen->messagePrefix : std::string();
    case 27: return screen ? screen->messageSuffix : std::string();
    case 30: return screen ? screen->panoramaFile : std::string();
    case 31: return screen ? screen->fogFile : std::string();
    case 33: return screen ? screen->bgmFile : std::string();
    case 34: return screen ? screen->bgsFile : std::string();
    case 52: return g_DataDirName;
    case 1: case 2: case 3: case 4: case 5: case 6: case 20: case 21: case 25:
    case 40: case 41: case 42: case 43: case 44: case 45: case 46: case 47: case 48: case 49:
    case 54: case 55:
        World(*this, n, &text);
        return text;
    default: return std::string();
    }
}

std::string Game_Variables::SetSystemString(int n, std::string text) {
    switch (n) {
    case 10: case 11: case 12: case 13: case 14: case 15: {
        const int who = ImageOwner(n);
        std::string path = Var_NormalizeImagePath(std::move(text));
        // Script-made image paths stay inside the game folder.
        if (!path.empty() && !Path_IsSafeRelative(path)) break;
        // An empty path passes the check above and clears the member's image. A character that
        // does not exist, or a missing hook, leaves the write without effect.
        if (g_VarServices.characterExists && g_VarServices.characterExists(who) && g_VarServices.characterSetGraphic)
            g_VarServices.characterSetGraphic(who, path);
        break;
    }
    case 26: if (screen) screen->messagePrefix = std::move(text); break;
    case 27: if (screen) screen->messageSuffix = std::move(text); break;
    // Panorama and fog file names both update the screen state and tell the engine. The message
    // prefix and suffix stay in the screen state only.
    case 30:
        if (screen) screen->panoramaFile = text;
        WorldWrite(*this, n, text);
        break;
    case 31:
        if (screen) screen->fogFile = text;
        WorldWrite(*this, n, text);
        break;
    case 20: case 21: WorldWrite(*this, n, text); break;
    default: break;
    }
    return std::string();
}
