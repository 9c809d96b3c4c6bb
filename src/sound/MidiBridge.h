#pragma once
#include <cstddef>

// The seam to a MIDI player. Every entry is a function pointer that stays null
// until a MIDI player is linked in; each call site goes through the Midi_*
// wrappers below, which skip a null entry, so without a player every MIDI
// operation does nothing and MIDI rows play silence. Files are registered under
// list ids (BGM entry n under n + 1).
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
};

extern Midi_Player g_MidiPlayer;

// Creates the bridge's instance token on first use (it carries no state).
void Midi_EnsureInstance();
// Empties the player's list of registered files.
void Midi_ClearList();

void Midi_Play(int listId, int startMs, int keyShift);
void Midi_Stop();
void Midi_Pause();
void Midi_Restart();
void Midi_SetMasterVolume(int level);
void Midi_SetMasterTempo(float factor);
void Midi_AddListFromMemory(const void* image, size_t size, int listId);
void Midi_DeleteListItem(int listId);
