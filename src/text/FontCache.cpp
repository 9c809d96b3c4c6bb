/*
 * Creates and keeps every font handle that text drawing asks for, keyed by face slot, edge size,
 * anti-aliasing choice and pixel size. Setup reads the faces and smoothing mode from the game data
 * and picks a default face by language. GetHandle creates missing handles through Text_CreateFont
 * and keeps the most recently used ones: Use records each key in a use order, and DeleteLeastUsed
 * trims that order against the count and memory bounds. Flush deletes every kit font and empties
 * all of this shared state, so a call that follows it starts over.
 */
#include "text/FontCache.h"

#include <algorithm>

#include "gamedata/GameData.h"
#include "picture/GameScreen.h"
#include "platform/font/KitFont.h"
#include "text/TextServices.h"

Game_FontCache g_FontCache;

namespace {

// Default faces by language, tried in order while the current one is not installed.
const std::vector<std::string>& FaceRow(int language) {
    static const std::vector<std::string> kJapanese = {"Meiryo", "MS UI Gothic"};
    static const std::vector<std::string> kKorean = {"Malgun Gothic", "Batang", "Gulim", "Malgun Gothic"};
    static const std::vector<std::string> kTraditional = {"Microsoft JhengHei", "微軟正黑體", "PMingLiu", "新細明體",
                                                         "Microsoft JhengHei"};
    static const std::vector<std::string> kSimplified = {"Microsoft YaHei", "黑体", "SimHei", "KaiTi", "楷体",
                                                        "SimSun", "宋体", "SimSun-ExtB", "中易宋体",
                                                        "Microsoft YaHei"};
    static const std::vector<std::string> kEnglish = {"Arial", "Segoe UI", "Times New Roman", "MS Serif",
                                                     "System", "Arial"};
    static const std::vector<std::string> kEuropean = {"Segoe UI", "Times New Roman", "MS Serif", "Arial"};
    static const std::vector<std::string> kNone;
    // Zero and negative option values, including ones that wrap through the int8_t cast, fall to
    // the Japanese row.
    if (language <= 1) return kJapanese;
    switch (language) {
        case 2: return kKorean;
        case 3: return kTraditional;
        case 4: return kSimplified;
        case 5: return kEnglish;
        case 6:
        case 7: return kEuropean;
        default: return kNone;
    }
}

}  // namespace

void Game_FontCache::Setup() {
    Game_FontCache& c = g_FontCache;
    c.slotFaces.resize(FONT_SLOT_COUNT);
    for (int i = 0; i < FONT_SLOT_COUNT; ++i) c.slotFaces[i] = g_GameData.Text(3 + i);
    KitFont_SetDefaultSize(10);
    KitFont_SetDefaultThickness(5);

    const int language = static_cast<int8_t>(g_GameData.Option(17)) % 100;
    const std::vector<std::string>& row = FaceRow(language);
    // The first installed face wins; if none is installed, the last one is kept. Most rows repeat
    // their first face at the end, so the English row falls back to "Arial". An unknown language
    // gives the empty row and leaves defaultFace as it was.
    for (size_t i = 0; i < row.size(); ++i) {
        c.defaultFace = row[i];
        if (i + 1 == row.size() || Text_CountInstalledFonts(row[i].c_str(), -1) != 0) break;
    }

    c.codePage = 65001;
    g_Screen.textEntryFace = c.defaultFace;
    KitFont_SetDefaultFace(c.defaultFace.c_str(), KITCHARSET_UTF8);
    c.slotCharSets.assign(FONT_SLOT_COUNT, KITCHARSET_UTF8);
    // Slots with no face in the game data draw with the default face.
    for (std::string& face : c.slotFaces) {
        if (face.empty()) face = c.defaultFace;
    }
    // Faces may have changed, so handles made for the old faces are dropped.
    Flush();

    c.renderPercent = 100;
    switch (Text_SmoothingSetting()) {
        case 0:
            c.plainFontType = KITFONT_ANTIALIAS_8X8;
            c.edgeFontType = KITFONT_ANTIALIAS_EDGE_8X8;
            c.antialiasIndex = 1;
            break;
        case 1:
            c.plainFontType = KITFONT_NORMAL;
            c.edgeFontType = KITFONT_EDGE;
            c.antialiasIndex = 0;
            break;
        // Mode 2 leaves antialiasIndex as it was, so mode 2 of GetHandle uses the previous index.
        // Any other setting leaves every field unchanged.
        case 2:
            c.plainFontType = KITFONT_NORMAL;
            c.edgeFontType = KITFONT_EDGE;
            c.renderPercent = 200;
            break;
        default: break;
    }
}

void Game_FontCache::Flush() {
    Game_FontCache& c = g_FontCache;
    KitFont_DeleteAll();
    c.creationCount = 0;
    // Each list starts with 200 zero entries. GetHandle grows a list when a larger pixel size
    // needs an entry.
    c.handleLists.assign(FONT_HANDLE_LIST_COUNT, std::vector<int>(FONT_FLUSH_ENTRIES, 0));
    c.useOrder_.clear();
    c.usePlace_.clear();
    // This reset keeps Use's repeat shortcut from skipping the first key after a flush.
    c.lastUsed_ = -1;
}

// Moves a kept entry to the end of the order of use (a new one is added
// there). A walk asks for the same handle character after character: asked
// again at once, it stays where it is.
void Game_FontCache::Use(int key) {
    // The key skipped here is always already in the order. DeleteLeastUsed never removes the key
    // just passed to Use, because every caller passes that key as keep.
    if (key == lastUsed_) return;
    lastUsed_ = key;
    if (auto it = usePlace_.find(key); it != usePlace_.end()) {
        useOrder_.splice(useOrder_.end(), useOrder_, it->second);
        return;
    }
    usePlace_.emplace(key, useOrder_.insert(useOrder_.end(), key));
}

// Deletes the handles used least lately while more are kept than the bounds
// allow, never the entry `keep` (the one being handed out).
void Game_FontCache::DeleteLeastUsed(int keep) {
    // At least one entry always stays, so the kept handle survives even while the memory bound is
    // still exceeded.
    while (useOrder_.size() > 1 && (useOrder_.size() > static_cast<size_t>(FONT_HANDLES_KEPT) ||
                                    KitFont_HandleMemory() > FONT_HANDLE_MEMORY)) {
        const int key = useOrder_.front() == keep ? *std::next(useOrder_.begin()) : useOrder_.front();
        useOrder_.erase(usePlace_[key]);
        usePlace_.erase(key);
        // The key splits back into its list and its pixel size. For example, 48191 gives list 47
        // and size 16. Failure values of 0 or below are cleared without a delete call.
        int& entry = handleLists[key / (FONT_MAX_PIXEL_SIZE + 1)][key % (FONT_MAX_PIXEL_SIZE + 1)];
        if (entry > 0) KitFont_Delete(entry);
        entry = 0;
    }
}

int Game_FontCache::ListIndex(int slot, int edgeSize, int mode) const {
    const int index = mode == 0 ? 0 : mode == 1 ? 1 : antialiasIndex;
    // Each part is clamped, so the index stays in 0..99. For example, slot 2, edge 3 and mode 1
    // give (20 + 3) * 2 + 1 = 47.
    return (std::clamp(slot, 0, 4) * 10 + std::clamp(edgeSize, 0, 9)) * 2 + std::clamp(index, 0, 1);
}

int Game_FontCache::GetHandle(int slot, int pixelSize, int thickness, int edgeSize, int mode) {
    KitFont_SetCacheCharCount(170);
    // The clamps match ListIndex, so the key and the stored entry agree for out-of-range
    // arguments.
    slot = std::clamp(slot, 0, 4);
    edgeSize = std::clamp(edgeSize, 0, 9);
    pixelSize = std::clamp(pixelSize, 1, FONT_MAX_PIXEL_SIZE);
    const int plainType = mode == 0 ? KITFONT_NORMAL : mode == 1 ? KITFONT_ANTIALIAS_8X8 : plainFontType;
    const int edgeType = mode == 0 ? KITFONT_EDGE : mode == 1 ? KITFONT_ANTIALIAS_EDGE_8X8 : edgeFontType;
    // These guards make GetHandle work even when Setup or Flush has not sized the vectors.
    if (handleLists.size() < FONT_HANDLE_LIST_COUNT) handleLists.resize(FONT_HANDLE_LIST_COUNT);
    if (slotFaces.size() < 5) slotFaces.resize(5);
    if (slotCharSets.size() < 5) slotCharSets.resize(5, KITCHARSET_UTF8);

    const int list = ListIndex(slot, edgeSize, mode);
    const auto ensureEntry = [&] {
        std::vector<int>& entries = handleLists[list];
        if (static_cast<int>(entries.size()) <= pixelSize) entries.resize(pixelSize + 1, 0);
    };
    ensureEntry();
    // One key per list and size, for example 47 * 1025 + 16 = 48191. Pixel sizes never exceed
    // 1024, so keys never collide.
    const int key = list * (FONT_MAX_PIXEL_SIZE + 1) + pixelSize;
    if (handleLists[list][pixelSize] != 0) {
        Use(key);
        // A kept handle's advances grow as text is measured.
        if (KitFont_HandleMemory() > FONT_HANDLE_MEMORY) DeleteLeastUsed(key);
        return handleLists[list][pixelSize];
    }

    // Edge size 0 uses the plain font type; any other edge size uses the edge type.
    const int type = edgeSize == 0 ? plainType : edgeType;
    const auto create = [&] {
        return Text_CreateFont(slotFaces[slot].c_str(), pixelSize, thickness, type, slotCharSets[slot], edgeSize);
    };
    int handle = create();
    if (handle <= 0) {
        // After the first failure every handle is deleted. Flush resets the list to 200 entries,
        // so the entry for a larger pixel size must be made again before it is stored.
        Flush();
        ensureEntry();
        handle = create();
        if (handle <= 0) {
            // A second failure reports the face and moves the slot to the default face for good,
            // then tries once more. Whatever that third try returns is stored.
            Text_Report(slotFaces[slot], "This font was not generable.", "");
            slotFaces[slot] = defaultFace;
            handle = create();
        }
    }
    handleLists[list][pixelSize] = handle;
    // creationCount counts handles made since the last Flush.
    ++creationCount;
    Use(key);
    DeleteLeastUsed(key);
    return handle;
}

int Font_GetTextThickness() { return g_Screen.textThickness; }

bool Font_SetSlotName(int slot, const std::string& name) {
    if (slot < 0 || slot > 4) return false;
    Game_FontCache& c = g_FontCache;
    if (g_Screen.fontSlotNames.size() < 5) g_Screen.fontSlotNames.resize(5);
    if (g_Screen.fontSlotStates.size() < 5) g_Screen.fontSlotStates.resize(5, 0);
    if (c.slotFaces.size() < FONT_SLOT_COUNT) c.slotFaces.resize(FONT_SLOT_COUNT);
    g_Screen.fontSlotNames[slot] = name;
    // Only an installed face is taken. State 1 means applied, 0 means no name was given, and -1
    // means the name is not installed.
    if (!name.empty() && Text_CountInstalledFonts(name.c_str(), KITCHARSET_UTF8) != 0) {
        g_Screen.fontSlotStates[slot] = 1;
        // Slot 4 has no entry in slotFaces: its face is the screen's text-entry face.
        if (slot < FONT_SLOT_COUNT) {
            c.slotFaces[slot] = name;
        } else {
            g_Screen.textEntryFace = name;
        }
    } else {
        g_Screen.fontSlotStates[slot] = name.empty() ? 0 : -1;
        if (slot < FONT_SLOT_COUNT) {
            const std::string& setting = g_GameData.Text(3 + slot);
            // The slot falls back to the game-data face for the slot, then to the default face.
            c.slotFaces[slot] = setting.empty() ? c.defaultFace : setting;
        } else {
            g_Screen.textEntryFace = c.defaultFace;
        }
    }
    // The flush happens whether or not the face changed, so every slot's handles are made again.
    Game_FontCache::Flush();
    return true;
}
