#pragma once
#include <cstdint>
#include <string>
#include <vector>

class Game_Character;

// Draws one character on the map: the cell of its sheet chosen by direction,
// pattern and sheet kind, up to five overlay sheets of the same size over it,
// a shadow under it, its opacity, blend and colour tint, and a translucent
// lower part while it stands in a tile marked 0x40. The images belong to the
// graphic cache; a sprite keeps only entry numbers and sizes, so copies and
// moves are member-wise.
class Game_CharacterSprite {
public:
    explicit Game_CharacterSprite(Game_Character* owner = nullptr);

    int32_t sheetEntry = -1;  // cache entry of the sheet (or of the tile-set image)
    int32_t cell = 1;         // 1-based cell of the sheet entry drawn
    int32_t shadowCell = 1;
    int32_t shadowEntry = -1;
    Game_Character* owner = nullptr;
    int32_t screenX = 0, screenY = 0;  // bottom-centre on screen with the shake
    int32_t baseY = 0;                 // screen y without the jump height (the shadow's)
    int32_t opacity = 255;
    int32_t blend = 0;
    int32_t chipGraphic = -1;
    int32_t halfWidth = 0;
    int32_t drawHeight = 0;
    int32_t shadowHalfWidth = 0, shadowHeight = 0;
    std::string imageName;
    uint8_t loadFailed = 0;
    int32_t cellWidth = 0, cellHeight = 0;
    int32_t sheetKind = 0;
    int32_t columns = 6;
    int32_t shadowColumns = 6;
    std::vector<int32_t> overlayEntries;
    std::vector<std::string> overlayNames;
    std::vector<int32_t> overlayHalfWidths, overlayHeights, overlayCellWidths, overlayCellHeights;

    // Brings images and sizes up to date with the owner; cheap when nothing changed.
    void LoadGraphic();
    // Draws the owner for this frame; nothing without an owner.
    void Draw();

private:
    void LoadSheet();
    void LoadShadow(bool force);
    void LoadOverlays();
    bool LoadOverlay(size_t i);
    void ChooseCell(bool animating);
    bool LowerPartTranslucent() const;
};

// Every sprite reloads its images in this frame (graphics named by strings
// changed); the scene clears it at the end of the frame.
extern uint8_t g_SpriteReloadAll;

// Columns of a character sheet for a sheet kind: P per half for kind 0, P + 1
// for kind 1, 2P for kind 2, doubled for eight directions; 1 for a whole image.
int Sprite_SheetColumns(int sheetKind, bool eightDirections, int patterns);
// The walking-pattern count of the basic settings (at least 1).
int Sprite_PatternCount();
