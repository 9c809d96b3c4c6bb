#include "sound/MidiBridge.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "catalog/MessageCatalog.h"
#include "data/FileHelpers.h"
#include "data/GameFiles.h"
#include "data/PathSafety.h"
#include "gamedata/DataFolders.h"
#include "platform/Format.h"
#include "platform/midi/KitMidi.h"
#include "shell/ErrorReporter.h"
#include "shell/ShellGlobals.h"

Midi_Player g_MidiPlayer;
int g_MidiLibrary = 0;

namespace {

// The largest MIDI file the BGM list registers.
constexpr uint64_t kMaxMidiBytes = uint64_t{64} << 20;

struct Midi_Instance {};
std::unique_ptr<Midi_Instance> g_MidiInstance;

// The entry points over our own player. The constant arguments (the play
// option, the registration flag, the fades) are accepted and not needed.
int EntryOpenDevice(int, int) { return KitMidi_IsOpen() ? 0 : -1; }

// The most SoundFonts the line about the unused ones names.
constexpr size_t kUnusedNamed = 3;

// The game's SoundFonts from `from` on, which the player does not use, in one
// line of the error log: a game's folder may hold thousands of files named
// like SoundFonts, and the log is no list of them. It names the first few, as
// many as leave the whole line (the count and the reason) within the part of
// a line that the log keeps.
void NoteUnused(const std::vector<Midi_GameSoundFont>& fonts, size_t from, const std::string& why) {
    if (from >= fonts.size()) return;
    const size_t count = fonts.size() - from;
    const std::string end = " not used: " + why + ".";
    if (count == 1) {
        File_AppendErrorLog("The game's SoundFont " + Midi_SoundFontName(fonts[from]) + " is" + end);
        return;
    }
    const std::string head = "The game's SoundFonts";
    const std::string all = " (" + std::to_string(count) + " in all) are";
    const std::string more = " and " + std::to_string(count) + " more";  // never shorter than the one written
    std::vector<std::string> names;
    size_t length = head.size() + more.size() + all.size() + end.size();
    for (size_t i = from; i < fonts.size() && names.size() < kUnusedNamed; ++i) {
        std::string name = Midi_SoundFontName(fonts[i]);
        if (length + name.size() + 2 > ERROR_LOG_LINE_BYTES) break;
        length += name.size() + 2;
        names.push_back(std::move(name));
    }
    std::string line = head;
    for (size_t i = 0; i < names.size(); ++i)
        line += (i == 0 ? " " : i + 1 == names.size() && names.size() == count ? " and " : ", ") + names[i];
    if (!names.empty() && names.size() < count) line += " and " + std::to_string(count - names.size()) + " more";
    File_AppendErrorLog(line + all + end);
}

// The player's own line about the SoundFont: on stderr and in the error log.
void SoundFontLine(const std::string& line) {
    std::fprintf(stderr, "vorn-player: %s\n", line.c_str());
    File_AppendErrorLog(line);
}

}  // namespace

bool Midi_LoadLibrary(const Midi_SoundFontPlaces& places, std::string* reason) {
    if (g_MidiLibrary) return true;
    // The user's SoundFont first, then the game's own, then the system's.
    std::string user;
    if (const char* env = std::getenv("VORN_SOUNDFONT"); env && *env) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(env, ec)) user = env;
    }
    const std::vector<Midi_GameSoundFont> fonts = Midi_ListGameSoundFonts(places);
    std::string error;
    if (!user.empty()) {
        KitMidi_Open(user, &error);
    } else if (!fonts.empty()) {
        // A game's SoundFont that is damaged or past the sound budget gives
        // way to the system's; the error log says why.
        if (Midi_OpenGameSoundFont(fonts[0], &error) != 0)
            SoundFontLine("MIDI plays with the system's SoundFont: " + error + ".");
        error.clear();
    }
    if (!KitMidi_IsOpen() && user.empty()) {
        const std::string system = KitMidi_SystemSoundFont();
        if (system.empty()) {
            error = fonts.empty() ? "No General MIDI SoundFont was found: install the package timgm6mb-soundfont (or "
                                    "fluid-soundfont-gm), or name a SoundFont file in VORN_SOUNDFONT."
                                  : "no system SoundFont was found; install the package timgm6mb-soundfont or name "
                                    "another in VORN_SOUNDFONT.";
        } else if (KitMidi_Open(system, &error) != 0) {
            error += "; install the package timgm6mb-soundfont or name another in VORN_SOUNDFONT.";
        }
    } else if (!KitMidi_IsOpen()) {
        error += "; install the package timgm6mb-soundfont or name another in VORN_SOUNDFONT.";
    }
    // The SoundFonts the game holds and the player does not use are named
    // once; the first plays, or the line above said why not.
    if (!fonts.empty())
        NoteUnused(fonts, user.empty() ? 1 : 0,
                   !user.empty() ? "VORN_SOUNDFONT names \"" + user + "\""
                                 : "the player takes only the first it finds, " + Midi_SoundFontName(fonts[0]));
    if (!KitMidi_IsOpen()) {
        if (reason) *reason = error;
        return false;
    }
    g_MidiPlayer.play = [](int, int id, int start, int, int keyShift) { KitMidi_Play(id, start, keyShift); };
    g_MidiPlayer.stop = [](int) { KitMidi_Stop(); };
    g_MidiPlayer.pause = [] { KitMidi_Pause(); };
    g_MidiPlayer.restart = [] { KitMidi_Restart(); };
    g_MidiPlayer.setMasterVolume = [](int level) { KitMidi_SetMasterVolume(level); };
    g_MidiPlayer.setMasterTempo = [](float factor) { KitMidi_SetMasterTempo(factor); };
    g_MidiPlayer.addListFromMemory = [](const void* image, size_t size, int, int id) {
        KitMidi_AddListFromMemory(image, size, id);
    };
    g_MidiPlayer.deleteListItem = [](int id) { KitMidi_DeleteListItem(id); };
    g_MidiPlayer.clearList = [] { KitMidi_ClearList(); };
    g_MidiPlayer.openDevice = EntryOpenDevice;
    g_MidiPlayer.getPlayerStatus = KitMidi_GetPlayerStatus;
    g_MidiPlayer.getSmfInformation = KitMidi_GetSmfInformation;
    g_MidiLibrary = 1;
    return true;
}

void Midi_NoteUnusedSoundFonts(const Midi_SoundFontPlaces& places, const std::string& why) {
    NoteUnused(Midi_ListGameSoundFonts(places), 0, why);
}

void Midi_UnloadLibrary() {
    g_MidiPlayer = Midi_Player{};
    g_MidiLibrary = 0;
    g_MidiInstance.reset();
    KitMidi_Close();
}

void Midi_EnsureInstance() {
    if (!g_MidiInstance) g_MidiInstance = std::make_unique<Midi_Instance>();
}

void Midi_ClearList() {
    if (g_MidiPlayer.clearList) g_MidiPlayer.clearList();
}

void Midi_OpenDevice(int device) {
    Midi_EnsureInstance();
    if (g_MidiPlayer.openDevice) g_MidiPlayer.openDevice(device, 0);
}
void Midi_AddListFromMemory(const void* image, size_t size, int id) {
    Midi_EnsureInstance();
    if (g_MidiPlayer.addListFromMemory) g_MidiPlayer.addListFromMemory(image, size, 1, id);
}
void Midi_DeleteListItem(int id) {
    Midi_EnsureInstance();
    if (g_MidiPlayer.deleteListItem) g_MidiPlayer.deleteListItem(id);
}
void Midi_Play(int id, int startMs, int keyShift) {
    Midi_EnsureInstance();
    if (g_MidiPlayer.play) g_MidiPlayer.play(1, id, startMs, 0, keyShift);
}
void Midi_Stop() {
    Midi_EnsureInstance();
    if (g_MidiPlayer.stop) g_MidiPlayer.stop(0);
}
void Midi_Pause() {
    Midi_EnsureInstance();
    if (g_MidiPlayer.pause) g_MidiPlayer.pause();
}
void Midi_Restart() {
    Midi_EnsureInstance();
    if (g_MidiPlayer.restart) g_MidiPlayer.restart();
}
void Midi_SetMasterVolume(int volume) {
    Midi_EnsureInstance();
    if (g_MidiPlayer.setMasterVolume) g_MidiPlayer.setMasterVolume(volume);
}
void Midi_SetMasterTempo(float tempo) {
    Midi_EnsureInstance();
    if (g_MidiPlayer.setMasterTempo) g_MidiPlayer.setMasterTempo(tempo);
}

int Midi_GetPosition() {
    Midi_EnsureInstance();
    uint8_t record[20] = {};
    if (g_MidiPlayer.getPlayerStatus) g_MidiPlayer.getPlayerStatus(record, sizeof record);
    int32_t v;
    std::memcpy(&v, record + 8, 4);
    return v;
}

int Midi_GetLength(int listId) {
    Midi_EnsureInstance();
    uint8_t record[36] = {};
    if (g_MidiPlayer.getSmfInformation) g_MidiPlayer.getSmfInformation(record, sizeof record, listId);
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
        // A name that would leave the game folder is a missing file. A MIDI
        // file is small; one past this is found but not worth holding.
        std::vector<uint8_t> image;
        const SafeFileError read =
            Path_StaysInFolder(name) ? GameFiles_ReadData(name, image, kMaxMidiBytes) : SAFE_BAD_NAME;
        if (read != SAFE_OK && read != SAFE_TOO_LARGE) {
            std::string bare = name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
            Err_Report(true, Msg_Translate("MIDI読み込みエラー"),
                       Fmt_Format(Msg_Translate("[初期化]MIDIファイル Type%d-%d:%s が見つかりません\n"), 1, n, bare.c_str()),
                       "");
            bgmMidiFlags[size_t(n)] = -1;
            continue;
        }
        if (g_MidiAvailable != 0 && read == SAFE_OK && !image.empty())
            Midi_AddListFromMemory(image.data(), image.size(), n + 1);
        bgmMidiFlags[size_t(n)] = 1;
    }
}
