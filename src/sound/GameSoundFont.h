#pragma once
#include <string>
#include <vector>

// A game's own SoundFonts: the "*.sf2" and "*.sf3" files (any letter case)
// it ships. The player looks in this order, each place's files by name:
// 1. the data folder as every game file is read there: the members of the
//    data archive that stands for it (Data.vorn for Data/), then the loose
//    folder (Data/) on the disk;
// 2. the game's root folder, beside Data/ or Data.vorn (looked at once when
//    the root is the data folder itself).
// A link is never followed: not a file's, not the data folder's own entry.
// The first one found is the game's SoundFont; the player uses no other.

struct Midi_SoundFontPlaces {
    std::string dataFolder;       // ending in "/"; empty: none
    bool looseDataFolder = true;  // false: the data folder on the disk is a link and is not looked into
    std::string root;             // ending in "/"; empty: none
};

struct Midi_GameSoundFont {
    std::string path;   // as the game's files are named: the folder's path and the name
    std::string shown;  // for messages: the path, and for a member the archive it is in
    bool archived = false;
};

std::vector<Midi_GameSoundFont> Midi_ListGameSoundFonts(const Midi_SoundFontPlaces& places);

// Opens the synthesiser on it (platform/midi/KitMidi.h: a game's SoundFont is
// charged to the sound budget first; a member of the data archive is read
// into memory, charged too). 0, or -1 / KITMIDI_OVER_BUDGET with the reason.
int Midi_OpenGameSoundFont(const Midi_GameSoundFont& font, std::string* error);
