#pragma once
#include <cstdint>
#include <string>

class Game_Variables;

// What the variable store and the coded numbers need of the subsystems above
// them (the shell's reporter and random generator, the map's characters, the
// text engine, the sound, window and input state behind some system values).
// Each owner installs its entries when it starts; an entry left empty gives
// the neutral result noted beside it, so the store works on its own in tests
// and before those subsystems exist.

// A character named by a coded number: a map event id (0 and up) or a member of
// the party, VAR_CHARACTER_HERO for the hero and VAR_CHARACTER_HERO - m for
// follower m (1..5).
inline constexpr int VAR_CHARACTER_HERO = -1;
inline constexpr int Var_FollowerRef(int m) { return VAR_CHARACTER_HERO - m; }

// Raw character fields behind the information codes. Positions are half tiles;
// the shadow is the first entry of the shadow list (-1 when the list is empty).
enum VarCharacterField {
    VAR_CHAR_X,
    VAR_CHAR_Y,
    VAR_CHAR_HEIGHT,
    VAR_CHAR_SHADOW,
    VAR_CHAR_DIRECTION,
    VAR_CHAR_PIXEL_X,
    VAR_CHAR_PIXEL_Y,
    VAR_CHAR_EIGHT_DIRECTIONS,
};

struct Var_Services {
    // The three lines of an error report (already translated). Empty: dropped.
    void (*report)(const std::string& line1, const std::string& line2, const std::string& line3) = nullptr;
    // The running script's position for reports. Empty: "".
    std::string (*describeLocation)() = nullptr;
    // The game random generator (mode 0 draw, 1 state, 2 set). Empty: a
    // private Lehmer generator.
    uint32_t (*random)(int mode, uint32_t value) = nullptr;
    // The current map's id, -1 when none. Empty: -1.
    int (*currentMapId)() = nullptr;
    // 1 in the editor's test play. Empty: 0.
    int (*testPlay)() = nullptr;

    // Characters. Empty: no character exists.
    bool (*characterExists)(int who) = nullptr;
    int32_t (*characterGet)(int who, VarCharacterField field) = nullptr;
    void (*characterSet)(int who, VarCharacterField field, int32_t value) = nullptr;
    // Moves by pixels with tile collision, carrying whole half tiles into x, y.
    void (*characterSlide)(int who, int32_t dx, int32_t dy) = nullptr;
    // A map event takes its current page again.
    void (*eventRefresh)(int who) = nullptr;
    std::string (*characterGraphic)(int who) = nullptr;
    // Sets the graphic (and the sprites' reload flag).
    void (*characterSetGraphic)(int who, const std::string& name) = nullptr;

    // The bytes of the texts the pictures hold (shown and waiting in their
    // queues of delayed commands), which count with the strings. Empty: 0.
    int64_t (*pictureTextBytes)() = nullptr;

    // Texts of saves older than version 125 in their old two-byte code form.
    // Empty: unchanged.
    std::string (*upgradeLegacyCodes)(const std::string& text) = nullptr;

    // System variables and strings whose state lives outside the screen state
    // (system state, input, sound, transfer, window, clock), and the engine-side
    // effects of writes that the screen state also records (fog and panorama
    // switches, sound volume changes, the font cache, frame skip). True when n
    // was handled. Empty: those values read 0 and writes only reach the screen.
    bool (*readSystemVar)(Game_Variables& store, int n, int32_t* out) = nullptr;
    bool (*writeSystemVar)(Game_Variables& store, int n, int32_t value) = nullptr;
    bool (*readSystemString)(Game_Variables& store, int n, std::string* out) = nullptr;
    bool (*writeSystemString)(Game_Variables& store, int n, const std::string& text) = nullptr;
};

extern Var_Services g_VarServices;

// The calls the store makes through the table, with their neutral fallbacks.
void Var_Report(const std::string& line1, const std::string& line2, const std::string& line3);
std::string Var_Location();
uint32_t Var_Random(int mode, uint32_t value = 0);
int Var_CurrentMapId();
int64_t Var_PictureTextBytes();
