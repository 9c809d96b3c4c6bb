#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "data/FileHandle.h"
#include "data/GameFiles.h"
#include "data/PathSafety.h"
#include "platform/graphics/KitGraph.h"
#include "text/TextEngine.h"
#include "text/FontCache.h"
#include "text/TextServices.h"

Text_IconSet g_TextIcons;

namespace {

bool IEquals(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// "icon" + count characters + ".png", letter case ignored as on Windows.
bool MatchesIconPattern(const std::string& name, size_t count) {
    if (name.size() != 4 + count + 4) return false;
    static const char kHead[] = "icon";
    static const char kTail[] = ".png";
    for (size_t i = 0; i < 4; ++i) {
        if (!IEquals(name[i], kHead[i]) || !IEquals(name[4 + count + i], kTail[i])) return false;
    }
    return true;
}

// The list file as every file of the data folder is read (an archive's
// member, the write folder's copy, the loose file). False when there is none
// (or it is refused); one past 64 MiB counts as an empty list.
bool ReadWholeFile(const std::string& path, std::string& out) {
    out.clear();
    std::vector<uint8_t> bytes;
    const SafeFileError e = GameFiles_ReadPath(path, bytes, (uint64_t{64} << 20) - 1);
    if (e == SAFE_TOO_LARGE) return true;
    if (e != SAFE_OK) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

std::vector<std::pair<std::string, int>> ListFromFile(const std::string& text) {
    std::vector<std::pair<std::string, int>> pairs;
    std::string clean;
    for (char c : text) {
        if (c != '\r') clean += c;
    }
    size_t start = 0;
    while (start < clean.size()) {
        size_t end = clean.find('\n', start);
        if (end == std::string::npos) end = clean.size();
        const std::string piece = clean.substr(start, end - start);
        const std::string digits = piece.size() > 4 ? piece.substr(4, 4) : std::string();
        // Lines naming files outside the game folder are passed over.
        std::string path = Path_JoinFileName("BasicData/", piece);
        if (!path.empty()) pairs.emplace_back(std::move(path), std::atoi(digits.c_str()));
        start = end + 1;
    }
    return pairs;
}

std::vector<std::pair<std::string, int>> ListFromFolder(const std::string& root) {
    std::vector<std::string> names;
    // The data folder's icons, and those of its copy in the write folder
    // (the lookup reads each name from where it finds it first).
    std::vector<std::string> folders = {root};
    if (root == g_DataRoot && !GameFiles_DataCopyFolder().empty()) folders.push_back(GameFiles_DataCopyFolder());
    for (const std::string& folder : folders) {
        FileFindInfo info;
        const int64_t search = File_FindFirst(folder + "BasicData/*", &info);
        if (search == -1) continue;
        do {
            if (info.directory == 0) names.push_back(info.name);
        } while (File_FindNext(search, &info) == 0);
        File_FindClose(search);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<std::pair<std::string, int>> pairs;
    for (size_t count : {size_t{3}, size_t{4}}) {
        for (const std::string& name : names) {
            if (!MatchesIconPattern(name, count)) continue;
            const int number = Text_IconNumberFromName(name);
            if (number >= 0) pairs.emplace_back("BasicData/" + name, number);
        }
    }
    return pairs;
}

}  // namespace

int Text_IconNumberFromName(const std::string& name) {
    for (size_t count : {size_t{3}, size_t{4}}) {
        if (!MatchesIconPattern(name, count)) continue;
        const int number = std::atoi(name.substr(4, count).c_str());
        if (count == 4 && number <= 999) return -1;
        return number;
    }
    return -1;
}

namespace {
uint64_t g_IconsGeneration = 0;
}  // namespace

uint64_t Text_IconsGeneration() { return g_IconsGeneration; }

void Text_LoadIcons() {
    ++g_IconsGeneration;
    Game_FontCache::Flush();
    for (int handle : g_TextIcons.handles) {
        if (handle > 0) KitHandle_Delete(handle);
    }
    g_TextIcons.handles.clear();
    g_TextIcons.widths.assign(TEXT_ICON_COUNT, 0);
    g_TextIcons.heights.assign(TEXT_ICON_COUNT, 0);

    const std::string root = Text_DataRoot();
    std::string listText;
    const auto pairs = ReadWholeFile(root + "BasicData/EncodedIconList.xxxxx", listText) ? ListFromFile(listText)
                                                                                         : ListFromFolder(root);
    for (const auto& [path, number] : pairs) {
        if (number < 0 || number >= TEXT_ICON_COUNT) continue;
        const int handle = Text_LoadQuietGraphic(root + path);
        if (handle == -1) continue;
        if (static_cast<int>(g_TextIcons.handles.size()) <= number) g_TextIcons.handles.resize(number + 1, 0);
        // A later icon of the same number replaces the earlier one, which is
        // released rather than left behind.
        int& slot = g_TextIcons.handles[number];
        if (slot > 0 && slot != handle) KitHandle_Delete(slot);
        slot = handle;
        int w = 0, h = 0;
        KitGraph_GetSize(handle, &w, &h);
        g_TextIcons.widths[number] = w;
        g_TextIcons.heights[number] = h;
    }
}
