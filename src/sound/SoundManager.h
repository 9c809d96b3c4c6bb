#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The sound manager: background music (kind 0), background sound (1) and sound
// effects (2), read from the system database's sound lists (type kind + 1) or
// named by file. A list row holds the file name (field 0), the volume percent
// (1), the pitch percent (2) and the loop start in milliseconds (3; the key
// shift for a MIDI BGM). The last ten rows of each list are scratch rows that
// PlayFile fills in turn for sounds named by file.
//
// The manager owns every kit sound it loads; handle 0 means none. Volumes are
// percentages inside; the kit gets trunc(percent x volumeScale). Fades and SE
// delays count frames and step by g_FramesPerUpdate each update; a counter of
// -1 means idle.

constexpr int SOUND_KIND_BGM = 0;
constexpr int SOUND_KIND_BGS = 1;
constexpr int SOUND_KIND_SE = 2;
constexpr int SOUND_SCRATCH_ENTRIES = 10;
constexpr int SOUND_FILE_HANDLED = -10;  // PlayFile carried the request out itself
constexpr int SE_CHANNEL_ALL = -1;
constexpr int MIDI_KEY_SHIFT_MAX = 24;

class Game_SoundManager {
public:
    std::array<std::map<int, int>, 3> entryHandles;  // per kind: entry -> handle
    std::map<int, int> baseFrequency;                // handle -> Hz at creation (0 once released)
    std::map<int, int> loopStartSample;              // handle -> "LOOPSTART=" of its file
    std::map<int, int> loopEndSample;                // handle -> LOOPSTART + LOOPLENGTH
    int fadingBgmHandle = 0;
    int bgmHandle = 0;
    int fadingBgsHandle = 0;
    int bgsHandle = 0;
    int bgmFadeCounter = -1;
    int bgsFadeCounter = -1;
    int bgmFadeLength = -1;
    int bgsFadeLength = -1;
    int bgmVolume = 100;
    int bgsVolume = 100;
    int bgmPitch = 100;
    int bgsPitch = 100;
    int fadingBgmVolume = 0;
    int fadingBgsVolume = 0;
    int bgmFadeFromVolume = 0;
    int bgsFadeFromVolume = 0;
    // The SE requests: the handle to play (-1 a stop request), frames until it
    // is carried out (-1 once carried out) and its channel (0 the row's own
    // sound; else a duplicate tagged with it). The three always change together.
    std::vector<int> seQueueHandles;
    std::vector<int> seQueueDelays;
    std::vector<int> seQueueChannels;
    std::vector<int> bgmMidiFlags;  // per BGM entry: 1 MIDI, -1 its MIDI file is missing, 0 not
    bool bgmIsMidi = false;
    bool fadingBgmIsMidi = false;
    bool listsPreloaded = false;
    int midiListId = 0;
    std::vector<int> fileSeHandles;  // SE started by file name and displaced from their row
    double volumeScale = 2.5;
    // The latest requests made of Play, "kind:entry" (kept short), for the
    // debug display and the checks of the callers.
    std::vector<std::string> played;

    Game_SoundManager();
    ~Game_SoundManager();
    Game_SoundManager(const Game_SoundManager&) = default;
    Game_SoundManager& operator=(const Game_SoundManager&) = default;

    int ResizeTables();
    int Reset();
    void StopAndRelease(int kind, int handle);
    bool ReleaseEntry(int kind, int entry);
    bool ReleaseUnused(bool all);

    bool LoadFromDB(int kind, int entry);
    void LoadFromFile(int kind, int entry, const std::string& name);
    void Sound_ReadOggLoopTags(int handle, const std::vector<uint8_t>& image);

    void Play(int kind, int entry, int fade = 0, int start = 0, int channel = -1);
    void StopSE(int channel);
    void UpdateFade();
    int PlayFile(int kind, int fade, int loopStart, int volume, int pitch, int start, std::string name);

    // The start-of-game pass over the BGM list: marks its MIDI entries (and
    // hands them to the MIDI bridge when one is present).
    void PreloadLists();

    // Rows of list `kind` below the scratch rows that hold a sound, and the
    // names of the sounds loaded by file (the debug overlay lists both).
    int LoadedCount() const;
    std::vector<std::string> LoadedNames() const;

private:
    int EntryHandle(int kind, int entry) const;
    bool HeldByEntry(int kind, int handle) const;
    void ReleaseOrphan(int kind, int handle);
    void Note(int kind, int entry);
};

extern Game_SoundManager g_SoundManager;

// Sounds loaded by file name: [0] BGM and BGS, [1] SE; the key is
// g_DataDirName + the file name.
extern std::array<std::map<std::string, int>, 2> g_SoundNameCache;

// Sound files whose bytes the kit refused this run, by what tells the bytes
// apart (GameFiles_DataIdentity: the file under every name and link of it,
// until it changes) and whether they were to be decoded whole: a game that
// plays such a file every frame reads it once, and every later play fails as
// the first did without reading it. Only a refusal of the bytes is kept, never
// one for want of memory, which a later play may find again.
bool Sound_RefusedBefore(const std::string& identity, bool decoded);
void Sound_NoteRefused(const std::string& identity, bool decoded);
// Forgets every refused file (at shutdown; tests between cases).
void Sound_ForgetRefusedFiles();

// Plays sound effect n of the system database's sound-effect list (type 3):
// nothing for a negative number, a row the list lacks, or a row without a file.
void Sound_PlaySE(int number);

// Deletes every kit sound.
void Sound_DeleteAll();
