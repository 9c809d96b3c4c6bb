#pragma once
#include <ctime>
#include <string>

class Game_Map;
class Game_Screen;
class Game_Player;
class Game_PictureList;

// The sections of a save body that other subsystems own, reached through this
// table so that the save frame does not tangle the library order. Start-up
// links the real ones (Game_Map::WriteSave/ReadSave, Game_Screen::WriteSave/
// ReadSave, Game_Player::WriteSave/ReadSave, Game_Picture::WriteSave,
// Game_PictureList::ReadSave); tests install small stand-ins. An empty entry
// writes nothing and reads nothing.
//
// Writers move their fields through the save stream and behave alike in the
// measuring pass and the write pass. Readers read with the stream's overrun
// rule and stop at their first overrun (g_SaveOverrun stays set); apply is
// true when the running game itself is being replaced.
struct SaveSections {
    // Map section: the current map and its events.
    bool (*writeMap)(const Game_Map& map) = nullptr;
    bool (*readMap)(Game_Map& map, bool apply) = nullptr;
    // Screen section.
    bool (*writeScreen)(const Game_Screen& screen) = nullptr;
    bool (*readScreen)(Game_Screen& screen) = nullptr;
    // Hero and followers.
    bool (*writePlayer)(const Game_Player& player) = nullptr;
    bool (*readPlayer)(Game_Player& player) = nullptr;
    // Pictures: the frame writes the int16 count (pictureCount) and then asks
    // for each picture in list order; the reader reads the count itself.
    int (*pictureCount)(const Game_PictureList& list) = nullptr;
    bool (*writePicture)(const Game_PictureList& list, int index) = nullptr;
    bool (*readPictures)(Game_PictureList& list, bool apply) = nullptr;
};
extern SaveSections g_SaveSections;

// What replacing the running game needs beyond the sections, and what the save
// operations need of the rest of the program. Empty entries do nothing (and
// the report goes to Err_Report).
struct SaveGameHooks {
    // Before the running game is made fresh: sound stopped, images and fonts
    // rebuilt, title re-entry set.
    void (*stopRunningGame)() = nullptr;
    // Once it is fresh, before the sections are read into it: the databases
    // (and in test play the common events) read again, the frame skip taken.
    void (*resetRunningGame)() = nullptr;
    // After them: the event refresh, the transition image, the font slots,
    // the information display and the reload of layers the save left out.
    void (*afterApply)() = nullptr;
    // The orderly end after a save without a variable database was loaded.
    void (*shutdown)() = nullptr;
    // The error reporter; null means Err_Report.
    void (*report)(bool flush, std::string line1, std::string line2, std::string line3) = nullptr;
    // A notice of something done beside a save that was written (a file set
    // aside); null means Err_Notice.
    void (*notice)(std::string line1, std::string line2, std::string line3) = nullptr;
    // The clock whose seconds seed a save's header; null means std::time.
    std::time_t (*now)() = nullptr;
};
extern SaveGameHooks g_SaveGameHooks;
