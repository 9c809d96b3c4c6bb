/*
 * Routes each text-engine service through the function pointers in g_TextServices and falls back
 * to the shell's own service or a neutral value when an entry is null. Text_Geometry clamps scale
 * and framesPerUpdate to at least 1, whichever source answered. The fallback in
 * Text_LoadCachedGraphic keeps a static map from name to handle, and before reusing a handle it
 * checks that KitGraph_GetSize still answers for it. The spacing getters narrow their game option
 * to int8_t, so a stored byte reads as a signed value.
 */
#include "text/TextServices.h"

#include <map>

#include "data/PathSafety.h"
#include "gamedata/DataFolders.h"
#include "gamedata/GameData.h"
#include "platform/font/KitFont.h"
#include "shell/ErrorReporter.h"
#include "shell/GameIni.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"
#include "platform/graphics/KitGraph.h"

Text_Services g_TextServices;

void Text_Report(const std::string& line1, const std::string& line2, const std::string& line3) {
    if (g_TextServices.report != nullptr) {
        g_TextServices.report(line1, line2, line3);
    } else {
        Err_Report(true, line1, line2, line3);
    }
}

std::string Text_Location() {
    return g_TextServices.describeLocation != nullptr ? g_TextServices.describeLocation() : std::string();
}

bool Text_TestPlay() {
    // The hook counts any nonzero int as true, and so does the fallback on g_TestPlay.
    return g_TextServices.testPlay != nullptr ? g_TextServices.testPlay() != 0 : g_TestPlay != 0;
}

std::string Text_PictureText(int number) {
    return g_TextServices.pictureText != nullptr ? g_TextServices.pictureText(number) : std::string();
}

ScreenGeometry Text_Geometry() {
    ScreenGeometry geo = g_TextServices.geometry != nullptr ? g_TextServices.geometry() : Screen_CurrentGeometry();
    // The clamp runs after either source has answered, so a scale of 0 or -2 comes out as 1.
    if (geo.scale < 1) geo.scale = 1;
    if (geo.framesPerUpdate < 1) geo.framesPerUpdate = 1;
    return geo;
}

bool Text_SoftMode() {
    // The fallback counts only a flag of exactly 1, so a g_SoftModeFlag of 2 reads as false, while
    // a hook returning 2 reads as true.
    return g_TextServices.softMode != nullptr ? g_TextServices.softMode() != 0 : g_SoftModeFlag == 1;
}

int Text_LoadCachedGraphic(const std::string& name) {
    if (g_TextServices.loadCachedGraphic != nullptr) return g_TextServices.loadCachedGraphic(name);
    // Names come from script text: nothing outside the game folder is opened.
    const std::string path = Path_JoinFileName(Text_DataRoot(), name);
    // An empty join means Path_JoinFileName refused the name; -1 is the same failure handle the
    // loader returns.
    if (path.empty()) return -1;
    // Until the picture subsystem's graphic cache serves it: one load per
    // name, kept while the handle stays valid, so a walk drawn every frame
    // never loads again.
    static std::map<std::string, int> cache;
    auto it = cache.find(name);
    if (it != cache.end()) {
        int w = 0, h = 0;
        // A nonzero result is taken to mean the handle no longer holds an image, so the entry is
        // dropped and the file is loaded again below.
        if (KitGraph_GetSize(it->second, &w, &h) == 0) return it->second;
        cache.erase(it);
    }
    const int handle = KitGraph_LoadFile(path);
    // Failed loads are not stored, so a missing file is tried again on every call.
    if (handle != -1) cache[name] = handle;
    return handle;
}

int Text_LoadQuietGraphic(const std::string& path) {
    if (g_TextServices.loadQuietGraphic != nullptr) return g_TextServices.loadQuietGraphic(path);
    return KitGraph_LoadFile(path);
}

int Text_PendingChoiceCount() {
    return g_TextServices.pendingChoiceCount != nullptr ? g_TextServices.pendingChoiceCount() : g_System.choiceCount;
}

int Text_SampleMode() { return g_GameData.Option(18); }
// The cast makes an option value of 255 read as -1 and 250 as -6.
int Text_TextSpacing() { return static_cast<int8_t>(g_GameData.Option(10)); }
int Text_LineSpacing() { return static_cast<int8_t>(g_GameData.Option(11)); }
int Text_ChoiceSpacing() { return static_cast<int8_t>(g_GameData.Option(12)); }
int Text_SmoothingSetting() { return g_GameData.Option(14); }

std::string Text_DataRoot() { return g_TextServices.dataRoot != nullptr ? g_TextServices.dataRoot() : g_DataRoot; }

int Text_CreateFont(const char* face, int size, int thickness, int type, int charSet, int edgeSize) {
    if (g_TextServices.createFont != nullptr)
        return g_TextServices.createFont(face, size, thickness, type, charSet, edgeSize, 0, -1);
    return CreateFontToHandle(face, size, thickness, type, charSet, edgeSize, 0, -1);
}

int Text_CountInstalledFonts(const char* name, int charSet) {
    if (g_TextServices.countInstalledFonts != nullptr) return g_TextServices.countInstalledFonts(name, charSet);
    return KitFont_CountInstalled(name, charSet);
}
