#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/Descramble.h"
#include "data/TempDir.h"
#include "gamedata/DataFolders.h"
#include "gamedata/Database.h"
#include "gamedata/GameData.h"
#include "gamedata/GamedataNotice.h"
#include "interpreter/GameVariables.h"
#include "map/GameMap.h"
#include "map/GamePlayer.h"
#include "picture/GamePicture.h"
#include "picture/GameScreen.h"
#include "save/SaveManager.h"
#include "save/SaveSections.h"
#include "save/SaveStream.h"
#include "shell/GameSystem.h"
#include "shell/Replay.h"
#include "shell/ShellGlobals.h"
#include "writer/DatabaseWriter.h"
#include "writer/SaveWriter.h"

// Small stand-ins for the sections other subsystems own: a few fields each,
// with texts of both length widths, and a picture list whose count alone is
// kept (each picture stores one int32).
namespace save_fakes {

inline bool WriteMap(const Game_Map& m) {
    Save_WriteInt(m.mapId);
    Save_WriteInt(m.displayX);
    Save_WriteText(m.baseChipImage, 4);
    return true;
}
inline bool ReadMap(Game_Map& m, bool) {
    const int32_t id = Save_ReadInt();
    const int32_t x = Save_ReadInt();
    std::string chip = Save_ReadText(4);
    if (g_SaveOverrun) return false;
    m.mapId = id;
    m.displayX = x;
    m.baseChipImage = std::move(chip);
    return true;
}
inline bool WriteScreen(const Game_Screen& s) {
    Save_WriteInt(s.bgmNumber);
    Save_WriteText(s.reservedText, 2);
    return true;
}
inline bool ReadScreen(Game_Screen& s) {
    const int32_t bgm = Save_ReadInt();
    std::string text = Save_ReadText(2);
    if (g_SaveOverrun) return false;
    s.bgmNumber = bgm;
    s.reservedText = std::move(text);
    return true;
}
inline bool WritePlayer(const Game_Player& p) {
    Save_WriteByte(p.formationMode);
    Save_WriteInt(p.formationStep);
    return true;
}
inline bool ReadPlayer(Game_Player& p) {
    const uint8_t mode = Save_ReadByte();
    const int32_t step = Save_ReadInt();
    if (g_SaveOverrun) return false;
    p.formationMode = mode;
    p.formationStep = step;
    return true;
}
inline int PictureCount(const Game_PictureList& list) { return list.count; }
inline bool WritePicture(const Game_PictureList&, int index) {
    Save_WriteInt(index * 7 + 1);
    return true;
}
inline bool ReadPictures(Game_PictureList& list, bool) {
    const int16_t count = Save_ReadShort();
    if (g_SaveOverrun || count < 0) return false;
    if (int64_t{count} * 4 > Save_BytesLeft()) {
        g_SaveOverrun = 1;
        return false;
    }
    for (int i = 0; i < count; ++i)
        if (Save_ReadInt() != i * 7 + 1) return false;
    list.count = count;
    return true;
}

// The fake sections' bytes for the fixture writer: map, screen, variables
// (of store), hero, pictures.
std::vector<uint8_t> SectionBytes(int32_t mapId, const Game_Variables& store, int pictures = 0);

}  // namespace save_fakes

// A temporary game folder with a variable database, the fake sections linked,
// reports and the program's end captured, and a running game with known
// values that a refused load must leave as it is.
class SaveTest : public ::testing::Test {
public:
    static inline std::vector<std::string> reports;
    static inline int exitCode = -1;
    static inline int shutdowns = 0;
    static inline std::time_t clock = 1700000000;

protected:
    void SetUp() override;
    void TearDown() override;

    // The running game's marks, and whether they are still there.
    void MarkRunningGame();
    bool RunningGameUntouched() const;

    std::string SlotPath(int slot) const { return dir.Path() + "/" + Save_SlotName(slot, SAVE_DEFAULT_PREFIX); }
    std::vector<uint8_t> ReadFile(const std::string& path) const {
        const std::string s = TempDir::Read(path);
        return std::vector<uint8_t>(s.begin(), s.end());
    }
    void PutFile(const std::string& path, const std::vector<uint8_t>& bytes) const {
        Writer_WriteFile(path, bytes);
    }
    bool Exists(const std::string& path) const;
    bool AnyReportContains(const std::string& text) const;

    TempDir dir;
    DataBase variableDbFile;
};
