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
    std::string path;     // as the game's files are named: the folder's path and the name
    std::string shown;    // for messages, in quotes: the path on the disk, or a member's name in its archive
    bool archived = false;
    std::string archive;  // a member's: the archive's path on the disk (<game>/Data.vorn)
};

std::vector<Midi_GameSoundFont> Midi_ListGameSoundFonts(const Midi_SoundFontPlaces& places);

// How messages name the font: "<game>/Data/Village.sf2" for a file on the
// disk, "Village.sf2" in <game>/Data.vorn for a member of the archive (a
// packed game has no Data/ that holds it).
std::string Midi_SoundFontName(const Midi_GameSoundFont& font);

// Opens the synthesiser on it (platform/midi/KitMidi.h: a game's SoundFont is
// charged to the sound budget first; a member of the data archive is read
// into memory, charged too). 0, or -1 / KITMIDI_OVER_BUDGET with the reason.
int Midi_OpenGameSoundFont(const Midi_GameSoundFont& font, std::string* error);
