#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// The MIDI player that stands in for the Windows MIDI library: Standard MIDI
// Files registered from memory under list ids, played by FluidSynth through a
// General MIDI SoundFont and mixed into the kit's mixer as one more source (no
// second audio device). Every call is for the main thread. The synthesiser's
// player runs on the mixer's sample clock, so a headless run and a unit test
// hear exactly what a window run would.
//
// Integer results: 0 success, -1 failure, unless said.

// The SoundFont the user names in VORN_SOUNDFONT (a file), else the system's;
// empty when neither is there. A game's own SoundFont is looked for by the
// sound subsystem (sound/GameSoundFont.h), before the system's.
std::string KitMidi_FindSoundFont();
// The first of the Debian folders' SoundFonts that is there (fluid-soundfont-gm,
// timgm6mb-soundfont); empty when none is.
std::string KitMidi_SystemSoundFont();

// Opens the synthesiser with a SoundFont, loaded once and kept until
// KitMidi_Close. Opening again while open keeps the first SoundFont. Samples
// are loaded as the presets in play need them. -1 with a reason in `error`
// when the file does not load.
// KitMidi_Open takes the user's or the system's SoundFont by its path (links
// followed, only a regular file). The other two take a game's own, which is
// charged to the sound memory budget by what its samples may take
// (SoundFontSize.h) before it is loaded, the charge held until KitMidi_Close:
// KITMIDI_OVER_BUDGET, with a reason, when it is past the budget (nothing was
// loaded). `shown` names the font in the reasons. A font with a compressed
// sample whose Vorbis setup header is past the decoder's bounds gives -1
// with its reason, before the synthesiser reads it.
// - KitMidi_OpenGameFont: `file` as the game's lookup opened it (taken over
//   and closed; only a regular file).
// - KitMidi_OpenGameFontFrom: `size` bytes that `read` gives in order (a
//   member of a data archive), held in memory of the player's own as long as
//   the synthesiser is open and charged with the samples, before any is read.
constexpr int KITMIDI_OVER_BUDGET = -2;
int KitMidi_Open(const std::string& soundFontPath, std::string* error = nullptr);
int KitMidi_OpenGameFont(std::FILE* file, const std::string& shown, std::string* error = nullptr);
int KitMidi_OpenGameFontFrom(uint64_t size, const std::function<bool(void*, size_t)>& read, const std::string& shown,
                             std::string* error = nullptr);
bool KitMidi_IsOpen();
// Stops, clears the list and frees the synthesiser.
void KitMidi_Close();

// Registers a copy of a MIDI file under `id`, replacing what was there. -1 for
// a damaged file or one over 16 MiB (the reason in `error`), which leaves the
// id as it was.
int KitMidi_AddListFromMemory(const void* image, size_t size, int id, std::string* error = nullptr);
int KitMidi_DeleteListItem(int id);
int KitMidi_ClearList();

// Plays the file registered under `id` from `startMs` (file time, by the tempo
// map), every note but the drums (channel 10) moved by `keyShift` semitones
// (-24..24), looped; replaces any playback. -1 for an id without a file.
// A file that would cost the synthesiser unbounded work (no length, more than
// 127 tracks, over a million events or over 100 events a millisecond) plays as
// silence: its status reads playing at tick 0. At most 2048 events reach the
// synthesiser per mixed block; past that only note releases do.
int KitMidi_Play(int id, int64_t startMs, int keyShift);
int KitMidi_Stop();
// Halts with the position kept; KitMidi_Restart goes on from there.
int KitMidi_Pause();
int KitMidi_Restart();

// Master volume in units of 1/127 of the full level: 0 and above is full,
// -127 and below silent, linear between.
int KitMidi_SetMasterVolume(int volume);
// Tempo multiplier (1.0 the file's own); clamped to 0.001..1000.
int KitMidi_SetMasterTempo(float tempo);

enum KitMidiState : int32_t { KITMIDI_STOPPED = 0, KITMIDI_PLAYING = 1, KITMIDI_PAUSED = 2 };

// The player's status, 20 bytes: the position is the field at byte 8.
struct KitMidiPlayerStatus {
    int32_t state = KITMIDI_STOPPED;
    int32_t tick = 0;        // position in the file's ticks
    int32_t timeMs = 0;      // position in file milliseconds (by the tempo map)
    int32_t listId = 0;      // the file playing, 0 for none
    int32_t keyShift = 0;
};
static_assert(sizeof(KitMidiPlayerStatus) == 20);

// A registered file's figures, 36 bytes: the length is the field at byte 4.
struct KitMidiSmfInformation {
    int32_t totalTicks = 0;
    int32_t lengthMs = 0;    // file milliseconds by the tempo map
    int32_t division = 0;    // ticks per quarter note
    int32_t format = 0;
    int32_t trackCount = 0;
    int32_t firstTempo = 0;  // microseconds per quarter note at the top
    int32_t reserved[3] = {0, 0, 0};
};
static_assert(sizeof(KitMidiSmfInformation) == 36);

// Fill `record` (at most `size` bytes of the record above). -1 for a record
// shorter than the one asked for or, for the information, an unknown id.
int KitMidi_GetPlayerStatus(void* record, int size);
int KitMidi_GetSmfInformation(void* record, int size, int id);
