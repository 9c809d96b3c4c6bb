#include "sound/MidiBridge.h"

Midi_Player g_MidiPlayer;

namespace {
bool g_MidiInstance = false;
}

void Midi_EnsureInstance() { g_MidiInstance = true; }

void Midi_ClearList() {
    if (g_MidiPlayer.clearList) g_MidiPlayer.clearList();
}

void Midi_Play(int listId, int startMs, int keyShift) {
    Midi_EnsureInstance();
    if (g_MidiPlayer.play) g_MidiPlayer.play(1, listId, startMs, 0, keyShift);
}
void Midi_Stop() {
    if (g_MidiPlayer.stop) g_MidiPlayer.stop(0);
}
void Midi_Pause() {
    if (g_MidiPlayer.pause) g_MidiPlayer.pause();
}
void Midi_Restart() {
    if (g_MidiPlayer.restart) g_MidiPlayer.restart();
}
void Midi_SetMasterVolume(int level) {
    if (g_MidiPlayer.setMasterVolume) g_MidiPlayer.setMasterVolume(level);
}
void Midi_SetMasterTempo(float factor) {
    if (g_MidiPlayer.setMasterTempo) g_MidiPlayer.setMasterTempo(factor);
}
void Midi_AddListFromMemory(const void* image, size_t size, int listId) {
    Midi_EnsureInstance();
    if (g_MidiPlayer.addListFromMemory) g_MidiPlayer.addListFromMemory(image, size, 1, listId);
}
void Midi_DeleteListItem(int listId) {
    if (g_MidiPlayer.deleteListItem) g_MidiPlayer.deleteListItem(listId);
}
