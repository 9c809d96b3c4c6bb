#include "sound/MidiBridge.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "catalog/MessageCatalog.h"
#include "data/FileHandle.h"
#include "gamedata/DataFolders.h"
#include "platform/Format.h"
#include "platform/midi/KitMidi.h"
#include "shell/ErrorReporter.h"
#include "shell/ShellGlobals.h"

Midi_EntryPoints g_MidiEntries;
int g_MidiLibrary = 0;

namespace {

struct Midi_Instance {};
std::unique_ptr<Midi_Instance> g_MidiInstance;

// The entry points over our own player. The constant arguments (the play
// option, the registration flag, the fades) are accepted and not needed.
int EntryOpenDevice(int, int) { return KitMidi_IsOpen() ? 0 : -1; }
int EntryAddListFromMemory(const void* image, int size, int, int id) {
    if (size < 0) return -1;
    return KitMidi_AddListFromMemory(image, size_t(size), id);
}
int EntryPlay(int, int id, int start, int, int keyShift) { return KitMidi_Play(id, start, keyShift); }
int EntryStop(int) { return KitMidi_Stop(); }

}  // namespace

bool Midi_LoadLibrary(const std::string& gameFolder, std::string* reason) {
    if (g_MidiLibrary) return true;
    std::string soundFont = KitMidi_FindSoundFont(gameFolder);
    if (soundFont.empty()) {
        if (reason)
            *reason = "No General MIDI SoundFont was found: install the package timgm6mb-soundfont (or "
                      "fluid-soundfont-gm), or name a SoundFont file in VORN_SOUNDFONT.";
        return false;
    }
    std::string error;
    if (KitMidi_Open(soundFont, &error) != 0) {
        if (reason) *reason = error + "; install the package timgm6mb-soundfont or name another in VORN_SOUNDFONT.";
        return false;
    }
    g_MidiEntries.OpenDevice = EntryOpenDevice;
    g_MidiEntries.AddListFromMemory = EntryAddListFromMemory;
    g_MidiEntries.DeleteListItem = KitMidi_DeleteListItem;
    g_MidiEntries.ClearList = KitMidi_ClearList;
    g_MidiEntries.Play = EntryPlay;
    g_MidiEntries.Stop = EntryStop;
    g_MidiEntries.Pause = KitMidi_Pause;
    g_MidiEntries.Restart = KitMidi_Restart;
    g_MidiEntries.SetMasterVolume = KitMidi_SetMasterVolume;
    g_MidiEntries.SetMasterTempo = KitMidi_SetMasterTempo;
    g_MidiEntries.GetPlayerStatus = KitMidi_GetPlayerStatus;
    g_MidiEntries.GetSmfInformation = KitMidi_GetSmfInformation;
    g_MidiLibrary = 1;
    return true;
}

void Midi_UnloadLibrary() {
    g_MidiEntries = Midi_EntryPoints{};
    g_MidiLibrary = 0;
    g_MidiInstance.reset();
    KitMidi_Close();
}

void Midi_EnsureInstance() {
    if (!g_MidiInstance) g_MidiInstance = std::make_unique<Midi_Instance>();
}

void Midi_ClearList() {
    if (g_MidiEntries.ClearList) g_MidiEntries.ClearList();
}

void Midi_OpenDevice(int device) {
    Midi_EnsureInstance();
    if (g_MidiEntries.OpenDevice) g_MidiEntries.OpenDevice(device, 0);
}
void Midi_AddListFromMemory(const void* image, int size, int id) {
    Midi_EnsureInstance();
    if (g_MidiEntries.AddListFromMemory) g_MidiEntries.AddListFromMemory(image, size, 1, id);
}
void Midi_DeleteListItem(int id) {
    Midi_EnsureInstance();
    if (g_MidiEntries.DeleteListItem) g_MidiEntries.DeleteListItem(id);
}
void Midi_Play(int id, int startMs, int keyShift) {
    Midi_EnsureInstance();
    if (g_MidiEntries.Play) g_MidiEntries.Play(1, id, startMs, 0, keyShift);
}
void Midi_Stop() {
    Midi_EnsureInstance();
    if (g_MidiEntries.Stop) g_MidiEntries.Stop(0);
}
void Midi_Pause() {
    Midi_EnsureInstance();
    if (g_MidiEntries.Pause) g_MidiEntries.Pause();
}
void Midi_Restart() {
    Midi_EnsureInstance();
    if (g_MidiEntries.Restart) g_MidiEntries.Restart();
}
void Midi_SetMasterVolume(int volume) {
    Midi_EnsureInstance();
    if (g_MidiEntries.SetMasterVolume) g_MidiEntries.SetMasterVolume(volume);
}
void Midi_SetMasterTempo(float tempo) {
    Midi_EnsureInstance();
    if (g_MidiEntries.SetMasterTempo) g_MidiEntries.SetMasterTempo(tempo);
}

int Midi_GetPosition() {
    Midi_EnsureInstance();
    uint8_t record[20] = {};
    if (g_MidiEntries.GetPlayerStatus) g_MidiEntries.GetPlayerStatus(record, sizeof record);
    int32_t v;
    std::memcpy(&v, record + 8, 4);
    return v;
}

int Midi_GetLength(int listId) {
    Midi_EnsureInstance();
    uint8_t record[36] = {};
    if (g_MidiEntries.GetSmfInformation) g_MidiEntries.GetSmfInformation(record, sizeof record, listId);
    int32_t v;
    std::memcpy(&v, record + 4, 4);
    return v;
}

bool Midi_IsMidiPath(const std::string& path) {
    if (path.size() < 5) return false;
    std::string tail = path.substr(path.size() - 5);
    return tail.find(".mid") != std::string::npos || tail.find(".MID") != std::string::npos;
}

void Midi_PreloadBgmList(int fixedCount, const std::function<std::string(int)>& fileNameOf,
                         std::vector<int>& bgmMidiFlags) {
    for (int n = 0; n < fixedCount && n < int(bgmMidiFlags.size()); ++n) {
        const std::string name = fileNameOf(n);
        const std::string path = g_DataDirName + name;
        if (!Midi_IsMidiPath(path)) continue;
        int handle = File_Open(path);
        if (handle == 0) {
            std::string bare = name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
            Err_Report(true, Msg_Translate("MIDI読み込みエラー"),
                       Fmt_Format(Msg_Translate("[初期化]MIDIファイル Type%d-%d:%s が見つかりません\n"), 1, n, bare.c_str()),
                       "");
            bgmMidiFlags[size_t(n)] = -1;
            continue;
        }
        if (g_MidiAvailable != 0) {
            int64_t size = File_GetSize(path);
            // A MIDI file is small; anything past this is not worth holding.
            if (size > 0 && size <= 64 * 1024 * 1024) {
                std::vector<uint8_t> image(size_t(size));
                int64_t got = File_Read(image.data(), image.size(), handle);
                KitHandle_Close(handle);
                if (got == size) Midi_AddListFromMemory(image.data(), int(size), n + 1);
            } else {
                KitHandle_Close(handle);
            }
        } else {
            KitHandle_Close(handle);
        }
        bgmMidiFlags[size_t(n)] = 1;
    }
}
