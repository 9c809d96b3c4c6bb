#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "sound/GameSoundFont.h"

// The bridge to the MIDI player. The player is reached only through twelve
// entry points kept after loading; each is null while no player is served, and
// every call below skips a null one, so that without a player every MIDI
// operation is a silent no-op. On this platform the player is our own FluidSynth
// player (platform/midi/KitMidi.h); loading it means finding and loading a
// General MIDI SoundFont.
struct Midi_Player {
    void (*play)(int option, int listId, int startMs, int fadeMs, int keyShift) = nullptr;
    void (*stop)(int fadeMs) = nullptr;
    void (*pause)() = nullptr;
    void (*restart)() = nullptr;
    void (*setMasterVolume)(int level) = nullptr;  // -127..0
    void (*setMasterTempo)(float factor) = nullptr;
    void (*addListFromMemory)(const void* image, size_t size, int option, int listId) = nullptr;
    void (*deleteListItem)(int listId) = nullptr;
    void (*clearList)() = nullptr;
    int (*openDevice)(int device, int flag) = nullptr;
    int (*getPlayerStatus)(void* record, int size) = nullptr;
    int (*getSmfInformation)(void* record, int size, int listId) = nullptr;
};
extern Midi_Player g_MidiPlayer;
// 1 while the player is loaded, 0 when it is not (the game does not use MIDI,
// or no SoundFont was found).
extern int g_MidiLibrary;

// Loads the player: looks for a SoundFont, loads it and fills the entry
// points. The SoundFont is the one VORN_SOUNDFONT names (a file), else the
// game's own (the first GameSoundFont.h finds in `places`), else the system's
// (the Debian SoundFont folders). A game's that does not load (damaged, or
// past the sound budget) gives way to the system's with one line on stderr
// and in the error log that says why; each other SoundFont the game holds is
// named in the error log as not used. False with a reason naming what to
// install when no SoundFont loads; the entry points stay null. Loading again
// after success changes nothing.
bool Midi_LoadLibrary(const Midi_SoundFontPlaces& places, std::string* reason = nullptr);
// Names each SoundFont the game holds in `places` in the error log as not
// used, for `why` (a game whose settings turn MIDI off).
void Midi_NoteUnusedSoundFonts(const Midi_SoundFontPlaces& places, const std::string& why);
// Empties the entry points and frees the player (tests, the end of the program).
void Midi_UnloadLibrary();

// The bridge object carries no state; it only has to exist before a call.
void Midi_EnsureInstance();
// Drops every registration (shutdown).
void Midi_ClearList();

// The operations of BGM play, each skipped when its entry point is null.
// Start positions and the position and length read back are in milliseconds;
// the master volume is in 1/127 steps of the full level, 0 full and -127
// silent; the tempo is a multiplier (pitch percent x 0.01).
void Midi_OpenDevice(int device);
void Midi_AddListFromMemory(const void* image, size_t size, int listId);
void Midi_DeleteListItem(int id);
void Midi_Play(int id, int startMs, int keyShift);
void Midi_Stop();
void Midi_Pause();
void Midi_Restart();
void Midi_SetMasterVolume(int volume);
void Midi_SetMasterTempo(float tempo);
// The play position (the field at byte 8 of the player's status); 0 without a player.
int Midi_GetPosition();
// The length of the file registered under `listId` (the field at byte 4 of its
// information); 0 without a player or for an unknown id.
int Midi_GetLength(int listId);

// A path names a MIDI file when ".mid" or ".MID" occurs within its last five
// characters; no other capitalisation counts.
bool Midi_IsMidiPath(const std::string& path);

// The start-of-game pass over the fixed BGM entries 0..fixedCount-1, for
// Game_SoundManager::PreloadLists: `fileNameOf(n)` gives entry n's file name
// (system database type 1, data n, field 0). A MIDI entry whose file opens gets
// flag 1 and, while g_MidiAvailable is nonzero, is registered under list id
// n + 1; one that does not open is reported and gets flag -1. Other entries
// keep their flag. `bgmMidiFlags` must hold at least fixedCount elements.
void Midi_PreloadBgmList(int fixedCount, const std::function<std::string(int)>& fileNameOf,
                         std::vector<int>& bgmMidiFlags);
