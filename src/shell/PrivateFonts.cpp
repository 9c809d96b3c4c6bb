/*
 * Finds the font files of the program's folder and of the game's data folder, registers each with
 * the platform font layer for this process, and keeps in g_PrivateFonts the names of those the
 * platform accepted. Registering always clears earlier registrations first, so a second call
 * replaces rather than adds.
 */
#include "shell/PrivateFonts.h"

#include <algorithm>
#include <filesystem>

#include "gamedata/DataFolders.h"
#include "platform/font/FontRegistry.h"
#include "shell/GameFolders.h"
#include "shell/ShellGlobals.h"

namespace {

bool HasExtension(const std::string& name, const char* ext) {
    const size_t n = std::char_traits<char>::length(ext);
    // A name no longer than the extension cannot match, so a file named just ".ttf" is skipped;
    // only the name is lowercased, so `ext` must be lower case ("Font.TTF" matches ".ttf").
    if (name.size() <= n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = name[name.size() - n + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != ext[i]) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> Shell_ListFontFiles(const std::string& folder) {
    std::vector<std::string> ttf, ttc;
    std::error_code ec;
    // An empty folder means the working directory; a folder that cannot be opened sets `ec` and
    // yields no entries, so the list is empty.
    for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, ec)) {
        // A link in the game's folders is never followed: no font.
        std::error_code kindError;
        if (!std::filesystem::is_regular_file(entry.symlink_status(kindError))) continue;
        const std::string name = entry.path().filename().string();
        if (HasExtension(name, ".ttf")) ttf.push_back(name);
        else if (HasExtension(name, ".ttc")) ttc.push_back(name);
    }
    std::sort(ttf.begin(), ttf.end());
    std::sort(ttc.begin(), ttc.end());
    ttf.insert(ttf.end(), ttc.begin(), ttc.end());
    return ttf;
}

void Shell_RegisterPrivateFonts() {
    Shell_ClearPrivateFonts();
    for (const std::string& name : Shell_ListFontFiles(g_BaseDir)) {
        if (PlatFont_AddPrivateFile(g_BaseDir + name) > 0) g_PrivateFonts.push_back(name);
    }
    // A data folder that is a link is never read through.
    if (g_DataRoot.empty() || g_DataRoot == g_BaseDir || Shell_IsLink(g_DataRoot)) return;
    for (const std::string& name : Shell_ListFontFiles(g_DataRoot)) {
        if (PlatFont_AddPrivateFile(g_DataRoot + name) > 0) g_PrivateFonts.push_back(g_DataDirName + name);
    }
}

int Shell_CountPrivateFonts() { return static_cast<int>(g_PrivateFonts.size()); }

void Shell_ClearPrivateFonts() {
    PlatFont_ClearPrivateFiles();
    g_PrivateFonts.clear();
}
