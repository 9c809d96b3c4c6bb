#pragma once
#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

inline constexpr int FONT_SLOT_COUNT = 4;        // slots text can switch between
inline constexpr int FONT_HANDLE_LIST_COUNT = 100;  // (slot 0..4 x 10 + edge 0..9) x 2 + antialias
inline constexpr int FONT_FLUSH_ENTRIES = 200;
inline constexpr int FONT_MAX_PIXEL_SIZE = 1024;  // guards the per-size lists against runaway sizes
inline constexpr int TEXT_ICON_COUNT = 10000;
// Handles kept at most, and the bytes they may hold (their advances and
// missing boxes, KitFont_HandleMemory; their glyphs share a bound of their
// own): past either, the handle used least lately is deleted, one at a time.
// 256 keeps every pixel size the text engine draws (128 at most) for two
// kinds of font at once; an ordinary game's handles measure a few hundred
// KiB each. A text cycling through more makes one at each change, charged
// where it is made.
inline constexpr int FONT_HANDLES_KEPT = 256;
inline constexpr size_t FONT_HANDLE_MEMORY = size_t{64} << 20;

// Every font handle text drawing uses, created on demand per slot, edge size,
// anti-aliasing and pixel size, so the text engine never creates or deletes a
// font itself. One global, g_FontCache.
class Game_FontCache {
public:
    std::vector<std::vector<int>> handleLists;
    int plainFontType = 0;
    int edgeFontType = 0;
    int creationCount = 0;
    std::vector<int> slotCharSets;
    int antialiasIndex = 0;
    std::string defaultFace;
    std::vector<std::string> slotFaces;
    int renderPercent = 100;
    int codePage = 65001;

    // Faces and font mode from the game settings (title processing, after a load).
    static void Setup();
    // Deletes every kit font and empties every list (the fonts must be made
    // anew: a face, a thickness or the icons changed).
    static void Flush();

    // Makes sure a handle exists for the key and returns it (the value stored
    // in the list, which may be the kit's failure value). mode 0 plain, 1
    // anti-aliased, any other value the game's setting.
    int GetHandle(int slot, int pixelSize, int thickness, int edgeSize, int mode);
    // The list index of a key.
    int ListIndex(int slot, int edgeSize, int mode) const;

    // Handles kept now (entries of handleLists that are not 0).
    size_t KeptHandles() const { return useOrder_.size(); }

private:
    // The kept entries (list x (FONT_MAX_PIXEL_SIZE + 1) + pixel size), the
    // one used least lately first.
    std::list<int> useOrder_;
    std::unordered_map<int, std::list<int>::iterator> usePlace_;
    int lastUsed_ = -1;

    void Use(int key);
    void DeleteLeastUsed(int keep);
};

extern Game_FontCache g_FontCache;

// The text font thickness of the screen state.
int Font_GetTextThickness();
// Applies a requested face to slot 0..4 (4 is the text-entry face).
bool Font_SetSlotName(int slot, const std::string& name);

// The text icons: graph handle per icon number (0 none), and their sizes.
struct Text_IconSet {
    std::vector<int> handles;
    std::vector<int> widths = std::vector<int>(TEXT_ICON_COUNT, 0);
    std::vector<int> heights = std::vector<int>(TEXT_ICON_COUNT, 0);
};
extern Text_IconSet g_TextIcons;

// Reloads every text icon from BasicData (the list file, else the folder).
void Text_LoadIcons();
// The icon number of a folder file name (icon012.png -> 12), or -1 when the
// name matches neither icon pattern or its four-digit number is not above 999.
int Text_IconNumberFromName(const std::string& name);
